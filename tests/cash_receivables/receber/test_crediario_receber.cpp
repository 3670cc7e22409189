// The payment screens of a credit sale on the demo shop: the instalments of
// promissory notes with their entry and due dates, the cheques, the card
// typed by hand, and the confirmation of a customer-credit debit.
#include "tests/cash_receivables/receber/apoio_receber.h"

#include "cash_receivables/data/DadosCrediario.h"
#include "cash_receivables/screens/ConsultasReceber.h"
#include "cash_receivables/screens/UDadosAdm.h"
#include "cash_receivables/screens/UDadosCliente.h"
#include "cash_receivables/screens/ULancCheques.h"
#include "cash_receivables/screens/uLancCreditoDebito.h"
#include "core/data/CreditoCliente.h"
#include "platform/ui/CurrencyEdit.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"
#include "sale/screens/PagamentosFechamento.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

class Crediario : public ReceberDemo {
protected:
    // The customer's credit movements: "type value justification".
    QStringList Creditos(int cliente)
    {
        return Linhas(QStringLiteral("SELECT TIPO, VALOR, JUSTIFICATIVA FROM CLIENTE_CRED_LOG WHERE COD_CLI = %1 ORDER "
                                     "BY CODIGO")
                          .arg(cliente));
    }
    QStringList Parcelas(int venda)
    {
        return Linhas(QStringLiteral("SELECT PARCELA_CTR, VALOR_CTR, VENCTO_CTR, COALESCE(VLRPAGO_CTR, 0), "
                                     "NUMDOCUMENTO_CTR FROM CONTAS_RECEBER WHERE COD_VENDA = %1 ORDER BY COD_CTR")
                          .arg(venda));
    }
};

TEST_F(Crediario, EntradaDeDezPorCentoEmTresParcelas)
{
    Executa(QStringLiteral("UPDATE TIPO_VENDA SET POSSUI_ENTRADA = 'S', PERC_ENTRADA = 10 WHERE COD_TPV = 2"));
    Venda(500, 2, "1000");
    GeracaoParcelas g;
    g.iCodVenda = 500;
    g.iCodCli = 2;
    g.iCodTipoVenda = 2;
    g.iCodFormaPagamento = 6;
    g.cFinanciado = Reais("1000");
    g.dAgora = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
    GeraParcelasVenda(g);
    // The entry paid now (instalment 1), then 900,00 in three, 30 days apart.
    const QStringList esperadas = {"1|100.00|10/03/2026|100.00|Venda 500", "2|300.00|09/04/2026|0.00|Venda 500",
                                   "3|300.00|09/05/2026|0.00|Venda 500", "4|300.00|08/06/2026|0.00|Venda 500"};
    EXPECT_EQ(Parcelas(500), esperadas);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT DISTINCT JUROS_ATRASO || '|' || MULTA_ATRASO || '|' || CODIGO_CLASSIFICACAO "
                                    "|| '|' || COD_CLI || '|' || CODIGO_FORMA_PAGAMENTO FROM CONTAS_RECEBER")),
              QStringList{"2.00|2.00|1|2|6"});
    // A second confirmation replaces the instalments, never adds to them.
    g.iCooVenda = 123;
    GeraParcelasVenda(g);
    ASSERT_EQ(Parcelas(500).size(), 4);
    EXPECT_TRUE(Parcelas(500).first().endsWith("|COO 123"));
}

