// An NFC-e of 50 items built, signed and schema-validated (budget: 10 ms).
// The certificate is made once with OpenSSL; the schema is parsed once and
// kept by the validator, as in the program.

#include "bench/fiscal/NFCe50Itens.h"
#include "fiscal/document/NFeXmlWriter.h"
#include "platform/xml/XmlSchema.h"
#include "platform/xml/XmlSign.h"
#include "tests/platform/xml/test_sign_certificado.h"

#include <benchmark/benchmark.h>

namespace {

void BM_NFCe50ItensGerarAssinarValidar(benchmark::State &state)
{
    const TestCertificado cert = MakeTestCertificado();
    const xml::SigningKey chave = xml::SigningKey::fromPkcs12(cert.pfx, cert.password);
    const QString schema = QStringLiteral(PDV_NFE_SCHEMAS_DIR "/PL_009_V4/nfe_v4.00.xsd");
    xml::SignOptions op;
    op.documentElement = QStringLiteral("NFe");
    TNFe n;
    bench_fiscal::PreencherNFCe50Itens(n);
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
