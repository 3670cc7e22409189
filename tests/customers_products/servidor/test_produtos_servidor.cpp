// Two stations of the shop registering products without a bar code on one
// database of the shop's server, back to back: every registration is
// stored, each with a code of its own that is also its bar code.
#include "core/data/Modulos.h"
#include "core/routines/Globais.h"
#include "customers_products/screens/Combos.h"
#include "customers_products/screens/UCadProdutoSimplificado.h"
#include "platform/ui/CurrencyEdit.h"
#include "tests/support/EstacaoNoServidor.h"

#include <QFile>
#include <QLineEdit>
#include <QThread>
#include <QToolButton>

namespace {

constexpr int kPorEstacao = 30;

// One station with the program's modules. The second station gets the
// database in PDV_PRODUTOS_BANCO and the start signal's file in
// PDV_PRODUTOS_SINAL.
class ProdutosServidor : public EstacaoNoServidor {
protected:
    ProdutosServidor() : EstacaoNoServidor("PDV_PRODUTOS_BANCO", "produtos") {}
    void SetUp() override
    {
        EstacaoNoServidor::SetUp();
        if (IsSkipped())
            return;
        CriaModulosPadrao();
        modulos = true;
        sNomeUsuario = QStringLiteral("ADMIN");
        dDataHoraAtual = QDateTime(QDate(2026, 3, 10), QTime(9, 30));
    }
    void TearDown() override
    {
        if (modulos)
            LiberaModulosPadrao();
        EstacaoNoServidor::TearDown();
    }
    int Inteiro(const QString &sql) const { return Texto(sql).toInt(); }

    // Registers `n` products named `prefixo` + number, without a bar code,
    // one right after the other on the quick registration screen; returns
    // the messages the station showed.
    QStringList Registra(const QString &prefixo, int n)
    {
        TFrmCadProdutoSimplificado f;
        f.show();
        for (int i = 1; i <= n; ++i) {
            f.BtnNovo->click();
            f.edtNome->setText(prefixo + QString::number(i));
            f.EdtValor->setValue(Currency::fromInt(i));
            PosicionaCombo(2, 4, f.cbxTributacao);
            f.BtnGravarClick();
        }
        return prompt.textos(PromptKind::Atencao);
    }

    bool modulos = false;
};

// Waits for the file to appear (the start signal of both stations).
void EsperaSinal(const QString &arquivo)
{
    for (int i = 0; i < 60000 && !QFile::exists(arquivo); ++i)
        QThread::msleep(1);
}

} // namespace

// The second station of the test below.
TEST_F(ProdutosServidor, DISABLED_OutraEstacaoRegistra)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste ProdutosServidor.DuasEstacoesRegistramTodosComCodigosDistintos";
    std::fputs("PRONTA\n", stdout);
    std::fflush(stdout);
    EsperaSinal(qEnvironmentVariable("PDV_PRODUTOS_SINAL"));
    const QStringList mensagens = Registra(QStringLiteral("ESTACAO B "), kPorEstacao);
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(QLatin1Char('|')).toStdString();
}

TEST_F(ProdutosServidor, DuasEstacoesRegistramTodosComCodigosDistintos)
{
    const int maior = Inteiro(QStringLiteral("SELECT MAX(COD_PRO) FROM PRODUTO"));
    QTemporaryDir pasta;
    const QString sinal = pasta.filePath(QStringLiteral("comecar"));
    QProcess outra;
    QProcessEnvironment ambiente;
    ambiente.insert(QStringLiteral("PDV_PRODUTOS_SINAL"), sinal);
    OutraEstacao(outra, QStringLiteral("ProdutosServidor.DISABLED_OutraEstacaoRegistra"), ambiente);
    ASSERT_TRUE(outra.waitForStarted());
    QByteArray saida;
    while (!saida.contains("PRONTA") && outra.state() != QProcess::NotRunning && outra.waitForReadyRead(60000))
        saida += outra.readAll();
    ASSERT_TRUE(saida.contains("PRONTA")) << saida.toStdString();
    QFile(sinal).open(QIODevice::WriteOnly);

    const QStringList mensagens = Registra(QStringLiteral("ESTACAO A "), kPorEstacao);
    ASSERT_TRUE(outra.waitForFinished(120000));
    saida += outra.readAll();
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(outra.exitCode(), 0) << saida.toStdString();

    // 60 of 60 stored, codes distinct, each product's code its bar code.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE NOME_PRO STARTING WITH 'ESTACAO A '")), 30);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE NOME_PRO STARTING WITH 'ESTACAO B '")), 30);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(DISTINCT COD_PRO) FROM PRODUTO WHERE COD_PRO > %1").arg(maior)), 60);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE COD_PRO > %1 AND CODIGO_BARRA_PRO = "
                                     "CAST(COD_PRO AS VARCHAR(20))")
                          .arg(maior)),
              60);
}
