// Database helpers: counts, next codes and counters shared by stations.
#include "tests/core/test_dm_fixture.h"

#include "core/data/untFuncoesBanco.h"
#include "platform/db/DbError.h"

#include <chrono>
#include <thread>

namespace {

using Banco = DmDemo;

TEST_F(Banco, CountsAndNextCodes)
{
    Executa(QStringLiteral("DELETE FROM REGISTRO_LOG"));
    pdv::db::Transaction tr(&dm->IBDatabase);
    EXPECT_EQ(ProximoCodigo(tr, QStringLiteral("REGISTRO_LOG"), QStringLiteral("COD_LOG")), 1);
    EXPECT_EQ(ProximoCodigoComFiltro(tr, QStringLiteral("cliente_telefones"), QStringLiteral("CODIGO"),
                                     {{QStringLiteral("cod_cli"), 2}}),
              2);
    EXPECT_EQ(ContaRegistros(tr, QStringLiteral("USUARIO"), QStringLiteral("COD_USU")), 2);
    EXPECT_EQ(ContaRegistros(tr, QStringLiteral("USUARIO"), QStringLiteral("COD_USU"),
                             {{QStringLiteral("COD_GRUPO"), 2}}),
              1);
    EXPECT_THROW(ProximoCodigo(tr, QStringLiteral("USUARIO; DROP TABLE X"), QStringLiteral("COD_USU")),
                 ErroIdentificador);
}

TEST_F(Banco, ConfigGeralCounterAdvancesAndTwoStationsNeverShareAValue)
{
    Executa(QStringLiteral("UPDATE CONFIGGERAL SET COD_RECEBIMENTO = 41"));
    EXPECT_EQ(ProximoCodigoConfigGeral(dm->IBDatabase, QStringLiteral("COD_RECEBIMENTO")), 42);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_RECEBIMENTO FROM CONFIGGERAL")), 42);

    // Another station advanced the counter meanwhile; the two then alternate.
    auto outra = base->connect();
    pdv::db::Transaction trOutra(outra.get());
    trOutra.startTransaction();
    pdv::db::Query q(outra.get(), &trOutra);
    q.setSQL(QStringLiteral("UPDATE CONFIGGERAL SET COD_RECEBIMENTO = COALESCE(COD_RECEBIMENTO, 0) + 1"));
    q.execSQL(); // 43, not committed yet
    trOutra.commit();
    std::vector<int> valores;
    for (int i = 0; i < 3; ++i) {
        valores.push_back(ProximoCodigoConfigGeral(dm->IBDatabase, QStringLiteral("COD_RECEBIMENTO")));
        valores.push_back(ProximoCodigoConfigGeral(*outra, QStringLiteral("COD_RECEBIMENTO")));
    }
    EXPECT_EQ(valores, (std::vector<int>{44, 45, 46, 47, 48, 49}));
}

TEST_F(Banco, MaxPlusOneTakenByAnotherStationIsDrawnAgain)
{
    Executa(QStringLiteral("DELETE FROM REGISTRO_LOG"));
    Executa(QStringLiteral("INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (1, 'A')"));
    auto outra = base->connect();
    pdv::db::Transaction tr(&dm->IBDatabase);
    pdv::db::Query ins(&dm->IBDatabase, &tr);
    tr.startTransaction();
    // Something already done in the caller's transaction must survive the retry.
    ins.setSQL(QStringLiteral("INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (100, 'ANTES')"));
    ins.execSQL();
    int tentativas = 0;
    const int codigo = GravaComProximoCodigo(tr, QStringLiteral("REGISTRO_LOG"), QStringLiteral("COD_LOG"),
                                             {}, [&](int cod) {
        ++tentativas;
        if (tentativas == 1) // the other station takes the same code first
            outra->executeImmediate(QStringLiteral("INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (%1, 'B')")
                                        .arg(cod));
        ins.setSQL(QStringLiteral("INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (:C, 'B')"));
        ins.paramByName(QStringLiteral("C")).setInteger(cod);
        ins.execSQL();
    });
    tr.commit();
    EXPECT_EQ(tentativas, 2);
    EXPECT_EQ(codigo, 102); // 101 was taken by the other station
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM REGISTRO_LOG WHERE FUNCAO = 'ANTES'")), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM REGISTRO_LOG WHERE FUNCAO = 'B'")), 2);
}

