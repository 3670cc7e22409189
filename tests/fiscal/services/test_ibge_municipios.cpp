// IBGE municipality table, the shared municipality look-ups and the TLS
// version the SSL service asks the transport for.

#include "fiscal/services/ChaveAcesso.h"
#include "fiscal/services/IBGE.h"
#include "fiscal/services/SslOpenSSL.h"
#include "fiscal/services/VUZoDFeException.h"
#include "platform/base/Win1252.h"
#include "tests/support/net/TestServers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using pdv::testnet::CannedResponse;
using pdv::testnet::TestHttpServer;

namespace {

// "Aparecida de Goiânia" comes before "Goiânia" on purpose: a name search
// must still give the exact name first.
const char *kTabela = "# código;UF;nome\n"
                      "1100015;RO;Alta Floresta D'Oeste\n"
                      "3304557;RJ;Rio de Janeiro\n"
                      "3502507;SP;Aparecida\n"
                      "3502606;SP;Aparecida d'Oeste\n"
                      "3550308;SP;São Paulo\n"
                      "\n"
                      "4318705;RS;São Paulo das Missões\n"
                      "5201405;GO;Aparecida de Goiânia\n"
                      "5208707;GO;Goiânia\n";

// Replaces the whole file, as WriteOnly truncates it, and closes it on return, so a look-up right
// after the call sees all the bytes. ASSERT_TRUE needs a void function; when it fails it leaves
// this helper alone, and the calling test goes on, marked as failed.
void Gravar(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(bytes);
}

// A file that can't be opened gives empty bytes, which differ from any table a test compares them
// with.
QByteArray Ler(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The name has to be the one the shared look-up uses by default: those tests write the table here
// and then hand over just the folder.
QString Cache(const QTemporaryDir &dir) { return dir.filePath(QStringLiteral("VUZoIBGE.txt")); }

// The shared look-up outlives each test: leave it as a new one would be.
struct ConsultaCompartilhada : ::testing::Test {
    // Runs after each test of this fixture, also when one of them stopped at a failed assertion.
    void TearDown() override
    {
        // Asking for the object sets its cache folder, so the settings are cleared after this call
        // and not before it.
        TVUZoIBGE &ibge = ObterConsultaIBGE(QDir::tempPath());
        // An address left behind would let a later test fetch the table it expects to be missing.
        ibge.URLTabela.clear();
        // Clearing the name brings back VUZoIBGE.txt for the next call; one test here changes it
        // to municipios.txt.
        ibge.SetCacheArquivo(QString());
    }
};

} // namespace

// ---- The table service -----------------------------------------------------------

TEST(IBGETabela, SearchesByCodeAndByNameInEveryEncoding)
{
    const QByteArray utf8 = QByteArray(kTabela);
    const struct {
        const char *nome;
        QByteArray bytes;
    } arquivos[] = {
        {"UTF-8", utf8},
        {"UTF-8 com BOM e CRLF", "\xEF\xBB\xBF" + QByteArray(utf8).replace("\n", "\r\n")},
        {"Windows-1252", win1252::encode(QString::fromUtf8(utf8))},
    };
    // The same text goes through each encoding and has to give the same answers: UTF-8 as it is,
    // UTF-8 with a byte order mark and CRLF line ends, and Windows-1252, where an accented letter
    // is a single byte.
    for (const auto &arq : arquivos) {
        SCOPED_TRACE(arq.nome);
        QTemporaryDir dir;
        Gravar(Cache(dir), arq.bytes);
        TVUZoIBGE ibge;
        ibge.SetCacheArquivo(Cache(dir));
        // The table has ten lines; the comment and the blank one do not count, which leaves eight
        // municipalities.
        EXPECT_EQ(ibge.CarregarTabela(), 8);

        ASSERT_EQ(ibge.BuscarPorCodigo(5208707), 1);
        EXPECT_EQ(ibge.Cidades().first().CodMunicipio, 5208707);
        EXPECT_EQ(ibge.Cidades().first().UF, QStringLiteral("GO"));
        EXPECT_EQ(ibge.Cidades().first().Municipio, QStringLiteral("Goiânia"));
        // The state's code is the first two digits of the municipality's: 5208707 gives 52.
        EXPECT_EQ(ibge.Cidades().first().CodUF(), 52);
        EXPECT_EQ(ibge.BuscarPorCodigo(5299999), 0);
        // A search that finds nothing also clears the result of the search before it, so Goiânia
        // must be gone here.
        EXPECT_TRUE(ibge.Cidades().isEmpty());

        // Case, accents, outer blanks and punctuation do not count, in the name or in the state.
        // An inexact search finds the text anywhere in the name, an empty state searches them all,
        // so "sao paulo" finds one in SP and one in RS. An exact search wants the whole name:
        // "goiânia" then leaves out Aparecida de Goiânia. Text with nothing left to compare, such
        // as " - ", finds nothing instead of matching every name.
        const struct {
            const char *nome;
            const char *uf;
            bool exata;
            int quantos;
            int primeiro; // 0: none
        } casos[] = {
            {"Goiânia", "GO", false, 2, 5208707},
            {"GOIANIA", "go", false, 2, 5208707},
            {"goiânia", "GO", true, 1, 5208707},
            {"  aparecida ", "SP", false, 2, 3502507},
            {"Aparecida D Oeste", "SP", false, 1, 3502606},
            {"aparecida-d'oeste", "sp", true, 1, 3502606},
            {"sao paulo", "", false, 2, 3550308},
            {"Paulo", "SP", false, 1, 3550308},
            {"missoes", "RS", false, 1, 4318705},
            {"São Paulo", "RJ", false, 0, 0},
            {"Curitiba", "PR", false, 0, 0},
            {"", "SP", false, 0, 0},
            {" - ", "GO", false, 0, 0},
        };
        for (const auto &c : casos) {
            SCOPED_TRACE(c.nome);
            EXPECT_EQ(ibge.BuscarPorNome(QString::fromUtf8(c.nome), QString::fromUtf8(c.uf), c.exata), c.quantos);
            EXPECT_EQ(ibge.Cidades().size(), c.quantos);
            // With no match expected the list is empty, and first() must not be called on an empty
            // list.
            if (c.primeiro) {
                EXPECT_EQ(ibge.Cidades().first().CodMunicipio, c.primeiro);
            }
        }
    }
}

TEST(IBGETabela, BadTablesAreRefusedNamingTheLineAndNeverServeStaleData)
{
    // Each row breaks one rule of the format or leaves the table without records. The state has to
    // agree with the code's first two digits, so 3550308 with RJ is refused, and so is 9999999
    // with EX.
    const struct {
        const char *linhas;
        const char *trecho;
    } casos[] = {
        {"5208707;GO;Goiânia\n520870;GO;Curta\n", "linha 2: código do município deve ter 7 dígitos"},
        {"52087A7;GO;Letra\n", "linha 1: código"},
        {"3550308;RJ;São Paulo\n", "linha 1: UF não corresponde"},
        {"9999999;EX;EXTERIOR\n", "linha 1: UF não corresponde"},
        {"5208707;GO\n", "linha 1: esperados código;UF;nome"},
        {"5208707;GO;Goiânia;extra\n", "esperados código;UF;nome"},
        {"5208707;GO;  \n", "nome do município vazio"},
        {"# só comentário\n\n", "Tabela de municípios do IBGE vazia"},
        {"", "Tabela de municípios do IBGE vazia"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.linhas);
        QTemporaryDir dir;
        Gravar(Cache(dir), c.linhas);
        TVUZoIBGE ibge;
        ibge.SetCacheArquivo(Cache(dir));
        try {
            ibge.BuscarPorCodigo(5208707);
            ADD_FAILURE() << "tabela inválida aceita";
        } catch (const EVUZoIBGE &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.trecho))) << e.message().toStdString();
            // The message carries the file's path as well as the line, so the user knows which
            // file to mend.
            EXPECT_TRUE(e.message().contains(Cache(dir))) << e.message().toStdString();
        }
    }

    // A table that goes bad after it was read is read again and refused,
    // not answered from memory; once mended it is read again.
    QTemporaryDir dir;
    Gravar(Cache(dir), kTabela);
    TVUZoIBGE ibge;
    ibge.SetCacheArquivo(Cache(dir));
    ASSERT_EQ(ibge.BuscarPorCodigo(3550308), 1);
    // The code sought is still there on a good first line, so neither the new file nor the memory
    // of the old one may answer; the second line spoils the table.
    Gravar(Cache(dir), "3550308;SP;São Paulo\nlixo\n");
    EXPECT_THROW(ibge.BuscarPorCodigo(3550308), EVUZoIBGE);
    // Asked twice on purpose: a failed read must not count as done, or the second search would
    // answer from whatever was left in memory.
    EXPECT_THROW(ibge.BuscarPorCodigo(3550308), EVUZoIBGE);
    // The result of the good search above is gone too, so a caller that ignores the exception does
    // not find São Paulo there.
    EXPECT_TRUE(ibge.Cidades().isEmpty());
    // The name differs from the first table's, so the answer shows that the file was read again.
    Gravar(Cache(dir), "3550308;SP;Sampa\n");
    ASSERT_EQ(ibge.BuscarPorCodigo(3550308), 1);
    EXPECT_EQ(ibge.Cidades().first().Municipio, QStringLiteral("Sampa"));

    // With neither a file name nor an address set there is nothing to read; this has its own
    // message, apart from that of a file not found.
    TVUZoIBGE semArquivo;
    try {
        semArquivo.BuscarPorNome(QStringLiteral("Goiânia"), QStringLiteral("GO"));
        ADD_FAILURE() << "sem arquivo";
    } catch (const EVUZoIBGE &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Arquivo da tabela de municípios do IBGE não informado."));
    }
}

