// A loaded document written again keeps the text it was signed with.
// Documents of other writers (a quantity "1", a price "12.5", an empty
// idEstrangeiro, an envelope with its protocol first) came back as
// "1.0000" and "12.5000000000", without dest and without their signature;
// one whose signature no longer held loaded and went out signed with it.
// Now the text read is the text written while the document stays as it
// is, its NFe stays whole when only the protocol changes, and a signature
// that fails refuses the load.

#include "test_notas_apoio.h"

#include "fiscal/services/NFeQRCode.h"

using namespace notas_teste;

namespace {

const QString kDeclaracao = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// The unsigned text of a sale as this program writes it.
QString vendaSemAssinatura()
{
    Componente c;
    NotaFiscal &n = c.notas().Add();
    vendaSimples(n.NFe());
    n.NFe().Ide.nNF = 701;
    QString t = n.GerarXML();
    return t.mid(t.indexOf(QLatin1String("?>")) + 2);
}

// `editar` changes the text as another writer would have written it; the
// result is signed and given its QR code, as that writer's program does.
QString assinadoDeOutroEmissor(const std::function<void(QString &)> &editar)
{
    QString t = vendaSemAssinatura();
    editar(t);
    xml::SignOptions op;
    op.signedElement = QStringLiteral("infNFe");
    op.documentElement = QStringLiteral("NFe");
    xml::SignatureValues v;
    QString assinado = xml::signXml(t, certificado().chave, op, &v);
    const qsizetype i = assinado.indexOf(QLatin1String("?>"));
    if (assinado.startsWith(QLatin1String("<?xml")) && i > 0)
        assinado = assinado.mid(i + 2);
    const qsizetype a = assinado.indexOf(QLatin1String("Id=\"NFe")) + 7;
    TNFeQRCodeDados d;
    d.URLBase = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode");
    d.Chave = assinado.mid(a, 44);
    d.cUF = 35;
    d.TipoAmbiente = QStringLiteral("2");
    d.IdToken = QStringLiteral("1");
    d.CSC = kCSC;
    d.DigestValue = v.digestValue;
    assinado.insert(assinado.indexOf(QLatin1String("<Signature")),
                    QStringLiteral("<infNFeSupl><qrCode>%1</qrCode><urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/"
                                   "NFCeConsultaPublica</urlChave></infNFeSupl>")
                        .arg(MontarQRCodeVersao2(d)));
    return assinado;
}

QString chaveDe(const QString &t)
{
    const qsizetype a = t.indexOf(QLatin1String("Id=\"NFe")) + 7;
    return t.mid(a, 44);
}

QString semDeclaracaoXml(const QString &t)
{
    return t.startsWith(QLatin1String("<?xml")) ? t.mid(t.indexOf(QLatin1String("?>")) + 2) : t;
}

// The envelope with its protocol before the document.
QString protocoloAntes(const QString &env)
{
    const qsizetype n0 = env.indexOf(QLatin1String("<NFe "));
    const qsizetype n1 = env.indexOf(QLatin1String("</NFe>")) + 6;
    const qsizetype p0 = env.indexOf(QLatin1String("<protNFe"));
    const qsizetype p1 = env.indexOf(QLatin1String("</protNFe>")) + 10;
    return env.left(n0) + env.mid(p0, p1 - p0) + env.mid(n0, n1 - n0) + env.mid(p1);
}

} // namespace

