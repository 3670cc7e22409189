// What keeps a sale's NFC-e from going out is told before the sale takes a
// number: the settings (company switch, CSC, certificate, schemas) and the
// products whose CST does not fit the company's regime, each message naming
// what to mend. Once mended, the same sale goes out as the first number.
#include "apoio_venda.h"
#include "fiscal/document/FusoHorario.h"
#include "tests/support/Caminhos.h"
#include "tests/support/FusoDaMaquina.h"

#include "tests/platform/xml/test_sign_certificado.h"

using namespace venda_teste;

namespace {

// Two helpers meant to be used in pairs on one sale: EsperaRecusaSemNumero while the setting is
// wrong, EsperaEmissaoDepois once it is mended. The second expects number 1, so it fits only a
// test in which no other sale has been numbered.
class ConferenciaNFCe : public VendaNFCe {
protected:
    VendaGravada Le(int venda) { return LeVendaGravada(*base, venda); }
    QStringList Atencoes() const { return prompt.textos(PromptKind::Atencao); }

    // Nothing numbered, nothing sent, the message logged and shown.
    void EsperaRecusaSemNumero(int venda, const QString &mensagem)
    {
        EXPECT_FALSE(EmiteNFCe(venda));
        // An exact match against a one-item list: a second line in the sale's log fails it, so
        // call this on the sale's first attempt.
        EXPECT_EQ(LogNFCe(venda), QStringList{mensagem});
        EXPECT_TRUE(Atencoes().contains(mensagem)) << Atencoes().join("\n").toStdString();
        EXPECT_EQ(Le(venda).numero, 0);
        // The check above would also pass on a stored 0; reading the column itself tells NULL from
        // 0.
        EXPECT_TRUE(Valor(QStringLiteral("SELECT NFCE_NUM FROM VENDAS WHERE COD_VEN = %1").arg(venda)).isNull());
        EXPECT_TRUE(autoridade->chamadas.isEmpty()) << autoridade->chamadas.join("\n").toStdString();
        EXPECT_TRUE(impressora->impressos.isEmpty());
    }

