#pragma once
// Documents prepared elsewhere in the shop that a sale brings in as a whole:
// pre-sales (PRE_VENDA), budgets (ORCAMENTO, the "DAV"), service orders
// (ORDEM_SERVICO) and customer tabs (CONTA_CLIENTE). They live in the shop's
// server database; the sale they become lives in the register's database.
//
// The budget is known to the cashier by its printed number SEQUENCIA_DAV and
// to the database by CODIGO: it is looked up once by its number and named by
// CODIGO everywhere after (VENDAS.COD_DAV holds CODIGO).
//
// While its sale is open a document belongs to one station. A budget is
// taken by moving it from "sent to the register" (2) to "sold" (1) in one
// statement, so of two stations only one can; a pre-sale, a service order or
// a typed tab is held by a row lock of a transaction of the station's own,
// kept until the sale is closed (the document's status is written in it) or
// cancelled. A station that stops without closing lets go of that lock with
// its connection, so nothing stays held.
//
// Reads raise the database's errors; the status updates show their own
// message ("Erro ao ...") and answer false.
#include "platform/base/Currency.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace pdv::db {
class Database;
class Transaction;
}

// One item of a document as the sale registers it.
struct ItemImportado {
    int iOrdem = 0;
    int iCodProduto = 0;
    bool bProdutoCadastrado = false; // the product row exists
    QString sCodigoBarra;            // CODIGO_BARRA_PRO
    QString sDescricao;              // DESC_CUPOM
    QString sUnidade;                // the first two characters of the unit's description, trimmed
    Currency cValor, cQuantidade;
    Currency cDesconto;              // an amount
    int iGrupoIcms = 0;              // ICMS_CF_EST
    bool bPromocao = false;          // PRODUTO_PROMOCAO "S"
    bool bCancelado = false;
    // Budget items only.
    int iCodGrade = 0, iCodCor = 0, iCodTamanho = 0;
    // A budget item's INFORMACOES_PRODUTO, a tab line's OBSERVACAO.
    QString sInformacoes;
    // Service-order and tab items: the salesperson (0 when none).
    int iCodVendedor = 0;
};

struct PreVendaImportada {
    int iCodigo = 0;                 // COD_PRE
    qint64 iNumero = 0;              // SEQUENCIA_PAF, printed on the receipt
    int iCodCliente = 0, iCodTipoVenda = 0;
    QString sCodVendedor;
    Currency cDesconto;              // DESCONTO_PRE
    int iParcelas = 0, iDiasPrimeiraParcela = 0; // the sale type's QTDPARCELAS_TPV, DIASPRIPARC_TPV
};

// Budget status values.
enum StatusOrcamento { OrcamentoAberto = 0, OrcamentoVendido = 1, OrcamentoNoCaixa = 2, OrcamentoCancelado = 3 };

struct OrcamentoImportado {
    int iCodigo = 0;                 // CODIGO
    qint64 iSequencia = 0;           // SEQUENCIA_DAV, the printed number
    int iCodCliente = 0, iCodTipoVenda = 0;
    QString sCodVendedor;
    int iStatus = 0;
    int iParcelas = 0, iDiasPrimeiraParcela = 0;
    QDate dData;
    int iQtdImpressao = 0;
    QString sNomeCliente, sEnderecoCliente, sInfCompl;
    Currency cFrete, cSeguro, cOutrasDespesas;
    // ACAO of the latest conference event (11 or 12), 0 without one.
    int iAcaoConferencia = 0;
};

struct OrdemServicoImportada {
    int iCodigo = 0;
    qint64 iNumero = 0;              // SEQUENCIA_DAV
    int iCodCliente = 0, iCodTipoVenda = 0;
    int iParcelas = 0, iDiasPrimeiraParcela = 0;
};

struct ContaClienteImportada {
    int iCodigo = 0;
    int iConta = 0;
    int iCodCliente = 0;
};

// The document's sale type sells on instalments (its payment form is then the
// promissory note): more than one instalment, or one that falls due later.
// A single instalment due at once is a cash sale.
inline bool VendaParcelada(int iParcelas, int iDiasPrimeiraParcela)
{
    return iParcelas > 1 || (iParcelas == 1 && iDiasPrimeiraParcela > 0);
}

struct ItemEntregaOrcamento {
    int iCodProduto = 0;
    Currency cQuantidade;            // QUANT_UNT
};

// ---- Reading (the server database; errors reach the caller) --------------------

// An open pre-sale (STATUS_PRE 0) by its closing password.
std::optional<PreVendaImportada> LePreVenda(pdv::db::Database &servidor, const QString &sSenha);
// A budget by its printed number, whatever its status; by its CODIGO.
std::optional<OrcamentoImportado> LeOrcamento(pdv::db::Database &servidor, int iSequencia);
std::optional<OrcamentoImportado> LeOrcamentoPorCodigo(pdv::db::Database &servidor, int iCodigo);
// An open service order (not closed, not transferred) by its number; by its CODIGO.
std::optional<OrdemServicoImportada> LeOrdemServico(pdv::db::Database &servidor, int iSequencia);
std::optional<OrdemServicoImportada> LeOrdemServicoPorCodigo(pdv::db::Database &servidor, int iCodigo);
// An open tab (STATUS 0) by its number.
std::optional<ContaClienteImportada> LeContaCliente(pdv::db::Database &servidor, int iConta);

// The items in ORDEM order: every item of a pre-sale, service order or tab
// (cancelled ones included), the budget's items that are not cancelled.
QList<ItemImportado> LeItensPreVenda(pdv::db::Database &servidor, int iCodPre);
QList<ItemImportado> LeItensOrcamento(pdv::db::Database &servidor, int iCodigo);
QList<ItemImportado> LeItensOrdemServico(pdv::db::Database &servidor, int iCodigo);
QList<ItemImportado> LeItensContaCliente(pdv::db::Database &servidor, int iCodigo);
// The budget's delivery rows, by product.
QList<ItemEntregaOrcamento> LeItensEntregaOrcamento(pdv::db::Database &servidor, int iCodigo);

