// NFC-e QR code (versions 1, 2 and 3, online and offline), consultation
// address and contingency key. The expected texts were composed by hand
// from the layout's rules, the hashes computed apart with sha1sum.

#include "test_notas_apoio.h"

#include "fiscal/services/NFeQRCode.h"

#include <QCryptographicHash>

using namespace notas_teste;

namespace {

// Both keys describe the same note and differ in two digits: the emission type, the 35th digit (1
// online, 9 offline), and the check digit closing the key, 0 and 6. The weight on the 35th digit
// is 2, so going from 1 to 9 adds 16 to the modulo 11 sum and moves the check digit. Changing any
// digit here means recomputing the last one and every expected text and hash below.
const QString kChaveOnline = QStringLiteral("35260312345678000195650010000001231102938470");
const QString kChaveOffline = QStringLiteral("35260312345678000195650010000001239102938476");
// Base64 text that goes into the QR code as the hexadecimal of its characters, not of the bytes it
// encodes: "zxc" gives 7a7863, and the closing "0=" gives 303d.
const QString kDigest = QStringLiteral("zxcvbnmasdfghjklqwertyuiop0=");
// Ends without "?p=" or any parameter, so the tests using it also check the separator that the
// builders add.
const QString kBaseSP = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");

// The state is a parameter apart from the key: passing 52 leaves the key starting with 35, so a
// test can change the state's rules while the key stays the same. Recipient and vICMS are left
// unset for the tests that need them.
TNFeQRCodeDados dados(const QString &chave, int cUF = 35)
{
    TNFeQRCodeDados d;
    d.URLBase = kBaseSP;
    d.Chave = chave;
    d.cUF = cUF;
    d.TipoAmbiente = QStringLiteral("2");
    d.DataHoraEmissao = QStringLiteral("2026-03-15T10:30:00-03:00");
    // Given apart from the full date because the versions use different ones: version 1 writes the
    // whole date and time in hexadecimal, the offline forms of versions 2 and 3 only the day.
    d.DiaEmissao = 15;
    d.vNF = R("34.90");
    d.DigestValue = kDigest;
    d.IdToken = QStringLiteral("1");
    d.CSC = kCSC;
    return d;
}

} // namespace

TEST(QRCodeNFCe, Versao2OnlineEOffline)
{
    // After the key come the layout version (2), the environment (2), the token id (1) and the
    // SHA-1 in 40 upper-case digits. Day, total and digest appear only in the offline form.
    EXPECT_EQ(MontarQRCodeVersao2(dados(kChaveOnline)),
              kBaseSP + QStringLiteral("?p=35260312345678000195650010000001231102938470|2|2|1|"
                                       "9D4EEB3A172E134AC6316DD7E76F7AF843F8B32E"));
    // Offline (emission type 9 in the key): day, total and the digest in
    // hexadecimal, lower case in São Paulo.
    EXPECT_EQ(MontarQRCodeVersao2(dados(kChaveOffline)),
              kBaseSP + QStringLiteral("?p=35260312345678000195650010000001239102938476|2|2|15|34.90|"
                                       "7a786376626e6d6173646667686a6b6c71776572747975696f70303d|1|"
                                       "3C2156AABBCB002EF41D0512025D15F953C9E746"));
    TNFeQRCodeDados go = dados(kChaveOffline, 52);
    // This address already ends in "?p=", which must not be added a second time. The hash also
    // differs from São Paulo's, since it covers the digest text and that is now in upper case.
    go.URLBase = QStringLiteral("http://x/qrcode?p=");
    EXPECT_EQ(MontarQRCodeVersao2(go),
              QStringLiteral("http://x/qrcode?p=35260312345678000195650010000001239102938476|2|2|15|34.90|"
                             "7A786376626E6D6173646667686A6B6C71776572747975696F70303D|1|"
                             "BC41BF225A643B43827BF7A8797DB9731B51BEE2"));
}

