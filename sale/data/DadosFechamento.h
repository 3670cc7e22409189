#pragma once
// What the sale closing reads and writes beside the sale records of UECF:
// the payment forms of the register, the sale type's allowed forms, the
// items that refuse cards or the receipt, the items' tax rates, whether the
// sale's fiscal document already exists, and the customer-credit movement
// the sale paid with (VENDAS.COD_CREDITO of the server's copy).
//
// Reads run in read-only transactions of their own; errors reach the caller
// unless a function says otherwise.
#include "sale/rules/RegrasFechamento.h"

#include <QList>
#include <QString>

// The register's payment forms that the checkout uses (USAR_PAF_ECF "S"),
// the change form left out, in code order, texts trimmed. The rows read
// before an error stay in `formas`; the error reaches the caller.
void LeFormasFechamento(int iCodCaixa, int iCodEmpresa, FormasFechamento &formas);

// TIPO_VENDA.FP_PERMITIDAS of the sale type, as stored ("" when none).
QString FormasPermitidasTipoVenda(int iCodTipoVenda);

// The sale's items that are not cancelled, in their order, with their
// product's blocks.
struct ItemBloqueioVenda {
    QString sDescricaoCupom;
    bool bBloqueiaCartao = false; // PRODUTO.BLOQUEIA_VENDA_CARTAO_PAF
    bool bBloqueiaCupom = false;  // PRODUTO.BLOQUEIA_VENDA_CUPOM
};
QList<ItemBloqueioVenda> ItensBloqueioVenda(int iCodVenda);

// Quantity, price and tax rate of the sale's active items.
QList<ItemTributos> ItensTributosVenda(int iCodVenda);

// True once the sale's fiscal document was built (it has its NFC-e
// number): its payments are those of the document and are kept.
bool DocumentoFiscalMontado(int iCodVenda);

// The customer-credit movement recorded for the sale (0: none).
int CreditoLancadoVenda(int iCodVenda);
// Stores it on the server's copy of the sale; false after the message
// "Erro ao atualizar o Vendas" (rolled back).
bool GravaCreditoVenda(int iCodVenda, int iCodCredDeb);
