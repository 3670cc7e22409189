// The road an NFC-e takes in a sale, on the note collection as the checkout
// configures it: sign (the document generated, its signature checked against
// the content, the QR code and the consultation address added), validate
// against the official schema and save the signed file (the signing saves it,
// as the sale's configuration asks). 50 items within 5 ms, wall clock, and
// the largest NFC-e the layout allows (990 items) in time linear in its
// items (per item at most twice the 50-item cost).
//
// Every run is a new sale: a new code and key, so a new file. The certificate
// is made once with OpenSSL and the schema is parsed once and kept by the
// validator, as in the program. The files go to a folder beside the
// station's data folder, on its disk, and the synchronous writes of the road
// are counted and printed. A missing schema is an error.
//
// Also timed: a stored receipt loaded again, and a file with a 50 MB field
// refused as it is read (with what the load added to the memory at its
// peak, pico_MB).

#include "bench/BenchArgs.h"
#include "bench/fiscal/NFCe50Itens.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "fiscal/services/SslOpenSSL.h"
#include "tests/platform/xml/test_sign_certificado.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

constexpr double kOrcamento50Ms = 5.0;
constexpr double kFolgaPorItem = 2.0;

const QString kPastaSchemas = QStringLiteral(PDV_NFE_SCHEMAS_DIR "/PL_009_V4");

// The NF-e component as the checkout configures it for an NFC-e (São Paulo,
// homologation), with a throw-away certificate.
struct Componente {
    QTemporaryDir pasta{PastaNoDisco().filePath(QStringLiteral("nfce-XXXXXX"))};
    TestCertificado cert = MakeTestCertificado();
    std::unique_ptr<TVUZoNFe> nfe;

    Componente()
    {
        if (!pasta.isValid())
            throw std::runtime_error("no temporary folder");
        DefinirFabricaDFeSSL([] { return std::unique_ptr<TDFeSSL>(new TDFeSSLOpenSSL()); });
        nfe = std::make_unique<TVUZoNFe>();
        DefinirFabricaDFeSSL(nullptr);
        TConfiguracoesNFe &c = nfe->Configuracoes();
        c.Geral().SetModeloDF(TnfeModeloDF::moNFCe);
        c.Geral().SetVersaoDF(TnfeVersaoDF::ve400);
        c.Geral().SetIdCSC(QStringLiteral("000001"));
        c.Geral().SetCSC(QStringLiteral("ABCDEF0123456789ABCDEF0123456789"));
        c.Geral().SetSalvar(true);
        c.Geral().SetExibirErroSchema(true);
        c.WebServices().SetUF(QStringLiteral("SP"));
        c.WebServices().SetAmbiente(TVUZoTipoAmbiente::taHomologacao);
        c.Arquivos().SetIniServicos(pasta.filePath(QStringLiteral("nao-existe.ini")));
        c.Arquivos().SetSepararPorMes(true);
        c.Arquivos().SetPathNFe(pasta.filePath(QStringLiteral("NFCe")));
        c.Arquivos().SetPathSchemas(kPastaSchemas + u'/');
        c.Certificados().SetDadosPFX(cert.pfx);
        c.Certificados().SetSenha(cert.password.toUtf8());
    }
};

std::map<int, EscritasMedidas> g_escritas; // items -> synchronous writes per run

