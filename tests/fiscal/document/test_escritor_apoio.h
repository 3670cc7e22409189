#pragma once
// Helpers of the NF-e writer tests: fixture documents of a shop's sales,
// signing with a throw-away certificate, the NFC-e's second generation with
// the QR code, schema validation and signature verification by the
// official tools, golden files and the folder where the signed documents
// are left for inspection.

#include "fiscal/document/NFeXmlReader.h"
#include "tests/support/Caminhos.h"
#include "fiscal/document/NFeXmlWriter.h"
#include "platform/xml/XmlSchema.h"
#include "platform/xml/XmlSign.h"
#include "tests/platform/xml/test_sign_certificado.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace escritor_teste {

inline QString pastaFonte()
{
    return pdv::test::sourceDir() + QStringLiteral("/tests/fiscal/document");
}

inline QString schemaNFe(bool reforma)
{
    return pdv::test::schemasDir() + QLatin1Char('/')
        + (reforma ? QStringLiteral("PL_010_V1.30") : QStringLiteral("PL_009_V4")) + QStringLiteral("/nfe_v4.00.xsd");
}

inline QString lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

inline void gravarArquivo(const QString &caminho, const QByteArray &dados)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << caminho.toStdString();
    f.write(dados);
}

// test-output/nfe/ of the build folder (the folder that holds CMakeCache.txt).
inline QString pastaSaida()
{
    QDir d(QCoreApplication::applicationDirPath());
    for (int i = 0; i < 6; ++i) {
        if (d.exists(QStringLiteral("CMakeCache.txt")))
            break;
        if (!d.cdUp())
            break;
    }
    if (!d.exists(QStringLiteral("CMakeCache.txt")))
        d.setPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../.."));
    const QString p = d.absoluteFilePath(QStringLiteral("test-output/nfe/"));
    QDir().mkpath(p);
    return p;
}

inline double Data(int a, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return ToTDateTime(QDateTime(QDate(a, m, d), QTime(h, mi, s)));
}

// The shop, the register and the header of an NFC-e issued in São Paulo in
// the homologation environment, with no item yet.
inline void preencherCabecalho(TNFe &n, TnfeCRT crt = TnfeCRT::crtSimplesNacional)
{
    n.infNFe.Versao = 4.00;
    TIde &ide = n.Ide;
    ide.cUF = 35;
    ide.cNF = 10293847;
    ide.natOp = QStringLiteral("VENDA AO CONSUMIDOR");
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 123;
    ide.dEmi = Data(2026, 3, 15, 10, 30, 0);
    ide.tpNF = TTipoNFe::tnSaida;
    ide.idDest = TnfeDestinoOperacao::doInterna;
    ide.cMunFG = 3550308;
    ide.tpImp = TVUZoTipoImpressao::tiNFCe;
    ide.tpEmis = TVUZoTipoEmissao::teNormal;
    ide.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    ide.finNFe = TnfeFinalidadeNFe::fnNormal;
    ide.indFinal = TnfeConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TnfePresencaComprador::pcPresencial;
    ide.procEmi = TVUZoProcessoEmissao::peAplicativoContribuinte;
    ide.verProc = QStringLiteral("PDV 1.0");

    TEmit &e = n.Emit;
    e.CNPJCPF = QStringLiteral("12345678000195");
    e.xNome = QStringLiteral("LOJA DEMO LTDA");
    e.xFant = QStringLiteral("LOJA DEMO");
    e.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    e.EnderEmit.nro = QStringLiteral("100");
    e.EnderEmit.xBairro = QStringLiteral("CENTRO");
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    e.EnderEmit.UF = QStringLiteral("SP");
    e.EnderEmit.CEP = 1001000;
    e.EnderEmit.cPais = 1058;
    e.EnderEmit.xPais = QStringLiteral("BRASIL");
    e.EnderEmit.fone = QStringLiteral("(11) 3333-4444");
    e.IE = QStringLiteral("111.222.333.444");
    e.CRT = crt;

    n.Transp.modFrete = TnfeModalidadeFrete::mfSemFrete;
    n.infRespTec.CNPJ = QStringLiteral("11222333000181");
    n.infRespTec.xContato = QStringLiteral("SUPORTE PDV");
    n.infRespTec.email = QStringLiteral("suporte@exemplo.com.br");
    n.infRespTec.fone = QStringLiteral("1130304040");
}

