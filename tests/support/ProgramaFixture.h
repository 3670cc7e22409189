#pragma once
// The program started the way main() starts it, against a fresh copy of the
// demo database: for tests that must reach a feature through the program's
// own start-up (same module order, same hooks as main()), so that wiring the
// program lacks cannot hide behind a fixture.
//
//   #include "tests/support/ProgramaFixture.h"      (link pdv_testprograma)
//
//   class MinhaTela : public ProgramaFixture {};
//   TEST_F(MinhaTela, AbreDoMenu)
//   {
//       TFrmPadraoVidODo *janela = IniciaCaixa();   // CAIXA/1234
//       ASSERT_NE(janela, nullptr) << Mensagens();
//       janela->btnEcf->click();
//       EXPECT_EQ(prompt.textos(PromptKind::Atencao), ...);
//   }
//
// SetUp gives the test a program folder of its own (PDV_HOME, also the
// current folder, as main() sets it) holding the demo INI files of db/demo/ini
// pointed at the database copy; change settings or rows before Inicia*.
// Inicia* then runs what main() runs: InstalaPrograma() (app/Programa.h) and
// AbrePrograma() (core/startup/Inicio.h): the modules in their order, the main
// window, the login answered by the test, the company choice, the modules
// that follow the login and the main window's first show. The message loop
// is the test's own (QTest::qWait, QTimer). TearDown ends the run as main()
// does (FinalizaPrograma, DesinstalaPrograma).
//
// Every message and question goes to `prompt` (a ScriptedPromptService):
// read what was said, queue answers. The running-window check of main() is
// left out: it asks about another program, and tests run side by side.

#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Telas.h"
#include "core/screens/UPadraoVidOdo.h"
#include "core/screens/USenha.h"
#include "core/startup/Inicio.h"
#include "platform/ui/PromptService.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

class ProgramaFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The start-up with the login dialog handed to `noLogin` once it is on
    // screen (type, press buttons; it runs again if the dialog comes back).
    // The main window, shown, or nullptr when the run ended at the start-up.
    TFrmPadraoVidODo *Inicia(std::function<void(TFrmSenha *)> noLogin);
    // Logs in with a user (name or code) and password; a refused login
    // leaves the dialog, which ends the run (nullptr).
    TFrmPadraoVidODo *IniciaComo(const QString &usuario, const QString &senha);
    TFrmPadraoVidODo *IniciaCaixa() { return IniciaComo(QStringLiteral("CAIXA"), QStringLiteral("1234")); }
    TFrmPadraoVidODo *IniciaAdmin() { return IniciaComo(QStringLiteral("ADMIN"), QStringLiteral("1234")); }
    static void Digita(TFrmSenha *f, const QString &usuario, const QString &senha);

    // A value of the program folder's INI files (VidOdo.ini, Paf_Ecf.ini,
    // derereririv.ini), before or after the start-up.
    void GravaIni(const QString &arquivo, const QString &secao, const QString &chave, const QString &valor);
    // The support mailbox (VidOdo.ini [EmailSuporte]): a plain SMTP server,
    // sender caixa@loja.test.
    void EmailDoSuporte(const QString &servidor, quint16 porta,
                        const QString &destinatario = QStringLiteral("suporte@loja.test"));
    // A statement on a connection of its own (another station), and the
    // first column of a query's first row (null when none).
    void Executa(const QString &sql);
    QVariant Valor(const QString &sql);
    // Runs once, right after InstalaPrograma and before the start-up: the
    // place to put a stand-in for an outside service (the tax authority, a
    // printer) in place of the one the program installed.
    virtual void ProgramaInstalado() {}
    // A screen entry for the test, removed at the end; it stands in for the
    // program's own entry of that name, also when registered before Inicia*.
    void RegistraTelaTeste(const QString &nome, FabricaTela fabrica);
    // Everything said to the user so far, for failure output.
    std::string Mensagens() const;

    QTemporaryDir home;
    std::unique_ptr<pdv::test::TempDatabase> base;
    ScriptedPromptService prompt;

private:
    QByteArray m_homeAntes;
    QString m_pastaAntes;
    QStringList m_telasTeste;
    QList<std::pair<QString, FabricaTela>> m_fabricasTeste;
    bool m_instalado = false;
};
