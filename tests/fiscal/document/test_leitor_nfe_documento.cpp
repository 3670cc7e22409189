// NF-e reader: frame, envelope, identification and parties.

#include "LeitorNFe.h"
#include "test_escritor_apoio.h"

#include "platform/base/Format.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

using namespace leitor_teste;

namespace {

// A checkout NFC-e as the program sends it: consumer by CPF, one item,
// cash and card, the QR code in CDATA and the signature (its values are
// read, not checked: a bare NFe is not an authorized one).
QString corpoVenda()
{
    // The marker %1 in cDV is left open for the check digit, which is known only once the key has
    // been made from this same body. The amounts agree with each other: 2 x 24.90 = 49.80, less
    // 0.80 is 49.00, and payments of 20.00 and 40.00 less 11.00 of change give 49.00 again. Other
    // tests replace pieces of this text literally, so a change in its wording or spacing can make
    // their replacements miss.
    return QStringLiteral(
        "<ide><cUF>35</cUF><cNF>12345678</cNF><natOp>VENDA</natOp><mod>65</mod><serie>1</serie>"
        "<nNF>123</nNF><dhEmi>2026-12-12T10:20:30-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest>"
        "<cMunFG>3550308</cMunFG><tpImp>4</tpImp><tpEmis>9</tpEmis><cDV>%1</cDV><tpAmb>2</tpAmb>"
        "<finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><indIntermed>0</indIntermed>"
        "<procEmi>0</procEmi><verProc>PDV 1.0</verProc><dhCont>2026-12-12T10:15:00-03:00</dhCont>"
        "<xJust>SEM CONEXAO COM A SEFAZ NO MOMENTO</xJust></ide>"
        "<emit><CNPJ>12345678000195</CNPJ><xNome>MERCADO EXEMPLO LTDA</xNome><xFant>MERCADO</xFant>"
        "<enderEmit><xLgr>RUA A</xLgr><nro>100</nro><xCpl>LOJA 2</xCpl><xBairro>CENTRO</xBairro>"
        "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP><cPais>1058</cPais>"
        "<xPais>BRASIL</xPais><fone>1133334444</fone></enderEmit>"
        "<IE>111222333444</IE><IM>998877</IM><CNAE>4711302</CNAE><CRT>1</CRT></emit>"
        "<dest><CPF>12345678909</CPF><xNome>JOSE DA SILVA</xNome><indIEDest>9</indIEDest>"
        "<email>jose@example.com</email></dest>"
        "<det nItem=\"1\"><prod><cProd>789</cProd><cEAN>7891234567895</cEAN><xProd>ARROZ 5KG</xProd>"
        "<NCM>10063021</NCM><CEST>1700100</CEST><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom>"
        "<vUnCom>24.9000000000</vUnCom><vProd>49.80</vProd><cEANTrib>7891234567895</cEANTrib>"
        "<uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>24.9000000000</vUnTrib><vDesc>0.80</vDesc>"
        "<indTot>1</indTot></prod>"
        "<imposto><vTotTrib>12.34</vTotTrib><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"
        "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS></imposto>"
        "<infAdProd>LOTE 7</infAdProd></det>"
        "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vProd>49.80</vProd><vDesc>0.80</vDesc>"
        "<vNF>49.00</vNF><vTotTrib>12.34</vTotTrib></ICMSTot></total>"
        "<transp><modFrete>9</modFrete></transp>"
        "<pag><detPag><tPag>01</tPag><vPag>20.00</vPag></detPag>"
        "<detPag><indPag>0</indPag><tPag>03</tPag><vPag>40.00</vPag><card><tpIntegra>2</tpIntegra>"
        "<CNPJ>11222333000181</CNPJ><tBand>02</tBand><cAut>AUT123</cAut></card></detPag>"
        "<vTroco>11.00</vTroco></pag>"
        "<infAdic><infCpl>OBRIGADO PELA PREFERENCIA</infCpl></infAdic>"
        "<infRespTec><CNPJ>99888777000166</CNPJ><xContato>SUPORTE</xContato><email>s@example.com</email>"
        "<fone>1140040000</fone></infRespTec>");
}

// The key of the sale, made of its data (offline contingency: tpEmis 9).
QString chaveVenda()
{
    // The body goes in with its cDV marker still unfilled; nfceVenda later takes the digit from
    // the key, which avoids a circular dependency.
    return chaveDoCorpo(corpoVenda());
}

// Builds the bare document in three steps: make the key, put it in the QR code and in the
// signature reference, then fill cDV with the last character of the key. QR code group and
// signature are passed as the part after infNFe, in the order the layout asks for.
QString nfceVenda()
{
    const QString chave = chaveVenda();
    const QString depois = QStringLiteral(
        "<infNFeSupl><qrCode><![CDATA[https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=%1|2|2|1|ABC]]></qrCode>"
        "<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe%1\">"
        "<DigestValue>RElHRVNU</DigestValue></Reference></SignedInfo><SignatureValue>SIG=</SignatureValue>"
        "<KeyInfo><X509Data><X509Certificate>CERT=</X509Certificate></X509Data></KeyInfo></Signature>")
                               .arg(chave);
    // The check digit is the last character of the key, so cDV and Id agree.
    return documento(corpoVenda().arg(chave.right(1)), QStringLiteral("4.00"), depois);
}

// The sale really signed, as an authorized envelope holds it.
QString nfceVendaAssinada()
{
    QString nfe = nfceVenda();
    // Cuts out the fixed signature before the real one is made; 12 is the length of the closing
    // tag. The search for the closing tag includes its final bracket, so it does not stop at
    // SignatureValue.
    nfe.remove(nfe.indexOf(QLatin1String("<Signature")), nfe.indexOf(QLatin1String("</Signature>")) + 12
                                                             - nfe.indexOf(QLatin1String("<Signature")));
    // The signature covers infNFe, and NFe is named as the document element that holds it.
    xml::SignOptions op;
    op.signedElement = QStringLiteral("infNFe");
    op.documentElement = QStringLiteral("NFe");
    return xml::signXml(nfe, escritor_teste::certificado().chave, op);
}

QString digestDe(const QString &nfe)
{
    // Thirteen is the length of the opening tag, so the text between the tags is returned. The tag
    // must be present; envelope tests for it before calling.
    const qsizetype a = nfe.indexOf(QLatin1String("<DigestValue>")) + 13;
    return nfe.mid(a, nfe.indexOf(QLatin1String("</DigestValue>")) - a);
}

// The default digest equals the fixed one in nfceVenda, so the protocol agrees with that document
// when no digest is given. The access key is the one of the sale whatever NF-e it ends up beside.
QString protocolo(const QString &digVal = QStringLiteral("RElHRVNU"))
{
    return QStringLiteral(
               "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><tpAmb>2</tpAmb>"
               "<verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>%1</chNFe>"
               "<dhRecbto>2026-12-12T10:21:05-03:00</dhRecbto><nProt>135260000000001</nProt>"
               "<digVal>%2</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
               "</infProt></protNFe>")
        .arg(chaveVenda(), digVal);
}

// The NF-e wrapped with the protocol of its own digest.
QString envelope(const QString &raiz, const QString &nfe)
{
    // The NF-e is joined by concatenation, and arg runs on the opening and closing tags alone, so
    // percent signs in the document are left as they are. An empty nfe gives an envelope with a
    // protocol and no document, which one of the error cases relies on.
    return QStringLiteral("<%1 xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">").arg(raiz) + nfe
        + protocolo(nfe.contains(QLatin1String("<DigestValue>")) ? digestDe(nfe) : QStringLiteral("RElHRVNU"))
        + QStringLiteral("</%1>").arg(raiz);
}

// Wraps the given fields in ide and puts the remaining groups after it, so a test states just the
// fields it is about.
QString corpoIde(const QString &ide, const QString &resto = QString())
{
    return QStringLiteral("<ide>") + ide + QStringLiteral("</ide>") + resto;
}

} // namespace

TEST(LeitorNFeDocumento, NFCeDeVendaCampoACampo)
{
    // One complete sale is compared field by field with the text in corpoVenda. Where an expected
    // value differs from the XML, the difference is a conversion rule of the reader.
    const auto nfe = ler(nfceVenda());

    EXPECT_EQ(nfe->infNFe.ID, "NFe" + chaveVenda());
    EXPECT_DOUBLE_EQ(nfe->infNFe.Versao, 4.0);

    const TIde &ide = nfe->Ide;
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cNF, 12345678);
    EXPECT_EQ(ide.natOp, "VENDA");
    EXPECT_EQ(ide.indPag, TnfeIndicadorPagamento::ipNenhum); // no indPag in 4.00
    EXPECT_EQ(ide.modelo, 65);
    EXPECT_EQ(ide.serie, 1);
    EXPECT_EQ(ide.nNF, 123);
    // The element dhEmi lands in dEmi, with the clock reading as written.
    EXPECT_EQ(ToQDateTime(ide.dEmi), QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30)));
    // An absent date is read as 0.
    EXPECT_EQ(ide.dSaiEnt, 0);
    EXPECT_EQ(ide.tpNF, TTipoNFe::tnSaida);
    EXPECT_EQ(ide.idDest, TnfeDestinoOperacao::doInterna);
    EXPECT_EQ(ide.cMunFG, 3550308);
    EXPECT_EQ(ide.tpImp, TVUZoTipoImpressao::tiNFCe);
    EXPECT_EQ(ide.tpEmis, TVUZoTipoEmissao::teOffLine);
    EXPECT_EQ(ide.tpAmb, TVUZoTipoAmbiente::taHomologacao);
    EXPECT_EQ(ide.finNFe, TnfeFinalidadeNFe::fnNormal);
    EXPECT_EQ(ide.indFinal, TnfeConsumidorFinal::cfConsumidorFinal);
    EXPECT_EQ(ide.indPres, TnfePresencaComprador::pcPresencial);
    EXPECT_EQ(ide.indIntermed, TindIntermed::iiOperacaoSemIntermediador);
    // An absent code of this list gives its own none value and no error, unlike an unknown code.
    EXPECT_EQ(ide.tpNFDebito, TtpNFDebito::tdNenhum);
    EXPECT_EQ(ide.procEmi, TVUZoProcessoEmissao::peAplicativoContribuinte);
    EXPECT_EQ(ide.verProc, "PDV 1.0");
    EXPECT_EQ(ToQDateTime(ide.dhCont), QDateTime(QDate(2026, 12, 12), QTime(10, 15, 0)));
    EXPECT_EQ(ide.xJust, "SEM CONEXAO COM A SEFAZ NO MOMENTO");

    const TEmit &emitente = nfe->Emit;
    // One field holds either document: the CNPJ here, the CPF for the consumer below.
    EXPECT_EQ(emitente.CNPJCPF, "12345678000195");
    EXPECT_EQ(emitente.xNome, "MERCADO EXEMPLO LTDA");
    EXPECT_EQ(emitente.xFant, "MERCADO");
    EXPECT_EQ(emitente.IE, "111222333444");
    EXPECT_EQ(emitente.IEST, "");
    EXPECT_EQ(emitente.IM, "998877");
    EXPECT_EQ(emitente.CNAE, "4711302");
    EXPECT_EQ(emitente.CRT, TnfeCRT::crtSimplesNacional);
    EXPECT_EQ(emitente.EnderEmit.xLgr, "RUA A");
    EXPECT_EQ(emitente.EnderEmit.nro, "100");
    EXPECT_EQ(emitente.EnderEmit.xCpl, "LOJA 2");
    EXPECT_EQ(emitente.EnderEmit.xBairro, "CENTRO");
    EXPECT_EQ(emitente.EnderEmit.cMun, 3550308);
    EXPECT_EQ(emitente.EnderEmit.xMun, "SAO PAULO");
    EXPECT_EQ(emitente.EnderEmit.UF, "SP");
    // The postal code is kept as a number, so 01001000 loses its leading zero.
    EXPECT_EQ(emitente.EnderEmit.CEP, 1001000);
    EXPECT_EQ(emitente.EnderEmit.fone, "1133334444");

    EXPECT_EQ(nfe->Dest.CNPJCPF, "12345678909");
    EXPECT_EQ(nfe->Dest.xNome, "JOSE DA SILVA");
    EXPECT_EQ(nfe->Dest.indIEDest, TindIEDest::inNaoContribuinte);
    EXPECT_EQ(nfe->Dest.Email, "jose@example.com");

    // Fatal, because the next lines index the list.
    ASSERT_EQ(nfe->Det.Count(), 1);
    const TDetCollectionItem &det = nfe->Det[0];
    EXPECT_EQ(det.Prod.nItem, 1);
    EXPECT_EQ(det.Prod.cProd, "789");
    EXPECT_EQ(det.Prod.cEAN, "7891234567895");
    EXPECT_EQ(det.Prod.xProd, "ARROZ 5KG");
    EXPECT_EQ(det.Prod.NCM, "10063021");
    EXPECT_EQ(det.Prod.CEST, "1700100");
    EXPECT_EQ(det.Prod.CFOP, "5102");
    // Quantity is a fixed-point Currency, while the unit price is a double, hence the two kinds of
    // comparison.
    EXPECT_EQ(det.Prod.qCom, Currency::fromInt(2));
    EXPECT_DOUBLE_EQ(det.Prod.vUnCom, 24.9);
    EXPECT_EQ(det.Prod.vProd, *Currency::parse("49.80"));
    EXPECT_EQ(det.Prod.vDesc, *Currency::parse("0.80"));
    EXPECT_EQ(det.Prod.IndTot, TnfeIndicadorTotal::itSomaTotalNFe);
    EXPECT_EQ(det.infAdProd, "LOTE 7");
    EXPECT_EQ(det.Imposto.vTotTrib, *Currency::parse("12.34"));
    EXPECT_EQ(det.Imposto.ICMS.CSOSN, TCSOSNIcms::csosn102);
    // The item uses a CSOSN group, so CST keeps its empty value; a reader must look at the pair to
    // know which regime applies.
    EXPECT_EQ(det.Imposto.ICMS.CST, TCSTIcms::cstVazio);
    EXPECT_EQ(det.Imposto.PIS.CST, TCSTPis::pis07);
    EXPECT_EQ(det.Imposto.COFINS.CST, TCSTCofins::cof07);

    EXPECT_EQ(nfe->Total.ICMSTot.vNF, Currency::fromInt(49));
    EXPECT_EQ(nfe->Transp.modFrete, TnfeModalidadeFrete::mfSemFrete);

    ASSERT_EQ(nfe->pag.Count(), 2);
    EXPECT_EQ(nfe->pag[0].tPag, TnfeFormaPagamento::fpDinheiro);
    // The first payment has no indPag and the second has 0, so absence and the code 0 must give
    // different values.
    EXPECT_EQ(nfe->pag[0].indPag, TnfeIndicadorPagamento::ipNenhum);
    EXPECT_EQ(nfe->pag[0].tBand, tBandNaoInformado); // no card: start values stay
    EXPECT_EQ(nfe->pag[1].indPag, TnfeIndicadorPagamento::ipVista);
    EXPECT_EQ(nfe->pag[1].tPag, TnfeFormaPagamento::fpCartaoCredito);
    EXPECT_EQ(nfe->pag[1].vPag, Currency::fromInt(40));
    EXPECT_EQ(nfe->pag[1].tpIntegra, TtpIntegra::tiPagNaoIntegrado);
    EXPECT_EQ(nfe->pag[1].CNPJ, "11222333000181");
    EXPECT_EQ(nfe->pag[1].tBand, TnfeBandeiraCartao::bcMasterCard);
    EXPECT_EQ(nfe->pag[1].cAut, "AUT123");
    // The change belongs to the payment list as a whole, not to one of its entries.
    EXPECT_EQ(nfe->pag.vTroco, Currency::fromInt(11));

    EXPECT_EQ(nfe->InfAdic.infCpl, "OBRIGADO PELA PREFERENCIA");
    EXPECT_EQ(nfe->infRespTec.CNPJ, "99888777000166");
    EXPECT_EQ(nfe->infRespTec.xContato, "SUPORTE");

    // The text comes out of its CDATA section with the bars intact and the key filled in.
    EXPECT_EQ(nfe->infNFeSupl.qrCode,
              "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" + chaveVenda() + "|2|2|1|ABC");
    EXPECT_EQ(nfe->infNFeSupl.urlChave, "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");

    EXPECT_EQ(nfe->signature.URI, "#NFe" + chaveVenda());
    EXPECT_EQ(nfe->signature.DigestValue, "RElHRVNU");
    EXPECT_EQ(nfe->signature.SignatureValue, "SIG=");
    EXPECT_EQ(nfe->signature.X509Certificate, "CERT=");

    EXPECT_TRUE(nfe->procNFe.nProt.isEmpty()); // bare NFe: no protocol
}

