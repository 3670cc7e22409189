// Messages to customers through the program's own start-up: the table
// customer's welcome WhatsApp (loopback WhatsApp service) and the e-mail
// form with an attachment gone from the disk (loopback SMTP server).
#include "tests/restaurant/apoio_telas.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/net/TestServers.h"

#include "core/routines/Telas.h"
#include "reports_messaging/UFrmSendEmail.h"
#include "restaurant/screens/UMesaInformeCliente.h"
#include "restaurant/screens/UMesasAtendimento.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using pdv::testnet::CannedResponse;
using pdv::testnet::TestHttpServer;
using pdv::testnet::TestSmtpServer;

namespace {

// Starts the program against local HTTP and SMTP servers, works its forms as a user would, and
// checks what the servers received and what the user was told. Server addresses go into the
// PARAMETROS table before the start. Forms that block their caller are handled by steps queued
// with QuandoAparecer before the action that opens them. Every case begins with an open register
// period for user 1.
class ProgramaMensagens : public ProgramaFixture {
protected:
    void SetUp() override
    {
        ProgramaFixture::SetUp();
        Executa(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE) "
                               "VALUES (41, 1, 1, 1, CURRENT_DATE, CURRENT_TIME)"));
    }
    void TearDown() override
    {
        // Steps still waiting may refer to local variables of a test that has ended, so they are
        // dropped before the base takes the program down.
        DescartaPassosPendentes();
        ProgramaFixture::TearDown();
    }
};

} // namespace

// "Gravar e Carregar Cliente" of a new table customer sends the company's
// welcome text to the customer's phone; without the service nothing is
// sent and nothing is said.
TEST_F(ProgramaMensagens, BoasVindasDoClienteDaMesaPorWhatsapp)
{
    TestHttpServer servidor;
    servidor.on("POST", "/mensagem", CannedResponse::json("{}"));
    Executa(QStringLiteral("UPDATE CAIXA SET MESA_SOLICITA_NOME = 'S' WHERE COD_CAI = 1"));
    // The form below is filled with just a phone and a name, so the company has to accept
    // customers without a CPF.
    Executa(QStringLiteral("UPDATE EMPRESA SET CADASTRAR_CLIENTE_SEM_CPF = 'S'"));
    Executa(QStringLiteral("UPDATE PARAMETROS SET WHATS_SERVER = 'API', TOKEN_WHATSAPP = '%1##segredo', DDD = '62', "
                           "WHATS_ABERTURA_MESA = 'Bem-vindo! Nosso cardápio: loja.demo/cardapio' WHERE COD_EMP = 1")
                .arg(servidor.url(QStringLiteral("/mensagem"))));
    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();

    int formularios = 0;
    QStringList avisosSemServico;
    // The customer form of each table: phone, name, Enter on the button.
    const auto informaCliente = [&](const QString &fone, const QString &nome) {
        // The finder yields null until the active modal window is the customer form, so the step
        // waits for that form. Phone and name are captured by value because the step runs after
        // informaCliente has returned, when references to its parameters would no longer be valid.
        QuandoAparecer([] { return qobject_cast<TfrmMesaInformeCliente *>(QApplication::activeModalWidget()); },
                       [&, fone, nome](QWidget *w) {
                           auto *f = static_cast<TfrmMesaInformeCliente *>(w);
                           ++formularios;
                           f->edtTelCli->setText(fone);
                           f->edtNomeCli->setText(nome);
                           f->btnGravar->setFocus();
                           QTest::keyClick(f->btnGravar, Qt::Key_Return);
                           // A form still open after Enter means the customer was not saved. It is
                           // rejected so that its modal loop ends and the test can fail instead of
                           // hanging.
                           if (f->isVisible()) {
                               ADD_FAILURE() << "o cliente não foi gravado: " << Mensagens();
                               f->reject();
                           }
                       });
    };
    bool rodou = false;
    QuandoAparecer([] { return frmMesasAtendimento.data(); }, [&](QWidget *) {
        // The window is closed within this step and may be destroyed by that, so it is held
        // through a guarded pointer.
        QPointer<TfrmMesasAtendimento> t = frmMesasAtendimento.data();
        rodou = true;
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
        // This has to be queued before Enter is pressed on the table number, since that key press
        // opens the customer form and waits for it.
        informaCliente(QStringLiteral("(62) 91234-5678"), QStringLiteral("PEDRO ALVES"));
        t->EdtMesa->setFocus();
        QTest::keyClicks(t->EdtMesa, QStringLiteral("11"));
        QTest::keyClick(t->EdtMesa, Qt::Key_Return);
        // A positive account code shows that table 11 was opened once its customer had been saved.
        EXPECT_GT(t->iCodigoContaMesa, 0) << Mensagens();

        // The company without the service: the next table's customer gets nothing.
        Executa(QStringLiteral("UPDATE PARAMETROS SET WHATS_SERVER = NULL WHERE COD_EMP = 1"));
        // Clears the first table from the screen, so that number 12 is typed into an empty field
        // and opens an account of its own.
        t->LimpaTudo();
        prompt.limpa();
        informaCliente(QStringLiteral("62988887777"), QStringLiteral("ANA LIMA"));
        t->EdtMesa->setFocus();
        QTest::keyClicks(t->EdtMesa, QStringLiteral("12"));
        QTest::keyClick(t->EdtMesa, Qt::Key_Return);
        avisosSemServico = prompt.textos(PromptKind::Atencao);
        t->close();
    });
    // The call returns once the table window is closed, so the step above has already finished
    // when the checks below run.
    janela->M017Click();
    ASSERT_TRUE(rodou);
    // Both customer forms must have appeared. Otherwise the single request counted below could
    // merely mean that the second table was never opened.
    EXPECT_EQ(formularios, 2);

    ASSERT_EQ(servidor.requestCount(), 1) << Mensagens();
    const pdv::testnet::RecordedRequest r = servidor.lastRequest();
    EXPECT_EQ(r.header("Authorization"), QByteArray("Bearer segredo"));
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    // The typed "(62) 91234-5678" is reduced to its digits, 62912345678, and gains the country
    // code 55 with a plus sign.
    EXPECT_EQ(o.value(QStringLiteral("number")).toString(), QStringLiteral("+5562912345678"));
    EXPECT_EQ(o.value(QStringLiteral("body")).toString(), QString::fromUtf8("Bem-vindo! Nosso cardápio: loja.demo/cardapio"));
    EXPECT_EQ(avisosSemServico, QStringList());
}

