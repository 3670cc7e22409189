// The boleto module the program creates at start-up, on the demo shop's
// bank account.
#include "tests/support/ProgramaFixture.h"

#include "cash_receivables/boletos/CodigoBarras.h"
#include "cash_receivables/boletos/udmBoletos.h"
#include "reports_messaging/UEnviarRelatorioReport.h"

class BoletosPrograma : public ProgramaFixture {};

TEST_F(BoletosPrograma, ModuloDeBoletosDoProgramaEmiteNaContaDaLoja)
{
    ASSERT_NE(IniciaCaixa(), nullptr) << Mensagens();
    auto *modulo = dynamic_cast<boletos::TDMBoletos *>(DMBoletos);
    ASSERT_NE(modulo, nullptr);
    // The boleto payment form's account.
    const int conta = Valor(QStringLiteral("SELECT CODIGO_CONTA_BOLETO FROM FORMAS_PAGAMENTO WHERE TIPO = 'BO'")).toInt();
    ASSERT_GT(conta, 0);
    Executa(QStringLiteral("INSERT INTO CONTAS_RECEBER (COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_CLI, VENCTO_CTR, "
                           "VALOR_CTR, PARCELA_CTR, JUROS_ATRASO, MULTA_ATRASO, CODIGO_CONTA) VALUES (5001, 1, 1, "
                           "'2026-03-10', 2, '2026-04-10', 120.50, '1', 3, 2, %1)")
                .arg(conta));
    ASSERT_TRUE(DMBoletos->IniciaBoleta(conta, 0)) << Mensagens();
    ASSERT_TRUE(DMBoletos->InsereBoleto(5001, 1, 0, false, OcorrenciaBoleto::RemessaRegistrar)) << Mensagens();
    EXPECT_EQ(Valor(QStringLiteral("SELECT NOSSO_NUMERO_BOLETO_PRE FROM CONTAS_RECEBER WHERE COD_CTR = 5001")).toString(),
              QStringLiteral("00000001"));
    const QString codigo =
        Valor(QStringLiteral("SELECT BOLETO_CODIGO_BARRA FROM CONTAS_RECEBER WHERE COD_CTR = 5001")).toString();
    EXPECT_TRUE(boletos::CodigoBarrasValido(codigo));
    EXPECT_EQ(codigo.left(3), QStringLiteral("341"));
    // The PDF goes to the program folder's temp folder, beside the reports.
    const QString pdf = DMBoletos->GerarPdfBoletos();
    EXPECT_EQ(QFileInfo(pdf).dir().dirName().toLower(), QStringLiteral("temp")) << pdf.toStdString();
    EXPECT_EQ(QFileInfo(pdf).dir().absolutePath(), TEnviarRelatorioReport::PastaTemp());
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(QStringLiteral("Boleto_")));
    EXPECT_TRUE(QFileInfo::exists(pdf));
    EXPECT_EQ(modulo->LayoutImpressaoAtual(), boletos::LayoutImpressao::Padrao);
}
