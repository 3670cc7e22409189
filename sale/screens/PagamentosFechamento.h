#pragma once
// The payment screens that the sale closing drives, one call per payment
// kind: customer credit, cheques, the credit-sale customer data of
// promissory notes and boletos, the PIX charge of a payment service
// provider, the card typed by hand, SmartTEF and the file-exchange TEF.
// Each call shows its screen modally and says whether its part was done.
//
// The screens belong to the receivables, PIX and TEF areas. Until an area
// installs its screens (DefinePagamentosReceber, DefinePagamentosExternos),
// stand-ins answer: they
// record each call in ChamadasModulos() (core/data/Modulos.h) and confirm the
// kinds whose screen only records details of a payment made at the counter
// (credit, cheques, customer data, card by hand); the kinds that take the
// money through an outside service (PIX charge, SmartTEF, TEF exchange)
// answer "not paid", so no sale is ever closed on a payment nobody took.
#include "platform/base/Currency.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

struct PedidoCreditoCliente {
    int iCodCliente = 0;
    Currency cValor; // the "TI" total
    int iCodVenda = 0, iCodOrcamento = 0, iCodFormaPagamento = 0;
    QString sTitulo = QStringLiteral("VENDA");
};
struct RespostaCreditoCliente {
    bool bLancamentoEfetuado = false;
    QString sJustificativa; // the movement's justification
};

// The credit-sale customer screen (FrmDadosCliente): "PR" promissory
// notes, "BO" boletos (their instalments recorded there), or "" for the
// customer of a credit price table chosen when a sale starts.
struct PedidoDadosCliente {
    QString sTipoPagamento;
    int iCodCliente = 0;
    int iCodVenda = 0;
    Currency cValor;
};

// What the charge pays is kept with its rows of table PIX: a sale
// (iCodVenda), a receipt of receivables (bRecebimento: a new receipt number
// is drawn for it and handed back) or a customer credit (iCodCredito).
struct PedidoCobrancaPix {
    int iCodCliente = 0;
    QString sNomeCliente;
    int iCodFormaPagamento = 0;
    QString sDescricaoForma;
    QString sPixChave; // PIX_TIPO + ": " + PIX_CHAVE
    Currency cValor;   // the "CV" total
    int iCodVenda = 0;
    bool bRecebimento = false;
    int iCodCredito = 0;
};
// The paid charge: an empty end-to-end id means not paid.
struct RespostaCobrancaPix {
    QString sTxID, sQRCode, sE2E;
    Currency cValorRecebido;
    int iCodRecebimento = 0; // the receipt number drawn for bRecebimento
    // Not paid, and the provider would not remove the charge: its code can
    // still be paid (the screen said so).
    bool bCobrancaAberta = false;
    // Nothing received, and the screen said why (the cashier stopped the wait).
    bool bAvisado = false;
    bool paga() const { return !sE2E.isEmpty(); }
};

// The PIX charges of a sale that its provider kept payable, settled before
// the sale takes any payment: a payment found is recorded as the sale's PIX;
// a charge still payable holds the sale until the cashier decides.
struct PixAbertoVenda {
    bool bRecebido = false; // a payment was found and recorded: the closing counts it
    bool bLiberada = true;  // the sale may take its payments now
};

struct PedidoCartaoManual {
    int iCodCliente = 0;
    int iCodFormaPagamento = 0;
    Currency cValor;
    bool bDebito = true; // "DÉBITO" / "CRÉDITO"
    int iParcelas = 1;
};

struct PedidoSmartTefFechamento {
    int iCodCliente = 0;
    Currency cValor;
    int iCodVenda = 0, iCodOrcamento = 0;
    QString sPreTexto; // "CAIXA [" + register + "] "
    int iCodFormaPagamento = 0;
};

// A SmartTEF payment the terminal approved for a sale whose closing did not
// record it (a stop of the program in between): the closing offers it on
// its form, its SmartTEF screen takes it without a new order, and closing
// the sale another way has it reversed first.
struct SmartTefAprovado {
    int iCodFormaPagamento = 0;
    Currency cValor;
    QString sDetalhe; // "VISA NSU 1234"
    bool existe() const { return iCodFormaPagamento > 0; }
};

// The file-exchange TEF of a sale: once every card is approved the TEF
// screen has the closing recorded, with one payment means per card, and its
// receipt closed (fechaVenda), before it confirms the last card.
struct PedidoTefDiscadoFechamento {
    int iModo = 2; // CAIXA.TEF_MODO
    QString sCodVenda;
    Currency cValorTotalVenda, cValorCartao, cValorCheque, cValorDinheiro;
    int iCodFormaPagamentoCartaoTef = 0;
    int iCodCliente = 0;
    qint64 iNumeroPreVenda = 0; // the card receivables' DOCUMENTO "CF " + this number
    // The amounts of the approved cards in; true once the closing is recorded.
    std::function<bool(const QList<Currency> &valoresCartoes)> fechaVenda;
};

// The screens of the receivables area: customer credit, cheques, the
// credit-sale customer data and the card typed by hand.
class IPagamentosReceber {
public:
    virtual ~IPagamentosReceber() = default;
    virtual RespostaCreditoCliente CreditoCliente(const PedidoCreditoCliente &p) = 0;
    // Cheques of the customer; true when they were recorded.
    virtual bool Cheques(int iCodCliente) = 0;
    virtual bool DadosCliente(const PedidoDadosCliente &p) = 0;
    virtual bool CartaoManual(const PedidoCartaoManual &p) = 0;
};

// The screens that take the money through an outside service: the PIX
// charge, SmartTEF and the file-exchange TEF.
class IPagamentosExternos {
public:
    virtual ~IPagamentosExternos() = default;
    virtual RespostaCobrancaPix CobrancaPix(const PedidoCobrancaPix &p) = 0;
    // True when the terminal approved the payment.
    virtual bool SmartTef(const PedidoSmartTefFechamento &p) = 0;
    // True when the exchange was approved (and the receipt closed).
    virtual bool TefDiscado(const PedidoTefDiscadoFechamento &p) = 0;
    // The sale's PIX charges left payable (none without a PIX area).
    virtual PixAbertoVenda PixEmAberto(int /*iCodVenda*/) { return {}; }
    // The SmartTEF payment approved for the sale and not yet recorded with
    // it, if any; and its reversal at the service (true once reversed, else
    // false with the reason).
    virtual SmartTefAprovado SmartTefAprovadoDaVenda(int iCodVenda) { return {}; }
    virtual bool EstornaSmartTef(int iCodVenda, QString &sErro)
    {
        sErro = QStringLiteral("SmartTEF não instalado");
        return false;
    }
};

class IPagamentosFechamento : public IPagamentosReceber, public IPagamentosExternos {};

// Each area installs its own group (an empty pointer puts that group's
// stand-ins back); DefinePagamentosFechamento installs both at once.
void DefinePagamentosReceber(std::shared_ptr<IPagamentosReceber> pagamentos);
void DefinePagamentosExternos(std::shared_ptr<IPagamentosExternos> pagamentos);
void DefinePagamentosFechamento(std::shared_ptr<IPagamentosFechamento> pagamentos);
// The calls of the closing, each to the group installed for it.
IPagamentosFechamento &PagamentosFechamento();
