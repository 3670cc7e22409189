/*
 * Runs the remote configuration, tax table download, support launcher and link routines against a
 * local HTTP server and replaceable hooks. The first fixture points the service addresses at that
 * server, and the second adds an old table on disk and a new archive to serve. A version is first
 * asked from the configuration page, then used to name the archive to fetch, so the table tests
 * depend on both answers. The launcher fixture records commands and links instead of opening them.
 * Tests check returned values, files left on disk, requests received and attention messages.
 */
#include "core/routines/Download.h"
#include "platform/net/NetError.h"
#include "platform/net/Zip.h"
#include "tests/core/test_estacao_apoio.h"
#include "tests/support/net/TestServers.h"

using pdv::testnet::CannedResponse;
using pdv::testnet::TestHttpServer;

namespace {

// Fixture whose connectivity, configuration and download addresses lead to one local server. A
// test can break a single service by giving it a dead address.
class ConfigRemotaTeste : public EstacaoTeste {
protected:
    void SetUp() override
    {
        EstacaoTeste::SetUp();
        // Answers the paths that have no response of their own, among them the /ping used by the
        // connectivity test.
        servidor.setFallback([](const auto &) { return CannedResponse::text("ok"); });
        Servico(QStringLiteral("TesteInternet"), servidor.url(QStringLiteral("/ping")));
        Servico(QStringLiteral("ServidorConfiguracao"), servidor.baseUrl());
        Servico(QStringLiteral("ServidorDownload"), servidor.baseUrl());
    }
    QList<pdv::testnet::RecordedRequest> PedidosConfig() const
    {
        // The connectivity test reaches the same server, so the total request count would be too
        // high; filtering by path leaves the configuration requests.
        QList<pdv::testnet::RecordedRequest> r;
        for (const auto &p : servidor.requests())
            if (p.path == "/Configbackup.asp")
                r << p;
        return r;
    }
    TestHttpServer servidor;
};

} // namespace

TEST_F(ConfigRemotaTeste, RemoteValueRequestAndSentinels)
{
    servidor.on("GET", "/Configbackup.asp", CannedResponse::text("26.1.A"));
    EXPECT_EQ(LeConfiguracaoRemota(QStringLiteral("VERSAOIBPT")), QStringLiteral("26.1.A"));
    ASSERT_EQ(PedidosConfig().size(), 1);
    // The key asked for becomes a query parameter with the value S, so a renamed key changes the
    // request as well.
    EXPECT_EQ(PedidosConfig().first().query, QByteArray("s=690314&VERSAOIBPT=S"));

    // Failures come back as texts, not exceptions: -1 when the server answers with an error, and
    // -2 below when the connection is already known to be down.
    servidor.on("GET", "/Configbackup.asp", CannedResponse::text("erro", 500));
    EXPECT_EQ(LeConfiguracaoRemota(QStringLiteral("VERSAOIBPT")), QStringLiteral("-1"));

    servidor.clearRequests();
    // State 0 means an earlier connectivity check failed. The call must give up before any
    // request, which the cleared request list then proves.
    iStatusInternet = 0;
    EXPECT_EQ(LeConfiguracaoRemota(QStringLiteral("VERSAOIBPT")), QStringLiteral("-2"));
    EXPECT_EQ(servidor.requestCount(), 0);
}

TEST_F(ConfigRemotaTeste, SecondServerWhenTheFirstFails)
{
    TestHttpServer segundo;
    segundo.on("GET", "/Configbackup.asp", CannedResponse::text("valor2"));
    Servico(QStringLiteral("ServidorConfiguracao"), EnderecoMorto());
    // The base address ends in a slash here and has none elsewhere; both forms must lead to
    // /Configbackup.asp.
    Servico(QStringLiteral("ServidorConfiguracao2"), segundo.baseUrl() + QLatin1Char('/'));
    EXPECT_EQ(BuscaConfiguracaoRemota(QStringLiteral("URLAPI")), QStringLiteral("valor2"));
    EXPECT_EQ(segundo.lastRequest().query, QByteArray("s=690314&URLAPI=S"));

    Servico(QStringLiteral("ServidorConfiguracao2"), EnderecoMorto());
    // With both servers dead this routine throws, unlike LeConfiguracaoRemota, which turns a
    // failure into a text. Callers have to handle NetError.
    EXPECT_THROW(BuscaConfiguracaoRemota(QStringLiteral("URLAPI")), pdv::net::NetError);
}

