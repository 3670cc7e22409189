/*
 * Runs a Firebird server process from a temporary folder and lets a test kill it and start it
 * again. The constructor checks the machine and lays the folder with Prepara, which ends in
 * EscolhePorta; that method picks a port and rewrites firebird.conf, and NaRede and Configura call
 * it again after storing their change. Inicia then starts the process and probes the port until it
 * answers. Failures before the start are kept in m_impossivel, which Inicia hands back. Nome and
 * CopiaBanco give out names that contain the port, and from then on Inicia keeps to it.
 */
#include "tests/support/ServidorPrivado.h"

#include "tests/support/RedeIsolada.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <csignal>
#include <unistd.h>

namespace pdv::test {

namespace {

const char *const kPrograma = "/usr/sbin/firebird";
const char *const kConfiguracao = "/etc/firebird/3.0";
const char *const kSeguranca = "/var/lib/firebird/3.0/system/security3.fdb";

// The engine's own folder (messages, character sets, plugins).
QString PastaDoMotor()
{
    for (const char *p : {"/usr/lib/x86_64-linux-gnu/firebird/3.0", "/usr/lib/aarch64-linux-gnu/firebird/3.0",
                          "/usr/lib/firebird/3.0"})
        if (QFileInfo::exists(QLatin1String(p) + QStringLiteral("/firebird.msg")))
            return QLatin1String(p);
    return {};
}

bool Escuta(const QString &endereco, int porta)
{
    QTcpSocket s;
    s.connectToHost(endereco.isEmpty() ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(endereco), quint16(porta));
    return s.waitForConnected(200);
}

// A port nobody listens on now.
int PortaLivre()
{
    // Port 0 lets the system choose. The socket closes on return, so another program can take the
    // port before the server does, which is why Inicia tries again.
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

// The whole tree to the server's user.
void Entrega(const QString &raiz, unsigned uid, unsigned gid)
{
    // lchown changes a link itself and not its target: raiz/plugins points into the package's own
    // folder, whose owner must stay as it is.
    if (::lchown(QFile::encodeName(raiz).constData(), uid, gid) != 0)
        return;
    QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (::lchown(QFile::encodeName(it.next()).constData(), uid, gid) != 0)
            return;
}

} // namespace

ServidorPrivado::ServidorPrivado()
{
    const struct passwd *pw = getpwnam("firebird");
    if (::geteuid() != 0)
        m_impossivel = QStringLiteral("running a server as the user firebird needs root");
    else if (!pw || !QFileInfo(QString::fromLatin1(kPrograma)).isExecutable())
        m_impossivel = QStringLiteral("the package firebird3.0-server is not installed");
    else if (PastaDoMotor().isEmpty() || !QFileInfo::exists(QString::fromLatin1(kSeguranca)))
        m_impossivel = QStringLiteral("the Firebird server's files are not where Debian installs them");
    if (!m_impossivel.isEmpty()) {
        m_impossivel.prepend(QStringLiteral("this machine cannot run a Firebird server: "));
        return;
    }
    // pw is not null here, since the checks above end the constructor otherwise. The ids are
    // copied because getpwnam's result may be overwritten by a later call.
    m_uid = pw->pw_uid;
    m_gid = pw->pw_gid;
    if (!Prepara())
        m_impossivel = QStringLiteral("this machine cannot run a Firebird server: its folder could not be laid");
}

ServidorPrivado::~ServidorPrivado()
{
    Mata();
}

bool ServidorPrivado::Prepara()
{
    // In /tmp, which the server's user reaches whatever TMPDIR the test has.
    m_pasta = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/pdv-servidor-XXXXXX"));
    if (!m_pasta->isValid())
        return false;
    const QString raiz = m_pasta->filePath(QStringLiteral("raiz"));
    const QString motor = PastaDoMotor();
    const QString conf = QString::fromLatin1(kConfiguracao);
    for (const char *pasta : {"raiz/intl", "travas", "db"})
        if (!QDir().mkpath(m_pasta->filePath(QLatin1String(pasta))))
            return false;
    // Copies, not links: the engine refuses character sets reached through a link.
    bool ok = QFile::copy(motor + QStringLiteral("/firebird.msg"), raiz + QStringLiteral("/firebird.msg")) &&
              QFile::copy(conf + QStringLiteral("/plugins.conf"), raiz + QStringLiteral("/plugins.conf")) &&
              QFile::copy(QString::fromLatin1(kSeguranca), raiz + QStringLiteral("/security3.fdb")) &&
              QFile::link(QFileInfo(motor + QStringLiteral("/plugins")).canonicalFilePath(),
                          raiz + QStringLiteral("/plugins"));
    for (const QFileInfo &f : QDir(motor + QStringLiteral("/intl")).entryInfoList(QDir::Files))
        ok = ok && QFile::copy(f.canonicalFilePath(), raiz + QStringLiteral("/intl/") + f.fileName());
    QFile bancos(raiz + QStringLiteral("/databases.conf"));
    if (!ok || !bancos.open(QIODevice::WriteOnly))
        return false;
    bancos.write(QStringLiteral("security.db = %1/security3.fdb\n{\n\tRemoteAccess = false\n}\n").arg(raiz).toUtf8());
    bancos.close();
    return EscolhePorta();
}

// Starts again from the package's file on each call, which drops what an earlier call wrote; the
// lines kept in m_configuracao are therefore added anew.
bool ServidorPrivado::EscolhePorta()
{
    const QString raiz = m_pasta->filePath(QStringLiteral("raiz"));
    m_porta = PortaLivre();
    QFile firebird(QString::fromLatin1(kConfiguracao) + QStringLiteral("/firebird.conf"));
    QFile copia(raiz + QStringLiteral("/firebird.conf"));
    if (m_porta == 0 || !firebird.open(QIODevice::ReadOnly) || !copia.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The engine takes a setting's first line: the package's address goes.
    for (const QByteArray &linha : firebird.readAll().split('\n'))
        if (!linha.trimmed().startsWith("RemoteBindAddress"))
            copia.write(linha + '\n');
    // Its own security database: the suite's server holds the package's.
    copia.write(QStringLiteral("\nRemoteServicePort = %1\nRemoteBindAddress = %3\nSecurityDatabase = %2/security3.fdb\n")
                    .arg(m_porta)
                    .arg(raiz, m_rede.isEmpty() ? QStringLiteral("127.0.0.1") : QStringLiteral("0.0.0.0"))
                    .toUtf8());
    for (const QString &linha : m_configuracao)
        copia.write(linha.toUtf8() + '\n');
    // Closed before the hand-over so that the settings are written out; Entrega then covers the
    // files made as root, here and in Prepara, which the server could not otherwise write.
    copia.close();
    Entrega(m_pasta->path(), m_uid, m_gid);
    return true;
}

bool ServidorPrivado::Inicia(QString *erro)
{
    if (!m_impossivel.isEmpty()) {
        if (erro)
            *erro = m_impossivel;
        return false;
    }
    if (Rodando())
        return true;
    // A port taken meanwhile by another program: another one, while no
    // name of this one was handed out.
    for (int tentativa = 0;; ++tentativa) {
        if (IniciaNaPorta(erro))
            return true;
        // At most three starts (tentativa 0, 1 and 2), with a new port between them. Once a name
        // was given out there is just one, because a client holding that name would look for the
        // server on the old port.
        if (m_nomeDado || tentativa == 2 || !EscolhePorta())
            return false;
    }
}

bool ServidorPrivado::IniciaNaPorta(QString *erro)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), m_pasta->filePath(QStringLiteral("raiz")));
    env.insert(QStringLiteral("FIREBIRD_LOCK"), m_pasta->filePath(QStringLiteral("travas")));
    env.insert(QStringLiteral("FIREBIRD_TMP"), m_pasta->filePath(QStringLiteral("travas")));
    env.remove(QStringLiteral("LD_PRELOAD"));
    m_servidor.setProcessEnvironment(env);
    m_servidor.setProcessChannelMode(QProcess::MergedChannels);
    m_servidor.setWorkingDirectory(m_pasta->path());
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    // Opened here, before the fork, and closed on this side once start has forked; O_CLOEXEC keeps
    // it out of the server program. -1 stands for no network of its own.
    const int rede = m_rede.isEmpty() ? -1 : ::open(QFile::encodeName(m_rede).constData(), O_RDONLY | O_CLOEXEC);
    if (!m_rede.isEmpty() && rede < 0) {
        if (erro)
            *erro = QStringLiteral("o espaço de rede %1 não abriu").arg(m_rede);
        return false;
    }
    // In its network, as the server's user, and gone with the test (a test
    // that crashes leaves no server listening).
    m_servidor.setChildProcessModifier([uid, gid, rede] {
        // Entering the namespace needs root, so it precedes the change of user.
        if (rede >= 0 && !RedeIsolada::Entra(rede))
            ::_exit(125);
        // Groups go before the user, as setuid takes away the right to change them. The prctl
        // comes last because a change of the effective user clears the parent-death signal.
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    m_servidor.start(QString::fromLatin1(kPrograma), {});
    if (rede >= 0)
        ::close(rede);
    if (!m_servidor.waitForStarted(10000)) {
        if (erro)
            *erro = m_servidor.errorString();
        return false;
    }
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 20000 && m_servidor.state() == QProcess::Running) {
        if (Escuta(m_endereco, m_porta))
            return true;
        QThread::msleep(50);
    }
    if (erro)
        *erro = QStringLiteral("o servidor não atendeu na porta %1: %2")
                    .arg(m_porta)
                    .arg(QString::fromLocal8Bit(m_servidor.readAll()));
    // Leaves no process behind, so that the next try can start the same QProcess again.
    Mata();
    return false;
}

void ServidorPrivado::Mata()
{
    if (m_servidor.state() == QProcess::NotRunning)
        return;
    m_servidor.kill();
    m_servidor.waitForFinished(10000);
    QElapsedTimer relogio;
    relogio.start();
    // Beyond the end of the process, waits up to about 5 s for the port to stop answering.
    while (relogio.elapsed() < 5000 && Escuta(m_endereco, m_porta))
        QThread::msleep(20);
}

bool ServidorPrivado::Rodando() const
{
    return m_servidor.state() == QProcess::Running;
}

QString ServidorPrivado::Nome(const QString &arquivo)
{
    m_nomeDado = true;
    // With port 40123 and loja.fdb this gives host/40123:folder/loja.fdb. The last arg fills %3
    // and %4 in one pass, so a percent sign in a path is not taken for a marker.
    return QStringLiteral("%1/%2:%3/%4")
        .arg(m_endereco.isEmpty() ? QStringLiteral("127.0.0.1") : m_endereco)
        .arg(m_porta)
        .arg(m_pasta->filePath(QStringLiteral("db")), arquivo);
}

// The rewrite picks a new port, so call this before Nome or CopiaBanco too: a name given out
// earlier would hold the old port.
void ServidorPrivado::Configura(const QString &linha)
{
    m_configuracao << linha;
    if (m_impossivel.isEmpty() && !EscolhePorta())
        m_impossivel = QStringLiteral("this machine cannot run a Firebird server: its settings could not be written");
}

void ServidorPrivado::NaRede(const RedeIsolada &rede)
{
    // Set before EscolhePorta, which chooses the listening address by it. Just the path and the
    // address are kept, so the network must still exist at each Inicia.
    m_rede = rede.Arquivo();
    m_endereco = rede.EnderecoServidor();
    if (m_impossivel.isEmpty() && !EscolhePorta())
        m_impossivel = QStringLiteral("this machine cannot run a Firebird server: its settings could not be written");
}

QString ServidorPrivado::CopiaBanco(const QString &origem, const QString &arquivo)
{
    const QString destino = m_pasta->filePath(QStringLiteral("db/")) + arquivo;
    // QFile::copy does not overwrite, so an earlier copy of the same name goes first.
    QFile::remove(destino);
    if (!QFile::copy(origem, destino))
        return {};
    // The copy takes on the source's permissions, perhaps read-only; the server needs to write.
    QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::WriteGroup);
    if (::chown(QFile::encodeName(destino).constData(), m_uid, m_gid) != 0)
        return {};
    return Nome(arquivo);
}

}
