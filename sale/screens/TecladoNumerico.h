#pragma once
// What the password dialogs of the sale share: the numeric pad for touch
// screens and the rule by which a typed password is accepted.
#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

// The password field of these dialogs ("EdtSenha": masked, large type).
QLineEdit *CriaCampoSenha(QWidget *pai);

// A pad of digits, backspace and Enter under a password field: digits go
// into `campo`, Enter runs `enter`. Its buttons never take the focus.
QWidget *CriaTecladoNumerico(QWidget *pai, QLineEdit *campo, std::function<void()> enter);

// The typed password (blanks around it ignored) equals the stored one or the
// master text. A stored password that is empty accepts nothing but the
// master text, or an empty entry would pass.
bool SenhaConfere(const QString &digitada, const QString &esperada, const QString &mestra);
