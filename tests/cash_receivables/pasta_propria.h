#pragma once
// A station of another machine on this one: a child process with a mount
// namespace of its own, where its own folder is bound over a path that, for
// the other processes, is another folder. Two stations then name one path
// and write two folders, as two machines with a local folder each do.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// `fisica` bound over `caminho` in the child `p` starts, before it runs.
inline void PastaPropria(QProcess &p, const QString &fisica, const QString &caminho)
{
    const QByteArray de = QFile::encodeName(fisica), para = QFile::encodeName(caminho);
    p.setChildProcessModifier([de, para] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(de.constData(), para.constData(), nullptr, MS_BIND, nullptr) != 0)
            ::_exit(125);
    });
}

// Why a child cannot have a mount namespace of its own here ("" when it can).
inline QString SemMontagemPropria()
{
    QTemporaryDir a, b;
    QProcess p;
    PastaPropria(p, a.path(), b.path());
    p.start(QStringLiteral("/bin/true"), {});
    p.waitForFinished(30000);
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    return QStringLiteral("sem montagem própria: este processo não pode dar a um filho um espaço de montagem seu (unshare "
                          "e mount recusados; é preciso ser root, fora de um contêiner que os proíba)");
}
