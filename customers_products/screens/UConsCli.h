#pragma once
// Customer look-up ("Consulta de Cliente"), opened by every screen that
// picks a customer. The caller sets Tag (who it is) and Chamador (itself),
// may preset the criterion and the text (the search then runs at show), and
// shows it modally. The Tag decides the credit types offered and where the
// capture writes:
//
//   0  promissory customers  EdtCodCli, EdtNomeCli, LConvenio, EdtLimite,
//                            MemoObs, LCredito; properties snome_cli,
//                            sendres_cli, scnpj_cli
//   4  cheque customers      EdtCodCliente, EdtNomeCliente; focus EdtCodEmitente
//   5  cheque customers      EdtCodEmitente, EdtNomeEmitente; focus EdtCodBanco
//   9                        EdtCodCli, EdtNomeCLi; focus EdtValor
//   10                       as 0 with the sale's credit label (LCredito) and
//                            no limit; focus EdtCodCli
//   11                       the delivery fields (edtCodCli ... ComboEstadoCli),
//                            edtNomeCli's property Tag 1 while they are filled;
//                            btnGravarCliente off, btnEfetuarPedido on
//   12                       the tab customer fields, then the caller's slot
//                            CarregaPedidosCliente(int) when it has one
//   14                       EdtCodCli, EdtNomeCli; focus EdtCodCli
//   13, 54, 63, 77           the caller's slot CapturaCliente(int)
// The controls are found among the caller's children by objectName; the
// properties are the caller's Q_PROPERTYs. Any other Tag captures nothing.
// A blocked customer is listed (in red) but never captured.
//
// Silent use (table screens): preset criterion and text, set the search
// button's property "Tag" to 1, click it, read RegistrosEncontrados(), then
// click "Capturar" without showing the look-up, or show it.
#include "core/data/ModeloPaginado.h"
#include "customers_products/rules/PesquisaClientes.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

class TFrmConsCli : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConsCli(QWidget *parent = nullptr);
    ~TFrmConsCli() override;

    int Tag = 0;
    QPointer<QObject> Chamador;

    QComboBox *ComboCons = nullptr;
    QLineEdit *EdtCons = nullptr;
    QPushButton *btnCons = nullptr;
    QTableView *DBGrid = nullptr;
    QPushButton *btnCapturar = nullptr;
    QPushButton *BtnSair = nullptr;
    ModeloPaginado *DSQConsCli = nullptr;

    void FormShow();
    void btnConsClick();
    void btnCapturarClick();
    void FormClose();

    // Rows of the last search read so far (its first page at least).
    int RegistrosEncontrados() const;
    // Code of the captured customer (0 until a capture).
    int CodigoCapturado() const { return m_capturado; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    bool TeclaForm(class QKeyEvent *evento, QWidget *alvo);
    void Captura(const pdv::db::ResultSet &linha);

    PesquisaClientes m_pesquisa;
    int m_capturado = 0;
    bool m_mostrado = false;
    bool m_fechado = false;
};

// Screen entry "TFrmConsCli": PedidoTela tag is the Tag; fields "Chamador"
// (QObject *), "Criterio" (int) and "Texto" preset the look-up.
QWidget *CriaFrmConsCli(QWidget *pai, int iTag, const QVariantMap &campos);
