// The main window after a login on the demo database: labels, version,
// clock, pending NFC-e warning, register left open, menus and the three ways
// a command opens its screen, and the close.
#include "tests/core/test_inicio_apoio.h"

#include "core/routines/Telas.h"
#include "platform/base/DateUtils.h"
#include "platform/device/PortNames.h"
#include "scales/VUZoBAL.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Fixture for the window tests. A test first prepares what the login and the opening read (rows,
// the ini file, screen factories) and only then calls Abre(), since the checks right after it look
// at what the opening did with them.
class Principal : public InicioDemo {
protected:
    // Logs in as the administrator and shows the window. Null when the login gave no window, so
    // callers assert on the result before using it.
    TFrmPadraoVidODo *Abre()
    {
        TFrmPadraoVidODo *j = IniciaAdmin();
        if (j)
            j->show();
        return j;
    }
    // Two sales sent but not authorized, one authorized, one voided, one of
    // another company.
    void VendasNFCe()
    {
        // Rows 1 and 2 are the pending ones: a NULL and an empty protocol both count, and so do
        // both environments, 'H' and 'P'. Row 3 has a protocol, row 4 is voided and row 5 belongs
        // to company 2, so the warning must say 2.
        const char *linhas[] = {
            "INSERT INTO VENDAS (COD_VEN, COD_EMP, NFCE_NUM, NFCE_AMBIENTE, NFCE_PROTOCOLO, INUTILIZADA) VALUES (1, 1, 10, 'H', NULL, 'N')",
            "INSERT INTO VENDAS (COD_VEN, COD_EMP, NFCE_NUM, NFCE_AMBIENTE, NFCE_PROTOCOLO, INUTILIZADA) VALUES (2, 1, 11, 'P', '', 'N')",
            "INSERT INTO VENDAS (COD_VEN, COD_EMP, NFCE_NUM, NFCE_AMBIENTE, NFCE_PROTOCOLO, INUTILIZADA) VALUES (3, 1, 12, 'P', '135260000001', 'N')",
            "INSERT INTO VENDAS (COD_VEN, COD_EMP, NFCE_NUM, NFCE_AMBIENTE, NFCE_PROTOCOLO, INUTILIZADA) VALUES (4, 1, 13, 'P', NULL, 'S')",
            "INSERT INTO VENDAS (COD_VEN, COD_EMP, NFCE_NUM, NFCE_AMBIENTE, NFCE_PROTOCOLO, INUTILIZADA) VALUES (5, 2, 14, 'P', NULL, 'N')",
        };
        for (const char *l : linhas)
            Executa(QString::fromLatin1(l));
    }
    // A dialog that closes itself as soon as it is shown, recording its request.
    FabricaTela DialogoQueFecha(int *criados, PedidoTela *ultimo = nullptr)
    {
        // The pointers are copied into the factory, so the counter and the request they point at
        // must live as long as a command may still call it.
        return [criados, ultimo](QWidget *pai, const PedidoTela &p) -> QWidget * {
            ++*criados;
            // `ultimo` is optional; a test that only counts the openings leaves it null.
            if (ultimo)
                *ultimo = p;
            auto *d = new QDialog(pai);
            // A zero timer fires only once an event loop runs, so the dialog accepts itself inside
            // the loop of whoever waits on it; without it a modal command would hold the test for
            // good. With `d` as context, the timer dies with the dialog.
            QTimer::singleShot(0, d, &QDialog::accept);
            return d;
        };
    }
};

} // namespace

