// Special password: automatic grants, the user list, password checks, the
// release record, the notices and the release context.
#include "core/data/LeitorDigital.h"
#include "core/data/Modulos.h"
#include "core/screens/USenhaEspecial.h"
#include "tests/core/test_dm_fixture.h"
#include "tests/support/TeclaDoSistema.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Drives the special-password window, both directly through its form and through the modal
// PedeSenhaEspecial(), on a demo database seeded with six authorization codes. A test sets the
// asking user and the iLib context, names a code, shows the form, and then confirms, cancels or
// lets the window settle by itself. Results are read from three places: the LIBERACOES rows, the
// attention messages kept by the prompt, and the calls recorded by the modules, where the phone
// notices appear. These records pile up within a test, so a test that runs several cases clears
// them between cases.
class SenhaEspecial : public DmDemo {
protected:
    // Of the three flags in AUTORIZACOES, the first requires an observation, the second grants at
    // once to a logged-in holder, and the third grants when nobody holds the right. User 1 holds
    // 10, 11 and 15, user 2 holds 11 and 15, and 12 to 14 have no holder. The USUARIO_AUTORIZACOES
    // rows are deleted first because their subselect still needs the AUTORIZACOES rows to find the
    // codes.
    void SetUp() override
    {
        DmDemo::SetUp();
        ChamadasModulos().chamadas.clear();
        CriaModulosPadrao();
        // Cleared a second time so that whatever creating the modules records is neither counted
        // as a notice nor searched for the password.
        ChamadasModulos().chamadas.clear();
        // The notices show this name after "Usu:" even where a test sets iCodUsuario to 2, the
        // cashier; the code and the name are separate globals.
        sNomeUsuario = QStringLiteral("ADMIN");
        sNomeFantasia = QStringLiteral("Mercadinho");
        // Codes as the callers pass them (the demo's own rows of these codes
        // give way to this test's).
        for (const char *sql : {
                 "DELETE FROM USUARIO_AUTORIZACOES WHERE COD_AUTORIZACAO IN (SELECT COD_AUTORIZACAO FROM AUTORIZACOES "
                 "WHERE APELIDO_AUTORIZACAO IN ('L47449', 'Z56355', 'M29360', 'X49992', 'J13633', 'S24384'))",
                 "DELETE FROM AUTORIZACOES WHERE APELIDO_AUTORIZACAO IN ('L47449', 'Z56355', 'M29360', 'X49992', "
                 "'J13633', 'S24384')",
                 "INSERT INTO AUTORIZACOES VALUES (10, 'L47449', 'Liberar desconto', 'N', 'N', 'N')",
                 "INSERT INTO AUTORIZACOES VALUES (11, 'Z56355', 'Desconto percentual', 'N', 'S', 'N')",
                 "INSERT INTO AUTORIZACOES VALUES (12, 'M29360', 'Cancelar venda', 'S', 'N', 'S')",
                 "INSERT INTO AUTORIZACOES VALUES (13, 'X49992', 'Alterar quantidade', 'N', 'N', 'N')",
                 "INSERT INTO AUTORIZACOES VALUES (14, 'J13633', 'Cancelar NFC-e', 'N', 'N', 'N')",
                 "INSERT INTO AUTORIZACOES VALUES (15, 'S24384', 'Importar orçamento antigo', 'S', 'N', 'N')",
                 "INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (1, 10)",
                 "INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (1, 11)",
                 "INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (2, 11)",
                 "INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (1, 15)",
                 "INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (2, 15)",
                 "INSERT INTO AUTORIZACOES_OCORRENCIAS VALUES (10, 1, 1, '62999990001')",
                 "INSERT INTO AUTORIZACOES_OCORRENCIAS VALUES (10, 2, 1, '62999990002')",
                 "INSERT INTO AUTORIZACOES_OCORRENCIAS VALUES (10, 3, 2, 'gerente@loja.demo')",
                 "INSERT INTO AUTORIZACOES_OCORRENCIAS VALUES (11, 1, 1, '62999990003')",
                 "INSERT INTO AUTORIZACOES_OCORRENCIAS VALUES (12, 1, 1, '62999990004')",
                 "INSERT INTO AUTORIZACOES_OCORRENCIAS VALUES (15, 1, 1, '62999990005')",
             })
            Executa(QString::fromUtf8(sql));
    }
    void TearDown() override
    {
        // The modules go before the base fixture is torn down, the reverse of the order in
        // SetUp().
        LiberaModulosPadrao();
        DmDemo::TearDown();
    }

