// A program killed (SIGKILL) at each step of a sale and its NFC-e, then
// started again the way the program starts: the sale completes with exactly
// one NFC-e, under the number and key it already had.
#include "apoio_venda.h"

#include "tests/core/test_inicio_apoio.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QProcess>

#include <csignal>
#include <unistd.h>

using namespace venda_teste;

namespace {


// The sale of the killed program: 3 items, a discount, cash with change.
void VendeAteAQueda(const QString &etapa)
{
    const auto morreEm = [&](const QString &e) {
        if (e == etapa)
            MorreAgora();
    };
    DefineObservadorEmissao(morreEm);
    const int venda = GravaVendaTresItens();
    morreEm(QStringLiteral("itens"));
    GravaFechamentoVenda(FechamentoTresItens(venda, MODELO_NFCE));
    morreEm(QStringLiteral("pagamentos"));
    FechaCupomFiscal(MODELO_NFCE);
}

} // namespace

// The program that is killed: runs only when the crash test starts it.
TEST(ProgramaInterrompido, Vende)
{
    const QString etapa = qEnvironmentVariable("PDV_QUEDA_ETAPA");
    if (etapa.isEmpty())
        GTEST_SKIP() << "processo filho: executado pelo teste de queda";
    ScriptedPromptService prompt;
    const std::unique_ptr<TDM> dm = AbreModuloInterrompido();
    if (qEnvironmentVariable("PDV_QUEDA_SERVICOS") == QLatin1String("programa")) {
        // What the start-up installs: the test that started it kills it.
        InstalaEmissaoNFCe();
    } else {
        auto autoridade = std::make_shared<AutoridadeTeste>(qEnvironmentVariable("PDV_HOME") + QStringLiteral("/sefaz"));
        if (etapa == QLatin1String("enviada"))
            autoridade->aoAutorizar = [] { MorreAgora(); }; // authorized, the answer never arrives
        DefineAutorizadorNFCe(autoridade);
        DefineImpressoraDANFCe(std::make_shared<ImpressoraTeste>());
    }
    VendeAteAQueda(etapa);
    FAIL() << "o programa não parou em " << etapa.toStdString();
}

