#pragma once
// The price of an item at the checkout: which two PRODUTO price columns the
// sale reads (price type, credit price table, wholesale customer), the unit
// price, the promotion (dated, weekday and hours, quantity with its minimum
// sale value and essential product) and the sale type's factor. A
// promotion never lowers the recorded unit price: it is a discount per
// unit. Pure rules, no database.
#include "platform/base/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

// ---- Price columns --------------------------------------------------------------

// The PRODUTO columns a price type may name; any other text is VALOR_PRO,
// so that no setting can put anything else into the product queries.
bool ColunaPrecoValida(const QString &coluna);
QString ColunaPrecoSegura(const QString &coluna);

struct ColunasPreco {
    QString p1 = QStringLiteral("VALOR_PRO");       // read as VALOR_PRO
    QString p2 = QStringLiteral("PRECO_PRAZO_PRO"); // read as PRECO_PRAZO_PRO
};

// From the sale's price type (PAF_TIPO_PRECO, or the cashier's choice when
// it is "PERGUNTAR") and second type (PAF_TIPO_PRECO2; "NENHUM" or empty:
// the first): on the credit price table a cash retail type reads the credit
// retail price in both; a wholesale customer reads the wholesale column of
// each.
ColunasPreco EscolheColunasPreco(const QString &tipo, const QString &tipo2, bool tabelaPrazo, bool atacado);

// ---- Price and promotions -----------------------------------------------------

// The product row as the sale's queries read it.
struct PrecoProduto {
    Currency valor;          // column P1 (VALOR_PRO)
    Currency precoPrazo;     // column P2 (PRECO_PRAZO_PRO)
    Currency promocao;       // PROMOCAO_PRO
    QDate terminoPromocao;   // DATA_TERMINO_PROMOCAO (invalid: none)
    QString diasSemana;      // DIA_SEMANA_PROMOCAO: "01" Sunday .. "07" Saturday
    QTime horaInicial;       // HORA_INICIAL_PROMOCAO (invalid: none)
    QTime horaFinal;         // HORA_FINAL_PROMOCAO (invalid: none)
};

// The quantity promotion of the product (PRODUTO_PROMOCAO_QTD), first row.
struct PromocaoQuantidade {
    bool existe = false;
    Currency valorPromocional;   // VR_VV_PP
    Currency valorMinimoVenda;   // VR_MIN_VENDA_PP (0: none)
    Currency quantidadeMinima;   // QTD_MIN_VENDA_PP (of the essential product)
    Currency quantidadeMaxima;   // QTD_MAX_VENDA_PP (per sale, 0: none)
    int produtoEssencial = 0;    // COD_PRO_ESSENCIAL_PP (0: none)
};

// An item already recorded in the sale (cancelled ones too).
struct ItemRegistrado {
    int codProduto = 0;
    Currency quantidade;
    bool promocao = false;
};

struct ContextoPreco {
    bool tabelaPrazo = false;  // the sale type uses the credit price table
    double fator = 1.0;        // the sale type's price factor
    QDateTime agora;           // promotions are judged at this moment
    Currency totalVenda;       // the sale total before this item
    Currency quantidade;       // the quantity typed for this item
    // The sale's items, when they have been read (a sale whose first item
    // is being entered has none).
    bool itensLidos = false;
    QList<ItemRegistrado> itens;
};

struct PrecoItem {
    Currency valorUnitario;     // recorded unit price (factor applied)
    Currency descontoPromocao;  // per unit, 0 without promotion
    Currency valorExibido;      // the price column shown in the price field
    bool promocao = false;
};

// The price and promotion of one item of product `codProduto`. A
// promotional price counts only between 0 and the regular price.
PrecoItem DecidePreco(int codProduto, const PrecoProduto &produto, const PromocaoQuantidade &qtd,
                      const ContextoPreco &ctx);

// Each promotion on its own (DecidePreco tries them in this order).
bool PromocaoDatada(const PrecoProduto &p, const QDate &hoje);
bool PromocaoDiaSemana(const PrecoProduto &p, const QDateTime &agora);
bool PromocaoQuantidadeConcedida(int codProduto, Currency valor, const PromocaoQuantidade &qtd,
                                 const ContextoPreco &ctx);
