// The sale path of an NFC-e: from a recorded sale of 50 items (the demo shop
// issuing NFC-e, in the embedded database) to its document filled,
// numbered, signed, schema-validated and stored as the sale's pending
// document, ready to send (PreparaNFCe, as the emission runs it; no
// network). Before each run the sale gets its number taken away again, so
// every run draws a new number as a new sale does. The path holds exactly
// one commit (number, key and signed document become durable together),
// and the signed file the component saves beside it is a copy that waits
// on no disk write. The database and files live beside the station's data
// folder, on its disk, and the path's synchronous writes are printed.
// Budget: 15 ms, wall clock. The summary prints the median against it; the
// exit code is 2 when it is over.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"

#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "fiscal/services/SslOpenSSL.h"
#include "platform/db/Script.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/UECF.h"
#include "tests/platform/xml/test_sign_certificado.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kItens = 50;
constexpr double kOrcamentoMs = 15.0;
// Synchronous writes of the emission with every page forced.
constexpr double kOrcamentoEscritas = 15;

TDM *g_dm = nullptr;

Currency V(const char *t)
{
    return *Currency::parse(QString::fromLatin1(t));
}

void Executa(const QString &sql)
{
    g_dm->IBDatabase.executeImmediate(sql);
}

// The demo shop issuing NFC-e (homologation, Goiás) with a throw-away
// certificate and the official schemas in its NFC-e folder, and one sale of
// 50 items recorded through the sale records.
void Prepara(const QString &pasta)
{
    const QString fonte = QStringLiteral(PDV_SOURCE_DIR);
    const QString banco = QDir(pasta).filePath(QStringLiteral("emissao.fdb"));
    pdv::db::createDatabaseFromScripts(banco, {fonte + QStringLiteral("/db/schema"), fonte + QStringLiteral("/db/demo")});
    qputenv("PDV_HOME", pasta.toLocal8Bit());
    QDir().mkpath(pasta + QStringLiteral("/ZelkorPaf"));
    const QString schemas = QStringLiteral(PDV_NFE_SCHEMAS_DIR "/PL_009_V4");
    if (!QFile::exists(schemas + QStringLiteral("/nfe_v4.00.xsd")))
        throw std::runtime_error(("schemas não encontrados em " + schemas).toStdString());
    QFile::link(schemas, pasta + QStringLiteral("/ZelkorPaf/Schemas"));
    const TestCertificado cert = MakeTestCertificado(QStringLiteral("LOJA DEMO LTDA:12345678000195"));
    QDir().mkpath(pasta + QStringLiteral("/Certificado"));
    QFile f(pasta + QStringLiteral("/Certificado/loja.pfx"));
    if (!f.open(QIODevice::WriteOnly) || f.write(cert.pfx) != cert.pfx.size())
        throw std::runtime_error("não gravou o certificado");
    f.close();

    TDFeSSLOpenSSL::Instalar();
    g_dm = new TDM;
    DM = g_dm;
    for (pdv::db::Database *b : {&g_dm->IBDatabase, &g_dm->IBDatabaseServer}) {
        b->setDatabaseName(banco);
        b->setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                      QStringLiteral("lc_ctype=WIN1252")});
        b->open();
    }
    Executa(QStringLiteral("UPDATE EMPRESA SET NFCE = 'S', CNPJ_EMP = '12.345.678/0001-95', CRT_EMP = 3"));
    Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'N', NFCE_AMBIENTE = 1, ESTADO_NFE = 'GO', "
                           "NFCE_ID_CSC_HOMOLOG = '1', NFCE_CSC_HOMOLOG = 'ABCDEF0123456789ABCDEF0123456789', "
                           "CAMINHO_CERTIFICADO = 'loja.pfx', SENHA_CERTIFICADO = '%1'")
                .arg(cert.password));
    iCodEmpresa = iCodCaixa = iCodUsuario = 1;
    iModeloDocumento = MODELO_NFCE;
    iStatusInternet = 0;
    bOnline = true;

}

// A sale of 50 items recorded through the sale records and closed, its
// NFC-e due.
int NovaVenda()
{
    const int venda = IniciaVenda(0, 0, 0, 1, 1, 1, 0, 0, QString());
    if (venda <= 0)
        throw std::runtime_error("a venda não foi aberta");
    Currency total;
    for (int i = 1; i <= kItens; ++i) {
        const Currency preco = Currency::fromRaw(10000 * (i % 9 + 1) + 900);
        if (!GravaItemVenda(venda, i, i, 1, 0, 0, Currency::fromInt(1 + i % 3), preco, Currency(), QStringLiteral("$"),
                            false, 0, 0, 0, 0, QString()))
            throw std::runtime_error("um item não foi gravado");
        total += Currency::fromInt(1 + i % 3) * preco;
    }
    FechamentoVenda fechamento;
    fechamento.iCodVenda = venda;
    fechamento.iModelo = MODELO_NFCE;
    fechamento.cDesconto = V("2.50");
    fechamento.cTotal = total - fechamento.cDesconto;
    fechamento.formas = {{2, V("100")}, {1, fechamento.cTotal - V("100")}};
    fechamento.meios = {{QStringLiteral("CARTAO DEBITO"), V("100")}, {QStringLiteral("DINHEIRO"), fechamento.cTotal - V("100")}};
    if (!GravaFechamentoVenda(fechamento))
        throw std::runtime_error("não gravou o fechamento da venda");
    return venda;
}

EscritasMedidas g_escritas;

void VendaGravadaAteNFCeProntaParaEnvio(benchmark::State &state)
{
    g_escritas = EscritasMedidas();
    g_escritas.Arquivo(g_dm->IBDatabase.databaseName());
    for (auto _ : state) {
        state.PauseTiming();
        int venda = 0;
        try {
            venda = NovaVenda();
        } catch (const std::exception &e) {
            state.SkipWithError(e.what());
            break;
        }
        state.ResumeTiming();
        g_escritas.Inicio();
        PreparoNFCe preparo;
        const bool pronta = PreparaNFCe(venda, preparo);
        g_escritas.Fim();
        if (!pronta) {
            state.SkipWithError("a NFC-e não ficou pronta (veja o log da venda)");
            break;
        }
        benchmark::DoNotOptimize(preparo);
    }
    g_escritas.Informa(state);
}

} // namespace

BENCHMARK(VendaGravadaAteNFCeProntaParaEnvio)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Messages of a failed emission need the widgets, never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    IniciaBenchmark(argc, argv);
    QTemporaryDir pasta(PastaNoDisco().filePath(QStringLiteral("emissao-XXXXXX")));
    try {
        Prepara(pasta.path());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not prepare the benchmark: %s\n", e.what());
        return 1;
    }
    MedeDisco();
    Medianas medianas;
    benchmark::RunSpecifiedBenchmarks(&medianas);
    benchmark::Shutdown();
    const bool dentro =
        InformaOrcamento("VendaGravadaAteNFCeProntaParaEnvio", medianas, kOrcamentoMs * 1e6, "ms",
                         MedidaTempo::Real, &g_escritas);
    InformaEscritas("VendaGravadaAteNFCeProntaParaEnvio", g_escritas);
    const bool escritas = InformaOrcamentoEscritas("VendaGravadaAteNFCeProntaParaEnvio", g_escritas, kOrcamentoEscritas);
    DM = nullptr;
    delete g_dm;
    return dentro && escritas ? 0 : 2;
}
