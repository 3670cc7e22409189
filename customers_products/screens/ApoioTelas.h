#pragma once
// Small helpers of the customer and product screens: amounts, colours, the
// controls they build by name, the company's settings they read, the row
// they load and the look-ups they open.
#include "platform/base/Currency.h"
#include "platform/db/ResultSet.h"
#include "platform/db/Value.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QObject;
class QPushButton;
class QWidget;
namespace pdv::ui {
class CurrencyEdit;
}

// An amount as the customer screens show it ("##0.00": "1500,00").
QString FormataValor(Currency valor);
// Text colour of a label or edit (an invalid colour: the default).
void CorTexto(QWidget *w, const QColor &cor);
// Navy for an amount not below zero, red for a negative one.
QColor CorSaldo(Currency valor);
// A read-only amount field, right aligned.
QLineEdit *CampoValor(QWidget *pai, const char *nome);

// Controls named after their component (objectName), for the tests and the
// captures that find them.
QLineEdit *CampoTexto(QWidget *pai, const char *nome, int maximo = 0);
QComboBox *CampoCombo(QWidget *pai, const char *nome, const QStringList &itens = {});
// A money edit that registration clearing shows as "0,00".
pdv::ui::CurrencyEdit *CampoDinheiro(QWidget *pai, const char *nome);
QPushButton *Botao(QWidget *pai, const char *nome, const QString &texto);

// A column of the current company's PARAMETROS row, trimmed.
QString ParametroEmpresa(const char *coluna);

// One row of a table read by its integer key (table and column from the
// program), in a read-only run of the shared transaction.
class Registro {
public:
    Registro(const QString &tabela, const QString &colunaChave, int chave);
    bool vazio() const { return !m_rs || m_rs->rows.empty(); }
    // NULL for a missing column or row.
    pdv::db::Value operator()(const char *coluna) const;
    // The column's text, trimmed.
    QString texto(const char *coluna) const;

private:
    pdv::db::ResultSetPtr m_rs;
};

// Opens a look-up registered by name with the Tag and the screen it
// captures into, modally, and frees it.
void AbreConsulta(const QString &tela, int tag, QObject *chamador, QWidget *pai);
