#pragma once
// Sale persistence: the only writer of a sale's VENDAS, ITENS_VENDA,
// VENDAS_FORMAS_PAGAMENTO, MEIOS_PAGAMENTOS_ECF and VENDAS_NFCE_LOG rows.
// Every screen that sells opens the sale, writes its items, records the
// closing and closes the receipt through here; the NFC-e emission is in
// EmissaoNFCe.h.
//
// A sale survives a crash at any step: each step is committed on its own,
// the closing (totals, payment forms, payment means) is one transaction
// that may be repeated without writing anything twice, and an NFC-e sale
// whose closing was recorded carries VENDAS.NFCE_ETAPA until its receipt is
// settled, so the next start completes it (ConcluiVendasPendentes).
#include "platform/base/Currency.h"
#include "platform/os/EspacoEmDisco.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

// ---- State of the sale screen that these routines use ------------------------
extern int iCodVendaAtual;                 // the sale being sold (0: none)
extern QDateTime dDataHoraInicioVenda;     // when the current sale was opened
// Freight, insurance and other expenses of an imported budget.
extern Currency cValorFreteOrcamento, cValorSeguroOrcamento, cOutrasDespesasOrcamento;
// The closing screen rebuilds its payment list after an NFC-e that failed.
extern std::function<void()> ReconstroiFormasPagamento;

// The tightest free room among the disks a sale writes to: the data folder,
// the embedded databases' folders and the engine's lock folder.
pdv::os::EspacoLivre EspacoDaVenda();
// Empty while they hold more than the minimum; else why a sale's write is
// refused. Every step below asks it before the engine: under the minimum
// nothing is written (no item, no opening, no closing) and the sale stays
// open as it stands.
QString SemEspacoParaGravarVenda();

// Opens the sale row (SP_INICIA_VENDA) and returns its code; with an
// existing sale code only its receipt numbers are updated and the same code
// returned. 0 after an error (shown).
int IniciaVenda(int COO, int CCF, int CER, int iCodCliente, int iCodVendedor, int iCodTipoVenda, int iCancelada,
                int iCodVendaExistente, const QString &sInformacaoAdicional);

// A sale opened with every item at once, as a document brought into the
// sale is: the sale's row (IniciaVenda's), its items and what `junto`
// writes in the same transaction go in one commit, so the sale exists with
// all of them or not at all. The code of the sale; 0 after an error (shown,
// unless the connection went: the wait for the server says that).
struct AberturaVenda {
    int COO = 0, CCF = 0, CER = 0;
    int iCodCliente = 0, iCodVendedor = 0, iCodTipoVenda = 0, iCancelada = 0;
    // An open row of this register left without items (0: a new row).
    int iCodVendaExistente = 0;
    QString sInformacaoAdicional;
    // The existing row takes this header (customer, salesperson, sale type).
    bool bCabecalhoNovo = false;
};
struct ItemNovoVenda {
    int iCodProduto = 0, iOrdem = 0, iCodVendedor = 0;
    bool bCancelado = false;
    Currency cQuantidade, cPreco;
    Currency cDesconto; // an amount
    bool bPromocao = false;
    int iCodGrade = 0, iCodCor = 0, iCodTamanho = 0, iCodGrupoIcms = 0;
    QString sInformacoesProduto;
    QString sDescricao; // for the message of an item refused
};
namespace pdv::db {
class Transaction;
}
int GravaVendaInteira(const AberturaVenda &a, const QList<ItemNovoVenda> &itens,
                      const std::function<void(int iCodVenda, pdv::db::Transaction &tr)> &junto = {});

// Writes one item row. A discount kind "$" is an amount, anything else a
// percentage of quantity x price. Errors are shown; false then, and no row
// was written.
bool GravaItemVenda(int iCodVenda, int iCodProduto, int iOrdem, int iCodVendedor, int iCancelado,
                    int iVendaCancelada, Currency cQuantidade, Currency cPreco, Currency cDesconto,
                    const QString &sTipoDesconto, bool bPromocao, int iCodGrade, int iCodCor, int iCodTamanho,
                    int iCodGrupoIcms, const QString &sInformacoesProduto);

// Discount, total and the receipt's customer (name 40, document 18
// characters). Errors are shown.
void AtualizaVendaCupom(int iCodVenda, const QString &sNome, const QString &sDocumento, Currency cDesconto,
                        Currency cTotal);

QString RetornaCodigoVenda();

// One payment means of the current sale's receipt (the text cut to 15
// characters), dated with the sale's day. Errors are shown.
void LancaMeioPagamento(int COO, int CCF, Currency cValor, const QString &sMeio);
void GravaMeioPagamentoEcf(int COO, int CCF, Currency cValor, const QString &sMeio);

// The whole closing of a sale in one transaction: discount, total and the
// receipt's customer, the payment-form rows (the change row "TR" among
// them), and the payment means unless the receipt is non-fiscal. Repeating
// it rewrites the same rows. For an NFC-e it also marks the receipt as due
// (NFCE_ETAPA), so a closing recorded before a crash is completed at the
// next start. False after an error (shown); nothing is then written.
struct FormaPagamentoVenda {
    int iCodForma = 0;
    Currency cValor;
    QString sPixTxID, sPixQRCode, sPixE2E;
    Currency cPixValorRecebido;
};
struct MeioPagamentoVenda {
    QString sMeio;
    Currency cValor;
};
struct FechamentoVenda {
    int iCodVenda = 0;
    int iModelo = 0; // 7 NFC-e, 99 non-fiscal
    int COO = 0, CCF = 0;
    QString sNomeCliente, sDocumentoCliente;
    Currency cDesconto, cTotal;
    QList<FormaPagamentoVenda> formas;
    QList<MeioPagamentoVenda> meios;
    // False when another step closes the receipt (the file-exchange TEF
    // after its exchange): the NFC-e is then not marked as due here.
    bool bReciboDevido = true;
};
//
// The closing is recorded with the register periods (ABRE_FECHA_CAIXA) held
// for protected read: the register's closing waits for it, and a sale is
// never recorded on a period already closed. When another station closed
// that period, the sale moves to the period this station opened since (it
// happens then), else it is refused with MSG_CAIXA_FECHADO and the station's
// period is taken as closed.
bool GravaFechamentoVenda(const FechamentoVenda &f);
inline const QString MSG_CAIXA_FECHADO = QStringLiteral(
    "O caixa desta venda (ID_CAIXA %1) foi fechado em outra estação.\r"
    "A venda não foi gravada: abra o caixa e feche a venda novamente.");

// Closes the current sale's receipt by the document model: 7 emits the
// NFC-e (true when it was NOT emitted), 99 prints the non-fiscal receipt
// when Paf_Ecf.ini asks for it.
bool FechaCupomFiscal(int iModelo);