TEST(LeitorNFeDocumento, EnvelopeLeProtocoloEMesmoDocumento)
{
    // Really signed, because the reader checks the signature of a document that comes with its
    // protocol; the fixed signature of nfceVenda is enough only for a bare one.
    const QString assinada = nfceVendaAssinada();
    const auto nu = ler(assinada);
    // Both names of the root are accepted and must give the same document as the bare NF-e.
    for (const QString raiz : {QStringLiteral("nfeProc"), QStringLiteral("procNFe")}) {
        SCOPED_TRACE(raiz.toStdString());
        const auto env = ler(envelope(raiz, assinada));
        EXPECT_EQ(env->infNFe.ID, nu->infNFe.ID);
        EXPECT_EQ(env->Ide.nNF, nu->Ide.nNF);
        EXPECT_EQ(env->Emit.CNPJCPF, nu->Emit.CNPJCPF);
        EXPECT_EQ(env->Det.Count(), nu->Det.Count());
        EXPECT_EQ(env->pag.Count(), nu->pag.Count());
        EXPECT_EQ(env->infNFeSupl.qrCode, nu->infNFeSupl.qrCode);
        EXPECT_EQ(env->signature.SignatureValue, nu->signature.SignatureValue);

        const TProcNFe &p = env->procNFe;
        EXPECT_EQ(p.tpAmb, TVUZoTipoAmbiente::taHomologacao);
        EXPECT_EQ(p.verAplic, "SP_NFCE_PL_009_V400");
        EXPECT_EQ(p.chNFe, chaveVenda());
        EXPECT_EQ(p.dhRecbto, QDateTime(QDate(2026, 12, 12), QTime(10, 21, 5), Qt::OffsetFromUTC, -3 * 3600));
        // Equality of two QDateTime values compares instants, so the line above would also pass
        // with another offset. This one checks that -03:00, or -10800 seconds, was kept.
        EXPECT_EQ(p.dhRecbto.offsetFromUtc(), -3 * 3600);
        EXPECT_EQ(p.Id, "ID135260000000001");
        EXPECT_EQ(p.nProt, "135260000000001");
        // envelope copied this digest out of the signed document, so protocol and signature name
        // the same one.
        EXPECT_EQ(p.digVal, digestDe(assinada));
        EXPECT_EQ(p.cStat, 100);
        EXPECT_EQ(p.xMotivo, "Autorizado o uso da NF-e");
        // The protocol has no cMsg, and absence reads as 0.
        EXPECT_EQ(p.cMsg, 0);
    }

    // A signature that does not hold: refused, and no protocol is left in
    // the document.
    TNFe falsa;
    // The protocol repeats the digest found in this document, so the two agree and the refusal has
    // to come from checking the signature.
    EXPECT_TRUE(erroAoLer(falsa, envelope(QStringLiteral("nfeProc"), nfceVenda()))
                    .contains(QStringLiteral("a assinatura não confere com a NF-e como ela está")));
    EXPECT_TRUE(falsa.procNFe.nProt.isEmpty());
    EXPECT_EQ(falsa.procNFe.cStat, 0);
}

