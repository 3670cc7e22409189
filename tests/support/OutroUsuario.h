#pragma once
// Root reads and writes any file, so what permissions and locks mean to a
// shop's other users only shows for another user: `f` run in a child process
// as the unprivileged user "nobody", and the text it returned. Run as is
// when the tests do not run as root.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace pdv::test {

// The user the tests run a program as, when they run as root.
constexpr uid_t kOutroUsuario = 65534;

// A program another user can run wherever the checkout lies: the build
// folder may sit in a folder only its owner enters (root's home, a folder
// made by mktemp -d), and the other user could not even reach the program.
// A link to the same file (or a copy, on another disk) in a temporary
// folder open to all; removed with the object.
class ProgramaParaOutroUsuario {
public:
    explicit ProgramaParaOutroUsuario(const QString &programa)
    {
        if (!m_pasta.isValid())
            return;
        QFile::setPermissions(m_pasta.path(), QFile::permissions(m_pasta.path()) | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther);
        const QString destino = m_pasta.filePath(QFileInfo(programa).fileName());
        if (::link(QFile::encodeName(programa).constData(), QFile::encodeName(destino).constData()) != 0 &&
            !QFile::copy(programa, destino))
            return;
        const QFileInfo f(destino);
        if (f.isExecutable() && (f.permissions() & QFileDevice::ExeOther))
            m_caminho = destino;
    }
    // Empty when it could not be laid.
    QString caminho() const { return m_caminho; }

private:
    QTemporaryDir m_pasta;
    QString m_caminho;
};

inline QString ComoOutroUsuario(const std::function<QString()> &f)
{
    if (::geteuid() != 0)
        return f();
    int canal[2];
    if (::pipe(canal) != 0)
        return QStringLiteral("pipe falhou");
    const pid_t filho = ::fork();
    if (filho == 0) {
        ::close(canal[0]);
        if (::setgid(kOutroUsuario) != 0 || ::setuid(kOutroUsuario) != 0)
            ::_exit(2);
        const QByteArray r = f().toUtf8();
        const ssize_t n = ::write(canal[1], r.constData(), size_t(r.size()));
        ::_exit(n == r.size() ? 0 : 3);
    }
    ::close(canal[1]);
    QByteArray saida;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(canal[0], buf, sizeof buf)) > 0)
        saida.append(buf, int(n));
    ::close(canal[0]);
    int status = 0;
    ::waitpid(filho, &status, 0);
    return QString::fromUtf8(saida);
}

}