TEST(QRCodeNFCe, Versao1)
{
    TNFeQRCodeDados sp = dados(kChaveOnline);
    sp.Destinatario = QStringLiteral("52998224725");
    // Version 1 shows the token id with six digits, while the version 2 texts show it as plain 1.
    sp.IdToken = QStringLiteral("000001");
    EXPECT_EQ(MontarQRCodeVersao1(sp),
              kBaseSP + QStringLiteral("?chNFe=35260312345678000195650010000001231102938470&nVersao=100&tpAmb=2"
                                       "&cDest=52998224725&dhEmi=323032362d30332d31355431303a33303a30302d30333a3030"
                                       "&vNF=34.90&vICMS=0.00&digVal=7a786376626e6d6173646667686a6b6c71776572747975696f70303d"
                                       "&cIdToken=000001&cHashQRCode=7D26A13FAFDCF1A7037649BE54D409529E5AA864"));
    // Another state: upper-case hexadecimal; no recipient, no cDest; an
    // address with "?" continues with "&".
    TNFeQRCodeDados go = dados(kChaveOnline, 52);
    go.URLBase = QStringLiteral("http://x/q?a=1");
    go.TipoAmbiente = QStringLiteral("1");
    // With vICMS unset, as in the São Paulo case, the parameter is still written, as 0.00.
    go.vICMS = R("1.25");
    go.IdToken = QStringLiteral("000001");
    EXPECT_EQ(MontarQRCodeVersao1(go),
              QStringLiteral("http://x/q?a=1&chNFe=35260312345678000195650010000001231102938470&nVersao=100&tpAmb=1"
                             "&dhEmi=323032362D30332D31355431303A33303A30302D30333A3030&vNF=34.90&vICMS=1.25"
                             "&digVal=7A786376626E6D6173646667686A6B6C71776572747975696F70303D&cIdToken=000001"
                             "&cHashQRCode=E5F044AC6C3A6B247304F445E0CE3E66E84FB61E"));
}

TEST(QRCodeNFCe, Versao3)
{
    // Keeps what the signer was handed. It stays empty until the signer runs, so the online case
    // has to come before the offline one, which fills it.
    QByteArray assinado;
    const auto assinar = [&](const QByteArray &p) {
        assinado = p;
        return QStringLiteral("U0lHTkFUVVJB");
    };
    EXPECT_EQ(MontarQRCodeVersao3(dados(kChaveOnline), assinar),
              kBaseSP + QStringLiteral("?p=35260312345678000195650010000001231102938470|3|2"));
    EXPECT_TRUE(assinado.isEmpty()) << "online: no signature";

    TNFeQRCodeDados off = dados(kChaveOffline);
    off.Destinatario = QStringLiteral("52998224725");
    off.TipoDestinatario = QStringLiteral("2");
    // The recipient's type (2, beside an 11-digit CPF) and number take the place of the digest,
    // and there is no token id. This same string is expected both in the address and as the
    // signer's input, so the signature covers exactly what stands between "?p=" and the last bar.
    const QString p = QStringLiteral("35260312345678000195650010000001239102938476|3|2|15|34.90|2|52998224725");
    EXPECT_EQ(MontarQRCodeVersao3(off, assinar), kBaseSP + QStringLiteral("?p=") + p + QStringLiteral("|U0lHTkFUVVJB"));
    EXPECT_EQ(assinado, p.toLatin1());
}

TEST(QRCodeNFCe, ValoresETextos)
{
    EXPECT_EQ(NFeValorQRCode(R("0")), QStringLiteral("0.00"));
    EXPECT_EQ(NFeValorQRCode(R("1234.5")), QStringLiteral("1234.50"));
    // An exact half rounds away from zero. Rounding half to even would give 0.12 here and -2.34 in
    // the negative case below.
    EXPECT_EQ(NFeValorQRCode(R("0.125")), QStringLiteral("0.13"));
    EXPECT_EQ(NFeValorQRCode(R("-2.345")), QStringLiteral("-2.35"));
    // One byte per character, as in Latin-1: é is E9, where UTF-8 would give C3A9.
    EXPECT_EQ(NFeHexTexto(QStringLiteral("é=")), QStringLiteral("E93D"));
    EXPECT_EQ(NFeSha1Hex(QStringLiteral("abc")), QStringLiteral("A9993E364706816ABA3E25717850C26C9CD0D89D"));
}

