/*
 * Lets long work be stopped cooperatively, by a request flag or a deadline kept per thread. Two
 * scope guards install them and restore the earlier state when destroyed; the work itself must
 * call ParaSeInterrompido at points where an exception may leave it.
 */
#include "platform/base/ParadaPedida.h"

namespace pdv {

namespace {
using Relogio = std::chrono::steady_clock;
// Not owned: the flag must outlive the guard that installed it.
thread_local const std::atomic<bool> *t_pedido = nullptr;
thread_local bool t_temPrazo = false;
thread_local Relogio::time_point t_prazo;
}

bool ParadaPedida()
{
    return t_pedido && t_pedido->load();
}

PedidoDeParadaDaThread::PedidoDeParadaDaThread(const std::atomic<bool> *pedido) : m_anterior(t_pedido)
{
    // An inner guard replaces the outer flag instead of adding to it.
    t_pedido = pedido;
}

PedidoDeParadaDaThread::~PedidoDeParadaDaThread()
{
    t_pedido = m_anterior;
}

PrazoDaThread::PrazoDaThread(qint64 ms) : m_tinhaAnterior(t_temPrazo), m_anterior(t_prazo)
{
    const Relogio::time_point fim = Relogio::now() + std::chrono::milliseconds(std::max<qint64>(ms, 0));
    // A nested deadline can only shorten the wait: 5000 ms inside a remaining 1000 ms stays 1000.
    // A negative time counts as already expired.
    t_prazo = t_temPrazo ? std::min(t_prazo, fim) : fim;
    t_temPrazo = true;
}

PrazoDaThread::~PrazoDaThread()
{
    t_temPrazo = m_tinhaAnterior;
    t_prazo = m_anterior;
}

bool PrazoEsgotado()
{
    return t_temPrazo && Relogio::now() >= t_prazo;
}

qint64 PrazoRestanteMs()
{
    if (!t_temPrazo)
        return -1;
    const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(t_prazo - Relogio::now()).count();
    // Cut to whole milliseconds, so 0 can appear just before the deadline; -1 means no deadline.
    return std::max<qint64>(resta, 0);
}

namespace {
QString TextoDaInterrupcao(TrabalhoInterrompido::Motivo motivo, const QString &oque)
{
    return motivo == TrabalhoInterrompido::Motivo::Pedido
               ? oque + QStringLiteral(" foi interrompida a pedido do operador")
               : oque + QStringLiteral(" foi interrompida: passou o tempo limite da espera");
}
}

TrabalhoInterrompido::TrabalhoInterrompido(Motivo motivo, const QString &oque)
    : std::runtime_error(TextoDaInterrupcao(motivo, oque).toStdString()), m_motivo(motivo),
      m_texto(QString::fromStdString(what()))
{
}

void ParaSeInterrompido(const QString &oque)
{
    // Tested first, so a request wins when the time has also run out.
    if (ParadaPedida())
        throw TrabalhoInterrompido(TrabalhoInterrompido::Motivo::Pedido, oque);
    if (PrazoEsgotado())
        throw TrabalhoInterrompido(TrabalhoInterrompido::Motivo::Prazo, oque);
}

} // namespace pdv
