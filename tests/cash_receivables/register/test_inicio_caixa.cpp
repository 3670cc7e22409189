// A register day through the program's own start-up: login, the main
// window's opening, withdrawal, closing and review commands, with the
// receipt printer written to a file.
#include "tests/support/ProgramaFixture.h"

#include "cash_receivables/register/FechamentoCaixa.h"
#include "cash_receivables/register/UAberturaCaixa.h"
#include "cash_receivables/register/UConsVendaCaixa.h"
#include "cash_receivables/register/UEntradaValores.h"
#include "cash_receivables/register/UFechamento.h"
#include "core/data/Impressora.h"
#include "platform/base/Win1252.h"
#include "platform/ui/CurrencyEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace {

class InicioCaixa : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        arquivo = home.filePath(QStringLiteral("recibo.bin"));
        // The register's receipt printer, mapped to a file as a station
        // maps a raw printer.
        Executa(QStringLiteral("UPDATE CAIXA SET NFCE_IMPRESSORA = 'RECIBO'"));
        GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("Impressoras"), QStringLiteral("RECIBO"),
                 QStringLiteral("file:") + arquivo);
        GravaIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("visualizarrelatorios"),
                 QStringLiteral("N"));
    }
    void TearDown() override
    {
        vigia.stop();
        ProgramaFixture::TearDown();
    }

    // Acts once on the first visible window of type T, when `pronta` says
    // its first show has run.
    template <typename T>
    void AoAbrir(std::function<bool(T *)> pronta, std::function<void(T *)> acao)
    {
        vigia.disconnect();
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [this, pronta, acao] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *t = qobject_cast<T *>(w);
                if (t && t->isVisible() && pronta(t)) {
                    vigia.stop();
                    acao(t);
                    return;
                }
            }
        });
        vigia.start();
    }
    QString Impresso() const
    {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? win1252::decode(f.readAll()) : QString();
    }

    QTimer vigia;
    QString arquivo;
};

TEST_F(InicioCaixa, OpeningWithdrawalClosingAndReviewFromTheMainWindow)
{
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_EQ(iIdCaixa, 0);

    // Opening with 150,00.
    AoAbrir<TFrmAberturaCaixa>([](TFrmAberturaCaixa *f) { return !f->EdtData->text().remove('/').trimmed().isEmpty(); },
                               [](TFrmAberturaCaixa *f) {
                                   f->EdtSuprimento->setText(QStringLiteral("150"));
                                   f->BtnOk->click();
                               });
    prompt.respondeSim(); // Deseja abrir o Caixa?
    prompt.respondeSim(); // Deseja Imprimir a Abertura de Caixa
    prompt.respondeSim(); // Confirma que foi feito a impressão?
    janela->L001Click();
    const int id = Valor(QStringLiteral("SELECT MAX(CODIGO) FROM ABRE_FECHA_CAIXA")).toInt();
    ASSERT_GT(id, 0) << prompt.textos(PromptKind::Atencao).join('\n').toStdString();
    EXPECT_EQ(iIdCaixa, id);
    EXPECT_EQ(janela->lblidCaixa->text(), QString::number(id));
    EXPECT_TRUE(Impresso().contains(QStringLiteral("Valor Suprimento: 150,00"))) << Impresso().toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(VALOR AS VARCHAR(20)) FROM SUPRIMENTOS_ECF WHERE TIPO_LANC = 'A'")).toString(),
              "150.00");

    // A withdrawal of 50,00.
    prompt.limpa();
    AoAbrir<TFrmEntradaValores>([](TFrmEntradaValores *) { return true; },
                                [](TFrmEntradaValores *f) {
                                    f->EdtValor->setText(QStringLiteral("50"));
                                    f->EdtMotivo->setText(QStringLiteral("deposito no banco"));
                                    f->BtnOk->click();
                                });
    prompt.respondeSim(); // Confirma SANGRIA ?
    janela->L013Click();
    EXPECT_EQ(Valor(QStringLiteral("SELECT VALOR || ' ' || MOTIVO || ' ' || COD_ID_CAIXA FROM SANGRIAS_ECF")).toString(),
              QStringLiteral("50.00 DEPOSITO NO BANCO %1").arg(id));
    EXPECT_TRUE(Impresso().contains(QStringLiteral("Valor Sangria: 50,00")));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Processo Concluído")});

    // The closing: 100,00 counted, 30,00 to the bank account, 20,00 of fund.
    prompt.limpa();
    AoAbrir<TFrmFechamento>([](TFrmFechamento *f) { return !f->edtFormas.isEmpty(); },
                            [](TFrmFechamento *f) {
                                f->DefineValorForma(1, Currency::fromInt(100));
                                f->cbxContas1->setCurrentIndex(f->cbxContas1->findData(2));
                                f->EdtValor1->setValue(Currency::fromInt(30));
                                f->edtVrFundoDeCaixa->setValue(Currency::fromInt(20));
                                f->BtnOk->click();
                            });
    prompt.respondeSim(); // Deseja fechar o Caixa?
    prompt.respondeSim(); // Confirma que foi feito a impressão?
    janela->L007Click();
    EXPECT_EQ(iIdCaixa, 0) << prompt.textos(PromptKind::Atencao).join('\n').toStdString();
    EXPECT_EQ(janela->lblidCaixa->text(), "0");
    EXPECT_FALSE(Valor(QStringLiteral("SELECT DATA_FECHA FROM ABRE_FECHA_CAIXA")).isNull());
    EXPECT_EQ(Valor(QStringLiteral("SELECT VALOR_LAN || ' ' || COD_CONTA FROM LANCAMENTOS_CONTAS_CORRENTE")).toString(),
              "30.00 2");
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM SANGRIAS_ECF")).toInt(), 3);
    EXPECT_TRUE(Impresso().contains(QStringLiteral("FECHAMENTO DE CAIXA")));
    EXPECT_TRUE(Impresso().contains(QStringLiteral("Transf(1). [[002] BANCO]")));

    // The review opens as a tab of the main window, on the operator's day.
    janela->C204Click();
    ASSERT_TRUE(FrmConsVendaCaixa);
    bool naAba = false;
    for (QMdiSubWindow *sw : janela->MenuMdi2->subWindowList())
        naAba = naAba || sw->widget() == FrmConsVendaCaixa.data();
    EXPECT_TRUE(naAba);
    EXPECT_EQ(FrmConsVendaCaixa->comboCaixa->currentText(), "01-CAIXA 01");
    ASSERT_TRUE(TFrmConsVendaCaixa::SelecionaCodigo(FrmConsVendaCaixa->comboOperador, 1));
    FrmConsVendaCaixa->comboIDCaixa->setCurrentIndex(FrmConsVendaCaixa->comboIDCaixa->findData(id));
    FrmConsVendaCaixa->btnCarregarClick();
    EXPECT_EQ(FrmConsVendaCaixa->Total(QStringLiteral("edtSuprimento"))->text(), "150,00");
    EXPECT_EQ(FrmConsVendaCaixa->Total(QStringLiteral("edtSangria"))->text(), "100,00");
    EXPECT_EQ(FrmConsVendaCaixa->Total(QStringLiteral("edtFechamento"))->text(), "20,00");
}

