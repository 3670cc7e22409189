#pragma once
// The bank's uploader as many shops run it: every remittance file ("CB"
// ddmm number ".REM") that appears in a watched folder is sent and moved
// out at once into a folder of its own ("nnnn-<folder's letter>-<name>", in
// the order taken), whichever program made it. A name that appears again is
// sent again, as such an uploader does: what it took is the bank's view. It
// runs on a thread of its own from its creation to its end.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

class EnviadorDoBanco {
public:
    // `pastas`: the folders it sends from ("A", "B"... in that order);
    // `destino`: where it moves what it sent.
    EnviadorDoBanco(const QStringList &pastas, const QString &destino) : m_pastas(pastas), m_destino(destino)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (int i = 0; m_fd >= 0 && i < pastas.size(); ++i)
            if (::inotify_add_watch(m_fd, QFile::encodeName(pastas[i]).constData(), IN_CREATE | IN_MOVED_TO) < 0)
                m_ok = false;
        if (m_fd >= 0 && m_ok && QDir().mkpath(destino))
            m_fio = std::thread([this] { Roda(); });
        else
            m_ok = false;
    }
    ~EnviadorDoBanco()
    {
        m_parar = true;
        if (m_fio.joinable())
            m_fio.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    EnviadorDoBanco(const EnviadorDoBanco &) = delete;
    EnviadorDoBanco &operator=(const EnviadorDoBanco &) = delete;

    bool Ativo() const { return m_ok; }

private:
    void Roda()
    {
        static const QRegularExpression remessa(QStringLiteral("^CB\\d{10}\\.REM$"));
        alignas(inotify_event) char buffer[16 * 1024];
        while (!m_parar) {
            pollfd p{m_fd, POLLIN, 0};
            ::poll(&p, 1, 20);
            while (::read(m_fd, buffer, sizeof buffer) > 0) {
            }
            // Every file there now, the notices only wake it: none is missed.
            for (int i = 0; i < m_pastas.size(); ++i) {
                const QDir dir(m_pastas[i]);
                for (const QString &nome : dir.entryList(QDir::Files, QDir::Name)) {
                    if (!remessa.match(nome).hasMatch())
                        continue;
                    const QString levado = QStringLiteral("%1/%2-%3-%4")
                                               .arg(m_destino)
                                               .arg(m_contador, 4, 10, QLatin1Char('0'))
                                               .arg(QLatin1Char(char('A' + i)))
                                               .arg(nome);
                    if (QFile::rename(dir.filePath(nome), levado))
                        ++m_contador;
                }
            }
        }
    }

    QStringList m_pastas;
    QString m_destino;
    int m_fd = -1;
    bool m_ok = true;
    int m_contador = 0;
    std::atomic<bool> m_parar{false};
    std::thread m_fio;
};
