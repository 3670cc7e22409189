/*
 * Lets a look-up fill in the screen that opened it without knowing its class. Escreve, Habilita
 * and Foca resolve the control by name through Controle, while Propriedade and Chama act on the
 * caller object itself. A null caller is accepted throughout, and only Chama reports whether
 * anything was reached.
 */
#include "customers_products/screens/CapturaChamador.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace captura {

namespace {

QWidget *Controle(QObject *chamador, const char *nome)
{
    if (!chamador)
        return nullptr;
    const QString n = QString::fromLatin1(nome);
    // findChild searches descendants only, so the caller itself is tested first. The isWidgetType
    // check is what makes the static_cast valid.
    if (chamador->objectName() == n && chamador->isWidgetType())
        return static_cast<QWidget *>(chamador);
    return chamador->findChild<QWidget *>(n);
}

} // namespace

void Escreve(QObject *chamador, const char *controle, const QString &texto)
{
    QWidget *w = Controle(chamador, controle);
    // A control that was not found is null, fails each cast and falls through without effect.
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(texto);
    } else if (auto *l = qobject_cast<QLabel *>(w)) {
        l->setText(texto);
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        m->setPlainText(texto);
    } else if (auto *t = qobject_cast<QTextEdit *>(w)) {
        t->setPlainText(texto);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // Text equal to no item leaves a fixed list's selection unchanged; an editable combo takes
        // it as typed text.
        const int i = c->findText(texto, Qt::MatchExactly);
        if (i >= 0)
            c->setCurrentIndex(i);
        else if (c->isEditable())
            c->setEditText(texto);
    }
}

void Propriedade(QObject *chamador, const char *nome, const QVariant &valor)
{
    // A name the class does not declare becomes a dynamic property, so a misspelt one goes
    // unnoticed.
    if (chamador)
        chamador->setProperty(nome, valor);
}

void Habilita(QObject *chamador, const char *controle, bool habilitado)
{
    if (QWidget *w = Controle(chamador, controle))
        w->setEnabled(habilitado);
}

void Foca(QObject *chamador, const char *controle)
{
    if (QWidget *w = Controle(chamador, controle))
        w->setFocus();
}

bool Chama(QObject *chamador, const char *slot, int valor)
{
    if (!chamador)
        return false;
    const QByteArray assinatura = QByteArray(slot) + "(int)";
    // Looking the method up first keeps invokeMethod from logging a warning for a caller without
    // it. The method must be known to the meta-object, as slots and Q_INVOKABLE methods are.
    if (chamador->metaObject()->indexOfMethod(assinatura.constData()) < 0)
        return false;
    return QMetaObject::invokeMethod(chamador, slot, Qt::DirectConnection, Q_ARG(int, valor));
}

} // namespace captura
