#pragma once
// The station's printer for a logical printer name (stored per station in
// CONFIG_IMPRESSORAS on the server database), and the A4 / roll choice made
// before a document prints.
#include <QDialog>
#include <QPointer>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;

class TfrmConfigImpressoras : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConfigImpressoras(QWidget *parent = nullptr);

    void FormShow();
    void btnGravarClick();
    void btnCancelarClick();

    QLabel *lblNomeImpressora = nullptr;
    QLabel *lblNomeComputador = nullptr;
    QComboBox *cbxImpressora = nullptr;
    QPushButton *btnGravar = nullptr;
    QPushButton *btnCancelar = nullptr;

    // The printer chosen by a successful save (upper case); otherwise what
    // the caller put in.
    QString sCaminhoImpressora;

protected:
    void showEvent(QShowEvent *event) override;
};

class TfrmSelecionaFormatoImpressaoA4Bobina : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSelecionaFormatoImpressaoA4Bobina(QWidget *parent = nullptr);

    void FormShow();
    void btnA4Click();
    void btnBobinaClick();
    void btnCancelarClick();

    QPushButton *btnA4 = nullptr;
    QPushButton *btnBobina = nullptr;
    QPushButton *btnCancelar = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void Escolhe(const QString &formato);
};

extern QPointer<TfrmConfigImpressoras> frmConfigImpressoras;
extern QPointer<TfrmSelecionaFormatoImpressaoA4Bobina> frmSelecionaFormatoImpressaoA4Bobina;
