// Customer credit: movements, balance rebuild in unified and per-company
// mode, the balance query, and the phone carrier.
#include "core/data/CreditoCliente.h"
#include "core/data/Modulos.h"
#include "core/data/Operadora.h"
#include "tests/core/test_dm_fixture.h"
#include "tests/support/net/TestServers.h"

namespace {

Currency R(int reais) { return Currency::fromInt(reais); }

// Each test books movements on a demo database and reads CLIENTE_CRED back through Linhas(), so
// both the returned balance and the stored rows are checked. UNIFICAR_CREDITOS_CLI decides the
// shape of those rows: "S" keeps one row per customer under COD_EMP 0, "N" one row for each
// company with movements. The company and the recalculation hook are shared globals, so the
// fixture and the tests set them explicitly.
class Credito : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        CriaModulosPadrao();
        // Starts the call record empty, because a later test counts the EnviarTexto entries in it.
        ChamadasModulos().chamadas.clear();
        // The hook belongs to the TDM class, not to one module object. It is saved before
        // InstalaCreditoCliente() runs and put back in TearDown, otherwise the installed routine
        // would leak into other tests.
        antes = TDM::RecalculaCreditoCliente;
        InstalaCreditoCliente();
    }
    void TearDown() override
    {
        TDM::RecalculaCreditoCliente = antes;
        LiberaModulosPadrao();
        DmDemo::TearDown();
    }
    // Changes the setting only. Rows already in CLIENTE_CRED keep the shape of the old mode until
    // a movement or a balance query rebuilds them.
    void Modo(const char *unificar)
    {
        Executa(QStringLiteral("UPDATE CONFIGGERAL SET UNIFICAR_CREDITOS_CLI = '%1'").arg(QLatin1String(unificar)));
    }
    // COD_EMP=VALOR of the customer's balance rows ("NULL" for an empty one).
    QStringList Linhas(int cli)
    {
        // Reads through its own connection and transaction, so a balance that was written but not
        // committed would not show up here.
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(QStringLiteral("SELECT COD_EMP, VR_CREDITO FROM CLIENTE_CRED WHERE COD_CLI = :C ORDER BY COD_EMP"));
        q.paramByName(QStringLiteral("C")).setInteger(cli);
        q.open();
        QStringList r;
        while (!q.eof()) {
            // NULL is kept apart from zero: a customer without movements has an empty balance,
            // which must not read as "0.0000".
            r << q.field(0).asString() + QLatin1Char('=') +
                     (q.field(1).isNull() ? QStringLiteral("NULL") : q.field(1).asCurrency().toPlainString());
            q.next();
        }
        return r;
    }
    std::function<void(int)> antes;
};

// The same three movements run in both modes: 100 + 30 - 50 = 80. Only the company on the row
// differs, 0 when unified and 1 when kept per company.
TEST_F(Credito, CreditosEDebitoDao80NosDoisModos)
{
    struct Caso {
        const char *unificar;
        QStringList linhas;
    };
    const Caso casos[] = {
        {"S", {QStringLiteral("0=80.0000")}},
        {"N", {QStringLiteral("1=80.0000")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.unificar);
        // The second case reuses the database of the first. Without emptying both tables its
        // balance would come to 160 and the log count after the loop to 6.
        Executa(QStringLiteral("DELETE FROM CLIENTE_CRED_LOG"));
        Executa(QStringLiteral("DELETE FROM CLIENTE_CRED"));
        Modo(c.unificar);
        // A booked movement returns a positive number; 0 means that it was refused.
        EXPECT_GT(LancaCreditoDebitoCliente(1, 0, QStringLiteral("C"), QStringLiteral("troca"), R(100), {}, 1), 0);
        EXPECT_GT(LancaCreditoDebitoCliente(1, 0, QStringLiteral("C"), QStringLiteral("devolução"), R(30), {}, 1), 0);
        EXPECT_GT(LancaCreditoDebitoCliente(1, 0, QStringLiteral("D"), QStringLiteral("compra"), R(50), {}, 1), 0);
        EXPECT_EQ(Linhas(1), c.linhas);
        EXPECT_EQ(DM->ConsultaSaldoCliente(1), R(80));
        // The balance query may rebuild the rows, so they are read again: asking for a balance
        // must not add to it or duplicate a row.
        EXPECT_EQ(Linhas(1), c.linhas);
        EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty());
    }
    // Runs after the loop, so it counts just the three movements of the "N" pass; the log was
    // emptied when that pass began.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CLIENTE_CRED_LOG WHERE COD_CLI = 1 AND COD_EMP = 1 "
                                     "AND COD_CAIXA = 1 AND COD_USU = 1")),
              3);
}

