#pragma once
// Rules of the sale closing that need neither a screen nor the database:
// which payment forms a sale may use, the amounts typed against them
// (received, still to pay, change), the checks a confirmation makes before
// any payment screen is shown, the sale discount with its two limits and
// its spreading over the items, and the approximate tax sum of the items.
#include "platform/base/Currency.h"

#include <QList>
#include <QString>

// One payment form offered by the closing (FORMAS_PAGAMENTO with the
// register's index), with the amount the cashier typed against it.
struct FormaFechamento {
    int CODIGO = 0;
    QString DESCRICAO;
    QString USA_TEF, ABRE_GAVETA, INDICE, TIPO, DESCRICAO_ECF, CONCEDER_DESCONTO;
    QString IMPRIMIRPROMISSORIA, IMPRIMIRCARNE, IMPRIMIRBOLETA, LANCA_CARTAO_MANUAL;
    int TABELA_PRECO = 0; // 0 cash price table, 1 credit price table
    Currency VALOR;
    QString PIX, PIX_CHAVE, PIX_TIPO, PIX_PSP, SMARTTEF;
};
using FormasFechamento = QList<FormaFechamento>;

// ---- Offered forms --------------------------------------------------------------

// The customer's credit type as the closing uses it: a cash sale type
// (no credit price table) allows cheques only.
QString TipoCreditoEfetivo(const QString &sTipoCredito, bool bTabelaPrecoPrazo);
// Whether a form of type sTipo is offered for that credit type: cash, card,
// PIX and customer credit always; PR, CH and BO for their own credit type;
// all four instruments (PR, CH, BO, PC) for "PC".
bool FormaOferecida(const QString &sTipo, const QString &sTipoCredito);
// Keeps the forms whose type occurs in the sale type's FP_PERMITIDAS, as
// stored (an empty list, or one holding "TODOS" in any case, keeps all).
void FiltraFormasTipoVenda(FormasFechamento &formas, const QString &sFpPermitidas);
// A PIX form with a payment service provider (empty, "0" and "Nenhum": none).
bool UsaProvedorPix(const QString &sPixPsp);

// ---- Amounts ------------------------------------------------------------------------

// The amount of the (last) row with that code, or with 0 the sum of the rows
// of that type.
Currency TotalizaFormasPagamento(const FormasFechamento &formas, const QString &sTipo, int iCodFormaPagamento = 0);
Currency TotalRecebido(const FormasFechamento &formas);
// Still to pay: sale value - discount - received, never below 0.
Currency FaltaPagar(Currency cValorVenda, Currency cDesconto, Currency cRecebido);
// Change: received - (total - discount); negative while something is missing.
Currency Troco(const FormasFechamento &formas, Currency cTotalFechamento, Currency cDesconto);
// The change a cash payment may leave without a question: R$ 200,00, the
// largest banknote. More than that back means a note too many or a figure
// typed wrong (a CPF typed into the cash amount); no drawer holds it anyway.
Currency TrocoMaximoSemConfirmacao();
bool TrocoPedeConfirmacao(Currency cTroco);
// Ctrl+Enter: the row gets the gross sale value minus the other rows (the
// discount is not taken off).
void ColocaResto(FormasFechamento &formas, int linha, Currency cValorVenda);
// A payment already received (a paid PIX, an approved card) on its form: the
// form holds `cValor`, what it gained taken off the other rows in list order.
// `iCodFormaFixa`, when above 0, is a form holding another payment already
// received: nothing is taken off it. False when the form is not in the list.
bool PoeValorRecebido(FormasFechamento &formas, int iCodFormaPagamento, Currency cValor, int iCodFormaFixa = 0);

// ---- Confirmation -----------------------------------------------------------------

// What the confirmation learns from the rows with an amount, in list order.
struct ResumoFormas {
    Currency cValorDinheiro;                 // the amount of the last cash row
    Currency cTotalDinheiro, cTotalOutras;   // cash rows / all other rows
    Currency cSomaNaoCartao;                 // BO, PR, CH, DN and TI rows
    bool bAlcancouDevido = false;            // the running sum reached the amount due
    bool bExcessoSemDinheiro = false;        // a row after that, with no cash
    bool bTefEmUso = false;                  // a row with USA_TEF "S"
    bool bCartaoManual = false;              // a card row typed by hand
    bool bCartaoDebito = true;               // that card row is on the cash price table
    int iFormasCartao = 0;                   // card rows with an amount by TEF or by hand
    bool bSmartTef = false;                  // the TEF card row goes to SmartTEF
    Currency cValorCartaoTef, cValorCartaoManual;
    // The closing screen's public fields, each from the last matching row.
    bool bFormaPagamentoTef = false, bImprimirBoleta = false, bImprimirCarne = false, bImprimirPromissoria = false;
    int iCodFormaPagamentoBOLETA = 0, iCodFormaPagamentoCARNE = 0, iCodFormaPagamentoPROMISSORIA = 0,
        iCodFormaPagamentoCHEQUE = 0, iCodFormaPagamentoDINHEIRO = 0, iCodFormaPagamentoTICKET = 0,
        iCodFormaPagamentoCARTAOTef = 0, iCodFormaPagamentoCARTAOManual = 0, iFormaPagamentoCV = 0;
    QString sFormaPagamentoCV;
};
ResumoFormas ResumeFormas(const FormasFechamento &formas, Currency cDevido);

