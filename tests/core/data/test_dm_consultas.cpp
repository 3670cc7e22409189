// Generic look-ups and customer queries of the central data module.
#include "tests/core/test_dm_fixture.h"

#include "core/data/Modulos.h"
#include "platform/db/DbError.h"

namespace {

using Consultas = DmDemo;

// The look-ups take the same arguments: column, table, key column, key value and optional extra
// conditions. A missing row and a NULL column give the same answer, so a caller cannot tell one
// from the other by the result.
TEST_F(Consultas, LookupsGiveTheValueOrEmptyAndZeroForMissingRowsAndNulls)
{
    // User 2 keeps its row and loses only COD_CAIXA, so the NULL checks below read a row that is
    // really there.
    Executa(QStringLiteral("UPDATE USUARIO SET COD_CAIXA = NULL WHERE COD_USU = 2"));
    // With every existing credit at zero, 12.34 can only come from the row written next.
    Executa(QStringLiteral("UPDATE CLIENTE_CRED SET VR_CREDITO = 0"));
    // MATCHING updates the row if customer 2 already has one for company 1 and inserts it
    // otherwise, so either state of the seeded data will do.
    Executa(QStringLiteral("UPDATE OR INSERT INTO CLIENTE_CRED (COD_CLI, COD_EMP, VR_CREDITO) VALUES (2, 1, 12.34) "
                           "MATCHING (COD_CLI, COD_EMP)"));
    const QString U = QStringLiteral("USUARIO"), K = QStringLiteral("COD_USU");
    // Present.
    EXPECT_EQ(dm->RetornaStringTabela(QStringLiteral("NOME_USU"), U, K, 2), QStringLiteral("CAIXA"));
    EXPECT_EQ(dm->RetornaIntegerTabela(QStringLiteral("COD_GRUPO"), U, K, 2), 2);
    // Credit is kept per customer and company, so the extra pair picks company 1; 1234 with 2
    // decimal places is 12.34.
    EXPECT_EQ(dm->RetornaCurrencyTabela(QStringLiteral("VR_CREDITO"), QStringLiteral("CLIENTE_CRED"),
                                        QStringLiteral("COD_CLI"), 2, {{QStringLiteral("COD_EMP"), 1}}),
              Currency::fromScaled(1234, 2));
    // Missing row.
    EXPECT_EQ(dm->RetornaStringTabela(QStringLiteral("NOME_USU"), U, K, 999), QString());
    EXPECT_EQ(dm->RetornaIntegerTabela(QStringLiteral("COD_GRUPO"), U, K, 999), 0);
    EXPECT_EQ(dm->RetornaCurrencyTabela(QStringLiteral("VR_CREDITO"), QStringLiteral("CLIENTE_CRED"),
                                        QStringLiteral("COD_CLI"), 999),
              Currency());
    // NULL column.
    EXPECT_EQ(dm->RetornaStringTabela(QStringLiteral("COD_CAIXA"), U, K, 2), QString());
    EXPECT_EQ(dm->RetornaIntegerTabela(QStringLiteral("COD_CAIXA"), U, K, 2), 0);
    // No key column: the first row of the table.
    EXPECT_EQ(dm->RetornaStringTabela(QStringLiteral("UNIFICAR_CREDITOS_CLI"), QStringLiteral("CONFIGGERAL"),
                                      QString(), 0),
              QStringLiteral("S"));
    // Extra conditions are bound values: a condition that does not hold finds nothing.
    EXPECT_EQ(dm->RetornaStringTabela(QStringLiteral("NOME_USU"), U, K, 2, {{QStringLiteral("COD_GRUPO"), 1}}),
              QString());
    // None of the look-ups above, hit or miss, may leave the shared look-up transaction open.
    EXPECT_FALSE(dm->IBTransRetorna.inTransaction());
}

// Names become part of the SQL text and cannot be bound like values, so a malformed one is refused
// with ErroIdentificador. A well-formed name of an unknown column gets as far as the database and
// comes back as DbError.
TEST_F(Consultas, NamesAreCheckedAndValuesNeverBecomeSql)
{
    // A text key holding SQL is only a value that matches nothing.
    EXPECT_EQ(dm->RetornaStringTabelaS(QStringLiteral("NOME_USU"), QStringLiteral("USUARIO"),
                                       QStringLiteral("NOME_USU"), QStringLiteral("x' OR '1'='1")),
              QString());
    // An integer column asked for as text comes back as its digits.
    EXPECT_EQ(dm->RetornaStringTabelaS(QStringLiteral("COD_USU"), QStringLiteral("USUARIO"),
                                       QStringLiteral("NOME_USU"), QStringLiteral("CAIXA")),
              QStringLiteral("2"));
    // The empty name is refused as a column or condition, although an empty key column is valid in
    // the test above.
    for (const char *nome : {"NOME_USU FROM USUARIO --", "1=1", "", "A;B", "U.NOME_USU.X"}) {
        SCOPED_TRACE(nome);
        EXPECT_THROW(dm->RetornaStringTabela(QString::fromUtf8(nome), QStringLiteral("USUARIO"),
                                             QStringLiteral("COD_USU"), 1),
                     ErroIdentificador);
        // The selected column is valid here, so the exception can only come from the name in the
        // extra condition.
        EXPECT_THROW(dm->RetornaStringTabela(QStringLiteral("NOME_USU"), QStringLiteral("USUARIO"),
                                             QStringLiteral("COD_USU"), 1, {{QString::fromUtf8(nome), 1}}),
                     ErroIdentificador);
    }
    // A column that does not exist reaches the caller; the next look-up works.
    EXPECT_THROW(dm->RetornaStringTabela(QStringLiteral("NAO_EXISTE"), QStringLiteral("USUARIO"),
                                         QStringLiteral("COD_USU"), 1),
                 pdv::db::DbError);
    EXPECT_EQ(dm->RetornaStringTabela(QStringLiteral("NOME_USU"), QStringLiteral("USUARIO"),
                                      QStringLiteral("COD_USU"), 1),
              QStringLiteral("ADMIN"));
}

TEST_F(Consultas, PhonesOfACustomer)
{
    // Starting from no phones fixes the codes: 1 to 3 are seeded here, so the next free one is 4.
    Executa(QStringLiteral("DELETE FROM CLIENTE_TELEFONES WHERE COD_CLI = 2"));
    Executa(QStringLiteral("INSERT INTO CLIENTE_TELEFONES (COD_CLI, CODIGO, FONE, DESATIVADO) VALUES (2, 1, '(62) "
                           "99876-5432', 'N')"));
    Executa(QStringLiteral("INSERT INTO CLIENTE_TELEFONES (COD_CLI, CODIGO, FONE, DESATIVADO) VALUES (2, 2, "
                           "'6232104567', 'N')"));
    // This mobile has the highest code but is disabled, so the look-ups below must pass over it.
    Executa(QStringLiteral("INSERT INTO CLIENTE_TELEFONES (COD_CLI, CODIGO, FONE, DESATIVADO) VALUES (2, 3, "
                           "'62988887777', 'S')"));
    // The newest is a landline; the older mobile is chosen, digits only.
    EXPECT_EQ(dm->BuscaCelularCliente(2), QStringLiteral("62998765432"));
    // The phones come in the server's order, which no query fixes.
    const QString todos = dm->BuscaTefonesCliente(2);
    EXPECT_TRUE(todos == QStringLiteral("(62) 99876-5432 6232104567")
                || todos == QStringLiteral("6232104567 (62) 99876-5432"))
        << todos.toStdString();
    // Three rows are stored and two are offered, because the disabled one is left out.
    EXPECT_EQ(dm->BuscaTefonesClienteComboBox(2).size(), 2);
    EXPECT_EQ(dm->BuscaCelularCliente(999), QString());

    // A typed phone is stored as digits, with the next code, once.
    CriaModulosPadrao();
    // Reduced to digits this is 6232104567, already stored under code 2, so no row is added.
    dm->InsereTelefone(2, QStringLiteral("(62) 3210-4567"));
    // The outer spaces go with the punctuation, leaving 62981112222, which is new and takes code
    // 4.
    dm->InsereTelefone(2, QStringLiteral(" (62) 98111-2222 "));
    dm->InsereTelefone(2, QStringLiteral("62981112222"));
    // Customer 0 must neither change customer 2's list nor raise a prompt.
    dm->InsereTelefone(0, QStringLiteral("62981112222"));
    LiberaModulosPadrao();
    // Three seeded rows, the disabled one included, plus the single new number.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CLIENTE_TELEFONES WHERE COD_CLI = 2")), 4);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT CODIGO FROM CLIENTE_TELEFONES WHERE COD_CLI = 2 AND FONE = "
                                     "'62981112222'")),
              4);
    EXPECT_TRUE(prompt.registros().isEmpty());
}