// One row of the table: the configured version, the note's layout and the version that must
// result. In the 4.00 rows the configured version stands, except that veqr000 is raised to
// veqr100; in the 3.10 and 2.00 rows the result is veqr000 whatever was configured.
struct CasoVersaoQR {
    TnfeVersaoQrCode configurada;
    TnfeVersaoDF leiaute;
    TnfeVersaoQrCode ajustada;
};

class AjusteVersaoQR : public ::testing::TestWithParam<CasoVersaoQR> {};

TEST_P(AjusteVersaoQR, PeloLeiaute)
{
    EXPECT_EQ(TVUZoNFe::AjustarVersaoQRCode(GetParam().configurada, GetParam().leiaute), GetParam().ajustada);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, AjusteVersaoQR,
    ::testing::Values(CasoVersaoQR{TnfeVersaoQrCode::veqr000, TnfeVersaoDF::ve400, TnfeVersaoQrCode::veqr100},
                      CasoVersaoQR{TnfeVersaoQrCode::veqr100, TnfeVersaoDF::ve400, TnfeVersaoQrCode::veqr100},
                      CasoVersaoQR{TnfeVersaoQrCode::veqr200, TnfeVersaoDF::ve400, TnfeVersaoQrCode::veqr200},
                      CasoVersaoQR{TnfeVersaoQrCode::veqr300, TnfeVersaoDF::ve400, TnfeVersaoQrCode::veqr300},
                      CasoVersaoQR{TnfeVersaoQrCode::veqr200, TnfeVersaoDF::ve310, TnfeVersaoQrCode::veqr000},
                      CasoVersaoQR{TnfeVersaoQrCode::veqr300, TnfeVersaoDF::ve200, TnfeVersaoQrCode::veqr000}));

