// IBPT tax-transparency table from a file and over HTTP.

#include "fiscal/services/IBPTax.h"
#include "platform/base/Win1252.h"
#include "tests/support/net/TestServers.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Thirteen columns, the number that a record line has to match. It has no line end: tests that
// build bytes add CRLF, while those that fill Arquivo use it as one list item.
const char *kCabecalho = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
                         "vigenciafim;chave;versao;fonte";

// The published layout with the oddities the reader must bear: seven records, of which four are
// good and three have to be rejected.
QByteArray Tabela()
{
    QByteArray t;
    t += kCabecalho;
    // The description has the separator inside its quotes, and the rates use a comma and a point
    // as the decimal mark in the same line.
    t += "\r\n22021000;;0;\"Água mineral; com gás\";4,20;6.10;17,00;0;01/01/2024;31/03/2024;A1B2C3;24.1.A;IBPT/empresometro.com.br\r\n";
    // Same NCM as the line above but with an "ex" of its own. Both are kept, so a search has to
    // choose between them.
    t += "22021000;01;0;Outra exceção;9,99;0;0;0;01/01/2024;31/03/2024;A1B2C3;24.1.A;IBPT\r\n";
    t += "\r\n"; // a blank line in the middle must not end the import
    // Quotes inside a quoted field, not doubled: the field must still run up to the next
    // separator, or the columns would shift.
    t += "22029900;;0;\"Refresco \"Ex\" 01\";5.5;7;18;0;01/01/2024;31/03/2024;A1B2C3;24.1.A;IBPT\r\n";
    t += "01012100;;;sem tipo;1;1;1;1;01/01/2024;31/03/2024;A1B2C3;24.1.A;IBPT\r\n";
    t += "01012900;;0;poucas colunas;1;1\r\n";
    t += "01013000;;X;tipo ruim;1;1;1;1;01/01/2024;31/03/2024;A1B2C3;24.1.A;IBPT\r\n";
    // Here the inner quotes are doubled, as CSV asks, and the kind is 1.
    t += "0107;;1;\"Serviço \"\"extra\"\"\";12,50;0;0;2,5;01/01/2024;31/03/2024;A1B2C3;24.1.A;IBPT\r\n";
    return t;
}

// One call of OnErroImportacao: the text of the line left out and the reason given for it.
struct Rejeitada {
    QString linha;
    QString erro;
};

} // namespace

