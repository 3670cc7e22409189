#pragma once
// Rules of the restaurant tabs that need neither database nor widgets: the
// kind of a tab by its number, item totals, the service fee, cover and
// value per person of a table, fraction quantities, and the small text
// rules of the kitchen tickets and checks.
#include "platform/base/Currency.h"

#include <QList>
#include <QString>
#include <QStringList>

// ---- Numbers of the tabs -----------------------------------------------------------

// Letter of a tab's kind on the kitchen tickets: "M" a table (below 1000),
// "B" a counter tab (1000 to 2999), "D" a delivery order (3000 and above).
QChar TipoConta(int conta);
// What the order is, as the kitchen tickets name it: "Mesa", "Balcão",
// "Entrega", or "A Retirar" for a delivery order its customer collects
// (TIPO_DELIVERY "R").
QString TipoPedido(int conta, const QString &tipoDelivery = QString());
// The CAIXA column that says how the tickets of that kind print.
QString ColunaImpressaoComanda(int conta);

// The board button of a number: "btnM<n>" up to 1000, "btnB<n-1000>" from
// 1001 to 2999, "" for the others (delivery orders have none).
QString NomeBotaoMesa(int conta);
// The number a board caption stands for: "12" -> 12, "B 3" -> 1003.
int NumeroDaLegenda(const QString &legenda);
// The number typed in a table field: 1 to 1000 a table, 1001 to 2999 a
// counter position, 3000 and up a delivery order (nine digits at most).
// -1 for a text that is no such number (empty, letters, a phone number).
int NumeroDigitadoConta(const QString &texto);
// Whether typing the number opens a tab when none is open: a table or a
// counter position. A delivery order opens from "Entrega", for its
// customer; 0 is no kind of tab.
bool NumeroAbreConta(int conta);

// ---- Totals --------------------------------------------------------------------------

// What a line is charged: QUANT x VALOR rounded once to cents as the sale
// rounds its items (ItemAmount with the register's truncation), so that the
// tab, its checks and the sale add up the same amounts.
Currency TotalItem(Currency quant, Currency valor);

// What a table's totals are made of.
struct TaxasMesa {
    Currency subtotal;    // S: the non-cancelled lines
    Currency percentual;  // F: service fee in percent
    Currency cover;       // C: cover charge per person
    int pessoas = 0;      // P: persons at the table
    bool pessoasVisiveis = false; // the register counts persons
    bool gorjeta = false; // "Tx Gorjeta" ticked
    bool comCover = false; // "Tx Cover" ticked
};

struct ValoresMesa {
    Currency subtotal, servico, cover, total, porPessoa;
    int pessoas = 0;
    bool pessoasContam = false;
    // When the total does not split evenly: `pessoasAjuste` persons pay
    // `valorAjuste` (a cent more or less than `porPessoa`), so that the
    // shares add up to the total.
    int pessoasAjuste = 0;
    Currency valorAjuste;
};

// Persons count for the cover and the split only when the register counts
// them and there is at least one.
bool PessoasContam(const TaxasMesa &t);
// The fee, cover, total and value per person of a table, as the screen
// shows them and the sale charges them: the fee (in cents, halves up, as
// the sale's fee line) when its box is ticked and the tab has something to
// charge, the cover when its box is ticked and persons count; the value per
// person in cents, with the persons who pay a cent more or less.
ValoresMesa CalculaValoresMesa(const TaxasMesa &t);

// The persons typed for a table: a whole number of 0 or more ("00" is 0);
// -1 for anything else.
int LePessoas(const QString &texto);
// Persons taken without a question (a long table of joined ones seats
// about twenty), and the most a tab takes at all.
constexpr int kPessoasSemConfirmar = 20;
constexpr int kPessoasMaximo = 999;

// ---- Fractions ---------------------------------------------------------------------

// Quantity of each part of a fraction of `partes` parts (2, 3 or 4): 0.5,
// 0.33 or 0.25; the last part of `usadas` takes what is left, so that the
// parts launched together make one whole (0.33 + 0.33 + 0.34).
Currency QuantidadeParteFracao(int partes, int indice, int usadas);

// ---- Texts -----------------------------------------------------------------------------

// Left margin that centres a text of that length on a line of `largura`
// characters: half of what is left, rounded half to even; 0 when it does
// not fit.
int CentralizaTexto(int comprimento, int largura = 28);
// A product name on the text ticket: one line when it has 28 characters or
// fewer, else pieces of 27, each following piece trimmed.
QStringList PartesNomeTicket(const QString &nome);
// A printer list of a section or register: names separated by ";" or ","
// (a name may hold blanks); empty pieces dropped.
QStringList SeparaImpressoras(const QString &lista);
// "DESC_CUPOM", or for a line moved from another table
// "DESC_CUPOM TRANSF. DA MESA 007".
QString DescricaoItemConta(const QString &descCupom, int contaOrigem);
// The number padded on the left with zeros: Zeros(7, 3) = "007".
QString Zeros(qint64 numero, int largura);
// The last three digits of a tab code on the grouped tickets (7 -> "007",
// 12345 -> "345").
QString SenhaPedido(int codigo);
// The table number written on a card: the three characters after the first
// "F" (the first three without one); 0 when they are not a number.
int MesaDaFicha(const QString &ficha);
