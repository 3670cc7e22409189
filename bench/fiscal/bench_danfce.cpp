// The DANFC-e of a signed 50-item NFC-e written to a PDF file, the way the
// sale does it after the authorization: NotaFiscal::ImprimirPDF on the
// printer linked to the NF-e component (datasets filled, 80 mm layout laid
// out, QR code drawn, PDF written to the PDF folder). The note is built and
// signed once, before timing. The PDF goes to a folder beside the station's
// data folder, on its disk, and the run's synchronous writes are printed.
// Budget: 30 ms, wall clock; the exit code is 2 when over.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"

#include <cstdio>
#include <stdexcept>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "bench/fiscal/NFCe50Itens.h"
#include "fiscal/danfe/NFeDANFCeFR.h"
#include "fiscal/services/NotasFiscais.h"
#include "fiscal/services/NotasFiscaisComponente.h"
#include "fiscal/services/SslOpenSSL.h"
#include "tests/platform/xml/test_sign_certificado.h"

namespace {

constexpr double kOrcamentoMs = 30.0;

struct Cenario {
    QTemporaryDir pasta{PastaNoDisco().filePath(QStringLiteral("danfce-XXXXXX"))};
    TestCertificado cert = MakeTestCertificado();
    std::unique_ptr<TVUZoNFe> nfe;
    TVUZoNFeDANFCEFR danfe;
    NotaFiscal *nota = nullptr;

    Cenario()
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
        c.WebServices().SetUF(QStringLiteral("SP"));
        c.WebServices().SetAmbiente(TVUZoTipoAmbiente::taProducao);
        c.Arquivos().SetSalvar(false);
        c.Arquivos().SetPathSchemas(pasta.filePath(QStringLiteral("Schemas")));
        c.Certificados().SetDadosPFX(cert.pfx);
        c.Certificados().SetSenha(cert.password.toUtf8());

        danfe.SetVUZoNFe(nfe.get());
        danfe.SetFastFile(QStringLiteral("C:\\ZelkorPaf\\DANFeNFCeSuperCompacto.fr3"));
        danfe.SetPathPDF(pasta.filePath(QStringLiteral("pdf")));
        danfe.Sistema = QStringLiteral("PDV - Emissor de NF-e / NFC-e Online");
        danfe.MostraPreview = false;

        nota = &nfe->NotasFiscais().Add();
        Preencher(nota->NFe());
        nota->Assinar();
        if (nota->NFe().infNFeSupl.qrCode.isEmpty())
            throw std::runtime_error("the note has no QR code after signing");
        nota->NFe().procNFe.nProt = QStringLiteral("135260000012345");
        nota->NFe().procNFe.cStat = 100;
        nota->NFe().procNFe.dhRecbto = QDateTime(QDate(2026, 3, 15), QTime(10, 30, 5));
    }
    ~Cenario() { danfe.SetVUZoNFe(nullptr); }

    // The benchmarks' 50-item sale, in production, to an identified
    // consumer, with the tax total and change the receipt prints.
    static void Preencher(TNFe &n)
    {
        using bench_fiscal::C;
        bench_fiscal::PreencherNFCe(n);
        n.Ide.cNF = 10293847;
        n.Ide.tpAmb = TVUZoTipoAmbiente::taProducao;
        n.Dest.CNPJCPF = QStringLiteral("52998224725");
        n.Dest.xNome = QStringLiteral("MARIA DA SILVA");
        n.Total.ICMSTot.vTotTrib = C("20.00");
        n.pag[0].vPag = C("150.00");
        n.pag.vTroco = C("25.00");
    }
};

Cenario *g_cenario = nullptr;

EscritasMedidas g_escritas;

void BM_DANFCe50ItensPDF(benchmark::State &state)
{
    Cenario &c = *g_cenario;
    g_escritas = EscritasMedidas();
    for (auto _ : state) {
        g_escritas.Inicio();
        c.nota->ImprimirPDF();
        g_escritas.Fim();
        if (!QFileInfo(c.danfe.ArquivoPDF()).isFile()) {
            state.SkipWithError("no PDF written");
            break;
        }
    }
    g_escritas.Informa(state);
}
BENCHMARK(BM_DANFCe50ItensPDF)->Unit(benchmark::kMillisecond);

// The part before the PDF writer: datasets filled and pages laid out.
void BM_DANFCe50ItensPaginas(benchmark::State &state)
{
    Cenario &c = *g_cenario;
    for (auto _ : state) {
        const pdv::print::RenderedDocument *paginas = c.danfe.PreparedReport();
        if (!paginas || paginas->pageCount() != 1) {
            state.SkipWithError("the receipt was not laid out on one page");
            break;
        }
    }
}
BENCHMARK(BM_DANFCe50ItensPaginas)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    IniciaBenchmark(argc, argv);
    PastaNoDisco();
    std::unique_ptr<Cenario> cenario;
    try {
        cenario = std::make_unique<Cenario>();
        g_cenario = cenario.get();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not build and sign the 50-item NFC-e: %s\n", e.what());
        return 1;
    }
    MedeDisco();
    Medianas medianas;
    benchmark::RunSpecifiedBenchmarks(&medianas);
    benchmark::Shutdown();
    cenario.reset();
    const bool dentro = InformaOrcamento("BM_DANFCe50ItensPDF", medianas, kOrcamentoMs * 1e6, "ms", MedidaTempo::Real,
                                         &g_escritas);
    InformaEscritas("BM_DANFCe50ItensPDF", g_escritas);
    return dentro ? 0 : 2;
}
