// The "E-mail" button of the attention window in the program started as
// main() starts it: the send waits off the screen's thread in the status
// window (the server, a countdown, Esc offered), the screen's thread runs
// meanwhile, Esc ends the wait at any stage and closes the connection, a
// server that read the message and never confirmed it is given up at the
// limit, and the cashier is told what became of the message: maybe sent
// when the wait was ended or the server never confirmed, not sent and why
// when the server refused it or none is set.
#include "core/screens/FrmAtencao.h"
#include "core/screens/FrmStatus.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/net/TestServers.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using pdv::testnet::TestSmtpServer;

namespace {

class EmailDoSuporte : public ProgramaFixture {
protected:
    void CaixaDeSuporte(const QString &servidor, quint16 porta, const QString &destinatario)
    {
        const QString secao = QStringLiteral("EmailSuporte");
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Servidor"), servidor);
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Porta"), QString::number(porta));
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Seguranca"), QStringLiteral("NENHUMA"));
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Remetente"), QStringLiteral("caixa@loja.test"));
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Destinatario"), destinatario);
    }
};

struct CasoEmail {
    const char *nome;
    // Where the server goes silent: nullptr never, "" it never greets, "."
    // it reads the whole message and never confirms it.
    const char *silencio;
    bool esc;                 // typed once the server went silent and the countdown moved
    const char *servidor;     // "" : no server set
    const char *destinatario; // "recusado@...": the server refuses it
    const char *dito;         // the start of what the cashier is told
};

class EmailDoSuporteCasos : public EmailDoSuporte, public ::testing::WithParamInterface<CasoEmail> {};

} // namespace

TEST_P(EmailDoSuporteCasos, EsperaForaDaTelaEDizSeFoi)
{
    const CasoEmail caso = GetParam();
    TestSmtpServer::Options opcoes;
    opcoes.calado = caso.silencio && !*caso.silencio;
    opcoes.caladoDepoisDe = caso.silencio ? QByteArray(caso.silencio) : QByteArray();
    TestSmtpServer smtp(opcoes);
    CaixaDeSuporte(QString::fromLatin1(caso.servidor), smtp.port(), QString::fromLatin1(caso.destinatario));
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    ASSERT_NE(frmAtencao.data(), nullptr);
    TfrmAtencao *w = frmAtencao;
    w->Prepara(QStringLiteral("Falha de teste"), QString(), false, 10);
    w->show();
    auto *email = w->findChild<QPushButton *>(QStringLiteral("btnEnviarEmail"));
    ASSERT_NE(email, nullptr);

    // What the status window says while it waits, each new text once; the
    // screen's own timers tick meanwhile. Esc once the server went silent
    // and the countdown moved.
    QStringList status;
    int tiques = 0;
    bool escEnviado = false;
    QElapsedTimer relogio, desdeOEsc;
    QTimer olha;
    QObject::connect(&olha, &QTimer::timeout, [&] {
        ++tiques;
        if (!frmStatus || !frmStatus->isVisible())
            return;
        const QString t = frmStatus->lblStatus->text() + QLatin1Char('|') + frmStatus->lblEsc->text();
        if (status.isEmpty() || status.last() != t)
            status << t;
        if (caso.esc && smtp.silencios() > 0 && status.size() >= 2 && !escEnviado) {
            escEnviado = true;
            desdeOEsc.start();
            QTest::keyClick(w, Qt::Key_Escape);
        }
    });
    olha.start(50);
    prompt.limpa();
    relogio.start();
    email->click();
    const qint64 ms = relogio.elapsed();
    const qint64 depoisDoEsc = desdeOEsc.isValid() ? desdeOEsc.elapsed() : -1;
    olha.stop();

    const QStringList ditos = prompt.textos(PromptKind::Atencao);
    ASSERT_EQ(ditos.size(), 1) << Mensagens();
    EXPECT_TRUE(ditos.first().startsWith(QString::fromUtf8(caso.dito))) << ditos.first().toStdString();
    EXPECT_FALSE(frmStatus && frmStatus->isVisible());
    // The Esc ended the wait only: the message it was typed on stays.
    EXPECT_TRUE(w->isVisible());
    if (caso.silencio) {
        EXPECT_EQ(smtp.silencios(), 1);
        EXPECT_EQ(escEnviado, caso.esc);
        if (caso.esc) {
            // At once, whatever the stage: far below the send's limit (30 s).
            EXPECT_GE(depoisDoEsc, 0);
            EXPECT_LT(depoisDoEsc, 3000);
        } else {
            // The limit, counted down to its end, and no more.
            EXPECT_GE(ms, 29000);
            EXPECT_LT(ms, 30000 + 5000);
            ASSERT_FALSE(status.isEmpty());
            EXPECT_TRUE(status.first().contains(QStringLiteral("Aguardando o servidor de e-mail: 30 s")))
                << status.first().toStdString();
            static const QRegularExpression segundos(QStringLiteral("e-mail: (\\d+) s"));
            const QRegularExpressionMatch ultimo = segundos.match(status.last());
            ASSERT_TRUE(ultimo.hasMatch()) << status.last().toStdString();
            EXPECT_LE(ultimo.captured(1).toInt(), 2) << status.last().toStdString();
        }
        ASSERT_GE(status.size(), 2);
        EXPECT_TRUE(status.first().startsWith(
            QStringLiteral("Enviando o e-mail por 127.0.0.1\nAguardando o servidor de e-mail: ")))
            << status.first().toStdString();
        EXPECT_TRUE(status.first().endsWith(QStringLiteral("|Esc: parar de esperar"))) << status.first().toStdString();
        EXPECT_GE(tiques, 10);
        // The connection is closed, not left to the server's patience.
        EXPECT_EQ(smtp.conexoes(), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return smtp.conexoesAbertas() == 0; }, 10000));
    }
    EXPECT_TRUE(smtp.messages().isEmpty());
    w->hide();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, EmailDoSuporteCasos,
    ::testing::Values(
        CasoEmail{"ServidorCaladoEsc", "", true, "127.0.0.1", "suporte@loja.test",
                  "A espera pelo servidor de e-mail foi interrompida: o e-mail pode não ter sido enviado."},
        // Stopped once the server had the whole message: it may have gone.
        CasoEmail{"MensagemLidaSemRespostaEsc", ".", true, "127.0.0.1", "suporte@loja.test",
                  "A espera pela confirmação do servidor de e-mail 127.0.0.1 foi interrompida: ele já tinha recebido "
                  "a mensagem, e o e-mail pode ter sido enviado."},
        CasoEmail{"MensagemLidaSemRespostaAteOLimite", ".", false, "127.0.0.1", "suporte@loja.test",
                  "O servidor de e-mail 127.0.0.1 recebeu a mensagem e não confirmou o envio em 30 s: o e-mail "
                  "pode ter sido enviado. Confira com o destinatário antes de enviar de novo."},
        CasoEmail{"DestinatarioRecusado", nullptr, false, "127.0.0.1", "recusado@loja.test", "Email não enviado!\r"},
        CasoEmail{"SemServidor", nullptr, false, "", "suporte@loja.test",
                  "Email não enviado!\rO servidor de e-mail do suporte não está configurado"}),
    [](const auto &i) { return std::string(i.param.nome); });
