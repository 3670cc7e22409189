// The program at a real checkout: the login's colours stay on the login, the
// main window fits a 1024x768 screen, the keyboard alone is enough, start-up
// failures say what is wrong and end the run with an error status, menu
// options and commands say why they did nothing.
#include "tests/core/test_inicio_apoio.h"
#include "tests/support/JanelaMostrada.h"
#include "tests/support/OutroUsuario.h"

#include "core/routines/FalhaPartida.h"
#include "core/routines/Mensagens.h"
#include "core/screens/FrmAtencao.h"
#include "core/screens/UAlterarSenha.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QMdiArea>
#include <QProcess>
#include <QSignalSpy>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the program's start-up, login and main window on the demo station and checks what a cashier
// sees and can do with the keyboard. Most tests open the main window through Abre() or act inside
// the login through a callback given to Inicia(), then read widgets and the messages collected by
// the prompt. The start-up failures are provoked with real obstacles: a database held by another
// process, missing permissions, or a file where a folder is needed. Failure state is kept outside
// the fixture, so SetUp() resets it before each test.
class UsoCaixa : public InicioDemo {
protected:
    void SetUp() override
    {
        InicioDemo::SetUp();
        // Both are remembered beyond one test: whether a start-up failed, and whether the log
        // folder warning was already given. Left over from an earlier test, the second would
        // suppress the warning that PastaDeLogsSemGravacaoAvisaUmaVez expects.
        ReiniciaFalhaPartida();
        ReiniciaAvisoPastaLog();
    }
    TFrmPadraoVidODo *Abre()
    {
        // May be null when the start fails, so callers check the result before using it.
        TFrmPadraoVidODo *j = IniciaAdmin();
        if (j)
            j->show();
        return j;
    }
};

QColor CorDoTexto(QWidget *w)
{
    // Style sheet colours reach the palette when a widget is polished, which normally waits until
    // it is first shown. These widgets may never be shown, so it is forced before reading.
    w->ensurePolished();
    return w->palette().color(QPalette::WindowText);
}

QColor CorDoBotao(QWidget *w)
{
    w->ensurePolished();
    return w->palette().color(QPalette::ButtonText);
}

using pdv::test::ComoOutroUsuario;

} // namespace

// Qt passes a widget's style sheet on to its children, dialogs included. The windows built here
// have the login as parent, so a rule there that is not limited to the login's own widgets would
// turn their text white.
TEST_F(UsoCaixa, EstiloDoLoginNaoPassaParaAsJanelasQueEleAbre)
{
    bool rodou = false;
    Inicia([&](TFrmSenha *f) {
        rodou = true;
        EXPECT_EQ(CorDoTexto(f->lblMensagem), QColor(Qt::white));
        EXPECT_EQ(CorDoBotao(f->btnOk), QColor(Qt::white));
        // A message box and the password change opened from the login keep
        // the normal, readable colours.
        QMessageBox caixa(QMessageBox::Warning, QStringLiteral("PDV"), QString::fromUtf8("Senha Inválida"),
                          QMessageBox::Ok, f);
        for (QLabel *l : caixa.findChildren<QLabel *>())
            EXPECT_NE(CorDoTexto(l), QColor(Qt::white)) << l->text().toStdString();
        for (QPushButton *b : caixa.findChildren<QPushButton *>())
            EXPECT_NE(CorDoBotao(b), QColor(Qt::white));
        TFrmAlterarSenha troca(f);
        for (QLabel *l : troca.findChildren<QLabel *>())
            EXPECT_NE(CorDoTexto(l), QColor(Qt::white)) << l->text().toStdString();
        EXPECT_NE(CorDoBotao(troca.BtnOK), QColor(Qt::white));
        // Leaves the login, so that Inicia() can return.
        f->BtnCancelarClick();
    });
    EXPECT_TRUE(rodou);
}