TEST_F(Credito, SaldosPorEmpresaSomamOTotal)
{
    Modo("N");
    iCodEmpresa = 1;
    LancaCreditoDebitoCliente(2, 0, QStringLiteral("C"), QString(), R(100), {}, 1);
    LancaCreditoDebitoCliente(2, 0, QStringLiteral("D"), QString(), R(50), {}, 1);
    // The movement is booked on whatever company this global holds, as no argument names one.
    // Company 1 ends with 100 - 50 = 50 and company 2 with 30.
    iCodEmpresa = 2;
    LancaCreditoDebitoCliente(2, 0, QStringLiteral("C"), QString(), R(30), {}, 1);
    EXPECT_EQ(Linhas(2), (QStringList{QStringLiteral("1=50.0000"), QStringLiteral("2=30.0000")}));
    // In per-company mode the query answers for the current company alone, so the same customer
    // gives 30 here and 50 once the company is switched back.
    EXPECT_EQ(DM->ConsultaSaldoCliente(2), R(30));
    iCodEmpresa = 1;
    EXPECT_EQ(DM->ConsultaSaldoCliente(2), R(50));

    // Unified again: one row with everything.
    Modo("S");
    // This query has to come before the rows are read, since it is what replaces the two company
    // rows with the single row of 50 + 30 = 80.
    EXPECT_EQ(DM->ConsultaSaldoCliente(2), R(80));
    EXPECT_EQ(Linhas(2), QStringList{QStringLiteral("0=80.0000")});
}

TEST_F(Credito, RecalculoDeUmOuDeTodos)
{
    // The mode is not set in this test; the expected "0=" rows rely on the demo database being
    // unified.
    LancaCreditoDebitoCliente(1, 0, QStringLiteral("C"), QString(), R(10), {}, 1);
    // A stale row that the rebuild must replace.
    Executa(QStringLiteral("UPDATE CLIENTE_CRED SET VR_CREDITO = 999 WHERE COD_CLI = 1"));
    prompt.limpa();

    // One customer without movements: an empty row, no message.
    EXPECT_TRUE(RecalculaCreditoCliente(3));
    // Rebuilding one customer writes a row even when there is nothing to add up, and its value
    // stays NULL.
    EXPECT_EQ(Linhas(3), QStringList{QStringLiteral("0=NULL")});
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty());

    // Everyone: the message, and no empty rows left.
    EXPECT_TRUE(RecalculaCreditoCliente(0));
    // Customer code 0 stands for everybody, and only that form reports success to the user. The
    // list holds one message because the rebuild of customer 3 was silent.
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Atualizado com sucesso!")});
    EXPECT_TRUE(Linhas(3).isEmpty());
    EXPECT_EQ(Linhas(1), QStringList{QStringLiteral("0=10.0000")});
    // Customer 1 is the only one with movements, so the row left for customer 3 by the single
    // rebuild must be gone as well.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CLIENTE_CRED")), 1);
}

TEST_F(Credito, LancamentoInvalidoNaoMexeNoSaldo)
{
    // A valid booking comes first, so the checks at the end can tell "left alone" (one log row,
    // 40) from "wiped" or "added to".
    LancaCreditoDebitoCliente(1, 0, QStringLiteral("C"), QString(), R(40), {}, 1);
    // Both recorders are emptied after the valid booking, so the counts of 4 below belong to the
    // refused cases alone.
    prompt.limpa();
    ChamadasModulos().chamadas.clear();
    struct Caso {
        int cli;
        const char *tipo;
        Currency valor;
        const char *cheque;
    };
    const Caso casos[] = {
        {1, "X", R(10), ""},      // neither credit nor debit
        {1, "D", Currency(), ""}, // zero
        {999, "C", R(10), ""},    // no such customer
        {1, "C", R(10), "12a"},   // cheque number that is not a number
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        EXPECT_EQ(LancaCreditoDebitoCliente(c.cli, 0, QString::fromLatin1(c.tipo), QStringLiteral("x"), c.valor,
                                            QString::fromLatin1(c.cheque), 1),
                  0);
    }
    const QStringList msgs = prompt.textos(PromptKind::Atencao);
    // One message per refused case. The date expected inside each text relies on the fixture's
    // fixed day, 10/03/2026.
    ASSERT_EQ(msgs.size(), 4);
    for (const QString &m : msgs) {
        EXPECT_TRUE(m.startsWith(QStringLiteral("Erro ao lançar Credito/Debito Cliente"))) << m.toStdString();
        EXPECT_TRUE(m.contains(QLatin1String("<b>LANCAMENTO DE CREDITO/DEBITO 10/03/2026</b><br>")));
    }
    // Each failure is also reported by the system WhatsApp message.
    EXPECT_EQ(ChamadasModulos().chamadas.filter(QStringLiteral("EnviarTexto(")).size(), 4);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CLIENTE_CRED_LOG")), 1);
    EXPECT_EQ(Linhas(1), QStringList{QStringLiteral("0=40.0000")});
}