TEST_F(ConfigRemotaTeste, IbptVersionFromTheServiceIsRememberedAndStored)
{
    // The line end after the version must be trimmed, or it would get into the stored value and
    // the names built from it.
    servidor.on("GET", "/Configbackup.asp", CannedResponse::text("26.1.A\r\n"));
    EXPECT_EQ(RetornaVersaoIBPT(), QStringLiteral("26.1.A"));
    EXPECT_EQ(LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("VersaoIBPT")),
              QStringLiteral("26.1.A"));
    // The server now offers another version, but the first answer is kept for later calls, so the
    // count stays at one request.
    servidor.on("GET", "/Configbackup.asp", CannedResponse::text("99.9.Z"));
    EXPECT_EQ(RetornaVersaoIBPT(), QStringLiteral("26.1.A"));
    EXPECT_EQ(PedidosConfig().size(), 1);
}

TEST_F(ConfigRemotaTeste, AnHtmlErrorPageIsNotAVersion)
{
    // The page arrives as a normal answer, not as an HTTP error, so the content itself has to be
    // rejected.
    CannedResponse html = CannedResponse::text("<HTML><body>Runtime Error</body></HTML>");
    html.contentType = "text/html";
    servidor.on("GET", "/Configbackup.asp", html);
    // The built-in version is returned but not stored, so the ini file does not pass it off as an
    // answer from the service.
    EXPECT_EQ(RetornaVersaoIBPT(), QStringLiteral("25.2.C"));
    EXPECT_EQ(LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("VersaoIBPT")),
              QString());
}

TEST_F(ConfigRemotaTeste, NoInternetAtTheFirstCallLeavesIbptAlone)
{
    Servico(QStringLiteral("TesteInternet"), EnderecoMorto());
    GravaArquivo(Raiz(QStringLiteral("ZelkorSoft/TabelaIBPTaxGO25.2.C.csv")), "antiga");
    // Without a connection the version is empty, not the built-in 25.2.C. The update that follows
    // then sends nothing and leaves the old table as it was.
    EXPECT_EQ(RetornaVersaoIBPT(), QString());
    AtualizaTabelaIBPT();
    EXPECT_EQ(servidor.requestCount(), 0);
    EXPECT_EQ(LeArquivo(Raiz(QStringLiteral("ZelkorSoft/TabelaIBPTaxGO25.2.C.csv"))), QByteArray("antiga"));
}

namespace {

// Fixture for the table update: version 26.1.A on the server, a 25.2.C table on disk, and the new
// archive held in memory until a test serves it.
class TabelaIBPT : public ConfigRemotaTeste {
protected:
    void SetUp() override
    {
        ConfigRemotaTeste::SetUp();
        servidor.on("GET", "/Configbackup.asp", CannedResponse::text("26.1.A"));
        const QString arq = Raiz(QStringLiteral("montagem.zip"));
        pdv::net::writeZip(arq, {{QStringLiteral("TabelaIBPTaxGO26.1.A.csv"), "nova-go"},
                                 {QStringLiteral("TabelaIBPTaxSP26.1.A.csv"), "nova-sp"}});
        zipNovo = LeArquivo(arq);
        // Just the bytes are needed; the working archive is removed so that it is not left among
        // the files under test.
        QFile::remove(arq);
        GravaArquivo(Raiz(QStringLiteral("ZelkorSoft/TabelaIBPTaxGO25.2.C.csv")), "antiga");
        // With the library present the update has nothing else to fetch.
        // MissingTefLibraryIsDownloaded deletes it to take the other path.
        GravaArquivo(Raiz(QStringLiteral("ZelkorSoft/E1_Tef01.dll")), "dll");
    }
    QStringList Tabelas(const QString &pasta) const
    {
        // Sorted by name, so lists can be compared whatever order the file system returns.
        return QDir(Raiz(pasta)).entryList({QStringLiteral("Tabela*.csv")}, QDir::Files, QDir::Name);
    }
    QByteArray zipNovo;
};

} // namespace

TEST_F(TabelaIBPT, NewTablesReplaceTheOldOnes)
{
    CannedResponse zip = CannedResponse::text(zipNovo);
    zip.contentType = "application/zip";
    servidor.on("GET", "/TabelaIBPT26.1.A.zip", zip);
    AtualizaTabelaIBPT();
    // The 25.2.C table is gone: old tables are removed once the new ones are in place, so two
    // versions never stand side by side.
    EXPECT_EQ(Tabelas(QStringLiteral("ZelkorSoft")),
              (QStringList{"TabelaIBPTaxGO26.1.A.csv", "TabelaIBPTaxSP26.1.A.csv"}));
    EXPECT_EQ(LeArquivo(Raiz(QStringLiteral("ZelkorSoft/TabelaIBPTaxSP26.1.A.csv"))), QByteArray("nova-sp"));
    EXPECT_TRUE(Atencoes().isEmpty());
}