// The sale of the register's database made from the budget (COD_DAV =
// CODIGO) that is not cancelled; 0 when none.
int VendaDoOrcamento(pdv::db::Database &caixa, int iCodOrcamento);

// ---- Taking a document for the station's sale ------------------------------------

enum class TipoDocumento { PreVenda, Orcamento, OrdemServico, ContaCliente };

enum class Reserva {
    Tomada,       // the sale has it
    EmOutroCaixa, // another station has it (or took it first)
};

// A station's hold on the document of its sale. A budget is taken by
// moving it from status 2 to 1 with the station's name (committed at once,
// nothing stays held); the other kinds must still be open and are held until
// Libera or a status update of the same document commits. Errors other than
// another station's hold reach the caller.
class RetencaoDocumento {
public:
    RetencaoDocumento();
    ~RetencaoDocumento();
    RetencaoDocumento(const RetencaoDocumento &) = delete;
    RetencaoDocumento &operator=(const RetencaoDocumento &) = delete;

    Reserva Toma(pdv::db::Database &servidor, TipoDocumento tipo, int iCodigo, const QString &sComputador);
    // Lets go of the held document, if any (its status stays as it was).
    void Libera();
    // The transaction holding that document, or none.
    pdv::db::Transaction *Transacao(TipoDocumento tipo, int iCodigo) const;
    // The hold ended with the transaction (committed or rolled back).
    void Encerrada();

private:
    std::unique_ptr<pdv::db::Transaction> m_tr;
    TipoDocumento m_tipo = TipoDocumento::PreVenda;
    int m_iCodigo = 0;
};

// This station's hold, which the status updates below use.
RetencaoDocumento &RetencaoEstacao();
inline Reserva ReservaDocumento(pdv::db::Database &servidor, TipoDocumento tipo, int iCodigo, const QString &sComputador)
{
    return RetencaoEstacao().Toma(servidor, tipo, iCodigo, sComputador);
}
inline void LiberaReserva()
{
    RetencaoEstacao().Libera();
}

// ---- Status updates (the server database) -----------------------------------------
// Each runs in the hold's transaction when the document is held (and so
// ends the hold), otherwise in a transaction of its own; false after the
// message.

// STATUS_PRE: 1 sold, 2 sale cancelled. "Erro ao atualizar a pré-venda".
bool AtualizaStatusPreVenda(int iCodPre, int iStatus);
// Closes the service order with the sale's receipt number. "Erro ao atualizar a OS".
bool FechaOrdemServico(int iCodigo, int iCoo, const QDate &dData);
// A tab closed (1), closed with nothing sold (2) or given back open (0;
// the closing columns are emptied then). "Erro ao atualizar a Conta do Cliente".
struct FechamentoConta {
    int iStatus = 1;
    int iCodVenda = 0, iCoo = 0;
    QDateTime dhFechamento;
    Currency cTaxaServico;   // the fee amount
    Currency cTaxaCover;     // per person
};
bool AtualizaStatusContaCliente(int iCodigo, const FechamentoConta &f);
// A budget sold (1: with the sale's code and receipt number, the budget's
// own stock-exit documents cancelled) or given back to the register (2: the
// sale links emptied; only while it is still this station's and this sale's
// or no sale's). Then VENDAS.COD_DAV of the sale in the register's database
// (CODIGO for 1, empty for 2). Messages "Erro ao atualizar o Orçamento" and
// "Erro ao atualizar o Orçamento1".
bool AtualizaStatusOrcamento(int iCodigo, int iStatus, int iCodVenda, int iCoo, const QString &sComputador);

// ---- What an imported sale writes with its items ---------------------------------------
// In the sale's own transaction (GravaVendaInteira), so the sale never
// exists without them. Errors reach the caller.

// The documents the sale was made from: VENDAS.COD_DAV (the budget's
// CODIGO) and VENDAS.COD_OS (the service order's).
void EscreveDocumentoDaVenda(pdv::db::Transaction &tr, int iCodVenda, int iCodOrcamento, int iCodOrdemServico);

// The budget's delivery rows as the sale's stock-exit document, replacing
// any the sale had (nothing when there are none).
struct SaidaEstoqueVenda {
    int iCodVenda = 0;
    int iCodCliente = 0, iCodEmpresa = 0, iCodES = 0;
    QDate dData;
};
void EscreveSaidaEstoqueOrcamento(pdv::db::Transaction &tr, const SaidaEstoqueVenda &s,
                                  const QList<ItemEntregaOrcamento> &itens);

// A tab's VENDAS.TAXA_GORJETA, TAXA_COVER and the salesperson (0 keeps the sale's).
void EscreveTaxasVenda(pdv::db::Transaction &tr, int iCodVenda, Currency cTaxaServico, Currency cTaxaCoverTotal,
                       int iCodVendedor);

// ---- Budgets a station took and did not sell -------------------------------------------

// The budgets this station took (status 1 with its name) that no sale
// links yet: the station or its connection went between the take and the
// sale's commit, or before the link. One whose sale the register's
// database holds (not cancelled) gets the link; any other goes back to the
// register (status 2). What was done; errors reach the caller (what is left
// is done at the next call).
struct OrcamentoAcertado {
    int iCodigo = 0;
    qint64 iSequencia = 0;
    int iCodVenda = 0; // 0: given back
};
QList<OrcamentoAcertado> AcertaOrcamentosTomados(pdv::db::Database &servidor, pdv::db::Database &caixa,
                                                 const QString &sComputador);