class QuedaEmissao : public InicioDemo, public ::testing::WithParamInterface<const char *> {
protected:
    void SetUp() override
    {
        InicioDemo::SetUp();
        {
            auto c = base->connect();
            PreparaEmpresa(*c);
        }
        PreparaPastas(home.path(), false);
        // No connectivity probes over the network: the test address refuses at once.
        QFile ini(home.path() + QStringLiteral("/VidOdo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("[Servicos]\r\nTesteInternet=http://127.0.0.1:9/\r\n");
        ini.close();
        autoridade = std::make_shared<AutoridadeTeste>(home.path() + QStringLiteral("/sefaz"));
    }
    void TearDown() override
    {
        InicioDemo::TearDown();
        DefineAutorizadorNFCe(nullptr);
        DefineImpressoraDANFCe(nullptr);
        ConfiguraNFCeEmpresa = nullptr;
    }

    // Runs the sale in a program of its own, killed at `etapa`.
    void VendeEmOutroPrograma(const QString &etapa)
    {
        QProcess p;
        IniciaVendaInterrompida(p, etapa, base->path(), home.path(), false);
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitStatus(), QProcess::CrashExit) << p.readAll().toStdString();
    }

    // The program's own start-up, with the test's authority and printer.
    void ProgramaInstalado() override
    {
        DefineAutorizadorNFCe(autoridade);
        DefineImpressoraDANFCe(impressora);
    }
    TFrmPadraoVidODo *Reinicia() { return IniciaAdmin(); }

    std::shared_ptr<AutoridadeTeste> autoridade;
    std::shared_ptr<ImpressoraTeste> impressora = std::make_shared<ImpressoraTeste>();
};

TEST_P(QuedaEmissao, ReinicioCompletaAVendaComUmaSoNFCe)
{
    const QString etapa = QString::fromLatin1(GetParam());
    VendeEmOutroPrograma(etapa);
    const int venda = Valor("SELECT MAX(COD_VEN) FROM VENDAS").toInt();
    ASSERT_GT(venda, 0);
    const QVariant numero = Valor(QStringLiteral("SELECT NFCE_NUM FROM VENDAS WHERE COD_VEN = %1").arg(venda));
    const QString chave = Valor(QStringLiteral("SELECT NFCE_CHAVE FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toString();
    const QString etapaGravada = Valor(QStringLiteral("SELECT NFCE_ETAPA FROM VENDAS WHERE COD_VEN = %1").arg(venda)).toString();
    // Where the killed program left the sale.
    const QStringList ordem = {"itens",  "pagamentos", "numerada", "assinada", "pre-gravada",
                               "saindo", "enviada",    "autorizada-gravada"};
    const int passo = int(ordem.indexOf(etapa));
    // The number becomes durable with the signed document, in one commit:
    // a stop before it leaves no number behind (the next emission draws it again).
    EXPECT_EQ(!numero.isNull(), passo >= 4);
    EXPECT_EQ(!chave.isEmpty(), passo >= 4);
    // 'C' until the note is about to leave, 'E' from then on.
    EXPECT_EQ(etapaGravada, QStringList({"", "P", "P", "P", "C", "E", "E", "I"}).value(passo));
    EXPECT_EQ(autoridade->autorizadas().size(), passo >= 6 ? 1 : 0);

    ASSERT_NE(Reinicia(), nullptr);
    if (etapa == QLatin1String("itens")) {
        // The sale is still open: the cashier takes it up and closes it.
        EXPECT_TRUE(Valor(QStringLiteral("SELECT NFCE_ETAPA FROM VENDAS WHERE COD_VEN = %1").arg(venda)).isNull());
        EXPECT_TRUE(autoridade->chamadas.isEmpty());
        iModeloDocumento = MODELO_NFCE;
        iStatusInternet = 0;
        iCodVendaAtual = venda;
        ASSERT_TRUE(GravaFechamentoVenda(FechamentoTresItens(venda, MODELO_NFCE)));
        EXPECT_FALSE(FechaCupomFiscal(MODELO_NFCE));
    }

    // Exactly one NFC-e for the sale, authorized, stored and printed once.
    EXPECT_EQ(autoridade->autorizadas().size(), 1);
    const QString sql = QStringLiteral("SELECT NFCE_NUM || '|' || NFCE_CHAVE || '|' || NFCE_PROTOCOLO || '|' || "
                                       "NFCE_ETAPA || '|' || (SELECT COUNT(*) FROM MEIOS_PAGAMENTOS_ECF M WHERE "
                                       "M.COD_VEN = V.COD_VEN) FROM VENDAS V WHERE COD_VEN = %1");
    const QStringList final = Valor(sql.arg(venda)).toString().split('|');
    ASSERT_EQ(final.size(), 5) << Valor(sql.arg(venda)).toString().toStdString();
    EXPECT_FALSE(final[2].isEmpty());
    EXPECT_EQ(final[3], "F");
    EXPECT_EQ(final[4], "1");
    EXPECT_EQ(final[0], "1"); // no number was lost on the way
    EXPECT_EQ(Valor("SELECT NFCE_NUMERO FROM NFCE_NUMERACAO").toInt(), 1);
    if (!chave.isEmpty())
        EXPECT_EQ(final[1], chave); // and the key
    EXPECT_EQ(impressora->impressos, QStringList{final[1] + "|" + final[2] + "|1"});
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM VENDAS").toInt(), 1);
    // A document that was sent and authorized is asked for, never sent again.
    if (etapa == QLatin1String("enviada") || etapa == QLatin1String("autorizada-gravada"))
        EXPECT_EQ(autoridade->recebidas().size(), 1);
    for (const QString &r : autoridade->recebidas())
        EXPECT_TRUE(DocumentoValido(QStringLiteral("queda-") + etapa, lerArquivo(r), false));
    EXPECT_TRUE(prompt.registros().isEmpty()) << prompt.registros().value(0).texto.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Etapas, QuedaEmissao,
                         ::testing::Values("itens", "pagamentos", "numerada", "assinada", "pre-gravada", "saindo",
                                           "enviada", "autorizada-gravada"),
                         [](const ::testing::TestParamInfo<const char *> &i) {
                             QString n = QString::fromLatin1(i.param);
                             return n.remove(QLatin1Char('-')).toStdString();
                         });

// ---- The company choice of the start-up ----------------------------------------------

class InicioNFCe : public QuedaEmissao {};

TEST_F(InicioNFCe, EscolhaDaEmpresaConfiguraANFCeEAvisaOVencimentoDoCertificado)
{
    const TestCertificado vencendo =
        MakeTestCertificado(QStringLiteral("LOJA DEMO LTDA:12345678000195"), QStringLiteral("4321"), 0x77, 10);
    escritor_teste::gravarArquivo(home.path() + QStringLiteral("/Certificado/vencendo.pfx"), vencendo.pfx);
    Executa("UPDATE PARAMETROS SET CAMINHO_CERTIFICADO = 'vencendo.pfx', SENHA_CERTIFICADO = '4321', "
            "NFCE_FORMA_ENVIO = 'A'");
    TFrmPadraoVidODo *janela = Reinicia();
    ASSERT_NE(janela, nullptr);
    // Homologation: its picture only, and no management button.
    EXPECT_TRUE(janela->imgNFeHomologacao->isVisibleTo(janela));
    EXPECT_FALSE(janela->imgNFe->isVisibleTo(janela));
    EXPECT_FALSE(janela->pnlM026->isVisibleTo(janela));
    EXPECT_TRUE(janela->chkNFCE_SIT_AUTOMATICO->isChecked());
    EXPECT_FALSE(janela->chkNFCE_SIT_NORMAL->isChecked());
    EXPECT_EQ(sFormaEnvioNFCe, "A");
    const QDate vence = QDateTime::currentDateTime().addDays(10).date();
    EXPECT_EQ(janela->lblCertificado->text(), "Seu Certificado vence em [10] Dias\rVencimento do Certificado em " +
                                                   vence.toString("dd/MM/yyyy"));
    EXPECT_TRUE(janela->lblCertificado->isVisibleTo(janela));
    EXPECT_EQ(DM->NFCe().Configuracoes().WebServices().UF(), "GO");
}
