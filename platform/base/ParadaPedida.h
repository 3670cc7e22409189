#pragma once
// A stop asked of the work a thread does for someone who waits for it (the
// screen, when the cashier ends the wait): the long steps of that thread (a
// transfer over the network) look at it and end early.

#include <atomic>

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

} // namespace pdv