TEST_F(Crediario, PromissoriaPelaTelaSomaOTotalEImprime)
{
    Executa(QStringLiteral("UPDATE PARAMETROS SET IMPRESSORAPROMISSORIA = 'PROMISSORIAS'"));
    Venda(501, 2, "100");
    bool visto = false;
    Quando<TFrmDadosClienteTela>(
        [&](TFrmDadosClienteTela *f) {
            visto = true;
            EXPECT_EQ(f->windowTitle(), "Informações do Cliente");
            EXPECT_EQ(f->EdtNomeTPV->text(), "A PRAZO");
            EXPECT_EQ(f->EdtNomeCli->text(), "MARIA DA SILVA");
            EXPECT_EQ(f->LCredito->text(), "PROMISSORIA");
            EXPECT_EQ(f->EdtLimite->value(), Reais("1500"));
            EXPECT_TRUE(f->Panel3->isVisible());
            f->BtnOK->click();
            EXPECT_EQ(f->QBuscaParc->rowCount(), 3);
            EXPECT_EQ(f->focusWidget(), f->BtnSair);
            f->BtnSair->click();
        },
        [](TFrmDadosClienteTela *f) { return !f->EdtNomeCli->text().isEmpty(); });
    EXPECT_TRUE(PagamentosFechamento().DadosCliente({QStringLiteral("PR"), 2, 501, Reais("100")}))
        << prompt.textos(PromptKind::Atencao).join('\n').toStdString();
    EXPECT_TRUE(visto);
    // 100,00 in three: to the cent, the last one takes the rest.
    EXPECT_EQ(Parcelas(501), (QStringList{"1|33.33|09/04/2026|0.00|Venda 501", "2|33.33|09/05/2026|0.00|Venda 501",
                                          "3|33.34|08/06/2026|0.00|Venda 501"}));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT COD_TPV || '|' || COD_CLI FROM VENDAS WHERE COD_VEN = 501")),
              QStringList{"2|2"});
    // The promissory note went to the company's printer, in words.
    ASSERT_EQ(documentos.size(), 1);
    EXPECT_EQ(saidas[0].impressora, "PROMISSORIAS");
    const QString texto = TextoPdf(documentos[0]).simplified();
    for (const char *esperado : {"Nota Promissória", "CEM REAIS", "MARIA DA SILVA", "Comprador", "Avalista"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
}

TEST_F(Crediario, CancelarRetiraAsParcelasEClienteRecusado)
{
    Venda(502, 2, "90");
    Quando<TFrmDadosClienteTela>(
        [&](TFrmDadosClienteTela *f) {
            f->BtnOK->click();
            EXPECT_EQ(f->QBuscaParc->rowCount(), 3);
            QTest::keyClick(f, Qt::Key_Escape);
        },
        [](TFrmDadosClienteTela *f) { return !f->EdtNomeCli->text().isEmpty(); });
    EXPECT_FALSE(PagamentosFechamento().DadosCliente({QStringLiteral("PR"), 2, 502, Reais("90")}));
    EXPECT_TRUE(Parcelas(502).isEmpty());

    // A blocked customer gets no credit: the code is emptied.
    Executa(QStringLiteral("UPDATE CLIENTE SET BLOQUEADO_CLI = 'S' WHERE COD_CLI = 2"));
    prompt.limpa();
    Quando<TFrmDadosClienteTela>(
        [&](TFrmDadosClienteTela *f) {
            EXPECT_TRUE(f->EdtCodCli->text().isEmpty());
            EXPECT_FALSE(f->EdtCodCli->isReadOnly());
            f->BtnOK->click();
            EXPECT_EQ(f->QBuscaParc->rowCount(), 0);
            f->BtnCancelar->click();
        },
        [this](TFrmDadosClienteTela *) { return !prompt.textos(PromptKind::Atencao).isEmpty(); });
    EXPECT_FALSE(PagamentosFechamento().DadosCliente({QStringLiteral("PR"), 2, 502, Reais("90")}));
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao)
                    .contains(QStringLiteral("Cliente Bloqueado,\rou está com o limite zerado\rVerifique com a Gerência")))
        << prompt.textos(PromptKind::Atencao).join('\n').toStdString();
    EXPECT_TRUE(Parcelas(502).isEmpty());
}

