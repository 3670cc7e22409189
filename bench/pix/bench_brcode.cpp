// BR Code generation: the text of a PIX QR code made from its fields, as a
// charge makes it, with every check of the fields and the CRC:
//   - Estatico: the shop's own key (random key), name, city, amount, txid
//     and a description;
//   - Dinamico: a provider's location URL, name, city and amount.
// Each iteration builds the code object, sets the fields and generates the
// text. Budget: 2 us of CPU per code; the exit code is 2 when one is over.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"

#include "pix/VUZoPIXBRCode.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr double kOrcamentoUs = 2.0;

const QString kChave = QStringLiteral("123e4567-e12b-12d1-a456-426655440000");
const QString kUrl = QStringLiteral("https://pix.example.com.br/qr/v2/cobv/9d36b84fc70b478fb95c12729b90ca25");

// A different amount on every code, as every sale has.
Currency Valor(int64_t i) { return Currency::fromRaw(100 + (i % 100000) * 100); }

// Builds, fills and generates one code per iteration.
template <typename Codigo, typename Preenche>
void Gera(benchmark::State &state, Preenche preenche)
{
    int64_t i = 0;
    for (auto _ : state) {
        Codigo qr;
        preenche(qr);
        qr.setMerchantName(QStringLiteral("Padaria São João"));
        qr.setMerchantCity(QStringLiteral("GOIANIA"));
        qr.setTransactionAmount(Valor(++i));
        const QString codigo = qr.AsString();
        benchmark::DoNotOptimize(codigo.constData());
    }
}

void Estatico(benchmark::State &state)
{
    Gera<TVUZoPIXQRCodeEstatico>(state, [](TVUZoPIXQRCodeEstatico &qr) {
        qr.setPixKey(kChave);
        qr.setTxId(QStringLiteral("VENDA123456"));
        qr.setAdditionalInfo(QStringLiteral("Venda 123456"));
    });
}

void Dinamico(benchmark::State &state)
{
    Gera<TVUZoPIXQRCodeDinamico>(state, [](TVUZoPIXQRCodeDinamico &qr) { qr.setURL(kUrl); });
}

} // namespace

BENCHMARK(Estatico)->Name("BRCode/Estatico");
BENCHMARK(Dinamico)->Name("BRCode/Dinamico");

int main(int argc, char **argv)
{
    IniciaBenchmark(argc, argv);
    Medianas medianas;
    benchmark::RunSpecifiedBenchmarks(&medianas);
    benchmark::Shutdown();
    bool dentro = true;
    for (const char *nome : {"BRCode/Estatico", "BRCode/Dinamico"})
        dentro = InformaOrcamento(nome, medianas, kOrcamentoUs * 1000.0, "us", MedidaTempo::Cpu) && dentro;
    return dentro ? 0 : 2;
}