TEST_F(Principal, RotulosVersaoEStatusNaPrimeiraExibicao)
{
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->objectName(), "FrmPadraoVidODo");
    EXPECT_EQ(j->windowTitle(), "PDV-NFCE ZelkorSoft");
    EXPECT_TRUE(j->isVisible());
    EXPECT_EQ(j->Tag, 1);
    EXPECT_EQ(j->lblCaixa->text(), "001");
    EXPECT_EQ(j->lblidCaixa->text(), QString::number(iIdCaixa));
    EXPECT_EQ(j->TextoStatus(0), QString::fromUtf8("Usuário"));
    EXPECT_EQ(j->TextoStatus(1), "ADMIN");
    EXPECT_EQ(j->TextoStatus(2), "Empresa");
    EXPECT_EQ(j->TextoStatus(4), DateToStr(QDate::currentDate()));
    EXPECT_FALSE(j->TextoStatus(5).isEmpty());
    EXPECT_EQ(j->TextoStatus(6), QString::fromUtf8("Versão: ") + MontaVersao(DataArquivoPrograma()));
    EXPECT_TRUE(j->Timer1->isActive());
    EXPECT_EQ(j->Timer1->interval(), 1000);
    // The demo register is non-fiscal (99): the sale menu item hides, the
    // sale button stays for a cashier.
    EXPECT_EQ(iModeloDocumentoCaixa, 99);
    EXPECT_FALSE(j->M001->isVisible());
    EXPECT_TRUE(j->pnlM001->isVisible());
    EXPECT_EQ(sPortaBalanca, "COM1");
    EXPECT_EQ(iBaudBalanca, 9600);
    EXPECT_FALSE(j->MI_CADASTROS->menuAction()->isVisible());
    EXPECT_FALSE(j->btnNfceNaoAutorizadas->isVisible());
    EXPECT_FALSE(j->lblCertificado->isVisible());
}