// Fault: an authorized file emptied of its NF-e or of its protocol loaded
// as success, with the authorization (or the document) silently gone.
TEST(LeitorNFeDocumento, EnvelopeSemNFeOuSemProtocoloEhErro)
{
    // The opening tag is written by hand for the cases that envelope cannot build, as it adds a
    // protocol in any event.
    const QString ns = QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">");
    // The documents in these rows carry the fixed signature, which would not hold either, yet the
    // expected messages speak of the missing or repeated part. The frame is therefore checked
    // before the signature, and moving the signature check ahead would change the messages.
    const struct {
        const char *nome;
        QString xml;
        const char *mensagem;
    } casos[] = {
        {"sem NFe", envelope(QStringLiteral("nfeProc"), QString()),
         "Arquivo xml incorreto: a NF-e autorizada (nfeProc) não contém a NF-e (NFe)."},
        {"sem protNFe", ns + nfceVenda() + QStringLiteral("</nfeProc>"),
         "Arquivo xml incorreto: a NF-e autorizada (nfeProc) não contém o protocolo de autorização (protNFe/infProt)."},
        {"protNFe vazio", ns + nfceVenda() + QStringLiteral("<protNFe versao=\"4.00\"></protNFe></nfeProc>"),
         "Arquivo xml incorreto: a NF-e autorizada (nfeProc) não contém o protocolo de autorização (protNFe/infProt)."},
        {"duas NFe", ns + nfceVenda() + nfceVenda() + protocolo() + QStringLiteral("</nfeProc>"),
         "Arquivo xml incorreto: o elemento nfeProc contém 2 elementos NFe; só um é aceito."},
    };
    for (const auto &c : casos) {
        TNFe nfe;
        EXPECT_EQ(erroAoLer(nfe, c.xml), QString::fromUtf8(c.mensagem)) << c.nome;
        // The sale has number 123, so 0 shows that no field was read before the refusal.
        EXPECT_EQ(nfe.Ide.nNF, 0) << c.nome;
    }
}

// Fault: a document in another namespace, in none or under another root
// loaded as success; prefixed elements were not read at all.
TEST(LeitorNFeDocumento, NamespaceDaNFeComQualquerPrefixo)
{
    // The number 7 is there to be noticed: any of the three refused documents that was read after
    // all would leave it in the model.
    const QString corpo = corpoIde(QStringLiteral("<nNF>7</nNF>"));
    TNFe semNs;
    EXPECT_EQ(erroAoLer(semNs, QStringLiteral("<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><ide><nNF>7</nNF></ide></infNFe></NFe>")),
              "Arquivo xml incorreto: o elemento NFe está sem namespace, e não no namespace da NF-e "
              "(http://www.portalfiscal.inf.br/nfe).");
    TNFe outroNs;
    // Only the namespace changes and the structure stays, so the message has to quote the foreign
    // namespace as found.
    EXPECT_EQ(erroAoLer(outroNs, QString(documento(corpo)).replace("portalfiscal.inf.br/nfe", "example.com/nfe")),
              "Arquivo xml incorreto: o elemento NFe está no namespace http://www.example.com/nfe, e não no "
              "namespace da NF-e (http://www.portalfiscal.inf.br/nfe).");
    TNFe outraRaiz;
    // Renames the opening and the closing tag together; changing one of them would make the text
    // malformed and test another error.
    EXPECT_EQ(erroAoLer(outraRaiz, QString(documento(corpo)).replace("NFe xmlns", "Documento xmlns").replace("</NFe>", "</Documento>")),
              "Arquivo xml incorreto: o elemento raiz Documento não é uma NF-e (NFe) nem uma NF-e autorizada (nfeProc).");
    // The three models are checked with one sum, which is zero as none of them took the number 7.
    EXPECT_EQ(semNs.Ide.nNF + outroNs.Ide.nNF + outraRaiz.Ide.nNF, 0);

    // The same document with prefixes reads as the one without; an element
    // of another namespace inside it is not taken for the layout's.
    const QString corpoPrefixado = QStringLiteral(
        "<nfe:ide><nfe:cUF>35</nfe:cUF><nfe:mod>65</nfe:mod><nfe:nNF>7</nfe:nNF>"
        "<x:serie xmlns:x=\"urn:outro\">5</x:serie></nfe:ide>"
        "<nfe:emit><nfe:CNPJ>12345678000195</nfe:CNPJ></nfe:emit><nfe:det nItem=\"1\"/><nfe:total/><nfe:pag/>");
    // The outer parentheses make arg work on the joined text. The key goes into the Id at the
    // start and into the signature reference near the end; without them it would fill only the
    // last piece. The key is made from the prefixed body itself.
    const QString prefixado = (QStringLiteral(
        "<nfe:NFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"><nfe:infNFe versao=\"4.00\" Id=\"NFe%1\">")
        + corpoPrefixado + QStringLiteral("</nfe:infNFe>"
        "<ns1:Signature xmlns:ns1=\"http://www.w3.org/2000/09/xmldsig#\"><ns1:SignedInfo><ns1:Reference URI=\"#NFe%1\">"
        "<ns1:DigestValue>RA==</ns1:DigestValue></ns1:Reference></ns1:SignedInfo>"
        "<ns1:SignatureValue>S=</ns1:SignatureValue></ns1:Signature></nfe:NFe>")).arg(chaveDoCorpo(corpoPrefixado));
    const auto nfe = ler(prefixado);
    EXPECT_EQ(nfe->Ide.nNF, 7);
    // The only serie in the document has value 5 in the namespace urn:outro, so the field keeps 0.
    // Matching by local name alone would give 5.
    EXPECT_EQ(nfe->Ide.serie, 0);
    EXPECT_EQ(nfe->Emit.CNPJCPF, "12345678000195");
    // The signature is found with a prefix of its own, which shows that its elements are matched
    // by namespace too.
    EXPECT_EQ(nfe->signature.DigestValue, "RA==");
    EXPECT_EQ(nfe->signature.SignatureValue, "S=");
}

