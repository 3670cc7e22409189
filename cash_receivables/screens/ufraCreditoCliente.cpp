/*
 * Polls a customer's credit balance on a timer and shows it in a panel that each tick turns on or
 * off. Inicia sets the customer and starts the timer; every later step happens in the timer's
 * handler, which decides whether another tick follows.
 */
#include "cash_receivables/screens/ufraCreditoCliente.h"

#include "core/data/CreditoCliente.h"
#include "core/data/UDM.h"
#include "platform/base/Format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

TfraCreditoCliente::TfraCreditoCliente(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fraCreditoCliente"));
    pnlCreditoCliente = new QFrame(this);
    pnlCreditoCliente->setObjectName(QStringLiteral("pnlCreditoCliente"));
    pnlCreditoCliente->setStyleSheet(QStringLiteral("background: #1b5e20; color: white; font-weight: bold;"));
    auto *titulo = new QLabel(QStringLiteral("Crédito Cliente"), pnlCreditoCliente);
    lblCreditoCliente = new QLabel(pnlCreditoCliente);
    lblCreditoCliente->setObjectName(QStringLiteral("lblCreditoCliente"));
    auto *l = new QHBoxLayout(pnlCreditoCliente);
    l->addWidget(titulo);
    l->addWidget(lblCreditoCliente);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlCreditoCliente);
    pnlCreditoCliente->hide();
    tCreditoCliente = new QTimer(this);
    tCreditoCliente->setObjectName(QStringLiteral("tCreditoCliente"));
    tCreditoCliente->setInterval(2000);
    connect(tCreditoCliente, &QTimer::timeout, this, &TfraCreditoCliente::tCreditoClienteTimer);
}

void TfraCreditoCliente::Inicia(int iCodCli)
{
    // The rebuild runs once per frame, for the first real customer. Tag is set only after it
    // returns, so a rebuild that throws is tried again on the next call.
    if (Tag == 0 && iCodCli > 0) {
        RecalculaCreditoCliente(iCodCli);
        Tag = 1;
    }
    iCodCliente = iCodCli;
    tCreditoCliente->start();
}

void TfraCreditoCliente::tCreditoClienteTimer()
{
    // The timer keeps running here, so a customer code set later is picked up by the next tick.
    if (iCodCliente < 1) {
        pnlCreditoCliente->hide();
        return;
    }
    // Stopped before the query and restarted only for a positive balance. At zero, or after a
    // failed query, polling ends until Inicia is called again.
    tCreditoCliente->stop();
    Currency saldo;
    try {
        saldo = DM->ConsultaSaldoCliente(iCodCliente);
    } catch (const std::exception &) {
        saldo = Currency();
    }
    lblCreditoCliente->setText(FormatFloat(QStringLiteral("0.00"), saldo));
    if (saldo > Currency()) {
        pnlCreditoCliente->setVisible(!pnlCreditoCliente->isVisible());
        tCreditoCliente->start();
    } else {
        pnlCreditoCliente->hide();
    }
}
