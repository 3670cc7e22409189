// Start-up against the demo database: login by name and by code, wrong
// password, unknown user, Esc, one company taken by itself, several companies
// chosen, a user without company, and the running-window check.
#include "tests/core/test_inicio_apoio.h"

#include "core/routines/FalhaPartida.h"
#include "core/startup/Inicio.h"
#include "platform/os/WindowTitleRegistry.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QUuid>

namespace {

QByteArray LeArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts the times the company choice comes on the screen.
class VigiaEscolha : public QObject {
public:
    VigiaEscolha() { qApp->installEventFilter(this); }
    ~VigiaEscolha() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *alvo, QEvent *e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<TFrmSelEmp *>(alvo))
            ++mostrada;
        return false;
    }
    int mostrada = 0;
};

} // namespace

TEST_F(InicioDemo, LoginPorNomeEntraNaUnicaEmpresaSemPerguntar)
{
    GatewaySmsTeste gateway;
    LigaGatewaySms(gateway);
    VigiaEscolha escolha;
    TFrmPadraoVidODo *janela = Inicia([](TFrmSenha *f) {
        // Typed as a cashier would: upper case comes from the edit.
        QTest::keyClicks(f->Edtusu, QStringLiteral("admin"));
        QTest::keyClick(f->Edtusu, Qt::Key_Return); // Enter: next field
        EXPECT_EQ(f->focusWidget(), f->Edtsenha);
        QTest::keyClicks(f->Edtsenha, QStringLiteral("1234"));
        QTest::keyClick(f->Edtsenha, Qt::Key_Return); // Enter in the password: login
    });
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(LoginConcluido());
    // Taken with no choice on the screen: the start's checks and their
    // messages have no window under them waiting for a choice.
    EXPECT_EQ(escolha.mostrada, 0);
    EXPECT_EQ(iCodUsuario, 1);
    EXPECT_EQ(sNomeUsuario, "ADMIN");
    EXPECT_TRUE(bSuperUsuario);
    EXPECT_EQ(iCodEmpresa, 1);
    EXPECT_EQ(iCodCaixa, 1);
    EXPECT_EQ(sRazaoSocial, "MERCADINHO DEMONSTRACAO LTDA");
    EXPECT_EQ(sNomeFantasia, QString::fromUtf8("Mercadinho Demonstração"));
    EXPECT_EQ(janela->TextoStatus(1), "ADMIN");
    EXPECT_EQ(janela->TextoStatus(3), "MERCADINHO DEMONSTRACAO LTDA");
    // No numbers to notify in the demo settings: no opening notice.
    EXPECT_TRUE(gateway.Mensagens().isEmpty());
    EXPECT_TRUE(prompt.registros().isEmpty()) << prompt.registros().first().texto.toStdString();
    // The daily operation log starts with the login.
    ASSERT_FALSE(sArquivoLogOperacao.isEmpty());
    EXPECT_TRUE(sArquivoLogOperacao.startsWith("PAF"));
    const QByteArray log = LeArquivo(home.path() + QLatin1Char('/') + sArquivoLogOperacao);
    EXPECT_TRUE(log.contains("       Login\r\n")) << log.constData();
    // The company dataset follows the chosen company.
    EXPECT_EQ(DM->QEmpCnf.fieldByName("COD_EMP").asInteger(), 1);
}

TEST_F(InicioDemo, LoginPorCodigoERegistroDoUsuario)
{
    Executa("UPDATE USUARIO SET COD_CAIXA = 3 WHERE COD_USU = 2");
    Executa("INSERT INTO CAIXA (COD_CAI, COD_EMP, DESC_CAI) VALUES (3, 1, 'CAIXA 03')");
    TFrmPadraoVidODo *janela = Inicia([](TFrmSenha *f) {
        Digita(f, QStringLiteral("2"), QStringLiteral("1234"));
        f->BtnOKClick();
    });
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(iCodUsuario, 2);
    EXPECT_EQ(sNomeUsuario, "CAIXA");
    EXPECT_FALSE(bSuperUsuario);
    // The user's register wins over the INI's.
    EXPECT_EQ(iCodCaixa, 3);
}