// The register names its scale port "COM1"; the station's own settings
// (derereririv.ini [PortasSeriais]) say it is a USB adapter here, and the
// scale opens that node.
TEST_F(Principal, PortaDaBalancaVemDaConfiguracaoDaEstacao)
{
    // Written before Abre(), and truncated, so the station's settings are just these two sections
    // when the program starts.
    QFile f(home.path() + QStringLiteral("/derereririv.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[ConfiguracaoLocal]\r\nDEBUG=N\r\n[PortasSeriais]\r\nCOM1=/dev/serial/by-id/usb-balanca\r\n");
    f.close();
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    // The global keeps the register's name for the port; the change to the station's node happens
    // later, when the scale resolves that name.
    EXPECT_EQ(sPortaBalanca, "COM1");
    TVUZoBAL balanca;
    balanca.setPorta(sPortaBalanca);
    EXPECT_EQ(balanca.Device()->Dispositivo(), "/dev/serial/by-id/usb-balanca");
    // Ports the station does not name keep the default.
    EXPECT_EQ(portas::ResolverPorta(QStringLiteral("COM2")), "/dev/ttyS1");
    // The port map outlives the window and this test; left filled, COM1 would still lead to the
    // adapter in the tests that follow.
    portas::LimparMapa();
}

TEST(PrincipalVersao, TextoDaVersao)
{
    // The year loses 2000 (2024 gives 24), month and day take no leading zero, and the fixed
    // number is followed by three spaces that belong to the text.
    EXPECT_EQ(MontaVersao(QDate(2024, 5, 7)), "24.5.7.4795   ");
    EXPECT_EQ(MontaVersao(QDate(2026, 12, 31)), "26.12.31.4795   ");
    // A year not above 2000 is not reduced.
    EXPECT_EQ(MontaVersao(QDate(1999, 1, 2)), "1999.1.2.4795   ");
    // The boundary: 2000 itself stays whole, where a reduction would have given "0.1.2".
    EXPECT_EQ(MontaVersao(QDate(2000, 1, 2)), "2000.1.2.4795   ");
}

TEST_F(Principal, AvisoDeNFCeNaoAutorizadasAteAPrimeiraAba)
{
    // Inserted before the window opens, as the warning is expected at its first showing, without
    // waiting for a tick of the clock.
    VendasNFCe();
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(j->btnNfceNaoAutorizadas->isVisible());
    // The count stands in brackets and the caption ends in a space; the comparison is exact.
    EXPECT_EQ(j->btnNfceNaoAutorizadas->text(), QString::fromUtf8("NFC-e não autorizados [2] "));

    // The button opens the management screen with every date, once.
    int criados = 0;
    PedidoTela pedido;
    // This factory returns a plain widget and not a dialog, because the screen is to be placed in
    // a tab; it keeps the request so that the date option can be checked.
    RegistraTelaTeste(Telas::GerenciarNFCe, [&](QWidget *, const PedidoTela &p) -> QWidget * {
        ++criados;
        pedido = p;
        auto *w = new QWidget;
        w->setObjectName("frmGerenciarNFCe");
        return w;
    });
    QTest::mouseClick(j->btnNfceNaoAutorizadas, Qt::LeftButton);
    EXPECT_EQ(criados, 1);
    EXPECT_TRUE(pedido.campos.value("TodasAsDatas").toBool());
    EXPECT_FALSE(j->btnNfceNaoAutorizadas->isVisible());
    // It opens as a tab, once.
    ASSERT_EQ(j->MenuMdi2->subWindowList().size(), 1);
    EXPECT_EQ(j->MenuMdi2->subWindowList().first()->widget()->objectName(), "frmGerenciarNFCe");
    // Both handlers lead to the same screen. With its tab already open they must reuse it, so the
    // factory's count stays at 1.
    j->btnNfceNaoAutorizadasClick();
    j->btnGerenciarNFCeClick();
    EXPECT_EQ(criados, 1);
    // The warning stays off while the screen is open...
    j->AtualizaNFCeNaoAutorizadas();
    EXPECT_FALSE(j->btnNfceNaoAutorizadas->isVisible());
    // ...and the clock may show it again once it is closed.
    j->MenuMdi2->subWindowList().first()->close();
    // Closing a tab only posts its deletion, and the test does not go back to the event loop here.
    // Delivering the deferred deletes by hand empties the tab list before it is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(j->MenuMdi2->subWindowList().isEmpty());
    j->AtualizaNFCeNaoAutorizadas();
    EXPECT_TRUE(j->btnNfceNaoAutorizadas->isVisible());
    // Another child screen opened as a tab turns it off for good.
    QWidget *aba = new QWidget;
    j->AdicionaFormMenuMdi(aba);
    EXPECT_FALSE(j->btnNfceNaoAutorizadas->isVisible());
    // The tag is what makes it final: once it is 1, the refresh below leaves the button hidden
    // although the two sales are still pending. The management screen's own tab did not have that
    // effect, as the button came back after it closed.
    EXPECT_EQ(j->btnNfceNaoAutorizadasTag, 1);
    EXPECT_EQ(j->MenuMdi2->subWindowList().size(), 1);
    j->AtualizaNFCeNaoAutorizadas();
    EXPECT_FALSE(j->btnNfceNaoAutorizadas->isVisible());
}

TEST_F(Principal, RelogioAtualizaDataEHoraERestauraOTimer)
{
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    // Emptied first, so that a valid value afterwards can only come from this tick.
    dDataHoraAtual = QDateTime();
    j->Timer1Timer();
    EXPECT_TRUE(dDataHoraAtual.isValid());
    EXPECT_EQ(wAnoAtual, QDate::currentDate().year());
    // Compared with the time the tick stored and not with a new reading of the clock, which could
    // already be a second ahead.
    EXPECT_EQ(j->TextoStatus(5), TimeToStr(dDataHoraAtual));
    EXPECT_TRUE(j->Timer1->isActive());
    // A tick while the timer is stopped (the sale screen is open) leaves it stopped.
    j->Timer1->stop();
    // The handler is called directly, as a tick already on its way would be. It must restore the
    // timer to the state it found, and not simply start it at the end.
    j->Timer1Timer();
    EXPECT_FALSE(j->Timer1->isActive());
    // The counter wraps after sixty ticks.
    j->iContadorTimer = 59;
    j->Timer1Timer();
    EXPECT_EQ(j->iContadorTimer, 0);
}

TEST_F(Principal, CaixaAbertoOntemPeloMesmoUsuarioAbreOFechamento)
{
    const QDate ontem = QDate::currentDate().addDays(-1);
    // A period opened yesterday with no closing given, by user 1, the same user who logs in. That
    // match is what sends the start to the closing screen; the next test changes only the user.
    Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE) "
                           "VALUES (10, 1, 1, 1, '%1')")
                .arg(ontem.toString(Qt::ISODate)));
    int criados = 0, idNoFechamento = -1;
    PedidoTela pedido;
    RegistraTelaTeste(Telas::Fechamento, [&](QWidget *pai, const PedidoTela &p) -> QWidget * {
        ++criados;
        pedido = p;
        // Read inside the factory, since what matters is the period already selected when the
        // closing screen is created; later steps of the start may change the global.
        idNoFechamento = iIdCaixa;
        auto *d = new QDialog(pai);
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    });
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    // Nothing was triggered by the test: the closing screen was opened during the login or the
    // first showing.
    EXPECT_EQ(criados, 1);
    EXPECT_EQ(idNoFechamento, 10);
    // The closing receives the day the period was opened, as text, and not today's date.
    EXPECT_EQ(pedido.campos.value("sDataCaixaFechamento").toString(), DateToStr(ontem));
}

