// An NFC-e built, signed and schema-validated: 50 items within 10 ms, and
// the largest NFC-e the layout allows (990 items) in time linear in its
// items (per item at most twice the 50-item cost). The certificate is made
// once with OpenSSL; the schema is parsed once and kept by the validator,
// as in the program.

#include "bench/BenchArgs.h"
#include "bench/fiscal/NFCe50Itens.h"
#include "fiscal/document/NFeXmlWriter.h"
#include "platform/xml/XmlSchema.h"
#include "platform/xml/XmlSign.h"
#include "tests/platform/xml/test_sign_certificado.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr double kOrcamento50Ms = 10.0;
constexpr double kFolgaPorItem = 2.0;

const QString kSchema = QStringLiteral(PDV_NFE_SCHEMAS_DIR "/PL_009_V4/nfe_v4.00.xsd");

void GerarAssinarValidar(benchmark::State &state)
{
    const int itens = int(state.range(0));
    const TestCertificado cert = MakeTestCertificado();
    const xml::SigningKey chave = xml::SigningKey::fromPkcs12(cert.pfx, cert.password);
    xml::SignOptions op;
    op.documentElement = QStringLiteral("NFe");
    TNFe n;
    bench_fiscal::PreencherNFCe(n, itens);
    TNFeXmlWriter w(&n);
    xml::validateXml(QStringLiteral("<x/>"), kSchema); // schema parsed before timing
    for (auto _ : state) {
        n.Ide.cNF = 0; // a new code and key every time, as every sale has
        n.signature = TSignature();
        w.GerarXml();
        xml::SignatureValues v;
        const QString assinado = xml::signXml(w.XmlTexto(), chave, op, &v);
        QString erro;
        if (!xml::validateXml(assinado, kSchema, &erro))
            state.SkipWithError(erro.toStdString().c_str());
        benchmark::DoNotOptimize(assinado);
    }
    state.counters["itens"] = itens;
}

} // namespace

BENCHMARK(GerarAssinarValidar)->Arg(50)->Arg(990)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    IniciaBenchmark(argc, argv);
    if (!QFileInfo::exists(kSchema)) {
        std::fprintf(stderr, "official NF-e schema missing: %s\n", qPrintable(kSchema));
        return 1;
    }
    Medianas medianas;
    benchmark::RunSpecifiedBenchmarks(&medianas);
    benchmark::Shutdown();

    bool dentro = InformaOrcamento("GerarAssinarValidar/50", medianas, kOrcamento50Ms * 1e6, "ms");
    const auto m50 = medianas.ns.find("GerarAssinarValidar/50");
    const auto m990 = medianas.ns.find("GerarAssinarValidar/990");
    if (m50 != medianas.ns.end() && m990 != medianas.ns.end()) {
        const double por50 = m50->second.realNs / 50, por990 = m990->second.realNs / 990;
        const bool linear = por990 <= kFolgaPorItem * por50;
        std::printf("budget: GerarAssinarValidar/990: %.4f ms per item against %.4f ms at 50 items "
                    "(at most %.1f times) %s\n",
                    por990 / 1e6, por50 / 1e6, kFolgaPorItem, linear ? "ok" : "OVER BUDGET");
        dentro = dentro && linear;
    } else {
        std::printf("budget: GerarAssinarValidar/990: NOT MEASURED\n");
        dentro = false;
    }
    return dentro ? 0 : 2;
}