TEST_F(InicioDemo, RecusasDoLoginDeixamODialogoAbertoEEscEncerra)
{
    struct Caso {
        QString usuario, senha, mensagem;
        QLineEdit *TFrmSenha::*foco;
    };
    const QList<Caso> casos = {
        {QStringLiteral("ADMIN"), QStringLiteral("9999"), QString::fromUtf8("Senha Inválida"), &TFrmSenha::Edtsenha},
        // The typed password is not trimmed, the stored one is.
        {QStringLiteral("ADMIN"), QStringLiteral("1234 "), QString::fromUtf8("Senha Inválida"), &TFrmSenha::Edtsenha},
        {QStringLiteral("99"), QStringLiteral("1234"), QString::fromUtf8("Usuário não Cadastrado"), &TFrmSenha::Edtusu},
        {QStringLiteral("12A"), QStringLiteral("1234"), QString::fromUtf8("Usuário não Cadastrado"), &TFrmSenha::Edtusu},
        {QStringLiteral("99999999999"), QStringLiteral("1"), QString::fromUtf8("Usuário não Cadastrado"), &TFrmSenha::Edtusu},
        {QString(), QString(), QString::fromUtf8("Usuário não Cadastrado"), &TFrmSenha::Edtusu},
        // Typed text is a value, never SQL.
        {QStringLiteral("X' OR '1'='1"), QStringLiteral("1234"), QString::fromUtf8("Usuário não Cadastrado"), &TFrmSenha::Edtusu},
    };
    bool rodou = false;
    TFrmPadraoVidODo *janela = Inicia([&](TFrmSenha *f) {
        for (const Caso &c : casos) {
            prompt.limpa();
            Digita(f, c.usuario, c.senha);
            f->BtnOKClick();
            EXPECT_TRUE(f->isVisible()) << c.usuario.toStdString();
            EXPECT_EQ(prompt.textos(PromptKind::Aviso), QStringList{c.mensagem}) << c.usuario.toStdString();
            EXPECT_EQ(f->focusWidget(), f->*c.foco) << c.usuario.toStdString();
        }
        rodou = true;
        QTest::keyClick(f->Edtsenha, Qt::Key_Escape);
    });
    EXPECT_TRUE(rodou);
    // Esc ends the program: no main window, no session, nothing left open.
    EXPECT_EQ(janela, nullptr);
    EXPECT_FALSE(LoginConcluido());
    EXPECT_EQ(iCodUsuario, 0);
    EXPECT_TRUE(FrmPadraoVidODo.isNull());
    EXPECT_EQ(DM, nullptr);
}

TEST_F(InicioDemo, BotaoSairDoLoginEncerra)
{
    TFrmPadraoVidODo *janela = Inicia([](TFrmSenha *f) { QTest::mouseClick(f->btnCancelar, Qt::LeftButton); });
    EXPECT_EQ(janela, nullptr);
    EXPECT_TRUE(FrmPadraoVidODo.isNull());
}

TEST_F(InicioDemo, UsuarioSemEmpresaEncerraOPrograma)
{
    // One company inactive, one stock-only: neither is offered.
    Executa("INSERT INTO EMPRESA (COD_EMP, RAZAO_EMP, SO_ESTOQUE, DESATIVADA) VALUES (2, 'INATIVA', 'N', 'S')");
    Executa("INSERT INTO EMPRESA (COD_EMP, RAZAO_EMP, SO_ESTOQUE, DESATIVADA) VALUES (3, 'DEPOSITO', 'S', 'N')");
    Executa("INSERT INTO USUARIO (COD_USU, NOME_USU, SENHA_USU, COD_GRUPO) VALUES (5, 'SEMEMPRESA', '', 2)");
    Executa("INSERT INTO EMPRESA_USUARIO (COD_USU, COD_EMP) VALUES (5, 2)");
    Executa("INSERT INTO EMPRESA_USUARIO (COD_USU, COD_EMP) VALUES (5, 3)");
    TFrmPadraoVidODo *janela = Inicia([](TFrmSenha *f) {
        // An empty stored password takes an empty typed one.
        Digita(f, QStringLiteral("SEMEMPRESA"), QString());
        f->BtnOKClick();
    });
    EXPECT_EQ(janela, nullptr);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QString::fromUtf8("Usuario [SEMEMPRESA] não tem acesso a nenhuma empresa vá no cadastro "
                                            "do usuário e informe a empresa")});
    EXPECT_TRUE(FrmPadraoVidODo.isNull());
}

TEST_F(InicioDemo, VariasEmpresasOUsuarioEscolheEOAvisoDeAberturaSai)
{
    Executa("INSERT INTO EMPRESA (COD_EMP, RAZAO_EMP, FANTASIA_EMP, SO_ESTOQUE, DESATIVADA) "
            "VALUES (2, 'FILIAL LTDA', 'Filial', 'N', 'N')");
    // The numbers to notify (a shop's database keeps them in this column).
    Executa("INSERT INTO PARAMETROS (COD_EMP, EVENTO_SMS_ABRE_PAF) VALUES (2, '62999990000')");
    Executa("INSERT INTO EMPRESA_USUARIO (COD_USU, COD_EMP) VALUES (1, 2)");
    GatewaySmsTeste gateway;
    LigaGatewaySms(gateway);
    int linhas = -1;
    TFrmPadraoVidODo *janela = Inicia([&](TFrmSenha *f) {
        QTimer::singleShot(0, [&] {
            auto *sel = qobject_cast<TFrmSelEmp *>(QApplication::activeModalWidget());
            ASSERT_NE(sel, nullptr);
            // Runs after the list was filled.
            QTimer::singleShot(0, [&, sel] {
                linhas = sel->DBGrid1->rowCount();
                EXPECT_EQ(sel->windowTitle(), "Selecionar Empresa");
                // Esc does not leave the choice.
                QTest::keyClick(sel->DBGrid1, Qt::Key_Escape);
                EXPECT_TRUE(sel->isVisible());
                sel->DBGrid1->selectRow(1);
                QTest::mouseClick(sel->BtnOk, Qt::LeftButton);
            });
        });
        Digita(f, QStringLiteral("ADMIN"), QStringLiteral("1234"));
        f->BtnOKClick();
    });
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(linhas, 2);
    EXPECT_EQ(iCodEmpresa, 2);
    EXPECT_EQ(sRazaoSocial, "FILIAL LTDA");
    EXPECT_EQ(janela->TextoStatus(3), "FILIAL LTDA");
    const QStringList sms = gateway.Mensagens();
    ASSERT_EQ(sms.size(), 1);
    EXPECT_TRUE(sms[0].contains("62999990000|Abertura PAF-ECF\rDataHora: ")) << sms[0].toStdString();
    EXPECT_TRUE(sms[0].endsWith("\rCaixa: 1\rUsuario: ADMIN")) << sms[0].toStdString();
}