TEST_F(Principal, CaixaAbertoOntemPorOutroUsuarioSoAvisa)
{
    const QDate ontem = QDate::currentDate().addDays(-1);
    Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE) "
                           "VALUES (10, 1, 1, 2, '%1')")
                .arg(ontem.toString(Qt::ISODate)));
    int criados = 0;
    // Registered although it must not open: a wrong opening would be counted and would close
    // itself instead of blocking the test.
    RegistraTelaTeste(Telas::Fechamento, DialogoQueFecha(&criados));
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(criados, 0);
    // Looks for the message among those shown, so other warnings of the start do not matter. The
    // user appears as code and name, "[2-CAIXA]", the same text kept in sUsuarioCaixa.
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).contains(
        QString::fromUtf8("Este caixa esta aberto com o usuário [2-CAIXA]")));
    EXPECT_EQ(sUsuarioCaixa, "[2-CAIXA]");
}

TEST_F(Principal, UsuarioQueNaoECaixaNaoVeAsVendas)
{
    // Changed before the login, so that the window opens with the user already without the cashier
    // mark.
    Executa("UPDATE USUARIO SET OPERADOR_CAIXA = 'N' WHERE COD_USU = 1");
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    EXPECT_FALSE(j->pnlM001->isVisible());
    EXPECT_FALSE(j->M001->isVisible());
    // M014 is a submenu, so whether it shows is asked of its menu action. It stays for a user who
    // is no cashier; only the sale entries go.
    EXPECT_TRUE(j->M014->menuAction()->isVisible());
    // Closing the register: nothing at all for a non-cashier; opening: refused.
    prompt.limpa();
    j->L007->trigger();
    EXPECT_TRUE(prompt.registros().isEmpty());
    j->L001->trigger();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QString::fromUtf8("Operador não é Caixa")});
}