TEST_F(UsoCaixa, TelaPequenaAbreMaximizadaComCaixaEAvisoNaFrenteDaBarra)
{
    // 1366x768 is wider than the 1280x1024 that fits, so there it is the height that rules it out.
    struct Caso {
        QSize tela;
        bool cabe;
    };
    for (const Caso &c : {Caso{{1920, 1080}, true}, Caso{{1280, 1024}, true}, Caso{{1366, 768}, false},
                          Caso{{1024, 768}, false}, Caso{{1216, 818}, false}})
        EXPECT_EQ(CabeNaTela(c.tela), c.cabe) << c.tela.width() << "x" << c.tela.height();

    // A sale with an NFC-e number, no protocol and not voided is what the warning counts; this
    // single row gives the "[1]" expected below.
    Executa("INSERT INTO VENDAS (COD_VEN, COD_EMP, NFCE_NUM, NFCE_AMBIENTE, NFCE_PROTOCOLO, INUTILIZADA) "
            "VALUES (1, 1, 10, 'H', NULL, 'N')");
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    // The test screen is smaller than the designed size.
    EXPECT_TRUE(j->isMaximized());
    // Nothing in the window asks for more than a 1024-pixel screen.
    EXPECT_LE(j->minimumSizeHint().width(), 1000);
    // The window is resized to 1024x700 further down; a larger minimum would keep it from taking
    // that size.
    EXPECT_LE(j->minimumSizeHint().height(), 700);

    // The timer's handler is called directly, so the warning is there without waiting for the
    // timer to fire.
    j->pnlButonsTag = 1;
    j->Timer1Timer();
    ASSERT_TRUE(j->btnNfceNaoAutorizadas->isVisible());
    EXPECT_EQ(j->btnNfceNaoAutorizadas->text(), QString::fromUtf8("NFC-e não autorizados [1] "));
    EXPECT_EQ(j->lblCaixaStatus->text(), QStringLiteral("Caixa 001"));
    // At 1024 pixels the register, the company's whole name and the version
    // are in view in the status bar; the warning is beside it, above, whole.
    j->showNormal();
    // The window leaves the maximized state before it is given a size, and the events are
    // processed so that the layouts settle before any position is read.
    j->resize(1024, 700);
    QApplication::processEvents();
    const QRect barra = j->SB->rect();
    for (const char *nome : {"lblCaixaStatus", "SB_3", "SB_6"}) {
        auto *w = j->SB->findChild<QLabel *>(QString::fromLatin1(nome));
        ASSERT_NE(w, nullptr) << nome;
        // The label's rectangle is brought into the status bar's coordinates; being contained
        // there means no edge is cut off.
        const QRect r(w->mapTo(j->SB, QPoint(0, 0)), w->size());
        EXPECT_TRUE(barra.contains(r)) << nome;
        EXPECT_FALSE(w->text().isEmpty()) << nome;
        // Being inside the bar is not enough: the text, measured in the label's own font, must
        // also fit the label's width.
        EXPECT_LE(w->fontMetrics().horizontalAdvance(w->text()), w->contentsRect().width())
            << nome << " " << w->text().toStdString();
    }
    const QRect aviso(j->btnNfceNaoAutorizadas->mapTo(j, QPoint(0, 0)), j->btnNfceNaoAutorizadas->size());
    EXPECT_TRUE(j->rect().contains(aviso));
    // Both values are in the main window's coordinates, so the warning must end where the status
    // bar begins, without covering it.
    EXPECT_LE(aviso.bottom(), j->SB->mapTo(j, QPoint(0, 0)).y());
    EXPECT_GE(j->btnNfceNaoAutorizadas->width(), j->btnNfceNaoAutorizadas->sizeHint().width() - 2);
    // The register comes before the other panels.
    EXPECT_LT(j->lblCaixaStatus->x(), j->SB->findChild<QWidget *>(QStringLiteral("SB_0"))->x());

    // A name longer than its room ends in "…", whole in the tool tip.
    auto *empresa = j->SB->findChild<QLabel *>(QStringLiteral("SB_3"));
    const QString longo = QStringLiteral("MERCADINHO E PADARIA DEMONSTRACAO DO SETOR CENTRAL DE GOIANIA LTDA ME");
    // Panel 3 is the label SB_3. The name is doubled to be sure it exceeds the room, and the label
    // must stay inside the bar instead of growing past it.
    j->DefineTextoStatus(3, longo + longo);
    QApplication::processEvents();
    EXPECT_EQ(empresa->toolTip(), longo + longo);
    EXPECT_TRUE(barra.contains(QRect(empresa->mapTo(j->SB, QPoint(0, 0)), empresa->size())));
}