    // Counts the whole table, so the tests that expect 1 or 2 rows rely on no release being there
    // when they start.
    int Liberacoes() { return Inteiro(QStringLiteral("SELECT COUNT(*) FROM LIBERACOES")); }
    QString Texto(const QString &sql)
    {
        // A connection and transaction of its own see only committed data, so a value found here
        // shows that the form has finished its write. Only the first field of the first row is
        // returned, and a null string when there is no row.
        auto c = base->connect();
        pdv::db::Transaction tr(c.get());
        pdv::db::Query q(c.get(), &tr);
        q.setSQL(sql);
        q.open();
        return q.isEmpty() ? QString() : q.field(0).asString();
    }
    QStringList Avisos() const
    {
        // The recorded order is kept, so avisos[0] belongs to the first phone occurrence of the
        // code.
        QStringList r;
        for (const QString &c : ChamadasModulos().chamadas)
            if (c.startsWith(QLatin1String("InsereSmsMysql(")))
                r << c;
        return r;
    }
    // Every file the run wrote under its folders.
    bool AlgumArquivoContem(const QByteArray &texto)
    {
        // Goes down through subfolders and takes hidden files too. The comparison is on raw bytes,
        // so the caller passes the text as UTF-8.
        QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(texto))
                return true;
        }
        return false;
    }
};

