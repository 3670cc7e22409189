// Tabs shared by two stations on the shop's server database: the life of a
// tab from opening to closing, one open tab per number, distinct line
// numbers when both stations add lines at once.
#include "restaurant/data/ContasMesa.h"
#include "tests/restaurant/apoio_contas.h"
#include "tests/restaurant/servidor/apoio_servidor.h"

#include <QSet>

#include <atomic>
#include <thread>

using pdv::db::Transaction;

namespace {

// Drives the tab functions over two connections from Estacao(). Passo commits each step before
// returning, so what one station did is visible to the other in the next step. Checks made with
// Inteiro and Valor open a further connection and therefore see committed rows alone. The first
// test is sequential and follows one tab code through its changes of table; the other two put
// threads against each other, on opening the same table and on numbering lines of one tab.
Currency C(const char *t)
{
    return *Currency::parse(QString::fromLatin1(t));
}

// A table of the service screen: the customer columns and all the line's.
NovaConta MesaDoDia(int numero)
{
    // The fixed date and time keep the stored rows the same whatever the clock of the test machine
    // says.
    NovaConta n = Mesa(numero, 1, QTime(12, 30), QDate(2026, 3, 10));
    n.comCliente = true;
    n.tipoDelivery = QStringLiteral("M");
    return n;
}

// Quantity and price are passed on as text, so 0.333 does not go through a binary floating-point
// value on its way to Linha.
NovoItem LinhaCompleta(int codigo, int produto, const char *quant, const char *valor)
{
    NovoItem i = Linha(codigo, produto, quant, valor);
    i.completo = true;
    return i;
}

// Runs one step on a station in its own short transaction.
template <typename F>
auto Passo(pdv::db::Database &db, F &&f)
{
    // If the step throws, commit is never reached and the transaction leaves scope uncommitted.
    Transaction tr(&db);
    tr.startTransaction();
    // A void result cannot be held in a variable, so the two kinds of step are told apart at
    // compile time.
    if constexpr (std::is_void_v<decltype(f(tr))>) {
        f(tr);
        tr.commit();
    } else {
        // The result is held until after the commit: a tab code handed to the caller already
        // belongs to a row the other station can see.
        auto r = f(tr);
        tr.commit();
        return r;
    }
}

} // namespace

using ContasServidor = BancoServidor;

