#pragma once
// "Informe Cliente": who the customer of a table is, asked when a table is
// opened (CAIXA.MESA_SOLICITA_NOME). Found by phone, code or CPF, or
// registered with name and phone (and the full address when wanted); the
// customer's last orders are shown, the customer is saved and welcomed by
// WhatsApp. Closes accepted with the code in edtCodCli.
#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

class TfrmMesaInformeCliente : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMesaInformeCliente(QWidget *parent = nullptr);

    QLineEdit *edtTelCli = nullptr, *edtCodCli = nullptr, *edtNomeCli = nullptr;
    QPushButton *btnConsCliEntrega = nullptr;
    QTabWidget *pc = nullptr;
    QWidget *tsCadastro = nullptr, *tsUltimasCompras = nullptr;
    QLineEdit *edtEnderecoCli = nullptr, *edtBairroCli = nullptr, *edtNumeroCli = nullptr, *EdtIBGECli = nullptr,
              *EdtCidadeCli = nullptr, *EdtCepCli = nullptr, *edtPontoReferencia = nullptr, *edtEmailCli = nullptr,
              *edtCPF = nullptr, *edtCNPJ = nullptr, *edtNasc = nullptr;
    QComboBox *ComboEstadoCli = nullptr;
    QTableWidget *gridPedidos = nullptr;
    QPushButton *btnGravar = nullptr, *btnCancelar = nullptr;

    // A past order line, with its colour flag (0 green, 1 blue; flips per tab).
    struct PedidoCliente {
        int codigo = 0;
        QString data, hora, total, tipo, produto, unitario, quant, totalItem, observacao;
        int cor = 0;
    };
    QList<PedidoCliente> pedidos;

    void edtTelCliEnter();
    void BuscaClienteCodigo(bool porEnter);
    void edtCPFExit();
    void btnGravarClick();
    void btnConsCliEntregaClick();
    // Saves the customer of the form; false (after the message) on an error.
    bool GravaClienteMesa();

public slots:
    // The customer's past orders (the look-up calls it after a capture).
    void CarregaPedidosCliente(int codigo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void LimpaPedidos();
    bool m_emSaidaCodigo = false;
};