TEST_F(TabelaIBPT, TheCheckoutFolderGetsTheTablesAndTheArchiveGoes)
{
    CannedResponse zip = CannedResponse::text(zipNovo);
    zip.contentType = "application/zip";
    servidor.on("GET", "/TabelaIBPT26.1.A.zip", zip);
    // An old table in the second folder shows that it is refreshed too, not just the folder that
    // receives the download.
    GravaArquivo(Raiz(QStringLiteral("ZelkorPaf/TabelaIBPTaxGO25.2.C.csv")), "antiga");
    GravaArquivo(Raiz(QStringLiteral("ZelkorPaf/E1_Tef01.dll")), "dll");
    AtualizaTabelaIBPT();
    EXPECT_EQ(Tabelas(QStringLiteral("ZelkorPaf")), (QStringList{"TabelaIBPTaxGO26.1.A.csv", "TabelaIBPTaxSP26.1.A.csv"}));
    EXPECT_FALSE(QFile::exists(Raiz(QStringLiteral("ZelkorSoft/TabelaIBPT26.1.A.zip"))));
}

TEST_F(TabelaIBPT, AFailedRefreshKeepsTheTablesInUse)
{
    const QString soft = QStringLiteral("ZelkorSoft");
    CannedResponse truncada = CannedResponse::text(zipNovo);
    // The body stops after 30 bytes, as when the connection drops during the download.
    truncada.truncateAfter = 30;
    CannedResponse semTabelas = CannedResponse::text("");
    {
        // A readable archive with no table in it: unpacking succeeds, so the update must look at
        // the contents before it removes the old table.
        const QString arq = Raiz(QStringLiteral("outro.zip"));
        pdv::net::writeZip(arq, {{QStringLiteral("leiame.txt"), "x"}});
        semTabelas.body = LeArquivo(arq);
        QFile::remove(arq);
    }
    CannedResponse ruim = CannedResponse::text("isto nao e zip");
    const CannedResponse casos[] = {CannedResponse::text("<html>404</html>", 404), truncada, semTabelas, ruim};
    for (const CannedResponse &c : casos) {
        // Clears the messages of the previous round, so the count of one below belongs to this
        // case.
        prompts->limpa();
        servidor.on("GET", "/TabelaIBPT26.1.A.zip", c);
        AtualizaTabelaIBPT();
        // The old table must survive each failure, which also gives the next case the same
        // starting point.
        EXPECT_EQ(Tabelas(soft), QStringList{"TabelaIBPTaxGO25.2.C.csv"});
        EXPECT_EQ(LeArquivo(Raiz(QStringLiteral("ZelkorSoft/TabelaIBPTaxGO25.2.C.csv"))), QByteArray("antiga"));
        EXPECT_EQ(Atencoes().size(), 1);
    }
}

TEST_F(TabelaIBPT, MissingTefLibraryIsDownloaded)
{
    QFile::remove(Raiz(QStringLiteral("ZelkorSoft/E1_Tef01.dll")));
    const QString arq = Raiz(QStringLiteral("tef.zip"));
    pdv::net::writeZip(arq, {{QStringLiteral("E1_Tef01.dll"), "nova-dll"}});
    // The library comes in an archive of its own, named after it, and is unpacked beside the
    // tables.
    servidor.on("GET", "/E1_Tef01.zip", CannedResponse::text(LeArquivo(arq)));
    servidor.on("GET", "/TabelaIBPT26.1.A.zip", CannedResponse::text(zipNovo));
    AtualizaTabelaIBPT();
    EXPECT_EQ(LeArquivo(Raiz(QStringLiteral("ZelkorSoft/E1_Tef01.dll"))), QByteArray("nova-dll"));
}

// ---- Support launchers and links ---------------------------------------------

