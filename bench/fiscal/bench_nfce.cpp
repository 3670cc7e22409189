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
    RelatorioMedianas resumo;
    benchmark::RunSpecifiedBenchmarks(&resumo);
    benchmark::Shutdown();

    bool dentro = true;
    const auto m50 = resumo.medianas.find("GerarAssinarValidar/50");
    const auto m990 = resumo.medianas.find("GerarAssinarValidar/990");
    if (m50 != resumo.medianas.end()) {
        std::printf("\nNFC-e of 50 items: median %.3f ms (budget %.1f ms)\n", m50->second, kOrcamento50Ms);
        dentro = dentro && m50->second <= kOrcamento50Ms;
    }
    if (m50 != resumo.medianas.end() && m990 != resumo.medianas.end()) {
        const double por50 = m50->second / 50, por990 = m990->second / 990;
        std::printf("NFC-e of 990 items: median %.3f ms, %.4f ms per item against %.4f ms at 50 items "
                    "(at most %.1f times)\n",
                    m990->second, por990, por50, kFolgaPorItem);
        dentro = dentro && por990 <= kFolgaPorItem * por50;
    }
    return dentro ? 0 : 2;
}
