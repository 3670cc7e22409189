#pragma once
// Messages to the maker's support: the HTML e-mail with the station's
// identification and an optional screenshot, the system's WhatsApp notices,
// the company signature, and the screenshots themselves. None of them
// raises or tells the user about a failure, but the attention window's
// e-mail, which the user waits for and is told about (SuporteReal).
//
// The support mailbox is VidOdo.ini [EmailSuporte]: Servidor, Porta,
// Seguranca (NENHUMA, STARTTLS or SSL), Usuario, Senha, Remetente, and the
// support addresses Destinatario and Destinatario2. Without a server or an
// address nothing is sent.

#include "core/routines/ISuporte.h"
#include "platform/net/Smtp.h"

#include <QDateTime>
#include <QImage>
#include <QString>

// The support team's addresses: [EmailSuporte] Destinatario, and the
// second mailbox Destinatario2 (empty when not set).
QString EnderecoSuporte();
QString EnderecoSuporte2();

// The mailbox settings; false in *configurado when no server is set.
pdv::net::SmtpSettings ConfiguracaoEmailSuporte(QString *remetente = nullptr, bool *configurado = nullptr);

// The support e-mail as it is sent (recipients, subject, HTML body, the
// screenshot inline as cid:imagem.jpg and attached).
pdv::net::MailMessage MontaEmailSuporteHtml(const QString &destinatarios, const QString &arquivoTela,
                                            const QString &mensagem);

// Sends it in the background (the caller does not wait for the mailbox);
// failures are swallowed.
void EnviaEmailSuporte(const QString &destinatarios, const QString &arquivoTela, const QString &mensagem);

// JPEG of the main window (or of the whole screen) in <program>/Erros;
// `arquivo` gets its full name, empty when nothing could be captured.
void CapturaTelaErro(bool bJanelaPrincipal, QString &arquivo);
// The whole primary screen (null when the platform cannot capture it).
QImage CapturaTela();
// "Erro_dd_mm_yyyy-hh_nn_ss.jpeg" for a moment.
QString NomeArquivoTelaErro(const QDateTime &momento);

// WhatsApp notice signed with program, version, company and database; one
// per number of the comma list (with the system greeting), or one without
// number when the list is empty.
void EnviaWhatsappSistema(const QString &numeros, const QString &texto);

// "Empresa:#####   <fantasia>#####   <razão>#####" and the contact lines.
QString AssinaturaEmpresa();

// The support layer of the message windows over the routines above and the
// launchers of core/routines/Download.h. Its e-mail goes off the screen's
// thread, the wait ended by Esc (EnviaEmailEsperando); the screen that
// waits shows it.
class SuporteReal : public ISuporte {
public:
    bool EnviarEmailSuporte(const EmailSuporte &email, QString &motivo) override;
    void AbreTeamViewer() override;
    void AbreSuporteRemoto() override;
    void AbreAnyDesk() override;
};

// Installs SuporteReal for the message windows and registers the main
// window's routines "AtualizaTabelaIBPT" and "AbreAcessoRemoto". Called once
// at start-up.
void InstalaSuporteReal();
