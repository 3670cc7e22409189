#pragma once
// The borderless "Comunicação com WebService" window shown while the
// central data module talks to the tax authority.

#include <QDialog>
#include <QPointer>

class QLabel;

class TfrmStatus : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStatus(QWidget *parent = nullptr);

    QLabel *lblStatus = nullptr;
    // While a call waits: that Esc ends the wait, or that it is ending.
    QLabel *lblEsc = nullptr;

    // Creates the window when needed, writes the step's text, shows it
    // without waiting and paints it before the caller goes on with the call.
    static TfrmStatus *Mostra(const QString &sTexto);
    // Hides it between calls.
    static void Esconde();
};

extern QPointer<TfrmStatus> frmStatus;
