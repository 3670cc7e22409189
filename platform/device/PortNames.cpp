/*
 * Turns a configured serial port name into a device path. A path is returned as it is; another
 * name is looked up in a process-wide map, then matched against the COM pattern, and finally
 * placed under /dev. The map is filled by single entries or from an INI file, with trimmed
 * upper-case keys, and a mutex guards its use.
 */
#include "platform/device/PortNames.h"

#include "platform/ini/IniFile.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

namespace portas {
namespace {
QMutex g_mutex;
QHash<QString, QString> &mapa()
{
    static QHash<QString, QString> m;
    return m;
}
}

void DefinirPorta(const QString &nome, const QString &dispositivo)
{
    QMutexLocker lock(&g_mutex);
    const QString chave = nome.trimmed().toUpper();
    if (dispositivo.trimmed().isEmpty())
        mapa().remove(chave);
    else
        mapa().insert(chave, dispositivo.trimmed());
}

void LimparMapa()
{
    QMutexLocker lock(&g_mutex);
    mapa().clear();
}

void CarregarMapa(const QString &arquivoIni)
{
    const pdv::ini::IniFile ini(arquivoIni);
    const QString secao = QStringLiteral("PortasSeriais");
    // Built aside and swapped in at the end, so the lock is not held while the file is read.
    QHash<QString, QString> novo;
    for (const QString &chave : ini.keys(secao)) {
        const QString dispositivo = ini.value(secao, chave).trimmed();
        if (!dispositivo.isEmpty())
            novo.insert(chave.trimmed().toUpper(), dispositivo);
    }
    QMutexLocker lock(&g_mutex);
    mapa() = novo;
}

QString ResolverPorta(const QString &nome)
{
    const QString n = nome.trimmed();
    if (n.isEmpty() || n.startsWith(u'/'))
        return n;
    {
        QMutexLocker lock(&g_mutex);
        const auto it = mapa().constFind(n.toUpper());
        if (it != mapa().constEnd())
            return *it;
    }
    // "COM1:" is also seen in old settings.
    static const QRegularExpression com(QStringLiteral("^COM(\\d+):?$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(n);
    if (m.hasMatch()) {
        // "COM3" gives /dev/ttyS2. COM0, or a number too large for toInt (which then returns 0),
        // falls through to the last rule.
        const int numero = m.captured(1).toInt();
        if (numero >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(numero - 1);
    }
    // Any other bare name is taken as a node under /dev ("ttyUSB0").
    return QStringLiteral("/dev/") + n;
}
}
