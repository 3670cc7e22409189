// A shop upgraded from a version that kept no record of where a remittance
// went, each station with its folder (the demo's setting): that version's
// remittance 2 committed, its file left in station EST0's folder under its
// pending name, REMESSAS_BANCO empty after the upgrade. Station EST1, the
// program started as main() starts it, never writes 3 before 2: it holds 3
// and says that 2 waits for EST0; EST0's start names its 2 and writes 3
// after it.
#include "tests/cash_receivables/servidor/estacoes_remessas.h"
#include "tests/cash_receivables/vigia_pastas.h"
#include "tests/support/LeiaMe.h"

#include <QProcess>

namespace {

class RemessasAnteriores : public RemessasNaPasta {
protected:
    RemessasAnteriores() : RemessasNaPasta("PDV_REMESSAS_ANTERIORES", "anteriores") {}

    // The shop as that version left it: its remittances 1 and 2, both
    // EST0's: 1 long sent (its file taken by the uploader), 2 committed and
    // never named, its pending file in EST0's folder (`pastaA`). Instalment
    // 9201 waits for a remittance. The name of 2's file.
    QString ComoAVersaoAnteriorDeixou()
    {
        const QString dia = QDate::currentDate().addDays(-3).toString(QStringLiteral("ddMM"));
        const QString um = QStringLiteral("CB") + dia + QStringLiteral("000001.REM"),
                      dois = QStringLiteral("CB") + dia + QStringLiteral("000002.REM");
        Insere({9101, 9102, 9201});
        ExecutaNoServidor(QStringLiteral("UPDATE CONTAS_RECEBER SET NOSSO_NUMERO_BOLETO_PRE = '0000' || COD_CTR, "
                                         "BOLETO_ESTACAO = 'EST0', COD_REMESSA = COD_CTR - 9100 WHERE COD_CTR IN (9101, "
                                         "9102)"));
        ExecutaNoServidor(QStringLiteral("UPDATE CONTAS_CORRENTE SET VUZONUMEROARQUIVOREMESSA = 3 WHERE COD_CONTA = 2"));
        Copia(um, kConteudo1);
        Copia(dois, kConteudo2);
        QFile f(QDir(pastaA.path()).filePath(dois + QStringLiteral(".conta2-EST0.pendente")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kConteudo2);
        return dois;
    }
    const QByteArray kConteudo1{"01REMESSA UM\r\n"}, kConteudo2{"01REMESSA DOIS\r\n"};
    const QString kAguarda = QStringLiteral(
        "A remessa 2 da conta 2 aguarda a estação EST0: uma versão anterior do programa a registrou sem guardar se o "
        "arquivo chegou à pasta, e só essa estação o confere na sua pasta ao abrir. A estação EST0 não está aberta: a "
        "remessa vai para o banco quando ela abrir. As remessas seguintes da conta esperam por ela.");

    // A copy as that version kept it.
    void Copia(const QString &arquivo, const QByteArray &conteudo)
    {
        pdv::db::Database db(nome, EstacaoNoServidor::Parametros());
        db.open();
        pdv::db::Transaction tr(&db);
        pdv::db::Query q(&db, &tr);
        q.setSQL(QStringLiteral("INSERT INTO ARQUIVOS (CODIGO, NOME, DATA, TIPO, ARQUIVO, COD_EMP) VALUES (NEXT VALUE FOR "
                                "GNT_COD_ARQUIVOS, :NOME, :DATA, 'REMESSA CONTA 2', :ARQUIVO, 1)"));
        q.paramByName(QStringLiteral("NOME")).setString(arquivo);
        q.paramByName(QStringLiteral("DATA")).setDateTime(QDateTime::currentDateTime().addDays(-3));
        q.paramByName(QStringLiteral("ARQUIVO")).setBytes(conteudo);
        q.execSQL();
        tr.commit();
    }
};

} // namespace

// Station EST0 started again after the upgrade.
TEST_F(RemessasAnteriores, DISABLED_EstacaoZero)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste RemessasAnteriores.*";
    EsperaSinal();
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("EST0")));
    Imprime("INICIO", Ditos());
}