// The component takes the values from the document, the configuration and
// the service table.
TEST(QRCodeNFCe, PeloComponente)
{
    Componente c;
    TNFe n;
    vendaSimples(n);
    // The ID carries the prefix "NFe" before the key, and the expected address has the key without
    // it.
    n.infNFe.ID = QStringLiteral("NFe") + kChaveOnline;
    // Set by hand because this note is not signed in the test, and the hash of the version 1 text
    // depends on it.
    n.signature.DigestValue = kDigest;

    EXPECT_EQ(c.nfe->GetURLQRCode(n),
              kBaseSP + QStringLiteral("?p=35260312345678000195650010000001231102938470|2|2|1|"
                                       "9D4EEB3A172E134AC6316DD7E76F7AF843F8B32E"));
    EXPECT_EQ(c.nfe->GetURLConsultaNFCe(35, TVUZoTipoAmbiente::taHomologacao, 4.0),
              QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"));
    EXPECT_EQ(c.nfe->GetURLConsultaNFCe(35, TVUZoTipoAmbiente::taProducao, 4.0),
              QStringLiteral("https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"));

    // Version 1 by configuration, with the state's offset in dhEmi.
    c.config().Geral().SetVersaoQRCode(TnfeVersaoQrCode::veqr100);
    // The same text that Versao1 expects from hand-filled data, so a difference here points to the
    // values the component gathers rather than to the builder.
    EXPECT_EQ(c.nfe->GetURLQRCode(n),
              kBaseSP + QStringLiteral("?chNFe=35260312345678000195650010000001231102938470&nVersao=100&tpAmb=2"
                                       "&cDest=52998224725&dhEmi=323032362d30332d31355431303a33303a30302d30333a3030"
                                       "&vNF=34.90&vICMS=0.00&digVal=7a786376626e6d6173646667686a6b6c71776572747975696f70303d"
                                       "&cIdToken=000001&cHashQRCode=7D26A13FAFDCF1A7037649BE54D409529E5AA864"));
    // The explicit-value form gives the same text.
    EXPECT_EQ(c.nfe->GetURLQRCode(35, TVUZoTipoAmbiente::taHomologacao, kChaveOnline, QStringLiteral(" 52998224725 "),
                                  n.Ide.dEmi, R("34.90"), R("0"), kDigest, 4.0),
              c.nfe->GetURLQRCode(n));

    // Version 3 offline is signed with the certificate's key.
    c.config().Geral().SetVersaoQRCode(TnfeVersaoQrCode::veqr300);
    // Only the ID changes between the online and offline calls, so it is the emission type inside
    // the key that selects the offline form.
    n.infNFe.ID = QStringLiteral("NFe") + kChaveOffline;
    const QString v3 = c.nfe->GetURLQRCode(n);
    const QString p = QStringLiteral("35260312345678000195650010000001239102938476|3|2|15|34.90|2|52998224725");
    ASSERT_TRUE(v3.startsWith(kBaseSP + QStringLiteral("?p=") + p + u'|')) << v3.toStdString();
    // The signed text has bars of its own, so the signature is found from the last one.
    const QByteArray sig = QByteArray::fromBase64(v3.mid(v3.lastIndexOf(u'|') + 1).toLatin1());
    EXPECT_EQ(sig.size(), 256); // RSA 2048

    // No CSC: refused instead of a QR code nobody can check.
    c.config().Geral().SetVersaoQRCode(TnfeVersaoQrCode::veqr200);
    // An id that is not a number counts as not configured. Version 2 is selected again first
    // because its text carries the token id, which version 3's does not.
    c.config().Geral().SetIdCSC(QStringLiteral("abc"));
    EXPECT_EQ(mensagemDe([&] { c.nfe->GetURLQRCode(n); }),
              QStringLiteral("CSC/IdCSC da NFC-e não configurado: o QR-Code não pode ser gerado."));
}

TEST(QRCodeNFCe, RegrasDoComponente)
{
    // 135, an event registered, counts as cancelled and not as confirmed; 150, an authorization
    // given after the deadline, still counts as confirmed.
    EXPECT_TRUE(TVUZoNFe::CstatCancelada(135));
    EXPECT_FALSE(TVUZoNFe::CstatConfirmada(135));
    EXPECT_TRUE(TVUZoNFe::CstatConfirmada(150));
    // Same layout and model as the next line, so the state alone decides: 13 (Amazonas) gives
    // false and 52 (Goiás) true.
    EXPECT_FALSE(TVUZoNFe::EhAutorizacao(TnfeVersaoDF::ve310, TnfeModeloDF::moNFCe, 13));
    EXPECT_TRUE(TVUZoNFe::EhAutorizacao(TnfeVersaoDF::ve310, TnfeModeloDF::moNFCe, 52));
    EXPECT_FALSE(TVUZoNFe::EhAutorizacao(TnfeVersaoDF::ve300, TnfeModeloDF::moNFe, 52));
    EXPECT_TRUE(TVUZoNFe::EhAutorizacao(TnfeVersaoDF::ve400, TnfeModeloDF::moNFCe, 35));
    // The fragment is left unclosed, so the schema has to be recognized without a well-formed
    // document. The event type 110111 is what marks the cancellation.
    EXPECT_EQ(TVUZoNFe::IdentificaSchema(QStringLiteral("<infEvento><tpEvento>110111</tpEvento>")),
              TSchemaNFe::schEnvEventoCancNFe);
    EXPECT_EQ(TVUZoNFe::IdentificaSchema(QStringLiteral("<infInut>")), TSchemaNFe::schInutNFe);

    Componente c;
    EXPECT_EQ(c.nfe->GetNomeModeloDFe(), QStringLiteral("NFCe"));
    // The version 4.0 must be written with two decimals in the file name. The QR code address has
    // no schema, hence the empty name on the next line.
    EXPECT_EQ(c.nfe->GerarNomeArqSchema(TLayOut::LayNfeAutorizacao, 4.0), pastaSchemas() + QStringLiteral("nfe_v4.00.xsd"));
    EXPECT_EQ(c.nfe->GerarNomeArqSchema(TLayOut::LayNFeURLQRCode, 4.0), QString());
}

// The name becomes the suffix of the test's name, so it must be unique and made of letters, digits
// or underscores. `montar` is a plain function pointer, so the lambdas of the table cannot capture
// anything.
struct CasoContingencia {
    const char *nome;
    void (*montar)(TNFe &);
    const char *chave;
};

class ChaveContingencia : public ::testing::TestWithParam<CasoContingencia> {};

TEST_P(ChaveContingencia, ConferidaAMao)
{
    TNFe n;
    GetParam().montar(n);
    EXPECT_EQ(TVUZoNFe::GerarChaveContingencia(n), QString::fromLatin1(GetParam().chave));
}

// Each key is state (2), emission type (1), recipient's document (14, zeros on the left), total in
// cents (14), a flag each for ICMS and ICMS-ST (1 present, 2 absent), day (2) and check digit. The
// first case reads 35, 0, 00052998224725, 00000000003490, 2, 2, 15, 7. Its digits, weighted 2 to 9
// from the right, add up to 433; the remainder by 11 is 4, and 11 - 4 gives 7.
INSTANTIATE_TEST_SUITE_P(
    Casos, ChaveContingencia,
    ::testing::Values(
        // Outgoing, recipient in São Paulo. Only contingency, FS-DA and SVC
        // write their emission type; offline writes "0".
        CasoContingencia{"OffLineConsumidor",
                         [](TNFe &n) {
                             vendaSimples(n);
                             n.Ide.tpEmis = TVUZoTipoEmissao::teOffLine;
                             // The first two digits of the city code are the state, 35.
                             n.Dest.EnderDest.cMun = 3550308;
                         },
                         "350000529982247250000000000349022157"},
        CasoContingencia{"FSDA",
                         [](TNFe &n) {
                             vendaSimples(n);
                             // Writes 5 where the previous case has 0. That digit has weight 2, so
                             // the sum goes to 443, the remainder to 3 and the check digit to 8.
                             n.Ide.tpEmis = TVUZoTipoEmissao::teFSDA;
                             n.Dest.EnderDest.cMun = 3550308;
                         },
                         "355000529982247250000000000349022158"},
        CasoContingencia{"Exterior",
                         [](TNFe &n) {
                             vendaSimples(n);
                             n.Ide.tpEmis = TVUZoTipoEmissao::teFSDA;
                             // A one-digit day is padded: 7 is written 07.
                             n.Ide.dEmi = Data(2026, 3, 7, 9, 0, 0);
                             // Abroad the state becomes 99 and the document is all zeros, although
                             // the recipient's number is not cleared here.
                             n.Dest.EnderDest.UF = QStringLiteral("EX");
                             n.Total.ICMSTot.vNF = R("1234.56");
                             // A value above zero turns the ICMS flag to 1, while the ICMS-ST flag
                             // stays 2. The key therefore ends in 1, 2, 07 and the check digit 5.
                             n.Total.ICMSTot.vICMS = R("10");
                         },
                         "995000000000000000000000012345612075"},
        // A consumer with no address: the note's own state, still 36
        // characters with the check digit of the rest.
        CasoContingencia{"SemMunicipio", [](TNFe &n) { vendaSimples(n); },
                         "350000529982247250000000000349022157"},
        // An alphanumeric CNPJ typed with its separators: the letters stay
        // and weigh their code minus 48.
        CasoContingencia{"CNPJAlfanumerico",
                         [](TNFe &n) {
                             vendaSimples(n);
                             n.Ide.tpEmis = TVUZoTipoEmissao::teFSDA;
                             // Becomes 12ABC34501DE35, without separators and in upper case. A
                             // weighs 17 (65 - 48) and E 21; the sum is 880, a multiple of 11, and
                             // a remainder of 0 gives the check digit 0 rather than 11.
                             n.Dest.CNPJCPF = QStringLiteral("12.abc.345/01DE-35");
                         },
                         "35512ABC34501DE350000000000349022150"}),
    [](const auto &i) { return std::string(i.param.nome); });