// Faults of the outer structure: empty text, missing infNFe, missing attributes, an unreadable
// version, and elements in the wrong place within NFe.
TEST(LeitorNFeDocumento, FalhasDoQuadro)
{
    struct Caso {
        const char *nome;
        QString xml;
        QString mensagem;
    };
    const QString ide = corpoIde(QStringLiteral("<nNF>1</nNF>"));
    // The opening tag alone, for the rows that leave out an attribute or infNFe itself.
    const QString nfe = QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">");
    // One signature used in two wrong places: inside infNFe, and right after infNFe but ahead of
    // infNFeSupl. In both the element is well formed, so the position is the fault.
    const QString assinatura = QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                                              "<Reference URI=\"#NFe1\"><DigestValue>RA==</DigestValue></Reference>"
                                              "</SignedInfo><SignatureValue>S=</SignatureValue></Signature>");
    const std::vector<Caso> casos{
        {"texto vazio", QString(), QStringLiteral("Arquivo xml da Nfe não carregado.")},
        {"sem infNFe", nfe + QStringLiteral("<outro/></NFe>"), QStringLiteral("Arquivo xml incorreto.")},
        {"sem Id", nfe + QStringLiteral("<infNFe versao=\"4.00\">") + ide + "</infNFe></NFe>",
         QStringLiteral("Não encontrei o atributo: Id")},
        {"sem versao", nfe + QStringLiteral("<infNFe Id=\"NFe1\">") + ide + "</infNFe></NFe>",
         QStringLiteral("Não encontrei o atributo: versao")},
        {"versao nao numerica", documento(ide, QStringLiteral("quatro")),
         QStringLiteral("'quatro' não é um valor de ponto flutuante válido")},
        // NFe holds infNFe, infNFeSupl and the signature, in that order; a
        // signature inside infNFe (its digest passes the enveloped
        // transform there) is none of the layout's.
        {"assinatura dentro de infNFe", documento(ide + assinatura),
         QStringLiteral("Arquivo xml incorreto: a assinatura (Signature) está dentro de infNFe; o leiaute a põe em NFe, "
                        "depois de infNFe.")},
        {"assinatura antes de infNFeSupl",
         documento(ide, QStringLiteral("4.00"), assinatura + QStringLiteral("<infNFeSupl><qrCode>x</qrCode></infNFeSupl>")),
         QStringLiteral("Arquivo xml incorreto: o elemento infNFeSupl está fora do lugar em NFe; o leiaute põe infNFe, "
                        "infNFeSupl e a assinatura (Signature), nessa ordem.")},
        {"outro elemento em NFe", documento(ide, QStringLiteral("4.00"), QStringLiteral("<obs>1</obs>")),
         QStringLiteral("Arquivo xml incorreto: o elemento obs não é previsto pelo leiaute em NFe, que contém infNFe, "
                        "infNFeSupl e a assinatura (Signature).")},
    };
    for (const Caso &c : casos) {
        TNFe nfe;
        EXPECT_EQ(erroAoLer(nfe, c.xml), c.mensagem) << c.nome;
        // The rows with an ide carry number 1, so 0 shows that the frame is judged before the
        // fields are filled.
        EXPECT_EQ(nfe.Ide.nNF, 0) << c.nome;
    }

    // The constructor accepts a null destination and the error comes from LerXml. A text is
    // supplied so that the missing destination is the fault reported, not an empty file.
    const QString semDestino = erroDe([] {
        TNFeXmlReader leitor(nullptr);
        leitor.Arquivo = documento(QString());
        leitor.LerXml();
    });
    EXPECT_EQ(semDestino, "Destino não informado, informe a classe [TNFe] de destino.");
}

TEST(LeitorNFeDocumento, XmlMalFormadoDaErroEmPortuguesEPreservaODocumento)
{
    TNFe nfe;
    // Loads number 55 first, so the failed reads below have something they could damage.
    lerEm(nfe, documento(corpoIde(QStringLiteral("<nNF>55</nNF>"))));
    TNFeXmlReader leitor(&nfe);
    // The ide element is never closed, though its nNF with 9 is complete. If the reader filled the
    // model while parsing, the 9 would already be there; the 55 found afterwards shows that the
    // parse finishes before a field is written.
    leitor.Arquivo = QStringLiteral("<NFe><infNFe versao=\"4.00\" Id=\"NFe1\"><ide><nNF>9</nNF></infNFe>");
    // The read is done twice, once for the type of the exception and once for its text.
    EXPECT_THROW(leitor.LerXml(), xml::XmlError);
    const QString msg = erroDe([&] { leitor.LerXml(); });
    EXPECT_TRUE(msg.startsWith("XML mal formado")) << msg.toStdString();
    EXPECT_EQ(nfe.Ide.nNF, 55);

    // The same reader reads a good text afterwards.
    leitor.Arquivo = documento(corpoIde(QStringLiteral("<nNF>56</nNF>")));
    // An earlier failure leaves no state in the reader that would spoil the next text; assigning
    // Arquivo is enough to start again.
    EXPECT_TRUE(leitor.LerXml());
    EXPECT_EQ(nfe.Ide.nNF, 56);
}

TEST(LeitorNFeDocumento, VersaoComPontoOuVirgula)
{
    // Point and comma both separate the decimals whatever the locale of the machine, and blanks
    // around the number are ignored. The version decides which fields are read, so a misread one
    // would change more than this attribute.
    for (const char *v : {"4.00", "4,00", " 4.00 ", "3,10"}) {
        // The expected number follows from the first digit after trimming: 3,10 gives 3.1 and the
        // other three give 4.0.
        const double esperado = QString::fromLatin1(v).trimmed().startsWith('3') ? 3.1 : 4.0;
        EXPECT_DOUBLE_EQ(ler(documento(QString(), QString::fromLatin1(v)))->infNFe.Versao, esperado) << v;
    }
}

TEST(LeitorNFeDocumento, CodigoNumericoZeroVira_menos2)
{
    // A code of zeros becomes -2, a value that no real code can have.
    EXPECT_EQ(ler(documento(corpoIde(QStringLiteral("<cNF>00000000</cNF>"))))->Ide.cNF, -2);
    // An absent cNF gives -2 as well, so the two cases cannot be told apart after reading.
    EXPECT_EQ(ler(documento(corpoIde(QStringLiteral("<nNF>1</nNF>"))))->Ide.cNF, -2);
    // Leading zeros alone are harmless: 00000042 is 42.
    EXPECT_EQ(ler(documento(corpoIde(QStringLiteral("<cNF>00000042</cNF>"))))->Ide.cNF, 42);
}