enum class RecusaFechamento { Nenhuma, TrocoMaiorQueDinheiro, FormasPagamento, TrocoNegativo, TotalCartoes, CartaoManualComOutro };

struct ConferenciaFechamento {
    RecusaFechamento recusa = RecusaFechamento::Nenhuma;
    QString mensagem;
    bool bAntesDaGaveta = false; // refused before the drawer opens
    bool bPrimeiraLinha = false; // the grid goes back to its first row
    Currency cTotalFechamento;   // the total the checks used
    Currency cTroco;             // the change of the amounts as they stand
    ResumoFormas resumo;
    bool aceita() const { return recusa == RecusaFechamento::Nenhuma; }
};

// The amount checks of a confirmation, in their order: the change may come
// only from cash; the amounts must reach the amount due without a surplus
// beside the cash, and the cash alone may not pay the sale beside another
// form; the cards may not pass the amount due. The change is worked out
// from the amounts as they stand (a total of 0 means the sale value).
ConferenciaFechamento ConfereFechamento(const FormasFechamento &formas, Currency cValorVenda,
                                        Currency cTotalFechamento, Currency cDesconto);

// ---- Discount ----------------------------------------------------------------------

enum class DecisaoDesconto { Permitido, PedeSenha, Recusado };
// Up to the first limit (inclusive) no authorization; below the second
// (strictly) by special password; refused from there on.
DecisaoDesconto DecideDesconto(Currency cPercentual, Currency cMaximo, Currency cMaximoGerencia);
// p % of the base, rounded to cents.
Currency DescontoDoPercentual(Currency cPercentual, Currency cBase);
// What a value is as a percentage of the base, with four decimals; the
// base must not be 0.
Currency PercentualDoValor(Currency cValor, Currency cBase);
// The cents of an amount (0 to 0,99), offered by the cents discount.
Currency CentavosDe(Currency cValor);
// Once a discount is set only the forms that grant it stay: rows with
// CONCEDER_DESCONTO "N" are dropped, the sale's form gets the net amount
// and every other row 0. False (rows untouched) when no row grants
// discounts ("S").
bool AplicaFormasComDesconto(FormasFechamento &formas, int iCodFormaPagamentoVenda, Currency cLiquido);

// The sale discount D spread over the items of its receipt. Every item but
// the last takes its amount x D / the gross total, rounded to cents with
// halves to even; the last takes what is left. No item takes more than it
// has after its own discount (`limite`), and the shares never add up to
// more than D: a share that would pass D is cut, and what the last item
// cannot hold goes to the items before it, from the last one up. The
// shares add up to D whenever the items can hold it.
struct ItemRateio {
    Currency cValor, cLimite;
};
QList<Currency> RateiaDescontoVenda(const QList<ItemRateio> &itens, Currency cDesconto, Currency cBruto);

// ---- Tax sum ---------------------------------------------------------------------------

struct ItemTributos {
    Currency cQuantidade, cValor, cPercTributos;
};
// Sum of item total x tax rate / 100, each rounded to four decimals; the
// item total truncated to cents when the register truncates.
Currency SomaTributos(const QList<ItemTributos> &itens, bool bTruncar);

// ---- Payments of the fiscal document ------------------------------------------------

// A payment row of the sale as its NFC-e lists it.
struct PagamentoDocumento {
    bool bDinheiro = false; // TIPO "DN": the change comes from it
    bool bProvedor = false; // a card or PIX, charged by a provider whose record keeps its amount
    Currency cValor;
};
// The amounts the document lists when the sale charged `cFora` beyond the
// document (the tab's fee and cover kept out of it, an imported quote's
// freight, insurance and other expenses): the payments then add up to vNF
// plus the change given. `cFora` comes off the cash first, down to the
// change the cash gave, then off the other forms, then off the cards and
// PIX, each in list order. A payment left with 0 carried nothing of the
// document.
QList<Currency> PagamentosDoDocumento(const QList<PagamentoDocumento> &pagamentos, Currency cFora, Currency cVNF);

// ---- Printouts of the closing -----------------------------------------------------------

enum class ImpressaoVenda { Nenhuma, Comprovante, Documento };
// The sale receipt or sale document a closed sale prints by the station's
// Paf_Ecf.ini settings (ImprimeEcf, ImprimeTodas, ModeloImprime): never
// after a TEF exchange of a fiscal sale; a fiscal sale of the register's own
// model only when every sale prints; ModeloImprime "1" or empty the receipt,
// "2" the document, anything else nothing.
ImpressaoVenda EscolheImpressaoVenda(bool bTefEmUso, int iModeloDocumento, int iModeloDocumentoCaixa,
                                     const QString &sImprimeEcf, const QString &sImprimeTodas,
                                     const QString &sModeloImprime);