TEST_F(Principal, ArvoreDeMenus)
{
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    QStringList topo;
    // Name and caption are joined so that a single comparison checks order, names and texts of the
    // menu bar, and a missing or extra menu too.
    for (QAction *a : j->menuBar()->actions())
        topo << a->objectName() + "=" + a->text();
    EXPECT_EQ(topo, QStringList({"MI_CADASTROS=Cadastros", "AbreFechaCaixa1=Abre/Fecha Caixa", "M000=&Movimento",
                                 "EF1=TEF", QString::fromUtf8("NFCe1=NFC-e"), QString::fromUtf8("Opes1=Opções"),
                                 "Sair1=&Sair"}));
    struct Item {
        const char *nome, *legenda;
    };
    const Item itens[] = {
        {"MI_CAD_CLI_SIMP", "Cliente"}, {"MI_CAD_PRO_SIMP", "Produto"},
        {"AlteraodePreoporCodBarra1", "Alteração de Preço por Cod. Barra"}, {"L001", "&Abertura do Caixa"},
        {"L007", "&Fechamento do Caixa"}, {"L005", "Sangria/Suprimento de Valores"}, {"L013", "&Sangria"},
        {"L014", "Su&primento"}, {"C204", "Conferência de Caixa"}, {"M001", "&Vendas ECF"},
        {"M014", "&Restaurante"}, {"M015", "&Self-Service"}, {"M016", "&Mesas Fechamento"},
        {"M017", "Mesas Atendimento"}, {"M018", "Cozinha"}, {"MenuTEF1", "Menu TEF"},
        {"AdministraoTEF1", "Administração TEF"}, {"SituaoEnvio1", "Situação Envio"},
        {"chkNFCE_SIT_NORMAL", "Normal"}, {"chkNFCE_SIT_CONTINGENCIA", "Contigência"},
        {"chkNFCE_SIT_AUTOMATICO", "Automático"}, {"SelCli", "Informar CPF - Final da Venda"},
        {"SelCliFec", "Seleciona Cliente Fecha Mesa"}, {"AgrupaItensMesa1", "Agrupa Itens Mesa"},
        {"AbreGaveta1", "Abre Gaveta"}, {"AtualizaTabelaIBPT1", "Atualiza Tabela IBPT"},
        {"AtualizaPromoo1", "Atualiza Promoção"},
    };
    for (const Item &i : itens) {
        // Searched by object name at any depth, so the place in the tree is not checked. Submenus
        // such as M014 are found as well, because their menu action carries the same name.
        auto *a = j->findChild<QAction *>(QString::fromLatin1(i.nome));
        ASSERT_NE(a, nullptr) << i.nome;
        // Only a missing entry stops the test; a wrong caption is recorded and the loop goes on,
        // so one run lists them all.
        EXPECT_EQ(a->text(), QString::fromUtf8(i.legenda)) << i.nome;
    }
    EXPECT_FALSE(j->AdministraoTEF1->isVisible());
    EXPECT_FALSE(j->pnlM026->isVisible());
}

