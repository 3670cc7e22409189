#pragma once
// The customer's credit balance on the receiving screens: a panel that
// blinks (two seconds shown, two hidden) while the balance is positive and
// stays hidden otherwise.
#include <QFrame>

class QLabel;
class QTimer;

class TfraCreditoCliente : public QFrame {
    Q_OBJECT
public:
    explicit TfraCreditoCliente(QWidget *parent = nullptr);

    int iCodCliente = 0;
    int Tag = 0; // 1 once the balances were rebuilt

    // Starts the indicator for a customer (0: none).
    void Inicia(int iCodCli);
    void tCreditoClienteTimer();

    QFrame *pnlCreditoCliente = nullptr;
    QLabel *lblCreditoCliente = nullptr;
    QTimer *tCreditoCliente = nullptr;
};