// ---- The shared look-up ---------------------------------------------------------

TEST_F(ConsultaCompartilhada, MunicipioPorCodigoAndCodigoMunicipio)
{
    QTemporaryDir dir;
    Gravar(Cache(dir), kTabela);
    const QString pasta = dir.path();

    // The outputs start with old text, so the checks can tell a value that was written or cleared
    // from one left untouched.
    QString uf = QStringLiteral("XX"), nome = QStringLiteral("antigo");
    ObterMunicipioPorCodigo(5208707, uf, nome, pasta);
    EXPECT_EQ(uf, QStringLiteral("GO"));
    EXPECT_EQ(nome, QStringLiteral("Goiânia"));

    // Not found, or a code whose state is not valid: both outputs empty.
    for (int codigo : {5299999, 1000000, 9999999, 0, -3550308}) {
        SCOPED_TRACE(codigo);
        uf = QStringLiteral("XX");
        nome = QStringLiteral("antigo");
        // Raising is asked for, yet a code that is not found is no error: the flag concerns a
        // table that can't be used. Callers have to look at the empty outputs.
        ObterMunicipioPorCodigo(codigo, uf, nome, pasta, true);
        EXPECT_TRUE(uf.isEmpty());
        EXPECT_TRUE(nome.isEmpty());
    }

    // Two names in SP contain this text, and the code returned is that of the exact one, 3502507,
    // not of Aparecida d'Oeste.
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("aparecida"), QStringLiteral("SP"), pasta), 3502507);
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("GOIANIA"), QStringLiteral("GO"), pasta), 5208707);
    // The state narrows the search, so Goiânia in SP gives 0, the answer for not found; an empty
    // name gives the same.
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("Goiânia"), QStringLiteral("SP"), pasta), 0);
    EXPECT_EQ(ObterCodigoMunicipio(QString(), QStringLiteral("SP"), pasta), 0);
}

