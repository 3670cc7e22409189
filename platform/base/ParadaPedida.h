#pragma once
// A stop asked of the work a thread does for someone who waits for it (the
// screen, when the cashier ends the wait): the long steps of that thread (a
// transfer over the network, the reading of what came back) look at it and
// end early. The same work may have a limit of its own (a call to an
// outside service, from its request to its answer's last check): past it,
// the steps that look end as they do for a stop.

#include <QString>

#include <atomic>
#include <chrono>
#include <stdexcept>

namespace pdv {

// True when the work of the calling thread was asked to stop.
bool ParadaPedida();

// While alive, `pedido` is the calling thread's stop request (the one
// before it is back when it goes).
class PedidoDeParadaDaThread {
public:
    explicit PedidoDeParadaDaThread(const std::atomic<bool> *pedido);
    ~PedidoDeParadaDaThread();
    PedidoDeParadaDaThread(const PedidoDeParadaDaThread &) = delete;
    PedidoDeParadaDaThread &operator=(const PedidoDeParadaDaThread &) = delete;

private:
    const std::atomic<bool> *m_anterior;
};

// While alive, the work of the calling thread ends `ms` from now (0 or less:
// at once); set inside another, the nearer of the two holds. The one before
// is back when it goes.
class PrazoDaThread {
public:
    explicit PrazoDaThread(qint64 ms);
    ~PrazoDaThread();
    PrazoDaThread(const PrazoDaThread &) = delete;
    PrazoDaThread &operator=(const PrazoDaThread &) = delete;

private:
    bool m_tinhaAnterior;
    std::chrono::steady_clock::time_point m_anterior;
};

// True when the calling thread's limit has passed.
bool PrazoEsgotado();
// Milliseconds left of the calling thread's limit (0 once it passed); -1
// when the thread has none.
qint64 PrazoRestanteMs();

// Work stopped on the way: the one who waited asked (the cashier's Esc), or
// its limit passed. Its text says what was stopped and why.
class TrabalhoInterrompido : public std::runtime_error {
public:
    enum class Motivo { Pedido, Prazo };
    TrabalhoInterrompido(Motivo motivo, const QString &oque);
    Motivo motivo() const { return m_motivo; }
    QString message() const { return m_texto; }

private:
    Motivo m_motivo;
    QString m_texto;
};

// Raises TrabalhoInterrompido when the calling thread's work was asked to
// stop or its limit passed: "<oque> foi interrompida a pedido do operador",
// "<oque> foi interrompida: passou o tempo limite da espera".
void ParaSeInterrompido(const QString &oque);

} // namespace pdv