TEST_F(UsoCaixa, EnterNaJanelaPrincipalAbreOBotaoEmFoco)
{
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    // The sale button has the focus from the first show, plainly framed.
    EXPECT_EQ(j->focusWidget(), j->btnEcf);
    EXPECT_TRUE(j->RzPanel1->styleSheet().contains(QStringLiteral("QToolButton:focus")));
    // Counts the clicks from here on. It must be exactly one after the first Enter and still one
    // at the end, after Enter was pressed on two other widgets.
    QSignalSpy vendas(j->btnEcf, &QToolButton::clicked);
    QTest::keyClick(j->btnEcf, Qt::Key_Return);
    EXPECT_EQ(vendas.count(), 1);
    // The focus is back on it for the next Enter.
    EXPECT_EQ(j->focusWidget(), j->btnEcf);

    int emails = 0;
    // Stands in for the e-mail screen: it counts each opening and returns a dialog that accepts
    // itself once an event loop runs, so the modal call ends without a user.
    RegistraTelaTeste(Telas::SendEmail, [&](QWidget *pai, const PedidoTela &) -> QWidget * {
        ++emails;
        auto *d = new QDialog(pai);
        QTimer::singleShot(0, d, &QDialog::accept);
        return d;
    });
    j->btnEnviarEmail->setFocus();
    // Key_Enter is the key of the numeric keypad and Key_Return the one of the main block; both
    // must press the button in focus.
    QTest::keyClick(j->btnEnviarEmail, Qt::Key_Enter);
    EXPECT_EQ(emails, 1);
    // Enter elsewhere presses nothing.
    j->MenuMdi2->setFocus();
    QTest::keyClick(j->MenuMdi2, Qt::Key_Return);
    EXPECT_EQ(vendas.count(), 1);
    EXPECT_EQ(emails, 1);
}

TEST_F(UsoCaixa, LoginSoComTeclado)
{
    bool rodou = false;
    Inicia([&](TFrmSenha *f) {
        rodou = true;
        // After a refusal the field is selected: what is typed next replaces it.
        Digita(f, QStringLiteral("ADMIN"), QStringLiteral("errada"));
        f->BtnOKClick();
        // A wrong password returns to the password field, while an unknown user returns to the
        // user field. In both the text is selected, so typing replaces it without any deleting.
        EXPECT_EQ(f->focusWidget(), f->Edtsenha);
        EXPECT_EQ(f->Edtsenha->selectedText(), QStringLiteral("errada"));
        Digita(f, QStringLiteral("NINGUEM"), QStringLiteral("1234"));
        f->BtnOKClick();
        EXPECT_EQ(f->focusWidget(), f->Edtusu);
        EXPECT_EQ(f->Edtusu->selectedText(), QStringLiteral("NINGUEM"));
        // After the password change the user field has the focus again.
        QTimer::singleShot(0, [] {
            // BtnAlterarSenhaClick() blocks in the password change, so this is queued before it
            // and dismisses whichever dialog is modal by then.
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
        });
        // Starts from the password field, so that finding the focus on the user field afterwards
        // shows it was moved there.
        f->Edtsenha->setFocus();
        f->BtnAlterarSenhaClick();
        EXPECT_EQ(f->focusWidget(), f->Edtusu);
        f->BtnCancelarClick();
    });
    EXPECT_TRUE(rodou);
}

TEST(UsoCaixaAtencao, EnterFechaAJanelaDeAtencao)
{
    TfrmAtencao janela;
    janela.Prepara(QStringLiteral("Primeira linha\rInforme 0 ou 1."), QString(), false, 10);
    janela.show();
    QApplication::processEvents();
    ASSERT_TRUE(janela.isVisible());
    auto *memo = janela.findChild<QPlainTextEdit *>(QStringLiteral("mmMensagem"));
    ASSERT_NE(memo, nullptr);
    // Both lines of the text are in the visible memo.
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Primeira linha\nInforme 0 ou 1."));
    // Sends the key where a real one would arrive: to the widget in focus, or to the window when
    // none has it.
    QTest::keyClick(janela.focusWidget() ? janela.focusWidget() : &janela, Qt::Key_Return);
    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(janela.result(), int(QDialog::Accepted));
}