    // The mended sale goes out with the first number.
    void EsperaEmissaoDepois(int venda)
    {
        // Drops the refusal's messages, so that a failure below prints just what this attempt
        // showed.
        prompt.limpa();
        EXPECT_TRUE(EmiteNFCe(venda)) << Atencoes().join("\n").toStdString();
        const VendaGravada v = Le(venda);
        // Number 1 also proves that the refusals before it used none up: had one of them taken 1,
        // this sale would get 2.
        EXPECT_EQ(v.numero, 1);
        EXPECT_FALSE(v.protocolo.isEmpty());
    }
};

// Declared ahead because the two types need each other: the case holds functions that take the
// fixture, and the fixture takes the case as its parameter.
class ConfiguracaoIncompleta;
// One wrong setting: how to spoil it, how to mend it and the message expected in between. The
// message is a function because the schemas text needs the test's home folder and the expiry text
// needs the current day, neither of which can be fixed when the table is built.
struct CasoConfiguracao {
    // Becomes the end of the test's name, so it must be unique in the table and hold only letters
    // and digits.
    const char *nome;
    std::function<void(ConfiguracaoIncompleta &, const QString &home)> estraga;
    // Has to undo estraga completely, since the same sale must go out right after it.
    std::function<void(ConfiguracaoIncompleta &, const QString &home)> conserta;
    std::function<QString(const QString &home)> mensagem;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of
// CasoConfiguracao. Without it a failing case would be printed as raw bytes.
void PrintTo(const CasoConfiguracao &c, std::ostream *os)
{
    *os << c.nome;
}

// WithParamInterface adds the parameter to a fixture that already descends from a GoogleTest one.
class ConfiguracaoIncompleta : public ConferenciaNFCe, public ::testing::WithParamInterface<CasoConfiguracao> {
public:
    // The lambdas of kCasos are not members of the fixture, so they reach the database through
    // this public method.
    void Sql(const QString &sql) { Executa(sql); }
};

// The shop's day of an instant: the test shop is in Goiás (-03:00),
// whatever the machine's zone.
QDate DiaDaLoja(const QDateTime &instante)
{
    // For example, 01:30 UTC on the 10th is 22:30 on the 9th in the shop, so the result is the
    // 9th.
    return RelogioNoFuso(instante, QStringLiteral("-03:00")).date();
}

// No slash at the end: the result also serves as the name of a link to be removed or created.
QString SchemasDe(const QString &home)
{
    return home + QStringLiteral("/ZelkorPaf/Schemas");
}

// The lambdas run inside the test, not while this table is built, so they may use the fixture, its
// home folder and the test certificate.
const CasoConfiguracao kCasos[] = {
    {"EmpresaSemNFCe",
     [](ConfiguracaoIncompleta &t, const QString &) {
         t.Sql(QStringLiteral("UPDATE EMPRESA SET NFCE = 'N'"));
     },
     [](ConfiguracaoIncompleta &t, const QString &) {
         t.Sql(QStringLiteral("UPDATE EMPRESA SET NFCE = 'S'"));
     },
     [](const QString &) {
         return QString::fromUtf8("A empresa não está habilitada a emitir NFC-e: informe 'S' em EMPRESA.NFCE.");
     }},
    {"SemCSC",
     [](ConfiguracaoIncompleta &t, const QString &) {
         // Only the code goes; the identifier stays. Half of the pair missing is enough for the
         // refusal, and the message names both columns.
         t.Sql(QStringLiteral("UPDATE PARAMETROS SET NFCE_CSC_HOMOLOG = NULL"));
     },
     [](ConfiguracaoIncompleta &t, const QString &) {
         t.Sql(
             QStringLiteral("UPDATE PARAMETROS SET NFCE_CSC_HOMOLOG = '%1'").arg(kCSC));
     },
     [](const QString &) {
         return QString::fromUtf8("Falta o CSC de homologação da NFC-e: informe o identificador em "
                                  "PARAMETROS.NFCE_ID_CSC_HOMOLOG e o código em PARAMETROS.NFCE_CSC_HOMOLOG.");
     }},
    {"SemCertificado",
     [](ConfiguracaoIncompleta &t, const QString &) {
         // Both columns are cleared because a serial number alone can also point to a certificate.
         t.Sql(
             QStringLiteral("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = NULL, NUMERO_SERIE_CERTIFICADO = NULL"));
     },
     [](ConfiguracaoIncompleta &t, const QString &) {
         // The file name alone mends it; the serial number stays NULL.
         t.Sql(
             QStringLiteral("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = 'loja.pfx'"));
     },
     [](const QString &) {
         return QString::fromUtf8("Falta o certificado digital da empresa: informe o arquivo PFX em "
                                  "PARAMETROS.CAMINHO_CERTIFICADO (com a senha em PARAMETROS.SENHA_CERTIFICADO) ou o "
                                  "número de série em PARAMETROS.NUMERO_SERIE_CERTIFICADO.");
     }},
    {"CertificadoNaoEncontrado",
     [](ConfiguracaoIncompleta &t, const QString &) {
         // A bare file name, which the message must quote as it stands in the column and not as a
         // full path.
         t.Sql(
             QStringLiteral("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = 'outra-loja.pfx'"));
     },
     [](ConfiguracaoIncompleta &t, const QString &) {
         t.Sql(
             QStringLiteral("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = 'loja.pfx'"));
     },
     [](const QString &) {
         return QString::fromUtf8("O certificado digital 'outra-loja.pfx' de PARAMETROS.CAMINHO_CERTIFICADO não foi "
                                  "encontrado (nem no caminho informado, nem na pasta do programa, nem na pasta "
                                  "Certificado).");
     }},
    {"SenhaErrada",
     [](ConfiguracaoIncompleta &t, const QString &) {
         t.Sql(QStringLiteral("UPDATE PARAMETROS SET SENHA_CERTIFICADO = 'errada'"));
     },
     [](ConfiguracaoIncompleta &t, const QString &) {
         t.Sql(
             QStringLiteral("UPDATE PARAMETROS SET SENHA_CERTIFICADO = '%1'").arg(certificado().senha));
     },
     [](const QString &) {
         // The colon and space at the end are a signal to the test body: a message ending so is
         // compared as a prefix. Any other ending makes the comparison exact.
         return QString::fromUtf8("O certificado digital 'loja.pfx' (PARAMETROS.CAMINHO_CERTIFICADO) não pôde ser "
                                  "aberto; confira a senha em PARAMETROS.SENHA_CERTIFICADO: ");
     }},
    {"CertificadoVencido",
     [](ConfiguracaoIncompleta &t, const QString &home) {
         // Same holder and password as the good certificate, so that the date is what is wrong.
         // The -2 must agree with the addDays(-2) of the expected message.
         const TestCertificado vencido =
             MakeTestCertificado(QStringLiteral("LOJA DEMO LTDA:12345678000195"), certificado().senha, 0x77, -2);
         // Saved in the Certificado folder, where the bare name put in the setting is looked up.
         escritor_teste::gravarArquivo(home + QStringLiteral("/Certificado/vencido.pfx"), vencido.pfx);
         t.Sql(QStringLiteral("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = 'vencido.pfx'"));
     },
     [](ConfiguracaoIncompleta &t, const QString &) {
         t.Sql(QStringLiteral("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = 'loja.pfx'"));
     },
     [](const QString &) {
         // The day is the shop's, not UTC's: in a run at 01:30 UTC on the 12th, two days back is
         // 01:30 UTC on the 10th, and the message must say the 9th.
         return QString::fromUtf8("O certificado digital da empresa venceu em %1: instale um certificado válido e "
                                  "informe-o em PARAMETROS.CAMINHO_CERTIFICADO.")
             .arg(DiaDaLoja(QDateTime::currentDateTimeUtc().addDays(-2)).toString(QStringLiteral("dd/MM/yyyy")));
     }},
    {"SemSchemas",
     [](ConfiguracaoIncompleta &, const QString &home) {
         // Removes the link and not the schemas it points to. If the link stayed, mkpath would
         // find the folder already there, schemas included, and nothing would be spoiled. The
         // empty folder put in its place makes the case about the absent xsd, not an absent
         // folder.
         QFile::remove(SchemasDe(home));
         QDir().mkpath(SchemasDe(home));
     },
     [](ConfiguracaoIncompleta &, const QString &home) {
         // QFile::link does not replace an existing name, so the empty folder has to go first.
         QDir(SchemasDe(home)).removeRecursively();
         ASSERT_TRUE(QFile::link(pdv::test::schemasDir() + QStringLiteral("/PL_009_V4"), SchemasDe(home)));
     },
     [](const QString &home) {
         return QString::fromUtf8("Faltam os schemas da NF-e: a pasta de schemas %1 não tem o nfe_v4.00.xsd; copie "
                                  "para ela os schemas que acompanham o programa.")
             .arg(QDir::cleanPath(SchemasDe(home)));
     }},
};

} // namespace

// The setting is spoiled before the sale is made, and the sale made then is the one sent after the
// mend, so a refusal must leave it fit for another attempt.
TEST_P(ConfiguracaoIncompleta, DizOQueFaltaAntesDeNumerar)
{
    const CasoConfiguracao &c = GetParam();
    c.estraga(*this, home.path());
    const int venda = VendaTresItens();
    const QString esperada = c.mensagem(home.path());
    EXPECT_FALSE(EmiteNFCe(venda));
    const QStringList log = LogNFCe(venda);
    // Stops the test here, because log[0] is read below.
    ASSERT_EQ(log.size(), 1) << log.join("\n").toStdString();
    // The reader's own reason ends the message about a certificate that does not open.
    EXPECT_TRUE(log[0] == esperada || (esperada.endsWith(QLatin1String(": ")) && log[0].startsWith(esperada)))
        << log[0].toStdString();
    // Looks for the logged text rather than the expected one, which may be just the beginning of
    // it.
    EXPECT_TRUE(Atencoes().contains(log[0])) << Atencoes().join("\n").toStdString();
    EXPECT_TRUE(Valor(QStringLiteral("SELECT NFCE_NUM FROM VENDAS WHERE COD_VEN = %1").arg(venda)).isNull());
    // The counter is checked apart from the sale: a number drawn but never written to the sale
    // would show only here.
    EXPECT_TRUE(Valor(QStringLiteral("SELECT NFCE_NUMERO FROM NFCE_NUMERACAO")).isNull());
    EXPECT_TRUE(autoridade->chamadas.isEmpty()) << autoridade->chamadas.join("\n").toStdString();
    EXPECT_TRUE(impressora->impressos.isEmpty());

    c.conserta(*this, home.path());
    EsperaEmissaoDepois(venda);
}

INSTANTIATE_TEST_SUITE_P(Casos, ConfiguracaoIncompleta, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoConfiguracao> &i) { return std::string(i.param.nome); });

