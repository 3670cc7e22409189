#include "customers_products/screens/ApoioTelas.h"

#include "platform/base/Format.h"

#include <QWidget>

QString FormataValor(Currency valor)
{
    return FormatFloat(QStringLiteral("##0.00"), valor);
}

void CorTexto(QWidget *w, const QColor &cor)
{
    if (w)
        w->setStyleSheet(cor.isValid() ? QStringLiteral("color: %1;").arg(cor.name()) : QString());
}

QColor CorSaldo(Currency valor)
{
    return valor.isNegative() ? QColor(Qt::red) : QColor(0, 0, 128);
}