TEST_F(InicioDemo, BancoInacessivelEncerraAntesDoLogin)
{
    EscreveIni(QStringLiteral("1"), home.path() + QStringLiteral("/nao/existe.GDB"));
    bool loginMostrado = false;
    TFrmPadraoVidODo *janela = Inicia([&](TFrmSenha *) { loginMostrado = true; });
    EXPECT_EQ(janela, nullptr);
    EXPECT_FALSE(loginMostrado);
    ASSERT_EQ(prompt.textos(PromptKind::Atencao).size(), 1);
    // The message names the file of the INI, not a name the extension swaps
    // made up, and goes to the error log; the run counts as failed.
    const QString mensagem = QString::fromUtf8("Arquivo do banco de dados não encontrado:\r") + home.path() +
                             QStringLiteral("/nao/existe.GDB\rVerifique VidOdo.ini [ConfiguracaoLocal] CaminhoBancoPAF.");
    EXPECT_EQ(prompt.textos(PromptKind::Atencao)[0], mensagem);
    EXPECT_TRUE(HouveFalhaPartida());
    const QStringList logs = QDir(home.path() + QStringLiteral("/temp/Log")).entryList({QStringLiteral("LogErro_*")});
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(QString::fromLatin1(LeArquivo(home.path() + QStringLiteral("/temp/Log/") + logs[0]))
                    .contains(QStringLiteral("/nao/existe.GDB")));
}

TEST_F(InicioDemo, ExtensaoTrocadaAindaConecta)
{
    // The INI says .GDB, the file is .FDB: the main window's check connects
    // after swapping, as the central data module does.
    const QString fdb = home.path() + QStringLiteral("/PDV.FDB");
    ASSERT_TRUE(QFile::copy(base->path(), fdb));
    EscreveIni(QStringLiteral("1"), home.path() + QStringLiteral("/PDV.GDB"));
    TFrmPadraoVidODo *janela = IniciaAdmin();
    EXPECT_NE(janela, nullptr) << prompt.textos(PromptKind::Atencao).join(" / ").toStdString();
}

// A second copy finds the first by the title its main window registers.
TEST(InicioJanelaAberta, PerguntaFechaOuMostraACopiaEmExecucao)
{
    using pdv::os::WindowTitleRegistry;
    ScriptedPromptService prompt;
    auto espera = [](const bool &flag) {
        QSignalSpy nunca(qApp, &QObject::destroyed);
        for (int i = 0; i < 200 && !flag; ++i)
            nunca.wait(10);
        return flag;
    };
    // The program's own title by default; a title of this test's own here,
    // since other tests' main windows hold the real one meanwhile.
    const QString titulo = PdvApplication::title() + QUuid::createUuid().toString();

    // Nothing running: no question.
    EXPECT_TRUE(VerificaJanelaAberta(titulo));
    EXPECT_TRUE(prompt.registros().isEmpty());

    // The running copy, as the main window registers itself: a close request
    // closes it (and frees the title), a show request brings it back.
    WindowTitleRegistry primeira;
    bool fechado = false, mostrado = false;
    primeira.onClose = [&] {
        fechado = true;
        primeira.unregister();
    };
    primeira.onShow = [&] { mostrado = true; };
    ASSERT_TRUE(primeira.registerTitle(titulo));

    // No: the running copy comes back and this program ends.
    prompt.respondeNao();
    EXPECT_FALSE(VerificaJanelaAberta(titulo));
    ASSERT_EQ(prompt.registros().size(), 1);
    EXPECT_EQ(prompt.registros()[0].kind, PromptKind::Pergunta);
    EXPECT_EQ(prompt.registros()[0].texto,
              QString::fromUtf8("Este programa já está aberto!\rDeseja Fecha-la e abrir novamente?"));
    EXPECT_EQ(prompt.registros()[0].padrao, PromptButton::Nao);
    EXPECT_TRUE(espera(mostrado));
    EXPECT_FALSE(fechado);

    // Yes: the running copy closes and the title is free for this one.
    prompt.respondeSim();
    EXPECT_TRUE(VerificaJanelaAberta(titulo));
    EXPECT_TRUE(fechado);
    EXPECT_FALSE(WindowTitleRegistry::findWindow(titulo));
    WindowTitleRegistry segunda;
    EXPECT_TRUE(segunda.registerTitle(titulo));
}