// A certificate that ran out at 22:30 in the shop (01:30 of the next day in
// UTC) ran out on the shop's day, whatever day the machine's zone or UTC
// reads then.
TEST_F(ConferenciaNFCe, CertificadoVencidoNoDiaDaLoja)
{
    // Two days back, so that 22:30 of that day has passed whatever the hour of the run.
    const QDate dia = DiaDaLoja(QDateTime::currentDateTimeUtc()).addDays(-2);
    const QDateTime vencimento(dia, QTime(22, 30), Qt::OffsetFromUTC, -3 * 3600);
    // Guards the premise: if both days were the same, a message using UTC's day would pass
    // unnoticed.
    ASSERT_NE(vencimento.toUTC().date(), dia);
    // The validity is given in seconds from now, negative for the past: at noon on the 11th, 22:30
    // on the 9th is 37.5 hours ago, or -135000.
    const TestCertificado vencido =
        MakeTestCertificadoFor(long(QDateTime::currentDateTimeUtc().secsTo(vencimento)),
                               QStringLiteral("LOJA DEMO LTDA:12345678000195"), certificado().senha, 0x78);
    escritor_teste::gravarArquivo(home.path() + QStringLiteral("/Certificado/vencido.pfx"), vencido.pfx);
    Executa(QStringLiteral("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = 'vencido.pfx'"));
    const QString esperada =
        QString::fromUtf8("O certificado digital da empresa venceu em %1: instale um certificado válido e informe-o "
                          "em PARAMETROS.CAMINHO_CERTIFICADO.")
            .arg(dia.toString(QStringLiteral("dd/MM/yyyy")));
    // One sale serves the three zones, since a refusal leaves it without a number and free to be
    // tried again.
    const int venda = VendaTresItens();
    // A day ahead of the shop's (+14:00), UTC's, one behind (-10:00).
    for (const char *tz : {"Pacific/Kiritimati", "UTC", "Pacific/Honolulu"}) {
        // Must come before EmiteNFCe, which works under this zone. An expiry at 01:30 UTC on the
        // 10th reads 15:30 on the 10th in Kiritimati and 15:30 on the 9th in Honolulu; the message
        // must say the 9th each time.
        const FusoDaMaquina maquina(tz);
        prompt.limpa();
        EXPECT_FALSE(EmiteNFCe(venda)) << tz;
        const QStringList log = LogNFCe(venda);
        // The same sale is refused once per zone, so the newest line is the one compared. The
        // empty case is handled first because last() needs at least one item.
        EXPECT_EQ(log.isEmpty() ? QString() : log.last(), esperada) << tz;
        EXPECT_TRUE(Atencoes().contains(esperada)) << tz << ": " << Atencoes().join("\n").toStdString();
    }
    EXPECT_TRUE(Valor(QStringLiteral("SELECT NFCE_NUM FROM VENDAS WHERE COD_VEN = %1").arg(venda)).isNull());
}

