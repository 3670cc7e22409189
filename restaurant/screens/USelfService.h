#pragma once
// "Self Service": the counter of a self-service restaurant. Each customer
// carries a numbered comanda, an ordinary open tab; the attendant types its
// number, weighs the plate or types the items; F4 prints the comanda's
// check and clears the screen for the next customer (the tab stays open
// for the checkout).
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#include "platform/db/Transaction.h"
#include "restaurant/data/ContasMesa.h"
#endif

#include <QDialog>
#include <QPointer>

#include <memory>

class EditValor;
class ModeloItensConta;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class TVUZoBAL;

// The self-service scale, with the calls the screen makes: settings, start
// reading, show the failure, read information (0: ready, 1 or 0; 3: the
// raw weight in grams), finish.
class BalancaSelfService {
public:
    virtual ~BalancaSelfService() = default;
    virtual void SalvaParametrosBalanca(int indice, const QString &porta, int baud) = 0;
    virtual bool InicializaLeitura() = 0;
    virtual void ExibeMsgErro() = 0;
    virtual double ObtemInformacao(int codigo) = 0;
    virtual void FinalizaLeitura() = 0;
};

// The scale component of the register reading the checkout scale: the index
// is the scale model, the port a serial port name.
class BalancaComponente : public BalancaSelfService {
public:
    BalancaComponente();
    ~BalancaComponente() override;
    void SalvaParametrosBalanca(int indice, const QString &porta, int baud) override;
    bool InicializaLeitura() override;
    void ExibeMsgErro() override;
    double ObtemInformacao(int codigo) override;
    void FinalizaLeitura() override;

private:
    std::unique_ptr<TVUZoBAL> m_bal;
    QString m_erro;
};

class TFrmSelfService : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelfService(QWidget *parent = nullptr, std::unique_ptr<BalancaSelfService> balanca = nullptr);
    ~TFrmSelfService() override;

    int iCodigoConta = 0;
    int iProximaOrdem = 1;
    int iProdutoPadrao = 0, iVendedorPadrao = 0;
    int iIndiceBalanca = 10, iDivisaoBalanca = 0;
    bool bComandaCrescente = true, bProdutoPesado = false;

    QLineEdit *EdtConta = nullptr, *EdtCodPro = nullptr, *EdtNomePro = nullptr, *EdtCodigo = nullptr;
    EditValor *EdtQuant = nullptr, *EdtValor = nullptr, *EdtTotalItem = nullptr, *EdtTotal = nullptr;
    QLabel *LData = nullptr, *LHora = nullptr;
    QPushButton *BtnGravar = nullptr, *BtnCancelar = nullptr, *BtnSair = nullptr;
    QFrame *pnlItem = nullptr, *pnlLista = nullptr;
    QTableView *DBGrid1 = nullptr;
    ModeloItensConta *QItens = nullptr;
    QLabel *SB[5] = {};
    QTimer *Timer1 = nullptr;

    void FormShow();
    void LimpaTudo();
    void LimpaItens();
    void SequenciaConta();
    void EdtContaEnter();
    void EdtCodProExit();
    void EdtQuantExit();
    void BtnGravarClick();
    void BtnCancelarClick();
    void BuscaItens();
    void ImprimeGerencial();
    bool FormKeyDown(QKeyEvent *ke, QWidget *alvo);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Leaving by any way (Esc, "Sair", the close box) ends the same.
    void done(int r) override;

private:
    std::unique_ptr<BalancaSelfService> m_balanca;
    pdv::db::Transaction m_tr;
    QList<ItemConta> m_itens;
    QDate m_data;
    QTime m_hora;
    bool m_mostrado = false;
    bool m_emSaida = false;
};
