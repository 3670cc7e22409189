#include "platform/ui/ChamadaServico.h"

#include "platform/base/ParadaPedida.h"
#include "platform/os/ExitDeadline.h"
#include "platform/ui/Teclado.h"
#include "platform/ui/X11Windows.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QChildEvent>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

// Qt's own way to give a key to the shortcuts first (QtTest's key clicks use it).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace {

std::function<void()> &Contagem()
{
    static std::function<void()> c;
    return c;
}

bool NaTela()
{
    return !QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The end met during a call: the calls from then on share one wait.
struct EstadoDoFim {
    FimDuranteChamada fim;
    bool pedido = false;
    bool semEsperarChamado = false;
    QDeadlineTimer prazo;
};

EstadoDoFim &Fim()
{
    static EstadoDoFim e;
    return e;
}

// The window that says the program is closing and what it still waits for.
class AvisoDeFim {
public:
    explicit AvisoDeFim(const QDeadlineTimer &prazo) : m_prazo(prazo)
    {
        // Only the outermost wait shows it; a program without widgets shows nothing.
        if (s_janela || !qobject_cast<QApplication *>(QCoreApplication::instance()))
            return;
        auto *janela = new QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        janela->setObjectName(QStringLiteral("frmFechandoPrograma"));
        janela->setWindowTitle(QStringLiteral("Fechando o programa"));
        janela->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *layout = new QVBoxLayout(janela);
        layout->setContentsMargins(24, 18, 24, 18);
        auto *texto = new QLabel(janela);
        texto->setObjectName(QStringLiteral("lblMensagem"));
        texto->setMinimumWidth(420);
        layout->addWidget(texto);
        s_janela = janela;
        m_dono = true;
        Atualiza();
        janela->adjustSize();
        // Above the middle of the screen, where the status window and the
        // windows of a program started again stand.
        if (QScreen *s = QGuiApplication::primaryScreen()) {
            const QRect area = s->availableGeometry();
            janela->move(area.center().x() - janela->width() / 2, area.top() + area.height() / 6);
        }
        janela->show();
    }
    ~AvisoDeFim()
    {
        if (m_dono)
            delete s_janela.data();
    }
    AvisoDeFim(const AvisoDeFim &) = delete;
    AvisoDeFim &operator=(const AvisoDeFim &) = delete;

    void Atualiza()
    {
        if (!m_dono || !s_janela)
            return;
        const int segundos = int((std::max<qint64>(m_prazo.remainingTime(), 0) + 999) / 1000);
        if (segundos == m_segundos)
            return;
        m_segundos = segundos;
        if (auto *texto = s_janela->findChild<QLabel *>(QStringLiteral("lblMensagem")))
            texto->setText(QStringLiteral("O programa está fechando.\nAguardando o fim da operação em andamento: %1 s")
                               .arg(segundos));
    }

private:
    static inline QPointer<QWidget> s_janela;
    QDeadlineTimer m_prazo;
    bool m_dono = false;
    int m_segundos = -1;
};

// The screen thread's loops were told to end while the call runs: the run
// is ending. Joining the worker now could wait for ever on a worker that
// waits for this thread (NaLinhaDaTela), so its steps are still served
// here, user input held back, until it ends or the end's wait is over.
void AguardaNoFim(const std::atomic<bool> &pronto)
{
    pdv::os::startExitDeadline();
    EstadoDoFim &fim = Fim();
    if (!fim.pedido) {
        fim.pedido = true;
        fim.prazo = QDeadlineTimer(fim.fim.esperaMs);
    }
    AvisoDeFim aviso(fim.prazo);
    // The caller's timers wake this up often; this one makes sure of it.
    QTimer acorda;
    acorda.start(20);
    while (!pronto) {
        if (fim.prazo.hasExpired() && fim.fim.semEsperar && !fim.semEsperarChamado) {
            fim.semEsperarChamado = true;
            const std::function<void()> semEsperar = fim.fim.semEsperar;
            semEsperar();
            continue;
        }
        aviso.Atualiza();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
}

// The waits on the screen's thread, innermost last.
int g_profundidade = 0;
// Steps of a call running on the screen's thread (NaLinhaDaTela): their
// windows take keys as usual.
int g_passos = 0;
bool g_interrompendo = false;
DesistenciaDaEspera *g_desistencia = nullptr;

// During a wait clicks are dropped (the screen is busy); the keys are the
// keyboard's owner's (Teclado.h), which keeps them and hears Esc.
class OuveDesistencia : public QObject {
public:
    // The level of the wait's own loop: a window that runs a loop of its
    // own meanwhile (a message a timer shows) takes its clicks as usual.
    int nivel = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (g_passos > 0 || QThread::currentThread()->loopLevel() != nivel)
            return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }
};

// The state of the waits while one runs on the screen's thread.
class EsperaNaTela {
public:
    EsperaNaTela() : m_interrompendo(g_interrompendo)
    {
        ++g_profundidade;
        g_interrompendo = false;
    }
    ~EsperaNaTela()
    {
        --g_profundidade;
        g_interrompendo = m_interrompendo;
    }
    EsperaNaTela(const EsperaNaTela &) = delete;
    EsperaNaTela &operator=(const EsperaNaTela &) = delete;

private:
    bool m_interrompendo;
};

} // namespace