// isql-fb holding the database: with this process's lock folder (the
// station's) or with one of its own. Answers once it has the file open.
struct OutroPrograma {
    // Runs as a separate process, so the database is really held from outside and the start-up
    // message can name a process number.
    QProcess isql;
    QTemporaryDir travas;
    OutroPrograma(const QString &arquivo, bool mesmasTravas)
    {
        // Starts from this process's environment, so both share the lock folder unless
        // FIREBIRD_LOCK is overridden with the temporary one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!mesmasTravas)
            env.insert(QStringLiteral("FIREBIRD_LOCK"), travas.path());
        isql.setProcessEnvironment(env);
        isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                               QStringLiteral("-password"), QStringLiteral("x"), arquivo});
    }
    bool pronto()
    {
        if (!isql.waitForStarted())
            return false;
        // The word is joined by the query itself. An echo of the command would not contain
        // "PRONTO", so finding it means the statement ran and the database is open.
        isql.write("select 'PRON' || 'TO' from rdb$database;\n");
        QByteArray saida;
        // Output may arrive in pieces, so it is collected until the word is complete. The loop
        // gives up when 20 seconds pass without new output or the process ends, and the result is
        // then false.
        while (!saida.contains("PRONTO") && isql.waitForReadyRead(20000))
            saida += isql.readAll();
        return saida.contains("PRONTO");
    }
    ~OutroPrograma()
    {
        // Closing its input makes isql end. The wait comes before the members are destroyed, so
        // the temporary lock folder is not removed under a running process.
        isql.closeWriteChannel();
        isql.waitForFinished(20000);
    }
};

TEST_F(UsoCaixa, BancoEmUsoPorOutroProgramaTemMensagemPropria)
{
    // A tool holds the file for itself, whatever lock folder it shares with
    // the station: the start-up waits, names it, and ends saying so.
    for (const bool mesmasTravas : {false, true}) {
        SCOPED_TRACE(mesmasTravas ? "mesmas travas" : "outras travas");
        prompt.limpa();
        // The second round would otherwise find the failure already set by the first, and
        // HouveFalhaPartida() would prove nothing.
        ReiniciaFalhaPartida();
        OutroPrograma outro(base->path(), mesmasTravas);
        ASSERT_TRUE(outro.pronto());

        const int esperaAntes = TFrmPadraoVidODo::EsperaBancoMs;
        // Shortens the wait for the database to 1.5 seconds. The old value is restored right after
        // the start, ahead of the checks, since a failing ASSERT would leave the function at once.
        TFrmPadraoVidODo::EsperaBancoMs = 1500;
        bool loginMostrado = false;
        bool esperaMostrada = false;
        // The waiting window exists only while Inicia() is running, so it is caught as it appears
        // and its text is read then.
        const JanelaMostrada olha(QStringLiteral("frmEsperaBanco"), [&](QWidget *w) {
            auto *texto = w->findChild<QLabel *>(QStringLiteral("lblMensagem"));
            esperaMostrada = texto && texto->text().contains(
                                          QStringLiteral("Aberto por: isql-fb (processo %1)").arg(outro.isql.processId()));
        });
        // The callback runs only if the login is reached, which must not happen while the database
        // is held.
        TFrmPadraoVidODo *janela = Inicia([&](TFrmSenha *) { loginMostrado = true; });
        TFrmPadraoVidODo::EsperaBancoMs = esperaAntes;
        EXPECT_EQ(janela, nullptr);
        EXPECT_FALSE(loginMostrado);
        EXPECT_TRUE(esperaMostrada);
        EXPECT_TRUE(HouveFalhaPartida());
        ASSERT_EQ(prompt.textos(PromptKind::Atencao).size(), 1);
        EXPECT_EQ(prompt.textos(PromptKind::Atencao)[0],
                  QString::fromUtf8("O banco de dados está em uso por outro programa:\r") + base->path() +
                      QStringLiteral("\rAberto por: isql-fb (processo %1)").arg(outro.isql.processId()) +
                      QString::fromUtf8("\rFeche o outro programa que o abriu (outro PDV ou um servidor Firebird) e "
                                        "abra o PDV novamente."));
    }
}

