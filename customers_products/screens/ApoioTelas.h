#pragma once
// Small display helpers of the customer screens.
#include "platform/base/Currency.h"

#include <QColor>
#include <QString>

class QLineEdit;
class QWidget;

// An amount as the customer screens show it ("##0.00": "1500,00").
QString FormataValor(Currency valor);
// Text colour of a label or edit (an invalid colour: the default).
void CorTexto(QWidget *w, const QColor &cor);
// Navy for an amount not below zero, red for a negative one.
QColor CorSaldo(Currency valor);
// A read-only amount field, right aligned.
QLineEdit *CampoValor(QWidget *pai, const char *nome);
