#pragma once
// Budget look-up ("Consulta de Orçamento"): finds the shop's budgets by their
// number, by the budget's date or by the date it was sent to the register,
// filtered by situation, and hands the chosen one to the sale screen's
// import panel. The sale screen opens it with Tag 1 and, when a budget was
// chosen, imports it as a non-fiscal receipt.
//
// It reads the server database, where the import itself finds budgets, and
// hands over the budget's printed number (SEQUENCIA_DAV), which is what the
// import looks budgets up by. The last search mode and situation filter of
// the station are kept in derereririv.ini [PosicaoCombobox].
//
// Keys: Enter passes to the next control (in the grid it chooses the budget),
// Esc closes; the number takes digits only.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/db/Transaction.h"
#endif

#include <QDialog>
#include <QString>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTableView;
namespace pdv::db {
class ResultModel;
}

class TFrmConsOrcamento : public QDialog {
    Q_OBJECT
public:
    explicit TFrmConsOrcamento(QWidget *parent = nullptr);
    ~TFrmConsOrcamento() override;

    // 1: opened by the sale screen's import panel.
    int Tag = 0;
    // The printed number of the budget chosen with Tag 1 (0: none).
    qint64 iSequenciaEscolhida = 0;

    // Situation and customer texts of a row.
    static QString SituacaoOrcamento(int iStatus);
    static QString ClienteOrcamento(const QString &sNome, const QString &sFantasia);

    void FormShow();
    void ComboConsChange();
    void BtnOkClick();
    // The choice of a budget by its printed number: 0 or less refused.
    void SelecionaOrcamento(qint64 iSequencia);
    void btnCarregarOrcClick();
    void FormClose();

    QComboBox *ComboCons = nullptr;
    QGroupBox *GB2 = nullptr;
    QLineEdit *EdtCons = nullptr;
    QDateEdit *EdtDataIni = nullptr, *EdtDataFin = nullptr;
    QLabel *lblA = nullptr;
    QComboBox *cbxStatus = nullptr;
    QPushButton *BtnOk = nullptr, *BtnSair = nullptr, *btnCarregarOrc = nullptr;
    QTableView *DBGrid1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    pdv::db::ResultModel *QConsOrcamento = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    bool TeclaForm(class QKeyEvent *e, QWidget *alvo);
    qint64 SequenciaAtual() const;

    pdv::db::Transaction IBTRConsOrcamento;
    bool m_mostrado = false;
    bool m_fechado = false;
};
