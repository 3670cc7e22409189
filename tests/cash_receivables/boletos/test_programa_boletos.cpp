// The boleto module the program creates at start-up, on the demo shop's
// bank account.
#include "tests/support/ProgramaFixture.h"

#include "cash_receivables/boletos/CodigoBarras.h"
#include "cash_receivables/boletos/udmBoletos.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "reports_messaging/UEnviarRelatorioReport.h"
#include "tests/cash_receivables/partida_boletos.h"
#include "tests/cash_receivables/vigia_pastas.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

class BoletosPrograma : public ProgramaFixture {};

TEST_F(BoletosPrograma, ModuloDeBoletosDoProgramaEmiteNaContaDaLoja)
{
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    auto *modulo = dynamic_cast<boletos::TDMBoletos *>(DMBoletos);
    ASSERT_NE(modulo, nullptr);
    // The boleto payment form's account.
    const int conta = Valor(QStringLiteral("SELECT CODIGO_CONTA_BOLETO FROM FORMAS_PAGAMENTO WHERE TIPO = 'BO'")).toInt();
    ASSERT_GT(conta, 0);
    Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, VENCTO_CTR, "
                           "VALOR_CTR, PARCELA_CTR, JUROS_ATRASO, MULTA_ATRASO, CODIGO_CONTA) VALUES (5001, 1, 1, "
                           "'2026-03-10', 2, '2026-04-10', 120.50, '1', 3, 2, %1)")
                .arg(conta));
    ASSERT_TRUE(DMBoletos->IniciaBoleta(conta, 0)) << Mensagens();
    ASSERT_TRUE(DMBoletos->InsereBoleto(5001, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT NOSSO_NUMERO_BOLETO_PRE FROM CONTAS_RECEBER WHERE COD_CTR = 5001")).toString(),
              QStringLiteral("00000001"));
    const QString codigo =
        Valor(QStringLiteral("SELECT BOLETO_CODIGO_BARRA FROM CONTAS_RECEBER WHERE COD_CTR = 5001")).toString();
    EXPECT_TRUE(boletos::CodigoBarrasValido(codigo));
    EXPECT_EQ(codigo.left(3), QStringLiteral("341"));
    // The PDF goes to the program folder's temp folder, beside the reports.
    const QString pdf = DMBoletos->GerarPdfBoletos();
    EXPECT_EQ(QFileInfo(pdf).dir().dirName().toLower(), QStringLiteral("temp")) << pdf.toStdString();
    EXPECT_EQ(QFileInfo(pdf).dir().absolutePath(), TEnviarRelatorioReport::PastaTemp());
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(QStringLiteral("Boleto_")));
    EXPECT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(modulo->LayoutImpressaoAtual(), boletos::LayoutImpressao::Padrao);
}

namespace {

// The files an earlier version of the program left in a remittance folder
// while it wrote a remittance: "<name>.conta<account>-<station>.pendente",
// named so until the step that took the number committed.
QString Pendente(const QString &pasta, const QString &nome, const QString &estacao)
{
    return pasta + QLatin1Char('/') + nome + QStringLiteral(".conta2-") + estacao + QStringLiteral(".pendente");
}

bool Grava(const QString &arquivo, const QByteArray &conteudo)
{
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size();
}

QByteArray Le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(sem arquivo)");
}

} // namespace