namespace {

const char *const kEsperaInterrompida = "A espera foi interrompida pelo operador.";

std::string TextoDaCausa(const std::exception_ptr &causa)
{
    if (causa) {
        try {
            std::rethrow_exception(causa);
        } catch (const std::exception &e) {
            if (e.what() && *e.what())
                return e.what();
        } catch (...) {
        }
    }
    return kEsperaInterrompida;
}

} // namespace

EsperaInterrompida::EsperaInterrompida() : std::runtime_error(kEsperaInterrompida) {}

EsperaInterrompida::EsperaInterrompida(std::exception_ptr causa)
    : std::runtime_error(TextoDaCausa(causa)), m_causa(std::move(causa))
{
}

DesistenciaDaEspera::DesistenciaDaEspera() : m_anterior(g_desistencia)
{
    g_desistencia = this;
}

DesistenciaDaEspera::~DesistenciaDaEspera()
{
    g_desistencia = m_anterior;
}

bool EsperaEmCurso()
{
    return g_profundidade > 0;
}

bool EsperaSendoInterrompida()
{
    return g_profundidade > 0 && g_interrompendo;
}

ContagemDaEspera::ContagemDaEspera(std::function<void()> aCadaSegundo) : m_anterior(std::move(Contagem()))
{
    Contagem() = std::move(aCadaSegundo);
}

ContagemDaEspera::~ContagemDaEspera()
{
    Contagem() = std::move(m_anterior);
}

void DefineFimDuranteChamada(FimDuranteChamada fim)
{
    EstadoDoFim &e = Fim();
    e = EstadoDoFim{};
    e.fim = std::move(fim);
}

