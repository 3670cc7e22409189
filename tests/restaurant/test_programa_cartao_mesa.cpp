// Tabs paid in part by a card typed by hand, as the cashier pays them: the
// program started as main() starts it, "Mesas Atendimento" of the main
// window, the tab's items typed, F7 hands it to the sale, the closing takes
// cash and a card, and the card window ("Cartão") books the card's part.
// What the window offers and what lands in the card receivables are read
// back: a debit card is due the next day at the debit fee, a credit card in
// 30 days at the credit fee, whatever the tab before it was paid with.
#include "tests/restaurant/apoio_telas.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/TelaFechamento.h"

#include "cash_receivables/screens/ConsultasReceber.h"
#include "cash_receivables/screens/UDadosAdm.h"
#include "core/data/USqlCommand.h"
#include "core/routines/Globais.h"
#include "platform/ui/CurrencyEdit.h"
#include "restaurant/screens/UMesasAtendimento.h"
#include "sale/screens/UFechaVenda.h"
#include "sale/screens/UVendasCaixa.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// Keys into whatever control of the window on top has the focus ("\n" is
// Enter), one after the other.
void Teclado(const QString &teclas)
{
    for (QChar c : teclas) {
        QWidget *janela = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                            : QApplication::activeWindow();
        QWidget *alvo = janela && janela->focusWidget() ? janela->focusWidget() : QApplication::focusWidget();
        ASSERT_NE(alvo, nullptr) << "nenhum controle com o foco";
        if (c == QLatin1Char('\n'))
            QTest::keyClick(alvo, Qt::Key_Return);
        else
            QTest::keyClick(alvo, c.toLatin1());
    }
}

// What the brand look-up lists, by description.
QStringList Oferecidas(TFrmConsAdmCartaoCredito *c)
{
    QStringList r;
    for (int i = 0; i < c->Modelo->rowCount(); ++i)
        r << c->Modelo->index(i, 1).data().toString();
    return r;
}

} // namespace

