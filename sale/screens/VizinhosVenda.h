#pragma once
// The screens of other areas that the sale screen opens: the product
// look-up, the price change, the product-not-registered alert, the price
// type and payment form choices, the additional information, the
// salesperson look-up, the customer choice, the start-of-sale screen and
// the closing screen. Each area sets its entry when the program is
// installed (app/Programa.cpp); an entry nobody set answers as a user who
// chose nothing, after recording the call (ChamadasVizinhosVenda), so that
// the sale goes on and tests see what was asked.
#include "core/data/Modulos.h"
#include "platform/base/Currency.h"

#include <QString>

#include <functional>

class QWidget;

// What the product look-up captured for the sale screen (its capture mode 0).
struct ProdutoCapturado {
    int codProduto = 0;
    QString codigoBarra;   // CODIGO_BARRA_PRO (empty: "Produto sem Código de Barras")
    QString descricao;     // DESC_CUPOM
    Currency preco;        // the price column of the sale's table
};

// What the price change screen is opened with, for a product sold at 0.
struct ProdutoSemPreco {
    int codProduto = 0;
    QString descricao, codigoBarra, ncm;
};

// The customer the choice handed over, with what it sets on the sale.
struct ClienteVenda {
    int iCodCliente = 0;
    QString sNome;
    int iCodTipoVenda = 0;      // 0: the sale keeps its type
    QString sNomeTipoVenda;
    bool bPrecoAtacado = false;
    bool bControlarLimite = false;
    Currency cLimiteDisponivel;
    QString sTipoCredito;
    Currency cDescontoConvenio;
};

// What the closing screen is opened with (F5).
struct PedidoFechamento {
    int iCodVenda = 0;
    Currency cTotalVenda;       // items less their discounts
    Currency cValorVenda;       // with an imported budget's freight, insurance and other expenses
    bool bDescontoTotal = false; // PARAMETROS.DESCONTO_TOTAL_VENDA
    int iModeloDocumento = 0;
    int iCodCliente = 0;
    QString sCodVendedor;       // the salesperson field
    QString sNomeVendedor;      // and the name beside it
};

// The service fee and cover a tab's sale adds, as the table-service screen
// holds them: its check boxes, its percentage and cover per person, and the
// caption of its people button.
struct TaxasDaMesa {
    bool bTaxaServico = false;    // chkTaxaGorjeta ticked
    Currency cTaxaServico;        // percentage
    bool bTaxaCover = false;      // chkTaxaCover ticked
    bool bPessoasVisivel = false; // btnPessoas shown
    QString sPessoas;             // btnPessoas caption (its digits are the people)
    Currency cTaxaCover;          // per person
};

// One product of a product board of the sale screen (a row of
// CONFIG_PRODUTOS_MESA), for the product-button frame of the table screens.
struct BotaoQuadro {
    int iCodProduto = 0;   // COD_PRO
    int iOrdem = 0;        // ORDEM: the frame's Tag
    QString sDescricao;    // DESCRICAO: the button's caption
    QString sCor;          // COR: a colour name ("clYellow")
    Currency cQuantInicial, cQuantMult; // QTD_INICIAL, QTD_MULT
    int iTamanhoFonte = 8;
    // 0 normal, 1 small (no quantity), 2 large (no quantity, iAlturaBotao high)
    int iTamanho = 0;
    int iAlturaBotao = 35;
    // What a click does (iTela = 1): types the product into the sale screen,
    // with the button's quantity when it shows one.
    std::function<void(Currency cQuantidade, bool bComQuantidade)> Digita;
};