// The steps build on each other. The code in mesa5 stays valid throughout, while the table number
// of that tab goes from 5 to 12.
TEST_F(ContasServidor, VidaDeUmaContaDaAberturaAoFechamento)
{
    auto a = Estacao();
    auto b = Estacao();

    // Station A opens table 5 and takes three lines; one is cancelled.
    const int mesa5 = Passo(*a, [](Transaction &tr) { return AbreConta(tr, MesaDoDia(5)); });
    ASSERT_GT(mesa5, 0);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT STATUS FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(mesa5)), 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT TIPO_DELIVERY FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(mesa5)).toString(),
              QStringLiteral("M"));
    QList<int> ordens;
    for (const NovoItem &i :
         {LinhaCompleta(mesa5, 49, "2", "18"), LinhaCompleta(mesa5, 50, "1", "22"), LinhaCompleta(mesa5, 51, "0.333", "9")})
        ordens << Passo(*a, [&](Transaction &tr) {
            // The list element is const, so a copy receives the general order number, drawn in the
            // same transaction that inserts the line.
            NovoItem com = i;
            com.ordemGeral = BuscaOrdemGeral(tr);
            return InsereItem(tr, com);
        });
    // InsereItem returns the line's number within the tab, counted from 1.
    EXPECT_EQ(ordens, (QList<int>{1, 2, 3}));
    Passo(*a, [&](Transaction &tr) { CancelaItem(tr, mesa5, 2); });
    const Currency total = Passo(*a, [&](Transaction &tr) { return AtualizaTotalConta(tr, mesa5); });
    // 2 x 18 + 0.333 x 9 (2.997, charged 3.00): the cancelled line counts nowhere.
    EXPECT_EQ(total, C("39"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT TOTAL FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(mesa5)).toString(),
              QStringLiteral("39"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT QUANT FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND ORDEM = 3").arg(mesa5))
                  .toString(),
              QStringLiteral("0.333"));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1 AND CANCELADO = 1")
                          .arg(mesa5)),
              1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(DISTINCT ORDEM_GERAL) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1")
                          .arg(mesa5)),
              3);

    // Station B sees the tab of table 5 and transfers it whole to the free table 12.
    EXPECT_EQ(Passo(*b, [](Transaction &tr) { return MesaAberta(tr, 5); }), mesa5);
    // The tab code comes first, then the destination table 12, then the origin table 5.
    Passo(*b, [&](Transaction &tr) { TransfereConta(tr, mesa5, 12, 5); });
    // Zero means that no tab is open on the table; table 12 now answers with the unchanged code.
    EXPECT_EQ(Passo(*a, [](Transaction &tr) { return MesaAberta(tr, 5); }), 0);
    EXPECT_EQ(Passo(*a, [](Transaction &tr) { return MesaAberta(tr, 12); }), mesa5);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT CONTA_ORIGEM FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(mesa5)), 5);
    const QList<ItemConta> transferidas = Passo(*a, [&](Transaction &tr) { return ItensConta(tr, mesa5); });
    // The cancelled line travels with the tab, so three lines arrive and not two.
    ASSERT_EQ(transferidas.size(), 3);
    for (const ItemConta &i : transferidas)
        EXPECT_EQ(i.contaOrigem, 5);
    // The origin is appended to the product name padded to three digits, 5 becoming 005.
    EXPECT_EQ(transferidas[0].descricao(), QStringLiteral("X-BURGUER TRANSF. DA MESA 005"));

    // Table 8, opened by station B with one line, is joined into table 12.
    const int mesa8 = Passo(*b, [](Transaction &tr) { return AbreConta(tr, MesaDoDia(8)); });
    Passo(*b, [&](Transaction &tr) { InsereItem(tr, LinhaCompleta(mesa8, 21, "1", "9.99")); });
    // The receiving tab is the first argument and the emptied one the second. Both totals are
    // recalculated in the transaction that moves the line, so no other station sees lines and
    // totals that disagree: 39 + 9.99 = 48.99.
    Passo(*b, [&](Transaction &tr) {
        JuntaContas(tr, mesa5, mesa8);
        AtualizaTotalConta(tr, mesa5);
        AtualizaTotalConta(tr, mesa8);
    });
    const QList<ItemConta> juntas = Passo(*a, [&](Transaction &tr) { return ItensConta(tr, mesa5); });
    ASSERT_EQ(juntas.size(), 4);
    // The joined line is numbered after the three already there, cancelled one included, which
    // gives 4.
    EXPECT_EQ(juntas[3].ordem, 4);
    EXPECT_EQ(juntas[3].codProduto, 21);
    EXPECT_EQ(juntas[3].contaOrigem, 8);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1").arg(mesa8)), 0);
    EXPECT_EQ(Valor(QStringLiteral("SELECT TOTAL FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(mesa5)).toString(),
              QStringLiteral("48.99"));

    // Closed without a sale: STATUS 1, its lines stay; the number is free again.
    EXPECT_TRUE(Passo(*a, [&](Transaction &tr) { return FechaConta(tr, mesa5); }));
    // A second close finds the tab no longer open and reports false.
    EXPECT_FALSE(Passo(*a, [&](Transaction &tr) { return FechaConta(tr, mesa5); }));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT STATUS FROM CONTA_CLIENTE WHERE CODIGO = %1").arg(mesa5)), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1").arg(mesa5)), 4);
    const int nova = Passo(*b, [](Transaction &tr) { return AbreConta(tr, MesaDoDia(12)); });
    EXPECT_NE(nova, mesa5);
    // The closed tab keeps its row under number 12 beside the one just opened, so two rows share
    // the number but have different codes.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CONTA_CLIENTE WHERE CONTA = 12")), 2);
}

