// The schema and the demo shop: every statement the program runs prepares,
// and the stored procedures behave as the screens rely on.
#include "tests/support/TestDatabase.h"

#include "platform/db/DbError.h"

#include <QFile>
#include <QSet>
#include <QTextStream>

using namespace pdv;
using pdv::db::Query;
using pdv::db::Transaction;

namespace {

// The where part is only a label for failure messages, while sql is handed to prepare() as it
// stands.
struct Statement {
    QString where;
    QString sql;
};

// Reads one statement per line in the form "label | SQL". A file that cannot be opened gives an
// empty list rather than an error, so the caller has to check the size before trusting a loop over
// it.
std::vector<Statement> catalogue()
{
    std::vector<Statement> list;
    QFile f(pdv::test::sourceDir() + QStringLiteral("/tests/db/statements.txt"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return list;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        // The '#' is looked for on the untrimmed line, so it marks a comment only in the first
        // column.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The first " | " splits the line, and any later one stays inside the SQL. For "Login |
        // SELECT 1" bar is 5, so the label is the first 5 characters and the SQL starts at 5 + 3 =
        // 8.
        const int bar = line.indexOf(QLatin1String(" | "));
        // A line without the separator is skipped without a message, so a mistyped entry is simply
        // not tested and shows only as a smaller list.
        if (bar < 0)
            continue;
        list.push_back({line.left(bar).trimmed(), line.mid(bar + 3).trimmed()});
    }
    return list;
}

// Amounts are written as text and parsed, so an expected value never passes through binary
// floating point before it is compared.
Currency money(const char *text)
{
    return Currency::parse(QString::fromLatin1(text)).value();
}

// Checks length, digits and check digit. The first twelve digits are weighted 1, 3, 1, 3 and so on
// from the left. For 7891234000071 the even indexes add up to 22 and the odd ones to 19 * 3 = 57,
// so the sum is 79 and the check digit must be 10 - 9 = 1.
bool validEan13(const QString &code)
{
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (int i = 0; i < 12; ++i) {
        if (!code[i].isDigit())
            return false;
        sum += code[i].digitValue() * (i % 2 ? 3 : 1);
    }
    // The outer % 10 turns a result of 10 into 0 when the sum is a multiple of ten. A last
    // character that is no digit has digitValue() -1, which cannot equal a result between 0 and 9,
    // so it needs no test of its own.
    return code[12].digitValue() == (10 - sum % 10) % 10;
}

} // namespace

// The helpers work on the db connection and the tr transaction that come from the base fixture.
// They do not start tr themselves: each test calls tr->startTransaction() first, and does so again
// after a commit.
class SchemaTest : public pdv::test::DbTest {
protected:
    // Starts a sale through the 15-parameter form of the procedure, which has no COD_ES, and
    // returns the new sale's code. The procedure is selected from, not executed, because the code
    // comes back as a row. Tests compare the stored sale with the fixed values here, such as the
    // date 2024-05-10, so a change here must be carried over to them.
    int newSale(int codEmp = 1)
    {
        Query q(db.get(), tr.get());
        q.setSQL("SELECT * FROM SP_INICIA_VENDA(:DATAVEN, :CODEMP, :CODCAI, :DATAHORA, :CODUSU, :CUPOM, :CODCLI, "
                 ":CODVEND, :CODTPV, :CODFISCAL, :SERIE, :NUMERO, :CANCELADA, :CCF, :CER)");
        q.paramByName("DATAVEN").setDate(QDate(2024, 5, 10));
        q.paramByName("CODEMP").setInteger(codEmp);
        q.paramByName("CODCAI").setInteger(1);
        q.paramByName("DATAHORA").setDateTime(QDateTime(QDate(2024, 5, 10), QTime(9, 30)));
        q.paramByName("CODUSU").setInteger(1);
        q.paramByName("CUPOM").setInteger(0);
        q.paramByName("CODCLI").setInteger(1);
        q.paramByName("CODVEND").setInteger(1);
        q.paramByName("CODTPV").setInteger(1);
        q.paramByName("CODFISCAL").setString("2D");
        q.paramByName("SERIE").setNull();
        q.paramByName("NUMERO").setNull();
        q.paramByName("CANCELADA").setInteger(0);
        q.paramByName("CCF").setInteger(0);
        q.paramByName("CER").setInteger(0);
        q.open();
        return q.fieldByName("COD_VEN").asInteger();
    }

