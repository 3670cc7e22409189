#include "platform/ui/ChamadaServico.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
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

} // namespace

ContagemDaEspera::ContagemDaEspera(std::function<void()> aCadaSegundo) : m_anterior(std::move(Contagem()))
{
    Contagem() = std::move(aCadaSegundo);
}

ContagemDaEspera::~ContagemDaEspera()
{
    Contagem() = std::move(m_anterior);
}

void ExecutaSemTravar(const std::function<void()> &chamada)
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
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