class CartaoMesa : public ProgramaFixture, protected ImpressoesDoTeste {
protected:
    CartaoMesa() : ImpressoesDoTeste(home) {}
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        // The engine reads the shop's clock here (the fixture set it).
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 1, CURRENT_DATE, CURRENT_TIME)"));
        // No service fee: the tab is its item, 22,00.
        Executa(QStringLiteral("UPDATE CAIXA SET BR_TAXA_SERVICO = 0, BR_TAXA_COVER = 0 WHERE COD_CAI = 1"));
        GravaIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("ManterMesaAberta"),
                 QStringLiteral("S"));
        CapturaImpressoes();
    }
    void TearDown() override
    {
        EXPECT_EQ(SoltaImpressoes(), 0) << "a window the test waited for never came";
        ProgramaFixture::TearDown();
    }

    // The table `mesa` opened with a portion of fries (22,00) by waiter 2,
    // handed to the sale (F7) and closed with `cartao` on the card form
    // `forma` and the rest in cash; `naJanela` runs on the card window
    // once its brand look-up has been dealt with by `naConsulta`.
    void PagaMesa(TfrmMesasAtendimento *t, int mesa, int forma, const QString &cartao, const QString &dinheiro,
                  const std::function<void(TFrmConsAdmCartaoCredito *)> &naConsulta,
                  const std::function<void(TFrmDadosAdm *)> &naJanela)
    {
        // The sale screen gone, the keyboard comes back to the tables.
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitFor([&] { return t->isActiveWindow(); }, 10000));
        t->EdtMesa->setFocus();
        Teclado(QString::number(mesa) + QStringLiteral("\n"));
        // The waiter is asked unless the screen still knows him.
        if (t->focusWidget() == t->EdtCodGarcon)
            Teclado(QStringLiteral("2\n"));
        Teclado(QStringLiteral("50\n\n\n\n"));
        bool fechou = false;
        QuandoAparecer([] { return FrmVendasCaixa.data(); }, [&](QWidget *) {
            QPointer<TFrmVendasCaixa> v = FrmVendasCaixa.data();
            v->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(v));
            QuandoAparecer([] { return FrmFechaVenda.data(); }, [&](QWidget *w) {
                QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
                ValorNaFormaFechamento(f, forma, cartao);
                ValorNaFormaFechamento(f, 1, dinheiro);
                // The card window opens its brand look-up at once; the window
                // itself is the keyboard's once the look-up has gone.
                auto consultou = std::make_shared<bool>(false);
                QuandoAparecer([] { return qobject_cast<TFrmConsAdmCartaoCredito *>(QApplication::activeModalWidget()); },
                               [&, consultou](QWidget *w) {
                                   *consultou = true;
                                   w->activateWindow();
                                   EXPECT_TRUE(QTest::qWaitForWindowActive(w));
                                   naConsulta(static_cast<TFrmConsAdmCartaoCredito *>(w));
                               });
                QuandoAparecer([consultou] { return *consultou ? qobject_cast<TFrmDadosAdm *>(QApplication::activeModalWidget())
                                                      : nullptr; },
                               [&](QWidget *w) {
                                   QPointer<TFrmDadosAdm> j = static_cast<TFrmDadosAdm *>(w);
                                   j->activateWindow();
                                   QTRY_VERIFY_WITH_TIMEOUT(j->isActiveWindow(), 10000);
                                   naJanela(j);
                                   if (j && j->isVisible()) {
                                       ADD_FAILURE() << "a janela do cartão ficou aberta: " << Mensagens();
                                       j->done(QDialog::Rejected);
                                   }
                               });
                QTest::keyClick(f->focusWidget() ? f->focusWidget() : f.data(), Qt::Key_PageDown);
                fechou = !f || !f->isVisible();
                if (f && f->isVisible())
                    f->close();
            });
            QTest::keyClick(v->edtCodBarra, Qt::Key_F5);
            if (v && v->isVisible())
                v->done(QDialog::Rejected);
        });
        QTest::keyClick(t->focusWidget(), Qt::Key_F7);
        EXPECT_TRUE(fechou) << "o fechamento não fechou: " << Mensagens();
    }
    // Alt+L on the card window ("&Lançar" clicks after its brief press);
    // true once it recorded and left, "Finalizar Lançamentos?" answered Yes.
    bool Lanca(QPointer<TFrmDadosAdm> j)
    {
        prompt.respondeSim();
        QTest::keyClick(j->focusWidget(), Qt::Key_L, Qt::AltModifier);
        return QTest::qWaitFor([&] { return !j || !j->isVisible(); }, 10000);
    }
    // The card receivables of the sale that took the tab of table `mesa`:
    // "brand|issued|due|amount|fee", dates as days after the shop's today.
    QString Recebiveis(int mesa)
    {
        return Valor(QStringLiteral("SELECT LIST(B.DESCRICAO || '|' || (R.EMISSAO - DATE '%1') || '|' || (R.VENCIMENTO "
                                    "- DATE '%1') || '|' || R.VALOR || '|' || R.TAXA, ' ') FROM "
                                    "CONTAS_RECEBER_ADM_CARTAO R INNER JOIN BANDEIRAS_CARTAO B ON B.CODIGO = "
                                    "R.CODIGO_BANDEIRA INNER JOIN CONTA_CLIENTE C ON C.COD_VEN = R.COD_VEN WHERE "
                                    "C.CONTA = %2")
                         .arg(DataHoraAtual().date().toString(Qt::ISODate))
                         .arg(mesa))
            .toString();
    }
};