void AssinarValidarGravar(benchmark::State &state)
{
    const int itens = int(state.range(0));
    Componente c;
    TNotasFiscais &notas = c.nfe->NotasFiscais();
    NotaFiscal &nota = notas.Add();
    bench_fiscal::PreencherNFCe(nota.NFe(), itens);
    // The certificate is loaded and the schema parsed before timing, as a
    // running program has them.
    try {
        nota.Assinar();
        notas.Validar();
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    EscritasMedidas &escritas = g_escritas[itens] = EscritasMedidas();
    for (auto _ : state) {
        nota.NFe().Ide.cNF = 0; // a new code and key, as every sale has
        escritas.Inicio();
        try {
            notas.Assinar();
            notas.Validar();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        escritas.Fim();
        state.PauseTiming();
        const QString arquivo = nota.CalcularNomeArquivoCompleto();
        if (!QFile::remove(arquivo)) {
            state.SkipWithError(("the signed note was not saved: " + arquivo).toStdString().c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.counters["itens"] = itens;
    escritas.Informa(state);
}

// Resident memory of the process in MB (Linux): the peak since the last
// reset, and the present; the reset makes the peak the present.
double MemoriaMB(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(qstrlen(campo)).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void ReiniciaPicoDeMemoria()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A stored receipt loaded again (F8, e-mail, resend): read, its key and
// signature checked, its QR code checked and the text kept to be written
// again as it came.
void CarregarNFCeGravada(benchmark::State &state)
{
    const int itens = int(state.range(0));
    Componente c;
    TNotasFiscais &notas = c.nfe->NotasFiscais();
    QString texto;
    try {
        NotaFiscal &nota = notas.Add();
        bench_fiscal::PreencherNFCe(nota.NFe(), itens);
        nota.Assinar();
        texto = nota.XMLAssinado();
        QFile::remove(nota.CalcularNomeArquivoCompleto());
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        notas.Clear();
        try {
            notas.LoadFromString(texto);
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["itens"] = itens;
}

// A file whose additional information holds 50 MB (no fiscal document
// comes near) is refused as it is read, before the rest of it is read,
// decoded or parsed.
void RecusarCampoEnormeDoArquivo(benchmark::State &state)
{
    Componente c;
    TNotasFiscais &notas = c.nfe->NotasFiscais();
    const QString arquivo = c.pasta.filePath(QStringLiteral("enorme-nfe.xml"));
    try {
        NotaFiscal &nota = notas.Add();
        bench_fiscal::PreencherNFCe(nota.NFe(), 1);
        nota.NFe().InfAdic.infCpl = QStringLiteral("OBRIGADO");
        nota.Assinar();
        QByteArray texto = nota.XMLAssinado().toUtf8();
        const qsizetype campo = texto.indexOf("<infCpl>") + 8;
        if (campo < 8)
            throw std::runtime_error("no infCpl");
        texto.insert(campo, QByteArray(50 * 1024 * 1024, 'A'));
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly) || f.write(texto) != texto.size())
            throw std::runtime_error("the file was not written");
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
        return;
    }
    const double antes = MemoriaMB("VmRSS:");
    ReiniciaPicoDeMemoria();
    for (auto _ : state) {
        notas.Clear();
        try {
            notas.LoadFromFile(arquivo);
            state.SkipWithError("a 50 MB field was loaded");
            break;
        } catch (const EVUZoNFeException &) {
        }
    }
    // What the load added to the memory at its peak.
    state.counters["pico_MB"] = MemoriaMB("VmHWM:") - antes;
}

} // namespace

BENCHMARK(AssinarValidarGravar)->Arg(50)->Arg(990)->Unit(benchmark::kMillisecond);
BENCHMARK(CarregarNFCeGravada)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(RecusarCampoEnormeDoArquivo)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    IniciaBenchmark(argc, argv);
    PastaNoDisco();
    if (!QFileInfo::exists(kPastaSchemas + QStringLiteral("/nfe_v4.00.xsd"))) {
        std::fprintf(stderr, "official NF-e schemas missing in %s\n", qPrintable(kPastaSchemas));
        return 1;
    }
    MedeDisco();
    Medianas medianas;
    benchmark::RunSpecifiedBenchmarks(&medianas);
    benchmark::Shutdown();

    bool dentro = InformaOrcamento("AssinarValidarGravar/50", medianas, kOrcamento50Ms * 1e6, "ms",
                                   MedidaTempo::Real, &g_escritas[50]);
    for (const auto &[itens, e] : g_escritas)
        InformaEscritas("AssinarValidarGravar/" + std::to_string(itens), e);
    const auto m50 = medianas.ns.find("AssinarValidarGravar/50");
    const auto m990 = medianas.ns.find("AssinarValidarGravar/990");
    if (m50 != medianas.ns.end() && m990 != medianas.ns.end()) {
        const double por50 = m50->second.realNs / 50, por990 = m990->second.realNs / 990;
        const bool linear = por990 <= kFolgaPorItem * por50;
        std::printf("budget: AssinarValidarGravar/990: %.3f ms wall, %.4f ms per item against %.4f ms at 50 items "
                    "(at most %.1f times) %s\n",
                    m990->second.realNs / 1e6, por990 / 1e6, por50 / 1e6, kFolgaPorItem,
                    linear ? "ok" : "OVER BUDGET");
        dentro = dentro && linear;
    } else {
        const auto erro = medianas.erros.find("AssinarValidarGravar/990");
        std::printf("budget: AssinarValidarGravar/990: NOT MEASURED%s\n",
                    erro == medianas.erros.end() ? "" : (": " + erro->second).c_str());
        dentro = false;
    }
    return dentro ? 0 : 2;
}
