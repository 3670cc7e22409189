// The "Tef Discado" screen offscreen against the simulated manager: a
// two-card closing from typing the rows to the last confirmation, a card
// refused then paid or left, a manager that is not running, the amount rules.
#include "apoio_tef.h"
#include "tef/TfrmTefDiscado.h"
#include "tests/core/test_dm_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tef_teste;

namespace {

class TelaTefDiscado : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        ambiente = std::make_unique<TefNaTela>();
        iTefModo = 2;
        sOperadorasCartaoCaixa = QStringLiteral("1, 3");
        for (const auto &[codigo, nome] : {std::pair{1, "REDE UM"}, std::pair{2, "FORA DO CAIXA"}, std::pair{3, "REDE TRES"}})
            Executa(QStringLiteral("INSERT INTO OPERADORAS_CARTAO (COD_OPERADORA, NOME, REQUISICAO, RESPOSTA) "
                                   "VALUES (%1, '%2', '%3/', '%4/')")
                        .arg(codigo)
                        .arg(QLatin1String(nome), pastas.req(), pastas.resp()));
    }
    void TearDown() override
    {
        tela.reset();
        sim.reset();
        ambiente.reset();
        DmDemo::TearDown();
    }
    void Simulador()
    {
        sim = std::make_unique<SimuladorTef>(pastas.opcoes());
        sim->inicia();
    }
    // The screen as the sale closing opens it for sale 7.
    TfrmTefDiscado &Tela(Currency total, Currency cartao)
    {
        tela = std::make_unique<TfrmTefDiscado>(nullptr, 0);
        tela->iCodVenda = 7;
        tela->numerocupom = QStringLiteral("7");
        tela->rValorTotalVenda = total;
        tela->rValorCartao = cartao;
        tela->rValorDinheiro = total - cartao;
        tela->iCodCliente = 1;
        tela->iNumeroPreVenda = 42;
        tela->fechaVenda = [this](const QList<CartaoTef> &cartoes) {
            ++fechamentos;
            cartoesFechados = cartoes;
            sequenciaAoFechar = sim ? sim->sequencia() : QStringList();
            return true;
        };
        tela->show();
        tela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(tela.get()));
        return *tela;
    }
    // A card row typed as the cashier does: Enter on the operator, the amount, Enter.
    void Parcela(int operadora, const QString &valor)
    {
        tela->grdOperadoras->setCurrentCell(operadora, 0);
        QTest::keyClick(tela->grdOperadoras, Qt::Key_Return);
        EXPECT_TRUE(tela->edtValorParcela->hasFocus());
        tela->edtValorParcela->setText(valor);
        QTest::keyClick(tela->edtValorParcela, Qt::Key_Return);
    }
    QStringList ArquivosTefLocais() const { return tef_teste::ArquivosTefLocais(PastaLocalTef()); }
    QString Nsu(int i) const { return sim->transacoes().at(i).nsu; }

    PastasTef pastas;
    std::unique_ptr<TefNaTela> ambiente;
    std::unique_ptr<SimuladorTef> sim;
    std::unique_ptr<TfrmTefDiscado> tela;
    int fechamentos = 0;
    QList<CartaoTef> cartoesFechados;
    QStringList sequenciaAoFechar;
};

Currency Reais(qint64 r)
{
    return Currency::fromScaled(r * 100, 2);
}

} // namespace

