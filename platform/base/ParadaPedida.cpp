#include "platform/base/ParadaPedida.h"

namespace pdv {

namespace {
thread_local const std::atomic<bool> *t_pedido = nullptr;
}

bool ParadaPedida()
{
    return t_pedido && t_pedido->load();
}

PedidoDeParadaDaThread::PedidoDeParadaDaThread(const std::atomic<bool> *pedido) : m_anterior(t_pedido)
{
    t_pedido = pedido;
}

PedidoDeParadaDaThread::~PedidoDeParadaDaThread()
{
    t_pedido = m_anterior;
}

} // namespace pdv
