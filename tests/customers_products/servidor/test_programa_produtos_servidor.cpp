// Two stations of the shop, each the program started as main() starts it on
// one database of the shop's server, registering products without a bar
// code at the same moment on the registration the main menu opens (F5, F6):
// every product is stored, each with a code of its own that is its bar
// code, and neither cashier is shown a message. Both stations save the same
// numbers at once ("ESTACAO A 001" and "ESTACAO B 001"): each name brings a
// word of the name-word index that the other station writes too.
#include "customers_products/screens/Combos.h"
#include "customers_products/screens/UCadProdutoSimplificado.h"
#include "platform/ui/CurrencyEdit.h"
#include "tests/support/ProgramaNoServidor.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

constexpr int kCadastrosPorEstacao = 30;

class ProgramaProdutosServidor : public ProgramaNoServidor {
protected:
    ProgramaProdutosServidor() : ProgramaNoServidor("PDV_PROGRAMA_PRODUTOS_BANCO", "programa_produtos") {}

    // The program started and its product registration open from the menu.
    TFrmCadProdutoSimplificado *Abre()
    {
        TFrmPadraoVidODo *janela = IniciaAdmin();
        EXPECT_NE(janela, nullptr) << Mensagens();
        if (!janela)
            return nullptr;
        janela->MI_CAD_PRO_SIMPClick();
        EXPECT_FALSE(FrmCadProdutoSimplificado.isNull()) << Mensagens();
        return FrmCadProdutoSimplificado;
    }
    // Registers the station's products, one right after the other; the
    // messages shown.
    QStringList Registra(TFrmCadProdutoSimplificado *f, const QString &estacao)
    {
        prompt.limpa();
        for (int i = 1; i <= kCadastrosPorEstacao; ++i) {
            if (!f->BtnGravar->isEnabled())
                QTest::keyClick(f->EdtCodBarra, Qt::Key_F5);
            f->edtNome->setText(QStringLiteral("ESTACAO %1 %2").arg(estacao).arg(i, 3, 10, QLatin1Char('0')));
            f->EdtValor->setValue(Currency::fromInt(i));
            PosicionaCombo(2, 4, f->cbxTributacao);
            QTest::keyClick(f->EdtCodBarra, Qt::Key_F6);
        }
        return prompt.textos(PromptKind::Atencao);
    }
};

} // namespace

// The second station of the test below.
TEST_F(ProgramaProdutosServidor, DISABLED_OutraEstacaoRegistra)
{
    if (proprio)
        GTEST_SKIP() << "processo filho: só como processo do teste "
                        "ProgramaProdutosServidor.DuasEstacoesRegistramTodosSemMensagem";
    TFrmCadProdutoSimplificado *f = Abre();
    ASSERT_TRUE(f);
    EsperaSinal();
    const QStringList mensagens = Registra(f, QStringLiteral("B"));
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(QLatin1Char('|')).toStdString();
}

TEST_F(ProgramaProdutosServidor, DuasEstacoesRegistramTodosSemMensagem)
{
    ExecutaNoServidor(QStringLiteral("UPDATE PARAMETROS SET PDV_ATIVAR_GESTAO = 'S'"));
    const int maior = TextoNoServidor(QStringLiteral("SELECT MAX(COD_PRO) FROM PRODUTO")).toInt();
    QProcess outra;
    ASSERT_TRUE(OutraEstacao(outra, QStringLiteral("ProgramaProdutosServidor.DISABLED_OutraEstacaoRegistra")))
        << FimDaOutra(outra, 1000).toStdString();
    TFrmCadProdutoSimplificado *f = Abre();
    ASSERT_TRUE(f);
    DaSinal();
    const QStringList mensagens = Registra(f, QStringLiteral("A"));
    const QString saida = FimDaOutra(outra);
    EXPECT_TRUE(mensagens.isEmpty()) << mensagens.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(outra.exitCode(), 0) << saida.toStdString();

    // 60 of 60 stored, codes distinct, each product's code its bar code.
    const auto conta = [&](const QString &sql) { return TextoNoServidor(sql.arg(maior)).toInt(); };
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE COD_PRO > %1 AND NOME_PRO STARTING WITH "
                                   "'ESTACAO A '")),
              kCadastrosPorEstacao);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE COD_PRO > %1 AND NOME_PRO STARTING WITH "
                                   "'ESTACAO B '")),
              kCadastrosPorEstacao);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(DISTINCT COD_PRO) FROM PRODUTO WHERE COD_PRO > %1")), 2 * kCadastrosPorEstacao);
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(*) FROM PRODUTO WHERE COD_PRO > %1 AND CODIGO_BARRA_PRO = "
                                   "CAST(COD_PRO AS VARCHAR(20))")),
              2 * kCadastrosPorEstacao);
    // The look-up by name finds them: each one's words are in the index.
    EXPECT_EQ(conta(QStringLiteral("SELECT COUNT(DISTINCT COD_PRO) FROM PRODUTO_PALAVRAS WHERE COD_PRO > %1 AND "
                                   "PALAVRA = 'ESTACAO'")),
              2 * kCadastrosPorEstacao);
}