TEST_F(Crediario, FechamentoAutomaticoEClienteDaTabelaAPrazo)
{
    // The company closes credit sales without asking: instalments written
    // and the payment confirmed as the screen opens.
    Executa(QStringLiteral("UPDATE PARAMETROS SET PDV_FECHA_REC_AUTO = 'S', IMPRESSORAPROMISSORIA = 'PROMISSORIAS'"));
    Venda(506, 3, "60");
    EXPECT_TRUE(PagamentosFechamento().DadosCliente({QStringLiteral("PR"), 3, 506, Reais("60")}))
        << prompt.textos(PromptKind::Atencao).join('\n').toStdString();
    EXPECT_EQ(Parcelas(506).size(), 3);
    EXPECT_EQ(documentos.size(), 1);

    // The customer of a sale on the credit price table: the sale's customer,
    // the sale type and the credit still available are handed over.
    iCodTipoVenda = 1;
    bool visto = false;
    Quando<TFrmDadosClienteTela>(
        [&](TFrmDadosClienteTela *f) {
            visto = true;
            EXPECT_FALSE(f->Panel3->isVisible());
            f->BtnOK->click();
        },
        [](TFrmDadosClienteTela *f) { return !f->EdtNomeCli->text().isEmpty(); });
    EXPECT_TRUE(PagamentosFechamento().DadosCliente({QString(), 2, 0, Currency()}));
    EXPECT_TRUE(visto);
    EXPECT_EQ(iCodTipoVenda, 2);
    EXPECT_EQ(cLimiteDisponivelCliente, Reais("1500"));
    EXPECT_TRUE(bTabelaPrecoPrazo);
}

// Types a cheque into the dialog and records it.
void Cheque(TFrmLancCheques &f, const char *numero, const char *valor)
{
    f.EdtCodBanco->setText(QStringLiteral("237"));
    f.EdtCodBancoExit();
    f.EdtAgencia->setText(QStringLiteral("1234"));
    f.EdtConta->setText(QStringLiteral("55667"));
    f.EdtNumero->setText(QString::fromLatin1(numero));
    f.EdtDias->setText(QStringLiteral("30"));
    f.EdtDiasExit();
    f.EdtValor->setValue(Reais(valor));
    f.BtnOK->click();
}

TEST_F(Crediario, ChequesAcimaDoValorViramCreditoUmaVezSo)
{
    Venda(503, 5, "500");
    auto abre = [&] {
        auto f = std::make_unique<TFrmLancCheques>();
        f->iCodCliente = 5;
        f->iCodVenda = 503;
        f->cValorCheques = Reais("500");
        f->iCodFormaPagamento = 7;
        f->show();
        QApplication::processEvents();
        return f;
    };
    auto f = abre();
    EXPECT_EQ(f->EdtNomeCliente->text(), "CARLOS EDUARDO LIMA");
    EXPECT_EQ(f->edtChVenda->value(), Reais("500"));
    Cheque(*f, "000101", "300");
    EXPECT_EQ(f->edtChDiferenca->value(), Reais("200"));
    // Short of the amount with cheques entered: the dialog stays.
    f->reject();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("Valor da diferença maior que ZERO")));
    Cheque(*f, "000102", "300");
    EXPECT_EQ(f->QConsCheque->rowCount(), 2);
    EXPECT_EQ(f->edtChDiferenca->value(), Reais("-100"));
    f->reject();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f->bPagamentoLancado);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT COD_CHE, COD_BANCO, NUMERO_CHE, VALOR_CHE, VENCTO_CHE FROM CHEQUE WHERE "
                                    "COD_VENDA = 503 ORDER BY COD_CHE")),
              (QStringList{"1|237|000101|300.00|09/04/2026", "2|237|000102|300.00|09/04/2026"}));
    const QStringList credito = {"C|100.00|AUTO-LANC. CHEQUE  # Venda: 503"};
    EXPECT_EQ(Creditos(5), credito);
    // The closing asks again (a later payment screen was left): no second credit.
    f = abre();
    f->reject();
    EXPECT_EQ(Creditos(5), credito);
    EXPECT_EQ(dm->ConsultaSaldoCliente(5), Reais("100"));
}

