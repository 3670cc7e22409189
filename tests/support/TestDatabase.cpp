#include "tests/support/TestDatabase.h"

#include "platform/db/Engine.h"
#include "platform/db/ForcedWrites.h"
#include "platform/db/Script.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <ctime>

namespace pdv::test {

namespace {
// Set by the test process that made the folder, for its children.
constexpr const char *kTravasDoPai = "PDV_TESTE_TRAVAS";

// The process's clock zone for the length of a scope, the C library told
// (the embedded engine's CURRENT_DATE reads it).
class ZonaNoEscopo {
public:
    explicit ZonaNoEscopo(const char *tz) : m_tinha(qEnvironmentVariableIsSet("TZ")), m_antes(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~ZonaNoEscopo()
    {
        if (m_tinha)
            qputenv("TZ", m_antes);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZonaNoEscopo(const ZonaNoEscopo &) = delete;
    ZonaNoEscopo &operator=(const ZonaNoEscopo &) = delete;

private:
    bool m_tinha;
    QByteArray m_antes;
};

// "2026-12-14" of the demo's day now: demo templates of other days are old.
const QRegularExpression &FormaDoTemplateDemo()
{
    static const QRegularExpression forma(QStringLiteral("^demo-[0-9a-f]{12}-(\\d{4}-\\d\\d-\\d\\d)\\.fdb$"));
    return forma;
}

} // namespace

QDate demoShopDay()
{
    return QDateTime::currentDateTimeUtc().addSecs(kDemoShopOffsetSeconds).date();
}

void runDemoScripts(db::Database &banco, const QStringList &pastas)
{
    const ZonaNoEscopo zona(kDemoShopZone);
    for (const QString &pasta : pastas)
        db::runScriptFiles(banco, db::scriptFiles(pasta));
}

PrivateEngineLocks::PrivateEngineLocks()
{
    QString pasta = qEnvironmentVariable(kTravasDoPai);
    if (pasta.isEmpty() || !QFileInfo(pasta).isDir()) {
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pdv-travas-XXXXXX"));
        if (!m_dir->isValid())
            qFatal("%s", qPrintable(m_dir->errorString()));
        pasta = m_dir->path();
        qputenv(kTravasDoPai, QFile::encodeName(pasta));
    }
    const QString erro = db::useLockFolder(pasta);
    if (!erro.isEmpty())
        qFatal("%s", qPrintable(erro));
}

PrivateEngineLocks::~PrivateEngineLocks()
{
    // Nothing of the engine may come back to the folder once it is removed.
    if (m_dir)
        db::shutdownEngine(10000);
}

QString sourceDir()
{
    return QStringLiteral(PDV_SOURCE_DIR);
}

QString schemasDir()
{
    return sourceDir() + QStringLiteral("/schemas/nfe");
}

QStringList embeddedParams()
{
    return {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"), QStringLiteral("lc_ctype=WIN1252")};
}

void setForcedWrites(const QString &path, bool on)
{
    db::setForcedWrites(path, embeddedParams(), on);
}

QString templateDatabase(bool withDemo)
{
    QStringList folders{sourceDir() + QStringLiteral("/db/schema")};
    if (withDemo)
        folders << sourceDir() + QStringLiteral("/db/demo");
    // The file name carries a hash of the scripts and of the page size a new
    // file gets: an edited script makes a new template.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(db::Database::defaultPageSize));
    for (const QString &folder : folders)
        for (const QString &file : db::scriptFiles(folder)) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) {
                hash.addData(QFileInfo(file).fileName().toUtf8());
                hash.addData(f.readAll());
            }
        }
    const QString dir = QStringLiteral(PDV_TEMPLATE_DIR);
    QDir().mkpath(dir);
    QString path = QStringLiteral("%1/%2-%3")
                       .arg(dir, withDemo ? QStringLiteral("demo") : QStringLiteral("schema"),
                            QString::fromLatin1(hash.result().toHex().left(12)));
    // The demo dates rows by the day it is made (the shop's): a template of
    // another day is not today's demo.
    const QDate dia = demoShopDay();
    if (withDemo)
        path += QLatin1Char('-') + dia.toString(Qt::ISODate);
    path += QStringLiteral(".fdb");
    if (QFileInfo::exists(path))
        return path;
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(120000);
    lock.lock();
    if (QFileInfo::exists(path))
        return path;
    if (!withDemo) {
        db::createDatabaseFromScripts(path, folders);
        return path;
    }
    // The demo one starts from a copy of the schema template, so the schema
    // scripts run once per run, not twice.
    const QString schema = templateDatabase(false);
    // A name of this process's own: a process whose clock was moved may take
    // another's lock for stale.
    const QString temp = path + QStringLiteral(".criando-%1").arg(QCoreApplication::applicationPid());
    QFile::remove(temp);
    if (!QFile::copy(schema, temp))
        throw std::runtime_error("could not copy the schema template database");
    QFile::setPermissions(temp, QFile::permissions(schema));
    try {
        db::Database d(temp, embeddedParams());
        d.open();
        runDemoScripts(d, {folders.last()});
        d.close();
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        if (!QFileInfo::exists(path))
            throw std::runtime_error("could not name the demo template database");
    }
    // Demo templates of the days before yesterday are nobody's now.
    for (const QString &nome : QDir(dir).entryList({QStringLiteral("demo-*.fdb")}, QDir::Files)) {
        const QDate de = QDate::fromString(FormaDoTemplateDemo().match(nome).captured(1), Qt::ISODate);
        if (de.isValid() && de < dia.addDays(-1))
            QFile::remove(dir + QLatin1Char('/') + nome);
    }
    return path;
}

TempDatabase::TempDatabase(bool withDemo)
{
    const QString source = templateDatabase(withDemo);
    m_path = m_dir.filePath(QStringLiteral("test.fdb"));
    if (!QFile::copy(source, m_path))
        throw std::runtime_error("could not copy the template database");
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::unique_ptr<db::Database> TempDatabase::connect() const
{
    auto d = std::make_unique<db::Database>(m_path, embeddedParams());
    d->open();
    return d;
}

void DbTest::SetUp()
{
    m_temp = std::make_unique<TempDatabase>(withDemo());
    db = m_temp->connect();
    tr = std::make_unique<db::Transaction>(db.get());
}

void DbTest::TearDown()
{
    tr.reset();
    db.reset();
    m_temp.reset();
}

}