TEST_F(RemessasAnteriores, ARemessaQueAVersaoAnteriorDeixouPendenteNumaEstacaoSeguraAsSeguintesDizendoPorQue)
{
    ASSERT_TRUE(pastaA.isValid() && pastaB.isValid());
    const QString dois = ComoAVersaoAnteriorDeixou();
    VigiaPastas vigia({pastaA.path(), pastaB.path()});
    ASSERT_TRUE(vigia.Ativa());

    // EST1, in its own folder: 3 is registered and held, said.
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("EST1"), pastaB.path()));
    EXPECT_EQ(Ditos().join('\n').toStdString(), kAguarda.toStdString());
    prompt.limpa();
    EXPECT_EQ(Lote({9201}).join('\n').toStdString(), (QStringLiteral("MSG ") + kAguarda).toStdString());
    EXPECT_EQ(Remessa(QStringLiteral("COD_REMESSA"), 9201), QStringLiteral("3"));
    const QRegularExpression rem(QStringLiteral("\\.REM$"));
    EXPECT_EQ(vigia.Nomes().filter(rem), QStringList());

    // EST0 starts: its 2 gets its name, then 3 follows into its folder.
    QProcess zero;
    ASSERT_TRUE(Outra(zero, "DISABLED_EstacaoZero", QString(), pastaA.path(), "RemessasAnteriores"))
        << FimDaOutra(zero, 1000).toStdString();
    DaSinal();
    const QString saida = FimDaOutra(zero);
    EXPECT_EQ(zero.exitCode(), 0) << saida.toStdString();
    EXPECT_EQ(Linhas(saida, QStringLiteral("INICIO")), QStringList()) << saida.toStdString();
    const QString tres =
        TextoNoServidor(QStringLiteral("SELECT NOME FROM REMESSAS_BANCO WHERE COD_CONTA = 2 AND NUMERO = 3")).trimmed();
    EXPECT_EQ(vigia.Nomes().filter(rem), (QStringList{QStringLiteral("A:") + dois, QStringLiteral("A:") + tres}));
    EXPECT_EQ(Conteudo(QDir(pastaA.path()).filePath(dois)), kConteudo2);
    EXPECT_EQ(Arquivos(pastaA.path(), QStringLiteral("*.pendente")), QStringList());
    EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT LIST(NUMERO || ':' || TRIM(COALESCE(ENTREGUE_ESTACAO, '-')) || ':' || "
                                             "IIF(ENTREGUE_PASTA IS NULL, '-', 'A') || ':' || IIF(ENTREGUE_EM IS NULL, "
                                             "'aguarda', 'entregue'), ' ') FROM (SELECT * FROM REMESSAS_BANCO WHERE COD_CONTA "
                                             "= 2 ORDER BY NUMERO)")),
              QStringLiteral("1:EST0:-:entregue 2:EST0:A:entregue 3:EST0:A:entregue"));
    // EST1 again: nothing waits.
    prompt.limpa();
    EXPECT_EQ(Lote({9201}), QStringList{kJaEnviados});
}

// EST0 will not start again: the README's line, once the bank shows it got
// 2, records it delivered; the next remittance of the account writes 3.
TEST_F(RemessasAnteriores, ALinhaDoLeiaMeDaPorEntregueARemessaDeUmaEstacaoQueNaoVolta)
{
    ASSERT_TRUE(pastaA.isValid() && pastaB.isValid());
    ComoAVersaoAnteriorDeixou();
    const QStringList sql = pdv::test::BlocosDoLeiaMe(
        pdv::test::SubsecaoDoLeiaMe(pdv::test::SecaoDoLeiaMe(QStringLiteral("Remittance folders of a shop with several "
                                                                             "stations")),
                                    QStringLiteral("An earlier version's remittance whose station is gone")),
        QStringLiteral("sql"), true);
    ASSERT_EQ(sql.size(), 1);
    ASSERT_TRUE(IniciaNaPasta(QStringLiteral("EST1"), pastaB.path()));
    EXPECT_EQ(Lote({9201}).join('\n').toStdString(), (QStringLiteral("MSG ") + kAguarda).toStdString());
    for (const QString &linha : sql[0].split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (linha.startsWith(QLatin1String("UPDATE")))
            ExecutaNoServidor(QString(linha).chopped(1));
    prompt.limpa();
    EXPECT_EQ(Lote({}), QStringList{QStringLiteral("MSG Nenhum boleto neste lote: nada a enviar ao banco. Nenhum arquivo de "
                                                   "remessa foi gerado.")});
    const QString tres =
        TextoNoServidor(QStringLiteral("SELECT NOME FROM REMESSAS_BANCO WHERE COD_CONTA = 2 AND NUMERO = 3")).trimmed();
    EXPECT_EQ(Arquivos(pastaB.path(), QStringLiteral("CB*.REM")), QStringList{tres});
    EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT COUNT(*) FROM REMESSAS_BANCO WHERE COD_CONTA = 2 AND ENTREGUE_EM IS "
                                             "NULL")),
              QStringLiteral("0"));
}
