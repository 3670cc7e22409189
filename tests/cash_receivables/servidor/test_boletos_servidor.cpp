// Two stations of the shop, each the program started as main() starts it on
// one database of the shop's server, making the boletos of the same
// instalments, with a remittance each, through the boleto module the
// start-up made. Round after round, either both open their batch before
// either numbers (one from the first instalment, the other from the last,
// so that they meet), or one opens its batch after the other numbered some,
// or after the other registered them all: each instalment gets one boleto,
// from the station that numbered it, and one registration in the
// remittances; the other station is told the number the instalment has and
// leaves it out of its batch. The account's remittance numbers go out only
// with a file, one after the other: a station left with nothing to send is
// told so and takes none.
#include "cash_receivables/boletos/udmBoletos.h"
#include "core/data/Modulos.h"
#include "core/routines/Globais.h"
#include "tests/cash_receivables/servidor/estacoes_remessas.h"
#include "tests/support/ProgramaNoServidor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRodadas = 8;
constexpr int kParcelas = 20;
// Instalments the first station numbers before the other opens its batch.
constexpr int kAntes = 5;
constexpr int kPrimeira = 5000;
const QString kAviso = QStringLiteral("Boleto da parcela [%1/1] não registrado: outra estação o registrou com o Nosso "
                                      "Número [%2]");

const QString kNadaAEnviar = QStringLiteral("Nenhum boleto neste lote: nada a enviar ao banco. Nenhum arquivo de "
                                            "remessa foi gerado.");

int Codigo(int rodada, int i) { return kPrimeira + 100 * rodada + i; }
// Odd rounds: both batches open before either numbers; even ones: the
// second opens after the first numbered kAntes. The last two: one station
// opens after the other registered every instalment (A first, then B).
enum class Vez { Juntas, Depois, DepoisDeA, DepoisDeB };
Vez VezDa(int rodada)
{
    if (rodada == kRodadas - 1)
        return Vez::DepoisDeA;
    if (rodada == kRodadas)
        return Vez::DepoisDeB;
    return rodada % 2 == 1 ? Vez::Juntas : Vez::Depois;
}
bool Juntas(int rodada) { return VezDa(rodada) == Vez::Juntas; }
const char *NomeDaVez(int rodada)
{
    switch (VezDa(rodada)) {
    case Vez::Juntas:
        return "juntas";
    case Vez::Depois:
        return "depois";
    case Vez::DepoisDeA:
        return "depois de A";
    case Vez::DepoisDeB:
        return "depois de B";
    }
    return "";
}

// What one station did in a round.
struct Estacao {
    QHash<int, QString> numeros; // instalment: number registered ("" when not)
    QStringList mensagens;
    QHash<int, QString> remetidos; // instalment: number in the remittance's registrations
    int repetidosNaRemessa = 0;
    int arquivo = 0; // the number of the remittance file written (0: none)
};

// This station's program started as a named station (Inicia), its boleto
// module (Modulo).
class BoletosServidor : public RemessasServidor {
protected:
    BoletosServidor() : RemessasServidor("PDV_BOLETOS_BANCO", "boletos") {}