TEST_F(SenhaEspecial, UnicoUsuarioAutorizadoPreSelecionadoESenhaCertaRegistraEAvisa)
{
    iCodUsuario = 2; // the cashier asks, ADMIN authorizes
    // The iLib globals carry what is being released. They are set before the form is shown, end up
    // in the release row and in the notice, and are back to zero once the window has closed.
    iLibCodProduto = 7;
    iLibCodCliente = 2;
    TFrmSenhaEspecial frm;
    frm.sCodigoAutorizacao = QStringLiteral("L47449");
    frm.FormShow();
    // False means the window has to wait for input. The automatic cases further down expect true
    // here, whether the request was granted or refused.
    EXPECT_FALSE(frm.FechamentoPedido());
    EXPECT_EQ(frm.edtApelido->text(), QStringLiteral("L47449"));
    EXPECT_EQ(frm.edtDescricao->text(), QStringLiteral("Liberar desconto"));
    EXPECT_EQ(frm.edtCodAutorizacao->text(), QStringLiteral("10"));
    // One entry for the prompt to choose a user plus one for each holder of the right. Code 10 has
    // a single holder, so the list has two entries and ADMIN is selected although user 2 is
    // asking.
    ASSERT_EQ(frm.comboUsuario->count(), 2);
    EXPECT_EQ(frm.comboUsuario->itemText(0), QStringLiteral("000-Selecione o usuário"));
    EXPECT_EQ(frm.comboUsuario->currentText(), QStringLiteral("001-ADMIN"));
    // The form is never shown in this test, so isVisible() would be false for any child.
    // isVisibleTo() asks whether the button would appear if the form did.
    EXPECT_FALSE(frm.btnDigital->isVisibleTo(&frm)); // no reader on this station

    // The spaces around the password are deliberate: it must be accepted as 1234.
    frm.meSenha->setText(QStringLiteral(" 1234 "));
    frm.mmObservacao->setPlainText(QStringLiteral("cliente antigo, desconto combinado com a gerencia"));
    frm.btnConfirmarClick();

    EXPECT_TRUE(frm.bPermitido);
    EXPECT_EQ(Liberacoes(), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_AUTORIZACAO FROM LIBERACOES")), 10);
    // The user who authorized and the user who is logged in are stored apart: here ADMIN (1)
    // releases for the cashier (2).
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_USUARIO_AUTORIZOU FROM LIBERACOES")), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_USUARIO_LOGADO FROM LIBERACOES")), 2);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_PRODUTO FROM LIBERACOES")), 7);
    EXPECT_EQ(Texto(QStringLiteral("SELECT OBSERVACAO FROM LIBERACOES")),
              QStringLiteral("cliente antigo, desconto combinado com a gerencia"));
    EXPECT_EQ(sMotivoLiberacao, QStringLiteral("cliente antigo, desconto combinado com a gerencia"));

    // One notice per phone occurrence (the e-mail occurrence is not a phone).
    const QStringList avisos = Avisos();
    ASSERT_EQ(avisos.size(), 2);
    EXPECT_TRUE(avisos[0].contains(QLatin1String("|62999990001|")));
    EXPECT_TRUE(avisos[1].contains(QLatin1String("|62999990002|")));
    EXPECT_TRUE(avisos[0].startsWith(QLatin1String("InsereSmsMysql(Mercadinho|SenhaEspecial|")));
    // Each field ends in "#####" and the later ones start with a carriage return. The expected
    // text stops after "Cli: 2-", so the customer's name is left unchecked.
    const QString esperado = QStringLiteral("L47449#####Liberar desconto#####Usu: ADMIN#####"
                                            "\rUsuAut: ADMIN#####"
                                            "\rCli: 2-");
    EXPECT_TRUE(avisos[0].contains(esperado)) << avisos[0].toStdString();
    EXPECT_TRUE(avisos[0].contains(QLatin1String("\rPro: 7-FARINHA DE TRIGO 1KG#####")));
    // Only the first 30 characters of the observation.
    EXPECT_TRUE(avisos[0].contains(QLatin1String("\rObs: cliente antigo, desconto combi#####")));
    // "cliente antigo, " is 16 characters, "desconto " brings it to 25 and "combi" to 30, so the
    // cut falls inside "combinado" and the last word must be missing. The database row keeps the
    // full text, as checked above.
    EXPECT_FALSE(avisos[0].contains(QLatin1String("gerencia")));

    // Closing clears the release context; the reason stays for the caller.
    EXPECT_EQ(iLibCodProduto, 0);
    EXPECT_EQ(iLibCodCliente, 0);
    // Unlike the product and the customer, the authorizing user outlives the window, so the caller
    // can still read who released.
    EXPECT_EQ(iLibUsuarioAutorizou, 1);
}

TEST_F(SenhaEspecial, SenhaErradaRecusadaSemGravarASenhaEmLugarNenhum)
{
    iCodUsuario = 2;
    // An unusual text, so that finding it in a message, a recorded call or a file can only mean
    // the typed password leaked there.
    const QString errada = QStringLiteral("Xq9SenhaErrada77");
    TFrmSenhaEspecial frm;
    frm.sCodigoAutorizacao = QStringLiteral("L47449");
    frm.FormShow();
    frm.meSenha->setText(errada);
    frm.btnConfirmarClick();

    EXPECT_FALSE(frm.bPermitido);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).last(), QStringLiteral("Senha Inválida"));
    // A refusal empties the field, so the next attempt does not add to the wrong text.
    EXPECT_TRUE(frm.meSenha->text().isEmpty());
    EXPECT_EQ(Liberacoes(), 0);
    EXPECT_TRUE(Avisos().isEmpty());
    // Both texts of each prompt are searched, then the module calls, the files under the test's
    // home folder, and finally the two log tables, which must have no rows at all.
    for (const PromptRequest &r : prompt.registros()) {
        EXPECT_FALSE(r.texto.contains(errada));
        EXPECT_FALSE(r.texto2.contains(errada));
    }
    for (const QString &c : ChamadasModulos().chamadas)
        EXPECT_FALSE(c.contains(errada));
    EXPECT_FALSE(AlgumArquivoContem(errada.toUtf8()));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM REGISTRO_LOG")), 0);
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COUNT(*) FROM USUARIO_LOG")), 0);

    // The master password works; the right one after a wrong one too.
    frm.meSenha->setText(QStringLiteral("4321"));
    frm.btnConfirmarClick();
    EXPECT_TRUE(frm.bPermitido);
    // The same window went from a refusal to a grant. The refused attempt left no row, so the
    // count is exactly one.
    EXPECT_EQ(Liberacoes(), 1);
}

