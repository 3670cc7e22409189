#include "platform/net/Download.h"
#include "platform/net/Zip.h"
#include "tests/support/net/TestServers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QTemporaryDir>

using namespace pdv::net;
using pdv::testnet::CannedResponse;
using pdv::testnet::TestHttpServer;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray payload(int size)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 251) & 0xFF);
    return data;
}

// Entries of a folder, the leftovers of a download or unzip included.
QStringList listing(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

TEST(Download, WritesTheFileAndReportsProgress)
{
    TestHttpServer server;
    const QByteArray data = payload(256 * 1024);
    CannedResponse slow = CannedResponse::text(data);
    slow.contentType = "application/zip";
    slow.chunkSize = 32 * 1024;
    slow.chunkDelayMs = 5;
    server.on("GET", "/Schemas.zip", slow);

    QTemporaryDir dir;
    const QString target = dir.filePath("sub/pasta/Schemas.zip");
    HttpClient client;
    Downloader download(client);
    std::vector<DownloadProgress> seen;
    download.setProgress([&](const DownloadProgress &p) {
        seen.push_back(p);
        return true;
    });
    EXPECT_EQ(download.toFile(server.url("/Schemas.zip"), target), Downloader::Result::Finished);
    EXPECT_EQ(readFile(target), data);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.back().received, data.size());
    EXPECT_EQ(seen.back().total, data.size());
    EXPECT_EQ(seen.back().secondsLeft, 0);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i].received, seen[i - 1].received);
    EXPECT_EQ(listing(dir.filePath("sub/pasta")), QStringList{"Schemas.zip"});
    EXPECT_EQ(download.lastResponse().contentType(), "application/zip");
}

TEST(Download, CancelOrFailureKeepsThePreviousFile)
{
    TestHttpServer server;
    CannedResponse slow = CannedResponse::text(payload(512 * 1024));
    slow.chunkSize = 16 * 1024;
    slow.chunkDelayMs = 20;
    server.on("GET", "/lento.zip", slow);
    CannedResponse cut = CannedResponse::text(payload(100 * 1024));
    cut.truncateAfter = 40 * 1024;
    server.on("GET", "/cortado.zip", cut);
    CannedResponse missing = CannedResponse::text("<html><body>404</body></html>", 404);
    missing.contentType = "text/html";
    server.on("GET", "/sumiu.zip", missing);

    QTemporaryDir dir;
    const QString target = dir.filePath("TabelaIBPT.zip");
    writeFile(target, "versao anterior");
    HttpClient client;

    {
        Downloader download(client);
        download.setProgress([&](const DownloadProgress &p) { return p.received == 0; }); // "Sair" after the first block
        EXPECT_EQ(download.toFile(server.url("/lento.zip"), target), Downloader::Result::Cancelled);
        EXPECT_TRUE(download.isCancelled());
    }
    {
        Downloader download(client);
        const NetError e = [&] {
            try {
                download.toFile(server.url("/cortado.zip"), target);
            } catch (const NetError &e) {
                return e;
            }
            return NetError(NetError::Kind::Other, QStringLiteral("nenhum erro"));
        }();
        EXPECT_EQ(e.kind(), NetError::Kind::Truncated) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("incompleto")));
    }
    {
        Downloader download(client);
        try {
            download.toFile(server.url("/sumiu.zip"), target);
            ADD_FAILURE() << "404 accepted";
        } catch (const NetError &e) {
            EXPECT_EQ(e.kind(), NetError::Kind::HttpStatus);
            EXPECT_EQ(e.httpStatus(), 404);
            EXPECT_EQ(e.body(), missing.body);
        }
    }
    EXPECT_EQ(readFile(target), "versao anterior");
    EXPECT_EQ(listing(dir.path()), QStringList{"TabelaIBPT.zip"});
}

TEST(Download, DescribeLikeTheDownloadWindow)
{
    DownloadProgress p;
    p.received = 1536 * 1024;
    p.total = 5000 * 1024;
    p.bytesPerSecond = 12.345 * 1024;
    p.secondsLeft = 3725;
    EXPECT_EQ(Downloader::describe(p), QStringLiteral("1.536 / 5.000 KB  -  12,35 KB/s  -  01:02:05"));
}

// ---- zip ----

TEST(Zip, ExtractsWithOrWithoutFolders)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("DANFeNFCe.zip");
    writeZip(archive, {{"Schemas/", {}}, {"Schemas/nfe_v4.00.xsd", "<xs/>"}, {"leia.txt", "ola"}, {"Schemas/sub/a.xml", "<a/>"}});
    EXPECT_EQ(zipEntryNames(archive), (QStringList{"Schemas/", "Schemas/nfe_v4.00.xsd", "leia.txt", "Schemas/sub/a.xml"}));

    const QString keep = dir.filePath("com");
    writeFile(keep + "/leia.txt", "antigo");
    EXPECT_EQ(extractZip(archive, keep, true).size(), 4);
    EXPECT_EQ(readFile(keep + "/Schemas/nfe_v4.00.xsd"), "<xs/>");
    EXPECT_EQ(readFile(keep + "/Schemas/sub/a.xml"), "<a/>");
    EXPECT_EQ(readFile(keep + "/leia.txt"), "ola"); // overwritten
    EXPECT_EQ(listing(keep), (QStringList{"Schemas", "leia.txt"}));

    const QString flat = dir.filePath("sem");
    extractZip(archive, flat, false);
    EXPECT_EQ(listing(flat), (QStringList{"a.xml", "leia.txt", "nfe_v4.00.xsd"}));
}

