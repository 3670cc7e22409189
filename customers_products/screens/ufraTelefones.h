#pragma once
// The phones of one customer (CLIENTE_TELEFONES) on the customer
// registration: lists the active ones, adds one (asking before repeating a
// number another customer holds) and deactivates one (rows are never
// deleted). The carrier of each number comes from the phone-carrier module.
#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace pdv::db {
class ResultModel;
}

class TfraTelefones : public QFrame {
    Q_OBJECT
public:
    explicit TfraTelefones(QWidget *parent = nullptr);

    QCheckBox *chkTelefones = nullptr;
    QFrame *pnlTelefones = nullptr;
    QLineEdit *edtFone = nullptr;
    QComboBox *cbxCelTipo = nullptr;
    QPushButton *BtnAddFone = nullptr, *btnDelFone = nullptr, *btnAtualizarOperadoras = nullptr;
    QTableView *DBGrid1 = nullptr;
    QLabel *lblFone = nullptr;
    QLineEdit *edtCodCli = nullptr;
    pdv::db::ResultModel *cdsTelefones = nullptr;

    // The registration's main phone and customer code.
    QLineEdit *TelefonePrincipal = nullptr;
    QLineEdit *CodigoCliente = nullptr;
    // The check box's and the add button's marks (1: no focus move).
    int chkTag = 0, addTag = 0;

    void Habilita(bool funcao, bool funcao2);
    void LimpaFone();
    void CarregaTelefones();
    // Adds the phone typed in edtFone; false when nothing was added.
    bool BtnAddForClick();
    void btnDelFoneClick();
    void btnAtualizarOperadorasClick();
    void chkTelefonesClick();
    int Registros() const;

private:
    bool Grava(const QString &fone);
};