TEST_F(SenhaEspecial, LiberacoesAutomaticas)
{
    // One row per way the window can settle without a password. When permitido is true, the test
    // also expects one release row and checks its contents; when false, it expects none.
    struct Caso {
        const char *codigo;
        int usuario;
        bool permitido;
        int avisos;
        const char *mensagem; // attention text, "" none
    };
    const Caso casos[] = {
        // AUTORIZADO and the logged-in user holds the right.
        {"Z56355", 2, true, 1, ""},
        // EXISTIR_AUTORIZADO and nobody holds it: granted, no notices.
        {"M29360", 2, true, 0, ""},
        // Nobody holds it and the code does not allow that.
        {"X49992", 2, false, 0, "Alterar quantidade\r\rNenhum Usuário Autorizado"},
        // Unknown code.
        {"Q00000", 2, false, 0, "Senha não existe!"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo);
        // Liberacoes(), Avisos() and the prompt all accumulate, so without this reset a case would
        // count the results of the one before it.
        Executa(QStringLiteral("DELETE FROM LIBERACOES"));
        ChamadasModulos().chamadas.clear();
        prompt.limpa();
        iCodUsuario = c.usuario;
        TFrmSenhaEspecial frm;
        frm.sCodigoAutorizacao = QString::fromLatin1(c.codigo);
        frm.FormShow();
        // Refusals count as settled too: with no holder or no such code there is nobody to choose,
        // so the form asks to close in all four cases.
        EXPECT_TRUE(frm.FechamentoPedido());
        EXPECT_EQ(frm.bPermitido, c.permitido);
        EXPECT_EQ(Liberacoes(), c.permitido ? 1 : 0);
        if (c.permitido) {
            // An automatic grant has no typed observation, and this fixed text is stored in its
            // place. The logged-in user is recorded as the one who authorized, even for M29360,
            // which that user does not hold.
            EXPECT_EQ(Texto(QStringLiteral("SELECT OBSERVACAO FROM LIBERACOES")), QStringLiteral("**##"));
            EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_USUARIO_AUTORIZOU FROM LIBERACOES")), c.usuario);
        }
        // Both granted codes have one phone occurrence, 11 and 12 in the seed data. Only Z56355,
        // granted through a held right, sends its notice; M29360, granted because nobody holds it,
        // stays silent.
        EXPECT_EQ(Avisos().size(), c.avisos);
        const QStringList msgs = prompt.textos(PromptKind::Atencao);
        if (*c.mensagem)
            EXPECT_EQ(msgs, QStringList{QString::fromUtf8(c.mensagem)});
        else
            EXPECT_TRUE(msgs.isEmpty());
    }
}

