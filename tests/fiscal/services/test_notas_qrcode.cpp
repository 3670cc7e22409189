// The QR code of a loaded NFC-e against its own document. infNFeSupl lies
// outside the signature, so a code of another key, environment, state or
// version, or with another hash, loaded as part of an authorized receipt
// and sent the customer elsewhere. Each kind is refused naming the part;
// the codes the program makes (versions 1, 2 and 3, online and offline)
// are read; a print may load the document without its code and make it
// again.

#include "test_notas_apoio.h"

#include "fiscal/document/NFeXmlReaderQRCode.h"
#include "fiscal/services/NFeQRCode.h"

using namespace notas_teste;

namespace {

const QString kURLSP = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
const QString kURLGO = QStringLiteral("https://nfewebhomolog.sefaz.go.gov.br/nfeweb/sites/nfce/danfeNFCe");

struct NFCeQR {
    QString xml; // without declaration
    QString chave;
    QString qrCode;
    QString digest;
};

// A sale signed by the collection (its QR code made by the component);
// offline contingency when asked, another branch of the certificate's
// company when given.
NFCeQR assinarNFCe(int nNF, bool offline = false, const QString &cnpj = QString())
{
    Componente c;
    c.config().Arquivos().SetSalvar(false);
    NotaFiscal &n = c.notas().Add();
    vendaSimples(n.NFe());
    n.NFe().Ide.nNF = nNF;
    if (offline) {
        n.NFe().Ide.tpEmis = TVUZoTipoEmissao::teOffLine;
        n.NFe().Ide.dhCont = Data(2026, 3, 15, 10, 29, 0);
        n.NFe().Ide.xJust = QStringLiteral("SEM COMUNICACAO COM A SEFAZ");
    }
    if (!cnpj.isEmpty())
        n.NFe().Emit.CNPJCPF = cnpj;
    n.Assinar();
    QString t = n.XMLAssinado();
    t = t.mid(t.indexOf(QLatin1String("?>")) + 2);
    return {t, n.NumID(), n.NFe().infNFeSupl.qrCode, n.NFe().signature.DigestValue};
}

const NFCeQR &nfceOnline()
{
    static const NFCeQR n = assinarNFCe(601);
    return n;
}

const NFCeQR &nfceOutra()
{
    static const NFCeQR n = assinarNFCe(602);
    return n;
}

const NFCeQR &nfceOffline()
{
    static const NFCeQR n = assinarNFCe(603, true);
    return n;
}

QString escapado(QString t)
{
    return t.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;")).replace(u'>', QLatin1String("&gt;"));
}

// The document with another QR code in its place (outside the signature,
// which still holds).
QString comQRCode(const NFCeQR &n, const QString &qrCode)
{
    QString t = n.xml;
    const qsizetype a = t.indexOf(QLatin1String("<qrCode>")) + 8;
    const qsizetype b = t.indexOf(QLatin1String("</qrCode>"));
    return t.replace(a, b - a, escapado(qrCode));
}

// The parts the codes are made of, for the versions the collection does not
// make by itself.
TNFeQRCodeDados partesDoQR(const NFCeQR &n)
{
    TNFeQRCodeDados d;
    d.URLBase = kURLSP;
    d.Chave = n.chave;
    d.cUF = 35;
    d.TipoAmbiente = QStringLiteral("2");
    d.Destinatario = QStringLiteral("52998224725");
    d.TipoDestinatario = QStringLiteral("2");
    d.DataHoraEmissao = QStringLiteral("2026-03-15T10:30:00-03:00");
    d.DiaEmissao = 15;
    d.vNF = R("34.90");
    d.DigestValue = n.digest;
    d.IdToken = QStringLiteral("1");
    d.CSC = kCSC;
    return d;
}

QString hexa(const QString &t) { return QString::fromLatin1(t.toLatin1().toHex()); }

} // namespace