// The closing tells how many NFC-e of this register the authority has not
// authorized yet (contingency, or sent without an answer) before it asks,
// so the operator may send them first; authorized, voided, non-fiscal and
// other registers' receipts do not count.
TEST_F(InicioCaixa, FechamentoDizQuantasNFCeFaltamAutorizarAntesDaPergunta)
{
    Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                           "VALUES (61, 1, 1, 1, CURRENT_DATE, '00:00')"));
    const struct {
        int venda, caixa;
        const char *numero, *protocolo, *inutilizada;
    } vendas[] = {
        {101, 1, "1", "'152260000000001'", "'N'"}, // authorized
        {102, 1, "2", "NULL", "'N'"},               // contingency
        {103, 1, "3", "''", "'N'"},                 // sent, no answer kept
        {104, 1, "4", "NULL", "'S'"},               // number voided
        {105, 2, "5", "NULL", "'N'"},               // another register
        {106, 1, "NULL", "NULL", "'N'"},            // non-fiscal receipt
    };
    for (const auto &v : vendas)
        Executa(QStringLiteral("INSERT INTO VENDAS (COD_VEN, COD_EMP, COD_CAI, COD_USU, DATA_VEN, DATA_HORA_VEN, "
                               "CANCELADA_VEN, NFCE_NUM, NFCE_SERIE, NFCE_AMBIENTE, NFCE_PROTOCOLO, INUTILIZADA) "
                               "VALUES (%1, 1, %2, 1, CURRENT_DATE, CURRENT_TIMESTAMP, 0, %3, 1, 'H', %4, %5)")
                    .arg(v.venda)
                    .arg(v.caixa)
                    .arg(QString::fromLatin1(v.numero), QString::fromLatin1(v.protocolo),
                         QString::fromLatin1(v.inutilizada)));

    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    prompt.limpa();
    AoAbrir<TFrmFechamento>([](TFrmFechamento *f) { return !f->edtFormas.isEmpty(); },
                            [](TFrmFechamento *f) {
                                f->BtnOk->click();
                                f->reject();
                            });
    prompt.respondeNao(); // Deseja fechar o Caixa?
    janela->L007Click();
    // Told first, then asked; answered No, the period stays open.
    QStringList dito;
    for (const PromptRequest &r : prompt.registros())
        dito << r.texto;
    EXPECT_EQ(dito, (QStringList{QString::fromUtf8("Existem 2 NFC-e deste caixa ainda não autorizadas pela SEFAZ (em "
                                                   "contingência ou não enviada).\rEnvie pelo Gerenciar NFC-e (Ctrl+G) "
                                                   "na tela principal."),
                                 QStringLiteral("Deseja fechar o Caixa?")}));
    EXPECT_TRUE(Valor(QStringLiteral("SELECT DATA_FECHA FROM ABRE_FECHA_CAIXA WHERE CODIGO = 61")).isNull());

    // With none left, the closing asks at once.
    Executa(QStringLiteral("UPDATE VENDAS SET NFCE_PROTOCOLO = '152260000000009' WHERE COD_VEN IN (102, 103)"));
    prompt.limpa();
    AoAbrir<TFrmFechamento>([](TFrmFechamento *f) { return !f->edtFormas.isEmpty(); },
                            [](TFrmFechamento *f) {
                                f->BtnOk->click();
                                f->reject();
                            });
    prompt.respondeNao();
    janela->L007Click();
    EXPECT_EQ(prompt.registros().size(), 1) << Mensagens();
    EXPECT_EQ(caixa::AvisoNFCeNaoAutorizadas(1).left(48), QString::fromUtf8("Existe 1 NFC-e deste caixa ainda não autorizada "));
}

} // namespace