// Table 5 pays 10,00 of its 22,00 by debit, then table 6 pays 6,54 by
// credit: each card window offers only the brands of its kind (a brand of
// both kinds in either), a debit-only brand typed on the credit one is
// refused, and each voucher is due and charged as its kind.
TEST_F(CartaoMesa, DebitoDepoisCreditoCadaUmComSuasBandeirasTaxaEPrazo)
{
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    bool rodou = false;
    QStringList debito, credito;
    QString tipoDebito, tipoCredito, valorCredito;
    QuandoAparecer([] { return frmMesasAtendimento.data(); }, [&](QWidget *) {
        QPointer<TfrmMesasAtendimento> t = frmMesasAtendimento.data();
        rodou = true;
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));

        PagaMesa(
            t, 5, 2, QStringLiteral("10"), QStringLiteral("12"),
            [&](TFrmConsAdmCartaoCredito *c) {
                debito = Oferecidas(c);
                // VISA (both kinds), the third of the list, by the keyboard.
                c->DBGrid->setCurrentIndex(c->Modelo->index(2, 0));
                QTest::keyClick(c->DBGrid, Qt::Key_Return);
                QTest::keyClick(c->focusWidget(), Qt::Key_Return);
            },
            [&](TFrmDadosAdm *j) {
                tipoDebito = j->EdtNomeBandeira->text() + QLatin1Char(' ') + j->EdtTipo->text();
                EXPECT_TRUE(Lanca(j)) << Mensagens();
            });
        PagaMesa(
            t, 6, 3, QStringLiteral("6,54"), QStringLiteral("15,46"),
            [&](TFrmConsAdmCartaoCredito *c) {
                credito = Oferecidas(c);
                QTest::keyClick(c->focusWidget(), Qt::Key_Escape);
            },
            [&](TFrmDadosAdm *j) {
                valorCredito = j->EdtValor->text();
                // The debit-only brand typed and left by Enter: refused, the
                // keyboard back on the brand.
                qsizetype ditas = prompt.textos(PromptKind::Atencao).size();
                const auto recusou = [&] {
                    const bool r = QTest::qWaitFor([&] { return prompt.textos(PromptKind::Atencao).size() > ditas; },
                                                   10000);
                    ditas = prompt.textos(PromptKind::Atencao).size();
                    return r;
                };
                j->EdtCodBandeira->setFocus();
                Teclado(QStringLiteral("4\n"));
                EXPECT_TRUE(recusou());
                EXPECT_EQ(j->focusWidget(), static_cast<QWidget *>(j->EdtCodBandeira)) << Mensagens();
                EXPECT_TRUE(j->EdtNomeBandeira->text().isEmpty());
                // Alt+L with it still typed writes nothing: refused again.
                QTest::keyClick(j->focusWidget(), Qt::Key_L, Qt::AltModifier);
                EXPECT_TRUE(recusou());
                EXPECT_TRUE(j->isVisible());
                j->EdtCodBandeira->selectAll();
                Teclado(QStringLiteral("1\n"));
                EXPECT_TRUE(QTest::qWaitFor([&] { return !j->EdtNomeBandeira->text().isEmpty(); }, 10000));
                tipoCredito = j->EdtNomeBandeira->text() + QLatin1Char(' ') + j->EdtTipo->text();
                EXPECT_TRUE(Lanca(j)) << Mensagens();
            });
        if (t && t->isVisible())
            t->close();
    });
    janela->M017Click();
    ASSERT_TRUE(rodou);

    EXPECT_EQ(debito, (QStringList{"ELO", "MASTERCARD", "VISA", "VISA ELECTRON"}));
    EXPECT_EQ(credito, (QStringList{"ELO", "MASTERCARD", "MASTERCARD CREDITO", "VISA", "VISA CREDITO"}));
    EXPECT_EQ(tipoDebito, "VISA DÉBITO");
    EXPECT_EQ(valorCredito, "6,54");
    EXPECT_EQ(tipoCredito, "VISA CRÉDITO");
    const QString recusa = QStringLiteral("A bandeira VISA ELECTRON não aceita cartão de CRÉDITO.\rEscolha uma bandeira "
                                          "de CRÉDITO (F2).");
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(recusa)) << Mensagens();
    // Debit: tomorrow at 1,50 %; credit: in 30 days at 3,20 %.
    EXPECT_EQ(Recebiveis(5), "VISA|0|1|10.00|1.50") << Mensagens();
    EXPECT_EQ(Recebiveis(6), "VISA|0|30|6.54|3.20") << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER_ADM_CARTAO")).toInt(), 2);
}