TEST(NotasQRCode, CodigoQueNaoEhODaNotaEhRecusadoNomeandoAParte)
{
    const QString p = nfceOnline().qrCode.mid(nfceOnline().qrCode.indexOf(QLatin1String("?p=")));
    const QString hash = nfceOnline().qrCode.right(40);
    QString outroHash = hash;
    outroHash[0] = outroHash[0] == u'0' ? u'1' : u'0';
    const QString offlineNaOnline = kURLSP + QStringLiteral("?p=") + nfceOnline().chave + QStringLiteral("|2|2|15|34.90|")
        + hexa(nfceOnline().digest) + QStringLiteral("|1|") + hash;
    const QString pOff = nfceOffline().qrCode.mid(nfceOffline().qrCode.indexOf(QLatin1String("?p=")));
    const struct {
        const char *caso;
        const NFCeQR &nota;
        QString qrCode;
        QString parte;
    } casos[] = {
        {"de outra NFC-e", nfceOnline(), nfceOutra().qrCode, QStringLiteral("o QR Code é da chave ") + nfceOutra().chave},
        {"do outro ambiente", nfceOnline(), QString(nfceOnline().qrCode).replace(QLatin1String("|2|2|"), QLatin1String("|2|1|")),
         QStringLiteral("o QR Code é do ambiente 1 e a NFC-e, do ambiente 2 (tpAmb)")},
        {"com o endereço de outro estado", nfceOnline(), kURLGO + p,
         QStringLiteral("o endereço do QR Code é %1 e o da versão 2 do QR Code de SP em homologação é %2").arg(kURLGO, kURLSP)},
        {"sem endereço", nfceOnline(), p, QStringLiteral("o QR Code não começa pelo endereço de consulta")},
        {"versão 3 com as partes da 2", nfceOnline(), QString(nfceOnline().qrCode).replace(QLatin1String("|2|2|"), QLatin1String("|3|2|")),
         QStringLiteral("a versão 3 tem 3 partes (online) ou 8 (offline) e o QR Code tem 5")},
        {"versão 4", nfceOnline(), QString(nfceOnline().qrCode).replace(QLatin1String("|2|2|"), QLatin1String("|4|2|")),
         QStringLiteral("a versão do QR Code é \"4\", e as versões são 1, 2 e 3")},
        {"versão 1 de outra forma", nfceOnline(),
         QString(MontarQRCodeVersao1(partesDoQR(nfceOnline()))).replace(QLatin1String("nVersao=100"), QLatin1String("nVersao=200")),
         QStringLiteral("a versão do QR Code (nVersao) é \"200\" e a única desta forma é 100")},
        {"com outro hash", nfceOnline(), QString(nfceOnline().qrCode).replace(hash, outroHash),
         QStringLiteral("o hash do QR Code (%1) não é o do seu conteúdo com o CSC 1 da loja (%2)").arg(outroHash, hash)},
        {"token com zero à esquerda", nfceOnline(), QString(nfceOnline().qrCode).replace(QStringLiteral("|1|") + hash, QStringLiteral("|01|") + hash),
         QStringLiteral("o identificador do CSC do QR Code é \"01\"")},
        {"com as partes offline numa NFC-e online", nfceOnline(), offlineNaOnline,
         QStringLiteral("o QR Code traz as partes de uma emissão em contingência offline")},
        {"online numa NFC-e offline", nfceOffline(), kURLSP + QStringLiteral("?p=") + nfceOffline().chave + QStringLiteral("|2|2|1|") + hash,
         QStringLiteral("a NFC-e foi emitida em contingência offline e o QR Code não traz as partes dessa emissão")},
        {"offline de outro dia", nfceOffline(), kURLSP + QString(pOff).replace(QLatin1String("|2|2|15|"), QLatin1String("|2|2|16|")),
         QStringLiteral("o dia de emissão do QR Code é 16 e o da NFC-e, 15")},
        {"offline de outro valor", nfceOffline(), kURLSP + QString(pOff).replace(QLatin1String("|34.90|"), QLatin1String("|3.49|")),
         QStringLiteral("o valor total do QR Code é 3.49 e o da NFC-e, 34.90 (vNF)")},
        {"offline com o resumo de outra", nfceOffline(),
         kURLSP + QString(pOff).replace(hexa(nfceOffline().digest), hexa(nfceOnline().digest)),
         QStringLiteral("o resumo da assinatura no QR Code (digVal) é \"%1\"").arg(nfceOnline().digest)},
        {"outro texto", nfceOnline(), QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica"),
         QStringLiteral("o texto não tem a forma de um QR Code de NFC-e")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Componente comp;
        const QString msg = mensagemDe([&] { comp.notas().LoadFromString(comQRCode(c.nota, c.qrCode)); });
        EXPECT_TRUE(msg.startsWith(QStringLiteral("O QR Code (infNFeSupl/qrCode) da NFC-e de chave %1 não é o dela: ")
                                       .arg(c.nota.chave)))
            << msg.toStdString();
        EXPECT_TRUE(msg.contains(c.parte)) << msg.toStdString();
        EXPECT_EQ(comp.notas().Count(), 0);
        // Wrapped with its authorization, the same: no protocol goes with it.
        Componente env;
        EXPECT_TRUE(mensagemDe([&] {
                        env.notas().LoadFromString(envelope(comQRCode(c.nota, c.qrCode), protocolo(c.nota.chave)));
                    }).contains(c.parte));
        EXPECT_EQ(env.notas().Count(), 0);
    }
}

// What the program makes is read as it is: each version online and offline,
// and the code of another branch, whose CSC the shop does not hold.
TEST(NotasQRCode, CodigosDaPropriaNotaSaoLidos)
{
    const auto assinarV3 = [](const QByteArray &) { return QStringLiteral("c2lnbmF0dXJl"); };
    TNFeQRCodeDados v1 = partesDoQR(nfceOnline());
    v1.IdToken = QStringLiteral("000001");
    const NFCeQR filial = assinarNFCe(604, false, QStringLiteral("12345678000276"));
    QString hashFilial = filial.qrCode;
    hashFilial.replace(hashFilial.size() - 40, 40, QStringLiteral("0123456789ABCDEF0123456789ABCDEF01234567"));
    const struct {
        const char *caso;
        const NFCeQR &nota;
        QString qrCode;
    } casos[] = {
        {"versão 2 online", nfceOnline(), nfceOnline().qrCode},
        {"versão 2 offline", nfceOffline(), nfceOffline().qrCode},
        {"versão 1", nfceOnline(), MontarQRCodeVersao1(v1)},
        {"versão 3 online", nfceOnline(), MontarQRCodeVersao3(partesDoQR(nfceOnline()), assinarV3)},
        {"versão 3 offline", nfceOffline(), MontarQRCodeVersao3(partesDoQR(nfceOffline()), assinarV3)},
        {"de outra filial", filial, hashFilial},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Componente comp;
        const QString texto = comQRCode(c.nota, c.qrCode);
        ASSERT_TRUE(comp.notas().LoadFromString(texto)) << mensagemDe([&] { comp.notas().LoadFromString(texto); }).toStdString();
        EXPECT_EQ(comp.notas()[0].NFe().infNFeSupl.qrCode, c.qrCode);
        EXPECT_TRUE(comp.notas()[0].QRCodeDescartado().isEmpty());
        EXPECT_TRUE(comp.nfe->ConferirQRCode(comp.notas()[0].NFe()).isEmpty());
    }
}

// For a print the document is loaded without the code that is not its
// own, saying why; the component makes the document's own again.
TEST(NotasQRCode, ImpressaoCarregaSemOCodigoAlheioEORefaz)
{
    Componente c;
    ASSERT_TRUE(c.notas().LoadFromString(comQRCode(nfceOnline(), nfceOutra().qrCode), false, TQRCodeNaCarga::RefazerNaImpressao));
    const NotaFiscal &n = c.notas()[0];
    EXPECT_EQ(n.QRCodeDescartado(),
              QStringLiteral("O QR Code (infNFeSupl/qrCode) da NFC-e de chave %1 não é o dela: o QR Code é da chave %2.")
                  .arg(nfceOnline().chave, nfceOutra().chave));
    EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.isEmpty());
    EXPECT_EQ(c.nfe->GetURLQRCode(n.NFe()), nfceOnline().qrCode);
    // The note's text is still the one stored: nothing was written over it.
    EXPECT_TRUE(n.XMLOriginal().contains(escapado(nfceOutra().qrCode)));

    // Its own code loads with nothing dropped.
    Componente propria;
    ASSERT_TRUE(propria.notas().LoadFromString(nfceOnline().xml, false, TQRCodeNaCarga::RefazerNaImpressao));
    EXPECT_TRUE(propria.notas()[0].QRCodeDescartado().isEmpty());
    EXPECT_EQ(propria.notas()[0].NFe().infNFeSupl.qrCode, nfceOnline().qrCode);
}