// Covers first an overlap arranged by hand, then ten rounds of a real race.
TEST_F(ContasServidor, DuasEstacoesAbrindoAMesmaMesaFicamComUmaConta)
{
    auto a = Estacao();
    auto b = Estacao();
    // Station A opens table 7 and has not committed yet when B opens it too:
    // B waits for A, then takes A's tab.
    Transaction trA(a.get());
    trA.startTransaction();
    // Both flags start at the opposite of what is expected, so a call that failed to set them
    // would be noticed.
    bool criadaA = false, criadaB = true;
    const int codigoA = AbreConta(trA, MesaDoDia(7), &criadaA);
    std::atomic<int> codigoB{0};
    std::thread estacaoB([&] {
        Transaction trB(b.get());
        trB.startTransaction();
        codigoB = AbreConta(trB, MesaDoDia(7), &criadaB);
        trB.commit();
    });
    // The pause gives B time to reach its call while A is uncommitted. It makes the overlap likely
    // but does not prove it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The commit must come before the join: otherwise this thread would wait for B while B waits
    // for A's transaction.
    trA.commit();
    estacaoB.join();
    EXPECT_TRUE(criadaA);
    EXPECT_FALSE(criadaB);
    EXPECT_EQ(codigoB.load(), codigoA);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CONTA_CLIENTE WHERE CONTA = 7 AND STATUS = 0")), 1);

    // Both stations at the very same moment, many times over.
    for (int mesa = 20; mesa < 30; ++mesa) {
        std::atomic<int> prontas{0};
        int codigos[2] = {0, 0};
        auto abre = [&](pdv::db::Database *db, int e) {
            Transaction tr(db);
            tr.startTransaction();
            ++prontas;
            // Start gate: each thread has its transaction running before either may open the tab.
            while (prontas < 2) {
            }
            codigos[e] = AbreConta(tr, MesaDoDia(mesa));
            tr.commit();
        };
        std::thread t0(abre, a.get(), 0), t1(abre, b.get(), 1);
        t0.join();
        t1.join();
        EXPECT_EQ(codigos[0], codigos[1]) << mesa;
        // The count ignores STATUS, so a second row would fail the test even if it were closed.
        EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CONTA_CLIENTE WHERE CONTA = %1").arg(mesa)), 1) << mesa;
    }
}

// Each station adds 15 lines to the same tab, so both number sequences are under contention.
TEST_F(ContasServidor, LinhasDeDuasEstacoesTemNumerosDistintos)
{
    auto a = Estacao();
    auto b = Estacao();
    const int conta = Passo(*a, [](Transaction &tr) { return AbreConta(tr, MesaDoDia(3)); });
    constexpr int kPorEstacao = 15;
    std::atomic<int> prontas{0};
    // Each thread writes to its own index, so the lists need no lock; they are read after both
    // joins.
    QList<int> ordens[2], filas[2];
    QString erros[2];
    auto estacao = [&](pdv::db::Database *db, int e) {
        // An exception leaving a std::thread would end the whole program, so its text is kept and
        // reported by the main thread.
        try {
            ++prontas;
            while (prontas < 2) {
            }
            for (int i = 0; i < kPorEstacao; ++i) {
                // One transaction per line lets the stations interleave instead of one holding the
                // tab for all its 15 lines.
                Transaction tr(db);
                tr.startTransaction();
                NovoItem item = LinhaCompleta(conta, e == 0 ? 49 : 50, "1", "10");
                item.ordemGeral = BuscaOrdemGeral(tr);
                filas[e] << item.ordemGeral;
                ordens[e] << InsereItem(tr, item);
                tr.commit();
            }
        } catch (const std::exception &ex) {
            erros[e] = QString::fromUtf8(ex.what());
        }
    };
    std::thread t0(estacao, a.get(), 0), t1(estacao, b.get(), 1);
    t0.join();
    t1.join();
    ASSERT_TRUE(erros[0].isEmpty()) << erros[0].toStdString();
    ASSERT_TRUE(erros[1].isEmpty()) << erros[1].toStdString();
    // Duplicates collapse in a set, so the union reaches 2 x 15 = 30 only if no number was given
    // twice.
    QSet<int> todas(ordens[0].begin(), ordens[0].end());
    todas.unite(QSet<int>(ordens[1].begin(), ordens[1].end()));
    EXPECT_EQ(todas.size(), 2 * kPorEstacao);
    QSet<int> posicoes(filas[0].begin(), filas[0].end());
    posicoes.unite(QSet<int>(filas[1].begin(), filas[1].end()));
    EXPECT_EQ(posicoes.size(), 2 * kPorEstacao);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(DISTINCT ORDEM) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1").arg(conta)),
              2 * kPorEstacao);
    // With numbering from 1, thirty distinct numbers and a highest of 30 leave no gap.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT MAX(ORDEM) FROM ITENS_CONTA_CLIENTE WHERE CODIGO = %1").arg(conta)),
              2 * kPorEstacao);
}
