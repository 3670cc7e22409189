/*
 * Builds the notices that go to the support team and hands them to the network. Mailbox settings
 * come from VidOdo.ini, and the bodies are put together from the globals of the logged-in company
 * and user. The HTML mail is made on the caller's thread and sent from a pool thread with its
 * outcome dropped, while SuporteReal waits for its own mail and returns the reason of a failure. A
 * screenshot travels between the routines as a file path, where an empty path means no picture.
 * The WhatsApp notices go through dmWhatsapp instead and need no mailbox.
 */
#include "core/data/SuporteEmail.h"

#include "core/data/EnvioEmail.h"
#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "core/routines/Download.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/Telas.h"
#include "core/routines/untFuncoes.h"
#include "platform/paths/AppPaths.h"
#include "platform/ui/ExceptionGuard.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QThreadPool>
#include <QWidget>

namespace {

// Trimmed, so that a value made of blanks counts as not set in the tests for empty made on it.
QString LeEmailSuporte(const QString &chave)
{
    return LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("EmailSuporte"), chave).trimmed();
}

QString AgoraTexto()
{
    return DataHoraAtual().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Empty while there is no data module, so a notice can still be made before the database is open.
QString CaminhoBancoLocal()
{
    return DM ? DM->IBDatabase.databaseName() : QString();
}

// File name of the register database without ".FDB".
QString NomeBancoLocal()
{
    QString caminho = CaminhoBancoLocal();
    // The last of the three separators wins: "C:\Dados\LOJA.FDB" has them at 1 and 8, so the name
    // starts at 9 and gives "LOJA". The colon serves a "server:LOJA.FDB" form. With no separator
    // the result is -1 and the whole text is kept.
    const int corte = qMax(qMax(caminho.lastIndexOf(QLatin1Char('/')), caminho.lastIndexOf(QLatin1Char('\\'))),
                           caminho.lastIndexOf(QLatin1Char(':')));
    caminho = caminho.mid(corte + 1);
    caminho.remove(QStringLiteral(".FDB"), Qt::CaseInsensitive);
    return caminho;
}

// The first visible QMainWindow, or the active window when there is none. That one may be null as
// well, so the caller has to test the result.
QWidget *JanelaPrincipal()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return QApplication::activeWindow();
}

} // namespace

QString EnderecoSuporte()
{
    return LeEmailSuporte(QStringLiteral("Destinatario"));
}

QString EnderecoSuporte2()
{
    return LeEmailSuporte(QStringLiteral("Destinatario2"));
}

pdv::net::SmtpSettings ConfiguracaoEmailSuporte(QString *remetente, bool *configurado)
{
    pdv::net::SmtpSettings s;
    s.host = LeEmailSuporte(QStringLiteral("Servidor"));
    // Compared in capitals, so the file may use either case. An empty or unknown word falls to
    // STARTTLS, not to an open connection.
    const QString seguranca = LeEmailSuporte(QStringLiteral("Seguranca")).toUpper();
    if (seguranca == QLatin1String("NENHUMA"))
        s.security = pdv::net::SmtpSettings::Security::None;
    else if (seguranca == QLatin1String("SSL") || seguranca == QLatin1String("TLS"))
        s.security = pdv::net::SmtpSettings::Security::Tls;
    else
        s.security = pdv::net::SmtpSettings::Security::StartTls;
    // toInt gives 0 for an empty or non-numeric text, and then the port follows the security: 465
    // for SSL/TLS, 587 for STARTTLS and for NENHUMA.
    const int porta = LeEmailSuporte(QStringLiteral("Porta")).toInt();
    s.port = porta > 0 ? porta : (s.security == pdv::net::SmtpSettings::Security::Tls ? 465 : 587);
    s.user = LeEmailSuporte(QStringLiteral("Usuario"));
    // Read without LeEmailSuporte because that one trims, and blanks at the ends may belong to the
    // password.
    s.password = LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("EmailSuporte"), QStringLiteral("Senha"));
    s.connectTimeoutMs = TemposLimiteRede().conexao;
    // The whole sending gets at least 30 seconds, whatever the general network limit: 10000
    // becomes 30000, 60000 stays.
    s.totalTimeoutMs = qMax(TemposLimiteRede().total, 30000);
    // Without Remetente the mailbox user signs as the sender.
    if (remetente) {
        *remetente = LeEmailSuporte(QStringLiteral("Remetente"));
        if (remetente->isEmpty())
            *remetente = s.user;
    }
    // The server alone decides this; whether there is a recipient is tested by the routines that
    // send.
    if (configurado)
        *configurado = !s.host.isEmpty();
    return s;
}