TEST_F(ConsultaCompartilhada, MissingTableRaisesOnlyWhenAsked)
{
    QTemporaryDir dir;
    // The path in the message is built from the folder alone, which also pins the default file
    // name.
    const QString esperado = QStringLiteral("Tabela de municípios do IBGE não encontrada: %1").arg(Cache(dir));

    QString uf = QStringLiteral("XX"), nome = QStringLiteral("antigo");
    // Without raising, a missing table looks to the caller just like an unknown code: both outputs
    // are cleared.
    EXPECT_NO_THROW(ObterMunicipioPorCodigo(5208707, uf, nome, dir.path(), false));
    EXPECT_TRUE(uf.isEmpty());
    EXPECT_TRUE(nome.isEmpty());

    try {
        // The same failure reaches the caller as EVUZoDFeException here and as EVUZoIBGE in the
        // code look-up below, with the same text in both.
        ObterMunicipioPorCodigo(5208707, uf, nome, dir.path(), true);
        ADD_FAILURE() << "sem exceção";
    } catch (const EVUZoDFeException &e) {
        EXPECT_EQ(e.message(), esperado);
    }
    // The code look-up lets the error through as it is.
    try {
        ObterCodigoMunicipio(QStringLiteral("Goiânia"), QStringLiteral("GO"), dir.path());
        ADD_FAILURE() << "sem exceção";
    } catch (const EVUZoIBGE &e) {
        EXPECT_EQ(e.message(), esperado);
    }
    // A failed look-up must not leave an empty file behind, since the next call would take it for
    // the table.
    EXPECT_FALSE(QFile::exists(Cache(dir)));
}

