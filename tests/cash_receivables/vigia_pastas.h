#pragma once
// The names that appear in watched folders (a file made there or renamed
// into it), in the order they appear, whichever process makes them, read
// from the kernel's notices (inotify): "A:name", "B:name"... by the
// folder's letter.
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>

#include <sys/inotify.h>
#include <unistd.h>

class VigiaPastas {
public:
    explicit VigiaPastas(const QStringList &pastas)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (int i = 0; m_fd >= 0 && i < pastas.size(); ++i) {
            const int w = ::inotify_add_watch(m_fd, QFile::encodeName(pastas[i]).constData(), IN_CREATE | IN_MOVED_TO);
            if (w < 0)
                m_ok = false;
            m_letras.insert(w, QString(QLatin1Char(char('A' + i))));
        }
    }
    ~VigiaPastas()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    VigiaPastas(const VigiaPastas &) = delete;
    VigiaPastas &operator=(const VigiaPastas &) = delete;
    bool Ativa() const { return m_fd >= 0 && m_ok; }

    QStringList Nomes()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *p = buffer; p < buffer + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(p);
                if (e->len > 0)
                    m_nomes << m_letras.value(e->wd) + QLatin1Char(':') + QFile::decodeName(e->name);
                p += sizeof(inotify_event) + e->len;
            }
        }
        return m_nomes;
    }

private:
    int m_fd = -1;
    bool m_ok = true;
    QHash<int, QString> m_letras;
    QStringList m_nomes;
};