// The other station saves as fast and draws the same next code each time:
// after the second clash in a row this one goes further on, so the two part
// instead of meeting on every code.
TEST_F(Banco, MaxPlusOneChasedByAnotherStationPartsFromIt)
{
    Executa(QStringLiteral("DELETE FROM REGISTRO_LOG"));
    Executa(QStringLiteral("INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (100, 'A')"));
    auto outra = base->connect();
    pdv::db::Transaction tr(&dm->IBDatabase);
    pdv::db::Query ins(&dm->IBDatabase, &tr);
    std::vector<int> tentados;
    const int codigo = GravaComProximoCodigo(tr, QStringLiteral("REGISTRO_LOG"), QStringLiteral("COD_LOG"), {},
                                             [&](int cod) {
                                                 tentados.push_back(cod);
                                                 if (tentados.size() <= 2) // the other station's next save
                                                     outra->executeImmediate(
                                                         QStringLiteral("INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) "
                                                                        "VALUES (%1, 'B')")
                                                             .arg(cod));
                                                 ins.setSQL(QStringLiteral(
                                                     "INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (:C, 'A')"));
                                                 ins.paramByName(QStringLiteral("C")).setInteger(cod);
                                                 ins.execSQL();
                                             });
    tr.commit();
    EXPECT_EQ(tentados, (std::vector<int>{101, 102, 104}));
    EXPECT_EQ(codigo, 104);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM REGISTRO_LOG")), 4);
}

// The other station's row is not committed yet: the wait for it ends as a
// duplicate key, and the next attempt must not wait on the same code again.
TEST_F(Banco, MaxPlusOneHeldOpenByAnotherStationGoesPastIt)
{
    Executa(QStringLiteral("DELETE FROM REGISTRO_LOG"));
    Executa(QStringLiteral("INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (100, 'A')"));
    auto outra = base->connect();
    pdv::db::Transaction trOutra(outra.get());
    pdv::db::Query q(outra.get(), &trOutra);
    trOutra.startTransaction();
    q.setSQL(QStringLiteral("INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (101, 'ABERTO')"));
    q.execSQL();
    pdv::db::Transaction tr(&dm->IBDatabase);
    tr.setLockTimeout(1);
    pdv::db::Query ins(&dm->IBDatabase, &tr);
    std::vector<int> tentados;
    const int codigo = GravaComProximoCodigo(tr, QStringLiteral("REGISTRO_LOG"), QStringLiteral("COD_LOG"), {},
                                             [&](int cod) {
                                                 tentados.push_back(cod);
                                                 ins.setSQL(QStringLiteral(
                                                     "INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (:C, 'B')"));
                                                 ins.paramByName(QStringLiteral("C")).setInteger(cod);
                                                 ins.execSQL();
                                             });
    tr.commit();
    trOutra.commit();
    EXPECT_EQ(tentados, (std::vector<int>{101, 102}));
    EXPECT_EQ(codigo, 102);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM REGISTRO_LOG")), 3);
}