TEST_F(ConsultaCompartilhada, OneObjectWhoseFolderIsSetOnEveryCall)
{
    QTemporaryDir a, b;
    Gravar(Cache(a), "5208707;GO;Goiânia\n");
    // The same code has a different name in each folder, so the name returned tells which table
    // was read.
    Gravar(Cache(b), "5208707;GO;Goiânia (B)\n");

    TVUZoIBGE &primeira = ObterConsultaIBGE(a.path());
    // Comparing addresses proves that both calls give one object. It also means that a reference
    // taken earlier sees the folder set by the latest call, as the next check shows.
    EXPECT_EQ(&ObterConsultaIBGE(b.path()), &primeira);
    EXPECT_EQ(primeira.CacheArquivo(), Cache(b));

    QString uf, nome;
    // The folders go a, b and a again: the third step fails if the table of b is still used after
    // the folder has changed back.
    for (const auto &[pasta, esperado] : {std::pair{a.path(), "Goiânia"}, std::pair{b.path(), "Goiânia (B)"},
                                          std::pair{a.path(), "Goiânia"}}) {
        ObterMunicipioPorCodigo(5208707, uf, nome, pasta, true);
        EXPECT_EQ(nome, QString::fromUtf8(esperado));
    }
    // A folder without the table is not answered from the one read before.
    QTemporaryDir vazia;
    EXPECT_THROW(ObterMunicipioPorCodigo(5208707, uf, nome, vazia.path(), true), EVUZoDFeException);

    // The file name of the setting is kept; only its folder changes.
    primeira.SetCacheArquivo(QStringLiteral("/outro/lugar/municipios.txt"));
    // This folder now holds two tables, and São Paulo is just in this one. Finding it below proves
    // that the kept name was used and not the default one.
    Gravar(a.filePath(QStringLiteral("municipios.txt")), "3550308;SP;São Paulo\n");
    EXPECT_EQ(ObterConsultaIBGE(a.path()).CacheArquivo(), a.filePath(QStringLiteral("municipios.txt")));
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("São Paulo"), QStringLiteral("SP"), a.path()), 3550308);

    // No folder: the program folder.
    primeira.SetCacheArquivo(QString());
    QTemporaryDir programa;
    Gravar(Cache(programa), "3304557;RJ;Rio de Janeiro\n");
    // Both the value and its presence are saved, because qgetenv gives empty bytes for a variable
    // that is unset as well as for one that is set but empty.
    const QByteArray homeAntes = qgetenv("PDV_HOME");
    const bool tinhaHome = qEnvironmentVariableIsSet("PDV_HOME");
    qputenv("PDV_HOME", QFile::encodeName(programa.path()));
    EXPECT_EQ(ObterConsultaIBGE(QString()).CacheArquivo(), Cache(programa));
    ObterMunicipioPorCodigo(3304557, uf, nome, QString(), true);
    EXPECT_EQ(uf, QStringLiteral("RJ"));
    EXPECT_EQ(nome, QStringLiteral("Rio de Janeiro"));
    // The variable is put back as it was, or removed if it was not there, since it outlives this
    // test.
    if (tinhaHome)
        qputenv("PDV_HOME", homeAntes);
    else
        qunsetenv("PDV_HOME");
}