    // One round of this station: its batch on the demo's account (2, Itau)
    // with a remittance, the instalments in the order given, the remittance
    // written; `aberto` runs once the batch is open, `apos(k)` after the
    // k-th instalment; the remittance asked for in any case, as a cashier
    // would. Lines "codigo:numero" ("-" when not registered), "MSG text",
    // "ARQUIVO n" (the remittance file's number) and "REMESSA codigo:numero"
    // of its registrations.
    QStringList Rodada(int rodada, bool doFim, const std::function<void()> &aberto, const std::function<void(int)> &apos)
    {
        prompt.limpa();
        QStringList r;
        if (!DMBoletos->IniciaBoleta(2, 0))
            return {QStringLiteral("MSG lote não iniciou")};
        const int remessa = DMBoletos->IniciaRemessa(2);
        aberto();
        int registrados = 0;
        for (int k = 0; k < kParcelas; ++k) {
            const int codigo = Codigo(rodada, doFim ? kParcelas - 1 - k : k);
            const bool ok = DMBoletos->InsereBoleto(codigo, 1, remessa, false, OcorrenciaBoleto::RemessaRegistrar);
            r << QStringLiteral("%1:%2").arg(codigo).arg(ok ? Modulo()->ListaBoletos().last().NossoNumero : QStringLiteral("-"));
            registrados += ok;
            apos(k + 1);
        }
        if (DMBoletos->GerarRemessa(remessa)) {
            r << QStringLiteral("ARQUIVO %1").arg(Modulo()->NumeroRemessa());
            QFile f(Modulo()->ArquivoRemessa());
            if (f.open(QIODevice::ReadOnly))
                for (const QByteArray &l : f.readAll().split('\n'))
                    if (l.startsWith('1')) // a title's line: its control "codigo/1" and number
                        r << QStringLiteral("REMESSA %1:%2")
                                 .arg(QString::fromLatin1(l.mid(37, 25)).trimmed().section(QLatin1Char('/'), 0, 0),
                                      QString::fromLatin1(l.mid(62, 8)));
        }
        // The other station may write this remittance into its own folder
        // first (it writes every earlier number before its own): said, and
        // no failure.
        for (const QString &m : prompt.textos(PromptKind::Atencao))
            if (m != QLatin1String("Remessa Gerada com SUCESSO.")
                && !m.startsWith(QStringLiteral("A remessa %1 foi gravada pela estação ").arg(Modulo()->NumeroRemessa())))
                r << QStringLiteral("MSG ") + m;
        return r;
    }

    static Estacao Le(const QStringList &linhas)
    {
        Estacao e;
        for (const QString &l : linhas) {
            if (l.startsWith(QLatin1String("MSG "))) {
                e.mensagens << l.mid(4);
            } else if (l.startsWith(QLatin1String("ARQUIVO "))) {
                e.arquivo = l.mid(8).toInt();
            } else if (l.startsWith(QLatin1String("REMESSA "))) {
                const int codigo = l.mid(8).section(QLatin1Char(':'), 0, 0).toInt();
                e.repetidosNaRemessa += e.remetidos.contains(codigo);
                e.remetidos.insert(codigo, l.section(QLatin1Char(':'), 1));
            } else {
                const QString n = l.section(QLatin1Char(':'), 1);
                e.numeros.insert(l.section(QLatin1Char(':'), 0, 0).toInt(), n == QLatin1String("-") ? QString() : n);
            }
        }
        return e;
    }

    // What went wrong in a round, one line per fault.
    QStringList Falhas(int rodada, const Estacao &a, const Estacao &b)
    {
        QStringList falhas;
        QStringList avisosA, avisosB;
        for (int i = 0; i < kParcelas; ++i) {
            const int codigo = Codigo(rodada, i);
            const QString gravado = TextoNoServidor(
                QStringLiteral("SELECT NOSSO_NUMERO_BOLETO_PRE FROM CONTAS_RECEBER WHERE COD_CTR = %1").arg(codigo));
            const QString estacao = TextoNoServidor(
                QStringLiteral("SELECT BOLETO_ESTACAO FROM CONTAS_RECEBER WHERE COD_CTR = %1").arg(codigo));
            const QString na = a.numeros.value(codigo), nb = b.numeros.value(codigo);
            if (na.isEmpty() == nb.isEmpty())
                falhas << QStringLiteral("%1 registrada por %2").arg(codigo).arg(na.isEmpty() ? "nenhuma" : "duas");
            const QString numero = na.isEmpty() ? nb : na;
            if (numero != gravado)
                falhas << QStringLiteral("%1: boleto %2, parcela %3").arg(codigo).arg(numero, gravado);
            if (estacao != (na.isEmpty() ? QStringLiteral("ESTACAO-B") : QStringLiteral("ESTACAO-A")))
                falhas << QStringLiteral("%1 numerada pela estação [%2]").arg(codigo).arg(estacao);
            (na.isEmpty() ? avisosA : avisosB) << kAviso.arg(codigo).arg(gravado);
            const int remessas = a.remetidos.contains(codigo) + b.remetidos.contains(codigo);
            if (remessas != 1 || a.remetidos.value(codigo, b.remetidos.value(codigo)) != gravado)
                falhas << QStringLiteral("%1 em %2 remessas").arg(codigo).arg(remessas);
        }
        // A station that registered nothing is told there is nothing to send.
        if (avisosA.size() == kParcelas)
            avisosA << kNadaAEnviar;
        if (avisosB.size() == kParcelas)
            avisosB << kNadaAEnviar;
        if ((a.arquivo > 0) != (avisosA.size() < kParcelas) || (b.arquivo > 0) != (avisosB.size() < kParcelas))
            falhas << QStringLiteral("arquivos de remessa: A %1, B %2").arg(a.arquivo).arg(b.arquivo);
        std::sort(avisosA.begin(), avisosA.end());
        std::sort(avisosB.begin(), avisosB.end());
        QStringList ma = a.mensagens, mb = b.mensagens;
        std::sort(ma.begin(), ma.end());
        std::sort(mb.begin(), mb.end());
        if (ma != avisosA)
            falhas << QStringLiteral("estação A disse: ") + ma.join(QLatin1Char('|'));
        if (mb != avisosB)
            falhas << QStringLiteral("estação B disse: ") + mb.join(QLatin1Char('|'));
        if (a.repetidosNaRemessa + b.repetidosNaRemessa > 0)
            falhas << QStringLiteral("parcela repetida numa remessa");
        return falhas;
    }
};

} // namespace

