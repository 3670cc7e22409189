#include "tests/support/TestDatabase.h"

#include "platform/db/Engine.h"
#include "platform/db/ForcedWrites.h"
#include "platform/db/Script.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace pdv::test {

namespace {
// Set by the test process that made the folder, for its children.
constexpr const char *kTravasDoPai = "PDV_TESTE_TRAVAS";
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
    const QString path = QStringLiteral("%1/%2-%3.fdb")
                             .arg(dir, withDemo ? QStringLiteral("demo") : QStringLiteral("schema"),
                                  QString::fromLatin1(hash.result().toHex().left(12)));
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
    const QString temp = path + QStringLiteral(".criando");
    QFile::remove(temp);
    if (!QFile::copy(schema, temp))
        throw std::runtime_error("could not copy the schema template database");
    QFile::setPermissions(temp, QFile::permissions(schema));
    try {
        db::Database d(temp, embeddedParams());
        d.open();
        db::runScriptFiles(d, db::scriptFiles(folders.last()));
        d.close();
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
    if (!QFile::rename(temp, path)) {
        QFile::remove(temp);
        throw std::runtime_error("could not name the demo template database");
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