// Product codes come from the database's sequence: the greatest code + 1,
// never the same for two stations, moved past codes written another way.
TEST_F(Banco, ProductCodesDrawnFromTheSequence)
{
    const int maior = Inteiro(QStringLiteral("SELECT MAX(COD_PRO) FROM PRODUTO"));
    auto outra = base->connect();
    const auto sorteia = [](pdv::db::Database &banco) {
        pdv::db::Transaction tr(&banco);
        pdv::db::Query q(&banco, &tr);
        q.setSQL(QStringLiteral("SELECT COD_PRO FROM SP_PROXIMO_COD_PRODUTO"));
        q.open();
        const int r = q.field(0).asInteger();
        tr.commit();
        return r;
    };
    // The two stations alternate: each draw is new, drawn codes left unused
    // are not given again.
    std::vector<int> codigos;
    for (int i = 0; i < 2; ++i) {
        codigos.push_back(sorteia(dm->IBDatabase));
        codigos.push_back(sorteia(*outra));
    }
    EXPECT_EQ(codigos, (std::vector<int>{maior + 1, maior + 2, maior + 3, maior + 4}));
    // A code typed by hand above the sequence: the next one goes past it.
    Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, NOME_PRO) VALUES (%1, 'DIGITADO')").arg(maior + 50));
    EXPECT_EQ(sorteia(*outra), maior + 51);
    // Below the sequence it changes nothing.
    Executa(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, NOME_PRO) VALUES (%1, 'DIGITADO 2')").arg(maior + 30));
    EXPECT_EQ(sorteia(dm->IBDatabase), maior + 52);

    // Another station typed the very code drawn, not committed yet: the
    // insert waits for it, clashes, and a new code is drawn; what the
    // caller's transaction did before stays.
    pdv::db::Transaction trOutra(outra.get());
    pdv::db::Query qOutra(outra.get(), &trOutra);
    qOutra.setSQL(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, NOME_PRO) VALUES (%1, 'DA OUTRA')").arg(maior + 53));
    qOutra.execSQL();
    std::thread confirma([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        trOutra.commit();
    });
    pdv::db::Transaction tr(&dm->IBDatabase);
    pdv::db::Query ins(&dm->IBDatabase, &tr);
    tr.startTransaction();
    ins.setSQL(QStringLiteral("INSERT INTO REGISTRO_LOG (COD_LOG, FUNCAO) VALUES (900, 'ANTES')"));
    ins.execSQL();
    QList<int> tentados;
    const int codigo = GravaComCodigoSorteado(tr, QStringLiteral("SP_PROXIMO_COD_PRODUTO"), [&](int cod) {
        tentados << cod;
        ins.setSQL(QStringLiteral("INSERT INTO PRODUTO (COD_PRO, NOME_PRO) VALUES (:C, 'DESTA')"));
        ins.paramByName(QStringLiteral("C")).setInteger(cod);
        ins.execSQL();
    });
    tr.commit();
    confirma.join();
    EXPECT_EQ(tentados, (QList<int>{maior + 53, maior + 54}));
    EXPECT_EQ(codigo, maior + 54);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM REGISTRO_LOG WHERE FUNCAO = 'ANTES'")), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE COD_PRO > %1").arg(maior)), 4);

    // A lock the insert ran into is drawn again too, as far as the attempts
    // go; other failures reach the caller at once; only program names are
    // accepted.
    pdv::db::Transaction tr2(&dm->IBDatabase);
    for (const auto &[tipo, esperadas] : {std::pair{pdv::db::DbError::Kind::LockConflict, 10},
                                          std::pair{pdv::db::DbError::Kind::Other, 1}}) {
        int vezes = 0;
        EXPECT_THROW(GravaComCodigoSorteado(tr2, QStringLiteral("SP_PROXIMO_COD_PRODUTO"),
                                            [&](int) {
                                                ++vezes;
                                                throw pdv::db::DbError(tipo, QStringLiteral("x"));
                                            }),
                     pdv::db::DbError);
        EXPECT_EQ(vezes, esperadas);
        tr2.rollbackQuietly();
    }
    EXPECT_THROW(GravaComCodigoSorteado(tr2, QStringLiteral("SP_X; DROP TABLE PRODUTO"), [](int) {}),
                 ErroIdentificador);
}

TEST_F(Banco, OneColumnLookupAndChequeChecks)
{
    QString saida = QStringLiteral("anterior");
    pdv::db::Query q(&dm->IBDatabase);
    pdv::db::Transaction tr(&dm->IBDatabase);
    BuscaCampoTabela(QStringLiteral("USUARIO"), QStringLiteral("CAIXA"), QStringLiteral("NOME_USU"), saida, q, tr,
                     QStringLiteral("COD_USU"));
    EXPECT_EQ(saida, QStringLiteral("2"));
    BuscaCampoTabela(QStringLiteral("USUARIO"), QStringLiteral("O'Neil"), QStringLiteral("NOME_USU"), saida, q, tr,
                     QStringLiteral("COD_USU"));
    EXPECT_EQ(saida, QString());
    saida = QStringLiteral("anterior");
    BuscaCampoTabela(QStringLiteral("USUARIO"), QStringLiteral("1"), QStringLiteral("NAO_EXISTE"), saida, q, tr,
                     QStringLiteral("COD_USU"));
    EXPECT_EQ(saida, QStringLiteral("anterior")); // a database error leaves the output alone
    EXPECT_FALSE(tr.inTransaction());

    Executa(QStringLiteral("DELETE FROM CHEQUE"));
    Executa(QStringLiteral("INSERT INTO CHEQUE (COD_CHE, COD_BANCO, AGENCIA_CHE, CONTA_CHE, NUMERO_CHE, VALOR_CHE) "
                           "VALUES (1, 1, '0001', '123-4', '000010', 150)"));
    int n = -1;
    Currency v;
    Executa(QStringLiteral("UPDATE PARAMETROS SET CHEQUE_DUPLICADO = 'N'"));
    EXPECT_FALSE(VerificaChequesCliente(1, QStringLiteral("0001"), QStringLiteral("123-4"), q, tr, n, v,
                                        QStringLiteral("000010")));
    EXPECT_EQ(prompt.registros().last().texto, QStringLiteral("Este cheque já foi lançado"));
    Executa(QStringLiteral("UPDATE PARAMETROS SET CHEQUE_DUPLICADO = 'S'"));
    EXPECT_TRUE(VerificaChequesCliente(1, QStringLiteral("0001"), QStringLiteral("123-4"), q, tr, n, v,
                                       QStringLiteral("000010")));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(v, Currency::fromInt(150));
    EXPECT_TRUE(VerificaChequesCliente(1, QStringLiteral("0001"), QStringLiteral("999"), q, tr, n, v,
                                       QStringLiteral("1")));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(v, Currency());
}

} // namespace