// The e-mail form of the program with an attachment deleted since it was
// attached: it names the file, sends nothing and never says it sent; once
// the file is removed from the list the message goes.
TEST_F(ProgramaMensagens, EmailComAnexoAusenteNaoEEnviado)
{
    TestSmtpServer smtp;
    Executa(QStringLiteral("UPDATE PARAMETROS SET SERVIDOR_SMTP = '127.0.0.1', PORTA_SMTP = %1, "
                           "USUARIO_SMTP = 'loja@teste.com.br', SENHA_SMTP = 'senha-smtp', SMTP_CONEXAO_SEGURA = 'N', "
                           "WHATS_SERVER = NULL WHERE COD_EMP = 1")
                .arg(smtp.port()));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const QString presente = home.filePath(QStringLiteral("orcamento.pdf"));
    const QString ausente = home.filePath(QStringLiteral("danfe.pdf"));
    // Both files exist while the form is being filled, so the attachment list accepts them. One is
    // deleted only after the form is on screen, which leaves its entry pointing at nothing.
    for (const QString &arquivo : {presente, ausente}) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 teste");
    }
    PedidoTela pedido;
    pedido.campos[QStringLiteral("edtPara")] = QStringLiteral("cliente@loja.com.br");
    pedido.campos[QStringLiteral("edtAssunto")] = QStringLiteral("Documentos");
    pedido.campos[QStringLiteral("MemoMensagem")] = QStringLiteral("Segue em anexo.");
    pedido.campos[QStringLiteral("Anexos")] = QStringList{presente, ausente};
    // The form is created by its screen name and filled from the request's fields. The guarded
    // pointer turns null if the form destroys itself after sending.
    QPointer<TFrmSendEmail> f = qobject_cast<TFrmSendEmail *>(CriaTela(Telas::SendEmail, janela, pedido));
    ASSERT_TRUE(f);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
    ASSERT_TRUE(QFile::remove(ausente));

    prompt.limpa();
    f->btnEnviar->click();
    const QStringList avisos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(avisos.size(), 1) << Mensagens();
    EXPECT_TRUE(avisos.first().contains(QString::fromUtf8("Anexo não encontrado: ") + ausente)) << Mensagens();
    EXPECT_FALSE(avisos.first().contains(QStringLiteral("sucesso")));
    ASSERT_TRUE(f && f->isVisible());
    // Waits half a second for a message that must not come, since an immediate check could miss
    // one still on its way.
    EXPECT_FALSE(smtp.waitForMessages(1, 500));
    // The missing file is the one selected: "Remover", then "Enviar".
    EXPECT_EQ(f->LbAnexos->currentItem()->text(), ausente);
    prompt.limpa();
    // The button removes the current entry. The form itself selected the missing file, so the test
    // selects nothing and the valid attachment stays.
    f->btnRemover->click();
    f->btnEnviar->click();
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Email enviado com sucesso!")});
    ASSERT_TRUE(smtp.waitForMessages(1));
    const QByteArray enviada = smtp.messages().first().data;
    EXPECT_TRUE(enviada.contains("orcamento.pdf"));
    EXPECT_FALSE(enviada.contains("danfe.pdf"));
    // After a successful sending the form may already be gone, so it is closed only if it still
    // exists.
    if (f)
        f->close();
}