TEST_F(TelaTefDiscado, TwoCardsCloseTheSaleOnceWithTheirReceivablesReceiptsAndConfirmationsInOrder)
{
    Simulador();
    TfrmTefDiscado &f = Tela(Reais(120), Reais(100));
    // Only the register's operators are offered.
    ASSERT_EQ(f.grdOperadoras->rowCount(), 2);
    EXPECT_EQ(f.grdOperadoras->item(1, 0)->text(), "REDE TRES");
    EXPECT_EQ(f.lblValorVenda->text(), "120,00");
    EXPECT_EQ(f.edtValorParcela->text(), "100,00");

    Parcela(0, QStringLiteral("60,00"));
    EXPECT_EQ(f.edtValorParcela->text(), "40,00");
    Parcela(1, f.edtValorParcela->text());
    ASSERT_EQ(f.grdFechamento->rowCount(), 2);
    EXPECT_EQ(f.edtValorTotalCartoes->text(), "100,00");

    f.btnVendas->click();
    EXPECT_EQ(f.result(), QDialog::Accepted) << f.lblMensagem->text().toStdString();
    EXPECT_TRUE(f.bFechaVenda);
    EXPECT_TRUE(f.resultadoImpressao);

    // The first card confirmed when the second started; the second only
    // after the sale was recorded and its receipts printed.
    const QStringList esperada{"CRT 6000", "CNF " + Nsu(0), "CRT 4000", "CNF " + Nsu(1)};
    EXPECT_EQ(sim->sequencia(), esperada);
    EXPECT_EQ(sequenciaAoFechar, esperada.mid(0, 3));
    EXPECT_EQ(fechamentos, 1);
    ASSERT_EQ(cartoesFechados.size(), 2);
    EXPECT_EQ(cartoesFechados.at(0).cValor, Reais(60));
    EXPECT_EQ(cartoesFechados.at(1).sOperadora, "REDE TRES");
    for (const auto &t : sim->transacoes()) {
        EXPECT_EQ(t.estado, SimuladorTef::Estado::Confirmada);
        EXPECT_EQ(t.confirmacoes, 1);
    }

    // One receivable per card, written once.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER_ADM_CARTAO WHERE COD_VEN = 7")), 2);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT SUM(VALOR) FROM CONTAS_RECEBER_ADM_CARTAO WHERE COD_VEN = 7 "
                                     "AND DOCUMENTO = 'CF 42' AND COD_CLI = 1 AND NSU IN ('%1', '%2')")
                          .arg(Nsu(0), Nsu(1))),
              100);

    // Each card's receipt, in two copies.
    ASSERT_EQ(ambiente->impressos.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ambiente->impressos.at(i).count(QStringLiteral("COMPROVANTE DE VENDA")), 2) << ambiente->impressos.at(i).toStdString();
        EXPECT_TRUE(ambiente->impressos.at(i).contains("NSU " + Nsu(i)));
    }
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
    EXPECT_EQ(ArquivosTefLocais(), QStringList());
}

TEST_F(TelaTefDiscado, ASecondCardRefusedKeepsTheFirstThenThePaymentGoesOnOrIsUndone)
{
    for (const bool sai : {false, true}) {
        SCOPED_TRACE(sai ? "sai" : "tenta de novo");
        Simulador();
        sim->proximasVendas({true, false});
        prompt.limpa();
        fechamentos = 0;
        const QString contaRecebiveis = QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER_ADM_CARTAO");
        const int recebiveisAntes = Inteiro(contaRecebiveis);
        TfrmTefDiscado &f = Tela(Reais(100), Reais(100));
        Parcela(0, QStringLiteral("70,00"));
        Parcela(0, QStringLiteral("30,00"));
        f.btnVendas->click();
        EXPECT_TRUE(f.isVisible());
        // The manager's word, then what to do next.
        EXPECT_EQ(f.lblMensagem->text().section(QLatin1Char('\n'), 0, 0), "TRANSACAO NEGADA");
        EXPECT_TRUE(f.lblMensagem->text().contains("tecle ALT+1 (Venda Cartão)")) << f.lblMensagem->text().toStdString();
        // The approved card stays; the refused one leaves the grid, its amount to pay again.
        ASSERT_EQ(f.grdFechamento->rowCount(), 1);
        EXPECT_EQ(f.grdFechamento->item(0, 2)->text(), "Aprovado NSU " + Nsu(0));
        EXPECT_EQ(f.edtValorTotalCartoes->text(), "70,00");
        EXPECT_EQ(f.edtValorParcela->text(), "30,00");
        EXPECT_TRUE(f.btnVendas->isEnabled());
        EXPECT_EQ(fechamentos, 0);

        if (!sai) {
            // The rest goes on a card of the selected operator.
            f.btnVendas->click();
            // No second request for the card already approved.
            EXPECT_EQ(sim->sequencia(),
                      (QStringList{"CRT 7000", "CNF " + Nsu(0), "CRT 3000", "CRT 3000", "CNF " + Nsu(2)}));
            EXPECT_TRUE(f.bFechaVenda);
            EXPECT_EQ(fechamentos, 1);
            EXPECT_EQ(Inteiro(contaRecebiveis), recebiveisAntes + 2);
        } else {
            prompt.respondeSim();
            f.btnSair->click();
            EXPECT_EQ(f.result(), QDialog::Rejected);
            EXPECT_FALSE(f.bFechaVenda);
            // The approved card was confirmed when the second started: cancelled.
            EXPECT_EQ(sim->sequencia().mid(3), (QStringList{"CNC " + Nsu(0), "CNF " + Nsu(0)}));
            EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Cancelada);
            EXPECT_TRUE(prompt.textos(PromptKind::Aviso).join('|').contains("Cancelada a Transação"));
            EXPECT_EQ(fechamentos, 0);
            EXPECT_EQ(Inteiro(contaRecebiveis), recebiveisAntes);
        }
        EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
        EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
        EXPECT_EQ(ArquivosTefLocais(), QStringList());
        tela.reset();
    }
}

