// Folder rules: GetPath with its separations and order, the NF-e document,
// voiding and event folders, and the default folders under the program's.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "ComponenteTeste.h"

namespace {

// Fixed moment for the cases that pass a date, so that folders such as 202403, 2024/03 and 15 do
// not depend on the day of the run.
const QDateTime k15Mar2024(QDate(2024, 3, 15), QTime(10, 30));

// Each instance owns a temporary folder and a component whose save folder points at it, so flags
// set in one test don't reach another. The member order matters: a refers to the configuration
// held by c, so c has to be declared, and thus built, before it.
struct Pastas {
    QTemporaryDir dir;
    TComponenteTeste c;
    TArquivosConfNFe &a = c.Config().Arquivos();
    QString raiz;
    Pastas()
    {
        a.SetPathSalvar(dir.path());
        // GetPath answers with a closing slash, so the expected folder is this text followed by a
        // suffix that ends in a slash itself.
        raiz = dir.path() + u'/';
    }
};

} // namespace

TEST(ConfigPastas, SeparacoesPorData)
{
    struct {
        bool ano, mes, dia;
        const char *sufixo;
    } casos[] = {
        {false, false, false, ""},
        {false, true, false, "202403/"},
        {true, true, false, "2024/03/"},
        {true, false, false, "2024/"},
        {false, true, true, "202403/15/"},
        {true, true, true, "2024/03/15/"},
    };
    for (const auto &caso : casos) {
        // A new folder for each row: in a shared one, the row expecting 2024/ would find it
        // already made by the row for 2024/03/, and the directory check below would prove nothing.
        Pastas p;
        p.a.SetSepararPorAno(caso.ano);
        p.a.SetSepararPorMes(caso.mes);
        p.a.SetSepararPorDia(caso.dia);
        // The empty path makes GetPath start from the save folder; the other empty texts are the
        // literal, the CNPJ and the IE.
        const QString pasta = p.a.GetPath(QString(), QString(), QString(), QString(), k15Mar2024);
        EXPECT_EQ(pasta, p.raiz + QString::fromLatin1(caso.sufixo)) << caso.sufixo;
        // GetPath creates the folder as well as naming it, with each level in between.
        EXPECT_TRUE(QFileInfo(pasta).isDir()) << caso.sufixo;
    }
}

TEST(ConfigPastas, DataVaziaEHoje)
{
    Pastas p;
    p.a.SetSepararPorMes(true);
    // With no date passed GetPath takes the current one, so the expected month has to be worked
    // out at run time.
    EXPECT_EQ(p.a.GetPath(QString(), QString()), p.raiz + QDate::currentDate().toString(QStringLiteral("yyyyMM")) + u'/');
}

TEST(ConfigPastas, CNPJIEModeloELiteralNaOrdem)
{
    Pastas p;
    p.a.SetSepararPorCNPJ(true);
    p.a.SetSepararPorIE(true);
    p.a.SetSepararPorModelo(true);
    p.a.SetSepararPorMes(true);
    p.a.SetAdicionarLiteral(true);
    // The levels come out as CNPJ, IE, model, date and literal. CNPJ and IE lose their
    // punctuation, so 12.345.678/0001-95 becomes 12345678000195; its slash would otherwise open
    // one more folder level.
    EXPECT_EQ(p.a.GetPath(QString(), QStringLiteral("Lit"), QStringLiteral("12.345.678/0001-95"),
                          QStringLiteral("10.123.456-7"), k15Mar2024, QStringLiteral("NFCe")),
              p.raiz + QStringLiteral("12345678000195/101234567/NFCe/202403/Lit/"));

    // Empty CNPJ: the certificate's; empty IE: no folder; empty model text:
    // the component's model name.
    p.c.SSLTeste().cnpj = QStringLiteral("98.765.432/0001-10");
    EXPECT_EQ(p.a.GetPath(QString(), QStringLiteral("Lit"), QString(), QString(), k15Mar2024, QString()),
              p.raiz + QStringLiteral("98765432000110/NFCe/202403/Lit/"));
}

TEST(ConfigPastas, LiteralNaoRepete)
{
    Pastas p;
    p.a.SetAdicionarLiteral(true);
    const QString base = p.dir.filePath(QStringLiteral("Evento"));
    // A base that already ends in the literal, with or without the slash, is not given it a second
    // time. The save folder does not end in it, so there it is added.
    EXPECT_EQ(p.a.GetPath(base, QStringLiteral("Evento")), base + u'/');
    EXPECT_EQ(p.a.GetPath(base + u'/', QStringLiteral("Evento")), base + u'/');
    EXPECT_EQ(p.a.GetPath(QString(), QStringLiteral("Evento")), p.raiz + QStringLiteral("Evento/"));
}

