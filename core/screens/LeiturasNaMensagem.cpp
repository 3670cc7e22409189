#include "core/screens/LeiturasNaMensagem.h"

#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/screens/FrmAtencao.h"
#include "platform/ui/ChamadaServico.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/TeclasRetidas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// A scanner types a whole code in a fraction of a second: a key typed this
// long after the one before is no longer part of the same code.
constexpr qint64 kRajadaMs = 1000;

// What was read on one message since it showed.
struct LidoNaMensagem {
    QPointer<TfrmAtencao> janela;
    qint64 mostradaEm = 0; // AgoraMs when it showed
    bool enterDeCodigoAnterior = false;
    QString digitado;  // the code being read, until its Enter
    // The code being read began during the wait (its first keys reached
    // the wait, the rest may come here), its last key typed then.
    bool digitadoDaEspera = false;
    qint64 digitadoEm = 0;
    QStringList lidos; // codes read, none recorded
    QStringList lidosNaEspera; // read during a wait at a window that went
};

class FiltroDasMensagens : public QObject {
public:
    static FiltroDasMensagens &Um()
    {
        static QPointer<FiltroDasMensagens> um;
        if (!um) {
            um = new FiltroDasMensagens(qApp);
            qApp->installEventFilter(um);
            // What was typed during a wait at a window that went (a closing
            // that ended) comes here.
            DefineTeclasSemJanela([](const QList<const QKeyEvent *> &teclas) {
                if (qApp)
                    Um().TeclasDaEspera(teclas);
            });
            // Keys are told by when they were typed, not when they arrive.
            pdv::ui::AcompanhaTempoDasTeclas();
        }
        return *um;
    }

    QList<QPointer<QWidget>> telas;
    int enquanto = 0;
    bool enterPendente = false;

    // Keys typed during a wait at a window that can no longer take them:
    // the codes among them are named, on the message in front or on the
    // next one; with none, on a message of their own once a screen where
    // codes are read is back in front. Nothing of them is recorded.
    void TeclasDaEspera(const QList<const QKeyEvent *> &teclas)
    {
        if (!Ativo())
            return;
        for (const QKeyEvent *tecla : teclas) {
            if (tecla->type() != QEvent::KeyPress)
                continue;
            const int k = tecla->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                const QString codigo = std::exchange(m_lendoNaEspera, QString()).trimmed();
                if (!codigo.isEmpty())
                    m_lidosNaEspera << codigo;
            } else if (k == Qt::Key_Backspace) {
                m_lendoNaEspera.chop(1);
            } else if (k == Qt::Key_Escape) {
                m_lendoNaEspera.clear();
            } else if (const QString t = tecla->text(); !t.isEmpty() && t.at(0).isPrint() &&
                                                        !(tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                m_lendoNaEspera += t;
                m_lendoNaEsperaEm = pdv::ui::TempoDoEvento(tecla);
            }
        }
        if (LidoNaMensagem *m = NaFrente())
            NomeiaDaEspera(*m);
        else
            MarcaAvisoDaEspera();
    }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        switch (evento->type()) {
        case QEvent::Show:
            if (!evento->spontaneous())
                Mostrada(objeto);
            return false;
        case QEvent::Hide:
            if (!evento->spontaneous())
                Esquece(objeto);
            return false;
        case QEvent::WindowActivate:
            // A screen where codes are read back in front (a question over it answered).
            if (!m_lidosNaEspera.isEmpty() || !m_lendoNaEspera.isEmpty())
                MarcaAvisoDaEspera();
            return false;
        case QEvent::KeyPress:
            return Tecla(objeto, static_cast<QKeyEvent *>(evento));
        default:
            return false;
        }
    }