TEST_F(ConsultaCompartilhada, FetchesTheMissingTableFromTheConfiguredAddress)
{
    TestHttpServer server;
    server.on("GET", "/ibge/municipios.txt", CannedResponse::text(kTabela));
    QTemporaryDir dir;
    const QString pasta = dir.filePath(QStringLiteral("nova/pasta")); // made when saving

    // The address is stored in the shared object and lasts through the calls below, which change
    // just the folder.
    ObterConsultaIBGE(pasta).URLTabela = server.url(QStringLiteral("/ibge/municipios.txt"));
    EXPECT_EQ(ObterCodigoMunicipio(QStringLiteral("São Paulo"), QStringLiteral("SP"), pasta), 3550308);
    // The copy is saved byte for byte as it was served, with its comment and blank line.
    EXPECT_EQ(Ler(QDir(pasta).filePath(QStringLiteral("VUZoIBGE.txt"))), QByteArray(kTabela));
    QString uf, nome;
    ObterMunicipioPorCodigo(5201405, uf, nome, pasta, true);
    EXPECT_EQ(nome, QStringLiteral("Aparecida de Goiânia"));
    // Two look-ups, one request: the second was answered from the table already fetched.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(ConsultaCompartilhada, AnswersThatAreNotATableAreNeitherUsedNorSaved)
{
    TestHttpServer server;
    // This page is declared as HTML by its content type. The next one is served as plain text and
    // even has a record inside, so it has to be known by its body.
    CannedResponse html = CannedResponse::text("<!DOCTYPE html><html><body>Portal cativo</body></html>");
    html.contentType = "text/html; charset=utf-8";
    server.on("GET", "/html", html);
    CannedResponse htmlSemTipo = CannedResponse::text("<html><body>5208707;GO;Goiânia</body></html>");
    server.on("GET", "/html-sem-tipo", htmlSemTipo);
    // The body is a good table, so nothing but the status can refuse it.
    server.on("GET", "/erro", CannedResponse::text(kTabela, 500));
    server.on("GET", "/lixo", CannedResponse::text("isto não é uma tabela\n"));

    const struct {
        const char *caminho;
        const char *trecho;
    } casos[] = {
        {"/html", "página HTML"},
        {"/html-sem-tipo", "página HTML"},
        {"/erro", "Erro HTTP 500"},
        {"/nao-existe", "Erro HTTP 404"},
        {"/lixo", "linha 1"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caminho);
        QTemporaryDir dir;
        // A new folder without the file for each row, so each look-up has to go to the server.
        ObterConsultaIBGE(dir.path()).URLTabela = server.url(QString::fromUtf8(c.caminho));
        QString uf, nome;
        // Raising is off by default: the same failure that throws below ends here with empty
        // outputs.
        EXPECT_NO_THROW(ObterMunicipioPorCodigo(5208707, uf, nome, dir.path()));
        EXPECT_TRUE(nome.isEmpty());
        try {
            ObterMunicipioPorCodigo(5208707, uf, nome, dir.path(), true);
            ADD_FAILURE() << "sem exceção";
        } catch (const EVUZoDFeException &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.trecho))) << e.message().toStdString();
        }
        // A refused answer must not reach the disk, where later look-ups would read it in place of
        // fetching again.
        EXPECT_FALSE(QFile::exists(Cache(dir)));
    }
}