// Cash with change, and a card paid through a separate terminal.
inline void preencherPagamentos(TNFe &n, Currency dinheiro, Currency cartao, Currency troco)
{
    TpagCollectionItem &p1 = n.pag.Add();
    p1.tPag = TnfeFormaPagamento::fpDinheiro;
    p1.vPag = dinheiro;
    if (!cartao.isZero()) {
        TpagCollectionItem &p2 = n.pag.Add();
        p2.indPag = TnfeIndicadorPagamento::ipVista;
        p2.tPag = TnfeFormaPagamento::fpCartaoCredito;
        p2.vPag = cartao;
        p2.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
        p2.tBand = TnfeBandeiraCartao::bcVisa;
        p2.cAut = QStringLiteral("123456");
    }
    n.pag.vTroco = troco;
}

inline Currency R(const char *texto)
{
    return *Currency::parse(QString::fromLatin1(texto));
}

// One item with the usual product data; the caller sets the taxes.
inline TDetCollectionItem &novoItem(TNFe &n, int nItem, const QString &cProd, const QString &xProd,
                                    const char *qCom, double vUn, const char *vProd, const QString &gtin = {})
{
    TDetCollectionItem &d = n.Det.Add();
    TProd &p = d.Prod;
    p.nItem = nItem;
    p.cProd = cProd;
    p.cEAN = gtin;
    p.cEANTrib = gtin;
    p.xProd = xProd;
    p.NCM = QStringLiteral("21069090");
    p.CFOP = QStringLiteral("5.102");
    p.uCom = QStringLiteral("UN");
    p.uTrib = QStringLiteral("UN");
    p.qCom = R(qCom);
    p.qTrib = R(qCom);
    p.vUnCom = vUn;
    p.vUnTrib = vUn;
    p.vProd = R(vProd);
    d.Imposto.PIS.CST = TCSTPis::pis07;
    d.Imposto.COFINS.CST = TCSTCofins::cof07;
    return d;
}

// An NF-e (model 55) of the normal regime, São Paulo, sold to a company of
// the same state; one item of 100.00 whose taxes each case sets.
inline void notaNormal(TNFe &n)
{
    preencherCabecalho(n, TnfeCRT::crtRegimeNormal);
    n.Ide.modelo = 55;
    n.Ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    n.Ide.tpImp = TVUZoTipoImpressao::tiRetrato;
    n.Ide.indFinal = TnfeConsumidorFinal::cfNao;
    TDest &d = n.Dest;
    d.CNPJCPF = QStringLiteral("33000167000101");
    d.xNome = QStringLiteral("CLIENTE INDUSTRIA SA");
    d.EnderDest.xLgr = QStringLiteral("AV PAULISTA");
    d.EnderDest.nro = QStringLiteral("1000");
    d.EnderDest.xBairro = QStringLiteral("BELA VISTA");
    d.EnderDest.cMun = 3550308;
    d.EnderDest.xMun = QStringLiteral("SAO PAULO");
    d.EnderDest.UF = QStringLiteral("SP");
    d.EnderDest.CEP = 1310100;
    d.indIEDest = TindIEDest::inContribuinte;
    d.IE = QStringLiteral("110042490114");
    novoItem(n, 1, QStringLiteral("1001"), QStringLiteral("PRODUTO TESTE"), "1", 100.0, "100.00");
    n.Det[0].Imposto.ICMS.orig = TOrigemMercadoria::oeNacional;
    n.Total.ICMSTot.vProd = R("100.00");
    n.Total.ICMSTot.vNF = R("100.00");
    preencherPagamentos(n, R("100.00"), R("0"), R("0"));
}

// The certificate made once for the whole test program.
struct Certificado {
    TestCertificado dados;
    xml::SigningKey chave;
};

inline const Certificado &certificado()
{
    static const Certificado c = [] {
        Certificado r;
        r.dados = MakeTestCertificado(QStringLiteral("LOJA DEMO LTDA:12345678000195"));
        r.chave = xml::SigningKey::fromPkcs12(r.dados.pfx, r.dados.password);
        return r;
    }();
    return c;
}

