#pragma once
// What the receivables screens share: their controls (code, text and money
// edits, buttons that Enter presses only with the focus, read-only grids),
// the checks that run when the focus leaves a field, the keys, the customer
// look-up, and the amounts as the screens show them.
#include "customers_products/screens/ApoioTelas.h"
#include "platform/base/Currency.h"
#include "platform/db/ResultModel.h"

#include <QString>

#include <functional>
#include <vector>

class QDialog;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QObject;
class QPushButton;
class QTableView;
class QWidget;
namespace pdv::ui {
class CurrencyEdit;
}

namespace receber {

// "1.234,56".
QString Moeda(Currency valor);
// Money read from a text as the screens show it ("1.234,56", "12,5"); 0
// when it is not a number.
Currency LeMoeda(const QString &texto);

QLineEdit *Codigo(QWidget *pai, const char *nome);                 // digits only
QLineEdit *Texto(QWidget *pai, const char *nome, int maximo = 0, bool maiusculas = false);
QLineEdit *Leitura(QWidget *pai, const char *nome, bool direita = false); // read-only
pdv::ui::CurrencyEdit *Valor(QWidget *pai, const char *nome, bool somenteLeitura = false);
using ::Botao; // the registry screens' button, Enter presses it only with the focus
// The "..." beside a code field. F2 in the field opens the same look-up, so
// it keeps out of the focus chain: Enter and Tab go from the code to the
// next field through the code's check, and a click leaves the focus where it
// is.
QPushButton *BotaoConsulta(QWidget *pai, const char *nome);
QLabel *Rotulo(QWidget *pai, const QString &texto, QWidget *campo = nullptr);
// A read-only grid over a model, rows selected whole.
QTableView *Grade(QWidget *pai, const char *nome, pdv::db::ResultModel *modelo, bool varias = false);
// The grid's columns: money as "#,##0.00" and dates as dd/mm/yyyy.
pdv::db::ColumnSpec ColunaMoeda(const char *campo, const char *titulo, int largura = 80);
pdv::db::ColumnSpec ColunaData(const char *campo, const char *titulo, int largura = 80);
pdv::db::ColumnSpec Coluna(const char *campo, const char *titulo, int largura = 0);
// Sizes the grid's columns from their specs.
void AjustaColunas(QTableView *grade, const pdv::db::ResultModel *modelo);

// The form's keys: `tecla` sees every key first (true swallows it); then
// Enter moves to the next control or presses a focused button.
void Teclas(QDialog *tela, std::function<bool(QKeyEvent *, QWidget *)> tecla = {});

// Runs `verifica` after the focus left `campo`, unless it went to one of
// `ignorar` (the leave buttons) or out of the window.
void AoSair(QLineEdit *campo, std::vector<QWidget *> ignorar, std::function<void()> verifica);

// The customer look-up with that caller code, writing into `chamador`.
void ConsultaCliente(QWidget *chamador, int tag);
// A look-up or screen of the registry, shown modally and freed.
bool AbreModal(const QString &nome, QWidget *pai, int tag, const QVariantMap &campos = {});

// Leaving a payment entry of the closing (cheques, card typed by hand),
// with `diferenca` what the sale's amount still lacks: short of it with
// entries made, the entry stays ("Valor da diferença maior que ZERO");
// short with none, it leaves unpaid; otherwise it leaves paid, and what the
// entries passed the amount by is the customer's credit under that
// justification (credited once, whatever number of times it closes). False
// while it must stay open.
bool FechaLancamentos(Currency diferenca, Currency lancados, int iCodCli, const QString &sJustificativa, int iCodForma,
                      bool &bPagamentoLancado);

// Focus and select the text of an edit.
void Foca(QWidget *campo);

} // namespace receber
