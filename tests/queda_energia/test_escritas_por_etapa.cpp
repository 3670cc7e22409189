// The disk writes of each step of a sale, recorded where the program makes
// them: the program started as main() starts it, the sale screen opened from
// the main window, items typed with Enter, F5, the closing confirmed with
// PageDown, the NFC-e issued as the demo issues it (the authority out of
// reach: offline contingency), every page write of the station's file
// recorded (bench/EscritasSincronas.h) and cut at each step. Each page
// written forced is one wait on the disk for the cashier. On a file of the
// pages a new one gets (4096 bytes) and on one of 8192, as a shop's file made
// before has it until it is converted.
#include "tests/sale/apoio_programa.h"

#include "bench/EscritasSincronas.h"
#include "bench/ProgramaBench.h"
#include "platform/db/Database.h"
#include "tests/support/TelaFechamento.h"

#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using namespace venda_teste;
namespace es = escritas_sincronas;

namespace {

// The steps of a sale, in order, each from its mark to the next one.
const char *const kItem = "item";
const char *const kPrimeiroItem = "primeiro item (abre a venda)";
const char *const kF5 = "F5 (abre o fechamento)";
const char *const kConfirmacao = "confirmação (PageDown) até a venda gravada";
const char *const kEmissao = "venda gravada até a NFC-e pronta para enviar";
const char *const kEnvio = "envio sem resposta e a mensagem de contingência";
const char *const kContingencia = "contingência gravada, impressa e concluída";

struct Marca {
    QString etapa;
    size_t evento = 0;
};

// A gbak run on the engine of the test's lock folder; its output when it failed.
QString Gbak(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("gbak"),
            QStringList{QStringLiteral("-user"), QStringLiteral("SYSDBA"), QStringLiteral("-password"),
                        QStringLiteral("masterkey")} +
                args);
    if (!p.waitForFinished(120000))
        return QStringLiteral("gbak não terminou");
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString() : QString::fromLocal8Bit(p.readAll());
}

