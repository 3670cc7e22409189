#pragma once
// The product a code stands for at the checkout, read from the register's
// database in read-only transactions: the product's bar code, a scale label
// (unless some product has the whole code as its bar code), the product
// code (when the station searches by code), a package bar code. Also the
// product's quantity promotion and the register's tax index of its group.
// Used by the sale screen and by the price check.
#include "sale/rules/RegrasCodigo.h"
#include "sale/rules/RegrasPreco.h"

#include "platform/base/Currency.h"

#include <QDate>
#include <QString>
#include <QTime>

// Paf_Ecf.ini [Configuracoes] of the station, read at every use:
// ConsultaPorCodigo "S" (digit-only codes are product codes) and
// VendaEstoqueNegativo "S" ("code-price" entry and stock-count mode).
bool ConsultaPorCodigoEstacao();
bool VendaEstoqueNegativoEstacao();

// The station's settings for reading codes.
struct ConfigCodigo {
    int tamanhoCodigoBalanca = 0;  // PARAMETROS.TAMANHO_CODIGO_BALANCA
    int precoPesoBalanca = 0;      // PARAMETROS.PRECO_PESO_BALANCA
    bool consultaPorCodigo = false; // Paf_Ecf.ini ConsultaPorCodigo "S"
};

struct ProdutoEncontrado {
    bool encontrado = false;
    int codProduto = 0;
    QString ncm, cest, descricao, codigoBarra;
    QString unidade;                  // UNIDADE_MEDIDA.DESCRICAO, trimmed
    PrecoProduto preco;
    bool permiteAlterarPreco = false; // PERMITE_ALTERAR_PRECO_PDV "S"
    int grupoIcms = 0;                // ICMS_CF_EST
    QString pesado;                   // PRODUTO_PESADO_PRO: "P" weighed, "U" by unit on the scale
    bool bloqueiaCupom = false;       // BLOQUEIA_VENDA_CUPOM "S"
    bool descricaoVazia = false;
    bool precoNulo = false;           // VALOR_PRO (P1) is NULL
    Currency estoque;                 // the company's stock
    Currency quantidadeEmbalagem = Currency::fromInt(1);
    bool porEmbalagem = false;
    // A scale label: its value (price or weight, by precoPesoBalanca).
    bool etiqueta = false;
    Currency valorEtiqueta;
};

// Looks the code up in the order above. `colunas` are the sale's price
// columns. Database errors reach the caller.
ProdutoEncontrado ResolveCodigo(const QString &codigo, const ColunasPreco &colunas, const ConfigCodigo &config);

// The product's active quantity promotion of the company on that day.
PromocaoQuantidade BuscaPromocaoQuantidade(int codProduto, const QDate &dia);

// INDICE_ECF of the register and company for a tax group.
struct IndiceFiscal {
    bool cadastrado = false;   // INDICE_ECF not null
    QString indiceEcf, indiceVuzo;
};
IndiceFiscal BuscaIndiceFiscal(int grupoIcms);

// The value of a PRODUTO price column (one of the four of
// ColunaPrecoValida; any other name reads nothing and gives 0).
Currency PrecoDaColuna(int codProduto, const QString &coluna);
