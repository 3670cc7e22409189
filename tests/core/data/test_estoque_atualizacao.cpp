// Stock refresh from the shop's server into the register's database, with a
// server database of its own, and the insert/update pair.
#include "core/data/UDM.h"
#include "tests/core/test_dm_fixture.h"

#include <gtest/gtest.h>

#include <QProgressBar>

namespace {

// Works with two databases: servidor is the source and the fixture's own database is the target.
// Each test starts from a known difference between them and judges the refresh by the local rows,
// the refresh date and the prompts.
class EstoqueAtualizacao : public DmDemo {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the local statements further down run on the
        // fixture's database.
        DmDemo::SetUp();
        servidor = std::make_unique<pdv::test::TempDatabase>(true);
        auto c = servidor->connect();
        c->executeImmediate(QStringLiteral("DELETE FROM ESTOQUE"));
        // Five rows belong to company 1, with product 1 in two locations. The sixth, 500 units for
        // company 2, must not reach the local stock.
        for (const char *linha : {"1, 1, 1, 7", "1, 2, 1, 3.5", "2, 1, 1, 12", "25, 1, 1, 4", "40, 1, 1, 9.125",
                                  "2, 1, 2, 500"})
            c->executeImmediate(QStringLiteral("INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) "
                                               "VALUES (%1)")
                                    .arg(QLatin1String(linha)));
        // The refresh takes the server's path and login from the station's ini, so the tests steer
        // it by rewriting these keys.
        GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"),
                      QStringLiteral("CaminhoBancoServer"), servidor->path());
        GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"),
                      QStringLiteral("UsuarioServer"), QStringLiteral("SYSDBA"));
        GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"),
                      QStringLiteral("SenhaServer"), QStringLiteral("masterkey"));

        // Local stock before the refresh: product 3 has no server row.
        Executa(QStringLiteral("DELETE FROM ESTOQUE"));
        // Company 1 starts with products 1, 3 and 25 at location 1. The refresh therefore has to
        // update rows (1 from 2 to 7, 25 from 8 to 4) and insert others (product 2, product 40 and
        // product 1 at location 2).
        Executa(QStringLiteral("INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) VALUES (1, 1, 1, 2)"));
        Executa(QStringLiteral("INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) VALUES (3, 1, 1, 5)"));
        Executa(QStringLiteral("INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) VALUES (25, 1, 1, 8)"));
        // A local row of company 2, there to show that clearing and copying stay within company 1.
        Executa(QStringLiteral("INSERT INTO ESTOQUE (COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE) VALUES (9, 1, 2, 6)"));
        // An old date makes the outcome visible: it moves to 10/03/2026 after a finished refresh
        // and stays at 01/03/2026 otherwise.
        Executa(QStringLiteral("UPDATE PARAMETROS SET DATA_ATUALIZACAO_ESTOQUE = '2026-03-01'"));
        bOnline = true;
    }

    // The local stock as "product/location/company=quantity" lines.
    QStringList EstoqueLocal()
    {
        // A connection of its own sees only committed data, so changes the module has left
        // uncommitted would not show here.
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        // Company sorts first, which puts 9/1/2 after every row of company 1, even product 40.
        q.setSQL(QStringLiteral("SELECT COD_PRO, CODIGO_LOCAL_ESTOQUE, COD_EMP, ESTOQUE FROM ESTOQUE "
                                "ORDER BY COD_EMP, COD_PRO, CODIGO_LOCAL_ESTOQUE"));
        q.open();
        QStringList r;
        // Quantities are compared as display text, with a decimal comma and no padding zeros: 3.5
        // reads "3,5" and 7 reads "7".
        for (; !q.eof(); q.next())
            r << QStringLiteral("%1/%2/%3=%4")
                     .arg(q.field(0).asInteger())
                     .arg(q.field(1).asInteger())
                     .arg(q.field(2).asInteger())
                     .arg(q.field(3).asString());
        return r;
    }
    // Reads the committed date over a separate connection, as day/month/year text. It expects
    // company 1 to have its PARAMETROS row.
    QString DataAtualizacao()
    {
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(QStringLiteral("SELECT DATA_ATUALIZACAO_ESTOQUE FROM PARAMETROS WHERE COD_EMP = 1"));
        q.open();
        return q.field(0).asString();
    }

    // Owned by the fixture so that the server database lasts for the whole test, which also uses
    // its path and folder.
    std::unique_ptr<pdv::test::TempDatabase> servidor;
};

TEST_F(EstoqueAtualizacao, CopiaOEstoqueDoServidorEMarcaAData)
{
    QProgressBar pb;
    dm->AtualizaEstoque(&pb);
    // Two locations give two rows; a product the server no longer has ends
    // at 0; another company's stock is left alone.
    EXPECT_EQ(EstoqueLocal(), (QStringList{QStringLiteral("1/1/1=7"), QStringLiteral("1/2/1=3,5"),
                                           QStringLiteral("2/1/1=12"), QStringLiteral("3/1/1=0"),
                                           QStringLiteral("25/1/1=4"), QStringLiteral("40/1/1=9,125"),
                                           QStringLiteral("9/1/2=6")}));
    EXPECT_EQ(DataAtualizacao(), QStringLiteral("10/03/2026"));
    // The bar counts the server rows of company 1: not the six rows on the server, nor the seven
    // local rows at the end.
    EXPECT_EQ(pb.maximum(), 5);
    EXPECT_EQ(pb.value(), 5);
    EXPECT_TRUE(prompt.registros().isEmpty());
    EXPECT_EQ(dm->IBDatabaseServer.databaseName(), servidor->path());
}

