// Imports with the shop's documents on a Firebird server and the sale in the
// register's database: a budget taken, sold and given back; a second station
// that cannot take what the first one holds; a pre-sale; a tab with a 10 %
// service fee; the budget look-up.
#include "apoio_importa.h"

#include "core/routines/Estacao.h"
#include "platform/db/ResultModel.h"
#include "sale/data/DocumentosImportados.h"
#include "sale/screens/UConsOrcamento.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableView>

#include <atomic>
#include <thread>

using namespace importa_teste;
using pdv::db::Database;

namespace {

class ServidorImporta : public ImportacaoServidor {
protected:
    void SetUp() override
    {
        ImportacaoServidor::SetUp();
        if (IsSkipped())
            return;
        AbreCaixa();
        DefineNomeMaquina(QStringLiteral("CAIXA-A"));
    }
    void TearDown() override
    {
        DefineNomeMaquina(QString());
        ImportacaoServidor::TearDown();
    }
};

} // namespace

// A budget typed with its print number: its items are sold (the cancelled
// one of the source stays out), it is sold from the moment its sale opens,
// its delivery leaves the stock, and the closing keeps it sold.
TEST_F(ServidorImporta, OrcamentoTomadoNaAberturaEVendidoNoFechamento)
{
    // CODIGO and the printed number differ: the cashier types the number.
    Orcamento(40, 1234, 2, {"1 2 24.9 0 0", "8 1 2.19 0 1", "4 1 17.9 0.53 0"});
    NoServidor(QStringLiteral("INSERT INTO ITENS_ORCAMENTO_ENTREGA (CODIGO, COD_PRO, QUANT_UNT) VALUES (40, 1, 2)"));
    // The back office's own stock exit of the budget.
    NoServidor(QStringLiteral("INSERT INTO OUTRAS_SAIDAS (COD_OUTRA, COD_ORC, CANCELADA) VALUES (900, 40, 0)"));
    int venda = 0;
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        Importa(t, 1, QStringLiteral("2-1234"));
        venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        EXPECT_EQ(ItensVenda(venda), (QStringList{"1 1 2.000 24.900 0.00 0", "2 4 1.000 17.900 0.53 0"}));
        // Taken by this station's sale, in the server's database.
        EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || ' ' || COD_VEN || ' ' || COMPUTADOR FROM ORCAMENTO WHERE "
                                            "CODIGO = 40")).toString(),
                  QStringLiteral("1 %1 CAIXA-A").arg(venda));
        EXPECT_EQ(DoServidor(QStringLiteral("SELECT CANCELADA FROM OUTRAS_SAIDAS WHERE COD_OUTRA = 900")).toInt(), 1);
        // The sale lives in the register's database, linked by CODIGO.
        EXPECT_EQ(DoCaixa(QStringLiteral("SELECT COD_DAV FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toInt(), 40);
        EXPECT_TRUE(DoServidor(QStringLiteral("SELECT COD_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)).isNull());
        EXPECT_EQ(DoCaixa(QStringLiteral("SELECT LIST(I.COD_PRO || 'x' || I.QUANT_ITEM) FROM OUTRAS_SAIDAS S JOIN "
                                         "ITENS_OUTRAS_SAIDAS I ON I.COD_OUTRA = S.COD_OUTRA WHERE S.COD_VENDA = %1")
                              .arg(venda))
                      .toString(),
                  QStringLiteral("1x2.000"));
        EXPECT_EQ(iNumeroOrcamento, 1234);
        EXPECT_EQ(sNomeClienteCupom, QStringLiteral("MARIA DA SILVA"));
        EXPECT_FALSE(t->PanelAuxVenda->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), t->edtCodBarra);
        // Items 67,17 and the budget's freight 5,00.
        EXPECT_EQ(t->edtRzTotalVenda->text(), QStringLiteral("72,17"));
        EXPECT_EQ(FechaEmDinheiro(t), QStringLiteral("72,17"));
        EXPECT_EQ(iCodVendaAtual, 0) << Mensagens();
    }));
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || ' ' || COD_VEN FROM ORCAMENTO WHERE CODIGO = 40")).toString(),
              QStringLiteral("1 %1").arg(venda));
    EXPECT_EQ(DoCaixa(QStringLiteral("SELECT CANCELADA_VEN || ' ' || COD_DAV FROM VENDAS WHERE COD_VEN = %1").arg(venda))
                  .toString(),
              QStringLiteral("0 40"));
}