// The text as the note collection produces it: generate, sign infNFe, read
// the signature back into the document, put the QR code (NFC-e) and
// generate once more without signing again.
inline QString gerarAssinado(TNFe &n, TNFeXmlWriter &w, const QString &qrCode = {})
{
    n.signature = TSignature();
    n.infNFeSupl = TinfNFeSupl();
    w.GerarXml();
    xml::SignOptions op;
    op.signedElement = QStringLiteral("infNFe");
    op.documentElement = QStringLiteral("NFe");
    xml::SignatureValues v;
    xml::signXml(w.XmlTexto(), certificado().chave, op, &v);
    n.signature.DigestValue = v.digestValue;
    n.signature.SignatureValue = v.signatureValue;
    n.signature.X509Certificate = v.x509Certificate;
    if (n.Ide.modelo == 65) {
        n.infNFeSupl.qrCode = qrCode.isEmpty()
            ? QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") + w.ChaveNFe()
                + QStringLiteral("|2|2|1|0123456789ABCDEF0123456789ABCDEF01234567")
            : qrCode;
        n.infNFeSupl.urlChave = QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
    }
    w.GerarXml();
    return w.XmlTexto();
}

inline bool ferramentasPresentes()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xmlsec1")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty();
}

inline bool executar(const QString &cmd, const QStringList &args, QString &saida)
{
    QProcess p;
    p.start(cmd, args);
    p.waitForFinished(60000);
    saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Leaves the signed document (and the certificate beside it) in
// test-output/nfe/, then checks it with xmlsec1 and xmllint.
inline void conferirComFerramentas(const QString &nome, const QString &xml, bool reforma,
                                   bool esperaValido = true, QString *erroSchema = nullptr)
{
    const QString pasta = pastaSaida();
    const QString arq = pasta + nome + QStringLiteral(".xml");
    gravarArquivo(arq, xml.toUtf8());
    gravarArquivo(pasta + QStringLiteral("certificado-teste.pfx"), certificado().dados.pfx);
    gravarArquivo(pasta + QStringLiteral("certificado-teste.pem"), certificado().dados.certPem);
    if (!ferramentasPresentes())
        GTEST_SKIP() << "xmlsec1/xmllint não instalados";
    QString saida;
    EXPECT_TRUE(executar(QStringLiteral("xmlsec1"),
                         {"--verify", "--insecure", "--enabled-key-data", "x509", "--id-attr:Id",
                          "http://www.portalfiscal.inf.br/nfe:infNFe", arq},
                         saida))
        << nome.toStdString() << ": " << saida.toStdString();
    const bool valido = executar(QStringLiteral("xmllint"), {"--noout", "--schema", schemaNFe(reforma), arq}, saida);
    EXPECT_EQ(valido, esperaValido) << nome.toStdString() << ": " << saida.toStdString();
    if (erroSchema)
        *erroSchema = saida;
}

// The infNFe element of a text as written (the signed part).
inline QString textoInfNFe(const QString &xml)
{
    const qsizetype a = xml.indexOf(QLatin1String("<infNFe "));
    const qsizetype b = xml.indexOf(QLatin1String("</infNFe>"));
    return a < 0 || b < 0 ? QString() : xml.mid(a, b + 9 - a);
}

// Written, read back into a fresh document and written again: the same infNFe.
inline void conferirIdaEVolta(const QString &xml, int idCSRT = 0, const QString &csrt = {})
{
    TNFe lida;
    TNFeXmlReader leitor(&lida);
    leitor.Arquivo = xml;
    ASSERT_TRUE(leitor.LerXml());
    TNFeXmlWriter w(&lida);
    w.IdCSRT = idCSRT; // the CSRT comes from the configuration, not from the document
    w.CSRT = csrt;
    w.GerarXml();
    EXPECT_EQ(textoInfNFe(w.XmlTexto()).toStdString(), textoInfNFe(xml).toStdString());
}

// Compares with the reviewed text in golden/; PDV_ATUALIZAR_GOLDEN=1 rewrites it.
inline void conferirGolden(const QString &nome, const QString &texto)
{
    const QString arq = pastaFonte() + QStringLiteral("/golden/") + nome;
    if (qEnvironmentVariableIntValue("PDV_ATUALIZAR_GOLDEN") == 1)
        gravarArquivo(arq, texto.toUtf8());
    ASSERT_TRUE(QFileInfo::exists(arq)) << "falta o arquivo " << arq.toStdString();
    const QString esperado = lerArquivo(arq);
    EXPECT_EQ(texto.toStdString(), esperado.toStdString());
}

}