// The copy is all or nothing: a row refused halfway must also undo the rows already written.
TEST_F(EstoqueAtualizacao, FalhaNoMeioDaCopiaMantemOEstoqueAnterior)
{
    // The fourth server row (product 25) cannot be written locally.
    Executa(QStringLiteral("CREATE EXCEPTION E_TESTE_ESTOQUE 'gravacao recusada'"));
    // The trigger fires only for product 25 with the server's quantity of 4, whether it arrives by
    // insert or by update. The local row with 8 and the other products pass.
    Executa(QStringLiteral("CREATE TRIGGER T_TESTE_ESTOQUE FOR ESTOQUE BEFORE INSERT OR UPDATE AS BEGIN "
                           "IF (NEW.COD_PRO = 25 AND NEW.ESTOQUE = 4) THEN EXCEPTION E_TESTE_ESTOQUE; END"));
    // Reopening makes the refresh run on a connection begun after the trigger was created.
    dm->IBDatabase.close();
    dm->IBDatabase.open();
    const QStringList antes = EstoqueLocal();

    QProgressBar pb;
    dm->AtualizaEstoque(&pb);
    // Product 1 is back at 2, not 7, although its server row comes before the one that failed.
    EXPECT_EQ(EstoqueLocal(), antes);
    EXPECT_EQ(DataAtualizacao(), QStringLiteral("01/03/2026"));
    const QStringList avisos = prompt.textos(PromptKind::Aviso);
    ASSERT_EQ(avisos.size(), 1);
    // Only the opening of the message is fixed here; whatever follows it is not compared.
    EXPECT_TRUE(avisos.first().startsWith(QStringLiteral("Erro ao atualizar o estoque. O estoque anterior foi mantido.")))
        << avisos.first().toStdString();
    // After the failure the main transaction must be closed, or later work would join it.
    EXPECT_FALSE(dm->IBTransaction.inTransaction());
}

TEST_F(EstoqueAtualizacao, ServidorInativoNaoTocaNoEstoque)
{
    // The folder exists but the file does not, so the connection itself fails.
    GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"),
                  QStringLiteral("CaminhoBancoServer"), servidor->folder() + QStringLiteral("/nao_existe.fdb"));
    const QStringList antes = EstoqueLocal();
    // A null progress bar is accepted.
    dm->AtualizaEstoque(nullptr);
    EXPECT_EQ(EstoqueLocal(), antes);
    EXPECT_EQ(DataAtualizacao(), QStringLiteral("01/03/2026"));
    EXPECT_EQ(prompt.textos(PromptKind::Aviso), QStringList{QStringLiteral("Estoque não atualizado. Servidor Inativo")});
    EXPECT_FALSE(dm->IBDatabaseServer.connected());
}

// The ini still points at a working server, so the flag alone stops the refresh. Unlike an
// inactive server, this case gives no warning.
TEST_F(EstoqueAtualizacao, DesligadoDoServidorNaoFazNada)
{
    bOnline = false;
    const QStringList antes = EstoqueLocal();
    dm->AtualizaEstoque(nullptr);
    EXPECT_EQ(EstoqueLocal(), antes);
    EXPECT_EQ(DataAtualizacao(), QStringLiteral("01/03/2026"));
    EXPECT_TRUE(prompt.registros().isEmpty());
}

TEST_F(EstoqueAtualizacao, SemUsuarioDoServidorMantemOsParametrosDaConexao)
{
    GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("UsuarioServer"),
                  QString());
    // With an empty user in the ini, the parameters already set on the connection are the ones to
    // connect with, and the refresh must not overwrite them.
    dm->IBDatabaseServer.setParams(pdv::test::embeddedParams());
    dm->AtualizaEstoque(nullptr);
    EXPECT_EQ(DataAtualizacao(), QStringLiteral("10/03/2026"));
    EXPECT_EQ(dm->IBDatabaseServer.param(QStringLiteral("password")), QStringLiteral("masterkey"));
}

// A refused insert answers false without an exception or a prompt, so a caller can follow it with
// an update.
TEST_F(EstoqueAtualizacao, InsertRecusaLinhaExistenteEUpdateGrava)
{
    const Currency dez = Currency::fromInt(10);
    EXPECT_FALSE(dm->InsertEstoque(dez, 1, 1, 1));
    EXPECT_TRUE(dm->UpdateEstoque(dez, 1, 1, 1));
    // The last argument is the location: 1, 1, 3 reads back as product 1, location 3, company 1.
    EXPECT_TRUE(dm->InsertEstoque(*Currency::parse(QStringLiteral("1.5")), 1, 1, 3));
    EXPECT_TRUE(EstoqueLocal().contains(QStringLiteral("1/1/1=10")));
    EXPECT_TRUE(EstoqueLocal().contains(QStringLiteral("1/3/1=1,5")));
    EXPECT_TRUE(prompt.registros().isEmpty());
}

} // namespace
