// Messaging reached through the program's own start-up (the fixture installs
// what main() installs), the login, then the main window's e-mail button, a
// report of the report module sent from the output dialog, and an SMS of
// the company.
#include "tests/core/test_inicio_apoio.h"
#include "tests/reports_messaging/test_mensageria_apoio.h"

#include "core/routines/Estacao.h"
#include "reports_messaging/UEnviarRelatorioReport.h"
#include "reports_messaging/UFrmSendEmail.h"
#include "reports_messaging/dmRelatorios.h"
#include "reports_messaging/udmSms.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using pdv::testnet::CannedResponse;
using pdv::testnet::TestHttpServer;
using pdv::testnet::TestSmtpServer;

namespace {

// Takes e-mail and SMS through the whole application, with two loopback servers standing where the
// real services would be. SetUp writes the servers' addresses into the demo database and an ini
// file, so the program finds them through its ordinary settings. The test then logs in, sends one
// mail from the main window, one with a report attached and one SMS, and reads back what arrived.
// Both mails go to the same sink and are picked by position, so their order matters.
class InicioMensageria : public InicioDemo {
protected:
    void SetUp() override
    {
        InicioDemo::SetUp();
        http.on("GET", "/internet", CannedResponse::text("ok"));
        http.on("POST", "/EnvioSms.aspx", CannedResponse::text("TAVONDSMS_ENVIADO_OK"));
        Executa(mensageria::ContaSmtp(smtp.port()));
        Executa(QStringLiteral("UPDATE EMPRESA SET ENVIA_SMS = 'S' WHERE COD_EMP = 1"));
        // The base address ends in a slash and the route answered above is /EnvioSms.aspx, so the
        // page name is left for the sender to append.
        Executa(QStringLiteral("UPDATE PARAMETROS SET URL_SEND_SMS = '%1', ZUDAZEVOV_USUARIO = 'loja', "
                               "ZUDAZEVOV_SENHA = 'segredo' WHERE COD_EMP = 1")
                    .arg(http.url(QStringLiteral("/"))));
        GravaValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("Servicos"), QStringLiteral("TesteInternet"),
                      http.url(QStringLiteral("/internet")));
    }

    TestSmtpServer smtp;
    TestHttpServer http;
};

TEST_F(InicioMensageria, EmailFormReportEmailAndSmsAfterTheLogin)
{
    TFrmPadraoVidODo *j = IniciaAdmin();
    ASSERT_TRUE(j);
    j->show();

    // The main window's e-mail button opens the e-mail form.
    mensageria::QuandoModal<TFrmSendEmail>([](TFrmSendEmail *f) {
        f->edtPara->setText(QStringLiteral("cliente@loja.com.br"));
        f->edtAssunto->setText(QStringLiteral("Promoção da semana"));
        f->MemoMensagem->setPlainText(QStringLiteral("Arroz em oferta"));
        f->btnEnviar->click();
    });
    // The form is modal and holds this call until it closes. The watcher has to be armed
    // beforehand, because its timer fires while the form is up and does the typing and sending.
    j->btnEnviarEmail->click();
    ASSERT_TRUE(smtp.waitForMessages(1));
    const QString html = mensageria::HtmlDe(pdv::testnet::parseMime(smtp.messages().at(0).data));
    EXPECT_TRUE(html.contains(QStringLiteral("Arroz em oferta<br>")));
    EXPECT_TRUE(html.contains(QStringLiteral("   Mercadinho Demonstração<br>"))) << html.toStdString();

    // The management text of the report module, sent from the output dialog.
    ASSERT_TRUE(dmRelatorios);
    dmRelatorios->slTextoGerencial = QStringList{QStringLiteral("FECHAMENTO DO DIA 10")};
    auto *modulo = dynamic_cast<relatorios::TdmRelatorios *>(dmRelatorios);
    ASSERT_TRUE(modulo);
    const auto relatorio = modulo->ppRelGerencial(QStringLiteral("12"));
    mensageria::QuandoModal<TFrmSendEmail>([](TFrmSendEmail *f) { f->btnEnviar->click(); });
    // The file name passed below is empty, so a name is asked for; this answer becomes
    // GERENCIAL.PDF. The "no" after it declines the printing question.
    prompt.respondeTexto(QStringLiteral("gerencial"));
    prompt.respondeNao();
    bool enviou = false;
    QString nome;
    ExibeRelatorioReport(*relatorio, enviou, nome, QStringLiteral("gerente@loja.com.br"),
                         QStringLiteral("Relatório gerencial"), false, false, true, 1);
    EXPECT_TRUE(enviou);
    // The count is the sink's total, so 2 means the first mail plus this one, which sits at index
    // 1.
    ASSERT_TRUE(smtp.waitForMessages(2));
    const QList<pdv::testnet::MimePart> anexos =
        mensageria::Anexos(pdv::testnet::parseMime(smtp.messages().at(1).data));
    ASSERT_EQ(anexos.size(), 1);
    EXPECT_TRUE(anexos[0].header("Content-Disposition").contains("GERENCIAL.PDF"));
    EXPECT_TRUE(mensageria::TextoPdf(anexos[0].body, home.path()).contains(QStringLiteral("FECHAMENTO DO DIA 10")));

    // The SMS module of the run sends with the company's settings.
    ASSERT_TRUE(dynamic_cast<TdmSmsGateway *>(dmSms));
    QString resposta;
    dmSms->InsereSms(QStringLiteral("Mercadinho"), QStringLiteral("Aviso"), QStringLiteral("(62) 99999-8888"),
                     QStringLiteral("Pedido pronto"), false, 0, resposta);
    EXPECT_EQ(resposta, QStringLiteral("01 SMS Enviado Com Sucesso ao Servidor"));
    // Only the digits of "(62) 99999-8888" are sent.
    EXPECT_TRUE(http.lastRequest().body.contains("destino=62999998888"));
    // %0D is an encoded carriage return: the company's own phrase follows the message on a new
    // line.
    EXPECT_TRUE(http.lastRequest().body.contains("mensagem=Pedido%20pronto%0DQualidade%20todo%20dia"))
        << http.lastRequest().body.toStdString();
}

} // namespace
