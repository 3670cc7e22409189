// A data folder made by an earlier version: the database made from the
// schema and demo of commit 869ada3 (kept in tests/db/dados/869ada3). The
// login brings it to the schema of a database made now from db/schema, and
// does it once.
#include "tests/core/data/apoio_esquema.h"

#include "core/data/USqlCommand.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/db/Transaction.h"
#include "tests/support/ProgramaFixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>

namespace {

// The old database, made once per run and copied for each test.
QString BancoDe869ada3()
{
    static QTemporaryDir pasta;
    static const QString arquivo = [] {
        const QString dados = pdv::test::sourceDir() + QStringLiteral("/tests/db/dados/869ada3");
        const QString f = pasta.filePath(QStringLiteral("869ada3.fdb"));
        pdv::db::createDatabaseFromScripts(f, {dados + QStringLiteral("/schema"), dados + QStringLiteral("/demo")});
        return f;
    }();
    return arquivo;
}

QStringList EsquemaDe(const QString &arquivo)
{
    pdv::db::Database d(arquivo, pdv::test::embeddedParams());
    d.open();
    return esquema_teste::Descreve(d);
}

class BancoAntigo : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        ASSERT_TRUE(QFile::remove(base->path()));
        ASSERT_TRUE(QFile::copy(BancoDe869ada3(), base->path()));
        QFile::setPermissions(base->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Codes the old demo lacked, with the users holding each ("J13633:1 ...").
    std::string Concessoes()
    {
        QStringList r;
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(QStringLiteral("SELECT A.APELIDO_AUTORIZACAO, UA.COD_USU FROM AUTORIZACOES A "
                                "LEFT JOIN USUARIO_AUTORIZACOES UA ON UA.COD_AUTORIZACAO = A.COD_AUTORIZACAO "
                                "WHERE A.APELIDO_AUTORIZACAO IN ('J13633', 'L47449', 'S24384', 'X49992', 'Z56355') "
                                "ORDER BY 1, 2"));
        for (q.open(); !q.eof(); q.next())
            r << q.field(0).asString() + QLatin1Char(':') + q.field(1).asString();
        return r.join(QLatin1Char(' ')).toStdString();
    }
    // Two tabs of table `conta` with a plate of 0,650 kg of the meal each,
    // joined by the database's procedure; the joined tab's TOTAL.
    QString JuntaDuasContas(int conta)
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        int codigos[2] = {};
        for (int &codigo : codigos) {
            q.setSQL(QStringLiteral("SELECT CODIGO FROM SP_INSERT_CONTA_CLIENTE (CURRENT_DATE, CURRENT_TIME, :CONTA, 1, 1)"));
            q.paramByName(QStringLiteral("CONTA")).setInteger(conta++);
            q.open();
            codigo = q.field(0).asInteger();
            q.close();
            q.setSQL(QStringLiteral("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, COD_VEND, QUANT, VALOR, "
                                    "COD_EMP, CANCELADO) VALUES (:C, 1, 52, 2, 0.650, 59.90, 1, 0)"));
            q.paramByName(QStringLiteral("C")).setInteger(codigo);
            q.execSQL();
        }
        q.setSQL(QStringLiteral("EXECUTE PROCEDURE SP_JUNTA_CONTAS_CLIENTES(:N, :V)"));
        q.paramByName(QStringLiteral("N")).setInteger(codigos[0]);
        q.paramByName(QStringLiteral("V")).setInteger(codigos[1]);
        q.execSQL();
        q.setSQL(QStringLiteral("SELECT TOTAL FROM CONTA_CLIENTE WHERE CODIGO = :C"));
        q.paramByName(QStringLiteral("C")).setInteger(codigos[0]);
        q.open();
        const QString total = q.field(0).asString();
        q.close();
        tr.commit();
        return total;
    }
};

} // namespace

// The login gives an older database the procedure that joins tabs as the
// sale charges them: two plates of 0,650 kg at 59,90 are 38,94 each, 77,88
// together (the older body added 38,935 twice: 77,87).
TEST_F(BancoAntigo, JuncaoDeContasSomaComoAVendaDepoisDoLogin)
{
    EXPECT_EQ(JuntaDuasContas(11), QStringLiteral("77,87"));
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
    EXPECT_EQ(JuntaDuasContas(21), QStringLiteral("77,88"));
    // A register that truncates cuts each line: 38,93 twice.
    Executa(QStringLiteral("UPDATE CAIXA SET TRUNCAR_CAI = 'S' WHERE COD_CAI = 1"));
    EXPECT_EQ(JuntaDuasContas(31), QStringLiteral("77,86"));
}

TEST_F(BancoAntigo, LoginLevaAoEsquemaDeUmBancoNovoUmaVezSo)
{
    const QStringList novo = EsquemaDe(pdv::test::templateDatabase(true));
    const QStringList antes = esquema_teste::Faltam(novo, EsquemaDe(base->path()));
    // What came after that version, as the comparison sees it.
    for (const QString &inicio : {QStringLiteral("coluna CAIXA.NFCE_SERIE "), QStringLiteral("coluna CAIXA.NFCE_AMBIENTE "),
                                  QStringLiteral("índice IX_VENDAS_NFCE_EMISSAO em VENDAS (NFCE_EMISSAO)")})
        EXPECT_TRUE(std::any_of(antes.begin(), antes.end(), [&](const QString &l) { return l.startsWith(inicio); }))
            << inicio.toStdString() << " não falta em:\n" << antes.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Concessoes(), "");

    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // Every object of a new database, with its type; no command failed.
    EXPECT_EQ(esquema_teste::Faltam(novo, EsquemaDe(base->path())).join(QLatin1Char('\n')).toStdString(), "")
        << "Each change to db/schema needs its entry at the end of the login upgrade list (core/data/USqlCommand.cpp)";
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
    // The special passwords the old demo lacked, held by the super group's
    // ADMIN, not by the cashier.
    EXPECT_EQ(Concessoes(), "J13633:1 L47449:1 S24384:1 X49992:1 Z56355:1");
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT APELIDO_AUTORIZACAO) FROM AUTORIZACOES")).toInt(), 0);
    // The counter stands on the list's empty last entry.
    MontaComandosSql();
    const int fim = int(aComandosSql.size()) - 1;
    EXPECT_EQ(Valor(QStringLiteral("SELECT COMANDOSQL_PAF FROM CONFIGGERAL")).toInt(), fim);

    // The next login runs nothing again: a code taken away stays away.
    Executa(QStringLiteral("DELETE FROM USUARIO_AUTORIZACOES WHERE COD_AUTORIZACAO IN "
                           "(SELECT COD_AUTORIZACAO FROM AUTORIZACOES WHERE APELIDO_AUTORIZACAO = 'J13633')"));
    Executa(QStringLiteral("DELETE FROM AUTORIZACOES WHERE APELIDO_AUTORIZACAO = 'J13633'"));
    QLabel lbl;
    QProgressBar gauge;
    EXPECT_TRUE(AtualizaBancoDados(&lbl, &gauge));
    EXPECT_EQ(gauge.maximum(), 1); // the empty entry only
    EXPECT_EQ(Valor(QStringLiteral("SELECT COMANDOSQL_PAF FROM CONFIGGERAL")).toInt(), fim);
    EXPECT_EQ(Concessoes(), "L47449:1 S24384:1 X49992:1 Z56355:1");
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
}
