#pragma once
// A small disk of the test's own: a tmpfs mounted on a temporary folder,
// whose free room the test sets at will (the disk is mounted again with the
// size that leaves it: no filler file takes memory), unmounted at the end.
// Mounting takes root (or a container that allows it); where it cannot be
// done, the tests that need it skip, saying why (SKIP_SEM_DISCO_PEQUENO).
// The folder is named after the test process: a disk that a test killed
// before its end left mounted is let go by the next one made.
//
//   DiscoPequeno disco(64);                 // 64 MB
//   SKIP_SEM_DISCO_PEQUENO(disco);
//   disco.deixaLivres(10 << 20);            // 10 MB free
//   disco.deixaLivres(0);                   // full

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

class DiscoPequeno {
public:
    explicit DiscoPequeno(qint64 megabytes)
    {
        LiberaSobras();
        if (!m_ponto.isValid()) {
            m_motivo = QStringLiteral("sem disco pequeno: pasta temporária indisponível");
            return;
        }
        const QByteArray opcoes = QByteArrayLiteral("size=") + QByteArray::number(megabytes << 20) + "," + "mode=0777";
        if (::mount("tmpfs", QFile::encodeName(m_ponto.path()).constData(), "tmpfs", 0, opcoes.constData()) != 0) {
            m_motivo = QStringLiteral("sem disco pequeno: o tmpfs não pôde ser montado (%1)")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_montado = true;
    }
    ~DiscoPequeno()
    {
        if (!m_montado)
            return;
        // A process the test left with a file open holds the disk: it goes
        // once that process does.
        const QByteArray ponto = QFile::encodeName(m_ponto.path());
        if (::umount2(ponto.constData(), 0) != 0)
            ::umount2(ponto.constData(), MNT_DETACH);
    }
    DiscoPequeno(const DiscoPequeno &) = delete;
    DiscoPequeno &operator=(const DiscoPequeno &) = delete;

    bool montado() const { return m_montado; }
    QString motivo() const { return m_motivo; }
    QString path() const { return m_ponto.path(); }
    QString filePath(const QString &nome) const { return m_ponto.filePath(nome); }

    // Bytes free for an ordinary user, as the program reads them.
    qint64 livres() const
    {
        struct statvfs s {};
        if (::statvfs(QFile::encodeName(path()).constData(), &s) != 0)
            return -1;
        return qint64(s.f_bavail) * qint64(s.f_frsize);
    }
    // Leaves `bytes` free (to the page): the disk's size becomes what is
    // used plus that. False when the disk could not be resized.
    bool deixaLivres(qint64 bytes)
    {
        struct statvfs s {};
        if (!m_montado || ::statvfs(QFile::encodeName(path()).constData(), &s) != 0)
            return false;
        const qint64 pagina = qint64(s.f_frsize);
        const qint64 usados = qint64(s.f_blocks - s.f_bfree) * pagina;
        const qint64 tamanho = usados + (bytes + pagina - 1) / pagina * pagina;
        const QByteArray opcoes = QByteArrayLiteral("size=") + QByteArray::number(tamanho);
        return ::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", MS_REMOUNT, opcoes.constData()) == 0;
    }

private:
    static constexpr const char *kPrefixo = "pdv-disco-pequeno-";

    // The disks of test processes that are gone, unmounted.
    static void LiberaSobras()
    {
        QFile montagens(QStringLiteral("/proc/self/mountinfo"));
        if (!montagens.open(QIODevice::ReadOnly))
            return;
        const QString prefixo = QDir::tempPath() + QLatin1Char('/') + QLatin1String(kPrefixo);
        for (const QByteArray &linha : montagens.readAll().split('\n')) {
            const QString ponto = QString::fromLocal8Bit(linha.split(' ').value(4));
            if (!ponto.startsWith(prefixo))
                continue;
            const qint64 dono = ponto.mid(prefixo.size()).section(QLatin1Char('-'), 0, 0).toLongLong();
            if (dono <= 0 || ::kill(pid_t(dono), 0) == 0 || errno != ESRCH)
                continue;
            if (::umount2(QFile::encodeName(ponto).constData(), MNT_DETACH) == 0)
                QDir().rmdir(ponto);
        }
    }

    QTemporaryDir m_ponto{QDir::tempPath() + QLatin1Char('/') + QLatin1String(kPrefixo) +
                          QString::number(::getpid()) + QStringLiteral("-XXXXXX")};
    bool m_montado = false;
    QString m_motivo;
};

#define SKIP_SEM_DISCO_PEQUENO(disco)                                                                                  \
    do {                                                                                                               \
        if (!(disco).montado())                                                                                        \
            GTEST_SKIP() << (disco).motivo().toStdString();                                                            \
    } while (0)
