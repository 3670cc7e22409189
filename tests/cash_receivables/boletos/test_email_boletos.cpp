// The batch's PDF by e-mail through the messaging module's form, to a
// loopback SMTP server.
#include "apoio_boletos.h"
#include "tests/reports_messaging/test_mensageria_apoio.h"

#include "reports_messaging/UFrmSendEmail.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace boletos;
using namespace boletos_teste;
using pdv::testnet::TestSmtpServer;

namespace {

// Sends through a server that lives in the fixture: smtp is built before SetUp runs, so its port
// is known when the mail account is written. Customer 611 has no e-mail, for the case without a
// recipient.
class EmailBoletos : public BoletosDemo {
protected:
    void SetUp() override
    {
        BoletosDemo::SetUp();
        Executa(mensageria::ContaSmtp(smtp.port()));
        Cliente(610, QStringLiteral("PEDRO"), QStringLiteral("pedro@cliente.com.br"));
        Cliente(611, QStringLiteral("SEM EMAIL"), QString());
        Conta(80, Caso(TipoCobranca::Itau), QStringLiteral("00100"));
    }
    void Lote(const QList<int> &clientes)
    {
        // The batch is opened on account 80 before any title enters it. A failed assertion here
        // leaves Lote only, and the test body goes on.
        ASSERT_TRUE(modulo->IniciaBoleta(80, 0));
        int seq = 0;
        for (int c : clientes) {
            // Each customer listed gets the next sequence of code 980, so the same customer may
            // appear twice. The row has to exist before InsereBoleto is given its code and
            // sequence.
            Parcela p;
            p.codigo = 980;
            p.sequencia = ++seq;
            p.cliente = c;
            p.documento = QStringLiteral("Venda %1").arg(seq);
            Insere(p);
            ASSERT_TRUE(modulo->InsereBoleto(980, seq, 0, false, OcorrenciaBoleto::RemessaRegistrar));
        }
    }
    TestSmtpServer smtp;
};

} // namespace

TEST_F(EmailBoletos, EnvioAutomaticoLevaOPdfEALinhaDigitavelDeCadaBoleto)
{
    // Customer 600 comes twice with 610 between, yet one message is expected, addressed to both.
    Lote({600, 610, 600});
    // The answer is queued before the call because the question is asked inside EnviaEmail.
    prompt.respondeSim();
    EXPECT_TRUE(modulo->EnviaEmail()) << Mensagens();
    EXPECT_TRUE(prompt.textos(PromptKind::Pergunta).contains(QStringLiteral("Deseja Enviar o E-mail Automatico?")));
    ASSERT_TRUE(smtp.waitForMessages(1));
    const pdv::testnet::ReceivedMail mail = smtp.messages().first();
    EXPECT_TRUE(mail.recipients.contains("maria@cliente.com.br"));
    EXPECT_TRUE(mail.recipients.contains("pedro@cliente.com.br"));
    const pdv::testnet::MimePart raiz = pdv::testnet::parseMime(mail.data);
    EXPECT_EQ(pdv::testnet::decodeHeaderWords(raiz.header("Subject")),
              QStringLiteral("Envio de Boleto de [Mercadinho Demonstração]"));
    const QString html = mensageria::HtmlDe(raiz);
    EXPECT_TRUE(html.contains(QStringLiteral("Boletos relacionados")));
    EXPECT_TRUE(html.contains(QStringLiteral("Doc: [Venda 1]   Vencimento: [10/04/2026]   Valor: [R$ 300,00]")));
    for (const Titulo &t : modulo->ListaBoletos())
        EXPECT_TRUE(html.contains(QStringLiteral("Linha Digitavel: ") + t.LinhaDigitavel));
    // One PDF serves the whole batch; finding PEDRO in it shows that the second customer's boleto
    // is there too.
    const auto anexos = mensageria::Anexos(raiz);
    ASSERT_EQ(anexos.size(), 1);
    EXPECT_TRUE(anexos.first().body.startsWith("%PDF"));
    EXPECT_TRUE(mensageria::TextoPdf(anexos.first().body, home.path()).contains(QStringLiteral("PEDRO")));
}

TEST_F(EmailBoletos, SemEnvioAutomaticoOFormularioAbreParaOUsuario)
{
    Lote({610});
    prompt.respondeNao();
    // The checks on the form run inside the callback, so without this flag the test could pass
    // with the form never opened.
    bool viuFormulario = false;
    // Registered before EnviaEmail, which does not return while the modal form is open; the click
    // on Cancel lets it go on and makes it return false.
    mensageria::QuandoModal<TFrmSendEmail>([&](TFrmSendEmail *f) {
        viuFormulario = true;
        EXPECT_EQ(f->edtPara->text(), QStringLiteral("pedro@cliente.com.br"));
        EXPECT_EQ(f->LbAnexos->count(), 1);
        f->btnCancelar->click();
    });
    EXPECT_FALSE(modulo->EnviaEmail());
    EXPECT_TRUE(viuFormulario);
    EXPECT_EQ(smtp.messages().size(), 0);
}

TEST_F(EmailBoletos, SemDestinatarioOFormularioFicaAbertoParaCompletar)
{
    Lote({611});
    EXPECT_FALSE(modulo->EnviaEmail());
    EXPECT_TRUE(prompt.textos(PromptKind::Pergunta).isEmpty());
    // With no address there is no question, and the form is still open after the call returns, so
    // it is looked for among the visible top-level windows.
    TFrmSendEmail *aberto = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TFrmSendEmail *>(w); f && f->isVisible())
            aberto = f;
    ASSERT_NE(aberto, nullptr);
    EXPECT_TRUE(aberto->edtPara->text().isEmpty());
    EXPECT_TRUE(aberto->MemoMensagem->toPlainText().contains(QStringLiteral("Linha Digitavel: ")));
    // Becomes null by itself when the form is destroyed, where the plain pointer would dangle.
    QPointer<TFrmSendEmail> vigia(aberto);
    aberto->close();
    // No event loop is running here, so the deferred deletion has to be delivered by hand before
    // the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(vigia.isNull());
}
