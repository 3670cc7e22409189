#pragma once
// Special password: an operation the cashier may not do alone is released
// by a user who holds its authorization code (AUTORIZACOES), with his
// password, his master password or his finger; some codes release at once.
// Every release is recorded (SP_INSERT_LIBERACAO) and announced to the
// phones registered for the code.
//
// Codes are opaque six-character texts ("L47449", "P00015"); every value
// reaches the database as a bound parameter.

#include <QDialog>
#include <QPointer>
#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TFrmSenhaEspecial : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSenhaEspecial(QWidget *parent = nullptr);
    ~TFrmSenhaEspecial() override;

    // Set by the caller before showing; the flags are then replaced by the
    // code's row.
    QString sCodigoAutorizacao;
    bool bAutorizado = false;
    bool bExistirAutorizado = false;
    bool bObrigaObs = false;
    // The outcome: true only after a granted release.
    bool bPermitido = false;

    // Handlers (public so that callers and tests can drive them).
    void FormShow();
    void btnConfirmarClick();
    void btnCancelarClick();
    void btnSuporteClick();
    // Focus entering the password: the fingerprint, when a reader is active.
    void meSenhaEnter();

    // Closing clears the release context of the action.
    void done(int r) override;
    // True when the first show decided to close the window by itself.
    bool FechamentoPedido() const { return m_fechamentoPedido; }
    // User code of the chosen entry (0: the placeholder).
    int CodigoUsuarioEscolhido() const;

    QGroupBox *gbOperacao = nullptr;
    QLineEdit *edtDescricao = nullptr;
    QLineEdit *edtApelido = nullptr;
    QLineEdit *edtCodAutorizacao = nullptr;
    QGroupBox *gbAutorizador = nullptr;
    QComboBox *comboUsuario = nullptr;
    QLineEdit *meSenha = nullptr;
    QPushButton *btnSuporte = nullptr;
    QPushButton *btnDigital = nullptr;
    QTabWidget *pcObservacao = nullptr;
    QPlainTextEdit *mmObservacao = nullptr;
    QPlainTextEdit *mmJust = nullptr;
    QPushButton *btnConfirmar = nullptr;
    QPushButton *btnCancelar = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PedeFechamento();
    void EnviaOcorrenciasAutorizacao();
    bool m_mostrado = false;
    bool m_fechamentoPedido = false;
    bool m_emDigital = false;
};

// The window of the last request (empty once it closed).
extern QPointer<TFrmSenhaEspecial> FrmSenhaEspecial;

// Asks for the release of an operation: shows the window modally and
// returns whether the release was granted.
bool PedeSenhaEspecial(const QString &sCodigo, bool bAutorizado = false, bool bExistirAutorizado = false);