// A database made before the card forms carried their kind: both of the
// set-up's forms without a price table, as a shop updating the program has
// them, beside a form the shop made with the same description. The login
// puts the set-up's two on their tables and leaves the shop's alone; a
// credit payment then books credit. Run again, the entry leaves forms the
// shop renamed or set.
TEST_F(CartaoMesa, BancoAntigoAtualizadoNoLoginPagaCreditoComoCredito)
{
    Executa(QStringLiteral("UPDATE FORMAS_PAGAMENTO SET TABELA_PRECO = NULL WHERE CODIGO IN (2, 3)"));
    Executa(QStringLiteral("INSERT INTO FORMAS_PAGAMENTO (CODIGO, DESCRICAO, TIPO, ABRE_GAVETA, CONCEDER_DESCONTO, "
                           "IMPRIMIRPROMISSORIA, USAR_CONTAS_RECEBER, LANCA_CARTAO_MANUAL, PIX, ATIVO) VALUES (10, "
                           "'CARTAO CREDITO', 'CA', 'N', 'N', 'N', 'N', 'S', 'N', 'S')"));
    // The list as it stood when such a database last logged in.
    Executa(QStringLiteral("UPDATE CONFIGGERAL SET COMANDOSQL_PAF = 62"));
    const auto tabelas = [this] {
        return Valor(QStringLiteral("SELECT LIST(CODIGO || ':' || COALESCE(CAST(TABELA_PRECO AS VARCHAR(5)), '-'), ' ') FROM (SELECT "
                                    "CODIGO, TABELA_PRECO FROM FORMAS_PAGAMENTO WHERE CODIGO IN (2, 3, 10) ORDER BY "
                                    "CODIGO)"))
            .toString();
    };
    ASSERT_EQ(tabelas(), "2:- 3:- 10:-");

    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
    EXPECT_EQ(tabelas(), "2:0 3:1 10:-");

    bool rodou = false;
    QStringList credito;
    QString tipo;
    QuandoAparecer([] { return frmMesasAtendimento.data(); }, [&](QWidget *) {
        QPointer<TfrmMesasAtendimento> t = frmMesasAtendimento.data();
        rodou = true;
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
        PagaMesa(
            t, 6, 3, QStringLiteral("6,54"), QStringLiteral("15,46"),
            [&](TFrmConsAdmCartaoCredito *c) {
                credito = Oferecidas(c);
                // VISA (both kinds), the fourth of the credit list.
                c->DBGrid->setCurrentIndex(c->Modelo->index(3, 0));
                QTest::keyClick(c->DBGrid, Qt::Key_Return);
                QTest::keyClick(c->focusWidget(), Qt::Key_Return);
            },
            [&](TFrmDadosAdm *j) {
                tipo = j->EdtNomeBandeira->text() + QLatin1Char(' ') + j->EdtTipo->text();
                EXPECT_TRUE(Lanca(j)) << Mensagens();
            });
        if (t && t->isVisible())
            t->close();
    });
    janela->M017Click();
    ASSERT_TRUE(rodou);
    EXPECT_EQ(credito, (QStringList{"ELO", "MASTERCARD", "MASTERCARD CREDITO", "VISA", "VISA CREDITO"}));
    EXPECT_EQ(tipo, "VISA CRÉDITO");
    EXPECT_EQ(Recebiveis(6), "VISA|0|30|6.54|3.20") << Mensagens();

    // Forms the shop renamed or set are its own: the entry run again keeps them.
    Executa(QStringLiteral("UPDATE FORMAS_PAGAMENTO SET TABELA_PRECO = NULL, DESCRICAO = 'CREDITO MAQUININHA' WHERE "
                           "CODIGO = 3"));
    Executa(QStringLiteral("UPDATE FORMAS_PAGAMENTO SET TABELA_PRECO = 1 WHERE CODIGO = 2"));
    Executa(QStringLiteral("UPDATE CONFIGGERAL SET COMANDOSQL_PAF = 62"));
    EXPECT_TRUE(AtualizaBancoDados(nullptr, nullptr));
    EXPECT_EQ(tabelas(), "2:1 3:- 10:-");
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << Mensagens();
}
