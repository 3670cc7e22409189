/*
 * Builds the masked password field and the touch pad that types into it, and decides whether a
 * typed password is accepted.
 */
#include "sale/screens/TecladoNumerico.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

QLineEdit *CriaCampoSenha(QWidget *pai)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QStringLiteral("EdtSenha"));
    e->setEchoMode(QLineEdit::Password);
    QFont f = e->font();
    f.setPointSize(16);
    e->setFont(f);
    return e;
}

QWidget *CriaTecladoNumerico(QWidget *pai, QLineEdit *campo, std::function<void()> enter)
{
    auto *teclado = new QWidget(pai);
    teclado->setObjectName(QStringLiteral("TouchKeyboard1"));
    auto *pad = new QGridLayout(teclado);
    const char *const teclas[] = {"7", "8", "9", "4", "5", "6", "1", "2", "3", "0", "\u2190", "Enter"};
    for (int i = 0; i < 12; ++i) {
        const QString t = QString::fromUtf8(teclas[i]);
        auto *b = new QPushButton(t, teclado);
        b->setObjectName(QStringLiteral("btnTecla%1").arg(i));
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumSize(56, 44);
        // Three keys to a row: key 9, the "0", lands in row 3, column 0.
        pad->addWidget(b, i / 3, i % 3);
        QObject::connect(b, &QPushButton::clicked, teclado, [campo, enter, t] {
            if (t == QLatin1String("Enter")) {
                // Nothing touches campo after this call, since the caller's function may close the
                // dialog that owns it.
                enter();
                return;
            }
            if (t == QStringLiteral("\u2190"))
                campo->backspace();
            else
                campo->insert(t);
            campo->setFocus(Qt::OtherFocusReason);
        });
    }
    return teclado;
}

bool SenhaConfere(const QString &digitada, const QString &esperada, const QString &mestra)
{
    const QString t = digitada.trimmed();
    if (t.isEmpty())
        return false;
    // Only the typed text is trimmed, so the caller must pass a stored password already trimmed: "
    // 123 " matches "123", but "123" does not match "123 ".
    return t == mestra || (!esperada.isEmpty() && t == esperada);
}
