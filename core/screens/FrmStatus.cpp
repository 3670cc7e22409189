/*
 * Keeps one borderless status window, reached through frmStatus, painted while blocking calls hold
 * up the event loop. Mostra creates it when there is none and otherwise reuses it; Esconde hides
 * it without freeing it. EsperaDoEmail drives the same window during a mail send: the callback
 * given to m_contagem works out the seconds left and calls Mostra, and the destructor hides the
 * window.
 */
#include "core/screens/FrmStatus.h"

#include "platform/net/Smtp.h"
#include "platform/ui/X11Windows.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

QPointer<TfrmStatus> frmStatus;

TfrmStatus::TfrmStatus(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStatus"));
    setWindowTitle(QStringLiteral("Comunicação com WebService"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Closing frees it; the global pointer clears itself.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    layout->addWidget(Image1);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setAlignment(Qt::AlignCenter);
    QFont f = lblStatus->font();
    f.setPixelSize(16);
    lblStatus->setFont(f);
    layout->addWidget(lblStatus);
    lblEsc = new QLabel(this);
    lblEsc->setObjectName(QStringLiteral("lblEsc"));
    lblEsc->setAlignment(Qt::AlignCenter);
    lblEsc->hide();
    layout->addWidget(lblEsc);
    // The window follows its contents' size and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

TfrmStatus *TfrmStatus::Mostra(const QString &sTexto)
{
    if (!frmStatus)
        frmStatus = new TfrmStatus();
    frmStatus->lblStatus->setText(sTexto);
    if (EsperaSendoInterrompida())
        frmStatus->lblEsc->setText(QStringLiteral("Parando a espera a pedido do operador..."));
    else
        frmStatus->lblEsc->setText(QStringLiteral("Esc: parar de esperar"));
    // Decided before adjustSize, so the size and the centring count the Esc line only when it
    // shows.
    frmStatus->lblEsc->setVisible(EsperaEmCurso());
    frmStatus->adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        frmStatus->move(s->availableGeometry().center() - frmStatus->rect().center());
    // Kept above this program's windows, never above a window of another
    // program that has the keyboard (the program started again, asking
    // about this one).
    if (!frmStatus->isVisible() || !pdv::ui::focoEmOutroPrograma())
        frmStatus->raise();
    frmStatus->show();
    // Paint now: the web-service call that follows blocks the event loop.
    frmStatus->repaint();
    // Keys and clicks stay queued; handled here, they could re-enter the caller in the middle of
    // its step.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return frmStatus;
}

void TfrmStatus::Esconde()
{
    if (frmStatus)
        frmStatus->hide();
}

// m_prazo has to be declared before m_contagem, whose callback reads it. The host is copied into
// the callback, which therefore does not depend on `smtp` staying alive. A limit of zero or less
// means no deadline, and no seconds are shown; otherwise they are rounded up, so 2500 ms left
// shows 3 s.
EsperaDoEmail::EsperaDoEmail(const pdv::net::SmtpSettings &smtp)
    : m_prazo(smtp.totalTimeoutMs > 0 ? QDeadlineTimer(smtp.totalTimeoutMs) : QDeadlineTimer(QDeadlineTimer::Forever)),
      m_contagem([this, host = smtp.host] {
          const QString resta =
              m_prazo.isForever()
                  ? QString()
                  : QStringLiteral(": %1 s").arg((std::max<qint64>(m_prazo.remainingTime(), 0) + 999) / 1000);
          TfrmStatus::Mostra(QStringLiteral("Enviando o e-mail por %1\nAguardando o servidor de e-mail%2").arg(host, resta));
      })
{
}

EsperaDoEmail::~EsperaDoEmail()
{
    TfrmStatus::Esconde();
}