    // Returns number and series, in that order. The transaction is a parameter because the
    // numbering test runs its own beside tr, but the query always uses db, so t must belong to
    // that connection.
    std::pair<int, int> nfceNumber(Transaction *t, int codVen, int codEmp, const QString &ambiente)
    {
        Query q(db.get(), t);
        q.setSQL("SELECT * FROM SP_NFCE_VENDA(:COD_VEN, :COD_EMP, :NFCE_AMBIENTE)");
        q.paramByName("COD_VEN").setInteger(codVen);
        q.paramByName("COD_EMP").setInteger(codEmp);
        q.paramByName("NFCE_AMBIENTE").setString(ambiente);
        q.open();
        return {q.fieldByName("NFCE_NUMERO").asInteger(), q.fieldByName("NFCE_SERIE").asInteger()};
    }

    void exec(const QString &sql)
    {
        Query q(db.get(), tr.get());
        q.setSQL(sql);
        q.execSQL();
    }

    // Reads just the first column of the first row as an integer, so the SQL should be an
    // aggregate or pick out a single row.
    int scalar(const QString &sql)
    {
        Query q(db.get(), tr.get());
        q.setSQL(sql);
        q.open();
        return q.field(0).asInteger();
    }
};

// Every statement of the catalogue prepares: a table, column, view or
// procedure the program names is missing otherwise.
TEST_F(SchemaTest, CatalogOfProgramStatementsPrepares)
{
    const auto list = catalogue();
    // Without this floor an empty list would skip the loop and the test would pass having prepared
    // nothing.
    ASSERT_GT(list.size(), 300u) << "statements.txt not found or truncated";
    tr->startTransaction();
    int failures = 0;
    for (const Statement &s : list) {
        // Each statement gets a fresh Query, so one that fails to prepare leaves nothing behind
        // for the next.
        Query q(db.get(), tr.get());
        // Catching inside the loop lets a single run report every statement that fails instead of
        // stopping at the first.
        try {
            q.setSQL(s.sql);
            q.prepare();
        } catch (const std::exception &e) {
            ++failures;
            ADD_FAILURE() << s.where.toStdString() << ": " << s.sql.toStdString() << "\n  " << e.what();
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(SchemaTest, NewDatabaseIsAtTheCurrentUpgradeLevel)
{
    tr->startTransaction();
    // After the upgrade list's first two entries: the later ones find their
    // objects at the first login and move the counter to the end.
    EXPECT_EQ(scalar("SELECT COMANDOSQL_PAF FROM CONFIGGERAL"), 2);
    // The counter is read from the first row only, so it is meaningful just as long as the table
    // holds exactly one.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONFIGGERAL"), 1);
    // RDB$RELATION_FIELDS is Firebird's own table of columns. Unquoted names are stored there in
    // upper case, so the literals must be in capitals.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'CONTA_CLIENTE' "
                     "AND RDB$FIELD_NAME = 'QTD_PESSOA'"), 1);
    // Upgrade entry 0 runs without harm on a new database.
    exec("update Caixa set cod_emp = 1 where cod_emp = 1");
}

TEST_F(SchemaTest, IniciaVendaAcceptsBothParameterLists)
{
    tr->startTransaction();
    // The register must exist before newSale() runs: the short form gets no COD_ES and is expected
    // to take the 7 from this row.
    exec("INSERT INTO CAIXA (COD_CAI, COD_EMP, COD_ES) VALUES (1, 1, 7)");
    const int online = newSale();
    ASSERT_GT(online, 0);

    Query q(db.get(), tr.get());
    // The long form has 16 parameters, with COD_ES between CCF and CER. The values checked later
    // (15, 4, 9, 12 and user 2) all differ, so a parameter stored in the wrong column shows up.
    q.setSQL("SELECT * FROM SP_INICIA_VENDA(:DATAVEN, :CODEMP, :CODCAI, :DATAHORA, :CODUSU, :CUPOM, :CODCLI, "
             ":CODVEND, :CODTPV, :CODFISCAL, :SERIE, :NUMERO, :CANCELADA, :CCF, :COD_ES, :CER)");
    q.paramByName("DATAVEN").setDate(QDate(2024, 5, 11));
    q.paramByName("CODEMP").setInteger(1);
    q.paramByName("CODCAI").setInteger(1);
    q.paramByName("DATAHORA").setDateTime(QDateTime(QDate(2024, 5, 11), QTime(10, 0)));
    q.paramByName("CODUSU").setInteger(2);
    q.paramByName("CUPOM").setInteger(15);
    q.paramByName("CODCLI").setInteger(3);
    q.paramByName("CODVEND").setInteger(2);
    q.paramByName("CODTPV").setInteger(1);
    q.paramByName("CODFISCAL").setString("2D");
    q.paramByName("SERIE").setNull();
    q.paramByName("NUMERO").setNull();
    q.paramByName("CANCELADA").setInteger(0);
    q.paramByName("CCF").setInteger(4);
    // Differs from the register's 7, so the check below can tell the given value from the
    // register's.
    q.paramByName("COD_ES").setInteger(9);
    q.paramByName("CER").setInteger(12);
    q.open();
    const int offline = q.fieldByName("COD_VEN").asInteger();
    EXPECT_GT(offline, online);

    Query v(db.get(), tr.get());
    v.setSQL("SELECT COD_ES, CER, CUPOM_FISCAL_VEN, R04_CCF, CANCELADA_VEN, COD_USU, DATA_VEN FROM VENDAS WHERE COD_VEN = :C");
    v.paramByName("C").setInteger(online);
    v.open();
    EXPECT_EQ(v.fieldByName("COD_ES").asInteger(), 7) << "short form takes the register's type";
    EXPECT_EQ(v.fieldByName("CER").asInteger(), 0);
    EXPECT_EQ(v.fieldByName("CANCELADA_VEN").asInteger(), 0);
    EXPECT_EQ(v.fieldByName("DATA_VEN").asDate(), QDate(2024, 5, 10));
    // The same query is bound to the second sale and opened again; from here on the fields belong
    // to the offline sale.
    v.paramByName("C").setInteger(offline);
    v.open();
    EXPECT_EQ(v.fieldByName("COD_ES").asInteger(), 9);
    EXPECT_EQ(v.fieldByName("CER").asInteger(), 12);
    EXPECT_EQ(v.fieldByName("CUPOM_FISCAL_VEN").asString(), "15");
    EXPECT_EQ(v.fieldByName("R04_CCF").asInteger(), 4);
    EXPECT_EQ(v.fieldByName("COD_USU").asInteger(), 2);
}

TEST_F(SchemaTest, NfceNumbersPerCompanyAndEnvironmentAndStoresThemOnTheSale)
{
    tr->startTransaction();
    // Only company 1 gets a parameter row. Company 2 stays without one, and its sale is expected
    // to get series 1 further down.
    exec("INSERT INTO PARAMETROS (COD_EMP, NFCE_SERIE) VALUES (1, 3)");
    const int a = newSale(1), b = newSale(1), c = newSale(2);
    // The new sales must be committed, because t1 and t2 are other transactions and cannot see
    // uncommitted rows.
    tr->commit();

    // Two stations: separate connections and transactions, committed at once.
    auto db2 = m_temp->connect();
    // A transaction belongs to its connection, so the second station needs both a connection and a
    // transaction of its own.
    Transaction t1(db.get()), t2(db2.get());
    t1.startTransaction();
    const auto na = nfceNumber(&t1, a, 1, "H");
    // The commit comes before t2 starts, so the second station finds the counter already moved and
    // gets 2 rather than 1 again.
    t1.commit();
    t2.startTransaction();
    // nfceNumber() always queries through db, so the call for the second connection is written out
    // here.
    Query q2(db2.get(), &t2);
    q2.setSQL("SELECT * FROM SP_NFCE_VENDA(:COD_VEN, :COD_EMP, :NFCE_AMBIENTE)");
    q2.paramByName("COD_VEN").setInteger(b);
    q2.paramByName("COD_EMP").setInteger(1);
    q2.paramByName("NFCE_AMBIENTE").setString("H");
    q2.open();
    const int nb = q2.fieldByName("NFCE_NUMERO").asInteger();
    t2.commit();
    EXPECT_EQ(na, std::make_pair(1, 3));
    EXPECT_EQ(nb, 2);

    t1.startTransaction();
    EXPECT_EQ(nfceNumber(&t1, a, 1, "H"), std::make_pair(1, 3)) << "a numbered sale keeps its number";
    // Sale b already holds number 2 in "H". Asking for "P" starts that environment's own count at
    // 1 instead of returning the 2.
    EXPECT_EQ(nfceNumber(&t1, b, 1, "P").first, 1) << "production counts apart";
    EXPECT_EQ(nfceNumber(&t1, c, 2, "H"), std::make_pair(1, 1)) << "each company counts apart";
    // Committed before tr starts again, so that the reads below see what t1 stored on the sales.
    t1.commit();

    tr->startTransaction();
    Query v(db.get(), tr.get());
    v.setSQL("SELECT NFCE_NUM, NFCE_SERIE, NFCE_AMBIENTE FROM VENDAS WHERE COD_VEN = :C");
    v.paramByName("C").setInteger(a);
    v.open();
    EXPECT_EQ(v.fieldByName("NFCE_NUM").asInteger(), 1);
    EXPECT_EQ(v.fieldByName("NFCE_SERIE").asInteger(), 3);
    EXPECT_EQ(v.fieldByName("NFCE_AMBIENTE").asString(), "H");
    v.paramByName("C").setInteger(b);
    v.open();
    // The "P" call replaced what sale b held: the row now has 1 and "P", no longer 2 and "H".
    EXPECT_EQ(v.fieldByName("NFCE_NUM").asInteger(), 1);
    EXPECT_EQ(v.fieldByName("NFCE_AMBIENTE").asString(), "P");

    // Bad input: a clear message and nothing changes.
    EXPECT_THROW(nfceNumber(tr.get(), a, 1, "X"), std::exception);
    // No sale has this code, so the procedure has to raise an error rather than use up a number on
    // nothing.
    EXPECT_THROW(nfceNumber(tr.get(), 999999, 1, "H"), std::exception);
}

TEST_F(SchemaTest, CreditLaunchKeepsBalanceEqualToTheLog)
{
    tr->startTransaction();
    exec("INSERT INTO CLIENTE (COD_CLI, NOME_CLI) VALUES (7, 'CLIENTE TESTE')");
    // Makes one entry for customer 7 and returns its code. Only type and amount vary; a refused
    // entry surfaces as an exception, which the checks at the end rely on.
    auto launch = [&](const char *tipo, const char *valor) {
        Query q(db.get(), tr.get());
        q.setSQL("SELECT * FROM SP_LANCAR_CREDITO_CLIENTE(:Data, :CodCli, :CodCaixa, :CodEmp, :Tipo, :Justificativa, "
                 ":Valor, :CodUsu, :Computador, :CodTroca, :Cheque, :CodForma)");
        q.paramByName("Data").setDate(QDate::currentDate());
        q.paramByName("CodCli").setInteger(7);
        q.paramByName("CodCaixa").setInteger(1);
        q.paramByName("CodEmp").setInteger(1);
        q.paramByName("Tipo").setString(tipo);
        q.paramByName("Justificativa").setString("TROCA");
        q.paramByName("Valor").setCurrency(money(valor));
        q.paramByName("CodUsu").setInteger(1);
        q.paramByName("Computador").setString("PDV01");
        q.paramByName("CodTroca").setNull();
        q.paramByName("Cheque").setNull();
        q.paramByName("CodForma").setInteger(5);
        q.open();
        return q.fieldByName("CODIGO").asInteger();
    };
    EXPECT_GT(launch("C", "100.00"), 0);
    EXPECT_GT(launch("D", "30.50"), 0);
    // A lower-case type must count as a credit as well: 100.00 - 30.50 + 0.25 = 69.75.
    EXPECT_GT(launch("c", "0.25"), 0);

    Query bal(db.get(), tr.get());
    bal.setSQL("SELECT SUM(VR_CREDITO) SALDO FROM CLIENTE_CRED WHERE COD_CLI = 7");
    bal.open();
    EXPECT_EQ(bal.fieldByName("SALDO").asCurrency(), money("69.75"));
    // The rebuild's formula (credits minus debits of the log) agrees.
    Query log(db.get(), tr.get());
    // The sign depends on TIPO = 'C', so the entry sent as "c" must be found as a credit here too;
    // taken as a debit it would give 69.25.
    log.setSQL("SELECT SUM(IIF(TIPO = 'C', VALOR, -VALOR)) S FROM CLIENTE_CRED_LOG WHERE COD_CLI = 7");
    log.open();
    EXPECT_EQ(log.fieldByName("S").asCurrency(), money("69.75"));

    EXPECT_THROW(launch("X", "1.00"), std::exception);
    EXPECT_THROW(launch("C", "-1.00"), std::exception);
    // Three accepted entries and no more: the two refused ones must leave no row in the log.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTE_CRED_LOG WHERE COD_CLI = 7"), 3);
}

TEST_F(SchemaTest, OpenReceivablesAndChequesOfACustomer)
{
    tr->startTransaction();
    exec("INSERT INTO PARAMETROS (COD_EMP, JUROS_ATRASO, DIAS_CARENCIA) VALUES (1, 3, 5)");
    exec("INSERT INTO CLIENTE (COD_CLI, NOME_CLI) VALUES (8, 'DEVEDOR')");
    // Due dates are set relative to CURRENT_DATE, so the expected days late hold on whatever day
    // the test runs. Of the four instalments, the first is ten days late, the second is due in
    // twenty days, the third is paid and the fourth refinanced.
    exec("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, COD_CLI, VENCTO_CTR, VALOR_CTR) "
         "VALUES (1, 1, 1, 8, DATEADD(-10 DAY TO CURRENT_DATE), 50)");
    exec("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, COD_CLI, VENCTO_CTR, VALOR_CTR) "
         "VALUES (1, 2, 1, 8, DATEADD(20 DAY TO CURRENT_DATE), 50)");
    exec("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, COD_CLI, VENCTO_CTR, VALOR_CTR, DTPAGTO_CTR) "
         "VALUES (1, 3, 1, 8, CURRENT_DATE, 50, CURRENT_DATE)");
    exec("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, COD_CLI, VENCTO_CTR, VALOR_CTR, REFINANCIADO) "
         "VALUES (1, 4, 1, 8, CURRENT_DATE, 50, 'S')");
    Query q(db.get(), tr.get());
    q.setSQL("SELECT * FROM SP_SALDO_CREDITO_CLIENTE (:CODCLI)");
    q.paramByName("CODCLI").setInteger(8);
    q.open();
    // Only the first two instalments count as open. The paid one and the one with REFINANCIADO =
    // 'S' must be left out.
    ASSERT_EQ(q.recordCount(), 2);
    // The select has no ORDER BY, so these checks depend on the procedure returning the overdue
    // instalment first.
    EXPECT_EQ(q.fieldByName("DIAS_ATRASO").asInteger(), 10);
    EXPECT_EQ(q.fieldByName("TAXA_JUROS").asCurrency(), money("3"));
    EXPECT_EQ(q.fieldByName("DIAS_CARENCIA").asInteger(), 5);
    EXPECT_EQ(q.fieldByName("VALOR_BRUTO").asCurrency(), money("50"));
    q.next();
    // An instalment due in twenty days reports 0 days late, not -20.
    EXPECT_EQ(q.fieldByName("DIAS_ATRASO").asInteger(), 0);

    exec("INSERT INTO CHEQUE (COD_CHE, COD_CLI, VALOR_CHE) VALUES (1, 8, 100)");
    exec("INSERT INTO CHEQUE (COD_CHE, COD_CLI, VALOR_CHE, PRIDEP_CHE) VALUES (2, 8, 40, CURRENT_DATE)");
    exec("INSERT INTO CHEQUE (COD_CHE, COD_CLI, VALOR_CHE, PRIDEP_CHE, PRIDEV_CHE) VALUES (3, 8, 25, CURRENT_DATE, CURRENT_DATE)");
    Query c(db.get(), tr.get());
    c.setSQL("SELECT * FROM SP_SALDO_CHEQUE_CLIENTE (:CODCLI, :TIPO)");
    c.paramByName("CODCLI").setInteger(8);
    c.paramByName("TIPO").setInteger(1);
    c.open();
    // Type 1 adds the cheque without PRIDEP_CHE and the one with PRIDEV_CHE set: 100 + 25 = 125.
    // The 40, which has only PRIDEP_CHE, is left out.
    EXPECT_EQ(c.fieldByName("TOTAL_CHEQUES").asCurrency(), money("125"));
    c.paramByName("TIPO").setInteger(2);
    c.open();
    // Type 2 keeps only the cheque with PRIDEV_CHE set.
    EXPECT_EQ(c.fieldByName("TOTAL_CHEQUES").asCurrency(), money("25"));
}

TEST_F(SchemaTest, CurrentAccountEntriesAndBalanceAtADate)
{
    tr->startTransaction();
    exec("INSERT INTO CONTAS_CORRENTE (COD_CONTA, NOME_CONTA, CONFERENCIA_CAIXA) VALUES (1, 'CAIXA', 'S')");
    // Adds an entry to account 1, where dc 1 raises the balance and dc 0 lowers it. Both dates get
    // the same day, so the test does not depend on which of them the balance goes by.
    auto entry = [&](const QDate &d, const char *valor, int dc) {
        Query q(db.get(), tr.get());
        q.setSQL("SELECT * FROM SP_INSERT_CONTAS_CORRENTE(:CODCONTA, :DATAEMI, :DATAVENC, :NUMCHEQUE, :VALOR, :CONC, :DC, "
                 ":HIST, :CODDOC, :DOC, :CODEMP)");
        q.paramByName("CODCONTA").setInteger(1);
        q.paramByName("DATAEMI").setDate(d);
        q.paramByName("DATAVENC").setDate(d);
        q.paramByName("NUMCHEQUE").setNull();
        q.paramByName("VALOR").setCurrency(money(valor));
        q.paramByName("CONC").setInteger(0);
        q.paramByName("DC").setInteger(dc);
        q.paramByName("HIST").setString("TRANSF.[1] DO CAIXA [1]");
        q.paramByName("CODDOC").setInteger(1);
        q.paramByName("DOC").setString(d.toString("yyyyMMdd"));
        q.paramByName("CODEMP").setInteger(1);
        q.open();
        return q.fieldByName("CODIGO").asInteger();
    };
    EXPECT_GT(entry(QDate(2024, 1, 10), "500.00", 1), 0);
    EXPECT_GT(entry(QDate(2024, 1, 11), "120.00", 0), 0);
    EXPECT_GT(entry(QDate(2024, 2, 1), "80.00", 1), 0);
    Query s(db.get(), tr.get());
    s.setSQL("SELECT * FROM SP_SALDO_CC_DATAFIN(:DATAFIN) where CONFERENCIA_CAIXA = 'S' ORDER BY CODIGO_CONTA");
    s.paramByName("DATAFIN").setDate(QDate(2024, 1, 31));
    s.open();
    ASSERT_EQ(s.recordCount(), 1);
    // 500.00 - 120.00 = 380.00. The 80.00 of 1 February lies after the closing date; counting it
    // would give 460.00.
    EXPECT_EQ(s.fieldByName("SALDO").asCurrency(), money("380.00"));
    EXPECT_EQ(s.fieldByName("NOME_CONTA").asString(), "CAIXA");
}

TEST_F(SchemaTest, TabsOpenAndJoin)
{
    tr->startTransaction();
    // Opens a tab under the number a customer would be given and returns its CODIGO, the key that
    // items and the join use. The two are different values and must not be mixed up.
    auto open = [&](int conta) {
        Query q(db.get(), tr.get());
        q.setSQL("SELECT * FROM SP_INSERT_CONTA_CLIENTE2 (:DATA, :HORA, :CONTA, :CODCAI, :CODEMP, :CODCLI, :TIPO_DELIVERY, :OBS)");
        q.paramByName("DATA").setDate(QDate(2024, 5, 10));
        q.paramByName("HORA").setTime(QTime(20, 0));
        q.paramByName("CONTA").setInteger(conta);
        q.paramByName("CODCAI").setInteger(1);
        q.paramByName("CODEMP").setInteger(1);
        q.paramByName("CODCLI").setNull();
        q.paramByName("TIPO_DELIVERY").setString("M");
        q.paramByName("OBS").setString("janela");
        q.open();
        return q.fieldByName("CODIGO").asInteger();
    };
    const int t5 = open(5), t6 = open(6);
    ASSERT_NE(t5, t6);
    // One sum checks three columns of a new tab. In SQL a null in any of them would make the whole
    // sum null.
    EXPECT_EQ(scalar(QString("SELECT STATUS + TOTAL + QTD_PESSOA FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(t5)), 0);
    exec(QString("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, COD_VEND, QUANT, VALOR, COD_EMP, CANCELADO) "
                 "VALUES (%1, 1, 49, 1, 2, 18, 1, 0)").arg(t5));
    // ORDEM starts at 1 in this tab as well, so the join has to renumber the items it moves to
    // avoid a clash with the first tab's.
    exec(QString("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, COD_VEND, QUANT, VALOR, COD_EMP, CANCELADO) "
                 "VALUES (%1, 1, 50, 1, 1, 22, 1, 0)").arg(t6));
    exec(QString("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, COD_VEND, QUANT, VALOR, COD_EMP, CANCELADO) "
                 "VALUES (%1, 2, 51, 1, 1, 9, 1, 0)").arg(t6));
    // The insert names no IMPRESSO, so the 0 has to come from the schema. The tab has a single
    // item at this point, so there is only one row to read.
    EXPECT_EQ(scalar(QString("SELECT IMPRESSO FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1").arg(t5)), 0);
    // The first argument is the tab that receives the items, the second the one that is emptied.
    exec(QString("EXECUTE PROCEDURE SP_JUNTA_CONTAS_CLIENTES(%1, %2)").arg(t5).arg(t6));
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1").arg(t6)), 0);
    // The receiving tab had item 1, and the two moved items become 2 and 3.
    EXPECT_EQ(scalar(QString("SELECT MAX(ORDEM) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1").arg(t5)), 3);
    // Quantity times price over all three items: 2 * 18 + 22 + 9 = 67.
    EXPECT_EQ(scalar(QString("SELECT TOTAL FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(t5)), 67);
    // The origin is kept as the tab number given to open(), which is 6, and not as the CODIGO in
    // t6.
    EXPECT_EQ(scalar(QString("SELECT CONTA_ORIGEM FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND ORDEM = 3").arg(t5)), 6);
}

TEST_F(SchemaTest, StockHasOneRowPerProductLocationAndCompany)
{
    tr->startTransaction();
    // The three rows share the product and differ from this one in location or company alone, so
    // each part of the key is shown to count.
    exec("INSERT INTO ESTOQUE (COD_PRO, ESTOQUE, DATA_ESTOQUE, COD_EMP, CODIGO_LOCAL_ESTOQUE) VALUES (1, 5, CURRENT_DATE, 1, 1)");
    exec("INSERT INTO ESTOQUE (COD_PRO, ESTOQUE, DATA_ESTOQUE, COD_EMP, CODIGO_LOCAL_ESTOQUE) VALUES (1, 5, CURRENT_DATE, 1, 2)");
    exec("INSERT INTO ESTOQUE (COD_PRO, ESTOQUE, DATA_ESTOQUE, COD_EMP, CODIGO_LOCAL_ESTOQUE) VALUES (1, 5, CURRENT_DATE, 2, 1)");
    // Repeats product, company and location of the first row with another quantity, so only the
    // key can be the reason for the refusal.
    EXPECT_THROW(exec("INSERT INTO ESTOQUE (COD_PRO, ESTOQUE, DATA_ESTOQUE, COD_EMP, CODIGO_LOCAL_ESTOQUE) "
                      "VALUES (1, 9, CURRENT_DATE, 1, 1)"),
                 std::exception);
    // Locations 1 and 2 of company 1 give 5 + 5; neither the refused 9 nor company 2's row is in
    // the sum.
    EXPECT_EQ(scalar("SELECT SUM(ESTOQUE) FROM ESTOQUE WHERE COD_PRO = 1 AND COD_EMP = 1"), 10);
}

// Same helpers on a database that also holds the demo shop. The tests written for SchemaTest are
// not run again for this class.
class DemoTest : public SchemaTest {
protected:
    bool withDemo() const override { return true; }
};

TEST_F(DemoTest, DemoShopHasWhatTheProgramNeedsToStart)
{
    tr->startTransaction();
    Query q(db.get(), tr.get());
    // Login by name, as the login screen reads it.
    q.setSQL("SELECT G.SUPER_GRUPO, U.* FROM USUARIO U INNER JOIN GRUPO_USUARIO G ON (U.COD_GRUPO = G.COD_GRUPO) "
             "WHERE NOME_USU = :USUARIO");
    q.paramByName("USUARIO").setString("ADMIN");
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.fieldByName("SENHA_USU").asString(), "1234");
    EXPECT_EQ(q.fieldByName("SUPER_GRUPO").asString(), "S");
    const int codUsu = q.fieldByName("COD_USU").asInteger();

    // Company choice.
    q.setSQL("SELECT E.* FROM EMPRESA_USUARIO U INNER JOIN EMPRESA E ON (U.COD_EMP = E.COD_EMP) "
             "WHERE U.COD_USU = :CODUSU AND SO_ESTOQUE = 'N' AND DESATIVADA <> 'S' ORDER BY U.COD_EMP");
    q.paramByName("CODUSU").setInteger(codUsu);
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.fieldByName("COD_EMP").asInteger(), 1);
    EXPECT_EQ(q.fieldByName("NFCE").asString(), "N");

    EXPECT_EQ(scalar("SELECT ST FROM CAIXA WHERE COD_CAI = 1 AND COD_EMP = 1"), 99);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PARAMETROS WHERE COD_EMP = 1"), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM MUNICIPIOS WHERE CODIGO_MUNICIPIO = 5208707"), 1);
    EXPECT_EQ(scalar("SELECT COMANDOSQL_PAF FROM CONFIGGERAL"), 2);
    // Every payment kind the closing screen knows.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT TIPO) FROM FORMAS_PAGAMENTO WHERE TIPO IN "
                     "('DN', 'CA', 'CV', 'TI', 'PR', 'CH', 'BO', 'TR')"), 8);
    EXPECT_GE(scalar("SELECT COUNT(*) FROM PRODUTO_EMBALAGENS"), 1);
    EXPECT_GE(scalar("SELECT COUNT(*) FROM PRODUTO WHERE PRODUTO_PESADO_PRO = 'P'"), 3);

    // Products marked 'P' are left out of the EAN-13 check. A null mark would drop a product from
    // it as well.
    q.setSQL("SELECT CODIGO_BARRA_PRO FROM PRODUTO WHERE PRODUTO_PESADO_PRO <> 'P'");
    q.open();
    // Besides the size of the shop, this makes sure the loop below has codes to check.
    EXPECT_GE(q.recordCount(), 40);
    for (; !q.eof(); q.next())
        EXPECT_TRUE(validEan13(q.fieldByName("CODIGO_BARRA_PRO").asString())) << q.fieldByName("CODIGO_BARRA_PRO").asString().toStdString();
    q.setSQL("SELECT CODIGO_BARRA FROM PRODUTO_EMBALAGENS");
    q.open();
    for (; !q.eof(); q.next())
        EXPECT_TRUE(validEan13(q.fieldByName("CODIGO_BARRA").asString()));

    // The sale screen finds a product by bar code through its view.
    q.setSQL("SELECT NOME_PRO, ESTOQUE FROM VW_PRODUTO_EMP01 WHERE CODIGO_BARRA_PRO = :B");
    // Must be the code of a product in the demo data; its last digit satisfies validEan13().
    q.paramByName("B").setString("7891234000071");
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_GT(q.fieldByName("ESTOQUE").asInteger(), 0);
}