namespace {

// Fixture that replaces the command runner and the link opener. Commands are kept as program and
// arguments joined by a bar, so a wrong split of the command line shows in the text.
class Lancadores : public EstacaoTeste {
protected:
    void SetUp() override
    {
        EstacaoTeste::SetUp();
        DefineExecutorComandos([this](const QString &p, const QStringList &a) {
            iniciados << (QStringList{p} + a).join(QLatin1Char('|'));
            // A test sets this to false to act out a program that cannot be started.
            return resultado;
        });
        DefineAbridorLinks([this](const QUrl &u) {
            links << u.toString();
            return true;
        });
    }
    void TearDown() override
    {
        // Both hooks capture this fixture, so they must be removed before it is destroyed.
        DefineExecutorComandos({});
        DefineAbridorLinks({});
        EstacaoTeste::TearDown();
    }
    static void Comando(const QString &chave, const QString &valor)
    {
        GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Suporte"), chave, valor);
    }
    QStringList iniciados, links;
    bool resultado = true;
};

} // namespace

TEST_F(Lancadores, WithoutCommandTheUserIsToldWhereToSetIt)
{
    // The first two routines share the SuporteRemoto key, so their messages name the same place to
    // fill in.
    const struct {
        void (*rotina)();
        const char *chave;
    } casos[] = {{AbreSuporteRemoto, "SuporteRemoto"}, {AbreAcessoRemoto, "SuporteRemoto"},
                 {AbreTeamViewer, "TeamViewer"}, {AbreAnyDesk, "AnyDesk"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.chave);
        prompts->limpa();
        c.rotina();
        ASSERT_EQ(Atencoes().size(), 1);
        EXPECT_EQ(Atencoes().first(),
                  QStringLiteral("Nenhum programa de suporte remoto configurado.\rInforme o comando em VidOdo.ini, "
                                 "seção [Suporte], chave %1.")
                      .arg(QLatin1String(c.chave)));
    }
    EXPECT_TRUE(iniciados.isEmpty());
}

TEST_F(Lancadores, ConfiguredCommandsRun)
{
    // The quoted part must stay one argument: the result is --id and Caixa 1, not three pieces.
    Comando(QStringLiteral("SuporteRemoto"), QStringLiteral("/opt/suporte/remoto --id \"Caixa 1\""));
    Comando(QStringLiteral("AnyDesk"), QStringLiteral("anydesk"));
    AbreSuporteRemoto();
    AbreAcessoRemoto();
    AbreTeamViewer(); // no TeamViewer command: the remote-support one
    AbreAnyDesk();
    EXPECT_EQ(iniciados, (QStringList{"/opt/suporte/remoto|--id|Caixa 1", "/opt/suporte/remoto|--id|Caixa 1",
                                      "/opt/suporte/remoto|--id|Caixa 1", "anydesk"}));
    EXPECT_TRUE(Atencoes().isEmpty());

    resultado = false;
    AbreAnyDesk();
    ASSERT_EQ(Atencoes().size(), 1);
    // The message carries the configured command after the line break, so the user can see which
    // entry failed.
    EXPECT_EQ(Atencoes().first(), QStringLiteral("Não foi possível iniciar o programa de suporte:\ranydesk"));
}

TEST_F(Lancadores, RealProcessStarts)
{
    // Removing the hook brings back the real process start. The Unix command true exists for this
    // purpose: it starts, does nothing and ends.
    DefineExecutorComandos({});
    Comando(QStringLiteral("TeamViewer"), QStringLiteral("true"));
    AbreTeamViewer();
    EXPECT_TRUE(Atencoes().isEmpty());
}

TEST_F(Lancadores, LinksGetASchemeAndTheBrandHost)
{
    const struct {
        const char *entrada;
        const char *aberto;
    } casos[] = {
        {"ftp://Arquivos.Exemplo.com/Pasta/X.PDF", "ftp://arquivos.exemplo.com/Pasta/X.PDF"},
        {"www.pradvine.com.br/Ajuda?Id=AbC", "http://www.zelkor.com.br/Ajuda?Id=AbC"},
        {"HTTPS://Loja.Exemplo.com/", "https://loja.exemplo.com/"},
    };
    for (const auto &c : casos) {
        links.clear();
        AbreLink(QString::fromLatin1(c.entrada));
        EXPECT_EQ(links, QStringList{QString::fromLatin1(c.aberto)});
    }

    // A station name starting with TS_ marks a remote session: the link is dropped and the user
    // gets a message instead.
    GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"),
                  QStringLiteral("NomeComputador"), QStringLiteral("TS_caixa3"));
    links.clear();
    AbreLink(QStringLiteral("www.exemplo.com"));
    EXPECT_TRUE(links.isEmpty());
    EXPECT_EQ(Atencoes(), QStringList{"Esta função esta desativada para a função de sistema remoto"});
}
