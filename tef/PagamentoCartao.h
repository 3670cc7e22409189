#pragma once
// The card payment of a sale's closing: the file-exchange TEF screen and
// the SmartTEF screen, behind one small interface the closing screen calls.
//
// File-exchange TEF: the closing hands over the amounts and a routine that
// records the sale's closing. The screen runs the card transactions (one
// per card row), then calls that routine, then prints the card receipts and
// confirms the last transaction; so a card is only confirmed for a sale
// whose closing is recorded. The card receivables (CONTAS_RECEBER_ADM_CARTAO)
// are written by the screen.
//
// SmartTEF: the closing hands over the amount; the screen returns whether
// the terminal's payment was confirmed, with its details. It records nothing.

#include "platform/base/Currency.h"
#include "tef/discado/untTef.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// One approved card of a file-exchange closing.
struct CartaoTef {
    int n = 0;              // index of the transaction in the closing
    Currency cValor;
    QString sOperadora;     // the operator's NOME
    QString sRede, sNSU, sAutorizacao, sTipoTransacao;
    int iCodBandeira = 0;   // 0: brand not registered
    tef::TransacaoTef transacao;
};

struct PedidoTefDiscado {
    int iCodVenda = 0;      // the sale ("Cupom Fiscal")
    Currency cTotalVenda;   // rValorTotalVenda
    Currency cValorCartao;  // card rows whose form uses TEF
    Currency cValorCheque;  // cheque rows whose form uses TEF
    Currency cValorDinheiro; // the other rows
    int iCodFormaPagamentoCartaoTef = 0;
    int iCodCliente = 0;    // COD_CLI of the card receivables
    qint64 iNumeroPreVenda = 0; // DOCUMENTO "CF " + this number
    // Records the sale's closing (payment forms and means, totals) and closes
    // its receipt, with the approved cards; true once the closing is recorded
    // (from then on the sale is completed even after a stop). False: the
    // cards are undone and the screen stays open.
    std::function<bool(const QList<CartaoTef> &cartoes)> fechaVenda;
};

struct ResultadoTefDiscado {
    bool bFechaVenda = false;         // the sale was closed by the screen
    bool resultadoImpressao = false;  // a card receipt was printed
    QList<CartaoTef> cartoes;
};

struct PedidoSmartTef {
    int iCodVenda = 0;
    int iCodOrcamento = 0;
    int iCodFormaPagamento = 0;
    int iCodCliente = 0;
    Currency cValor;
    QString sPreTexto;      // "CAIXA [" + register + "] "
    QString sPayIdentAprovado; // an order of the sale approved before a stop
};

struct ResultadoSmartTef {
    bool bPodeLancamentoEfetuado = false;
    QString sPayIdent, sCodTransacao;
    QString sBandeira, sNSU, sAutorizacao, sAdquirente, sTipoPagamento;
    double dValorPago = 0;
};

class IPagamentoCartao {
public:
    virtual ~IPagamentoCartao() = default;
    // "Tef Discado", modal.
    virtual ResultadoTefDiscado PagaTefDiscado(QWidget *pai, const PedidoTefDiscado &pedido) = 0;
    // "Smart TEF", modal.
    virtual ResultadoSmartTef PagaSmartTef(QWidget *pai, const PedidoSmartTef &pedido) = 0;
};

// The screens of this program.
IPagamentoCartao &PagamentoCartaoTelas();

// The card payment the sale closing calls: the screens once the start-up
// installed them (InstalaTef), none before.
IPagamentoCartao *PagamentoCartao();
void DefinePagamentoCartao(IPagamentoCartao *pagamento);
