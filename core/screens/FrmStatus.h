#pragma once
// The borderless "Comunicação com WebService" window shown while the
// central data module talks to the tax authority.

#include "platform/ui/ChamadaServico.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>

namespace pdv::net {
struct SmtpSettings;
}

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

// While alive on the screen's thread, a wait for a mail server shows in the
// status window: the server, the seconds left of the send's limit and that
// Esc ends it. The window hides when it goes.
class EsperaDoEmail {
public:
    explicit EsperaDoEmail(const pdv::net::SmtpSettings &smtp);
    ~EsperaDoEmail();
    EsperaDoEmail(const EsperaDoEmail &) = delete;
    EsperaDoEmail &operator=(const EsperaDoEmail &) = delete;

private:
    QDeadlineTimer m_prazo;
    ContagemDaEspera m_contagem;
};
