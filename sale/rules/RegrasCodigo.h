#pragma once
// How the checkout reads what the cashier typed or scanned into the code
// field: a quantity before "*", a price after "-", a scale label (EAN-13
// beginning with "2" carrying the product's code and a price or a weight),
// and whether a code is searched as a product code or as a bar code.
// Pure rules, no database.
#include "platform/base/Currency.h"

#include <QString>

// "3*7891234000071", "1.5*...", "7891234000071-3.50".
struct EntradaCodigo {
    QString codigo;            // what is looked up
    bool quantidadeDada = false; // a quantity came before "*"
    Currency quantidade;       // that quantity
    bool produtoNaoInformado = false; // "*" with nothing after it
    bool quantidadeInvalida = false;  // the part before "*" is no quantity recorded above 0
    Currency valorDigitado;    // price typed after "-" (0: none)
    bool valorInvalido = false;       // the part after "-" is no number
};

// The quantity an item is recorded with: ITENS_VENDA.QUANT keeps three
// decimals, halves away from zero (0,0004 is recorded 0).
Currency QuantidadeGravada(Currency quantidade);
// An item is sold only when its recorded quantity and what it is charged
// (ItemAmount, cut when `truncar`) are above 0: 0,0001 kg is no item, nor
// 0,001 kg at 4,99 (0,00499 charged 0,00).
bool ItemVendavel(Currency quantidade, Currency valor, bool truncar);

// Splits the entry. `precoNoCodigo`: the station allows "code-price"
// (Paf_Ecf.ini VendaEstoqueNegativo "S"); otherwise "-" stays in the code.
// After "*" at most 15 characters are kept; a code of exactly 15
// characters keeps only its digits.
EntradaCodigo InterpretaEntrada(const QString &texto, bool precoNoCodigo);

// A scale label: 13 digits beginning with "2". The product part is
// `tamanhoCodigo` characters from the second; the value comes from
// characters 8 to 12: with `precoPeso` 0 a price (3 + 2 decimals),
// otherwise a weight in kg (2 + 3 decimals). The check digit is not read.
struct EtiquetaBalanca {
    bool valida = false;
    QString chave;   // the product part, as printed
    Currency valor;  // price or weight
};
EtiquetaBalanca LeEtiquetaBalanca(const QString &codigo, int tamanhoCodigo, int precoPeso);

// With the station searching by code (ConsultaPorCodigo "S"), a key of
// digits only that is not 13 characters long and does not begin with "I"
// is a product code; anything else is a bar code.
bool PesquisaPorCodigoProduto(const QString &chave, bool consultaPorCodigo);

// The product code a key stands for; 0 when it is no code that fits.
int CodigoProdutoDaChave(const QString &chave);