TEST_F(SenhaEspecial, EscolhaDoUsuarioObservacaoEUsuarioSemDireito)
{
    // Gives the cashier a known password, so that the last step can confirm as user 2.
    Executa(QStringLiteral("UPDATE USUARIO SET SENHA_USU = '1111' WHERE COD_USU = 2"));
    iCodUsuario = 2;
    TFrmSenhaEspecial frm;
    frm.sCodigoAutorizacao = QStringLiteral("S24384");
    frm.FormShow();
    // Two users: the logged-in one is preselected.
    ASSERT_EQ(frm.comboUsuario->count(), 3);
    // The list is the placeholder at 0, ADMIN at 1 and CAIXA at 2; the indexes used below depend
    // on this order.
    EXPECT_EQ(frm.CodigoUsuarioEscolhido(), 2);

    frm.comboUsuario->setCurrentIndex(0);
    frm.btnConfirmarClick();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).last(), QStringLiteral("Selecione o Usuário"));

    frm.comboUsuario->setCurrentIndex(1); // ADMIN
    frm.meSenha->setText(QStringLiteral("1234"));
    frm.btnConfirmarClick();
    // The password was right, so what stops the release is the first flag of S24384, which makes
    // the observation mandatory.
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).last(), QStringLiteral("Observação não informada"));
    EXPECT_EQ(Liberacoes(), 0);

    // The right was taken away meanwhile.
    Executa(QStringLiteral("DELETE FROM USUARIO_AUTORIZACOES WHERE COD_USU = 1 AND COD_AUTORIZACAO = 15"));
    // With the observation filled in, the missing right is the only obstacle left. ADMIN is still
    // in the list built by FormShow(), so the refusal shows that the right is looked up again on
    // confirming.
    frm.mmObservacao->setPlainText(QStringLiteral("orçamento de 40 dias"));
    frm.btnConfirmarClick();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).last(), QStringLiteral("Usuário não autorizado"));

    // CAIXA has no master password: an empty one never matches it.
    frm.comboUsuario->setCurrentIndex(2);
    frm.meSenha->clear();
    frm.btnConfirmarClick();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao).last(), QStringLiteral("Senha Inválida"));
    frm.meSenha->setText(QStringLiteral("1111"));
    frm.btnConfirmarClick();
    EXPECT_TRUE(frm.bPermitido);
    // The observation typed while ADMIN was selected survives the change of user and the refusals,
    // and becomes the reason of the release made by user 2.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_USUARIO_AUTORIZOU FROM LIBERACOES")), 2);
    EXPECT_EQ(sMotivoLiberacao, QStringLiteral("orçamento de 40 dias"));
}

TEST_F(SenhaEspecial, UsuarioComCodigoAcimaDe999EhOProprioUsuario)
{
    // The two codes share their first three digits: taking three characters of "1234-GERENTE"
    // would give 123, which is a real user with the same right and another password. Only reading
    // up to the dash finds the right one.
    Executa(QStringLiteral("INSERT INTO USUARIO (COD_USU, NOME_USU, SENHA_USU, COD_GRUPO, ATIVO) "
                           "VALUES (123, 'OUTRO', '0000', 2, 'S')"));
    Executa(QStringLiteral("INSERT INTO USUARIO (COD_USU, NOME_USU, SENHA_USU, COD_GRUPO, ATIVO) "
                           "VALUES (1234, 'GERENTE', '5678', 2, 'S')"));
    Executa(QStringLiteral("INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (123, 14)"));
    Executa(QStringLiteral("INSERT INTO USUARIO_AUTORIZACOES (COD_USU, COD_AUTORIZACAO) VALUES (1234, 14)"));
    iCodUsuario = 2;
    TFrmSenhaEspecial frm;
    frm.sCodigoAutorizacao = QStringLiteral("J13633");
    frm.FormShow();
    ASSERT_EQ(frm.comboUsuario->count(), 3);
    // There are two holders and the logged-in user 2 is not one of them, so nobody is preselected.
    EXPECT_EQ(frm.comboUsuario->currentIndex(), 0);
    frm.comboUsuario->setCurrentIndex(frm.comboUsuario->findText(QStringLiteral("1234-GERENTE")));
    frm.meSenha->setText(QStringLiteral("0000")); // user 123's password
    frm.btnConfirmarClick();
    EXPECT_FALSE(frm.bPermitido);
    frm.meSenha->setText(QStringLiteral("5678"));
    frm.btnConfirmarClick();
    EXPECT_TRUE(frm.bPermitido);
    // The stored code confirms that the whole 1234 was used, for the record as well as for the
    // password check.
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_USUARIO_AUTORIZOU FROM LIBERACOES")), 1234);
}