TEST_F(Credito, OperadoraDoTelefone)
{
    AtualizaOperadoraTelefone(2, 1, QStringLiteral("VIVO"));
    EXPECT_EQ(DM->RetornaStringTabela(QStringLiteral("OPERADORA"), QStringLiteral("CLIENTE_TELEFONES"),
                                      QStringLiteral("COD_CLI"), 2),
              QStringLiteral("VIVO"));

    // Stands in for the real carrier lookup: it notes each number it is asked for and gives a
    // fixed answer, so the test can see whether a lookup took place at all.
    struct Registra : IConsultaOperadora {
        // Points to a list owned by the test, because the module takes ownership of this object.
        // The list is declared before the module and so outlives it.
        QStringList *pedidos;
        QString Consulta(const QString &d) override
        {
            *pedidos << d;
            return QStringLiteral("CLARO");
        }
    };
    QStringList pedidos;
    auto *r = new Registra;
    r->pedidos = &pedidos;
    TdmPortabilidadeServico modulo{std::unique_ptr<IConsultaOperadora>(r)};

    struct Caso {
        const char *sistema, *busca, *fone, *esperado;
    };
    const Caso casos[] = {
        {"PAF_ZELKOR", "S", "(62) 98002-1002", ""}, // this brand does not ask
        {"PAF_TAVOND", "N", "(62) 98002-1002", ""}, // switched off for the company
        {"PAF_TAVOND", "S", "sem número", ""},
        {"PAF_TAVOND", "S", "(62) 98002-1002", "CLARO"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.fone);
        sSistema = QString::fromLatin1(c.sistema);
        Executa(QStringLiteral("UPDATE PARAMETROS SET BUSCA_OPERADORA = '%1'").arg(QLatin1String(c.busca)));
        EXPECT_EQ(modulo.BuscaOperadora(QString::fromUtf8(c.fone)), QString::fromUtf8(c.esperado));
    }
    // Four cases but a single request: the first three return empty before reaching the lookup.
    // The number arrives as digits only, "(62) 98002-1002" becoming "62980021002".
    EXPECT_EQ(pedidos, QStringList{QStringLiteral("62980021002")});
}

TEST_F(Credito, ConsultaOperadoraPorHttp)
{
    pdv::testnet::TestHttpServer srv;
    srv.on("GET", "/operadora", pdv::testnet::CannedResponse::json(R"({"operadora":"TIM"})"));
    srv.on("GET", "/texto", pdv::testnet::CannedResponse::text("OI\r\n"));
    srv.on("GET", "/falha", pdv::testnet::CannedResponse::text("erro", 500));

    // The second argument is the access token; it must come out as the Bearer header checked
    // below, with the phone number in the query string.
    ConsultaOperadoraHttp json(srv.url(QStringLiteral("/operadora")), QStringLiteral("tok-123"));
    EXPECT_EQ(json.Consulta(QStringLiteral("62980021002")), QStringLiteral("TIM"));
    const auto req = srv.lastRequest();
    EXPECT_EQ(req.query, QByteArray("numero=62980021002"));
    EXPECT_EQ(req.header("Authorization"), QByteArray("Bearer tok-123"));

    // A plain-text reply is accepted as the carrier name too, with its trailing line break
    // removed: "OI\r\n" gives "OI".
    EXPECT_EQ(ConsultaOperadoraHttp(srv.url(QStringLiteral("/texto"))).Consulta(QStringLiteral("1")),
              QStringLiteral("OI"));
    // The body of a failed reply must not be taken for a carrier name: status 500 with "erro"
    // gives an empty string.
    EXPECT_EQ(ConsultaOperadoraHttp(srv.url(QStringLiteral("/falha"))).Consulta(QStringLiteral("1")), QString());
    // No address configured: nothing is asked.
    EXPECT_EQ(ConsultaOperadoraHttp().Consulta(QStringLiteral("62980021002")), QString());
}

} // namespace