// The company's regime against each product's CST_CF_EST: every product that
// does not fit is named, in one message, before anything is numbered.
TEST_F(ConferenciaNFCe, CstQueNaoServeAoRegimeNomeiaOProdutoEOCampo)
{
    Executa(QStringLiteral("UPDATE EMPRESA SET CRT_EMP = 1"));
    // Gives every product a code that fits before two are spoiled; run after them, it would wipe
    // them out. Product 2 keeps 102 and so must not be named.
    Executa(QStringLiteral("UPDATE PRODUTO SET CST_CF_EST = '102'"));
    Executa(QStringLiteral("UPDATE PRODUTO SET CST_CF_EST = '000', NOME_PRO = 'ARROZ TIPO 1 5KG' WHERE COD_PRO = 1"));
    Executa(QStringLiteral("UPDATE PRODUTO SET CST_CF_EST = NULL, NOME_PRO = 'ACUCAR CRISTAL 1KG' WHERE COD_PRO = 3"));
    const int venda = VendaTresItens();
    // One line per product, in code order and joined by a carriage return. A wrong code and a
    // missing one are worded differently.
    EsperaRecusaSemNumero(
        venda, QString::fromUtf8("Produto 1 ARROZ TIPO 1 5KG: CST 000 não serve para empresa do Simples Nacional "
                                 "(CRT 1); informe o CSOSN (PRODUTO.CST_CF_EST)\r"
                                 "Produto 3 ACUCAR CRISTAL 1KG: sem CST/CSOSN para empresa do Simples Nacional "
                                 "(CRT 1); informe o CSOSN (PRODUTO.CST_CF_EST)"));

    // A regime normal company is told about a CSOSN the same way.
    Executa(QStringLiteral("UPDATE EMPRESA SET CRT_EMP = 3"));
    // Also fills the NULL left in product 3, so that product 1 is the only one to be named.
    Executa(QStringLiteral("UPDATE PRODUTO SET CST_CF_EST = '000'"));
    Executa(QStringLiteral("UPDATE PRODUTO SET CST_CF_EST = '101', NOME_PRO = 'ARROZ TIPO 1 5KG' WHERE COD_PRO = 1"));
    prompt.limpa();
    // A new sale, because the helper wants a log with a single message and the first sale already
    // has its own.
    const int outra = VendaTresItens();
    EsperaRecusaSemNumero(outra, QString::fromUtf8("Produto 1 ARROZ TIPO 1 5KG: CSOSN 101 não serve para empresa do "
                                                   "Regime Normal (CRT 3); informe a origem e o CST, como 000 "
                                                   "(PRODUTO.CST_CF_EST)"));

    // Mended, the first sale takes the first number.
    Executa(QStringLiteral("UPDATE PRODUTO SET CST_CF_EST = '000'"));
    // The sale was made and refused under CRT 1 and goes out under CRT 3: mending the records is
    // enough, without making the sale again.
    EsperaEmissaoDepois(venda);
    const VendaGravada v = Le(venda);
    EXPECT_TRUE(DocumentoValido(QStringLiteral("cst-consertado"), v.xml, false));
}