TEST(IBPTax, FileWithQuotesBlankLineExRetryAndRejections)
{
    QTemporaryDir dir;
    const QString nome = dir.filePath(QStringLiteral("TabelaIBPTaxGO24.1.A.csv"));
    QFile f(nome);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(win1252::encode(QString::fromUtf8(Tabela()))); // as published: Windows-1252
    f.close();

    TVUZoIBPTax ibpt;
    QList<Rejeitada> rejeitadas;
    // Set before the table is opened, because the import runs inside AbrirTabela and reports each
    // bad line as it goes on.
    ibpt.OnErroImportacao = [&](const QString &l, const QString &e) { rejeitadas.append({l, e}); };
    ASSERT_TRUE(ibpt.AbrirTabela(nome));
    ASSERT_EQ(ibpt.Itens().Count(), 4);

    // Validity, key, version and source are taken from the first record. Its source is longer than
    // that of the others, so the last of these checks shows which line supplied them.
    EXPECT_EQ(ToQDate(ibpt.VigenciaInicio()), QDate(2024, 1, 1));
    EXPECT_EQ(ToQDate(ibpt.VigenciaFim()), QDate(2024, 3, 31));
    EXPECT_EQ(ibpt.ChaveArquivo(), QStringLiteral("A1B2C3"));
    EXPECT_EQ(ibpt.VersaoArquivo(), QStringLiteral("24.1.A"));
    EXPECT_EQ(ibpt.Fonte(), QStringLiteral("IBPT/empresometro.com.br"));

    const TVUZoIBPTaxRegistro &agua = ibpt.Itens().Items(0);
    EXPECT_EQ(agua.Descricao, QStringLiteral("Água mineral; com gás"));
    EXPECT_DOUBLE_EQ(agua.FederalNacional, 4.2);
    EXPECT_DOUBLE_EQ(agua.FederalImportado, 6.1);
    EXPECT_DOUBLE_EQ(agua.Estadual, 17.0);
    const TVUZoIBPTaxRegistro &refresco = ibpt.Itens().Items(2);
    EXPECT_EQ(refresco.NCM, QStringLiteral("22029900"));
    // Single inner quotes are dropped, while the doubled ones of the last record each leave one
    // quote in the text.
    EXPECT_EQ(refresco.Descricao, QStringLiteral("Refresco Ex 01"));
    const TVUZoIBPTaxRegistro &servico = ibpt.Itens().Items(3);
    EXPECT_EQ(servico.Descricao, QStringLiteral("Serviço \"extra\""));
    EXPECT_EQ(servico.Tabela, TVUZoIBPTaxTabela::tabNBS);
    EXPECT_DOUBLE_EQ(servico.FederalNacional, 12.5);
    EXPECT_DOUBLE_EQ(servico.Municipal, 2.5);

    ASSERT_EQ(rejeitadas.size(), 3);
    // The file's own line numbers (the header is line 1).
    EXPECT_EQ(rejeitadas[0].erro, QStringLiteral("Linha 6: Registro inválido, registro em branco!"));
    EXPECT_EQ(rejeitadas[1].erro,
              QStringLiteral("Linha 7: Registro inválido, quantidade de colunas \"6\" diferente do esperado \"13\"!"));
    // The kind has to be a whole number; the error quotes the text that was found.
    EXPECT_EQ(rejeitadas[2].erro, QStringLiteral("Linha 8: 'X' não é um valor inteiro válido"));
    EXPECT_TRUE(rejeitadas[2].linha.startsWith(QLatin1String("01013000;")));

    QString ex, desc;
    int tabela = -1;
    double fn = 0, fi = 0, est = 0, mun = 0;
    // Blanks around the code are ignored.
    EXPECT_TRUE(ibpt.Procurar(QStringLiteral(" 22021000 "), ex, desc, tabela, fn, fi, est, mun));
    EXPECT_EQ(ex, QString()); // the first of two with the same NCM
    // National federal, state and municipal rates: 4.2 + 17 + 0. The rate for imported goods, 6.1,
    // is returned apart.
    EXPECT_DOUBLE_EQ(fn + est + mun, 21.2);
    // The last argument lets leading digits suffice. 2202 fits three records and gives the first
    // in file order; 2202990 passes over the first two and gives 22029900.
    EXPECT_TRUE(ibpt.Procurar(QStringLiteral("2202"), ex, desc, tabela, fn, fi, est, mun, true));
    EXPECT_EQ(desc, QStringLiteral("Água mineral; com gás"));
    EXPECT_TRUE(ibpt.Procurar(QStringLiteral("2202990"), ex, desc, tabela, fn, fi, est, mun, true));
    EXPECT_EQ(desc, QStringLiteral("Refresco Ex 01"));
    // The same 2202 without that argument must match a whole code. It fails, and the outputs keep
    // what the caller had in them.
    desc = QStringLiteral("mantido");
    EXPECT_FALSE(ibpt.Procurar(QStringLiteral("2202"), ex, desc, tabela, fn, fi, est, mun));
    EXPECT_EQ(desc, QStringLiteral("mantido"));
}