// Cancelling the sale gives the budget back to the register, with the sale
// links emptied, and it can be imported again.
TEST_F(ServidorImporta, OrcamentoDevolvidoAoCancelarAVenda)
{
    Orcamento(41, 555, 1, {"2 3 8.49 0 0"});
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        Importa(t, 1, QStringLiteral("555"));
        const int venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        t->CancelaTudo();
        EXPECT_EQ(iCodVendaAtual, 0) << Mensagens();
        EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || '|' || COALESCE(COD_VEN, '') || '|' || "
                                            "COALESCE(COO_VENDA, '') FROM ORCAMENTO WHERE CODIGO = 41"))
                      .toString(),
                  QStringLiteral("2||"));
        EXPECT_EQ(DoCaixa(QStringLiteral("SELECT CANCELADA_VEN || '|' || COALESCE(COD_DAV, '') FROM VENDAS WHERE "
                                         "COD_VEN = %1").arg(venda))
                      .toString(),
                  QStringLiteral("1|"));
        // Back at the register: imported again into a new sale.
        Importa(t, 1, QStringLiteral("555"));
        ASSERT_GT(iCodVendaAtual, venda) << Mensagens();
        EXPECT_EQ(ItensVenda(iCodVendaAtual), QStringList{"1 2 3.000 8.490 0.00 0"});
        t->CancelaTudo();
    }));
}

// Two stations take the same budgets at the same moment: each budget goes
// to exactly one of them.
TEST_F(ServidorImporta, DuasEstacoesNuncaTomamOMesmoOrcamento)
{
    constexpr int kOrcamentos = 10;
    for (int i = 1; i <= kOrcamentos; ++i)
        Orcamento(100 + i, 2000 + i, 1, {});
    std::atomic<int> prontas{0};
    QList<int> tomados[2];
    QString erros[2];
    const auto estacao = [&](int e) {
        try {
            auto db = Conecta(servidor);
            RetencaoDocumento propria;
            ++prontas;
            while (prontas < 2) {
            }
            for (int i = 1; i <= kOrcamentos; ++i)
                if (propria.Toma(*db, TipoDocumento::Orcamento, 100 + i, QStringLiteral("CAIXA-%1").arg(e)) ==
                    Reserva::Tomada)
                    tomados[e] << 100 + i;
        } catch (const std::exception &ex) {
            erros[e] = QString::fromUtf8(ex.what());
        }
    };
    std::thread a(estacao, 0), b(estacao, 1);
    a.join();
    b.join();
    ASSERT_TRUE(erros[0].isEmpty()) << erros[0].toStdString();
    ASSERT_TRUE(erros[1].isEmpty()) << erros[1].toStdString();
    EXPECT_EQ(tomados[0].size() + tomados[1].size(), kOrcamentos);
    for (int c : tomados[0])
        EXPECT_FALSE(tomados[1].contains(c)) << c;
    // Each budget names the station that took it.
    for (int e = 0; e < 2; ++e)
        for (int c : tomados[e])
            EXPECT_EQ(DoServidor(QStringLiteral("SELECT COMPUTADOR FROM ORCAMENTO WHERE CODIGO = %1").arg(c)).toString(),
                      QStringLiteral("CAIXA-%1").arg(e));
}

// Another station takes the budget between this station's reading it and
// taking it: this station waits for the other's decision and is refused,
// opening no sale.
TEST_F(ServidorImporta, OrcamentoTomadoPorOutraEstacaoNaoAbreVenda)
{
    Orcamento(42, 777, 1, {"1 1 24.9 0 0"});
    NoCaixa(QStringLiteral("UPDATE PARAMETROS SET VENDA_EXIBIR_SITUACAO_CLIENTE = 'S'"));
    auto outra = Conecta(servidor);
    pdv::db::Transaction tr(outra.get());
    pdv::db::Query q(outra.get(), &tr);
    std::thread decide;
    // The customer's situation is shown after the budget was read: the
    // other station takes it then and commits a moment later, while this
    // one is already waiting on the budget's row.
    substituiVizinhos = [&] { Vizinhos().SituacaoCliente = [&](QWidget *, int) {
        q.setSQL(QStringLiteral("UPDATE ORCAMENTO SET STATUS = 1, COMPUTADOR = 'CAIXA-B' WHERE CODIGO = 42 AND STATUS = 2"));
        q.execSQL();
        EXPECT_EQ(q.rowsAffected(), 1);
        decide = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            tr.commit();
        });
        return false;
    }; };
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        Importa(t, 1, QStringLiteral("777"));
        EXPECT_EQ(iCodVendaAtual, 0);
        EXPECT_EQ(iCodOrcamento, 0);
        EXPECT_TRUE(prompt.textos(PromptKind::Atencao)
                        .contains(QStringLiteral("Orçamento já está sendo vendido em outro caixa")))
            << Mensagens();
        EXPECT_TRUE(t->PanelAuxVenda->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), t->EdtAuxVenda);
        EXPECT_EQ(t->iCodCliente, 1);
    }));
    if (decide.joinable())
        decide.join();
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || ' ' || COMPUTADOR FROM ORCAMENTO WHERE CODIGO = 42")).toString(),
              QStringLiteral("1 CAIXA-B"));
    EXPECT_EQ(DoCaixa(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).toInt(), 0);
}

