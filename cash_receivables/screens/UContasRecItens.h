#pragma once
// "Itens da Venda": the items of the sale behind a receivable (cancelled
// ones in red) and their voucher ("Comprovante") on the text printer.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/db/ResultModel.h"
#include "platform/print/TextPrinter.h"
#endif

#include <QDialog>

class QPushButton;
class QTableView;

class TFrmContasRecItens : public QDialog {
    Q_OBJECT
public:
    explicit TFrmContasRecItens(QWidget *parent = nullptr);

    int Tag = 0;
    int iCodVenda = 0; // the sale of the chosen receivable

    void FormShow();
    void BtnCompClick();
    // The voucher laid out: 55 columns, header with the company when
    // PARAMETROS.IMP_CABECALHO is "S".
    pdv::print::TextPrinter Comprovante();

    QTableView *DBGrid1 = nullptr;
    pdv::db::ResultModel *QConsItens = nullptr;
    QPushButton *BtnComp = nullptr, *BtnSair = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_mostrado = false;
};