TEST(IBPTax, FirstRecordLineDecidesValidityAndErrors)
{
    TVUZoIBPTax ibpt;
    // The lines are put straight into Arquivo, so the import is tested without a file. The first
    // record has four columns, too few to hold the dates or the version.
    ibpt.Arquivo = QStringList{QString::fromLatin1(kCabecalho), QStringLiteral("1;;0;curta"),
                               QStringLiteral("2;;0;d;1;1;1;1;01/01/2024;31/03/2024;K;V;F")};
    EXPECT_EQ(ibpt.ImportarArquivo(), 1);
    // The second record is good and has both dates and version V, but they are not taken from it:
    // the first record line alone decides, so the start stays 0 and the version empty.
    EXPECT_EQ(ibpt.VigenciaInicio(), 0.0);
    EXPECT_EQ(ibpt.VersaoArquivo(), QString());

    // A header alone is no table: refused, the one read stays.
    ibpt.Arquivo = QStringList{QString::fromLatin1(kCabecalho)};
    EXPECT_THROW(ibpt.ImportarArquivo(), EVUZoIBPTax);
    EXPECT_EQ(ibpt.Itens().Count(), 1);

    // These calls share one object that has no lines, no address and no table. Each must throw and
    // leave it that way, since the search at the end of the list relies on no table having been
    // opened.
    TVUZoIBPTax vazio;
    // Each action is wrapped in a function, so that one try block can compare the message of calls
    // with different arguments.
    struct Caso { std::function<void()> acao; QString msg; };
    const QList<Caso> casos = {
        {[&] { vazio.ImportarArquivo(); }, QStringLiteral("Arquivo de itens não foi baixado!")},
        {[&] { vazio.AbrirTabela(); }, QStringLiteral("URL para download da tabela IBPT não foi informada!")},
        {[&] { vazio.DownloadTabela(); }, QStringLiteral("URL do arquivo .csv não foi informado em \"URLDownload!\"")},
        {[&] { vazio.AbrirTabela(QStringLiteral("/nao/existe.csv")); },
         QStringLiteral("Arquivo informado \"/nao/existe.csv\" não encontrando!")},
        {[&] {
             QString a, b;
             int t;
             double x, y, z, w;
             vazio.Procurar(QStringLiteral("1"), a, b, t, x, y, z, w);
         },
         QStringLiteral("Tabela de itens ainda não foi aberta!")},
    };
    for (const Caso &c : casos) {
        try {
            c.acao();
            ADD_FAILURE() << c.msg.toStdString();
        } catch (const EVUZoIBPTax &e) {
            EXPECT_EQ(e.message(), c.msg);
        }
    }
}

TEST(IBPTax, DownloadFromLoopbackServer)
{
    pdv::testnet::TestHttpServer server;
    pdv::testnet::CannedResponse ok;
    ok.body = Tabela();
    ok.contentType = "text/csv; charset=utf-8";
    server.on("GET", "/tabela.csv", ok);
    // A copy of the good answer with another encoding and no charset in its type, so the reader
    // has to find the encoding from the bytes.
    pdv::testnet::CannedResponse latin = ok;
    latin.body = win1252::encode(QString::fromUtf8(Tabela()));
    latin.contentType = "text/csv";
    server.on("GET", "/latin.csv", latin);
    server.on("GET", "/erro.csv", pdv::testnet::CannedResponse::text("Servico indisponivel", 503));
    // A copy of the good answer as well, so it has the same status: the login page must be refused
    // for being HTML.
    pdv::testnet::CannedResponse html = ok;
    html.body = "<html><body>Pagina de login</body></html>";
    html.contentType = "text/html";
    server.on("GET", "/login.csv", html);

    for (const char *caminho : {"/tabela.csv", "/latin.csv"}) {
        TVUZoIBPTax ibpt;
        ibpt.URLDownload = server.url(QString::fromLatin1(caminho));
        ASSERT_TRUE(ibpt.AbrirTabela()) << caminho;
        EXPECT_EQ(ibpt.Itens().Count(), 4) << caminho;
        EXPECT_EQ(ibpt.Itens().Items(0).Descricao, QStringLiteral("Água mineral; com gás")) << caminho;
        // Loaded lines are reused by a name-less open.
        EXPECT_TRUE(ibpt.AbrirTabela());
        // The server counts over both rounds: one request after /tabela.csv, which the letter t
        // picks out, and two after /latin.csv. The second open in each round therefore made none.
        EXPECT_EQ(server.requestCount(), caminho[1] == 't' ? 1 : 2);
    }

    for (const char *caminho : {"/erro.csv", "/login.csv"}) {
        TVUZoIBPTax ibpt;
        ibpt.URLDownload = server.url(QString::fromLatin1(caminho));
        // A failed download throws instead of returning false, and the object is left without
        // records.
        EXPECT_THROW(ibpt.DownloadTabela(), EVUZoIBPTax) << caminho;
        EXPECT_EQ(ibpt.Itens().Count(), 0);
    }
    TVUZoIBPTax ibpt;
    ibpt.URLDownload = server.url(QStringLiteral("/erro.csv"));
    try {
        ibpt.DownloadTabela();
    } catch (const EVUZoIBPTax &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Erro HTTP 503"))) << e.message().toStdString();
    }
}