bool ExecutaSemTravar(const std::function<void()> &chamada)
{
    if (!NaTela()) {
        chamada();
        return true;
    }
    EsperaNaTela espera;
    // A copy: a step of the countdown may start a wait of its own.
    const std::function<void()> contagem = Contagem();
    // The sequences this call belongs to, innermost first: a stop asked
    // in any of them holds for it, and one asked now for all of them.
    std::vector<bool *> desistencias;
    bool jaPedida = false;
    for (DesistenciaDaEspera *d = g_desistencia; d; d = d->m_anterior) {
        desistencias.push_back(&d->m_pedida);
        jaPedida = jaPedida || d->m_pedida;
    }
    if (jaPedida)
        for (bool *d : desistencias)
            *d = true;
    // Shared with the worker, which may outlive nothing of this frame but it.
    const auto parar = std::make_shared<std::atomic<bool>>(jaPedida);
    g_interrompendo = *parar;
    std::atomic<bool> pronto{false};
    std::exception_ptr erro;
    std::thread trabalhador([&, parar] {
        {
            const pdv::PedidoDeParadaDaThread pedido(parar.get());
            try {
                chamada();
            } catch (...) {
                erro = std::current_exception();
            }
        }
        pronto = true;
    });
    QEventLoop loop;
    QTimer verifica;
    verifica.setInterval(10);
    QObject::connect(&verifica, &QTimer::timeout, &loop, [&] {
        if (pronto)
            loop.quit();
    });
    QTimer segundo;
    segundo.setInterval(1000);
    // Once a second, and after the countdown (a window that paints itself
    // processes events without the cashier's), the keys and close messages
    // the X server sent meanwhile are looked at: no Esc waits for the end.
    QObject::connect(&segundo, &QTimer::timeout, &loop, [&] {
        if (contagem && !pronto)
            contagem();
        pdv::ui::retomaEntradaAdiada();
    });
    if (contagem)
        contagem();
    segundo.start();
    const auto pede = [&] {
        if (*parar)
            return;
        *parar = true;
        g_interrompendo = true;
        for (bool *d : desistencias)
            *d = true;
        // Said at once: the call is being stopped.
        if (contagem && !pronto)
            contagem();
    };
    OuveDesistencia ouve;
    verifica.start();
    if (!pronto) {
        ouve.nivel = QThread::currentThread()->loopLevel() + 1;
        // Any close message of the window system (a close box, a manager's
        // or a tool's close, whatever its time stamp) ends the wait and
        // closes nothing; one met in a step or another window's loop is
        // that window's.
        const pdv::ui::OuveFechosX11 fechos([&] {
            if (g_passos > 0 || QThread::currentThread()->loopLevel() != ouve.nivel)
                return false;
            pede();
            return true;
        });
        QCoreApplication::instance()->installEventFilter(&ouve);
        // The keys typed at it are kept in order by the keyboard's owner;
        // its Esc ends the wait.
        pdv::ui::teclado::EntraNaEspera(ouve.nivel, pede);
        struct Sai {
            ~Sai() { pdv::ui::teclado::SaiDaEspera(); }
        } sai;
        // What was typed before the wait (the countdown's first paint) too.
        pdv::ui::retomaEntradaAdiada();
        loop.exec();
        QCoreApplication::instance()->removeEventFilter(&ouve);
    }
    // Only the call's end quits this loop: anything else is the thread's
    // loops told to end (or told before, and a new loop returns at once).
    if (!pronto)
        AguardaNoFim(pronto);
    trabalhador.join();
    const bool interrompida = *parar;
    if (erro) {
        if (interrompida)
            throw EsperaInterrompida(erro);
        std::rethrow_exception(erro);
    }
    return !interrompida;
}

EsperaNoRotulo::EsperaNoRotulo(QLabel *rotulo, const QString &quem, int limiteMs)
    : m_rotulo(rotulo),
      m_quem(quem),
      m_prazo(limiteMs > 0 ? QDeadlineTimer(limiteMs) : QDeadlineTimer(QDeadlineTimer::Forever)),
      m_contagem([this] { Mostra(); })
{
}

EsperaNoRotulo::~EsperaNoRotulo()
{
    if (m_rotulo)
        m_rotulo->clear();
}

void EsperaNoRotulo::Mostra()
{
    // The first call is the request's start.
    if (++m_vezes < 2 || !m_rotulo)
        return;
    if (EsperaSendoInterrompida()) {
        m_rotulo->setText(QStringLiteral("Parando a espera pelo %1...").arg(m_quem));
        return;
    }
    const QString resta = m_prazo.isForever()
                              ? QString()
                              : QStringLiteral(": %1 s").arg((std::max<qint64>(m_prazo.remainingTime(), 0) + 999) / 1000);
    m_rotulo->setText(QStringLiteral("Aguardando o %1%2 - Esc: parar de esperar").arg(m_quem, resta));
}

bool PausaSemTravar(int ms)
{
    if (ms <= 0)
        return true;
    return ExecutaSemTravar([ms] {
        const QDeadlineTimer fim(ms);
        while (!fim.hasExpired() && !pdv::ParadaPedida())
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<qint64>(10, fim.remainingTime())));
    });
}

void NaLinhaDaTela(const std::function<void()> &passo)
{
    if (NaTela()) {
        passo();
        return;
    }
    std::exception_ptr erro;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&] {
            ++g_passos;
            pdv::ui::teclado::EntraNoPasso();
            struct Fim {
                ~Fim()
                {
                    --g_passos;
                    pdv::ui::teclado::SaiDoPasso();
                }
            } fim;
            try {
                passo();
            } catch (...) {
                erro = std::current_exception();
            }
            // A step that painted a window kept the cashier's keys aside.
            if (g_profundidade > 0)
                pdv::ui::retomaEntradaAdiada();
        },
        Qt::BlockingQueuedConnection);
    if (erro)
        std::rethrow_exception(erro);
}