TEST(ConfigPastas, OrdemExplicitaEOrdemDasFlags)
{
    Pastas p;
    // An order given by the caller wins over the flags' order.
    p.a.OrdenacaoPath().Add().Item = TTagOrdenacaoPath::opData;
    // The date was added before the CNPJ, the reverse of the flags' order. The CNPJ flag is not
    // set here: being in the list is enough to give the CNPJ a folder.
    p.a.OrdenacaoPath().Add().Item = TTagOrdenacaoPath::opCNPJ;
    p.a.SetSepararPorMes(true);
    EXPECT_EQ(p.a.GetPath(QString(), QString(), QStringLiteral("12345678000195"), QString(), k15Mar2024),
              p.raiz + QStringLiteral("202403/12345678000195/"));

    // An order filled from the flags follows later changes of the flags:
    // the program configures the component again before each document.
    Pastas q;
    q.a.SetSepararPorMes(true);
    EXPECT_EQ(q.a.GetPath(QString(), QString(), QStringLiteral("1"), QString(), k15Mar2024), q.raiz + QStringLiteral("202403/"));
    // The first call has already used the order 202403/. Had that been kept as if the caller had
    // given it, the CNPJ folder would be missing or come after the month.
    q.a.SetSepararPorCNPJ(true);
    EXPECT_EQ(q.a.GetPath(QString(), QString(), QStringLiteral("1"), QString(), k15Mar2024),
              q.raiz + QStringLiteral("1/202403/"));
}

TEST(ConfigPastas, PastasDaNFe)
{
    Pastas p;
    p.a.SetSepararPorMes(true);
    const QString nfe = p.dir.filePath(QStringLiteral("XML"));
    p.a.SetPathNFe(nfe);

    struct {
        int modelo;
        const char *esperado;
    } casos[] = {
        {65, "/202403/"}, {55, "/202403/"}, {0, "/202403/"}, {59, "/202403/"},
    };
    // While the model and literal flags are off, the model number leaves no trace in the path.
    for (const auto &caso : casos)
        EXPECT_EQ(p.a.GetPathNFe(k15Mar2024, QString(), QString(), caso.modelo), nfe + QString::fromLatin1(caso.esperado));

    // With the model and literal folders the model text shows.
    p.a.SetSepararPorModelo(true);
    p.a.SetAdicionarLiteral(true);
    // The same text appears twice for two reasons: before the month as the model folder, after it
    // as the literal.
    EXPECT_EQ(p.a.GetPathNFe(k15Mar2024, QString(), QString(), 65), nfe + QStringLiteral("/NFCe/202403/NFCe/"));
    EXPECT_EQ(p.a.GetPathNFe(k15Mar2024, QString(), QString(), 55), nfe + QStringLiteral("/NFe/202403/NFe/"));
    // Model 0 gives NFCe in both places, the literal included, which sets it apart from 59 below.
    EXPECT_EQ(p.a.GetPathNFe(k15Mar2024, QString(), QString(), 0), nfe + QStringLiteral("/NFCe/202403/NFCe/"));
    // Model 59: no model text, so the component's name fills the model folder
    // and no literal is added.
    EXPECT_EQ(p.a.GetPathNFe(k15Mar2024, QString(), QString(), 59), nfe + QStringLiteral("/NFCe/202403/"));
}

TEST(ConfigPastas, PastasDeInutilizacaoEEvento)
{
    Pastas p;
    p.a.SetSepararPorMes(true);
    const QString mes = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    p.a.SetPathInu(p.dir.filePath(QStringLiteral("Inu")));
    // GetPathInu is called without a date, hence the current month; the event calls below pass the
    // fixed one.
    EXPECT_EQ(p.a.GetPathInu(), p.dir.filePath(QStringLiteral("Inu")) + u'/' + mes + u'/');
    // No event folder set: the save folder.
    EXPECT_EQ(p.a.GetPathEvento(TVUZoTipoEvento::teCancelamento, QString(), QString(), k15Mar2024),
              p.raiz + QStringLiteral("202403/"));

    p.a.SetAdicionarLiteral(true);
    const QString ev = p.a.GetPathEvento(TVUZoTipoEvento::teCancelamento, QString(), QString(), k15Mar2024);
    // For an event the literal takes two levels, Evento and then the kind of event, both after the
    // date.
    EXPECT_EQ(ev, p.raiz + QStringLiteral("202403/Evento/Cancelamento/"));
    EXPECT_TRUE(QFileInfo(ev).isDir());
}

TEST(ConfigPastas, PastasPadraoSobAPastaDoPrograma)
{
    QTemporaryDir home;
    // Set before the component is built, so that the variable is in force whenever the default
    // folders are worked out.
    qputenv("PDV_HOME", home.path().toUtf8());
    {
        TComponenteTeste c;
        EXPECT_EQ(c.Config().Arquivos().PathSalvar(), home.path() + QStringLiteral("/Docs/"));
        EXPECT_EQ(c.Config().Arquivos().PathSchemas(), home.path() + QStringLiteral("/Schemas/"));
        EXPECT_EQ(c.Config().Arquivos().IniServicos(), home.path() + QStringLiteral("/VUZoNFeServicos.ini"));
        // Blanks at both ends are cut and a closing slash is added.
        c.Config().Arquivos().SetPathSalvar(QStringLiteral("  /dados/docs "));
        EXPECT_EQ(c.Config().Arquivos().PathSalvar(), QStringLiteral("/dados/docs/"));
    }
    // The environment belongs to the whole process: left set, it would point later tests at a
    // folder deleted with this one.
    qunsetenv("PDV_HOME");
}

TEST(ConfigPastas, PastaQueNaoPodeSerCriada)
{
    QTemporaryDir dir;
    // An ordinary file stands where a folder is needed. Making 202403 below it fails for a
    // privileged user too, which a folder without write permission would not ensure.
    QFile arquivo(dir.filePath(QStringLiteral("ocupado")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    TComponenteTeste c;
    c.Config().Arquivos().SetSepararPorMes(true);
    EXPECT_THROW(c.Config().Arquivos().GetPath(arquivo.fileName(), QString()), EVUZoDFeException);
}
