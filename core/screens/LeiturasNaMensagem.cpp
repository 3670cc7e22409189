#include "core/screens/LeiturasNaMensagem.h"

#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/screens/FrmAtencao.h"
#include "platform/ui/ChamadaServico.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"
#include "platform/ui/Teclado.h"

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

// What was read on one message since it showed.
struct LidoNaMensagem {
    QPointer<TfrmAtencao> janela;
    QString digitado;  // the code being typed at it, until its Enter
    QStringList lidos; // codes read, none recorded
    QStringList lidosNaEspera; // read during a wait or at a window that went
};

class FiltroDasMensagens : public QObject {
public:
    static FiltroDasMensagens &Um()
    {
        static QPointer<FiltroDasMensagens> um;
        if (!um) {
            um = new FiltroDasMensagens(qApp);
            qApp->installEventFilter(um);
            // A code the keyboard's owner read where no screen took it
            // (during a wait, at a window that went, at a message before it
            // could be read) is said here.
            pdv::ui::DefineQuemNomeia([](QWidget *frente, const pdv::ui::Leitura &leitura) {
                return qApp && Um().Nomeia(frente, leitura);
            });
            // What is typed at a message, once it can be read.
            pdv::ui::AntesDeEntregar(um, [](QWidget *alvo, QKeyEvent *tecla) {
                return qApp && Um().Tecla(alvo, tecla);
            });
        }
        return *um;
    }

    QList<QPointer<QWidget>> telas;
    int enquanto = 0;

    bool Nomeia(QWidget *frente, const pdv::ui::Leitura &leitura)
    {
        if (LidoNaMensagem *m = DaJanela(frente)) {
            if (leitura.naEspera)
                m->lidosNaEspera << leitura.codigo;
            else
                m->lidos << leitura.codigo;
            Avisa(*m);
            return true;
        }
        // A window in front that waits for an answer (a question) says it
        // in its own text; a screen where codes are read, by a message of
        // its own once the keys' delivery is over (which logs it).
        QWidget *modal = QApplication::activeModalWidget();
        if (!Ativo() || (modal && modal->isVisible() && !telas.contains(modal))) {
            // Said to the cashier, so in the error log too, where support
            // reads what she saw.
            Registra(frente ? frente->windowTitle() : QString(),
                     QStringLiteral("Lido e não registrado: %1.").arg(leitura.codigo));
            return false;
        }
        m_lidosNaEspera << leitura.codigo;
        MarcaAvisoDaEspera(false);
        return true;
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
            if (!m_lidosNaEspera.isEmpty())
                MarcaAvisoDaEspera(false);
            return false;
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
        Esquece(janela);
        if (!Ativo())
            return;
        LidoNaMensagem m;
        m.janela = janela;
        m_mensagens.push_back(std::move(m));
        // The message that follows a wait names what was read during it,
        // once it is in front and counting down.
        if (!m_lidosNaEspera.isEmpty())
            MarcaAvisoDaEspera(true);
    }

    // Once the keys' delivery is over: on the message in front, or a
    // message of their own, unless a window that waits for an answer is in
    // front (the next message, or the screen back in front, says them then).
    void MarcaAvisoDaEspera(bool soNaMensagem)
    {
        if (m_avisoMarcado)
            return;
        m_avisoMarcado = true;
        QTimer::singleShot(0, this, [this, soNaMensagem] {
            m_avisoMarcado = false;
            if (m_lidosNaEspera.isEmpty())
                return;
            if (LidoNaMensagem *m = DaJanela(QApplication::activeModalWidget())) {
                m->lidosNaEspera << std::exchange(m_lidosNaEspera, QStringList());
                Avisa(*m);
                return;
            }
            if (soNaMensagem)
                return;
            if (QWidget *frente = QApplication::activeModalWidget();
                frente && frente->isVisible() && !telas.contains(frente))
                return;
            const QStringList codigos = std::exchange(m_lidosNaEspera, QStringList());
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

    LidoNaMensagem *DaJanela(const QObject *janela)
    {
        if (!janela)
            return nullptr;
        for (LidoNaMensagem &m : m_mensagens)
            if (m.janela && m.janela.data() == janela && m.janela->isVisible())
                return &m;
        return nullptr;
    }

    // A key the keyboard's owner gives the message (typed at it once it
    // could be read): characters ended by Enter are a code, said there.
    bool Tecla(QWidget *alvo, QKeyEvent *tecla)
    {
        LidoNaMensagem *m = alvo ? DaJanela(alvo->window()) : nullptr;
        if (!m)
            return false;
        const int k = tecla->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            const QString codigo = std::exchange(m->digitado, QString()).trimmed();
            if (codigo.isEmpty())
                return false;
            m->lidos << codigo;
            Avisa(*m);
            return true;
        }
        if (k == Qt::Key_Backspace && !m->digitado.isEmpty()) {
            m->digitado.chop(1);
            return true;
        }
        if (k == Qt::Key_Escape) {
            m->digitado.clear();
            return false;
        }
        const QString t = tecla->text();
        if (t.isEmpty() || !t.at(0).isPrint() || (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // Space answers unless it is within a code.
        if (t == QLatin1String(" ") && m->digitado.isEmpty())
            return false;
        m->digitado += t;
        // Someone is at it: a message that closes by itself waits for her.
        m->janela->ParaContagem();
        return true;
    }

    static void Registra(const QString &titulo, const QString &texto)
    {
        try {
            ExceptionGuard::errorLog().write(titulo, texto, DataHoraAtualLogs());
        } catch (...) {
        }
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
        Registra(m.janela->windowTitle(), nota);
        try {
            PromptService::current().beep();
        } catch (...) {
        }
    }

    std::vector<LidoNaMensagem> m_mensagens;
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

void LeiturasNaMensagem::Instala()
{
    if (qApp)
        FiltroDasMensagens::Um();
}
