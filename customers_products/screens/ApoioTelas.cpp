#include "customers_products/screens/ApoioTelas.h"

#include "platform/base/Format.h"

#include <QLineEdit>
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

QLineEdit *CampoValor(QWidget *pai, const char *nome)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    return e;
}