// ---- TLS version of the SSL service ---------------------------------------------

TEST(SslTlsVersao, SSLTypeGivesTheTlsRange)
{
    using V = pdv::net::TlsVersion;
    // Ordinals, not names, so that values beyond the enumeration can be tried. Each TLS type gives
    // a range with equal ends, which pins that one version. The others give Default at both ends,
    // which names no version; an unknown number falls there too.
    const struct {
        int ordinal;
        TFaixaTLS faixa;
    } casos[] = {
        {int(TSSLType::LT_all), {V::Default, V::Default}},
        {int(TSSLType::LT_SSLv2), {V::Default, V::Default}},
        {int(TSSLType::LT_SSLv3), {V::Default, V::Default}},
        {int(TSSLType::LT_TLSv1), {V::Tls1_0, V::Tls1_0}},
        {int(TSSLType::LT_TLSv1_1), {V::Tls1_1, V::Tls1_1}},
        {int(TSSLType::LT_TLSv1_2), {V::Tls1_2, V::Tls1_2}},
        {int(TSSLType::LT_TLSv1_3), {V::Tls1_3, V::Tls1_3}},
        {int(TSSLType::LT_SSHv2), {V::Default, V::Default}},
        {8, {V::Default, V::Default}}, // beyond the list, from an old INI file
        {255, {V::Default, V::Default}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ordinal);
        EXPECT_TRUE(FaixaTLSDoSSLType(static_cast<TSSLType>(c.ordinal)) == c.faixa);
    }
}

TEST(SslTlsVersao, EnviarUsesTheConfiguredVersion)
{
    // The loopback server speaks TLS 1.2 and 1.3 only.
    TestHttpServer server(TestHttpServer::Options{.tls = true});
    server.on("POST", "/ws", CannedResponse::text("<ok/>"));
    const struct {
        TSSLType tipo;
        bool aceito;
    } casos[] = {
        {TSSLType::LT_TLSv1_3, true},
        {TSSLType::LT_TLSv1_2, true},
        {TSSLType::LT_all, true},
        {TSSLType::LT_TLSv1_1, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(int(c.tipo));
        // Requests of the earlier rows are forgotten, so the count of 0 below speaks of this row
        // alone.
        server.clearRequests();
        TDFeSSLOpenSSL ssl;
        ssl.UseCertificateHTTP = false;
        // The server's certificate comes from the test set, so the service needs that set's CA
        // file to verify it.
        ssl.ArquivoCA = pdv::testnet::TestCertificates::get().caCert;
        ssl.TimeOut = 20000;
        ssl.SSLType = c.tipo;
        const auto r = ssl.Enviar("<env/>", server.url(QStringLiteral("/ws")), QString());
        if (c.aceito) {
            EXPECT_EQ(r.HTTPResultCode, 200) << r.MensagemErro.toStdString();
            EXPECT_EQ(r.Resposta, QByteArray("<ok/>"));
        } else {
            // Enviar reports a failed connection through its result and not by throwing: HTTP code
            // 0 for no answer, an internal error code and a message.
            EXPECT_EQ(r.HTTPResultCode, 0);
            EXPECT_NE(r.InternalErrorCode, 0);
            EXPECT_FALSE(r.MensagemErro.isEmpty());
            // The versions are agreed before any HTTP is sent, so the server must not have seen
            // the request.
            EXPECT_EQ(server.requestCount(), 0);
        }
    }
}