TEST_F(Crediario, CartaoManualEmTresParcelasInteiras)
{
    Venda(504, 2, "150");
    TFrmDadosAdm f;
    f.iCodVenda = 504;
    f.iCodFormaPagamento = 3;
    f.edtCAVenda->setValue(Reais("150"));
    f.lblTipoBandeira->setText(QStringLiteral("CRÉDITO"));
    f.EdtCodBandeira->setText(QStringLiteral("5")); // typed: the look-up stays closed
    f.show();
    QApplication::processEvents();
    ASSERT_TRUE(f.EdtCodBandeiraExit());
    EXPECT_EQ(f.EdtNomeBandeira->text(), "VISA CREDITO");
    EXPECT_EQ(f.EdtTipo->text(), "CRÉDITO");
    f.EdtValor->setValue(Reais("100"));
    f.EdtParcelamento->setText(QStringLiteral("3"));
    f.edtDocumento->setText(QStringLiteral("NSU 778"));
    f.BtnOK->click();
    EXPECT_EQ(Linhas(QStringLiteral("SELECT PARCELA, VALOR, VENCIMENTO, TAXA FROM CONTAS_RECEBER_ADM_CARTAO WHERE COD_VEN = "
                                    "504 ORDER BY PARCELA")),
              (QStringList{"1|33.00|09/04/2026|3.20", "2|33.00|09/05/2026|3.20", "3|34.00|08/06/2026|3.20"}));
    // The same voucher twice is refused.
    f.EdtCodBandeira->setText(QStringLiteral("5"));
    f.EdtValor->setValue(Reais("50"));
    f.EdtParcelamento->setText(QStringLiteral("1"));
    f.edtDocumento->setText(QStringLiteral("NSU 778"));
    f.BtnOK->click();
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("Documento Já Lançado")));
    // A brand of both kinds, one instalment, closes the amount: booked as
    // the credit it is, in 30 days at 3,20 %.
    prompt.respondeSim(); // Finalizar Lançamentos?
    f.EdtCodBandeira->setText(QStringLiteral("1"));
    f.EdtValor->setValue(Reais("50"));
    f.edtDocumento->setText(QStringLiteral("NSU 779"));
    f.BtnOK->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.bPagamentoLancado);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT VALOR, VENCIMENTO, TAXA FROM CONTAS_RECEBER_ADM_CARTAO WHERE DOCUMENTO = "
                                    "'NSU 779'")),
              QStringList{"50.00|09/04/2026|3.20"});
}

TEST_F(Crediario, CartaoManualNuncaGravaParcelaZeroOuNegativa)
{
    Venda(506, 2, "100");
    TFrmDadosAdm f;
    f.iCodVenda = 506;
    f.iCodFormaPagamento = 3;
    f.edtCAVenda->setValue(Reais("100"));
    f.lblTipoBandeira->setText(QStringLiteral("CRÉDITO"));
    f.EdtCodBandeira->setText(QStringLiteral("5")); // typed: the look-up stays closed
    f.show();
    QApplication::processEvents();
    ASSERT_TRUE(f.EdtCodBandeiraExit());
    const auto lanca = [&](const char *valor, const char *parcelas, const char *documento) {
        f.EdtCodBandeira->setText(QStringLiteral("5"));
        f.EdtValor->setValue(Reais(valor));
        f.EdtParcelamento->setText(QString::fromLatin1(parcelas));
        f.edtDocumento->setText(QString::fromLatin1(documento));
        f.BtnOK->click();
    };
    const QString sql = QStringLiteral("SELECT PARCELA, VALOR FROM CONTAS_RECEBER_ADM_CARTAO WHERE DOCUMENTO = '%1' "
                                       "ORDER BY PARCELA");
    // Whole reais would give 2 2 2 2 -0,50.
    lanca("7.50", "5", "NSU 1");
    EXPECT_EQ(Linhas(sql.arg("NSU 1")), (QStringList{"1|1.00", "2|1.00", "3|1.00", "4|1.00", "5|3.50"}));
    // Whole reais would give four of 0,00.
    lanca("2.50", "5", "NSU 2");
    EXPECT_EQ(Linhas(sql.arg("NSU 2")), (QStringList{"1|0.50", "2|0.50", "3|0.50", "4|0.50", "5|0.50"}));
    // Less than a cent each: refused, nothing written, the count to be typed again.
    lanca("0.04", "5", "NSU 3");
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao)
                    .contains("Não é possível dividir R$ 0,04 em 5 parcelas: cada parcela precisa ser de pelo menos "
                              "R$ 0,01."))
        << prompt.textos(PromptKind::Atencao).join('\n').toStdString();
    EXPECT_TRUE(Linhas(sql.arg("NSU 3")).isEmpty());
    EXPECT_EQ(f.EdtValor->value(), Reais("0.04"));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER_ADM_CARTAO WHERE VALOR <= 0")),
              QStringList{"0"});
}