TEST_F(TelaTefDiscado, AManagerNotRunningIsToldInTimeAndTheScreenStaysResponsive)
{
    TfrmTefDiscado &f = Tela(Reais(50), Reais(50));
    RelogioDaTela relogio;
    // No row typed: the whole amount shown, with the selected operator.
    f.btnVendas->click();
    const auto &cfg = tef::ConfiguracaoTefPadrao();
    EXPECT_LT(relogio.ms(), cfg.tentativasVenda * cfg.pausaMs + 3000);
    EXPECT_GT(relogio.tiques, 10);
    EXPECT_TRUE(f.lblMensagem->text().startsWith(tef::MSG_GERENCIADOR_INATIVO + QLatin1Char('\n')))
        << f.lblMensagem->text().toStdString();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.btnVendas->isEnabled());
    EXPECT_EQ(f.grdFechamento->rowCount(), 0);
    EXPECT_EQ(f.edtValorParcela->text(), "50,00");
    EXPECT_TRUE(f.cartoes.isEmpty());
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_EQ(ArquivosTefLocais(), QStringList());
    // Leaving with nothing approved asks nothing.
    f.btnSair->click();
    EXPECT_TRUE(prompt.textos(PromptKind::Pergunta).isEmpty());
    EXPECT_EQ(f.result(), QDialog::Rejected);
}

TEST_F(TelaTefDiscado, AmountsThatDoNotFitTheSaleAreCorrected)
{
    struct Caso {
        const char *nome;
        const char *antes; // a row typed first, or empty
        const char *valor;
        const char *aviso; // empty: nothing said
        const char *proposto;
        int linhas;
    } casos[] = {
        {"zero sem cobrir a venda", "", "0,00", "Valor não pode ser Zero!", "80,00", 0},
        {"zero com a venda coberta", "80,00", "0,00", "", "0,00", 1},
        {"maior que a venda", "30,00", "70,00", "Valor Maior que a Venda! ", "50,00", 1},
        {"o que falta", "30,00", "50,00", "", "00,00", 2},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        prompt.limpa();
        TfrmTefDiscado &f = Tela(Reais(100), Reais(80));
        if (*c.antes)
            Parcela(0, QString::fromUtf8(c.antes));
        Parcela(0, QString::fromUtf8(c.valor));
        EXPECT_EQ(prompt.textos(PromptKind::Atencao).join('|'), QString::fromUtf8(c.aviso));
        EXPECT_EQ(f.edtValorParcela->text(), QString::fromUtf8(c.proposto));
        EXPECT_EQ(f.grdFechamento->rowCount(), c.linhas);
        tela.reset();
    }
}

// A card amount typed short of the sale's and "Venda Cartão" pressed: no card
// is asked for, so the sale is never recorded with less than it was paid.
TEST_F(TelaTefDiscado, CardsShortOfTheCardAmountAreNotSent)
{
    Simulador();
    TfrmTefDiscado &f = Tela(Reais(100), Reais(80));
    f.edtValorParcela->setText(QStringLiteral("10,00"));
    f.btnVendas->click();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).join('|'),
              "Os cartões não cobrem a venda: faltam R$ 70,00.\r"
              "Insira o cartão que falta (operadora, valor e Enter) e tecle ALT+1 (Venda Cartão).");
    EXPECT_EQ(f.grdFechamento->rowCount(), 1);
    EXPECT_EQ(f.edtValorParcela->text(), "70,00");
    EXPECT_TRUE(f.edtValorParcela->hasFocus());
    EXPECT_TRUE(sim->sequencia().isEmpty());
    EXPECT_EQ(fechamentos, 0);

    // The rest typed on another card: both are paid.
    Parcela(1, f.edtValorParcela->text());
    f.btnVendas->click();
    EXPECT_TRUE(f.bFechaVenda) << f.lblMensagem->text().toStdString();
    EXPECT_EQ(sim->sequencia().filter(QStringLiteral("CRT")), (QStringList{"CRT 1000", "CRT 7000"}));
}

