/*
 * Runs the download window against a local HTTP server and checks what ends up on disk, what the
 * user is told and what the return value says. SetUp points the configured download server at the
 * test server, each test registers a canned reply, and BaixaArquivo then blocks until the download
 * has ended. Windows-style destinations such as c:\Dest are looked up under the test's own root
 * through Raiz. Failure and cancellation are checked against a file already in place, which must
 * survive both.
 */
#include "core/routines/Download.h"
#include "core/screens/FrmDownload.h"
#include "platform/net/Zip.h"
#include "tests/core/test_estacao_apoio.h"
#include "tests/support/net/TestServers.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

using pdv::testnet::CannedResponse;
using pdv::testnet::TestHttpServer;

namespace {

class JanelaDownload : public EstacaoTeste {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because Servico stores its setting in the station
        // that it prepares.
        EstacaoTeste::SetUp();
        Servico(QStringLiteral("ServidorDownload"), servidor.baseUrl() + QLatin1Char('/'));
    }
    // The archive is built on disk because writeZip takes a file name, then read back and removed
    // so that only the bytes remain. It needs the temporary folder and so works only after SetUp.
    QByteArray Zip(const QList<QPair<QString, QByteArray>> &entradas)
    {
        const QString arq = dir.path() + QStringLiteral("/montagem.zip");
        pdv::net::writeZip(arq, entradas);
        QByteArray dados = LeArquivo(arq);
        QFile::remove(arq);
        return dados;
    }
    // The content type matters: a reply marked as text/html is treated as an error page in the
    // failure test.
    static CannedResponse Binario(const QByteArray &dados)
    {
        CannedResponse r = CannedResponse::text(dados);
        r.contentType = "application/zip";
        return r;
    }

    // A new fixture is made for each test, so replies and the request count never carry over.
    TestHttpServer servidor;
};

} // namespace

TEST_F(JanelaDownload, DownloadsFromServerRootUnzipsAndClosesByItself)
{
    servidor.on("GET", "/DANFeNFCe.zip",
                Binario(Zip({{QStringLiteral("DANFeNFCeA4.fr3"), "a4"}, {QStringLiteral("sub/EVENTOS.fr3"), "ev"}})));
    // The third argument asks for unpacking, the fourth for keeping the folders stored in the
    // archive. The archive itself remains beside the unpacked files.
    EXPECT_TRUE(BaixaArquivo(QStringLiteral("c:\\ZelkorPaf"), QStringLiteral("DANFeNFCe.zip"), true, false));
    EXPECT_EQ(servidor.lastRequest().path, QByteArray("/DANFeNFCe.zip"));
    EXPECT_EQ(LeArquivo(Raiz(QStringLiteral("ZelkorPaf/DANFeNFCeA4.fr3"))), QByteArray("a4"));
    // Without the stored folders the file lands in the destination itself.
    EXPECT_EQ(LeArquivo(Raiz(QStringLiteral("ZelkorPaf/EVENTOS.fr3"))), QByteArray("ev"));
    EXPECT_TRUE(QFile::exists(Raiz(QStringLiteral("ZelkorPaf/DANFeNFCe.zip"))));
    EXPECT_TRUE(Atencoes().isEmpty());
    // The window has to be gone by the time the call returns, without anyone closing it.
    EXPECT_TRUE(frmDownload.isNull());
}

TEST_F(JanelaDownload, UnzipsByTheEndingOfTheName)
{
    const QByteArray zip = Zip({{QStringLiteral("pasta/x.txt"), "x"}});
    servidor.on("GET", "/A.ZIP", Binario(zip));
    // The bytes are the same as for A.ZIP, so only the name can explain why this one is stored
    // without being unpacked.
    servidor.on("GET", "/B.rar", Binario(zip));
    EXPECT_TRUE(BaixaArquivo(QStringLiteral("c:\\Dest"), QStringLiteral("A.ZIP"), true, true));
    EXPECT_EQ(LeArquivo(Raiz(QStringLiteral("Dest/pasta/x.txt"))), QByteArray("x"));
    // Without this removal the last check would find the file left by the first download.
    QFile::remove(Raiz(QStringLiteral("Dest/pasta/x.txt")));
    EXPECT_TRUE(BaixaArquivo(QStringLiteral("c:\\Dest"), QStringLiteral("B.rar"), true, true));
    EXPECT_EQ(LeArquivo(Raiz(QStringLiteral("Dest/B.rar"))), zip);
    EXPECT_FALSE(QFile::exists(Raiz(QStringLiteral("Dest/pasta/x.txt"))));
}

