#pragma once
// "Atendimento [Mesas]": the keyboard table screen. A table number opens
// the table's tab (after a question when it is free); items are typed by
// code with a waiter and a note, each with its kitchen ticket; the check is
// printed, empty tables are closed, and the table goes to the sale screen.
// A side list shows every table with its state and total.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#include "platform/db/Transaction.h"
#include "restaurant/data/ContasMesa.h"
#include "restaurant/data/ImpressaoMesa.h"
#endif

#include <QDialog>
#include <QPointer>

class EditValor;
class ModeloItensConta;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QTimer;

class TFrmMesas : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMesas(QWidget *parent = nullptr);
    ~TFrmMesas() override;

    int Tag = 0;
    int iCodigoMesa = 0;
    Currency cTaxaServicoMesas;
    int iMesaInicial = 1, iMesaFinal = 10;
    ConfigMesa config;

    // A row of the table list.
    struct LinhaMesa {
        int mesa = 0;
        Currency valor;
        int status = 0; // 1 occupied, 0 free
        int codigo = 0;
    };
    QList<LinhaMesa> cdsMesas;

    void FormShow();
    void CarregaMesas();
    void BuscaMesa();
    void BuscaItens();
    void LimpaItens();
    void EdtCodGarconExit();
    void EdtCodProExit();
    void EdtQuantExit();
    void BtnGravarClick();
    void BtnCancelarClick();
    void ImprimePedido(int codProduto);
    void BtnConferenciaClick();
    void EnviaMesaParaVenda(bool fiscal);
    void BtnConsMesasClick();
    void BtnTransfMesaClick();
    void FecharMesaVazia(int linha);
    void FecharTodasMesasVazias();
    void FecharMesaOcupada(int linha);
    bool FormKeyDown(QKeyEvent *ke, QWidget *alvo);

    QLineEdit *EdtMesa = nullptr, *EdtCodigo = nullptr;
    QLabel *LData = nullptr, *LHora = nullptr;
    EditValor *EdtTotal = nullptr, *EdtTotalTotal = nullptr;
    QFrame *pnlItem = nullptr, *pnlTotais = nullptr;
    QLineEdit *EdtCodPro = nullptr, *EdtNomePro = nullptr, *EdtCodGarcon = nullptr, *EdtNomeGarcon = nullptr;
    EditValor *EdtQuant = nullptr, *EdtValor = nullptr, *EdtTotalItem = nullptr;
    QPlainTextEdit *mmObservacao = nullptr;
    QPushButton *BtnGravar = nullptr, *BtnCancelar = nullptr;
    QTableView *DBGrid1 = nullptr;
    ModeloItensConta *QBuscaItens = nullptr;
    QPushButton *BtnConferencia = nullptr, *BtnRecebimento = nullptr, *BtnConsMesas = nullptr,
                *BtnTransfMesa = nullptr, *BtnSair = nullptr;
    QCheckBox *CheckManterMesa = nullptr;
    QTableWidget *gridMesas = nullptr;
    QMenu *pmMesas = nullptr;
    QLabel *SB[6] = {};
    QTimer *Timer1 = nullptr, *Timer2 = nullptr;

public slots:
    // The table number left (also after the transfer screen wrote it).
    void EdtMesaExit();
    // Clears the screen (the sale calls it after selling the table).
    void LimpaTudo();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Leaving by any way (Esc, "Sair", the close box) ends the same.
    void done(int r) override;

private:
    void MostraMesas();
    // The focus goes to a control that leaves the fields alone.
    bool FocoSemSaida() const;
    void FechaMesa(int codigo);

    pdv::db::Transaction m_tr;
    QList<ItemConta> m_itens;
    QString m_dataAbertura, m_horaAbertura;
    bool m_mostrado = false;
    bool m_emSaida = false;
};

extern QPointer<TFrmMesas> FrmMesas;