TEST_F(TelaTefDiscado, AManagerThatStopsBeforeTheLastConfirmationHasItDoneWhenTheScreenComesBack)
{
    Simulador();
    sim->defineModo(SimuladorTef::Modo::QuedaAntesConfirmacao);
    TfrmTefDiscado &f = Tela(Reais(35), Reais(35));
    f.btnVendas->click();
    // The sale stands: recorded, its receivable written and its receipt printed.
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(f.bFechaVenda);
    EXPECT_EQ(fechamentos, 1);
    EXPECT_FALSE(sim->ativo());
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Pendente);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).join('|').contains("não confirmou a transação do cartão"))
        << prompt.textos(PromptKind::Atencao).join('|').toStdString();
    EXPECT_TRUE(ArquivosTefLocais().contains(QStringLiteral("diário")));
    ASSERT_EQ(ambiente->impressos.size(), 1);

    // The manager back: the next screen confirms the card before anything else.
    sim->para();
    sim->defineModo(SimuladorTef::Modo::Aprova);
    sim->inicia();
    tela.reset();
    prompt.limpa();
    Tela(Reais(10), Reais(10));
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Confirmada);
    EXPECT_EQ(sim->transacoes().at(0).confirmacoes, 1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER_ADM_CARTAO WHERE COD_VEN = 7")), 1);
    EXPECT_EQ(ambiente->impressos.size(), 1);
    EXPECT_EQ(ArquivosTefLocais(), QStringList());
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
}

// The manager takes the card and never answers, nor acknowledges the undo:
// the card stays in the journal (it may be approved at the manager), and the
// next "Venda Cartão" undoes it before asking for the card again.
TEST_F(TelaTefDiscado, ACardNeverAnsweredStaysInTheJournalUntilItsUndoIsAcknowledged)
{
    tef::ConfiguracaoTefPadrao().limiteRespostaMs = 600;
    Simulador();
    sim->defineModo(SimuladorTef::Modo::SemResposta);
    sim->aoReceber([this](const SimuladorTef::Requisicao &) { sim->defineModo(SimuladorTef::Modo::NaoAtivo); });
    TfrmTefDiscado &f = Tela(Reais(100), Reais(100));
    Parcela(0, QStringLiteral("100,00"));
    f.btnVendas->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(fechamentos, 0);
    EXPECT_TRUE(f.lblMensagem->text().startsWith(tef::MSG_SEM_RESPOSTA + tef::MSG_NAO_DESFEITA + QLatin1Char('\n')))
        << f.lblMensagem->text().toStdString();
    EXPECT_EQ(f.grdFechamento->rowCount(), 0);
    tef::DiarioTef d;
    ASSERT_TRUE(d.Carrega(PastaLocalTef()));
    ASSERT_EQ(d.transacoes.size(), 1);
    EXPECT_EQ(d.transacoes.at(0).estado, tef::EstadoTef::Solicitada);
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Pendente);

    sim->aoReceber({});
    sim->defineModo(SimuladorTef::Modo::Aprova);
    f.btnVendas->click();
    EXPECT_TRUE(f.bFechaVenda) << f.lblMensagem->text().toStdString();
    EXPECT_EQ(fechamentos, 1);
    ASSERT_EQ(sim->transacoes().size(), 2);
    EXPECT_EQ(sim->sequencia(), (QStringList{"CRT 10000", "NCN ", "CRT 10000", "CNF " + Nsu(1)}));
    EXPECT_EQ(sim->transacoes().at(0).estado, SimuladorTef::Estado::Desfeita);
    EXPECT_EQ(sim->transacoes().at(1).estado, SimuladorTef::Estado::Confirmada);
    ASSERT_EQ(cartoesFechados.size(), 1);
    EXPECT_EQ(cartoesFechados.at(0).sNSU, Nsu(1));
    EXPECT_TRUE(Arquivos(pastas.req()).isEmpty());
    EXPECT_TRUE(Arquivos(pastas.resp()).isEmpty());
    EXPECT_EQ(ArquivosTefLocais(), QStringList());
}