TEST_F(JanelaDownload, FullAddressAndDefaultFolder)
{
    servidor.on("GET", "/outra/Manual.pdf", CannedResponse::text("%PDF-1.4"));
    // A full address bypasses the configured server, only its last part names the file, and an
    // empty destination falls back to the Tavond folder.
    EXPECT_TRUE(BaixaArquivo(QString(), servidor.url(QStringLiteral("/outra/Manual.pdf")), false, false));
    EXPECT_EQ(LeArquivo(Raiz(QStringLiteral("Tavond/Manual.pdf"))), QByteArray("%PDF-1.4"));
}

TEST_F(JanelaDownload, FailedDownloadsKeepThePreviousFile)
{
    struct Caso {
        const char *nome;
        CannedResponse resposta;
    };
    CannedResponse truncada = Binario(QByteArray(20000, 'n'));
    // 5000 of 20000 bytes arrive, so the transfer begins normally and breaks off in the middle.
    truncada.truncateAfter = 5000;
    CannedResponse html = CannedResponse::text("<html><body>Servidor em manutenção</body></html>");
    html.contentType = "text/html";
    CannedResponse lenta = Binario("novo");
    lenta.delayMs = 1500;
    const Caso casos[] = {
        {"truncado", truncada},
        {"pagina de erro", html},
        {"nao encontrado", CannedResponse::text("<html>404</html>", 404)},
        {"tempo esgotado", lenta},
    };
    // Both limits must stay below the 1500 ms delay of the slow reply, or that case would succeed.
    TemposLimiteRede() = {1000, 500};
    const QString anterior = Raiz(QStringLiteral("Dest/Schemas.zip"));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        GravaArquivo(anterior, "anterior");
        // Messages are cleared on every round so that exactly one can be expected per failure.
        prompts->limpa();
        servidor.on("GET", "/Schemas.zip", c.resposta);
        EXPECT_FALSE(BaixaArquivo(QStringLiteral("c:\\Dest"), QStringLiteral("Schemas.zip"), true, false));
        EXPECT_EQ(LeArquivo(anterior), QByteArray("anterior"));
        ASSERT_EQ(Atencoes().size(), 1);
        EXPECT_TRUE(Atencoes().first().startsWith(QStringLiteral("Não foi possivel baixar o arquivo Schemas.zip")));
        // Hidden files are listed too, so a partial download left under another name would be
        // noticed.
        EXPECT_EQ(QDir(Raiz(QStringLiteral("Dest"))).entryList(QDir::Files | QDir::Hidden), QStringList{"Schemas.zip"});
    }
}

TEST_F(JanelaDownload, UnsafeArchiveEntryIsRefusedAndReported)
{
    servidor.on("GET", "/Mal.zip", Binario(Zip({{QStringLiteral("bom.txt"), "b"}, {QStringLiteral("../fora.txt"), "f"}})));
    // The download itself finished, so it still counts as done.
    EXPECT_TRUE(BaixaArquivo(QStringLiteral("c:\\Dest\\Sub"), QStringLiteral("Mal.zip"), true, true));
    EXPECT_FALSE(QFile::exists(Raiz(QStringLiteral("Dest/fora.txt"))));
    // The harmless entry comes first in the archive and is still absent: one bad entry refuses the
    // whole archive, not just itself.
    EXPECT_FALSE(QFile::exists(Raiz(QStringLiteral("Dest/Sub/bom.txt"))));
    ASSERT_EQ(Atencoes().size(), 1);
    EXPECT_TRUE(Atencoes().first().startsWith(QStringLiteral("Não foi possivel atualizar o \r")));
}

TEST_F(JanelaDownload, WithoutServerConfiguredTheUserIsTold)
{
    Servico(QStringLiteral("ServidorDownload"), QString());
    EXPECT_FALSE(BaixaArquivo(QStringLiteral("c:\\Dest"), QStringLiteral("Schemas.zip"), true, false));
    ASSERT_EQ(Atencoes().size(), 1);
    EXPECT_TRUE(Atencoes().first().contains(QStringLiteral("ServidorDownload")));
    // The missing setting is detected before any connection is attempted.
    EXPECT_EQ(servidor.requestCount(), 0);
}