// A database of the earlier remittances, upgraded at the login, whose
// folder holds what that version left: its remittance 1 (another
// station's) committed, its file never renamed; and this station's run of
// number 2 stopped before its commit. The start delivers 1 from the
// database's copy before anything else, sets 2's file aside, and its own
// remittance of the boleto that run numbered takes number 2 after it.
TEST_F(BoletosPrograma, PartidaDepoisDaAtualizacaoEntregaARemessaQueAVersaoAnteriorDeixouPendente)
{
    // As before the upgrade: no outbox, no stations, no write-off owners.
    for (const char *sql : {"DROP TABLE REMESSAS_BANCO", "DROP TABLE ESTACOES_EM_EXECUCAO",
                            "ALTER TABLE CONTAS_RECEBER DROP BOLETO_BAIXA_ESTACAO",
                            "ALTER TABLE CONTAS_RECEBER DROP BOLETO_BAIXA_CONEXAO",
                            "ALTER TABLE CONTAS_RECEBER DROP BOLETO_BAIXA_DECISAO",
                            "UPDATE CONFIGGERAL SET COMANDOSQL_PAF = 2"})
        Executa(QLatin1String(sql));
    GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("NomeComputador"),
             QStringLiteral("CAIXA-2"));
    const QString pasta = home.filePath(QStringLiteral("ZelkorPaf/Remessa"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    // Remittance 1: its boletos and the account's counter committed with the
    // file's copy; the file still under its pending name.
    const QByteArray um("01REMESSA UM\r\n1 9101/1\r\n9\r\n");
    for (int c : {9101, 9102, 9103})
        Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, VENCTO_CTR, "
                               "VALOR_CTR, PARCELA_CTR, CODIGO_CONTA, NOSSO_NUMERO_BOLETO_PRE, BOLETO_ESTACAO, "
                               "COD_REMESSA) VALUES (%1, 1, 1, '2026-03-10', 2, '2026-04-10', 50, '1', 2, '0000%1', "
                               "'%2', %3)")
                    .arg(c)
                    .arg(c == 9103 ? QStringLiteral("CAIXA-2") : QStringLiteral("CAIXA-1"))
                    .arg(c == 9103 ? QStringLiteral("NULL") : QStringLiteral("1")));
    Executa(QStringLiteral("UPDATE CONTAS_CORRENTE SET VUZONUMEROARQUIVOREMESSA = 2 WHERE COD_CONTA = 2"));
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(QStringLiteral("INSERT INTO ARQUIVOS (CODIGO, NOME, DATA, TIPO, ARQUIVO, COD_EMP) VALUES (NEXT VALUE FOR "
                                "GNT_COD_ARQUIVOS, 'CB0903000001.REM', '2026-03-09 17:40:00', 'REMESSA CONTA 2', "
                                ":ARQUIVO, 1)"));
        q.paramByName(QStringLiteral("ARQUIVO")).setBytes(um);
        q.execSQL();
        tr.commit();
    }
    ASSERT_TRUE(Grava(Pendente(pasta, QStringLiteral("CB0903000001.REM"), QStringLiteral("CAIXA-1")), um));
    // This station's run of 2 stopped before its commit: 9103 numbered, in
    // no remittance.
    ASSERT_TRUE(Grava(Pendente(pasta, QStringLiteral("CB0903000002.REM"), QStringLiteral("CAIXA-2")), "NAO REGISTRADA\r\n"));

    VigiaPastas vigia({pasta});
    ASSERT_TRUE(vigia.Ativa());
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    ASSERT_TRUE(EsperaPartidaDosBoletos()) << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'REMESSAS_BANCO'")).toInt(), 1);

    // 1 came first, from the database's copy; then the start's own
    // remittance, 2, with 9103.
    const QStringList rem = QDir(pasta).entryList({QStringLiteral("CB*.REM")}, QDir::Files, QDir::Name);
    ASSERT_EQ(rem.size(), 2) << rem.join(' ').toStdString() << Mensagens();
    EXPECT_EQ(rem[0], QStringLiteral("CB0903000001.REM"));
    EXPECT_TRUE(rem[1].endsWith(QStringLiteral("000002.REM"))) << rem[1].toStdString();
    EXPECT_EQ(Le(pasta + QStringLiteral("/CB0903000001.REM")), um);
    EXPECT_EQ(vigia.Nomes().filter(QRegularExpression(QStringLiteral("\\.REM$"))),
              (QStringList{QStringLiteral("A:CB0903000001.REM"), QStringLiteral("A:") + rem[1]}));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COD_REMESSA FROM CONTAS_RECEBER WHERE COD_CTR = 9103")).toInt(), 2);
    EXPECT_EQ(Valor(QStringLiteral("SELECT LIST(NUMERO || ' ' || TRIM(ESTACAO) || ' ' || TRIM(ENTREGUE_ESTACAO), ', ') "
                                   "FROM (SELECT * FROM REMESSAS_BANCO WHERE COD_CONTA = 2 AND ENTREGUE_EM IS NOT NULL "
                                   "ORDER BY NUMERO)"))
                  .toString(),
              QStringLiteral("1 CAIXA-1 CAIXA-2, 2 CAIXA-2 CAIXA-2"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT VUZONUMEROARQUIVOREMESSA FROM CONTAS_CORRENTE WHERE COD_CONTA = 2")).toInt(), 3);
    // No pending file stays; the run that never committed is set aside.
    EXPECT_EQ(QDir(pasta).entryList({QStringLiteral("*.pendente")}, QDir::Files), QStringList());
    EXPECT_EQ(QDir(pasta).entryList({QStringLiteral("CB0903000002.REM.nao-registrada*")}, QDir::Files).size(), 1);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).filter(QStringLiteral("Erro")), QStringList()) << Mensagens();
}
