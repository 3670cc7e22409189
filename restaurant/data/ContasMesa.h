#pragma once
// The restaurant's tabs on the shop's server database: CONTA_CLIENTE (one
// row per table, counter tab, delivery order or self-service comanda) and
// ITENS_CONTA_CLIENTE (its lines). Several stations share them, so:
// - a number has at most one open tab: opening one that another station
//   opened a moment before hands back that station's tab;
// - each line gets its own number within its tab, also when two stations
//   add lines at the same moment;
// - queue positions of the kitchen are drawn from the database.
//
// Every call runs on the transaction given (its connection is the one it
// belongs to) and leaves commit or rollback to the caller, so that a screen
// keeps its steps short and a multi-step change is one transaction.
#include "platform/base/Currency.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

// A tab with its customer's name.
struct ContaCliente {
    int codigo = 0;
    int conta = 0;
    QDate dataAbertura;
    QTime horaAbertura;
    QDate dataFechamento;
    QTime horaFechamento;
    int status = 0;
    Currency total;
    int codCaixa = 0;
    int codEmpresa = 0;
    int codCliente = 0;    // 0: none
    QString tipoDelivery;  // E, R, M, C
    QString observacao;
    int qtdPessoa = 0;
    int contaOrigem = 0;
    int coo = 0;
    int cer = 0;
    int cooVenda = 0;
    int codVenda = 0;
    QString nomeCliente;
};

// What the board needs of each open tab.
struct ContaAberta {
    int codigo = 0;
    int conta = 0;
    Currency total;
};

// One line of a tab, with its product and waiter.
struct ItemConta {
    int codigo = 0;
    int ordem = 0;
    int ordemGeral = 0;
    int codProduto = 0;
    int codProdutoRel = 0;
    int codVendedor = 0;
    int codEmpresa = 0;
    Currency quant;
    Currency valor;
    bool cancelado = false;
    QString observacao;
    bool impresso = false;
    int contaOrigem = 0;
    int producaoStatus = 0;
    QString nomeProduto;
    QString descCupom;
    QString obsProduto;   // PRODUTO.OBS: the product's options
    QString nomeVendedor;

    Currency total() const;      // CALC_TOTAL
    QString descricao() const;   // CALC_DESCRICAO
};

// A tab to open.
struct NovaConta {
    QDate data;
    QTime hora;
    int conta = 0;
    int codCaixa = 0;
    int codEmpresa = 0;
    // The table service screen's procedure also stores these.
    bool comCliente = false;  // false: SP_INSERT_CONTA_CLIENTE
    int codCliente = 0;       // 0: null
    QString tipoDelivery;
    QString observacao;
};

// A line to add.
struct NovoItem {
    int codigo = 0;           // the tab
    int codProduto = 0;
    int codVendedor = 0;
    Currency quant;
    Currency valor;
    int codEmpresa = 0;
    // The table service screen also writes these; the other screens leave
    // them out of the insert.
    bool completo = false;
    QString observacao;
    int ordemGeral = 0;
    int codProdutoRel = 0;
    // The simple table screen writes the note only.
    bool comObservacao = false;
};

// ---- Tabs ------------------------------------------------------------------------------

// CODIGO of the open tab of a number, 0 when none (any company, any date).
int MesaAberta(pdv::db::Transaction &tr, int conta);
// The tab with its customer's name; nullopt when the code does not exist.
std::optional<ContaCliente> LeConta(pdv::db::Transaction &tr, int codigo);
// The open tab of a number; nullopt when none is open.
std::optional<ContaCliente> LeContaAberta(pdv::db::Transaction &tr, int conta);
// Every open tab, by number.
QList<ContaAberta> ContasAbertas(pdv::db::Transaction &tr);

// Opens a tab and returns its CODIGO. When another station opened the same
// number first (the database allows one open tab per number), that tab is
// returned instead and `criada` is false.
int AbreConta(pdv::db::Transaction &tr, const NovaConta &nova, bool *criada = nullptr);

// STATUS 1 for an open tab, without a sale; false when it was not open.
bool FechaConta(pdv::db::Transaction &tr, int codigo);
void GravaTotal(pdv::db::Transaction &tr, int codigo, Currency total);
void GravaPessoas(pdv::db::Transaction &tr, int codigo, int pessoas);
// The text check stamps the sale in progress and the register that printed it.
void CarimbaConferencia(pdv::db::Transaction &tr, int codigo, int coo, int codCaixa);
void GravaCaixaConta(pdv::db::Transaction &tr, int codigo, int codCaixa);
QString LeObservacaoConta(pdv::db::Transaction &tr, int codigo);
void GravaObservacaoConta(pdv::db::Transaction &tr, int codigo, const QString &observacao);

// Next delivery number: the highest open one above 3000 plus 1, 3001 when none.
int ProximaEntrega(pdv::db::Transaction &tr);
// The day's highest comanda number (any tab of the company opened that day)
// plus 1; with `crescente` false the day's lowest minus 1, so a proposal
// never names a comanda in use. 1 or -1 when the day has none.
int SequenciaComanda(pdv::db::Transaction &tr, const QDate &data, int codEmpresa, bool crescente);

// ---- Lines -----------------------------------------------------------------------------

// The tab's highest ORDEM plus 1 (1 for the first line).
int ProximaOrdem(pdv::db::Transaction &tr, int codigo);
// A new position in the kitchen queue, above every position given so far.
int BuscaOrdemGeral(pdv::db::Transaction &tr);
// Adds the line and returns its ORDEM: the next number of the tab, taken
// again when another station took it first.
int InsereItem(pdv::db::Transaction &tr, const NovoItem &item);
void CancelaItem(pdv::db::Transaction &tr, int codigo, int ordem);
void GravaObservacaoItem(pdv::db::Transaction &tr, int codigo, int ordem, int codProduto, const QString &obs);

enum class FiltroItens { Todos, Ativos, NaoImpressos };
// The tab's lines in ORDEM order.
QList<ItemConta> ItensConta(pdv::db::Transaction &tr, int codigo, FiltroItens filtro = FiltroItens::Todos);
// Sum of the item totals of the non-cancelled lines.
Currency SomaItens(const QList<ItemConta> &itens);
// Recomputes TOTAL from the lines (0 changes nothing); returns it.
Currency AtualizaTotalConta(pdv::db::Transaction &tr, int codigo);

// Marks a line's kitchen order printed. False when it was printed already
// (by another station), so the caller does not print it twice.
bool ReservaImpressao(pdv::db::Transaction &tr, int codigo, int ordem);

// ---- Transfer and join ----------------------------------------------------------------------

// The whole tab moves to another number: CONTA := destino, CONTA_ORIGEM :=
// origem on the tab and on every line. The destination must be free.
void TransfereConta(pdv::db::Transaction &tr, int codigo, int destino, int origem);
// Moves every line of tab `velho` to the end of tab `novo`
// (SP_JUNTA_CONTAS_CLIENTES); the old tab row stays as it was.
void JuntaContas(pdv::db::Transaction &tr, int novo, int velho);
void ApagaConta(pdv::db::Transaction &tr, int codigo);
