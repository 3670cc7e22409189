#include "platform/ui/ChamadaServico.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

void ExecutaSemTravar(const std::function<void()> &chamada)
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        chamada();
        return;
    }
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
    verifica.start();
    if (!pronto)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    trabalhador.join();
    if (erro)
        std::rethrow_exception(erro);
}