// The card window takes, for a credit payment, only brands that take credit
// and, for a debit one, only those that take debit (a brand of both kinds
// for either), in its look-up and when its code is typed; each voucher is
// due and charged as its payment's kind. The demo's brands: VISA, MASTERCARD
// and ELO take both (credit 3,20 or 3,50 % in 30 days, debit 1,50 or 1,80 %
// the next day), VISA ELECTRON only debit, VISA CREDITO and MASTERCARD
// CREDITO only credit. The sale of 10/03/2026.
TEST_F(Crediario, CartaoManualSoBandeirasDoTipoDoPagamento)
{
    struct Caso {
        const char *tipo;       // the kind the closing gives the window
        const char *oferecidas; // what its look-up lists
        int bandeira;           // the code then typed
        const char *gravado;    // "brand|due|fee", empty when refused
    };
    const char *credito = "ELO, MASTERCARD, MASTERCARD CREDITO, VISA, VISA CREDITO";
    const char *debito = "ELO, MASTERCARD, VISA, VISA ELECTRON";
    const Caso casos[] = {
        {"CRÉDITO", credito, 5, "VISA CREDITO|09/04/2026|3.20"},
        {"CRÉDITO", credito, 3, "ELO|09/04/2026|3.50"},
        {"CRÉDITO", credito, 4, ""},
        {"DÉBITO", debito, 4, "VISA ELECTRON|11/03/2026|1.50"},
        {"DÉBITO", debito, 3, "ELO|11/03/2026|1.80"},
        {"DÉBITO", debito, 6, ""},
        // No kind given: every brand, a brand of both kinds as debit.
        {"CREDITO/DEBITO", "ELO, MASTERCARD, MASTERCARD CREDITO, VISA, VISA CREDITO, VISA ELECTRON", 1,
         "VISA|11/03/2026|1.50"},
    };
    int venda = 520;
    for (const Caso &c : casos) {
        const QString tipo = QString::fromUtf8(c.tipo);
        SCOPED_TRACE(tipo.toStdString() + " " + std::to_string(c.bandeira));
        Venda(++venda, 2, "20");
        TFrmDadosAdm f;
        f.iCodVenda = venda;
        f.iCodFormaPagamento = 3;
        f.edtCAVenda->setValue(Reais("20"));
        f.lblTipoBandeira->setText(tipo);
        f.EdtCodBandeira->setText(QStringLiteral("9")); // typed: the look-up stays closed at the show
        f.show();
        QApplication::processEvents();

        QStringList oferecidas;
        Quando<TFrmConsAdmCartaoCredito>([&](TFrmConsAdmCartaoCredito *consulta) {
            for (int i = 0; i < consulta->Modelo->rowCount(); ++i)
                oferecidas << consulta->Modelo->index(i, 1).data().toString();
            QTest::keyClick(consulta->DBGrid, Qt::Key_Escape);
        });
        f.BtnConsBandeiraClick();
        EXPECT_EQ(oferecidas.join(QStringLiteral(", ")), QString::fromUtf8(c.oferecidas));

        prompt.limpa();
        f.EdtCodBandeira->setText(QString::number(c.bandeira));
        const bool aceita = f.EdtCodBandeiraExit();
        f.EdtValor->setValue(Reais("10"));
        f.EdtParcelamento->setText(QStringLiteral("1"));
        f.edtDocumento->setText(QStringLiteral("DOC %1").arg(venda));
        const QString naTela = f.EdtTipo->text();
        f.BtnOK->click();
        const QStringList gravado =
            Linhas(QStringLiteral("SELECT B.DESCRICAO, C.VENCIMENTO, C.TAXA FROM CONTAS_RECEBER_ADM_CARTAO C INNER "
                                  "JOIN BANDEIRAS_CARTAO B ON B.CODIGO = C.CODIGO_BANDEIRA WHERE C.COD_VEN = %1")
                       .arg(venda));
        if (*c.gravado) {
            EXPECT_TRUE(aceita);
            EXPECT_EQ(gravado, QStringList{QString::fromUtf8(c.gravado)});
            // The window shows the kind it books, a brand of both kinds included.
            EXPECT_EQ(naTela, c.tipo == std::string("CRÉDITO") ? "CRÉDITO" : "DÉBITO");
            EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << prompt.textos(PromptKind::Atencao).join('\n').toStdString();
        } else {
            // Refused when typed and again on "Lançar": nothing written, the
            // brand to be chosen again.
            EXPECT_FALSE(aceita);
            EXPECT_TRUE(gravado.isEmpty());
            EXPECT_TRUE(f.EdtNomeBandeira->text().isEmpty());
            const QString nome = c.bandeira == 4 ? QStringLiteral("VISA ELECTRON") : QStringLiteral("MASTERCARD CREDITO");
            const QString recusa =
                QStringLiteral("A bandeira %1 não aceita cartão de %2.\rEscolha uma bandeira de %2 (F2).").arg(nome, tipo);
            const QStringList ditas = prompt.textos(PromptKind::Atencao);
            EXPECT_FALSE(ditas.isEmpty());
            EXPECT_EQ(ditas.count(recusa), ditas.size()) << ditas.join('\n').toStdString();
        }
    }
}