TEST_F(SenhaEspecial, PedeSenhaEspecialModalComTeclado)
{
    // Automatic grant: the window closes by itself.
    iCodUsuario = 2;
    iLibCodVenda = 55;
    // M29360 has no holder and allows that, so the call returns without any key being pressed. The
    // sale code must reach the row before closing resets it to zero.
    EXPECT_TRUE(PedeSenhaEspecial(QStringLiteral("M29360")));
    EXPECT_EQ(Inteiro(QStringLiteral("SELECT COD_VENDA FROM LIBERACOES")), 55);
    EXPECT_EQ(iLibCodVenda, 0);

    // Typed: the password and Enter confirm it.
    bool visto = false;
    // PedeSenhaEspecial() blocks in the window's own event loop, so the typing is queued
    // beforehand and runs once that loop turns. An ASSERT inside the lambda leaves only the
    // lambda; visto shows afterwards that it got past the check for the window.
    QTimer::singleShot(0, [&] {
        TFrmSenhaEspecial *f = FrmSenhaEspecial.data();
        ASSERT_TRUE(f);
        visto = true;
        f->meSenha->setFocus();
        QTest::keyClicks(f->meSenha, QStringLiteral("1234"));
        QTest::keyClick(f->meSenha, Qt::Key_Return);
    });
    EXPECT_TRUE(PedeSenhaEspecial(QStringLiteral("L47449")));
    EXPECT_TRUE(visto);
    // One row from the automatic grant and one from the typed password. The third request brings
    // it to three, and the cancelled one must leave it there.
    EXPECT_EQ(Liberacoes(), 2);

    // Where an observation is required, Enter on the password goes to it
    // first; Enter there moves to "Confirmar", which Enter presses.
    visto = false;
    QTimer::singleShot(0, [&] {
        TFrmSenhaEspecial *f = FrmSenhaEspecial.data();
        ASSERT_TRUE(f);
        visto = true;
        f->meSenha->setFocus();
        QTest::keyClicks(f->meSenha, QStringLiteral("1234"));
        QTest::keyClick(f->meSenha, Qt::Key_Return);
        // S24384 requires an observation, so Enter on the password must not confirm yet. With
        // L47449 above, the same key released at once.
        EXPECT_EQ(f->focusWidget(), f->mmObservacao);
        QTest::keyClicks(f->mmObservacao, QStringLiteral("cliente desistiu"));
        QTest::keyClick(f->mmObservacao, Qt::Key_Return);
        EXPECT_EQ(f->focusWidget(), f->btnConfirmar);
        QTest::keyClick(f->btnConfirmar, Qt::Key_Return);
    });
    EXPECT_TRUE(PedeSenhaEspecial(QStringLiteral("S24384")));
    EXPECT_TRUE(visto);
    EXPECT_EQ(sMotivoLiberacao, QStringLiteral("cliente desistiu"));

    // Esc cancels.
    QTimer::singleShot(0, [] { QTest::keyClick(FrmSenhaEspecial->comboUsuario, Qt::Key_Escape); });
    EXPECT_FALSE(PedeSenhaEspecial(QStringLiteral("L47449")));
    EXPECT_EQ(Liberacoes(), 3);
}

