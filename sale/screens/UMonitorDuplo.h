#pragma once
// The customer monitor: a window on the register's second monitor that
// shows the shop's logo between sales, the items and total of the sale
// being sold, and a PIX charge's QR code, amount and status (filled by the
// PIX screen). It has no input of its own and never takes the focus.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#include "platform/db/ResultSet.h"
#include "platform/db/Transaction.h"
#endif

#include <QPointer>
#include <QWidget>

class EditValor;
class ModeloItensVenda;
class QLabel;
class QStackedWidget;
class QTableView;
class QTimer;

class TfrmMonitorDuplo : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMonitorDuplo(QWidget *parent = nullptr);
    ~TfrmMonitorDuplo() override;

    int Tag = 0;

    // Shows the items of the sale and its total (page 2). Database errors
    // reach the caller.
    void CarregaItens(int iCodigoVenda, Currency cTotal);
    // The rows of the sale after item `depoisDe` added to those shown; the
    // whole sale is read again when the monitor shows something else.
    void AcrescentaItens(int iCodigoVenda, int depoisDe, const pdv::db::ResultSetPtr &novos, Currency cTotal);
    // Page 0 logo, 1 PIX, 2 items.
    void MostraPagina(int pagina);
    int Pagina() const;
    void FormShow();
    // The logo file chosen among the stored pictures (empty: none).
    QString ArquivoLogo() const { return m_logo; }

    QStackedWidget *pc = nullptr;
    QWidget *tsLogo = nullptr, *tsPix = nullptr, *tsItens = nullptr;
    QLabel *Image = nullptr;
    QWidget *pnlQrCode = nullptr;
    QLabel *pnFluxoStatus = nullptr;
    QLabel *imgQrCode = nullptr;
    EditValor *edtValor = nullptr;
    QTableView *gridItens = nullptr;
    QLabel *edtRzTotalVenda = nullptr;
    QTimer *Timer2 = nullptr;
    ModeloItensVenda *qBuscaItensGrid = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CarregaLogo();
    pdv::db::Transaction IBTRItensGrid;
    QString m_logo;
    bool m_larguraFinal = false;
    int m_venda = -1; // the sale whose items are shown
};

// The monitor while it is open (empty otherwise): every user tests it.
extern QPointer<TfrmMonitorDuplo> frmMonitorDuplo;
