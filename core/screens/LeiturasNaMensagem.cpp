#include "core/screens/LeiturasNaMensagem.h"

#include "core/routines/Logs.h"
#include "core/screens/FrmAtencao.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/TeclasRetidas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace {

// What was read on one message since it showed.
struct LidoNaMensagem {
    QPointer<TfrmAtencao> janela;
    qint64 mostradaEm = 0; // AgoraMs when it showed
    bool enterDeCodigoAnterior = false;
    QString digitado;  // the code being read, until its Enter
    QStringList lidos; // codes read, none recorded
};

class FiltroDasMensagens : public QObject {
public:
    static FiltroDasMensagens &Um()
    {
        static QPointer<FiltroDasMensagens> um;
        if (!um) {
            um = new FiltroDasMensagens(qApp);
            qApp->installEventFilter(um);
            // Keys are told by when they were typed, not when they arrive.
            pdv::ui::AcompanhaTempoDasTeclas();
        }
        return *um;
    }

    QList<QPointer<QWidget>> telas;
    int enquanto = 0;
    bool enterPendente = false;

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
        if (Ativo())
            m_mensagens.push_back({janela, pdv::ui::AgoraMs(), enterAnterior, {}, {}});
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

    bool Tecla(QObject *objeto, QKeyEvent *tecla)
    {
        auto *w = qobject_cast<QWidget *>(objeto);
        LidoNaMensagem *m = w ? Destino(w->window()) : nullptr;
        if (!m)
            return false;
        // Typed at a window beneath it (before it showed, handed over only
        // now), or at it before it could be read.
        const bool abaixo = w->window() != m->janela;
        const bool naoLida = abaixo || pdv::ui::TempoDoEvento(tecla) < m->mostradaEm;
        const bool enterAnterior = std::exchange(m->enterDeCodigoAnterior, false);
        const int k = tecla->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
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
        m.janela->ParaContagem();
        const QString nota = (m.lidos.size() == 1 ? QStringLiteral("Lido com esta mensagem na tela e não registrado: "
                                                                   "%1.\nTecle Enter para fechá-la e leia-o de novo.")
                                                  : QStringLiteral("Lidos com esta mensagem na tela e não "
                                                                   "registrados: %1.\nTecle Enter para fechá-la e "
                                                                   "leia-os de novo."))
                                 .arg(m.lidos.join(QStringLiteral(", ")));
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