// Asked right after an Enter (the reason of a cancellation, a question)
// that is still held down: its repeats confirm no empty password and say
// nothing; the password typed once the window shows does.
TEST_F(SenhaEspecial, EnterSeguradoDeAntesNaoConfirmaSenhaVazia)
{
    bool visto = false, aberta = false;
    QTimer::singleShot(0, [&] {
        TFrmSenhaEspecial *f = FrmSenhaEspecial.data();
        ASSERT_TRUE(f);
        visto = true;
        f->meSenha->setFocus();
        // Repeats, then the key let go.
        for (int i = 0; i < 5; ++i)
            pdv::test::TeclaDoSistema(f, i % 2 ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Return,
                                      pdv::ui::AgoraMs(), i < 4);
        // The loop sent release, press, release, press, release. The first four carry the repeat
        // mark (i < 4) and the fifth is the real letting go. Pending events run here, so that a
        // close they had caused would show in the next line.
        QCoreApplication::processEvents();
        // Kept in a variable because the window is gone by the time PedeSenhaEspecial() returns.
        aberta = f->isVisible();
        QTest::keyClicks(f->meSenha, QStringLiteral("1234"));
        QTest::keyClick(f->meSenha, Qt::Key_Return);
    });
    EXPECT_TRUE(PedeSenhaEspecial(QStringLiteral("L47449")));
    EXPECT_TRUE(visto);
    EXPECT_TRUE(aberta);
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).isEmpty()) << prompt.textos(PromptKind::Atencao).join('|').toStdString();
    EXPECT_EQ(Liberacoes(), 1);
}

// A reader that answers as told.
class LeitorFalso : public IDriverLeitorDigital {
public:
    // The two flags fix the outcome of the capture and of the match, so each failure can be
    // produced separately.
    explicit LeitorFalso(bool captura, bool identifica) : m_captura(captura), m_identifica(identifica) {}
    bool Inicializa() override { return true; }
    bool AbreDispositivo() override { return true; }
    void FechaDispositivo() override {}
    // Accepts only the text the test stores in USUARIO.DIGITAL, so loading succeeds only if that
    // column was handed over.
    bool CarregaModelo(int, const QString &d) override { return d == QLatin1String("MODELO-ADMIN"); }
    bool Captura(QString &s) override
    {
        s = QStringLiteral("CAPTURADA");
        return m_captura;
    }
    bool Identifica(const QString &, int) override { return m_identifica; }
    bool Inscreve(int, QByteArray &, QString &) override { return false; }
    void Libera() override {}
    QString DescricaoErro() const override { return {}; }

private:
    bool m_captura, m_identifica;
};

TEST_F(SenhaEspecial, DigitalPreencheASenhaOuPedeDeNovo)
{
    Executa(QStringLiteral("UPDATE USUARIO SET DIGITAL = 'MODELO-ADMIN' WHERE COD_USU = 1"));
    // A null mensagem leaves the attention messages unchecked for that case.
    struct Caso {
        bool captura, identifica, permitido;
        const char *mensagem;
    };
    const Caso casos[] = {
        {true, true, true, nullptr},
        {true, false, false, "Digital não localizada\rTente novamente"},
        {false, false, false, "Falha na extração da biometria !"},
    };
    iCodUsuario = 2;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.identifica);
        prompt.limpa();
        Executa(QStringLiteral("DELETE FROM LIBERACOES"));
        TLeitorDigital leitor(std::make_unique<LeitorFalso>(c.captura, c.identifica));
        // The form finds the reader through this global. It is put back at the end of each round,
        // before leitor is destroyed, so it never points to a dead object.
        TdmLeitorDigital *antes = dmLeitorDigital;
        dmLeitorDigital = &leitor;
        {
            // The inner block destroys the form while the false reader is still installed.
            TFrmSenhaEspecial frm;
            frm.sCodigoAutorizacao = QStringLiteral("L47449");
            EXPECT_TRUE(frm.btnDigital->isVisibleTo(&frm));
            frm.FormShow();
            // Called directly in place of the focus entering the password field. With a matching
            // finger this alone grants the release: the test neither types a password nor presses
            // the confirm button.
            frm.meSenhaEnter();
            EXPECT_EQ(frm.bPermitido, c.permitido);
            EXPECT_EQ(Liberacoes(), c.permitido ? 1 : 0);
            if (c.mensagem)
                EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QString::fromUtf8(c.mensagem)});
        }
        dmLeitorDigital = antes;
    }
}

} // namespace
