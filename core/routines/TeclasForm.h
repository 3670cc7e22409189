#pragma once
// Form-level key preview for the login screens: the form sees every key
// before its controls do, as with KeyPreview on.

#include <QObject>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

class TeclasForm : public QObject {
public:
    // `tratador` gets each key press of the form or any of its controls
    // (the control that has the focus as `alvo`); true swallows the key.
    using Tratador = std::function<bool(QKeyEvent *evento, QWidget *alvo)>;
    TeclasForm(QWidget *form, Tratador tratador);

    // Watches controls added after construction.
    void Acompanha(QWidget *form);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Tratador m_tratador;
};

// Moves the focus to the next control of the form, as the Enter key does.
void FocaProximoControle(QWidget *form);

// The Enter key of the login screens: a focused button is pressed, any other
// control passes the focus on. True when the key was Enter (and is handled).
bool EnterAvancaOuPressiona(QWidget *form, QKeyEvent *evento, QWidget *alvo);

// Fields whose text is stored in upper (lower) case type it so, keeping the
// cursor where it was.
void MaiusculasAoDigitar(QLineEdit *edt);
void MinusculasAoDigitar(QLineEdit *edt);
