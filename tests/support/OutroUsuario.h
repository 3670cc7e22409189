#pragma once
// Root reads and writes any file, so what permissions and locks mean to a
// shop's other users only shows for another user: `f` run in a child process
// as the unprivileged user "nobody", and the text it returned. Run as is
// when the tests do not run as root.

#include <QString>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace pdv::test {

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
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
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