// Minimal inputs found by fuzzing: a rate that is not a percentage from 0 to
// 100, or a record without NCM, leaves that line out and names it; the rest
// of the file is read. A file where no record can be read is refused and the
// table read before stays, as the message says.
TEST(IBPTax, BadRecordIsLeftOutAndAFileWithoutRecordsIsRefused)
{
    QTemporaryDir dir;
    // EXPECT_TRUE and not ASSERT_TRUE, which can't be used in a function that returns a value. The
    // file is closed as the lambda ends, so its bytes are written before the caller opens the path
    // it returns.
    const auto grava = [&](const QString &nome, const QByteArray &conteudo) {
        const QString caminho = dir.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return caminho;
    };
    const QByteArray cabecalho = QByteArray(kCabecalho) + "\r\n";
    const QByteArray boa = "22021000;;0;Agua;4,20;6,10;17,00;0;01/01/2024;31/03/2024;K;V1;IBPT\r\n";
    // The versions differ, V1 in the line above and V2 here, so that later checks can tell which
    // table is in use.
    const QByteArray outra = "19059090;;0;Pao;7,85;9,00;17,00;0,50;01/01/2024;31/03/2024;K;V2;IBPT\r\n";
    TVUZoIBPTax ibpt;
    QList<Rejeitada> rejeitadas;
    ibpt.OnErroImportacao = [&](const QString &l, const QString &e) { rejeitadas.append({l, e}); };
    ASSERT_TRUE(ibpt.AbrirTabela(grava(QStringLiteral("boa.csv"), cabecalho + boa)));

    // nan, inf and 1e308 do parse as numbers, so testing for a number is not enough: the range has
    // to stop them. 100,01 lies just above the limit. In the last row the code is a single blank,
    // which counts as none.
    const struct {
        const char *registro;
        const char *trecho;
    } casos[] = {
        {"01;;0;x;nan;0;0;0;01/01/2024;31/03/2024;K;V2;F", "alíquota federal nacional \"nan\""},
        {"01;;0;x;0;inf;0;0;01/01/2024;31/03/2024;K;V2;F", "alíquota federal importado \"inf\""},
        {"01;;0;x;0;0;-inf;0;01/01/2024;31/03/2024;K;V2;F", "alíquota estadual \"-inf\""},
        {"01;;0;x;0;0;0;-1;01/01/2024;31/03/2024;K;V2;F", "alíquota municipal \"-1\""},
        {"01;;0;x;1e308;0;0;0;01/01/2024;31/03/2024;K;V2;F", "alíquota federal nacional \"1e308\""},
        {"01;;0;x;100,01;0;0;0;01/01/2024;31/03/2024;K;V2;F", "alíquota federal nacional \"100,01\""},
        {"01;;0;x;abc;0;0;0;01/01/2024;31/03/2024;K;V2;F", "alíquota federal nacional \"abc\""},
        {" ;;0;x;1;1;1;1;01/01/2024;31/03/2024;K;V2;F", "registro sem código NCM"},
    };
    QString ex, desc;
    int tabela = -1;
    double fn = 0, fi = 0, est = 0, mun = 0;
    int n = 0;
    for (const auto &c : casos) {
        // The bad record is the file's third line, between two good ones.
        rejeitadas.clear();
        const QString nome = grava(QStringLiteral("ruim%1.csv").arg(++n), cabecalho + outra + c.registro + "\r\n" + boa);
        ASSERT_TRUE(ibpt.AbrirTabela(nome)) << c.registro;
        EXPECT_EQ(ibpt.Itens().Count(), 2) << c.registro;
        ASSERT_EQ(rejeitadas.size(), 1) << c.registro;
        // The handler gets the line as it stands in the file, without its line end.
        EXPECT_EQ(rejeitadas[0].linha, QString::fromLatin1(c.registro));
        EXPECT_TRUE(rejeitadas[0].erro.startsWith(QStringLiteral("Linha 3: "))) << rejeitadas[0].erro.toStdString();
        EXPECT_TRUE(rejeitadas[0].erro.contains(QString::fromUtf8(c.trecho))) << rejeitadas[0].erro.toStdString();
        EXPECT_FALSE(ibpt.Procurar(QStringLiteral("01"), ex, desc, tabela, fn, fi, est, mun));
        EXPECT_TRUE(ibpt.Procurar(QStringLiteral("22021000"), ex, desc, tabela, fn, fi, est, mun));
        // The good record after the bad one was read with its own rates: 4.2 + 17 + 0.
        EXPECT_DOUBLE_EQ(fn + est + mun, 21.2);
    }

    // Only bad records: refused, the table read before (V2 with two records) stays.
    const QString soRuins = grava(QStringLiteral("soruins.csv"),
                                  cabecalho + QByteArray(casos[0].registro) + "\r\n" + casos[7].registro + "\r\n");
    // Two rounds: the first refusal must not leave the file's lines or an empty table behind for
    // the second to accept.
    for (int vez = 0; vez < 2; ++vez) {
        try {
            ibpt.AbrirTabela(soRuins);
            ADD_FAILURE() << "a file without records was taken";
        } catch (const EVUZoIBPTax &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Tabela IBPT recusada"))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("A tabela anterior continua em uso."))) << e.message().toStdString();
        }
        EXPECT_EQ(ibpt.Itens().Count(), 2);
        EXPECT_EQ(ibpt.VersaoArquivo(), QStringLiteral("V2"));
        EXPECT_TRUE(ibpt.Procurar(QStringLiteral("22021000"), ex, desc, tabela, fn, fi, est, mun));
    }
    // Files with no record at all are refused the same way: taken, every
    // receipt would show no tax with nobody told.
    const struct {
        const char *caso;
        QByteArray conteudo;
    } semRegistro[] = {
        {"só o cabeçalho", cabecalho},
        {"cabeçalho e linhas em branco", cabecalho + "\r\n\r\n  \r\n\t\r\n"},
        {"uma linha de outro texto", "Servico indisponivel, tente mais tarde\r\n"},
    };
    // A lone line of other text counts as a file without records and gets the same message as a
    // bare header. The message is compared whole, as it is what the user has to act on.
    for (const auto &c : semRegistro) {
        const QString arquivo = grava(QStringLiteral("semregistro%1.csv").arg(++n), c.conteudo);
        try {
            ibpt.AbrirTabela(arquivo);
            ADD_FAILURE() << c.caso << ": a file without records was taken";
        } catch (const EVUZoIBPTax &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tabela IBPT recusada: o arquivo não tem nenhuma linha de registro "
                                                  "(código;ex;tipo;descrição;alíquotas;...) depois do cabeçalho. A "
                                                  "tabela anterior continua em uso."))
                << c.caso;
        }
        EXPECT_EQ(ibpt.Itens().Count(), 2) << c.caso;
        EXPECT_EQ(ibpt.VersaoArquivo(), QStringLiteral("V2")) << c.caso;
        EXPECT_TRUE(ibpt.Procurar(QStringLiteral("22021000"), ex, desc, tabela, fn, fi, est, mun)) << c.caso;
    }
    // With no table before, the message promises none.
    TVUZoIBPTax novo;
    try {
        novo.AbrirTabela(soRuins);
        ADD_FAILURE() << "a file without records was taken";
    } catch (const EVUZoIBPTax &e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("anterior"))) << e.message().toStdString();
    }
    // Limits and an empty rate are accepted.
    ibpt.Arquivo = QStringList{QString::fromLatin1(kCabecalho),
                               QStringLiteral("01;;0;x;0;100;1e2;;01/01/2024;31/03/2024;K;V3;F")};
    // Both limits pass, in either notation: 0, 100 and 1e2. The empty municipal rate is read as 0
    // and not rejected like the text abc above.
    EXPECT_EQ(ibpt.ImportarArquivo(), 1);
    EXPECT_DOUBLE_EQ(ibpt.Itens().Items(0).FederalImportado, 100);
    EXPECT_DOUBLE_EQ(ibpt.Itens().Items(0).Municipal, 0);
}