TEST_F(JanelaDownload, SairStopsTheDownloadAndKeepsThePreviousFile)
{
    CannedResponse lenta = Binario(QByteArray(400 * 1024, 'z'));
    // 400 KB in pieces of 4 KB makes 100 pieces, and at 30 ms each that is about 3 seconds, long
    // enough for the timer to step in.
    lenta.chunkSize = 4096;
    lenta.chunkDelayMs = 30;
    servidor.on("GET", "/Grande.zip", lenta);
    const QString anterior = Raiz(QStringLiteral("Dest/Grande.zip"));
    GravaArquivo(anterior, "anterior");

    QString infoDuranteDownload;
    QTimer vigia;
    vigia.setInterval(20);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        // The timer fires while BaixaArquivo is still waiting, since that call handles events.
        // Before the window exists the pointer is null, and requiring progress above zero means
        // the stop comes after data has arrived.
        if (frmDownload && frmDownload->Baixando() && frmDownload->ProgressBar1->value() > 0) {
            // The label is read before the click, because the window may close as a result of it.
            infoDuranteDownload = frmDownload->lConnectionInfo->text();
            frmDownload->bStop->click();
            vigia.stop();
        }
    });
    vigia.start();
    EXPECT_FALSE(BaixaArquivo(QStringLiteral("c:\\Dest"), QStringLiteral("Grande.zip"), true, false));
    EXPECT_TRUE(infoDuranteDownload.contains(QStringLiteral(" KB  -  ")));
    EXPECT_EQ(LeArquivo(anterior), QByteArray("anterior"));
    // Stopping is the user's own choice, so it returns false without the warning that a failed
    // download gives.
    EXPECT_TRUE(Atencoes().isEmpty());
}

TEST_F(JanelaDownload, UnzipOfAnArchiveOnDisk)
{
    QDir().mkpath(Raiz(QStringLiteral("Dest")));
    pdv::net::writeZip(Raiz(QStringLiteral("Dest/Tabela.zip")),
                       {{QStringLiteral("a.csv"), "1"}, {QStringLiteral("sub/b.csv"), "2"}});
    // With true as the last argument the archive is deleted after unpacking. The names returned
    // keep their inner folders.
    const auto nomes = DescompactaArquivo(QStringLiteral("c:\\Dest"), QStringLiteral("Tabela.zip"), true);
    ASSERT_TRUE(nomes.has_value());
    EXPECT_EQ(*nomes, (QStringList{"a.csv", "sub/b.csv"}));
    EXPECT_EQ(LeArquivo(Raiz(QStringLiteral("Dest/sub/b.csv"))), QByteArray("2"));
    EXPECT_FALSE(QFile::exists(Raiz(QStringLiteral("Dest/Tabela.zip"))));

    EXPECT_FALSE(DescompactaArquivo(QStringLiteral("c:\\Dest"), QStringLiteral("Tabela.rar"), false).has_value());

    // A bad archive gives no list; only user 1 is told why.
    GravaArquivo(Raiz(QStringLiteral("Dest/Ruim.zip")), "isto nao e zip");
    // The user code is global. It is put back before the ASSERT below, which could otherwise leave
    // the test early with the value changed.
    const int usuarioAntes = iCodUsuario;
    iCodUsuario = 2;
    EXPECT_FALSE(DescompactaArquivo(QStringLiteral("c:\\Dest"), QStringLiteral("Ruim.zip"), false).has_value());
    EXPECT_TRUE(Atencoes().isEmpty());
    iCodUsuario = 1;
    // The name may also be a full path, even though a folder is given.
    EXPECT_FALSE(DescompactaArquivo(QStringLiteral("c:\\Dest"), Raiz(QStringLiteral("Dest/Ruim.zip")), false).has_value());
    iCodUsuario = usuarioAntes;
    ASSERT_EQ(Atencoes().size(), 1);
    EXPECT_TRUE(Atencoes().first().startsWith(QStringLiteral("Não foi possivel atualizar o ")));
}