// The second station of the test below.
TEST_F(BoletosServidor, DISABLED_OutraEstacaoRegistra)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste "
                        "BoletosServidor.CadaParcelaUmBoletoNumaRemessa";
    ASSERT_TRUE(Inicia(QStringLiteral("ESTACAO-B")));
    EsperaSinal();
    for (int r = 1; r <= kRodadas; ++r) {
        ASSERT_TRUE(Espera(QStringLiteral("comeca%1").arg(r)));
        if (VezDa(r) == Vez::Depois || VezDa(r) == Vez::DepoisDeA) {
            ASSERT_TRUE(Espera(QStringLiteral("numerou%1").arg(r)));
        }
        const QStringList linhas = Rodada(
            r, Juntas(r),
            [&] {
                if (Juntas(r)) {
                    Marca(QStringLiteral("abriuB%1").arg(r));
                    Espera(QStringLiteral("abriuA%1").arg(r));
                }
            },
            [](int) {});
        for (const QString &l : linhas)
            std::printf("R%d %s\n", r, qPrintable(QString(l).replace(QLatin1Char('\r'), QLatin1Char(' '))));
        std::fflush(stdout);
        Marca(QStringLiteral("feita%1").arg(r));
    }
}

TEST_F(BoletosServidor, CadaParcelaUmBoletoNumaRemessa)
{
    // The shop's day (the test's clock is the shop's; the server's is the
    // machine's).
    const QDate hoje = QDate::currentDate();
    // Where the time went, said as it goes: a run that ctest stops at its
    // limit shows how far it came.
    QElapsedTimer relogio;
    relogio.start();
    for (int r = 1; r <= kRodadas; ++r)
        for (int i = 0; i < kParcelas; ++i)
            ExecutaNoServidor(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, "
                                             "VENCTO_CTR, VALOR_CTR, PARCELA_CTR, NUMDOCUMENTO_CTR, JUROS_ATRASO, "
                                             "MULTA_ATRASO, CODIGO_CONTA, NOSSO_NUMERO_BOLETO_PRE, CODIGO_FORMA_PAGAMENTO) "
                                             "VALUES (%1, 1, 1, '%2', 2, '%3', 50, '%4', 'Venda 900', 3, 2, 2, '0', 8)")
                                  .arg(Codigo(r, i))
                                  .arg(hoje.toString(Qt::ISODate), hoje.addDays(30 * (i + 1)).toString(Qt::ISODate))
                                  .arg(i + 1));
    std::printf("parcelas gravadas: %lld ms\n", relogio.elapsed());
    QProcess outra;
    ASSERT_TRUE(OutraEstacao(outra, QStringLiteral("BoletosServidor.DISABLED_OutraEstacaoRegistra")))
        << FimDaOutra(outra, 1000).toStdString();
    std::printf("outra estação pronta: %lld ms\n", relogio.elapsed());
    ASSERT_TRUE(Inicia(QStringLiteral("ESTACAO-A")));
    std::printf("estação A pronta: %lld ms\n", relogio.elapsed());
    std::fflush(stdout);
    DaSinal();
    QHash<int, QStringList> deste;
    for (int r = 1; r <= kRodadas; ++r) {
        Marca(QStringLiteral("comeca%1").arg(r));
        if (VezDa(r) == Vez::DepoisDeB) {
            ASSERT_TRUE(Espera(QStringLiteral("feita%1").arg(r)))
                << "a outra estação não terminou a rodada " << r << ":\n" << FimDaOutra(outra, 1000).toStdString();
        }
        deste[r] = Rodada(
            r, false,
            [&] {
                if (Juntas(r)) {
                    Marca(QStringLiteral("abriuA%1").arg(r));
                    Espera(QStringLiteral("abriuB%1").arg(r));
                }
            },
            [&](int k) {
                if ((VezDa(r) == Vez::Depois && k == kAntes) || (VezDa(r) == Vez::DepoisDeA && k == kParcelas))
                    Marca(QStringLiteral("numerou%1").arg(r));
            });
        ASSERT_TRUE(Espera(QStringLiteral("feita%1").arg(r)))
            << "a outra estação não terminou a rodada " << r << ":\n" << FimDaOutra(outra, 1000).toStdString();
        std::printf("rodada %d feita: %lld ms\n", r, relogio.elapsed());
        std::fflush(stdout);
    }
    const QString saida = FimDaOutra(outra);
    EXPECT_EQ(outra.exitCode(), 0) << saida.toStdString();

    std::printf("outra estação terminou: %lld ms\n", relogio.elapsed());
    int rodadasComFalha = 0;
    int vazias = 0;
    QStringList todas;
    QList<int> arquivos;
    for (int r = 1; r <= kRodadas; ++r) {
        QStringList daOutra;
        const QRegularExpression linha(QStringLiteral("^R%1 (.*)$").arg(r), QRegularExpression::MultilineOption);
        for (auto it = linha.globalMatch(saida); it.hasNext();)
            daOutra << it.next().captured(1);
        const Estacao a = Le(deste[r]), b = Le(daOutra);
        const QStringList falhas = Falhas(r, a, b);
        rodadasComFalha += !falhas.isEmpty();
        for (const QString &f : falhas)
            todas << QStringLiteral("rodada %1 (%2): %3").arg(r).arg(QString::fromLatin1(NomeDaVez(r)), f);
        for (const int n : {a.arquivo, b.arquivo})
            if (n > 0)
                arquivos << n;
            else
                ++vazias;
    }
    EXPECT_EQ(rodadasComFalha, 0) << rodadasComFalha << " de " << kRodadas << " rodadas com falha\n"
                                  << todas.join(QLatin1Char('\n')).toStdString() << "\n" << saida.toStdString();
    // The account gave one number per boleto, and its remittance numbers
    // one per file, each once and without a gap; at least the two stations
    // that found everything registered wrote none.
    EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT VUZONOSSONUMEROPROXIMO FROM CONTAS_CORRENTE WHERE COD_CONTA = 2")),
              QStringLiteral("%1").arg(1 + kRodadas * kParcelas, 8, 10, QLatin1Char('0')));
    std::sort(arquivos.begin(), arquivos.end());
    QList<int> sequencia;
    for (int n = 1; n <= int(arquivos.size()); ++n)
        sequencia << n;
    EXPECT_EQ(arquivos, sequencia);
    EXPECT_GE(vazias, 2);
    EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT VUZONUMEROARQUIVOREMESSA FROM CONTAS_CORRENTE WHERE COD_CONTA = 2")),
              QString::number(1 + arquivos.size()));
}
