// Two stations of the shop, each the program started as main() starts it on
// one database of the shop's server, registering the boletos of the same
// 50 instalments at the same moment through the boleto module the start-up
// made: each boleto is registered by exactly one station, with a number of
// its own; the other station is told and leaves it out of its batch.
#include "cash_receivables/boletos/udmBoletos.h"
#include "core/data/Modulos.h"
#include "core/routines/Globais.h"
#include "tests/support/ProgramaNoServidor.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int kParcelas = 50;
constexpr int kPrimeira = 5000;

class BoletosServidor : public ProgramaNoServidor {
protected:
    BoletosServidor() : ProgramaNoServidor("PDV_BOLETOS_BANCO", "boletos") {}

    // This station's program started and its batch begun on the demo's bank
    // account (2, Itau), messages cleared.
    bool Inicia()
    {
        TFrmPadraoVidODo *janela = IniciaCaixa();
        EXPECT_NE(janela, nullptr) << Mensagens();
        EXPECT_TRUE(Modulo());
        if (!janela || !Modulo() || !DMBoletos->IniciaBoleta(2, 0))
            return false;
        prompt.limpa();
        return true;
    }
    static boletos::TDMBoletos *Modulo() { return dynamic_cast<boletos::TDMBoletos *>(DMBoletos); }
    // The boletos of the 50 instalments, from the last one when `doFim`
    // (the two stations meet halfway, each then reaching instalments the
    // other has just numbered): one line per instalment in the list's
    // order, "codigo:numero" for a boleto the station registered,
    // "codigo:-" for one it did not.
    QStringList Lote(bool doFim)
    {
        QStringList r;
        for (int k = 0; k < kParcelas; ++k) {
            const int i = doFim ? kParcelas - 1 - k : k;
            const int codigo = kPrimeira + i;
            const bool registrou = DMBoletos->InsereBoleto(codigo, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar);
            r << QStringLiteral("%1:%2").arg(codigo).arg(registrou ? Modulo()->ListaBoletos().last().NossoNumero
                                                                   : QStringLiteral("-"));
        }
        if (doFim)
            std::reverse(r.begin(), r.end());
        return r;
    }
};

// "codigo:numero" lines of a station's output.
QStringList Linhas(const QString &saida)
{
    QStringList r;
    const QRegularExpression linha(QStringLiteral("^LOTE (\\d+:[-0-9]+)$"), QRegularExpression::MultilineOption);
    for (auto it = linha.globalMatch(saida); it.hasNext();)
        r << it.next().captured(1);
    return r;
}

} // namespace

// The second station of the test below.
TEST_F(BoletosServidor, DISABLED_OutraEstacaoRegistra)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste "
                        "BoletosServidor.CadaBoletoRegistradoPorUmaSoEstacao";
    ASSERT_TRUE(Inicia());
    EsperaSinal();
    for (const QString &l : Lote(true))
        std::printf("LOTE %s\n", qPrintable(l));
    std::printf("MENSAGENS %s\n", Mensagens().c_str());
    std::fflush(stdout);
}

TEST_F(BoletosServidor, CadaBoletoRegistradoPorUmaSoEstacao)
{
    for (int i = 0; i < kParcelas; ++i)
        ExecutaNoServidor(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, "
                                         "VENCTO_CTR, VALOR_CTR, PARCELA_CTR, NUMDOCUMENTO_CTR, JUROS_ATRASO, MULTA_ATRASO, "
                                         "CODIGO_CONTA, NOSSO_NUMERO_BOLETO_PRE, CODIGO_FORMA_PAGAMENTO) VALUES (%1, 1, 1, "
                                         "CURRENT_DATE, 2, CURRENT_DATE + %2, 50, '%3', 'Venda 900', 3, 2, 2, '0', 8)")
                              .arg(kPrimeira + i)
                              .arg(30 * (i + 1))
                              .arg(i + 1));
    QProcess outra;
    ASSERT_TRUE(OutraEstacao(outra, QStringLiteral("BoletosServidor.DISABLED_OutraEstacaoRegistra")))
        << FimDaOutra(outra, 1000).toStdString();
    ASSERT_TRUE(Inicia());
    DaSinal();
    const QStringList deste = Lote(false);
    const QString saida = FimDaOutra(outra);
    const QStringList daOutra = Linhas(saida);
    ASSERT_EQ(daOutra.size(), kParcelas) << saida.toStdString();

    // Each instalment registered by exactly one station, with the number
    // stored on it; the other one told.
    QStringList duas, nenhuma, numeros;
    int avisos = 0;
    for (int i = 0; i < kParcelas; ++i) {
        const QString a = deste[i].section(QLatin1Char(':'), 1), b = daOutra[i].section(QLatin1Char(':'), 1);
        if (a != QLatin1String("-") && b != QLatin1String("-"))
            duas << deste[i] + QLatin1Char('|') + daOutra[i];
        else if (a == QLatin1String("-") && b == QLatin1String("-"))
            nenhuma << deste[i];
        else
            numeros << (a != QLatin1String("-") ? a : b);
        avisos += a == QLatin1String("-");
    }
    EXPECT_TRUE(duas.isEmpty()) << duas.size() << " de " << kParcelas << " registradas pelas duas: "
                                << duas.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(nenhuma.isEmpty()) << "por nenhuma: " << nenhuma.join(QLatin1Char(' ')).toStdString() << "\n"
                                   << Mensagens() << "\n" << saida.toStdString();
    numeros.removeDuplicates();
    EXPECT_EQ(numeros.size(), kParcelas - duas.size() - nenhuma.size());
    EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT COUNT(DISTINCT NOSSO_NUMERO_BOLETO_PRE) FROM CONTAS_RECEBER WHERE "
                                             "COD_CTR BETWEEN %1 AND %2")
                                  .arg(kPrimeira)
                                  .arg(kPrimeira + kParcelas - 1)),
              QString::number(kParcelas));
    // Each station's number is the one stored on the instalment.
    for (const QString &l : deste + daOutra)
        if (!l.endsWith(QLatin1String(":-")))
            EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT NOSSO_NUMERO_BOLETO_PRE FROM CONTAS_RECEBER WHERE COD_CTR = %1")
                                          .arg(l.section(QLatin1Char(':'), 0, 0))),
                      l.section(QLatin1Char(':'), 1))
                << l.toStdString();
    // The account gave 50 numbers, one per boleto.
    EXPECT_EQ(TextoNoServidor(QStringLiteral("SELECT VUZONOSSONUMEROPROXIMO FROM CONTAS_CORRENTE WHERE COD_CONTA = 2")),
              QStringLiteral("%1").arg(1 + kParcelas, 8, 10, QLatin1Char('0')));
    // This station's batch holds what it registered; each one it did not
    // register it was told about.
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).size(), avisos) << Mensagens();
}