TEST_F(Principal, ComandosModalAbaENaoModal)
{
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);

    // An entry without its screen: a message, nothing opens.
    RegistraTelaTeste(Telas::AtualizaPromocao, nullptr);
    prompt.limpa();
    j->AtualizaPromoo1->trigger();
    // The whole list is compared, so exactly one message may appear, the one that names the
    // unavailable screen.
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{MensagemTelaIndisponivel(Telas::AtualizaPromocao)});

    // Modal: a new screen at every command, Tag 0.
    int modais = 0;
    PedidoTela pedido;
    // Any value but 0 would do: the 0 found after the command must then come from the request and
    // not from the default.
    pedido.tag = 9;
    RegistraTelaTeste(Telas::AtualizaPromocao, DialogoQueFecha(&modais, &pedido));
    j->AtualizaPromoo1->trigger();
    j->AtualizaPromoo1->trigger();
    EXPECT_EQ(modais, 2);
    EXPECT_EQ(pedido.tag, 0);

    // Tab: created once, shown again; it turns the pending-NFC-e warning off.
    j->MI_CADASTROS->menuAction()->setVisible(true);
    int abas = 0;
    RegistraTelaTeste(Telas::CadClienteSimplificado, [&](QWidget *, const PedidoTela &) -> QWidget * {
        ++abas;
        return new QWidget;
    });
    // The second trigger must bring back the tab made by the first, so one creation and one tab
    // remain.
    j->MI_CAD_CLI_SIMP->trigger();
    j->MI_CAD_CLI_SIMP->trigger();
    EXPECT_EQ(abas, 1);
    EXPECT_EQ(j->MenuMdi2->subWindowList().size(), 1);
    EXPECT_EQ(j->MenuMdi2->viewMode(), QMdiArea::TabbedView);
    EXPECT_EQ(j->btnNfceNaoAutorizadasTag, 1);
    // Closed by the user, it is created anew next time.
    j->MenuMdi2->subWindowList().first()->close();
    // As the tab is really gone only after its deferred delete, this must run before the next
    // command, or that could still find the old screen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    j->MI_CAD_CLI_SIMP->trigger();
    EXPECT_EQ(abas, 2);
    // Hidden menu: the command does nothing.
    j->MI_CADASTROS->menuAction()->setVisible(false);
    // trigger() fires without the menu being opened, so hiding the menu is not enough by itself;
    // the command must also do nothing, and the count stays at 2.
    j->MI_CAD_CLI_SIMP->trigger();
    EXPECT_EQ(abas, 2);

    // Non-modal window without a tab: created once and reused.
    int cozinhas = 0;
    // A QPointer turns null if the window is deleted, so the assert below also shows that the
    // second command did not destroy it.
    QPointer<QWidget> cozinha;
    RegistraTelaTeste(Telas::ControleDeCozinha, [&](QWidget *, const PedidoTela &) -> QWidget * {
        ++cozinhas;
        cozinha = new QWidget;
        return cozinha;
    });
    j->M018->trigger();
    j->M018->trigger();
    EXPECT_EQ(cozinhas, 1);
    ASSERT_TRUE(cozinha);
    EXPECT_TRUE(cozinha->isVisible());
    EXPECT_TRUE(cozinha->isWindow());
    // Neither a tab nor the test's end would dispose of this separate window, so it is deleted
    // here.
    delete cozinha.data();

    // TEF menu: only with the register's TEF mode 2 or 3; otherwise it says why.
    prompt.limpa();
    iTefModo = 1;
    j->MenuTEF1->trigger();
    // Asserted before the element is read, as indexing an empty list is not allowed.
    ASSERT_EQ(prompt.textos(PromptKind::Atencao).size(), 1);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao)[0].startsWith(QString::fromUtf8("O TEF não está ativo")));
    int tefs = 0;
    RegistraTelaTeste(Telas::TefDiscado, DialogoQueFecha(&tefs, &pedido));
    iTefModo = 3;
    j->MenuTEF1->trigger();
    EXPECT_EQ(tefs, 1);
    // `pedido` still held tag 0 from the modal command above, so the 1 comes from this request.
    EXPECT_EQ(pedido.tag, 1);

    // Register opening with a period already open.
    prompt.limpa();
    // Only the variable is set and no period is inserted, so the refusal rests on iIdCaixa being
    // other than zero.
    iIdCaixa = 7;
    j->L001->trigger();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QString::fromUtf8("Caixa já esta aberto")});
}

TEST_F(Principal, ModoDeEnvioEMarcasGuardadas)
{
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    struct Caso {
        QAction *item;
        const char *modo;
        int forma;
    };
    // The order matters. Contingency comes first so that the automatic mode has to bring the
    // emission form back from 8 to 0. Normal comes twice because a checkable item triggered again
    // would uncheck itself, and the current mode must stay marked.
    const Caso casos[] = {{j->chkNFCE_SIT_CONTINGENCIA, "C", 8},
                          {j->chkNFCE_SIT_AUTOMATICO, "A", 0},
                          {j->chkNFCE_SIT_NORMAL, "N", 0},
                          {j->chkNFCE_SIT_NORMAL, "N", 0}};
    for (const Caso &c : casos) {
        c.item->trigger();
        EXPECT_EQ(sFormaEnvioNFCe, QString::fromLatin1(c.modo));
        EXPECT_EQ(j->iFormaEmissaoNFCe, c.forma);
        // The three marks exclude one another: after each command only the item just triggered is
        // checked.
        for (QAction *a : {j->chkNFCE_SIT_NORMAL, j->chkNFCE_SIT_CONTINGENCIA, j->chkNFCE_SIT_AUTOMATICO})
            EXPECT_EQ(a->isChecked(), a == c.item) << a->objectName().toStdString();
    }

    EXPECT_FALSE(j->SelCli->isChecked());
    j->SelCli->trigger();
    EXPECT_TRUE(j->SelCli->isChecked());
    // Read from the file right after the trigger: the choice is saved at once and does not wait
    // for the window to close.
    EXPECT_EQ(LeValorIni("VidOdo.ini", "VENDAS", "SELCLI"), "S");
    j->SelCli->trigger();
    EXPECT_EQ(LeValorIni("VidOdo.ini", "VENDAS", "SELCLI"), "N");
    j->AgrupaItensMesa1->trigger();
    EXPECT_EQ(LeValorIni("Paf_Ecf.ini", "CONFIGURACOES", "AGRUPAR_ITENS"), "S");
}