class EscritasPorEtapa : public NFCeNoPrograma, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        NFCeNoPrograma::SetUp();
        ASSERT_TRUE(es::Ativa()) << "o gravador de escritas não é o que o processo chama";
        // The file in the page size of the case: a backup restored in it.
        if (Valor(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).toInt() != GetParam()) {
            const QString copia = home.filePath(QStringLiteral("copia.fbk")), nova = home.filePath(QStringLiteral("nova.fdb"));
            ASSERT_EQ(Gbak({QStringLiteral("-b"), base->path(), copia}), QString());
            ASSERT_EQ(Gbak({QStringLiteral("-c"), QStringLiteral("-page_size"), QString::number(GetParam()), copia, nova}),
                      QString());
            ASSERT_TRUE(QFile::remove(base->path()) && QFile::rename(nova, base->path()));
        }
        ASSERT_EQ(Valor(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).toInt(), GetParam());
        // As the demo shop: every receipt an NFC-e, sent automatically, the
        // authority out of reach.
        Executa(QStringLiteral("UPDATE CAIXA SET ST = 1 WHERE COD_CAI = 1"));
        Executa(QStringLiteral("UPDATE PARAMETROS SET NFCE_FORMA_ENVIO = 'A'"));
        AutoridadeForaDoAr();
        DefineObservadorEmissao([this](const QString &etapa) {
            if (etapa == QLatin1String("fechamento-gravado"))
                Marca_(kEmissao);
            else if (etapa == QLatin1String("pre-gravada"))
                Marca_(kEnvio);
            else if (etapa == QLatin1String("contingencia-gravada"))
                Marca_(kContingencia);
        });
    }
    void TearDown() override
    {
        DefineObservadorEmissao(nullptr);
        es::ParaGravacao();
        NFCeNoPrograma::TearDown();
    }

    void Marca_(const char *etapa) { marcas.push_back({QString::fromUtf8(etapa), es::Eventos().size()}); }

    // `vendas` sales of `itens` items each, sold and closed on the sale
    // screen opened from the main window; each closing marked by `venda`.
    void Vende(TFrmPadraoVidODo *janela, int vendas, int itens)
    {
        const QStringList codigos = {QStringLiteral("7891234000071"), QStringLiteral("7891234000149")};
        QTimer::singleShot(0, [&] {
            QPointer<TFrmVendasCaixa> t = FrmVendasCaixa.data();
            ASSERT_TRUE(t);
            t->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(t));
            t->edtCodBarra->setFocus(Qt::OtherFocusReason);
            for (int v = 0; v < vendas; ++v) {
                inicioVenda.push_back(marcas.size());
                for (int i = 0; i < itens; ++i) {
                    Marca_(i == 0 ? kPrimeiroItem : kItem);
                    QTest::keyClicks(t->edtCodBarra, codigos[i % codigos.size()]);
                    QTest::keyClick(t->edtCodBarra, Qt::Key_Return);
                }
                Marca_(kF5);
                // The whole amount on the sale's own form (cash): confirmed.
                QTimer::singleShot(0, [&] {
                    QPointer<TFrmFechaVenda> f = FrmFechaVenda.data();
                    ASSERT_TRUE(f);
                    Marca_(kConfirmacao);
                    f->activateWindow();
                    f->DBGridFormas->setFocus(Qt::OtherFocusReason);
                    QApplication::processEvents();
                    QTest::keyClick(f->DBGridFormas, Qt::Key_PageDown);
                    if (f && f->isVisible()) {
                        ADD_FAILURE() << "o fechamento não fechou: " << Mensagens();
                        f->close();
                    }
                });
                QTest::keyClick(t->edtCodBarra, Qt::Key_F5);
                Marca_("fim");
            }
            QTest::keyClick(t->edtCodBarra, Qt::Key_Escape);
            if (t && t->isVisible())
                t->done(QDialog::Rejected);
        });
        janela->btnEcf->click();
        inicioVenda.push_back(marcas.size());
    }

    // Page writes of each step of sale `v` (0 the first), by step.
    std::map<QString, std::vector<long>> Escritas(const std::vector<es::Evento> &eventos, size_t v) const
    {
        // PDV_ETAPAS_PAGINAS=1: each step's writes on stdout, by page type
        // (1 header, 3 commit mark, 5 data, 7 index, 8 blob...) and number.
        static const bool lista = qEnvironmentVariableIntValue("PDV_ETAPAS_PAGINAS") == 1;
        std::map<QString, std::vector<long>> r;
        for (size_t m = inicioVenda[v]; m + 1 < inicioVenda[v + 1] && m + 1 < marcas.size(); ++m) {
            long n = 0;
            QString paginas;
            for (size_t e = marcas[m].evento; e < marcas[m + 1].evento && e < eventos.size(); ++e) {
                if (eventos[e].tipo != es::Evento::Tipo::Escrita)
                    continue;
                ++n;
                if (lista)
                    paginas += QStringLiteral(" %1/%2%3")
                                   .arg(eventos[e].tipoPagina)
                                   .arg(eventos[e].tamanho ? eventos[e].posicao / eventos[e].tamanho : -1)
                                   .arg(eventos[e].doFio ? QString() : QStringLiteral("*"));
            }
            if (lista)
                std::printf("  %s:%s\n", qPrintable(marcas[m].etapa), qPrintable(paginas));
            r[marcas[m].etapa].push_back(n);
        }
        return r;
    }

    std::vector<Marca> marcas;
    std::vector<size_t> inicioVenda;
};

double Media(const std::vector<long> &v)
{
    double s = 0;
    for (long n : v)
        s += double(n);
    return v.empty() ? 0 : s / double(v.size());
}

long Mediana(std::vector<long> v)
{
    if (v.empty())
        return -1;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

} // namespace