TEST(NotasTextoLido, DocumentoDeOutroEmissorVoltaComoFoiLido)
{
    const auto qCom = [](QString &t) { t.replace(QLatin1String("<qCom>1.0000</qCom>"), QLatin1String("<qCom>1</qCom>")); };
    const auto vUnCom = [](QString &t) {
        t.replace(QLatin1String("<vUnCom>12.5000000000</vUnCom>"), QLatin1String("<vUnCom>12.5</vUnCom>"));
    };
    const auto estrangeiro = [](QString &t) {
        t.replace(QLatin1String("<CPF>52998224725</CPF>"), QLatin1String("<idEstrangeiro></idEstrangeiro>"));
    };
    const QString comQCom = assinadoDeOutroEmissor(qCom);
    const QString comPreco = assinadoDeOutroEmissor(vUnCom);
    const QString comEnvelope = semDeclaracaoXml(envelope(comPreco, protocolo(chaveDe(comPreco))));
    const struct {
        const char *caso;
        QString lido;
        QString escrito; // declaration aside
        const char *trecho; // what the writer would have changed
    } casos[] = {
        {"quantidade 1", comQCom, comQCom, "<qCom>1</qCom>"},
        {"preço 12.5", comPreco, comPreco, "<vUnCom>12.5</vUnCom>"},
        {"idEstrangeiro vazio", assinadoDeOutroEmissor(estrangeiro), assinadoDeOutroEmissor(estrangeiro),
         "<dest><idEstrangeiro></idEstrangeiro>"},
        {"envelope autorizado", comEnvelope, comEnvelope, "<vUnCom>12.5</vUnCom>"},
        // The layout's envelope holds the NF-e first: the two parts change
        // places, each as it came.
        {"protocolo antes da NF-e", protocoloAntes(comEnvelope), comEnvelope, "<vUnCom>12.5</vUnCom>"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_TRUE(c.lido.contains(QLatin1String(c.trecho)));
        ASSERT_TRUE(AssinaturaConfere(QStringLiteral("texto-lido"), c.lido));
        Componente comp;
        ASSERT_TRUE(comp.notas().LoadFromString(c.lido, true)) << mensagemDe([&] { comp.notas().LoadFromString(c.lido); }).toStdString();
        NotaFiscal &n = comp.notas()[0];
        EXPECT_EQ(n.XMLOriginal().toStdString(), (kDeclaracao + c.escrito).toStdString());
        EXPECT_EQ(n.GerarXML(), kDeclaracao + c.escrito);
        EXPECT_EQ(n.XMLAssinado(), n.XMLOriginal());
        ASSERT_NO_THROW(n.Validar()) << n.ErroValidacaoCompleto().toStdString();
        ASSERT_TRUE(n.GravarXML());
        EXPECT_EQ(lerArquivo(n.NomeArq()), kDeclaracao + c.escrito);
        // What was written reads again.
        Componente outra;
        ASSERT_TRUE(outra.notas().LoadFromFile(n.NomeArq())) << mensagemDe([&] { outra.notas().LoadFromFile(n.NomeArq()); }).toStdString();
        EXPECT_EQ(outra.notas()[0].GerarXML(), kDeclaracao + c.escrito);
        EXPECT_TRUE(AssinaturaConfere(QStringLiteral("texto-lido-escrito"), outra.notas()[0].XMLOriginal()));
    }
}

// The authority's answer given to a loaded document: the NF-e goes into the
// envelope as it was read, and the envelope reads back as authorized. A
// change of the document itself is another text, no longer signed.
TEST(NotasTextoLido, SoOProtocoloMudaEANFeFicaInteira)
{
    const QString lido = assinadoDeOutroEmissor([](QString &t) {
        t.replace(QLatin1String("<qCom>1.0000</qCom>"), QLatin1String("<qCom>1</qCom>"));
    });
    const QString chave = chaveDe(lido);
    Componente c;
    ASSERT_TRUE(c.notas().LoadFromString(lido));
    NotaFiscal &n = c.notas()[0];
    TProcNFe &p = n.NFe().procNFe;
    p.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    p.verAplic = QStringLiteral("SP_NFCE_PL_009_V400");
    p.chNFe = chave;
    p.dhRecbto = QDateTime(QDate(2026, 3, 15), QTime(10, 30, 5), Qt::OffsetFromUTC, -3 * 3600);
    p.nProt = QStringLiteral("135260000077777");
    p.digVal = n.NFe().signature.DigestValue;
    p.cStat = 100;
    p.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    p.Versao = QStringLiteral("4.00");
    const QString autorizado = n.GerarXML();
    EXPECT_TRUE(autorizado.contains(QStringLiteral("<nfeProc")));
    EXPECT_TRUE(autorizado.contains(lido)) << autorizado.toStdString();
    EXPECT_TRUE(autorizado.contains(QStringLiteral("<nProt>135260000077777</nProt>")));
    Componente outra;
    ASSERT_TRUE(outra.notas().LoadFromString(autorizado)) << mensagemDe([&] { outra.notas().LoadFromString(autorizado); }).toStdString();
    EXPECT_EQ(outra.notas()[0].NFe().procNFe.nProt, "135260000077777");
    // Taken away again, the document alone as read.
    LimparProtocolo(p);
    EXPECT_EQ(n.GerarXML(), kDeclaracao + lido);

    // Changed, it is written from the model, unsigned.
    const QString obs = n.NFe().InfAdic.infCpl;
    n.NFe().InfAdic.infCpl = QStringLiteral("OUTRA OBSERVACAO");
    const QString alterado = n.GerarXML();
    EXPECT_FALSE(alterado.contains(QLatin1String("<Signature")));
    EXPECT_TRUE(alterado.contains(QLatin1String("<qCom>1.0000</qCom>")));
    // Put back as it was, the text read again.
    n.NFe().InfAdic.infCpl = obs;
    n.NFe().signature = outra.notas()[0].NFe().signature;
    n.NFe().infNFeSupl = outra.notas()[0].NFe().infNFeSupl;
    EXPECT_EQ(n.GerarXML(), kDeclaracao + lido);
}

// A signed document whose signature the verifier refuses is not loaded (it
// would be written again signed with it, and validate).
TEST(NotasTextoLido, AssinaturaQueNaoConfereRecusaACarga)
{
    const QString bom = assinadoDeOutroEmissor([](QString &) {});
    const qsizetype r0 = bom.indexOf(QLatin1String("<Reference"));
    const qsizetype r1 = bom.indexOf(QLatin1String("</Reference>")) + 12;
    const struct {
        const char *caso;
        QString xml;
        QString motivo;
    } casos[] = {
        {"conteúdo alterado depois da assinatura",
         QString(bom).replace(QLatin1String("<xProd>REFRIGERANTE 2L</xProd>"), QLatin1String("<xProd>CERVEJA</xProd>")),
         QStringLiteral("Assinatura inválida: o conteúdo assinado foi alterado ou a assinatura não confere")},
        {"hmac-sha1", QString(bom).replace(QLatin1String("xmldsig#rsa-sha1"), QLatin1String("xmldsig#hmac-sha1")), QString()},
        {"duas referências", QString(bom).insert(r1, bom.mid(r0, r1 - r0)), QString()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        Componente comp;
        const QString msg = mensagemDe([&] { comp.notas().LoadFromString(c.xml); });
        EXPECT_TRUE(msg.startsWith(QStringLiteral("A assinatura da NF-e de chave %1 não confere com a NF-e como ela está: ")
                                       .arg(chaveDe(bom))))
            << msg.toStdString();
        EXPECT_TRUE(msg.contains(c.motivo)) << msg.toStdString();
        EXPECT_EQ(comp.notas().Count(), 0);
    }
    // Unsigned, a document is read (to be signed).
    Componente semAssinatura;
    ASSERT_TRUE(semAssinatura.notas().LoadFromString(vendaSemAssinatura()));
    EXPECT_TRUE(semAssinatura.notas()[0].NFe().signature.DigestValue.isEmpty());
}