struct VizinhosVenda {
    // Product look-up: `modo` 0 from F2, 100 for a code that was not found
    // (`texto` is that code, searched by name). True when a product was captured.
    std::function<bool(QWidget *pai, int modo, const QString &texto, ProdutoCapturado &capturado)> ConsultaProduto;
    std::function<void(QWidget *pai, const ProdutoSemPreco &produto)> AlteraPreco;
    std::function<void(QWidget *pai, const QString &codigo)> ProdutoNaoCadastrado;
    // Price type for "PERGUNTAR": the PRODUTO column chosen (empty: none).
    std::function<QString(QWidget *pai)> EscolheTipoPreco;
    // Payment form and price table before the first item (sets
    // bTabelaPrecoPrazo and iCodFormaPagamentoVenda).
    std::function<void(QWidget *pai)> EscolheFormaPagamento;
    // Additional receipt information; true when confirmed (`texto` then holds it).
    std::function<bool(QWidget *pai, QString &texto)> InformacoesAdicionais;
    // Salesperson look-up; true when one was captured.
    std::function<bool(QWidget *pai, int &codigo, QString &nome)> ConsultaVendedor;
    // Customer choice (F4), starting from the sale's customer; true when one was chosen.
    std::function<bool(QWidget *pai, int iCodCliente, ClienteVenda &cliente)> SelecionaCliente;
    // The same by RFID card (PARAMETROS.PDV_CONSCLI_RFID not "N").
    std::function<bool(QWidget *pai, int iCodCliente, ClienteVenda &cliente)> SelecionaClienteRFID;
    // The price check (Alt+P), modal.
    std::function<void(QWidget *pai)> ConsultaPreco;
    // The product-button frame of a product board; it belongs to `pai`.
    std::function<QWidget *(QWidget *pai, const BotaoQuadro &botao)> CriaBotaoProduto;
    // The start-of-sale screen shown before a new sale (CAIXA.PAF_EXIBIR_POPUP).
    std::function<void(QWidget *pai)> IniciaVendaPopUp;
    // The loyalty programme at the end of a sale (F5), with the sale's value
    // as text ("0.00"); true when it identified the customer (`iCodCliente`,
    // `sNome`), who then is the sale's customer.
    std::function<bool(QWidget *pai, const QString &valorVenda, int &iCodCliente, QString &sNome)> ProgramaFidelidade;
    // The closing screen; true when the sale was recorded and closed (the
    // sale screen then clears for the next sale), false when it was left.
    std::function<bool(QWidget *pai, const PedidoFechamento &pedido)> FechaVenda;
    // The customer's situation for an imported budget; true when the
    // customer is blocked (and was not released there).
    std::function<bool(QWidget *pai, int iCodCliente)> SituacaoCliente;
    // The table screens: the fee and cover of the tab being sold; the screen
    // of the sale screen's Tag (1 tables, 2 table service) clearing itself;
    // the tab's kitchen orders not yet printed.
    std::function<TaxasDaMesa(QWidget *pai)> TaxasMesa;
    std::function<void(QWidget *pai, int tag)> LimpaTelaMesa;
    std::function<void(QWidget *pai, int iCodConta)> EmitePedidoMesa;
};

// The entries in use (areas set theirs; tests replace them).
VizinhosVenda &Vizinhos();
// Back to no entries at all (every call goes to the stand-ins).
void ReiniciaVizinhosVenda();
// Calls that reached a stand-in, one "Name(args)" line each.
RegistroChamadas &ChamadasVizinhosVenda();

// The calls the sale screen makes: the area's entry, or the stand-in.
bool ConsultaProdutoVenda(QWidget *pai, int modo, const QString &texto, ProdutoCapturado &capturado);
void AlteraPrecoVenda(QWidget *pai, const ProdutoSemPreco &produto);
void ProdutoNaoCadastradoVenda(QWidget *pai, const QString &codigo);
QString EscolheTipoPrecoVenda(QWidget *pai);
void EscolheFormaPagamentoVenda(QWidget *pai);
bool InformacoesAdicionaisVenda(QWidget *pai, QString &texto);
bool ConsultaVendedorVenda(QWidget *pai, int &codigo, QString &nome);
bool SelecionaClienteVenda(QWidget *pai, int iCodCliente, ClienteVenda &cliente);
bool SelecionaClienteRFIDVenda(QWidget *pai, int iCodCliente, ClienteVenda &cliente);
void ConsultaPrecoVenda(QWidget *pai);
// Without the table screens' frame: a plain button with the product's
// caption and colour that types the product without a quantity.
QWidget *CriaBotaoProdutoVenda(QWidget *pai, const BotaoQuadro &botao);
void IniciaVendaPopUpVenda(QWidget *pai);
bool ProgramaFidelidadeVenda(QWidget *pai, const QString &valorVenda, int &iCodCliente, QString &sNome);
bool FechaVendaVenda(QWidget *pai, const PedidoFechamento &pedido);
bool SituacaoClienteVenda(QWidget *pai, int iCodCliente);
TaxasDaMesa TaxasMesaVenda(QWidget *pai);
void LimpaTelaMesaVenda(QWidget *pai, int tag);
void EmitePedidoMesaVenda(QWidget *pai, int iCodConta);