TEST(UsoCaixaPartida, SemPermissaoNoBancoOuNaPastaNomeiaOArquivo)
{
    QTemporaryDir dir;
    // Others may enter and read the folder but not write to it, and the same goes for the file
    // below. The checks run as another user because the owner's own rights would let the writing
    // through.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                      QFileDevice::ExeOther));
    const QString banco = dir.path() + QStringLiteral("/LOJA.FDB");
    QFile f(banco);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QFile::setPermissions(banco, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    // What the engine says for a file it may only read.
    const QString motor = QStringLiteral("no permission for read-write access to database ") + banco;
    // Two candidate paths are given and only LOJA.FDB exists, so the message must name that one
    // and not the first in the list.
    const QString mensagem = ComoOutroUsuario([&] {
        return DescreveFalhaBanco({dir.path() + QStringLiteral("/LOJA.GDB"), banco}, motor,
                                  QStringLiteral("CaminhoBancoPAF"));
    });
    EXPECT_EQ(mensagem, QString::fromUtf8("Sem permissão de leitura e gravação no banco de dados:\r") + banco +
                            QString::fromUtf8("\rO usuário que abre o PDV precisa poder ler e gravar este arquivo."));
    const QString pasta = ComoOutroUsuario([&] { return VerificaPastaGravavel(dir.path()); });
    EXPECT_EQ(pasta, QString::fromUtf8("Sem permissão de gravação na pasta de dados do PDV:\r") + dir.path() +
                         QString::fromUtf8("\rAs configurações e os registros do caixa são gravados nela."));
    // The opposite case: for a folder that can be written, the answer is an empty text.
    EXPECT_TRUE(VerificaPastaGravavel(QDir::tempPath()).isEmpty());

    // A missing file, an empty key and a server that does not answer.
    EXPECT_EQ(DescreveFalhaBanco({dir.path() + QStringLiteral("/sumiu.fdb")}, QString(), QStringLiteral("CaminhoBancoPAF")),
              QString::fromUtf8("Arquivo do banco de dados não encontrado:\r") + dir.path() +
                  QStringLiteral("/sumiu.fdb\rVerifique VidOdo.ini [ConfiguracaoLocal] CaminhoBancoPAF."));
    EXPECT_EQ(DescreveFalhaBanco({QString()}, QString(), QStringLiteral("CaminhoBancoServer")),
              QString::fromUtf8("Caminho do banco de dados não informado em VidOdo.ini [ConfiguracaoLocal] "
                                "CaminhoBancoServer."));
    // The host before the colon and the engine's network error lead to the message about the
    // server, not to the one about a missing file. Only its beginning is compared.
    EXPECT_TRUE(DescreveFalhaBanco({QStringLiteral("servidor:/dados/loja.fdb")},
                                   QStringLiteral("Unable to complete network request to host \"servidor\"."),
                                   QStringLiteral("CaminhoBancoServer"))
                    .startsWith(QString::fromUtf8("O servidor do banco de dados não responde:\rservidor:/dados/loja.fdb")));
}

TEST_F(UsoCaixa, PastaDeDadosInutilizavelEncerraComErro)
{
    // The data root is a file: nothing can be kept there.
    const QString arquivo = home.path() + QStringLiteral("/nao-e-pasta");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("PDV_HOME", arquivo.toLocal8Bit());
    EXPECT_EQ(ExecutaPrograma(), 1);
    // Restored before the checks, so that neither an early return nor the rest of the fixture is
    // left with the unusable path.
    qputenv("PDV_HOME", home.path().toLocal8Bit());
    EXPECT_TRUE(HouveFalhaPartida());
    const QStringList textos = prompt.textos(PromptKind::Atencao);
    ASSERT_FALSE(textos.isEmpty());
    // The last message must name the path, so whoever reads it knows which setting to look at.
    EXPECT_TRUE(textos.last().contains(arquivo)) << textos.join(" / ").toStdString();
    EXPECT_TRUE(FrmPadraoVidODo.isNull());
}

TEST_F(UsoCaixa, PastaDeLogsSemGravacaoAvisaUmaVez)
{
    // "temp" is a file: the error log folder cannot be made.
    QFile f(home.path() + QStringLiteral("/temp"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    GravaLogErro(QStringLiteral("Tela"), QStringLiteral("primeiro"));
    GravaLogErro(QStringLiteral("Tela"), QStringLiteral("segundo"));
    // The third write goes through another function and still adds no message. The three texts are
    // one warning about the folder and the two errors, which are shown to the user even though
    // they could not be stored.
    GravaLinhaArquivo(QStringLiteral("c:\\temp\\LogPDV\\x.txt"), QStringLiteral("linha"));
    const QStringList textos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(textos.size(), 3) << textos.join(" / ").toStdString();
    EXPECT_TRUE(textos[0].startsWith(QString::fromUtf8("Não foi possível gravar os registros (logs) do PDV na pasta:\r") +
                                     home.path() + QStringLiteral("/temp/Log")))
        << textos[0].toStdString();
    EXPECT_EQ(textos[1], QStringLiteral("primeiro"));
    EXPECT_EQ(textos[2], QStringLiteral("segundo"));
}

TEST_F(UsoCaixa, MarcaDoMenuVoltaQuandoNaoGrava)
{
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    // Paf_Ecf.ini cannot be written (a folder in its place).
    QFile::remove(home.path() + QStringLiteral("/Paf_Ecf.ini"));
    // A folder cannot be opened for writing as a file, whatever rights the test runs with.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Paf_Ecf.ini")));
    prompt.limpa();
    EXPECT_FALSE(j->AgrupaItensMesa1->isChecked());
    // Triggering a checkable action flips its mark before the handler runs, so after a failed
    // write the handler has to flip it back. Otherwise the menu would show a setting that was not
    // saved.
    j->AgrupaItensMesa1->trigger();
    EXPECT_FALSE(j->AgrupaItensMesa1->isChecked());
    ASSERT_EQ(prompt.textos(PromptKind::Atencao).size(), 1);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao)[0].contains(QStringLiteral("Paf_Ecf.ini")));
}

TEST_F(UsoCaixa, ComandosSemEfeitoDizemPorque)
{
    TFrmPadraoVidODo *j = Abre();
    ASSERT_NE(j, nullptr);
    struct Caso {
        QAction *item;
        std::function<void()> prepara;
        const char *trecho;
    };
    // The order matters for the last two: the first expects no connection test address in
    // VidOdo.ini, and the second writes one there. Exchanged, the first would find the address
    // already configured.
    const Caso casos[] = {
        {j->MenuTEF1, [] { iTefModo = 0; }, "O TEF não está ativo neste caixa"},
        {j->AbreGaveta1, [] { iIndiceGaveta = 0; }, "Nenhuma gaveta configurada para este caixa"},
        {j->AbreGaveta1, [] { iIndiceGaveta = 4; }, "impressora do caixa, que não está informada"},
        {j->AtualizaTabelaIBPT1, [] {}, "verificação de conexão com a internet não está configurada"},
        {j->AtualizaTabelaIBPT1,
         [] {
             // A port nobody listens on: refused at once.
             GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("TesteInternet"),
                           QStringLiteral("http://127.0.0.1:1/"));
         },
         "sem conexão com a internet"},
    };
    for (const Caso &c : casos) {
        prompt.limpa();
        // Runs just before the command, so each case sets its own globals or settings over those
        // left by the previous one.
        c.prepara();
        c.item->trigger();
        const QStringList textos = prompt.textos(PromptKind::Atencao);
        // Exactly one message per command: none would leave the user without a reason, and a
        // second would mean the command went on after giving it.
        ASSERT_EQ(textos.size(), 1) << c.trecho;
        EXPECT_TRUE(textos[0].contains(QString::fromUtf8(c.trecho))) << textos[0].toStdString();
    }
}
