// A special password the database does not have, asked in the program
// started as main() starts it: refused with "Senha não existe!", nothing
// released, and the support mailbox told which code was asked for when the
// station has one.
#include "core/screens/USenhaEspecial.h"
#include "tests/support/ProgramaFixture.h"
#include "tests/support/net/TestServers.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

class SenhaInexistente : public ProgramaFixture {
protected:
    void CaixaDeSuporte(const QString &servidor, quint16 porta)
    {
        const QString secao = QStringLiteral("EmailSuporte");
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Servidor"), servidor);
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Porta"), QString::number(porta));
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Seguranca"), QStringLiteral("NENHUMA"));
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Remetente"), QStringLiteral("caixa@loja.test"));
        GravaIni(QStringLiteral("VidOdo.ini"), secao, QStringLiteral("Destinatario"), QStringLiteral("suporte@loja.test"));
    }
    int Liberacoes() { return Valor(QStringLiteral("SELECT COUNT(*) FROM LIBERACOES")).toInt(); }
};

} // namespace

TEST_F(SenhaInexistente, RecusadaSemLiberarEOSuporteSabeQualCodigo)
{
    pdv::testnet::TestSmtpServer smtp;
    TFrmPadraoVidODo *janela = IniciaCaixa();
    ASSERT_NE(janela, nullptr) << Mensagens();
    const int antes = Liberacoes();

    // The demo station has no support mailbox: told, refused, nothing sent.
    prompt.limpa();
    EXPECT_FALSE(PedeSenhaEspecial(QStringLiteral("Q00000")));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QString::fromUtf8("Senha não existe!")});
    EXPECT_EQ(FrmSenhaEspecial.data(), nullptr);

    // With one, the same, and the code reaches support.
    CaixaDeSuporte(QStringLiteral("127.0.0.1"), smtp.port());
    prompt.limpa();
    EXPECT_FALSE(PedeSenhaEspecial(QStringLiteral("Q00000")));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QString::fromUtf8("Senha não existe!")});
    ASSERT_TRUE(smtp.waitForMessages(1));
    const pdv::testnet::ReceivedMail m = smtp.messages().first();
    EXPECT_EQ(m.recipients, QList<QByteArray>{"suporte@loja.test"});
    QByteArray html;
    for (const pdv::testnet::MimePart &p : pdv::testnet::mimeLeaves(pdv::testnet::parseMime(m.data)))
        if (p.contentType() == "text/html")
            html = p.body;
    EXPECT_TRUE(html.contains("Apelido de Senha Solicitado: <b>Q00000</b>")) << m.data.constData();
    EXPECT_TRUE(html.contains("Usuario: <b>CAIXA</b>")) << html.constData();

    // A mailbox that does not answer does not keep the register waiting on
    // it: the window is gone while the server still holds the connection.
    QTcpServer mudo;
    ASSERT_TRUE(mudo.listen(QHostAddress::LocalHost));
    CaixaDeSuporte(QStringLiteral("127.0.0.1"), mudo.serverPort());
    prompt.limpa();
    EXPECT_FALSE(PedeSenhaEspecial(QStringLiteral("Q00001")));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QString::fromUtf8("Senha não existe!")});
    // The connection may have come while the message showed: the event loop
    // then took it, and it waits in the server's list (waitForNewConnection
    // waits for the next one only).
    ASSERT_TRUE(mudo.hasPendingConnections() || mudo.waitForNewConnection(10000));
    QTcpSocket *conexao = mudo.nextPendingConnection();
    ASSERT_NE(conexao, nullptr);
    EXPECT_EQ(conexao->state(), QAbstractSocket::ConnectedState);
    EXPECT_FALSE(conexao->waitForDisconnected(200));

    EXPECT_EQ(Liberacoes(), antes);
    EXPECT_EQ(smtp.messages().size(), 1);
}