// Another station changes the brand while the window shows it: "Lançar"
// reads it again, so a brand turned off or made debit-only books nothing
// and says why, and a new fee or term is the one booked. A credit payment
// in a shop where no active brand takes credit says so, not an empty look-up.
TEST_F(Crediario, CartaoManualBandeiraMudadaNaOutraEstacaoOuNenhumaDoTipo)
{
    struct Caso {
        const char *outraEstacao; // what the other station writes meanwhile
        const char *recusa;       // what the cashier is told, empty when booked
        const char *gravado;      // "brand|due|fee", empty when refused
    };
    const Caso casos[] = {
        {"ATIVO = 'N'", "A bandeira VISA está desativada.\rEscolha outra bandeira (F2).", ""},
        {"TIPO_CARTAO = 'D'", "A bandeira VISA não aceita cartão de CRÉDITO.\rEscolha uma bandeira de CRÉDITO (F2).", ""},
        {"TAXA_CREDITO = 4, DIAS_CREDITO = 28", "", "VISA|07/04/2026|4.00"},
    };
    int venda = 540;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.outraEstacao);
        Executa(QStringLiteral("UPDATE BANDEIRAS_CARTAO SET ATIVO = 'S', TIPO_CARTAO = 'A', TAXA_CREDITO = 3.2, "
                               "DIAS_CREDITO = 30 WHERE CODIGO = 1"));
        Venda(++venda, 2, "20");
        TFrmDadosAdm f;
        f.iCodVenda = venda;
        f.iCodFormaPagamento = 3;
        f.edtCAVenda->setValue(Reais("20"));
        f.lblTipoBandeira->setText(QStringLiteral("CRÉDITO"));
        f.EdtCodBandeira->setText(QStringLiteral("1"));
        f.show();
        QApplication::processEvents();
        ASSERT_TRUE(f.EdtCodBandeiraExit());
        EXPECT_EQ(f.EdtNomeBandeira->text(), "VISA");
        f.EdtValor->setValue(Reais("20"));
        f.EdtParcelamento->setText(QStringLiteral("1"));
        Executa(QStringLiteral("UPDATE BANDEIRAS_CARTAO SET %1 WHERE CODIGO = 1").arg(QString::fromUtf8(c.outraEstacao)));
        prompt.limpa();
        prompt.respondeNao();
        f.BtnOK->click();
        const QStringList gravado =
            Linhas(QStringLiteral("SELECT B.DESCRICAO, C.VENCIMENTO, C.TAXA FROM CONTAS_RECEBER_ADM_CARTAO C INNER "
                                  "JOIN BANDEIRAS_CARTAO B ON B.CODIGO = C.CODIGO_BANDEIRA WHERE C.COD_VEN = %1")
                       .arg(venda));
        const QStringList ditas = prompt.textos(PromptKind::Atencao);
        if (*c.gravado) {
            EXPECT_EQ(gravado, QStringList{QString::fromUtf8(c.gravado)});
            EXPECT_TRUE(ditas.isEmpty()) << ditas.join('\n').toStdString();
        } else {
            EXPECT_TRUE(gravado.isEmpty());
            EXPECT_EQ(ditas, QStringList{QString::fromUtf8(c.recusa)});
            // The brand is to be chosen again; what was typed stays.
            EXPECT_TRUE(f.EdtNomeBandeira->text().isEmpty());
            EXPECT_EQ(f.focusWidget(), static_cast<QWidget *>(f.EdtCodBandeira));
            EXPECT_EQ(f.EdtValor->value(), Reais("20"));
            // Leaving with nothing booked is allowed and books nothing.
            f.reject();
            EXPECT_FALSE(f.isVisible());
            EXPECT_FALSE(f.bPagamentoLancado);
        }
        f.hide();
    }

    // No active brand takes credit (debit-only VISA ELECTRON stays): the
    // window says so at once and on F2, and opens no empty look-up.
    Executa(QStringLiteral("UPDATE BANDEIRAS_CARTAO SET ATIVO = 'N' WHERE TIPO_CARTAO IN ('C', 'A')"));
    Venda(++venda, 2, "20");
    bool abriu = false;
    Quando<TFrmConsAdmCartaoCredito>([&](TFrmConsAdmCartaoCredito *consulta) {
        abriu = true;
        QTest::keyClick(consulta->DBGrid, Qt::Key_Escape);
    });
    prompt.limpa();
    TFrmDadosAdm f;
    f.iCodVenda = venda;
    f.iCodFormaPagamento = 3;
    f.edtCAVenda->setValue(Reais("20"));
    f.EdtValor->setValue(Reais("20"));
    f.lblTipoBandeira->setText(QStringLiteral("CRÉDITO"));
    f.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !prompt.textos(PromptKind::Atencao).isEmpty(); }, 10000));
    QTest::keyClick(f.EdtCodBandeira, Qt::Key_F2);
    const QString semBandeira = QStringLiteral("Nenhuma bandeira ativa aceita cartão de CRÉDITO.\rCadastre ou ative uma "
                                               "bandeira de CRÉDITO, ou tecle Esc e receba de outra forma.");
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), (QStringList{semBandeira, semBandeira}));
    EXPECT_FALSE(abriu);
    EXPECT_EQ(f.focusWidget(), static_cast<QWidget *>(f.EdtCodBandeira));
    // A debit card in the same shop still finds its brand, the only one:
    // the look-up takes it by itself.
    f.lblTipoBandeira->setText(QStringLiteral("DÉBITO"));
    QTest::keyClick(f.EdtCodBandeira, Qt::Key_F2);
    EXPECT_EQ(f.EdtNomeBandeira->text() + QLatin1Char(' ') + f.EdtTipo->text(), "VISA ELECTRON DÉBITO");
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).size(), 2);
    QTest::keyClick(&f, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_FALSE(f.bPagamentoLancado);
    EXPECT_TRUE(Linhas(QStringLiteral("SELECT CODIGO FROM CONTAS_RECEBER_ADM_CARTAO WHERE COD_VEN = %1").arg(venda))
                    .isEmpty());
}

