#pragma once
// The attention window: every error, refusal and notice of the system, with
// the station's identification and buttons to copy the text, mail it to
// support or open the support window.

#include "core/routines/ISuporte.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QWidget;
namespace pdv::ui {
class FechaSozinho;
}

// Who and where: shown in the bottom labels and sent with a support e-mail.
struct IdentificacaoEstacao {
    QString sIdRemoto; // derereririv.ini [ConfiguracaoLocal] ID_REMOTO
    int iCodUsuario = 0;
    QString sNomeUsuario;
    int iCodCaixa = 0;
    int iIdCaixa = 0;
    QString sNomeComputador;
    QString sVersao;
    QString sSistema; // brand selector
    // The company, for the support e-mail.
    QString sRazaoSocial;
    QString sNomeFantasia;
    QString sEndereco;
    QString sBairro;
    QString sCidade;
    QString sEstado;
    QString sCep;
    QString sEmail;
};

class TfrmAtencao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAtencao(QWidget *parent = nullptr);

    // Fills the window and shows it modally. The result carries nothing.
    int Atencao(const QString &sMensagem, const QString &sMensagem2, bool bFechaAuto, int iFonte);

    // Fills the window without showing it (Atencao = Prepara + exec).
    void Prepara(const QString &sMensagem, const QString &sMensagem2, bool bFechaAuto, int iFonte);

    // A note under the message, in red (what became of keys read while it
    // is up); empty: none. Cleared when the window is filled again.
    void DefineNota(const QString &texto);

    // Stops the auto-close countdown for good, as a key typed in it does:
    // for keys taken before they reach the window.
    void ParaContagem();

    // One tick of the auto-close countdown.
    void Timer1Timer();

    // Where the station's identification comes from; by default the
    // session: ID_REMOTO, the logged-in user, register and open period, the
    // station name, the version and the chosen company.
    using FonteIdentificacao = std::function<IdentificacaoEstacao()>;
    static void setFonteIdentificacao(FonteIdentificacao fonte);
    static IdentificacaoEstacao identificacao();

    // The countdown's tick in milliseconds (1000; tests shorten it).
    void setIntervaloTimer(int ms);

    // The support e-mail the "E-mail" button sends for the current text.
    EmailSuporte MontaEmailSuporte() const;

    int iAcao = 0;
    bool bFecharAuto = false;
    int iTempo = 0;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnOKClick();
    void btnEnviarEmailClick();
    void btnSuporteClick();
    void AdvGlowButton1Click();

    QTabWidget *pc = nullptr;
    QWidget *tsMensagem = nullptr;
    QWidget *tsNFe = nullptr;
    QPlainTextEdit *mmMensagem = nullptr;
    QPlainTextEdit *mmMensagem2 = nullptr;
    QLabel *lblMensagem = nullptr;
    QLabel *lblMensagem2 = nullptr;
    QLabel *lblNota = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnSim = nullptr;
    QPushButton *btnNao = nullptr;
    QPushButton *btnCancelar = nullptr;
    QPushButton *btnEnviarEmail = nullptr;
    QPushButton *btnSuporte = nullptr;
    QPushButton *AdvGlowButton1 = nullptr;
    QPushButton *btnWhatsSuporte = nullptr;
    QPushButton *btnSituacaoSefaz = nullptr;
    QTimer *Timer1 = nullptr;
    pdv::ui::FechaSozinho *m_fechaSozinho = nullptr;
};

// The one instance, created at start-up and reused for every message.
extern QPointer<TfrmAtencao> frmAtencao;

// Creates frmAtencao (once) and hands it to the prompt service, so that
// MensagemAtencao shows it from then on.
TfrmAtencao *CriaFrmAtencao();
// Destroys it; messages fall back to the plain warning box again.
void DestroiFrmAtencao();
