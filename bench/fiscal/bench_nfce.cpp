// An NFC-e of 50 items built, signed and schema-validated (budget: 10 ms).
// The certificate is made once with OpenSSL; the schema is parsed once and
// kept by the validator, as in the program.

#include "fiscal/document/NFeXmlWriter.h"
#include "platform/xml/XmlSchema.h"
#include "platform/xml/XmlSign.h"
#include "tests/platform/xml/test_sign_certificado.h"

#include <benchmark/benchmark.h>

namespace {

Currency C(const char *t) { return *Currency::parse(QString::fromLatin1(t)); }

void Preencher(TNFe &n)
{
    n.infNFe.Versao = 4.00;
    TIde &ide = n.Ide;
    ide.cUF = 35;
    ide.natOp = QStringLiteral("VENDA AO CONSUMIDOR");
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = 4567;
    ide.dEmi = ToTDateTime(QDateTime(QDate(2026, 3, 15), QTime(10, 30, 0)));
    ide.tpNF = TTipoNFe::tnSaida;
    ide.cMunFG = 3550308;
    ide.tpImp = TVUZoTipoImpressao::tiNFCe;
    ide.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    ide.indFinal = TnfeConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TnfePresencaComprador::pcPresencial;
    ide.verProc = QStringLiteral("PDV 1.0");
    TEmit &e = n.Emit;
    e.CNPJCPF = QStringLiteral("12345678000195");
    e.xNome = QStringLiteral("LOJA DEMO LTDA");
    e.EnderEmit.xLgr = QStringLiteral("RUA DAS FLORES");
    e.EnderEmit.nro = QStringLiteral("100");
    e.EnderEmit.xBairro = QStringLiteral("CENTRO");
    e.EnderEmit.cMun = 3550308;
    e.EnderEmit.xMun = QStringLiteral("SAO PAULO");
    e.EnderEmit.UF = QStringLiteral("SP");
    e.EnderEmit.CEP = 1001000;
    e.IE = QStringLiteral("111222333444");
    e.CRT = TnfeCRT::crtSimplesNacional;
    for (int i = 1; i <= 50; ++i) {
        TDetCollectionItem &d = n.Det.Add();
        d.Prod.nItem = i;
        d.Prod.cProd = QString::number(1000 + i);
        d.Prod.cEAN = QStringLiteral("7891000100103");
        d.Prod.cEANTrib = d.Prod.cEAN;
        d.Prod.xProd = QStringLiteral("PRODUTO DE TESTE %1").arg(i);
        d.Prod.NCM = QStringLiteral("21069090");
        d.Prod.CFOP = QStringLiteral("5102");
        d.Prod.uCom = d.Prod.uTrib = QStringLiteral("UN");
        d.Prod.qCom = d.Prod.qTrib = C("1");
        d.Prod.vUnCom = d.Prod.vUnTrib = 2.5;
        d.Prod.vProd = C("2.50");
        d.Imposto.ICMS.CSOSN = TCSOSNIcms::csosn102;
        d.Imposto.PIS.CST = TCSTPis::pis07;
        d.Imposto.COFINS.CST = TCSTCofins::cof07;
    }
    n.Total.ICMSTot.vProd = C("125.00");
    n.Total.ICMSTot.vNF = C("125.00");
    n.Transp.modFrete = TnfeModalidadeFrete::mfSemFrete;
    TpagCollectionItem &p = n.pag.Add();
    p.tPag = TnfeFormaPagamento::fpDinheiro;
    p.vPag = C("125.00");
}

void BM_NFCe50ItensGerarAssinarValidar(benchmark::State &state)
{
    const TestCertificado cert = MakeTestCertificado();
    const xml::SigningKey chave = xml::SigningKey::fromPkcs12(cert.pfx, cert.password);
    const QString schema = QStringLiteral(PDV_NFE_SCHEMAS_DIR "/PL_009_V4/nfe_v4.00.xsd");
    xml::SignOptions op;
    op.documentElement = QStringLiteral("NFe");
    TNFe n;
    Preencher(n);
    TNFeXmlWriter w(&n);
    xml::validateXml(QStringLiteral("<x/>"), schema); // schema parsed before timing
    for (auto _ : state) {
        n.Ide.cNF = 0; // a new code and key every time, as every sale has
        n.signature = TSignature();
        w.GerarXml();
        xml::SignatureValues v;
        const QString assinado = xml::signXml(w.XmlTexto(), chave, op, &v);
        QString erro;
        if (!xml::validateXml(assinado, schema, &erro))
            state.SkipWithError(erro.toStdString().c_str());
        benchmark::DoNotOptimize(assinado);
    }
}
BENCHMARK(BM_NFCe50ItensGerarAssinarValidar)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