TEST(LeitorNFeDocumento, DestinatarioAusenteEEnderecos)
{
    // No dest: non-contributor and an empty recipient.
    auto nfe = ler(documento(corpoIde(QString())));
    // The reader sets this value itself when the group is missing; it is not an error for a
    // consumer to be unnamed.
    EXPECT_EQ(nfe->Dest.indIEDest, TindIEDest::inNaoContribuinte);
    EXPECT_TRUE(nfe->Dest.CNPJCPF.isEmpty());
    EXPECT_TRUE(nfe->Dest.xNome.isEmpty());

    // dest without enderDest leaves the address as the document had it.
    nfe = ler(documento(corpoIde(QString(), QStringLiteral("<dest><CNPJ>11222333000181</CNPJ><indIEDest>1</indIEDest></dest>"))));
    EXPECT_EQ(nfe->Dest.CNPJCPF, "11222333000181");
    EXPECT_EQ(nfe->Dest.indIEDest, TindIEDest::inContribuinte);
    // The Brazilian country code is already in the new model, and without an enderDest the reader
    // does not touch it.
    EXPECT_EQ(nfe->Dest.EnderDest.cPais, 1058);
    EXPECT_TRUE(nfe->Dest.EnderDest.xLgr.isEmpty());

    // Country defaults apply to enderEmit/enderDest, never to retirada/entrega.
    TNFe outro;
    // Clears the start values of the model, so the 1058 and BRASIL expected below can only come
    // from the reader.
    outro.Emit.EnderEmit.cPais = 0;
    outro.Emit.EnderEmit.xPais.clear();
    // The opposite setup: odd values are put in, and the pickup group has no country, so their
    // disappearance shows that the reader overwrites them with 0 and an empty text and applies no
    // default.
    outro.Retirada.cPais = 99;
    outro.Retirada.xPais = QStringLiteral("X");
    lerEm(outro, documento(corpoIde(QString(),
                                    QStringLiteral("<emit><CNPJ>1</CNPJ><enderEmit><xLgr>R</xLgr></enderEmit></emit>"
                                                   "<dest><CPF>2</CPF><enderDest><xLgr>S</xLgr><cPais>1600</cPais>"
                                                   "<xPais>CHINA</xPais></enderDest></dest>"
                                                   "<retirada><CNPJ>3</CNPJ><xLgr>T</xLgr><email>r@x</email><IE>ISENTO</IE></retirada>"
                                                   "<entrega><CPF>4</CPF><xNome>N</xNome><cPais>1058</cPais></entrega>"))));
    EXPECT_EQ(outro.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(outro.Emit.EnderEmit.xPais, "BRASIL");
    // A country that is given wins over the default.
    EXPECT_EQ(outro.Dest.EnderDest.cPais, 1600);
    EXPECT_EQ(outro.Dest.EnderDest.xPais, "CHINA");
    EXPECT_EQ(outro.Retirada.CNPJCPF, "3");
    EXPECT_EQ(outro.Retirada.cPais, 0);
    EXPECT_EQ(outro.Retirada.xPais, "");
    EXPECT_EQ(outro.Retirada.Email, "r@x");
    EXPECT_EQ(outro.Retirada.IE, "ISENTO");
    // Pickup and delivery take CNPJ or CPF into the same field, as the parties do.
    EXPECT_EQ(outro.Entrega.CNPJCPF, "4");
    EXPECT_EQ(outro.Entrega.cPais, 1058);
}

TEST(LeitorNFeDocumento, Layout200UsaDatasAntigasEIgnoraCamposNovos)
{
    TNFe nfe;
    // These values differ from what the XML below says for the same fields. Version 2.00 does not
    // know the fields, so they must come out as they went in; if the reader looked at them, each
    // would change.
    nfe.Ide.idDest = TnfeDestinoOperacao::doExterior;
    nfe.Ide.indFinal = TnfeConsumidorFinal::cfConsumidorFinal;
    nfe.Ide.indPres = TnfePresencaComprador::pcInternet;
    nfe.Dest.idEstrangeiro = QStringLiteral("E1");
    nfe.Dest.indIEDest = TindIEDest::inIsento;
    nfe.Dest.IM = QStringLiteral("M1");
    lerEm(nfe, documento(corpoIde(QStringLiteral("<indPag>1</indPag><dEmi>2011-05-06</dEmi><dSaiEnt>2011-05-07</dSaiEnt>"
                                                 "<hSaiEnt>08:30:00</hSaiEnt><dhEmi>2026-01-01T00:00:00-03:00</dhEmi>"
                                                 "<idDest>1</idDest><indFinal>0</indFinal><indPres>1</indPres>"),
                                  QStringLiteral("<dest><CNPJ>11222333000181</CNPJ><idEstrangeiro>X</idEstrangeiro>"
                                                 "<indIEDest>1</indIEDest><IM>Y</IM></dest>")),
                         QStringLiteral("2.00")));
    // Both dEmi and dhEmi are present and the version picks the first: 2011 and not 2026.
    EXPECT_EQ(ToQDate(nfe.Ide.dEmi), QDate(2011, 5, 6));
    EXPECT_EQ(ToQDate(nfe.Ide.dSaiEnt), QDate(2011, 5, 7));
    // Only the time part is compared, since hSaiEnt carries no date.
    EXPECT_EQ(ToQDateTime(nfe.Ide.hSaiEnt).time(), QTime(8, 30));
    // indPag is still read in this layout, with 1 meaning payment on term.
    EXPECT_EQ(nfe.Ide.indPag, TnfeIndicadorPagamento::ipPrazo);
    EXPECT_EQ(nfe.Ide.idDest, TnfeDestinoOperacao::doExterior);
    EXPECT_EQ(nfe.Ide.indFinal, TnfeConsumidorFinal::cfConsumidorFinal);
    EXPECT_EQ(nfe.Ide.indPres, TnfePresencaComprador::pcInternet);
    EXPECT_EQ(nfe.Dest.idEstrangeiro, "E1");
    EXPECT_EQ(nfe.Dest.indIEDest, TindIEDest::inIsento);
    EXPECT_EQ(nfe.Dest.IM, "M1");

    // 3.10: date-times, and still no 4.00 fields.
    TNFe v310;
    // Set to the value that the XML contradicts, so a field read too early would show.
    v310.Ide.indIntermed = TindIntermed::iiOperacaoComIntermediador;
    // The code 99 for tpNFDebito is refused in version 4.00. Here it raises no error, which shows
    // that the field is not even looked at in 3.10.
    lerEm(v310, documento(corpoIde(QStringLiteral("<dhEmi>2016-02-03T04:05:06-02:00</dhEmi><dEmi>2011-05-06</dEmi>"
                                                  "<indIntermed>0</indIntermed><tpNFDebito>99</tpNFDebito>")),
                          QStringLiteral("3.10")));
    // Now the choice is reversed: dhEmi of 2016 is taken and dEmi of 2011 ignored. The hour stays
    // 04:05:06 as written with its -02:00.
    EXPECT_EQ(ToQDateTime(v310.Ide.dEmi), QDateTime(QDate(2016, 2, 3), QTime(4, 5, 6)));
    EXPECT_EQ(v310.Ide.indIntermed, TindIntermed::iiOperacaoComIntermediador);
    EXPECT_EQ(v310.Ide.tpNFDebito, TtpNFDebito::tdNenhum);
}

TEST(LeitorNFeDocumento, ConversoresQueRecusamCodigoDesconhecido)
{
    struct Caso {
        QString corpo;
        const char *mensagem;
    };
    // These lists report an unknown code with a message naming the enumeration type, not the path
    // of the field. The tpOperGov row gives a valid tpEnteGov first, as an error there would stop
    // the read before the field under test.
    const std::vector<Caso> casos{
        {corpoIde(QStringLiteral("<indPag>3</indPag>")), "Valor string inválido para TnfeIndicadorPagamento: 3"},
        {corpoIde(QStringLiteral("<tpNFDebito>99</tpNFDebito>")), "Valor string inválido para TtpNFDebito: 99"},
        {corpoIde(QStringLiteral("<tpNFCredito>7</tpNFCredito>")), "Valor string inválido para TtpNFCredito: 7"},
        {corpoIde(QStringLiteral("<gCompraGov><tpEnteGov>9</tpEnteGov></gCompraGov>")),
         "Valor string inválido para TtpEnteGov: 9"},
        {corpoIde(QStringLiteral("<gCompraGov><tpEnteGov>1</tpEnteGov><tpOperGov>5</tpOperGov></gCompraGov>")),
         "Valor string inválido para TtpOperGov: 5"},
        {QStringLiteral("<agropecuario><guiaTransito><tpGuia>01</tpGuia></guiaTransito></agropecuario>"),
         "Valor string inválido para TtpGuia: 01"},
    };
    for (const Caso &c : casos) {
        TNFe nfe;
        // The document is read twice into the same model, first for the exception type and then
        // for its text; what the first attempt left behind must not change the second.
        EXPECT_THROW(lerEm(nfe, documento(c.corpo)), EVUZoException)
            << c.mensagem;
        EXPECT_EQ(erroAoLer(nfe, documento(c.corpo)), QString::fromUtf8(c.mensagem));
    }

    // What was read before the failure stays.
    TNFe nfe;
    // The bad indPag stands between fields that come before and after it in reading order, and
    // emit comes later still. Unlike a fault of the frame, an invalid code is met while the model
    // is being filled, so a caller that catches the error holds a partly read document.
    erroAoLer(nfe, documento(corpoIde(QStringLiteral("<cNF>77</cNF><natOp>VENDA</natOp><indPag>3</indPag><nNF>8</nNF>"),
                                      QStringLiteral("<emit><xNome>NAO LIDO</xNome></emit>"))));
    EXPECT_EQ(nfe.Ide.cNF, 77);
    EXPECT_EQ(nfe.Ide.natOp, "VENDA");
    EXPECT_EQ(nfe.Ide.nNF, 0); // after the failing field
    EXPECT_TRUE(nfe.Emit.xNome.isEmpty());

    // An absent code still gives the list's default.
    EXPECT_EQ(ler(documento(corpoIde(QStringLiteral("<nNF>1</nNF>"))))->Ide.tpNF, TTipoNFe::tnEntrada);
}

TEST(LeitorNFeDocumento, QrCodeCDataEMarcadoresLiterais)
{
    // Reads a minimal document with the given content in qrCode. The lambda returns the text by
    // value, which matters because the document that ler returns is gone when the expression ends.
    auto qr = [](const QString &conteudo) {
        return ler(documento(QString(), QStringLiteral("4.00"),
                             QStringLiteral("<infNFeSupl><qrCode>") + conteudo + QStringLiteral("</qrCode></infNFeSupl>")))
            ->infNFeSupl.qrCode;
    };
    // Inside CDATA the parser itself removes the markers, and the bar needs no escape.
    EXPECT_EQ(qr(QStringLiteral("<![CDATA[https://x/qr?p=1|2]]>")), "https://x/qr?p=1|2");
    EXPECT_EQ(qr(QStringLiteral("https://x/qr?p=1|2&amp;b=3")), "https://x/qr?p=1|2&b=3");
    // Markers escaped into the text by another writer are removed once each.
    EXPECT_EQ(qr(QStringLiteral("&lt;![CDATA[https://x/qr?p=9]]&gt;")), "https://x/qr?p=9");
    // After unescaping, the text is a<![CDATA[b<![CDATA[c]]>d]]>. Removing the first opening
    // marker and the first closing one leaves ab<![CDATA[cd]]>, so a plain replace of each marker
    // would take too much.
    EXPECT_EQ(qr(QStringLiteral("a&lt;![CDATA[b&lt;![CDATA[c]]&gt;d]]&gt;")), "ab<![CDATA[cd]]>");
}

TEST(LeitorNFeDocumento, ReferenciasCompraGovernamentalEPagamentoAntecipado)
{
    // The marker %1 stands in three places, refNFe, refCTe and the first gPagAntecipado, and a
    // single arg fills them with the same key. In the last one it has blanks on both sides on
    // purpose.
    const QString ide = QStringLiteral(
        "<NFref><refNFe>%1</refNFe></NFref>"
        "<NFref><refNF><cUF>35</cUF><AAMM>2601</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod><serie>2</serie>"
        "<nNF>33</nNF></refNF></NFref>"
        "<NFref><refNFP><cUF>31</cUF><AAMM>2512</AAMM><CPF>12345678909</CPF><IE>ISENTO</IE><mod>04</mod>"
        "<serie>0</serie><nNF>12</nNF></refNFP></NFref>"
        "<NFref><refCTe>%1</refCTe></NFref>"
        "<NFref><refECF><mod>2D</mod><nECF>001</nECF><nCOO>000123</nCOO></refECF></NFref>"
        "<gCompraGov><tpEnteGov>4</tpEnteGov><pRedutor>12.3456</pRedutor><tpOperGov>2</tpOperGov></gCompraGov>"
        "<gPagAntecipado><refNFe> %1 </refNFe><refNFe>B</refNFe></gPagAntecipado>")
                            .arg(kChave);
    TNFe nfe;
    nfe.Ide.NFref.New().refNFe = QStringLiteral("ANTERIOR");
    lerEm(nfe, documento(corpoIde(ide)));
    const TIde &d = nfe.Ide;
    // One entry was there before and the XML brings five, one for each kind of reference, so the
    // indexes below start at 1 for the document's own.
    ASSERT_EQ(d.NFref.Count(), 6); // appended, not replaced
    EXPECT_EQ(d.NFref[0].refNFe, "ANTERIOR");
    EXPECT_EQ(d.NFref[1].refNFe, kChave);
    EXPECT_EQ(d.NFref[2].RefNF.cUF, 35);
    EXPECT_EQ(d.NFref[2].RefNF.AAMM, "2601");
    EXPECT_EQ(d.NFref[2].RefNF.CNPJ, "11222333000181");
    // Here the model is a number, so 01 becomes 1.
    EXPECT_EQ(d.NFref[2].RefNF.modelo, 1);
    EXPECT_EQ(d.NFref[2].RefNF.serie, 2);
    EXPECT_EQ(d.NFref[2].RefNF.nNF, 33);
    EXPECT_EQ(d.NFref[3].RefNFP.cUF, 31);
    EXPECT_EQ(d.NFref[3].RefNFP.CNPJCPF, "12345678909");
    EXPECT_EQ(d.NFref[3].RefNFP.IE, "ISENTO");
    // In the producer's reference the model is a text, yet the leading zero of 04 is dropped all
    // the same.
    EXPECT_EQ(d.NFref[3].RefNFP.modelo, "4");
    EXPECT_EQ(d.NFref[3].RefNFP.nNF, 12);
    EXPECT_EQ(d.NFref[4].refCTe, kChave);
    EXPECT_EQ(d.NFref[5].RefECF.modelo, TnfeECFModRef::ECFModRef2D);
    // The printer and coupon numbers keep their zeros, unlike the model just above.
    EXPECT_EQ(d.NFref[5].RefECF.nECF, "001");
    EXPECT_EQ(d.NFref[5].RefECF.nCOO, "000123");
    EXPECT_EQ(d.gCompraGov.tpEnteGov, TtpEnteGov::tcgMunicipios);
    EXPECT_DOUBLE_EQ(d.gCompraGov.pRedutor, 12.3456);
    EXPECT_EQ(d.gCompraGov.tpOperGov, TtpOperGov::togRecebimentoPag);
    ASSERT_EQ(d.gPagAntecipado.Count(), 2);
    EXPECT_EQ(d.gPagAntecipado[0].refNFe, " " + kChave + " "); // raw text, not trimmed
    EXPECT_EQ(d.gPagAntecipado[1].refNFe, "B");
}

TEST(LeitorNFeDocumento, AvulsaAutXMLEAgropecuario)
{
    // The avulsa group gives a CNPJ and a CPF together, and the CNPJ is the one expected. An empty
    // ide is enough to satisfy the required group.
    const QString corpo = QStringLiteral(
        "<ide/><avulsa><CNPJ>11222333000181</CNPJ><CPF>999</CPF><xOrgao>SEFAZ</xOrgao><matr>M1</matr>"
        "<xAgente>AGENTE</xAgente><fone>11</fone><UF>SP</UF><nDAR>D1</nDAR><dEmi>2026-01-02</dEmi>"
        "<vDAR>10.12</vDAR><repEmi>R1</repEmi><dPag>2026-01-03</dPag></avulsa>"
        "<autXML><CNPJ>11222333000181</CNPJ></autXML><autXML><CPF>12345678909</CPF></autXML>"
        "<agropecuario><defensivo><nReceituario>R1</nReceituario><CPFRespTec>111</CPFRespTec></defensivo>"
        "<defensivo><nReceituario>R2</nReceituario></defensivo>"
        "<guiaTransito><UFGuia>MT</UFGuia><tpGuia>2</tpGuia><serieGuia>A</serieGuia><nGuia>000123</nGuia>"
        "</guiaTransito></agropecuario>");
    const auto nfe = ler(documento(corpo));
    EXPECT_EQ(nfe->Avulsa.CNPJ, "11222333000181");
    EXPECT_EQ(nfe->Avulsa.xOrgao, "SEFAZ");
    EXPECT_EQ(nfe->Avulsa.nDAR, "D1");
    EXPECT_EQ(ToQDate(nfe->Avulsa.dEmi), QDate(2026, 1, 2));
    // Currency counts in ten-thousandths, so 10.12 is the raw value 101200.
    EXPECT_EQ(nfe->Avulsa.vDAR, Currency::fromRaw(101200));
    EXPECT_EQ(ToQDate(nfe->Avulsa.dPag), QDate(2026, 1, 3));
    ASSERT_EQ(nfe->autXML.Count(), 2);
    // Each autXML holds either a CNPJ or a CPF, and both kinds go to the same field in document
    // order.
    EXPECT_EQ(nfe->autXML[0].CNPJCPF, "11222333000181");
    EXPECT_EQ(nfe->autXML[1].CNPJCPF, "12345678909");
    ASSERT_EQ(nfe->agropecuario.defensivo.Count(), 2);
    EXPECT_EQ(nfe->agropecuario.defensivo[0].CPFRespTec, "111");
    EXPECT_EQ(nfe->agropecuario.defensivo[1].nReceituario, "R2");
    EXPECT_EQ(nfe->agropecuario.guiaTransito.UFGuia, "MT");
    EXPECT_EQ(nfe->agropecuario.guiaTransito.tpGuia, TtpGuia::tpgTTA);
    // The guide number goes through a number on its way to the text, so 000123 comes out as 123.
    EXPECT_EQ(nfe->agropecuario.guiaTransito.nGuia, "123");
}

TEST(LeitorNFeDocumento, SegundaLeituraSobrescreveGruposEAcrescentaListas)
{
    TNFe nfe;
    // The first read fills the model with a full sale, so the second, much smaller one shows what
    // is replaced and what is kept. A caller that wants a clean result must use a new TNFe.
    lerEm(nfe, nfceVenda());
    lerEm(nfe, documento(corpoIde(QStringLiteral("<nNF>999</nNF>"),
                                  QStringLiteral("<autXML><CPF>1</CPF></autXML>") + item(QString()))));
    EXPECT_EQ(nfe.Ide.nNF, 999);
    EXPECT_EQ(nfe.Ide.natOp, ""); // ide present: absent children reset
    EXPECT_EQ(nfe.Emit.xNome, ""); // emit (required) present and empty: reset
    // One item from each read: items are added after those already there, while payments are
    // emptied by the 4.00 read, so the two lists no longer describe the same sale.
    EXPECT_EQ(nfe.Det.Count(), 2);
    EXPECT_EQ(nfe.Det[1].Prod.nItem, 1); // the number it was written with
    EXPECT_EQ(nfe.autXML.Count(), 1);
    EXPECT_EQ(nfe.pag.Count(), 0); // 4.00 empties the payments even without pag
}

// Fault: numbers and codes that are not valid became other values ("1.2.3"
// gave 12,30, "abc" 0, nNF "-5" 5, serie "1 2" 12, tPag "77" cash, tBand 28
// Visa, tpEmis "Z" 1). Each is now an error naming the field and the value;
// every code the layout lists is known.
TEST(LeitorNFeDocumento, ValoresECodigosInvalidosSaoErrosComOCampo)
{
    // The first marker takes the payment code and the second an optional card group, which may be
    // empty.
    const QString pag = QStringLiteral("<pag><detPag><tPag>%1</tPag><vPag>1.00</vPag>%2</detPag></pag>");
    const QString cartao = QStringLiteral("<card><tpIntegra>2</tpIntegra><tBand>%1</tBand></card>");
    // The rows go from numbers with signs, letters or inner blanks, through a time zone with one
    // digit and decimals outside the layout, to codes that are not in their lists. An empty tpAmb
    // is an error as well: a present but empty code is not treated like an absent one, which gives
    // the default.
    const struct {
        QString corpo;
        const char *mensagem;
    } casos[] = {
        {corpoIde(QStringLiteral("<nNF>-5</nNF>")), "ide/nNF: \"-5\" não é um número inteiro sem sinal"},
        {corpoIde(QStringLiteral("<cNF>16a5439</cNF>")), "ide/cNF: \"16a5439\" não é um número inteiro sem sinal"},
        {corpoIde(QStringLiteral("<serie>1 2</serie>")), "ide/serie: \"1 2\" não é um número inteiro sem sinal"},
        {corpoIde(QStringLiteral("<dhEmi>2026-12-12T10:20:00-3:00</dhEmi>")),
         "ide/dhEmi: \"2026-12-12T10:20:00-3:00\" não é permitido pelo leiaute, que pede uma data e hora "
         "AAAA-MM-DDThh:mm:ss com o fuso (-03:00), sem frações de segundo"},
        {item(QString(), QStringLiteral("<qCom>1.2.3</qCom>")),
         "prod/qCom: \"1.2.3\" não é permitido pelo leiaute, que pede um número sem sinal de até 11 dígitos inteiros e "
         "até 4 decimais"},
        {item(QString(), QStringLiteral("<vProd>abc</vProd>")),
         "prod/vProd: \"abc\" não é permitido pelo leiaute, que pede um número sem sinal de até 13 dígitos inteiros com "
         "2 decimais"},
        {corpoIde(QStringLiteral("<tpEmis>Z</tpEmis>")), "ide/tpEmis: \"Z\" não é um código do leiaute"},
        {corpoIde(QStringLiteral("<tpNF>7</tpNF>")), "ide/tpNF: \"7\" não é um código do leiaute"},
        {corpoIde(QStringLiteral("<tpAmb></tpAmb>")), "ide/tpAmb: \"\" não é um código do leiaute"},
        {pag.arg(QStringLiteral("77"), QString()), "detPag/tPag: \"77\" não é um código do leiaute"},
        {pag.arg(QStringLiteral("03"), cartao.arg(QStringLiteral("31"))), "card/tBand: \"31\" não é um código do leiaute"},
        {item(QStringLiteral("<ICMS><ICMSSN102><orig>0</orig><CSOSN>109</CSOSN></ICMSSN102></ICMS>")),
         "ICMSSN102/CSOSN: \"109\" não é um código do leiaute"},
    };
    for (const auto &c : casos) {
        TNFe nfe;
        // The common start of the message is added here, so the rows hold just the field, the
        // value and the reason.
        EXPECT_EQ(erroAoLer(nfe, documento(c.corpo)), QStringLiteral("Valor inválido no campo ") + QString::fromUtf8(c.mensagem))
            << c.mensagem;
    }

    // Codes of the current layout that were unknown before.
    EXPECT_EQ(ler(documento(corpoIde(QStringLiteral("<procEmi>4</procEmi>"))))->Ide.procEmi,
              TVUZoProcessoEmissao::peProvedorAssinaturaAutorizacao);
    const TnfeBandeiraCartao novas[] = {TnfeBandeiraCartao::bcBandeira28, TnfeBandeiraCartao::bcBandeira29,
                                        TnfeBandeiraCartao::bcBandeira30};
    // Reads the codes 28, 29 and 30 and matches them by position with the array. The table above
    // has 31, the first code past them, as an error, so the two tests together fix the end of the
    // list.
    for (int i = 0; i < 3; ++i) {
        const auto nfe = ler(documento(pag.arg(QStringLiteral("03"), cartao.arg(28 + i))));
        ASSERT_EQ(nfe->pag.Count(), 1);
        EXPECT_EQ(nfe->pag[0].tBand, novas[i]);
    }
}

// Minimal malformed files found by fuzzing that loaded as success: a group
// the layout allows once, given twice, kept one of them; a digest that is no
// base64 was read as none. Each is now an error naming the group or field.
TEST(LeitorNFeDocumento, GrupoRepetidoEDigestQueNaoEBase64SaoErros)
{
    const QString nfce = nfceVenda();
    // Must match the text in corpoVenda to the letter. If it did not, the replacement would do
    // nothing, the document would load and the case would fail for lack of an error.
    const QString icms = QStringLiteral("<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>");
    // Each row takes the valid sale and repeats one group or spoils the digest. A second group is
    // refused even when it is empty, as the row with an empty imposto shows. In the row with two
    // different ICMS groups, ICMSSN102 stands first in the document but ICMS00 comes first in the
    // message, so the names follow the reader's own order and not the document's.
    const struct {
        const char *nome;
        QString xml;
        const char *mensagem;
    } casos[] = {
        {"segundo ide", QString(nfce).replace(QStringLiteral("</ide>"), QStringLiteral("</ide><ide><nNF>999</nNF></ide>")),
         "Arquivo xml incorreto: o elemento infNFe contém 2 elementos ide; só um é aceito."},
        {"segundo total",
         QString(nfce).replace(QStringLiteral("</total>"),
                               QStringLiteral("</total><total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>")),
         "Arquivo xml incorreto: o elemento infNFe contém 2 elementos total; só um é aceito."},
        {"segundo emit", QString(nfce).replace(QStringLiteral("</emit>"), QStringLiteral("</emit><emit><CRT>3</CRT></emit>")),
         "Arquivo xml incorreto: o elemento infNFe contém 2 elementos emit; só um é aceito."},
        {"segundo ICMSTot",
         QString(nfce).replace(QStringLiteral("</ICMSTot>"), QStringLiteral("</ICMSTot><ICMSTot><vNF>1.00</vNF></ICMSTot>")),
         "Arquivo xml incorreto: o elemento total contém 2 elementos ICMSTot; só um é aceito."},
        {"dois grupos ICMS",
         QString(nfce).replace(icms, QStringLiteral("<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"
                                                    "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>49.00</vBC>"
                                                    "<pICMS>18.00</pICMS><vICMS>8.82</vICMS></ICMS00></ICMS>")),
         "Arquivo xml incorreto: o elemento ICMS do item contém 2 grupos (ICMS00, ICMSSN102); só um é aceito."},
        {"mesmo grupo ICMS duas vezes",
         QString(nfce).replace(icms, QStringLiteral("<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>"
                                                    "<ICMSSN102><orig>1</orig><CSOSN>400</CSOSN></ICMSSN102></ICMS>")),
         "Arquivo xml incorreto: o elemento ICMS do item contém 2 grupos (ICMSSN102, ICMSSN102); só um é aceito."},
        {"segundo imposto", QString(nfce).replace(QStringLiteral("<infAdProd>"), QStringLiteral("<imposto/><infAdProd>")),
         "Arquivo xml incorreto: o elemento det contém 2 elementos imposto; só um é aceito."},
        {"digest com @", QString(nfce).replace(QStringLiteral("RElHRVNU"), QStringLiteral("@@@")),
         "Valor inválido no campo Reference/DigestValue: \"@@@\" não é um valor em base64"},
        {"digest com acento", QString(nfce).replace(QStringLiteral("RElHRVNU"), QStringLiteral("DIGÉST=")),
         "Valor inválido no campo Reference/DigestValue: \"DIGÉST=\" não é um valor em base64"},
    };
    for (const auto &c : casos) {
        TNFe nfe;
        // The whole message is compared, since it has to name the parent and the repeated element
        // for the user to find the fault.
        EXPECT_EQ(erroAoLer(nfe, c.xml), QString::fromUtf8(c.mensagem)) << c.nome;
    }
    // The document as written reads, with its digest.
    EXPECT_EQ(ler(nfce)->signature.DigestValue, QStringLiteral("RElHRVNU"));
}

// Malformed documents that loaded as success: a required group missing (or
// in another namespace), a field or group the layout gives once given twice
// below the top level, codes outside their domain, a digest cut short. Each
// is refused with the field named, and the model read before is untouched.
TEST(LeitorNFeDocumento, DocumentosMalFormadosSaoRecusadosNomeandoOCampo)
{
    const QString nfce = nfceVenda();
    // Starts at the NFe tag, so that nothing standing before the root is carried into the
    // envelope, where it would not be allowed. The fixed signature does not matter here, as the
    // rows built on this text expect a repeated or invalid protocol field to be reported first.
    const QString autorizada = envelope(QStringLiteral("nfeProc"), nfce.mid(nfce.indexOf(QLatin1String("<NFe"))));
    // Removes a group from its first opening to its last closing tag, both included. The size is b
    // plus the length of the closing tag less a. For items the search text is "<det " with the
    // blank, so that it does not match detPag.
    const auto sem = [](QString xml, const QString &de, const QString &ate) {
        const qsizetype a = xml.indexOf(de);
        const qsizetype b = xml.lastIndexOf(ate);
        return xml.remove(a, b + ate.size() - a);
    };
    // Takes the text by value, so the shared document stays intact, and replaces every occurrence.
    // The searched pieces occur once in the sale, which keeps each row to a single fault.
    const auto troca = [](QString xml, const QString &de, const QString &para) { return xml.replace(de, para); };
    const QString pis = QStringLiteral("<PIS><PISNT><CST>07</CST></PISNT></PIS>");
    const QString cofins = QStringLiteral("<COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>");
    const QString pag = QStringLiteral("<pag><detPag><tPag>01</tPag><vPag>60.00</vPag></detPag></pag>");
    const QString digest = QStringLiteral("<DigestValue>RElHRVNU</DigestValue>");
    const QString incorreto = QStringLiteral("Arquivo xml incorreto: ");
    // A required group in the wrong namespace gets its own message, as it is there for the eye but
    // not for the layout; an empty xmlns takes the default namespace away from it. Repeated fields
    // are counted below the top level too, with the direct parent named. The bad digests have one
    // or five characters: base64 comes in groups of four, so an extra equals sign after a complete
    // group is an error and not padding.
    const struct {
        const char *caso;
        QString xml;
        QString mensagem;
    } casos[] = {
        {"sem ide", sem(nfce, "<ide>", "</ide>"), incorreto + "falta o grupo obrigatório infNFe/ide."},
        {"sem emit", sem(nfce, "<emit>", "</emit>"), incorreto + "falta o grupo obrigatório infNFe/emit."},
        {"sem det", sem(nfce, "<det ", "</det>"), incorreto + "falta o grupo obrigatório infNFe/det."},
        {"sem total", sem(nfce, "<total>", "</total>"), incorreto + "falta o grupo obrigatório infNFe/total."},
        {"sem pag", sem(nfce, "<pag>", "</pag>"), incorreto + "falta o grupo obrigatório infNFe/pag."},
        {"total em outro namespace", troca(nfce, "<total>", "<total xmlns=\"urn:outro\">"),
         incorreto + "o grupo obrigatório infNFe/total está no namespace urn:outro, e não no namespace da NF-e "
                     "(http://www.portalfiscal.inf.br/nfe)."},
        {"total sem namespace", troca(nfce, "<total>", "<total xmlns=\"\">"),
         incorreto + "o grupo obrigatório infNFe/total está sem namespace, e não no namespace da NF-e "
                     "(http://www.portalfiscal.inf.br/nfe)."},
        {"pag duas vezes", troca(nfce, "<infAdic>", pag + "<infAdic>"),
         incorreto + "o elemento infNFe contém 2 elementos pag; só um é aceito."},
        {"dois subgrupos de PIS", troca(nfce, pis, "<PIS><PISNT><CST>07</CST></PISNT><PISOutr><CST>99</CST>"
                                                   "<vBC>49.00</vBC><pPIS>1.65</pPIS><vPIS>0.81</vPIS></PISOutr></PIS>"),
         incorreto + "o elemento PIS contém 2 grupos (PISNT, PISOutr); só um é aceito."},
        {"dois subgrupos de COFINS",
         troca(nfce, cofins, "<COFINS><COFINSAliq><CST>01</CST><vBC>49.00</vBC><pCOFINS>7.60</pCOFINS>"
                             "<vCOFINS>3.72</vCOFINS></COFINSAliq><COFINSNT><CST>07</CST></COFINSNT></COFINS>"),
         incorreto + "o elemento COFINS contém 2 grupos (COFINSAliq, COFINSNT); só um é aceito."},
        {"vNF duas vezes", troca(nfce, "<vNF>49.00</vNF>", "<vNF>49.00</vNF><vNF>1.00</vNF>"),
         incorreto + "o elemento ICMSTot contém 2 elementos vNF; só um é aceito."},
        {"nNF duas vezes", troca(nfce, "<nNF>123</nNF>", "<nNF>123</nNF><nNF>124</nNF>"),
         incorreto + "o elemento ide contém 2 elementos nNF; só um é aceito."},
        {"CNPJ do emitente duas vezes",
         troca(nfce, "<CNPJ>12345678000195</CNPJ>", "<CNPJ>12345678000195</CNPJ><CNPJ>99888777000166</CNPJ>"),
         incorreto + "o elemento emit contém 2 elementos CNPJ; só um é aceito."},
        {"nProt duas vezes",
         troca(autorizada, "<nProt>135260000000001</nProt>", "<nProt>135260000000001</nProt><nProt>1</nProt>"),
         incorreto + "o elemento infProt contém 2 elementos nProt; só um é aceito."},
        {"cStat 100 e depois 110", troca(autorizada, "<cStat>100</cStat>", "<cStat>100</cStat><cStat>110</cStat>"),
         incorreto + "o elemento infProt contém 2 elementos cStat; só um é aceito."},
        {"modelo 57", troca(nfce, "<mod>65</mod>", "<mod>57</mod>"),
         "Valor inválido no campo ide/mod: \"57\" não é o modelo da NF-e (55) nem o da NFC-e (65)"},
        {"modelo 1", troca(nfce, "<mod>65</mod>", "<mod>01</mod>"),
         "Valor inválido no campo ide/mod: \"01\" não é o modelo da NF-e (55) nem o da NFC-e (65)"},
        {"estado 99", troca(nfce, "<cUF>35</cUF>", "<cUF>99</cUF>"),
         "Valor inválido no campo ide/cUF: \"99\" não é o código de um estado"},
        {"estado 10", troca(nfce, "<cUF>35</cUF>", "<cUF>10</cUF>"),
         "Valor inválido no campo ide/cUF: \"10\" não é o código de um estado"},
        {"digest de um caractere", troca(nfce, digest, "<DigestValue>A</DigestValue>"),
         "Valor inválido no campo Reference/DigestValue: \"A\" não é um valor em base64"},
        {"digest de cinco caracteres", troca(nfce, digest, "<DigestValue>AAAAA</DigestValue>"),
         "Valor inválido no campo Reference/DigestValue: \"AAAAA\" não é um valor em base64"},
        {"digest com igual a mais", troca(nfce, digest, "<DigestValue>QUJD=</DigestValue>"),
         "Valor inválido no campo Reference/DigestValue: \"QUJD=\" não é um valor em base64"},
        {"digVal cortado", troca(autorizada, "<digVal>RElHRVNU</digVal>", "<digVal>QUJD=</digVal>"),
         "Valor inválido no campo infProt/digVal: \"QUJD=\" não é um valor em base64"},
    };
    for (const auto &c : casos) {
        TNFe nfe;
        // The good sale is read first, so each fault meets a model that already holds data, as
        // when a user opens a second file.
        lerEm(nfe, nfce);
        EXPECT_EQ(erroAoLer(nfe, c.xml), c.mensagem) << c.caso;
    }
    // Whole base64, with and without padding, reads.
    for (const char *d : {"QUJD", "QUI=", "QQ==", "q1Zb5bU0H5qUy3MvYDQXKu0e1ls="}) {
        // The accepted digests have lengths of 4 and 28 characters, both multiples of four, with
        // none, one or two padding signs.
        const auto nfe = ler(troca(nfce, digest, QStringLiteral("<DigestValue>%1</DigestValue>").arg(QLatin1String(d))));
        // The digest is stored as written, not decoded or reformatted.
        EXPECT_EQ(nfe->signature.DigestValue, QLatin1String(d));
    }
}
