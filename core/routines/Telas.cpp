/*
 * Keeps two tables of functions keyed by name, one creating screens and one running routines,
 * filled by registration and consulted at call time. Opening a name with no usable entry shows the
 * unavailable message and returns null or false.
 */
#include "core/routines/Telas.h"

#include "core/routines/Mensagens.h"

#include <QHash>

namespace {

QHash<QString, FabricaTela> &Fabricas()
{
    // Built on first use, so registration works even from another file's static initialiser.
    static QHash<QString, FabricaTela> f;
    return f;
}

QHash<QString, RotinaTela> &Rotinas()
{
    static QHash<QString, RotinaTela> r;
    return r;
}

} // namespace

void RegistraTela(const QString &nome, FabricaTela fabrica)
{
    Fabricas().insert(nome, std::move(fabrica));
}

void RegistraRotina(const QString &nome, RotinaTela rotina)
{
    Rotinas().insert(nome, std::move(rotina));
}

void RemoveEntradaTela(const QString &nome)
{
    Fabricas().remove(nome);
    Rotinas().remove(nome);
}

bool TelaDisponivel(const QString &nome)
{
    return bool(Fabricas().value(nome));
}

bool RotinaDisponivel(const QString &nome)
{
    return bool(Rotinas().value(nome));
}

QString MensagemTelaIndisponivel(const QString &nome)
{
    return QStringLiteral("Esta função ainda não está disponível nesta versão do sistema.\r[") + nome +
           QLatin1Char(']');
}

QWidget *CriaTela(const QString &nome, QWidget *pai, const PedidoTela &pedido)
{
    const FabricaTela f = Fabricas().value(nome);
    // A factory that returns null leads to the same message as a missing entry.
    QWidget *tela = f ? f(pai, pedido) : nullptr;
    if (!tela)
        MensagemAtencao(MensagemTelaIndisponivel(nome));
    return tela;
}

bool ExecutaRotina(const QString &nome, const PedidoTela &pedido)
{
    const RotinaTela r = Rotinas().value(nome);
    if (!r) {
        MensagemAtencao(MensagemTelaIndisponivel(nome));
        return false;
    }
    // True means the routine ran, not that it succeeded.
    r(pedido);
    return true;
}