// The first sales on a new file, then sales that find the file as a day of
// sales leaves it: an item, the closing (F5 to the stored sale) and the
// NFC-e ready to send usually write 4, 8 and at most 15 pages, and the
// closing screen's opening none.
TEST_P(EscritasPorEtapa, CadaEtapaDaVendaDentroDoOrcamento)
{
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    // The cashier opens the register for the day, as at the checkout.
    ASSERT_NO_THROW(bench_programa::AbreCaixa(*janela, prompt)) << Mensagens();
    // The first two sales find the file new: the first balance row of the
    // customer, the first block of payment-means codes, the first pages of
    // the day's tables, the clean-up of what the register's opening left.
    constexpr int kVendas = 7, kItens = 4, kPrimeiras = 2;
    ASSERT_TRUE(es::GravaArquivo(QFile::encodeName(base->path()).constData()));
    Vende(janela, kVendas, kItens);
    es::ParaGravacao();
    const std::vector<es::Evento> eventos = es::Eventos();
    ASSERT_EQ(inicioVenda.size(), size_t(kVendas + 1)) << Mensagens();

    std::map<QString, std::vector<long>> depois;
    for (int v = 0; v < kVendas; ++v) {
        const auto etapas = Escritas(eventos, size_t(v));
        QString linha = QStringLiteral("páginas de %1, venda %2:").arg(GetParam()).arg(v + 1);
        for (const char *e : {kPrimeiroItem, kItem, kF5, kConfirmacao, kEmissao, kEnvio, kContingencia}) {
            const auto it = etapas.find(QString::fromUtf8(e));
            if (it == etapas.end())
                continue;
            linha += QStringLiteral(" %1 %2;").arg(QString::fromUtf8(e)).arg(Media(it->second), 0, 'f', 1);
            if (v >= kPrimeiras)
                depois[it->first].insert(depois[it->first].end(), it->second.begin(), it->second.end());
        }
        std::printf("%s\n", qPrintable(linha));
    }
    for (const char *e : {kEmissao, kEnvio, kContingencia})
        EXPECT_EQ(depois[QString::fromUtf8(e)].size(), size_t(kVendas - kPrimeiras)) << e << ": " << Mensagens();

    // What a sale writes at each step, now and then a page more (a table's
    // new page, the clean-up of earlier sales' old versions): the average
    // over a thousand sales is the benchmarks' (bench/), the step's own
    // writes are the usual ones.
    EXPECT_LE(Mediana(depois[QString::fromUtf8(kItem)]), 4);
    // The closing screen's opening only reads (the customer's balance among it).
    EXPECT_EQ(Mediana(depois[QString::fromUtf8(kF5)]), 0);
    std::vector<long> fechamento;
    for (size_t i = 0; i < depois[QString::fromUtf8(kF5)].size(); ++i)
        fechamento.push_back(depois[QString::fromUtf8(kF5)][i] + depois[QString::fromUtf8(kConfirmacao)].at(i));
    EXPECT_LE(Mediana(fechamento), 8);
    // The document kept compressed takes one page of either size here.
    EXPECT_LE(Mediana(depois[QString::fromUtf8(kEmissao)]), 15);
}

INSTANTIATE_TEST_SUITE_P(Pagina, EscritasPorEtapa, ::testing::Values(4096, 8192),
                         [](const ::testing::TestParamInfo<int> &i) { return std::to_string(i.param); });

// A read-write run started and ended with nothing run in it (a step that
// found nothing to do) writes no page; the first statement starts it on the
// engine, and what it writes is committed as before.
TEST(TransacaoSemComando, NaoEscreveNada)
{
    ASSERT_TRUE(es::Ativa());
    pdv::test::TempDatabase temp;
    auto d = temp.connect();
    d->executeImmediate("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)");
    pdv::db::Transaction tr(d.get());
    const auto escritas = [&](const std::function<void()> &passo) {
        EXPECT_TRUE(es::GravaArquivo(QFile::encodeName(temp.path()).constData()));
        passo();
        es::ParaGravacao();
        long n = 0;
        for (const es::Evento &e : es::Eventos())
            n += e.tipo == es::Evento::Tipo::Escrita;
        return n;
    };
    EXPECT_EQ(escritas([&] {
                  for (int i = 0; i < 3; ++i) {
                      tr.startTransaction();
                      EXPECT_TRUE(tr.inTransaction());
                      tr.commit();
                      EXPECT_FALSE(tr.inTransaction());
                  }
                  tr.startTransaction();
                  tr.rollback();
              }),
              0);
    EXPECT_GT(escritas([&] {
                  tr.startTransaction();
                  pdv::db::Query q(d.get(), &tr);
                  q.setSQL("INSERT INTO T (ID) VALUES (1)");
                  q.execSQL();
                  tr.commit();
              }),
              0);
    pdv::db::Transaction leitura(d.get());
    pdv::db::Query q(d.get(), &leitura);
    q.setSQL("SELECT COUNT(*) FROM T");
    q.open();
    EXPECT_EQ(q.field(0).asInteger(), 1);
}