TEST_F(Principal, FecharRegistraSaidaEDesligaDispositivos)
{
    Executa("UPDATE PARAMETROS SET EVENTO_SMS_FECHA_PAF = '62999990000' WHERE COD_EMP = 1");
    GatewaySmsTeste gateway;
    LigaGatewaySms(gateway);
    QStringList chamadas;
    // The device hooks are static and this one refers to a local list, so it must be removed
    // before the test ends.
    TFrmPadraoVidODo::FechaPorta = [&] { chamadas << "FechaPorta"; };
    TFrmPadraoVidODo::FinalizaLeitura = [&](int i) { chamadas << "FinalizaLeitura(" + QString::number(i) + ")"; };
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    ChamadasModulos().chamadas.clear();
    j->close();
    // Removed right after the close and ahead of the asserts below, which may leave the test early
    // and would otherwise leave hooks pointing at a dead list.
    TFrmPadraoVidODo::FechaPorta = nullptr;
    TFrmPadraoVidODo::FinalizaLeitura = nullptr;
    // The order is part of the check: the port is closed first, then the reader is ended with
    // index 0.
    EXPECT_EQ(chamadas, QStringList({"FechaPorta", "FinalizaLeitura(0)"}));
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM USUARIO_LOG WHERE EVENTO = 'Saiu' AND COD_USU = 1").toInt(), 1);
    QFile log(home.path() + QLatin1Char('/') + sArquivoLogOperacao);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("       Sair\r\n"));
    const QStringList sms = gateway.Mensagens();
    ASSERT_EQ(sms.size(), 1);
    // Only the number, the title and the start of the date line are compared, as the time that
    // follows changes at every run.
    EXPECT_TRUE(sms[0].contains("62999990000|Fechamento PAF-ECF\rDataHora: ")) << sms[0].toStdString();
}

TEST_F(Principal, SairNaoRodaOFechamentoDaJanela)
{
    int fechamentos = 0;
    TFrmPadraoVidODo::FechaPorta = [&] { ++fechamentos; };
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    j->Sair1->trigger();
    // Runs what follows the Sair command too, so that the checks cover the whole exit: neither the
    // port hook nor the 'Saiu' record may come from it. Both belong to closing the window, as the
    // test before shows.
    FinalizaPrograma();
    TFrmPadraoVidODo::FechaPorta = nullptr;
    EXPECT_EQ(fechamentos, 0);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM USUARIO_LOG WHERE EVENTO = 'Saiu'").toInt(), 0);
}

TEST_F(Principal, AtivacaoAtualizaOEstoqueUmaVezPorDia)
{
    EscreveIni(QStringLiteral("0")); // register and server apart: the refresh runs
    // Yesterday's date makes the stock refresh due; with today's date already stored, the check
    // below could not tell whether it ran.
    Executa(QStringLiteral("UPDATE PARAMETROS SET DATA_ATUALIZACAO_ESTOQUE = '%1' WHERE COD_EMP = 1")
                .arg(QDate::currentDate().addDays(-1).toString(Qt::ISODate)));
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(bOnline);
    // Called by hand so that the result does not depend on the window system activating the window
    // during the test.
    j->FormActivate();
    EXPECT_EQ(Valor("SELECT DATA_ATUALIZACAO_ESTOQUE FROM PARAMETROS WHERE COD_EMP = 1").toDate(), QDate::currentDate());
    // The progress bar must be hidden again once the refresh is over.
    EXPECT_FALSE(j->PBEstoque->isVisible());
}