// A pre-sale: its cancelled item is sold and cancelled at once (the next
// item keeps its number), its discount is offered by the closing, and it is
// this station's until the closing marks it sold.
TEST_F(ServidorImporta, PreVendaComItemCanceladoVendidaNoFechamento)
{
    NoServidor(QStringLiteral("INSERT INTO PRE_VENDA (COD_PRE, SEQUENCIA_PAF, COD_CLI, COD_TPV, COD_VEND, DESCONTO_PRE, "
                              "SENHA_FECHAR_VENDA, STATUS_PRE) VALUES (31, 9001, 3, 1, 3, 1.50, 'AB12', 0)"));
    for (const char *item : {"1, 9, 6, 4.89, 0, 0", "2, 11, 2, 2.79, 0, 1", "3, 5, 1, 7.29, 0.29, 0"})
        NoServidor(QStringLiteral("INSERT INTO ITENS_PRE_VENDA (COD_PRE, ORDEM, COD_PRO, QUANT, VALOR, DESCONTO, "
                                  "CANCELADO) VALUES (31, %1)")
                       .arg(QLatin1String(item)));
    auto outra = Conecta(servidor);
    int venda = 0;
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        Importa(t, 0, QStringLiteral("ab12"));
        venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        EXPECT_EQ(ItensVenda(venda),
                  (QStringList{"1 9 6.000 4.890 0.00 0", "2 11 2.000 2.790 0.00 1", "3 5 1.000 7.290 0.29 0"}));
        EXPECT_EQ(t->edtRzTotalVenda->text(), QStringLiteral("36,34"));
        EXPECT_EQ(t->iCodCliente, 3);
        EXPECT_EQ(t->EdtCodVend->text(), QStringLiteral("3"));
        // The name is wider than its box: it shows from its start.
        EXPECT_EQ(t->EdtNomeVend->text(), QStringLiteral("JOAO PEREIRA"));
        EXPECT_EQ(t->EdtNomeVend->cursorPosition(), 0);
        EXPECT_EQ(iNumeroPreVenda, 9001);
        // Still open for the back office, but not for another station.
        EXPECT_TRUE(LePreVenda(*outra, QStringLiteral("AB12")).has_value());
        RetencaoDocumento estacaoB;
        EXPECT_EQ(estacaoB.Toma(*outra, TipoDocumento::PreVenda, 31, QStringLiteral("CAIXA-B")), Reserva::EmOutroCaixa);

        QTimer::singleShot(0, [&] {
            if (TFrmFechaVenda *f = FrmFechaVenda.data())
                EXPECT_EQ(f->EdtValorDesconto->value(), V("1.5"));
        });
        EXPECT_EQ(FechaEmDinheiro(t), QStringLiteral("36,34"));
        EXPECT_EQ(iCodVendaAtual, 0) << Mensagens();
    }));
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS_PRE FROM PRE_VENDA WHERE COD_PRE = 31")).toInt(), 1);
    EXPECT_FALSE(LePreVenda(*outra, QStringLiteral("AB12")).has_value());
    EXPECT_EQ(DoCaixa(QStringLiteral("SELECT DESCONTO_VEN || '' FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toString(),
              QStringLiteral("1.50"));
}

// A tab typed at the register with the table service's 10 % fee: the fee is
// a line of the memo, not an item; the customer pays items and fee; the sale
// records the fee and the closing closes the tab.
TEST_F(ServidorImporta, ContaComTaxaDeServicoDezPorCento)
{
    NoServidor(QStringLiteral("INSERT INTO CONTA_CLIENTE (CODIGO, CONTA, DATA_ABERTURA, HORA_ABERTURA, STATUS, COD_CAI, "
                              "COD_EMP, COD_CLI) VALUES (61, 12, CURRENT_DATE, CURRENT_TIME, 0, 1, 1, 2)"));
    for (const char *item : {"1, 4, 2, 2, 17.90, 0", "2, 1, 3, 1, 24.90, 1", "3, 12, 2, 3, 8.99, 0"})
        NoServidor(QStringLiteral("INSERT INTO ITENS_CONTA_CLIENTE (CODIGO, ORDEM, COD_PRO, COD_VEND, QUANT, VALOR, "
                                  "CANCELADO, COD_EMP) VALUES (61, %1, 1)")
                       .arg(QLatin1String(item)));
    substituiVizinhos = [] {
        Vizinhos().TaxasMesa = [](QWidget *) {
            TaxasDaMesa t;
            t.bTaxaServico = true;
            t.cTaxaServico = V("10");
            return t;
        };
    };
    int venda = 0;
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        Importa(t, 3, QStringLiteral("12"));
        venda = iCodVendaAtual;
        ASSERT_GT(venda, 0) << Mensagens();
        EXPECT_EQ(ItensVenda(venda),
                  (QStringList{"1 4 2.000 17.900 0.00 0", "2 1 1.000 24.900 0.00 1", "3 12 3.000 8.990 0.00 0"}));
        // The tab's customer is the sale's.
        EXPECT_EQ(t->iCodCliente, 2);
        // Items 62,77; fee 6,28 (10 %, in cents).
        EXPECT_EQ(DoCaixa(QStringLiteral("SELECT TAXA_GORJETA || ' ' || TAXA_COVER || ' ' || COD_VEND FROM VENDAS "
                                         "WHERE COD_VEN = %1").arg(venda))
                      .toString(),
                  QStringLiteral("6.28 0.00 2"));
        EXPECT_TRUE(t->MemoItens->isVisible());
        EXPECT_TRUE(t->MemoItens->toPlainText().contains(QStringLiteral("Gorjeta Opcional"))) << t->MemoItens->toPlainText().toStdString();
        EXPECT_EQ(t->edtRzTotalVenda->text(), QStringLiteral("69,05"));
        EXPECT_EQ(FechaEmDinheiro(t), QStringLiteral("69,05"));
        EXPECT_EQ(iCodVendaAtual, 0) << Mensagens();
    }));
    EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS || ' ' || COD_VEN || ' ' || TAXA_SERVICO FROM CONTA_CLIENTE WHERE "
                                        "CODIGO = 61")).toString(),
              QStringLiteral("1 %1 6.28").arg(venda));
    // The sale's total is its goods; the fee is recorded beside it.
    EXPECT_EQ(DoCaixa(QStringLiteral("SELECT TOTAL_VEN FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toString(),
              QStringLiteral("62.77"));
}

// F3: the budget look-up finds a budget by its number and hands it to the
// import, which brings it in as a non-fiscal receipt.
TEST_F(ServidorImporta, ConsultaDeOrcamentoImportaOOrcamento)
{
    Orcamento(43, 8080, 1, {"6 2 4.59 0 0"});
    bool viuConsulta = false;
    ASSERT_TRUE(NaVenda([&](TFrmVendasCaixa *t) {
        iModeloDocumento = MODELO_NFCE;
        QTimer::singleShot(0, [&] {
            auto *f = qobject_cast<TFrmConsOrcamento *>(QApplication::activeModalWidget());
            if (!f) {
                ADD_FAILURE() << "a consulta não abriu";
                return;
            }
            viuConsulta = true;
            f->ComboCons->setCurrentIndex(0);
            f->ComboConsChange();
            f->cbxStatus->setCurrentIndex(2);
            QTest::keyClicks(f->EdtCons, QStringLiteral("8080"));
            QTest::keyClick(f->EdtCons, Qt::Key_Return);
            EXPECT_EQ(f->QConsOrcamento->rowCount(), 1);
            EXPECT_EQ(f->focusWidget(), f->DBGrid1);
            QTest::keyClick(f->DBGrid1, Qt::Key_Return);
        });
        // F3 opens the budget panel and its look-up at once.
        QTest::keyClick(t, Qt::Key_F3);
        ASSERT_GT(iCodVendaAtual, 0) << Mensagens();
        EXPECT_EQ(iModeloDocumento, MODELO_NAO_FISCAL);
        EXPECT_EQ(t->CorCodigo(), t->sCor99);
        EXPECT_EQ(ItensVenda(iCodVendaAtual), QStringList{"1 6 2.000 4.590 0.00 0"});
        EXPECT_EQ(DoServidor(QStringLiteral("SELECT STATUS FROM ORCAMENTO WHERE CODIGO = 43")).toInt(), 1);
        t->CancelaTudo();
    }));
    EXPECT_TRUE(viuConsulta);
}
