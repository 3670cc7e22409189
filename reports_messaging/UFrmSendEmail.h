#pragma once
// E-mail form: an HTML e-mail with attachments through the company's SMTP
// account (PARAMETROS), and, when the company has a WhatsApp service, a copy
// of the message and of each attachment by WhatsApp.
//
// Interactive use (Tag 0): the caller fills the fields it knows and shows
// the form modally; it closes itself after a send that went out. Silent use
// (Tag other than 0): the caller fills the fields, runs CarregaConfiguracoes,
// AssinaturaEmail and EnviarEmail (and EnviarMensagemWhats) itself; nothing
// is shown and the form stays open.
//
// The main window and other screens open it by name (Telas::SendEmail); the
// report output dialog creates it directly.

#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/net/Smtp.h"
#endif

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// A block between these two lines belongs to the e-mail only: the e-mail
// shows it without the marker lines, the WhatsApp copy leaves it out.
inline const QString MARCADOR_SO_EMAIL_INICIO = QString(27, QLatin1Char('@'));
inline const QString MARCADOR_SO_EMAIL_FIM = QString(27, QLatin1Char('%'));

class TFrmSendEmail : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSendEmail(QWidget *parent = nullptr);
    ~TFrmSendEmail() override;

    // Loads the SMTP account, the WhatsApp service and the addresses of the
    // customer in edtCodCli. Run when the form is shown.
    void CarregaConfiguracoes();
    // The HTML body lines from the typed message and the company signature.
    void AssinaturaEmail();
    // Sends the e-mail; true only when the server accepted it. An attached
    // file that no longer exists stops it (sErroEnvio names the file).
    bool EnviarEmail();
    // The attached files that no longer exist, in the list's order; the
    // first one is selected in the list.
    QStringList AnexosAusentes();
    // Sends the WhatsApp copy to each number of edtWhats; true when there
    // was no number or every message went out.
    bool EnviarMensagemWhats();
    void IncluirArquivo(const QString &sArquivo);
    // The zip's path: the name with ".zip" (unless it has it), the existing
    // file deleted when asked.
    static QString CompactaAnexos(const QString &sNomeZip, bool bApagar);

    // Button handlers.
    void btnEnviarClick();
    void btnCancelarClick();
    void btnAnexarClick();
    void btnRemoverClick();
    void btnConsultaClienteClick();
    void btnBuscaClienteClick();
    void CopiarCaminhoArquivo1Click();
    void CheckEnviarContabilidadeClick();

    // The message as it goes to the SMTP server (built by EnviarEmail).
    pdv::net::MailMessage MontaMensagem() const;
    // The recipients of a field: blanks and ";" separate like ",". An entry
    // that is not a plain address goes to *invalido and nothing is returned.
    static QStringList SeparaEnderecos(const QString &texto, QString *invalido = nullptr);
    // The WhatsApp text of the HTML body: "<br>" as "#####", bold as "*",
    // the e-mail-only block left out.
    QString TextoWhats() const;
    // Where the zip of the attachments is written.
    static QString PastaTrabalho();

    int Tag = 0;
    bool bEnviadoEmail = false;
    bool bEnviadoWhats = false;
    bool bAssinaturaSistema = false;
    // The HTML body lines (AssinaturaEmail).
    QStringList HtmlBody;
    // Why the last e-mail was not sent ("" after a send).
    QString sErroEnvio;
    // The SMTP account and sender loaded by CarregaConfiguracoes.
    pdv::net::SmtpSettings ConfiguracaoSmtp;
    QString sRemetente;
    QString sWhatsServer;

    QLineEdit *edtPara = nullptr;
    QLineEdit *edtCC = nullptr;
    QLineEdit *edtCCO = nullptr;
    QLineEdit *edtAssunto = nullptr;
    QPlainTextEdit *MemoMensagem = nullptr;
    QListWidget *LbAnexos = nullptr;
    QLabel *lblQtdAnexos = nullptr;
    QWidget *pnlWhats = nullptr;
    QLineEdit *edtWhats = nullptr;
    QCheckBox *chkAgendar = nullptr;
    QDateTimeEdit *dtpAgendamento = nullptr;
    QLineEdit *edtCodCli = nullptr;
    QCheckBox *chkCompactar = nullptr;
    QLineEdit *edtNomeArquivo = nullptr;
    QCheckBox *chkNaoAssinar = nullptr;
    QCheckBox *CheckEnviarContabilidade = nullptr;
    QCheckBox *chkOutlook = nullptr;
    QCheckBox *chkConfirmacaoLeitura = nullptr;
    QPushButton *btnEnviar = nullptr;
    QPushButton *btnCancelar = nullptr;
    QPushButton *btnAnexar = nullptr;
    QPushButton *btnRemover = nullptr;
    QPushButton *btnConsultaCliente = nullptr;
    QPushButton *btnBuscaCliente = nullptr;
    QPushButton *btnConsultaFornecedor = nullptr;
    QAction *CopiarCaminhoArquivo1 = nullptr;

    // The open-file dialog of "&Anexar" ("" when cancelled); tests replace it.
    static std::function<QString(QWidget *pai)> EscolheArquivo;

public slots:
    // Called by the customer look-up opened from this form: "Consulta
    // Cliente" loads the customer's addresses and phone, "Busca do Cliente"
    // adds the customer's mobile to the WhatsApp numbers.
    void CapturaCliente(int iCodCli);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void AtualizaContador();
    void CarregaCliente(int iCodCli);
    void AbreConsultaCliente(int iTag);
    QString ZipAnexos(QStringList &anexos);
    void Avisa(const QString &texto) const;

    int m_anexos = 0;
    bool m_assinado = false;
    bool m_configurado = false;
    bool m_buscaWhats = false;
    QString m_emailCopiaOculta;
};

// Screen entry of the e-mail form: PedidoTela tag is the form's Tag; the
// fields "edtPara", "edtAssunto", "MemoMensagem" (text) and "Anexos" (list
// of paths) are filled when given. Registered by InstalaMensageria.
QWidget *CriaFrmSendEmail(QWidget *pai, int iTag, const QVariantMap &campos);