TEST_F(Consultas, BalanceByCompanyOrUnified)
{
    Executa(QStringLiteral("DELETE FROM CLIENTE_CRED WHERE COD_CLI = 3"));
    Executa(QStringLiteral("INSERT INTO CLIENTE_CRED (COD_CLI, COD_EMP, VR_CREDITO) VALUES (3, 1, 80)"));
    Executa(QStringLiteral("INSERT INTO CLIENTE_CRED (COD_CLI, COD_EMP, VR_CREDITO) VALUES (3, 2, 20.5)"));
    // The unify setting is still 'S', so both companies count: 80 + 20.5 = 100.5, written as 1005
    // with one decimal place.
    EXPECT_EQ(dm->ConsultaSaldoCliente(3), Currency::fromScaled(1005, 1));
    // The setting is changed between two calls on the same module, so the balance must follow its
    // current value rather than one remembered from the first call.
    Executa(QStringLiteral("UPDATE CONFIGGERAL SET UNIFICAR_CREDITOS_CLI = 'N'"));
    // Only the 80 of company 1 is left in the balance.
    EXPECT_EQ(dm->ConsultaSaldoCliente(3), Currency::fromInt(80));
    EXPECT_EQ(dm->ConsultaSaldoCliente(999), Currency());
}

} // namespace