// The parts of a code as the layout lays them out, and the reasons a text
// is none of the three forms.
TEST(NotasQRCode, PartesDeCadaVersao)
{
    TQRCodeNFCeLido q;
    EXPECT_TRUE(LerQRCodeNFCe(nfceOffline().qrCode, q).isEmpty());
    EXPECT_EQ(q.versao, 2);
    EXPECT_EQ(q.url, kURLSP);
    EXPECT_EQ(q.chave, nfceOffline().chave);
    EXPECT_TRUE(q.offline);
    EXPECT_EQ(q.dia, "15");
    EXPECT_EQ(q.vNF, "34.90");
    EXPECT_EQ(q.digVal, hexa(nfceOffline().digest));
    EXPECT_EQ(q.idToken, "1");
    EXPECT_EQ(q.textoDoHash, nfceOffline().qrCode.mid(kURLSP.size() + 3, nfceOffline().qrCode.size() - kURLSP.size() - 3 - 41));

    TNFeQRCodeDados v1 = partesDoQR(nfceOnline());
    v1.URLBase = QStringLiteral("http://x/q?a=1");
    v1.IdToken = QStringLiteral("000001");
    EXPECT_TRUE(LerQRCodeNFCe(MontarQRCodeVersao1(v1), q).isEmpty());
    EXPECT_EQ(q.versao, 1);
    EXPECT_EQ(q.url, "http://x/q?a=1");
    EXPECT_EQ(q.cDest, "52998224725");
    EXPECT_EQ(QString::fromLatin1(QByteArray::fromHex(q.dhEmi.toLatin1())), "2026-03-15T10:30:00-03:00");
    EXPECT_EQ(q.idToken, "000001");
    EXPECT_TRUE(q.textoDoHash.endsWith(QLatin1String("&cIdToken=000001")));

    EXPECT_FALSE(LerQRCodeNFCe(QStringLiteral("https://x/qrcode?p=123"), q).isEmpty());
    EXPECT_FALSE(LerQRCodeNFCe(QStringLiteral("https://x/qrcode?chNFe=1&nVersao=100"), q).isEmpty());
}