// Reads the active window and the globals, so it has to run on the interface thread. The settings
// are asked for here just to fill in the sender.
pdv::net::MailMessage MontaEmailSuporteHtml(const QString &destinatarios, const QString &arquivoTela,
                                            const QString &mensagem)
{
    pdv::net::MailMessage m;
    ConfiguracaoEmailSuporte(&m.from);
    m.to << destinatarios;
    m.subject = QStringLiteral("Erro no aplicativo ") + PdvApplication::title().toUpper();

    QString html = QStringLiteral("<html><body>Solicitacao de Suporte na maquina: ") + RetornaNomeMaquina()
        + QStringLiteral("<br>");
    html += QStringLiteral("Nome Fantasia: <b>") + sNomeFantasia + QStringLiteral("</b><br>");
    html += QStringLiteral("Razao Social: <b>") + sRazaoSocial + QStringLiteral("</b><br>");
    if (!sResponsavelEmpresa.isEmpty())
        html += QStringLiteral("Responsavel: <b>") + sResponsavelEmpresa + QStringLiteral("</b><br>");
    if (!sEmailEmpresa.isEmpty())
        html += QStringLiteral("Email: <b>") + sEmailEmpresa + QStringLiteral("</b><br>");
    html += QStringLiteral("Cnpj: <b>") + sCNPJEmpresa + QStringLiteral("</b><br>");
    html += QStringLiteral("Usuario: <b>") + sNomeUsuario + QStringLiteral("</b><br>");
    html += QStringLiteral("Data/Hora: <b>") + AgoraTexto() + QStringLiteral("</b><br>");
    html += QStringLiteral("Banco: <b>") + CaminhoBancoLocal() + QStringLiteral("</b><br><br>");
    if (!mensagem.isEmpty())
        html += QStringLiteral("<b>Mensagem: </b><br>") + mensagem;
    // A path whose file is gone leaves the picture out, and the rest of the message still goes.
    const bool comTela = !arquivoTela.isEmpty() && QFileInfo(arquivoTela).isFile();
    if (comTela) {
        const QWidget *ativa = QApplication::activeWindow();
        html += QStringLiteral("Tela: <b>") + (ativa ? ativa->objectName() : QString()) + QStringLiteral("</b><br>")
            + QStringLiteral("A tela que o usuario utilizava antes do erro segue em anexo.") + QStringLiteral("<br>")
            + QStringLiteral("<img src=\"cid:imagem.jpg\" />");
    }
    html += QStringLiteral("</body></html>");
    m.htmlBody = html;
    if (comTela) {
        // The last argument is the content id and must stay equal to the one after "cid:" in the
        // body, or the picture does not show there. The second part carries the same file as an
        // ordinary attachment.
        m.inlineParts << pdv::net::MailPart::fromFile(arquivoTela, "image/jpg", "imagem.jpg");
        m.attachments << pdv::net::MailPart::fromFile(arquivoTela);
    }
    return m;
}

void EnviaEmailSuporte(const QString &destinatarios, const QString &arquivoTela, const QString &mensagem)
{
    try {
        AdicionaMensagemSistema(QStringLiteral("Suporte"), QStringLiteral("Enviando Email para o Suporte"));
        const pdv::net::MailMessage email = MontaEmailSuporteHtml(destinatarios, arquivoTela, mensagem);
        bool configurado = false;
        const pdv::net::SmtpSettings smtp = ConfiguracaoEmailSuporte(nullptr, &configurado);
        if (!configurado || email.to.join(QString()).trimmed().isEmpty())
            return;
        // Nobody waits for this notice: a mailbox slow to answer must not
        // hold the register (the message is made here, sent meanwhile).
        QThreadPool::globalInstance()->start([smtp, email] {
            // The settings and the message were captured by value, since the caller's locals may
            // be gone when this runs. An exception must not leave the task: in a pool thread it
            // would end the program, and the outer catch does not reach it.
            try {
                pdv::net::sendMail(smtp, email);
            } catch (...) {
            }
        });
    } catch (...) {
        // Support messages never disturb the user.
    }
}

// Slashes and colons become underscores because they cannot be part of a Windows file name: 5
// March 2024 at 14:07:09 gives "Erro_05_03_2024-14_07_09.jpeg".
QString NomeArquivoTelaErro(const QDateTime &momento)
{
    return QStringLiteral("Erro_") + momento.toString(QStringLiteral("dd/MM/yyyy")).replace(QLatin1Char('/'), QLatin1Char('_'))
        + QLatin1Char('-') + momento.toString(QStringLiteral("HH:mm:ss")).replace(QLatin1Char(':'), QLatin1Char('_'))
        + QStringLiteral(".jpeg");
}

QImage CapturaTela()
{
    QScreen *tela = QGuiApplication::primaryScreen();
    if (!tela)
        return QImage();
    return tela->grabWindow(0).toImage();
}

void CapturaTelaErro(bool bJanelaPrincipal, QString &arquivo)
{
    // Filled again only after a successful save, so a name in `arquivo` means that the file was
    // written.
    arquivo.clear();
    QImage imagem;
    if (bJanelaPrincipal) {
        // Draws the window itself, so others lying over it do not appear; the screen capture below
        // takes what is shown.
        if (QWidget *w = JanelaPrincipal())
            imagem = w->grab().toImage();
    } else {
        imagem = CapturaTela();
    }
    if (imagem.isNull())
        return;
    const QString pasta = AppPaths::dataRoot() + QStringLiteral("/Erros");
    QDir().mkpath(pasta);
    const QString nome = QDir(pasta).filePath(NomeArquivoTelaErro(DataHoraAtual()));
    if (imagem.save(nome, "JPEG"))
        arquivo = nome;
}