TEST_F(Crediario, CrediarioDeQuinzeCentavosEmDezParcelas)
{
    Executa(QStringLiteral("UPDATE TIPO_VENDA SET QTDPARCELAS_TPV = 10 WHERE COD_TPV = 2"));
    Venda(507, 2, "0.15");
    GeracaoParcelas g;
    g.iCodVenda = 507;
    g.iCodCli = 2;
    g.iCodTipoVenda = 2;
    g.iCodFormaPagamento = 6;
    g.cFinanciado = Reais("0.15");
    g.dAgora = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
    GeraParcelasVenda(g);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*), MIN(VALOR_CTR), SUM(VALOR_CTR) FROM CONTAS_RECEBER WHERE "
                                    "COD_VENDA = 507")),
              QStringList{"10|0.01|0.15"});
    // Five centavos in ten: refused, the instalments already there untouched.
    g.cFinanciado = Reais("0.05");
    EXPECT_THROW(GeraParcelasVenda(g), std::invalid_argument);
    EXPECT_EQ(Linhas(QStringLiteral("SELECT COUNT(*) FROM CONTAS_RECEBER WHERE COD_VENDA = 507")), QStringList{"10"});
}

TEST_F(Crediario, CartaoAcimaDoValorViraCredito)
{
    Venda(505, 2, "300");
    iCodVendaAtual = 505; // the sale being closed
    PedidoCartaoManual p;
    p.iCodCliente = 2;
    p.iCodFormaPagamento = 2;
    p.cValor = Reais("300");
    p.bDebito = true;
    // The brand look-up opens first; VISA ELECTRON, the last of the debit
    // brands, is captured from it.
    Quando<TFrmConsAdmCartaoCredito>([](TFrmConsAdmCartaoCredito *c) {
        c->DBGrid->setCurrentIndex(c->Modelo->index(c->Modelo->rowCount() - 1, 0));
        c->BtnLocalizar->click();
    });
    Quando<TFrmDadosAdm>(
        [&](TFrmDadosAdm *f) {
            EXPECT_EQ(f->EdtNomeBandeira->text(), "VISA ELECTRON");
            EXPECT_EQ(f->EdtNomeCLi->text(), "MARIA DA SILVA");
            f->EdtValor->setValue(Reais("350"));
            f->BtnOK->click();
            EXPECT_EQ(f->edtCADiferenca->value(), Reais("-50"));
            f->BtnSair->click();
        },
        [](TFrmDadosAdm *f) { return !f->EdtCodBandeira->text().isEmpty(); });
    EXPECT_TRUE(PagamentosFechamento().CartaoManual(p)) << prompt.textos(PromptKind::Atencao).join('\n').toStdString();
    EXPECT_EQ(Creditos(2), QStringList{"C|50.00|AUTO-LANC. CARTAO MANUAL  # Venda: 505"});
}

TEST_F(Crediario, DebitoNoCreditoDoCliente)
{
    ASSERT_GT(LancaCreditoDebitoCliente(3, 0, QStringLiteral("C"), QStringLiteral("DEVOLUCAO"), Reais("50"), QString(), 5),
              0);
    TfrmLancCreditoDebito f;
    f.edtCodCli->setText(QStringLiteral("3"));
    f.edtValorDebito->setValue(Reais("50.01"));
    f.sTitulo = QStringLiteral("RECEBER");
    f.sCodigo_Receber = QStringLiteral("12,15");
    f.show();
    QApplication::processEvents();
    EXPECT_EQ(f.edtNomeCli->text(), "JOSE DOS SANTOS");
    EXPECT_EQ(f.edtValorSaldo->value(), Reais("50"));
    f.btnEfetuar->click();
    EXPECT_FALSE(f.bPodeLancamentoEfetuado);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(QStringLiteral("Crédito insuficiente para realização a venda")));
    f.edtValorDebito->setValue(Reais("50"));
    f.btnEfetuar->click();
    EXPECT_TRUE(f.bPodeLancamentoEfetuado);
    EXPECT_EQ(f.sJustificativa, "AUTO-LANC. RECEBER # Receber: 12,15");
}

} // namespace