TEST(Zip, UnsafeEntriesAreRefusedAndNothingIsWritten)
{
    const char *bad[] = {"../fora.txt", "/etc/fora.txt", "pasta/../../fora.txt", "C:\\Windows\\fora.txt", "..\\fora.txt", "c:fora.txt"};
    for (const char *name : bad) {
        QTemporaryDir dir;
        const QString archive = dir.filePath("malicioso.zip");
        writeZip(archive, {{"bom.txt", "bom"}, {QString::fromLatin1(name), "mau"}});
        const QString dest = dir.filePath("destino/interno");
        writeFile(dest + "/bom.txt", "anterior");
        try {
            extractZip(archive, dest, true);
            ADD_FAILURE() << "accepted " << name;
        } catch (const NetError &e) {
            EXPECT_EQ(e.kind(), NetError::Kind::Zip);
            EXPECT_TRUE(e.message().contains(QStringLiteral("caminho não permitido"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("Nada foi extraído")));
        }
        EXPECT_EQ(readFile(dest + "/bom.txt"), "anterior") << name;
        EXPECT_EQ(listing(dest), QStringList{"bom.txt"}) << name;
        EXPECT_EQ(listing(dir.filePath("destino")), QStringList{"interno"}) << name;
    }
}

// Every file under `dir` with its content: the state a refused archive
// must leave unchanged.
QMap<QString, QByteArray> arvore(const QString &dir)
{
    QMap<QString, QByteArray> r;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        r.insert(QDir(dir).relativeFilePath(p), QFileInfo(p).isDir() ? QByteArray("<pasta>") : readFile(p));
    }
    return r;
}

// Minimal inputs found by fuzzing: archives refused after some entries were
// already in place. Extraction is all or nothing.
TEST(Zip, RefusedArchiveLeavesTheDestinationExactlyAsBefore)
{
    // The last two clash only with what the destination holds.
    const QList<QList<QPair<QString, QByteArray>>> arquivos = {
        {{"antes.txt", "novo"}, {"pasta/.", "x"}},
        {{"antes.txt", "novo"}, {"a", "arquivo"}, {"a/b", "dentro"}},
        {{"antes.txt", "novo"}, {"a/b", "dentro"}, {"a", "arquivo"}},
        {{"antes.txt", "novo"}, {"a//b", "x"}},
        {{"antes.txt", "novo"}, {"sub/novo.txt", "n"}, {"existente", "arquivo com nome de pasta"}},
        {{"antes.txt", "novo"}, {"arquivo.txt/dentro", "pasta com nome de arquivo"}},
    };
    int n = 0;
    for (const auto &entradas : arquivos) {
        QTemporaryDir dir;
        const QString archive = dir.filePath("recusado.zip");
        writeZip(archive, entradas);
        const QString dest = dir.filePath("destino");
        writeFile(dest + "/antes.txt", "anterior");
        writeFile(dest + "/arquivo.txt", "texto");
        writeFile(dest + "/existente/guardado.txt", "guardado");
        const auto antes = arvore(dest);
        const QStringList vizinhos = listing(dir.path());
        try {
            extractZip(archive, dest, true);
            ADD_FAILURE() << "accepted archive " << n;
        } catch (const NetError &e) {
            EXPECT_EQ(e.kind(), NetError::Kind::Zip);
            EXPECT_TRUE(e.message().contains(QStringLiteral("Nada foi extraído"))) << e.message().toStdString();
        }
        EXPECT_EQ(arvore(dest), antes) << "archive " << n;
        EXPECT_EQ(listing(dir.path()), vizinhos) << "archive " << n; // no staging left beside it

        // A destination that did not exist is not created either.
        if (n < 4) {
            const QString nova = dir.filePath("nova/pasta");
            EXPECT_THROW(extractZip(archive, nova, true), NetError);
            EXPECT_FALSE(QFileInfo::exists(dir.filePath("nova"))) << "archive " << n;
        }
        ++n;
    }
}

TEST(Zip, DamagedArchiveIsReported)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("quebrado.zip");
    writeFile(archive, "<html>isto nao e um zip</html>");
    try {
        extractZip(archive, dir.filePath("d"));
        ADD_FAILURE();
    } catch (const NetError &e) {
        EXPECT_EQ(e.kind(), NetError::Kind::Zip);
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível abrir o arquivo compactado")));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("d/isto")));
}