private:
    using QObject::QObject;

    bool Ativo() const
    {
        if (enquanto > 0)
            return true;
        for (const QPointer<QWidget> &t : telas)
            if (t && t->isVisible())
                return true;
        return false;
    }

    void Mostrada(QObject *objeto)
    {
        auto *janela = qobject_cast<TfrmAtencao *>(objeto);
        if (!janela)
            return;
        const bool enterAnterior = std::exchange(enterPendente, false);
        Esquece(janela);
        if (!Ativo())
            return;
        LidoNaMensagem m;
        m.janela = janela;
        m.mostradaEm = pdv::ui::AgoraMs();
        m.enterDeCodigoAnterior = enterAnterior;
        m_mensagens.push_back(std::move(m));
        // The message that follows a wait names what was read during it,
        // once it is in front and counting down.
        if (!m_lidosNaEspera.isEmpty() || !m_lendoNaEspera.isEmpty())
            MarcaAvisoDaEspera();
    }

    // The message on top, taking the cashier's keys.
    LidoNaMensagem *NaFrente()
    {
        QWidget *modal = QApplication::activeModalWidget();
        for (LidoNaMensagem &m : m_mensagens)
            if (m.janela && m.janela == modal && modal->isVisible())
                return &m;
        return nullptr;
    }

    void NomeiaDaEspera(LidoNaMensagem &m)
    {
        if (m_lidosNaEspera.isEmpty() && m_lendoNaEspera.isEmpty())
            return;
        // A code whose last keys come typed at the message ends there; one
        // whose keys stopped (its Enter went elsewhere) is named as read.
        if (!m_lendoNaEspera.trimmed().isEmpty()) {
            m.digitado.prepend(std::exchange(m_lendoNaEspera, QString()));
            m.digitadoDaEspera = true;
            m.digitadoEm = m_lendoNaEsperaEm;
            AgendaFimDaRajada(m.janela);
        }
        m_lendoNaEspera.clear();
        m.janela->ParaContagem();
        if (m_lidosNaEspera.isEmpty())
            return;
        m.lidosNaEspera << std::exchange(m_lidosNaEspera, QStringList());
        Avisa(m);
    }

    // Once the keys' delivery is over: a message of their own, unless a
    // window that waits for an answer is in front (the next message, or
    // the screen back in front, says them then).
    void MarcaAvisoDaEspera()
    {
        if (m_avisoMarcado)
            return;
        m_avisoMarcado = true;
        QTimer::singleShot(0, this, [this] {
            m_avisoMarcado = false;
            if (m_lidosNaEspera.isEmpty() && m_lendoNaEspera.isEmpty())
                return;
            if (LidoNaMensagem *m = NaFrente()) {
                NomeiaDaEspera(*m);
                return;
            }
            // Another window in front that waits for an answer (a question):
            // not over it.
            if (QWidget *frente = QApplication::activeModalWidget();
                frente && frente->isVisible() && !telas.contains(frente))
                return;
            QStringList codigos = std::exchange(m_lidosNaEspera, QStringList());
            if (const QString parte = std::exchange(m_lendoNaEspera, QString()).trimmed(); !parte.isEmpty())
                codigos << parte;
            if (codigos.isEmpty())
                return;
            MensagemAtencao((codigos.size() == 1 ? QStringLiteral("Lido durante a espera e não registrado: %1. Leia-o "
                                                                  "de novo.")
                                                 : QStringLiteral("Lidos durante a espera e não registrados: %1. "
                                                                  "Leia-os de novo."))
                                .arg(codigos.join(QStringLiteral(", "))));
        });
    }

    // A message gone (and any destroyed) takes no more keys.
    void Esquece(const QObject *janela)
    {
        std::erase_if(m_mensagens,
                      [janela](const LidoNaMensagem &m) { return !m.janela || m.janela.data() == janela; });
    }

    // The message a key reaches: the one it was typed at, or the one on top
    // of the window it was typed at (typed there before the message showed).
    LidoNaMensagem *Destino(QWidget *janela)
    {
        for (LidoNaMensagem &m : m_mensagens)
            if (m.janela == janela && janela->isVisible())
                return &m;
        QWidget *modal = QApplication::activeModalWidget();
        for (LidoNaMensagem &m : m_mensagens) {
            if (!m.janela || m.janela != modal || !modal->isVisible())
                continue;
            // A window opened from the message (support) takes its own keys.
            for (QWidget *w = janela; w; w = w->parentWidget())
                if (w == modal)
                    return nullptr;
            return &m;
        }
        return nullptr;
    }

    // The message whose code begun during the wait has had its burst: the
    // part read is named, and the message waits for the cashier's Enter.
    void AgendaFimDaRajada(const QPointer<TfrmAtencao> &janela)
    {
        const LidoNaMensagem *m = DaJanela(janela);
        if (!m)
            return;
        QTimer::singleShot(int(std::max<qint64>(0, FimDaRajada(*m) - pdv::ui::AgoraMs())), janela, [this, janela] {
            LidoNaMensagem *m = DaJanela(janela);
            if (!m || !m->digitadoDaEspera)
                return;
            if (pdv::ui::AgoraMs() < FimDaRajada(*m)) {
                AgendaFimDaRajada(janela);
                return;
            }
            FechaDigitadoDaEspera(*m);
        });
    }

    // Its keys get a moment after the message shows, however late a busy
    // machine showed it.
    static qint64 FimDaRajada(const LidoNaMensagem &m) { return std::max(m.digitadoEm, m.mostradaEm) + kRajadaMs; }

    // True when it named something (the message says more now).
    static bool FechaDigitadoDaEspera(LidoNaMensagem &m)
    {
        m.digitadoDaEspera = false;
        const QString codigo = std::exchange(m.digitado, QString()).trimmed();
        if (codigo.isEmpty())
            return false;
        m.lidosNaEspera << codigo;
        Avisa(m);
        return true;
    }

    LidoNaMensagem *DaJanela(const QObject *janela)
    {
        for (LidoNaMensagem &m : m_mensagens)
            if (m.janela && m.janela.data() == janela)
                return &m;
        return nullptr;
    }

    bool Tecla(QObject *objeto, QKeyEvent *tecla)
    {
        auto *w = qobject_cast<QWidget *>(objeto);
        LidoNaMensagem *m = w ? Destino(w->window()) : nullptr;
        if (!m)
            return false;
        // Typed at a window beneath it (before it showed, handed over only
        // now), or at it before it could be read.
        const bool abaixo = w->window() != m->janela;
        const qint64 digitada = pdv::ui::TempoDoEvento(tecla);
        const bool naoLida = abaixo || digitada < m->mostradaEm;
        const bool enterAnterior = std::exchange(m->enterDeCodigoAnterior, false);
        const int k = tecla->key();
        if (m->digitadoDaEspera) {
            if (digitada > m->digitadoEm + kRajadaMs) {
                // Not the rest of the code begun during the wait: that one is
                // named now, and a key that answers the message answers
                // nothing, for it was typed at a message that said less.
                if (FechaDigitadoDaEspera(*m) &&
                    (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape || k == Qt::Key_Space))
                    return true;
            } else {
                m->digitadoEm = std::max(m->digitadoEm, digitada);
            }
        }
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            m->digitadoDaEspera = false;
            const QString codigo = std::exchange(m->digitado, QString()).trimmed();
            if (!codigo.isEmpty()) {
                Le(*m, codigo);
                return true;
            }
            return naoLida || enterAnterior;
        }
        if (k == Qt::Key_Backspace && !m->digitado.isEmpty()) {
            m->digitado.chop(1);
            return true;
        }
        if (k == Qt::Key_Escape) {
            m->digitadoDaEspera = false;
            m->digitado.clear();
            return naoLida;
        }
        const QString t = tecla->text();
        if (t.isEmpty() || !t.at(0).isPrint() || (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return abaixo;
        // Space answers unless it is within a code.
        if (t == QLatin1String(" ") && m->digitado.isEmpty())
            return naoLida;
        m->digitado += t;
        // Someone is at it: a message that closes by itself waits for her.
        m->janela->ParaContagem();
        return true;
    }

    // A code read on the message: said there, and the message waits.
    static void Le(LidoNaMensagem &m, const QString &codigo)
    {
        m.lidos << codigo;
        Avisa(m);
    }

    // What the message says of the codes read with it up or during the
    // wait before it.
    static void Avisa(LidoNaMensagem &m)
    {
        m.janela->ParaContagem();
        QStringList linhas;
        if (!m.lidosNaEspera.isEmpty())
            linhas << (m.lidosNaEspera.size() == 1 ? QStringLiteral("Lido durante a espera e não registrado: %1.")
                                                   : QStringLiteral("Lidos durante a espera e não registrados: %1."))
                          .arg(m.lidosNaEspera.join(QStringLiteral(", ")));
        if (!m.lidos.isEmpty())
            linhas << (m.lidos.size() == 1 ? QStringLiteral("Lido com esta mensagem na tela e não registrado: %1.")
                                           : QStringLiteral("Lidos com esta mensagem na tela e não registrados: %1."))
                          .arg(m.lidos.join(QStringLiteral(", ")));
        linhas << (m.lidos.size() + m.lidosNaEspera.size() == 1
                       ? QStringLiteral("Tecle Enter para fechá-la e leia-o de novo.")
                       : QStringLiteral("Tecle Enter para fechá-la e leia-os de novo."));
        const QString nota = linhas.join(QLatin1Char('\n'));
        m.janela->DefineNota(nota);
        // Said to the cashier, so in the error log too, where support reads
        // what she saw.
        try {
            ExceptionGuard::errorLog().write(m.janela->windowTitle(), nota, DataHoraAtualLogs());
        } catch (...) {
        }
        try {
            PromptService::current().beep();
        } catch (...) {
        }
    }

    std::vector<LidoNaMensagem> m_mensagens;
    QString m_lendoNaEspera;     // a code read during a wait, its Enter not yet
    qint64 m_lendoNaEsperaEm = 0; // when its last key was typed
    QStringList m_lidosNaEspera; // codes read during a wait, not yet named
    bool m_avisoMarcado = false;
};

} // namespace

void LeiturasNaMensagem::Acompanha(QWidget *tela)
{
    if (!qApp || !tela)
        return;
    FiltroDasMensagens &f = FiltroDasMensagens::Um();
    f.telas.removeAll(nullptr);
    if (!f.telas.contains(tela))
        f.telas << tela;
}

LeiturasNaMensagem::Enquanto::Enquanto()
{
    if (qApp)
        ++FiltroDasMensagens::Um().enquanto;
}

LeiturasNaMensagem::Enquanto::~Enquanto()
{
    if (qApp)
        --FiltroDasMensagens::Um().enquanto;
}

void LeiturasNaMensagem::EnterDeCodigoAnterior()
{
    if (qApp)
        FiltroDasMensagens::Um().enterPendente = true;
}
