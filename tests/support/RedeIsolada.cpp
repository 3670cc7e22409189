/*
 * Builds a separate network by running the ip command step by step: a namespace, a veth pair with
 * one end moved into it, and an address on each end. The constructor does this and leaves the
 * reason in m_impossivel if a step fails; m_feita tells the destructor whether there is something
 * to remove. Executa, Corta and Religa go through Ip, while Entra is a bare system call for a
 * forked child.
 */
#include "tests/support/RedeIsolada.h"

#include <QProcess>
#include <QStandardPaths>

#include <sched.h>
#include <unistd.h>

namespace pdv::test {

namespace {

// A /30 of 10.213.0.0/16 for this process's n-th network: two test
// programs running side by side take different ones.
int Sub(int n)
{
    // Gives 1 to 16000; the factor 7 keeps neighbouring process ids 7 apart. Process 1000 with n =
    // 1 gets 7002, which the constructor turns into third octet 109 (7002 / 64) and base 26 * 4 =
    // 104, so the two ends are .105 and .106. At 16000 the third octet is 250, still in range.
    return int((::getpid() * 7 + n) % 16000) + 1;
}

} // namespace

RedeIsolada::RedeIsolada()
{
    static int contador = 0;
    if (::geteuid() != 0) {
        m_impossivel = QStringLiteral("sem rede isolada: um espaço de rede próprio (ip netns) precisa de root");
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty()) {
        m_impossivel = QStringLiteral("sem rede isolada: o comando ip (pacote iproute2) não está instalado");
        return;
    }
    const int n = Sub(++contador);
    m_nome = QStringLiteral("pdv-%1-%2").arg(::getpid()).arg(contador);
    // Interface names are at most 15 characters.
    m_ladoDaqui = QStringLiteral("pdvd%1").arg(n);
    m_ladoServidor = QStringLiteral("pdvs%1").arg(n);
    const auto endereco = [&](int i) { return QStringLiteral("10.213.%1.%2").arg(n / 64).arg((n % 64) * 4 + i); };
    m_daqui = endereco(1);
    m_servidor = endereco(2);
    QString saida;
    // The chain stops at the first failure, so saida holds that command's output. m_feita is set
    // as soon as the namespace exists, so that a later failure still gets cleaned up. The far end
    // is addressed through Executa because after the move it is no longer visible from here.
    const bool ok = Ip({QStringLiteral("netns"), QStringLiteral("add"), m_nome}, &saida)
                    && (m_feita = true)
                    && Ip({QStringLiteral("link"), QStringLiteral("add"), m_ladoDaqui, QStringLiteral("type"),
                           QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), m_ladoServidor},
                          &saida)
                    && Ip({QStringLiteral("link"), QStringLiteral("set"), m_ladoServidor, QStringLiteral("netns"), m_nome},
                          &saida)
                    && Ip({QStringLiteral("addr"), QStringLiteral("add"), m_daqui + QStringLiteral("/30"),
                           QStringLiteral("dev"), m_ladoDaqui},
                          &saida)
                    && Ip({QStringLiteral("link"), QStringLiteral("set"), m_ladoDaqui, QStringLiteral("up")}, &saida)
                    && Executa(QStringLiteral("ip"),
                               {QStringLiteral("addr"), QStringLiteral("add"), m_servidor + QStringLiteral("/30"),
                                QStringLiteral("dev"), m_ladoServidor},
                               &saida)
                    && Executa(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), m_ladoServidor,
                                                      QStringLiteral("up")},
                               &saida)
                    && Executa(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                                                      QStringLiteral("up")},
                               &saida);
    if (!ok)
        m_impossivel = QStringLiteral("sem rede isolada: ip não criou o espaço de rede e a sua ligação (%1)")
                           .arg(saida.simplified());
}

RedeIsolada::~RedeIsolada()
{
    if (!m_feita)
        return;
    // The pair goes with either end; the namespace with its last process.
    Ip({QStringLiteral("link"), QStringLiteral("del"), m_ladoDaqui});
    Ip({QStringLiteral("netns"), QStringLiteral("del"), m_nome});
}

bool RedeIsolada::Ip(const QStringList &argumentos, QString *saida) const
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ip"), argumentos);
    // A command that does not start or outlasts 30 s counts as failed, and this limit holds for
    // programs run through Executa too.
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (saida)
        *saida = QString::fromLocal8Bit(p.readAll());
    return ok;
}

bool RedeIsolada::Executa(const QString &programa, const QStringList &argumentos, QString *saida) const
{
    return Ip(QStringList{QStringLiteral("netns"), QStringLiteral("exec"), m_nome, programa} + argumentos, saida);
}

bool RedeIsolada::Corta()
{
    // The pair and its addresses stay, so Religa needs no new setup.
    return Ip({QStringLiteral("link"), QStringLiteral("set"), m_ladoDaqui, QStringLiteral("down")});
}

bool RedeIsolada::Religa()
{
    return Ip({QStringLiteral("link"), QStringLiteral("set"), m_ladoDaqui, QStringLiteral("up")});
}

bool RedeIsolada::Entra(int fd)
{
    // setns moves the calling thread alone, which after fork is the child's only one.
    return fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
}

}