// Small files derived from a good one. A rate with two separators ("4.2.1")
// was read as 42.10 % (all but the last separator dropped); a file without
// its header lost its first record (line 1 skipped blindly); the blank-kind
// and column-count messages counted lines from the header as 0; an empty
// file was "not downloaded".
TEST(IBPTax, DerivedFilesAreReadAsWrittenOrRefusedNamingTheLine)
{
    QTemporaryDir dir;
    const QByteArray cabecalho = QByteArray(kCabecalho) + "\r\n";
    const QByteArray agua = "22021000;;0;Agua;4,20;6,10;17,00;0;01/01/2024;31/03/2024;K;V1;IBPT\r\n";
    const QByteArray pao = "19059090;;0;Pao;7,85;9,00;17,00;0,50;01/02/2024;30/04/2024;K2;V2;IBPT2\r\n";
    // The line is taken by value, so the replacement works on a copy and the shared good lines
    // stay whole for the other rows.
    const auto com = [](QByteArray linha, const char *de, const char *para) { return linha.replace(de, para); };
    const struct {
        const char *caso;
        QByteArray conteudo;
        QStringList ncms;        // records read, in order
        QStringList erros;       // lines told
        const char *versao;      // of the first record
    } casos[] = {
        {"a tabela como publicada", cabecalho + agua + pao, {"22021000", "19059090"}, {}, "V1"},
        {"sem cabeçalho", agua + pao, {"22021000", "19059090"}, {}, "V1"},
        {"sem cabeçalho, a primeira linha ruim", com(agua, "4,20", "4.2.1") + pao, {"19059090"},
         {"Linha 1: alíquota federal nacional \"4.2.1\" inválida (deve ser um número de 0 a 100)!"}, "V1"},
        {"alíquota com dois pontos", cabecalho + pao + com(agua, "4,20", "4.2.1"), {"19059090"},
         {"Linha 3: alíquota federal nacional \"4.2.1\" inválida (deve ser um número de 0 a 100)!"}, "V2"},
        {"alíquota com milhar", cabecalho + pao + com(agua, "17,00", "1.017,00"), {"19059090"},
         {"Linha 3: alíquota estadual \"1.017,00\" inválida (deve ser um número de 0 a 100)!"}, "V2"},
        {"alíquota com duas vírgulas", cabecalho + pao + com(agua, "6,10", "6,1,0"), {"19059090"},
         {"Linha 3: alíquota federal importado \"6,1,0\" inválida (deve ser um número de 0 a 100)!"}, "V2"},
        {"tipo em branco", cabecalho + pao + com(agua, ";0;Agua", ";;Agua"), {"19059090"},
         {"Linha 3: Registro inválido, registro em branco!"}, "V2"},
        {"colunas a menos", cabecalho + pao + "01012900;;0;poucas;1;1\r\n", {"19059090"},
         {"Linha 3: Registro inválido, quantidade de colunas \"6\" diferente do esperado \"13\"!"}, "V2"},
        {"linha em branco antes", cabecalho + "\r\n" + pao + "01012900;;0;poucas;1;1\r\n", {"19059090"},
         {"Linha 4: Registro inválido, quantidade de colunas \"6\" diferente do esperado \"13\"!"}, "V2"},
        {"cabeçalho entre aspas", "\"codigo\";\"ex\";\"tipo\";\"descricao\"\r\n" + agua, {"22021000"}, {}, "V1"},
    };
    int n = 0;
    for (const auto &c : casos) {
        const QString nome = dir.filePath(QStringLiteral("tabela%1.csv").arg(++n));
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.conteudo);
        f.close();
        // A new object for each row, so neither records nor version can come from the row before.
        TVUZoIBPTax ibpt;
        QStringList erros;
        ibpt.OnErroImportacao = [&](const QString &, const QString &e) { erros << e; };
        // Lines left out do not make the call fail: one good record is enough for it to return
        // true.
        EXPECT_TRUE(ibpt.AbrirTabela(nome)) << c.caso;
        QStringList ncms;
        for (int i = 0; i < ibpt.Itens().Count(); ++i)
            ncms << ibpt.Itens().Items(i).NCM;
        EXPECT_EQ(ncms, c.ncms) << c.caso;
        EXPECT_EQ(erros, c.erros) << c.caso;
        EXPECT_EQ(ibpt.VersaoArquivo(), QLatin1String(c.versao)) << c.caso;
    }

    // An empty file (or one of blanks only) is refused as empty; the table
    // read before stays.
    TVUZoIBPTax ibpt;
    const QString boa = dir.filePath(QStringLiteral("boa.csv"));
    {
        // The inner block closes the file, so its bytes are written before the table is opened.
        QFile f(boa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cabecalho + agua);
    }
    ASSERT_TRUE(ibpt.AbrirTabela(boa));
    // Three ways of being empty: no bytes, lines of blanks, and a byte order mark with nothing
    // after it.
    for (const QByteArray &vazio : {QByteArray(), QByteArray("\r\n  \r\n"), QByteArray("\xEF\xBB\xBF")}) {
        // The counter goes on from the loop above, so each file has a name of its own; the message
        // has to quote it.
        const QString nome = dir.filePath(QStringLiteral("vazia%1.csv").arg(++n));
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(vazio);
        f.close();
        try {
            ibpt.AbrirTabela(nome);
            ADD_FAILURE() << "vazio aceito";
        } catch (const EVUZoIBPTax &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tabela IBPT recusada: o arquivo \"%1\" está vazio. A tabela anterior "
                                                  "continua em uso.")
                                       .arg(nome));
        }
        EXPECT_EQ(ibpt.Itens().Count(), 1);
    }
    // So is an empty download.
    ibpt.URLDownload = QStringLiteral("http://127.0.0.1:1/tabela.csv");
    // The function set here supplies the answer in place of a real request. Its status and type
    // are those of a good table, so the empty body is the one reason left to refuse it.
    ibpt.Buscador = [](const QString &) { return TIBPTaxResposta{200, "text/csv", QByteArray("\r\n")}; };
    try {
        ibpt.DownloadTabela();
        ADD_FAILURE() << "vazio aceito";
    } catch (const EVUZoIBPTax &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tabela IBPT recusada: a tabela baixada de \"http://127.0.0.1:1/tabela.csv\" "
                                              "está vazia. A tabela anterior continua em uso."));
    }
    EXPECT_EQ(ibpt.Itens().Count(), 1);
}

TEST(IBPTax, SplitterRules)
{
    // Blanks around a field are cut, a separator inside quotes belongs to the text, and one at the
    // end opens a last empty field: six fields in all.
    EXPECT_EQ(TVUZoIBPTax::SepararCampos(QStringLiteral("a; b;\"c;d\";;e;")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c;d"), QString(), QStringLiteral("e"), QString()}));
    // An empty line gives no fields at all, not a single empty one.
    EXPECT_EQ(TVUZoIBPTax::SepararCampos(QString()), QStringList());
    EXPECT_EQ(TVUZoIBPTax::SepararCampos(QStringLiteral("\"x\"\"y\"")), QStringList{QStringLiteral("x\"y")});
}