// The "#####" marks separate the lines of the text. The signature is made once and shared by all
// the numbers.
void EnviaWhatsappSistema(const QString &numeros, const QString &texto)
{
    try {
        if (!dmWhatsapp)
            return;
        const QString corpo = texto + QStringLiteral("#####") + PdvApplication::title() + QStringLiteral("#####Versao: ")
            + sVersao + QStringLiteral("#####Emp.: ") + sNomeFantasia + QLatin1Char('/') + sRazaoSocial
            + QStringLiteral("#####Path: ") + NomeBancoLocal() + QStringLiteral("#####Data: ") + AgoraTexto();
        QString lista = numeros;
        // Blanks go first, so a list of blanks takes the path without number. Empty items are
        // skipped later: "5511, ,5522" gives two messages.
        lista.remove(QLatin1Char(' '));
        if (lista.isEmpty()) {
            dmWhatsapp->EnviarTexto(QString(), QString(), corpo, true, false);
            return;
        }
        const QString saudacao = dmSistema ? dmSistema->sSaudacao : QString();
        for (const QString &numero : lista.split(QLatin1Char(','), Qt::SkipEmptyParts))
            dmWhatsapp->EnviarTexto(QString(), numero, saudacao + corpo, true, false);
    } catch (...) {
    }
}

QString AssinaturaEmpresa()
{
    const QString q = QStringLiteral("#####");
    QString s = QStringLiteral("Empresa:") + q + QStringLiteral("   ") + sNomeFantasia + q + QStringLiteral("   ")
        + sRazaoSocial + q;
    // The order here is the order in the signature. Contacts left empty get no line, while the two
    // company names above are written even when empty.
    const QList<QPair<QString, QString>> linhas = {
        {QStringLiteral("      Fone: "), sTelefoneEmpresa},
        {QStringLiteral("      Fone: "), sTelefone2Empresa},
        {QStringLiteral("      Fone: "), sTelefoneAtendimento},
        {QStringLiteral("      E-mail: "), sEmailEmpresa},
        {QStringLiteral("      Site: "), sSiteEmpresa},
        {QStringLiteral("      Instagram: "), sSkypeEmpresa},
        {QStringLiteral("      Resp.: "), sResponsavelEmpresa},
    };
    for (const auto &l : linhas)
        if (!l.second.isEmpty())
            s += l.first + l.second + q;
    return s;
}

bool SuporteReal::EnviarEmailSuporte(const EmailSuporte &email, QString &motivo)
{
    motivo.clear();
    if (email.sPara.trimmed().isEmpty()) {
        motivo = QStringLiteral("Email não informado");
        return false;
    }
    pdv::net::MailMessage m;
    bool configurado = false;
    const pdv::net::SmtpSettings s = ConfiguracaoEmailSuporte(&m.from, &configurado);
    if (!configurado) {
        motivo = QStringLiteral("Email não enviado!\rO servidor de e-mail do suporte não está configurado "
                                "(VidOdo.ini, seção [EmailSuporte], Servidor).");
        return false;
    }
    m.to << email.sPara;
    m.subject = email.sAssunto;
    QStringList linhas;
    // Escaped line by line before the join, so that the user's text cannot act as HTML while the
    // line breaks added next still do.
    for (const QString &l : email.linhas)
        linhas << l.toHtmlEscaped();
    m.htmlBody = QStringLiteral("<html><body>") + linhas.join(QStringLiteral("<br>")) + QStringLiteral("</body></html>");
    const EnvioEmail envio = EnviaEmailEsperando(s, m);
    // An interrupted wait gives its own text as it is; other failures get the "not sent" heading
    // before the cause. After a success `motivo` stays empty.
    if (!envio.enviado)
        motivo = envio.interrompido ? envio.erro : QStringLiteral("Email não enviado!\r") + envio.erro;
    return envio.enviado;
}

// The leading :: picks the global launcher; without it the method would call itself. The two
// launchers below depend on it in the same way.
void SuporteReal::AbreTeamViewer()
{
    ::AbreTeamViewer();
}

void SuporteReal::AbreSuporteRemoto()
{
    ::AbreSuporteRemoto();
}

void SuporteReal::AbreAnyDesk()
{
    ::AbreAnyDesk();
}

void InstalaSuporteReal()
{
    // Static because InstalaSuporte receives its address, which has to stay valid after this
    // function returns.
    static SuporteReal suporte;
    InstalaSuporte(&suporte);
    RegistraRotina(Telas::AtualizaTabelaIBPT, [](const PedidoTela &) { AtualizaTabelaIBPT(); });
    RegistraRotina(Telas::AbreAcessoRemoto, [](const PedidoTela &) { AbreAcessoRemoto(); });
}
