#include "platform/ui/ChamadaServico.h"

#include "platform/os/ExitDeadline.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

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

} // namespace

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

void ExecutaSemTravar(const std::function<void()> &chamada)
{
    if (!NaTela()) {
        chamada();
        return;
    }
    // A copy: a step of the countdown may start a wait of its own.
    const std::function<void()> contagem = Contagem();
    std::atomic<bool> pronto{false};
    std::exception_ptr erro;
    std::thread trabalhador([&] {
        try {
            chamada();
        } catch (...) {
            erro = std::current_exception();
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
    if (contagem) {
        QObject::connect(&segundo, &QTimer::timeout, &loop, [&] {
            if (!pronto)
                contagem();
        });
        contagem();
        segundo.start();
    }
    verifica.start();
    if (!pronto)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Only the call's end quits this loop: anything else is the thread's
    // loops told to end (or told before, and a new loop returns at once).
    if (!pronto)
        AguardaNoFim(pronto);
    trabalhador.join();
    if (erro)
        std::rethrow_exception(erro);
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
            try {
                passo();
            } catch (...) {
                erro = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (erro)
        std::rethrow_exception(erro);
}
