/*
 * Lets an amount be taken from a customer's credit only when it fits the balance and a release is
 * granted. The caller fills the public codes, the customer's code and the debit value, then runs
 * the dialog. Its first show loads the name and balance, and the button checks the amount, asks
 * for the release, builds the justification and accepts. Nothing is written to the database by the
 * code here, so the result lives only in the public output fields, which must be read before the
 * dialog is destroyed.
 */
#include "cash_receivables/screens/uLancCreditoDebito.h"

#include "cash_receivables/rules/TextosReceber.h"
#include "cash_receivables/screens/ApoioTelasReceber.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/ui/CurrencyEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace receber;

TfrmLancCreditoDebito::TfrmLancCreditoDebito(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLancCreditoDebito"));
    setWindowTitle(QStringLiteral("Lançamento de Débito no Cliente"));
    edtCodCli = Leitura(this, "edtCodCli");
    edtCodCli->setFocusPolicy(Qt::StrongFocus);
    edtNomeCli = Leitura(this, "edtNomeCli");
    edtValorDebito = Valor(this, "edtValorDebito", true);
    edtValorSaldo = Valor(this, "edtValorSaldo", true);
    btnEfetuar = Botao(this, "btnEfetuar", QStringLiteral("Efetuar"));
    btnSair = Botao(this, "btnSair", QStringLiteral("Sair"));

    auto *g = new QGridLayout;
    g->addWidget(Rotulo(this, QStringLiteral("Cliente"), edtCodCli), 0, 0);
    g->addWidget(edtCodCli, 0, 1);
    g->addWidget(edtNomeCli, 0, 2, 1, 3);
    g->addWidget(Rotulo(this, QStringLiteral("Valor do Débito"), edtValorDebito), 1, 0);
    g->addWidget(edtValorDebito, 1, 1);
    g->addWidget(Rotulo(this, QStringLiteral("Saldo"), edtValorSaldo), 1, 3);
    g->addWidget(edtValorSaldo, 1, 4);
    g->setColumnStretch(2, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnEfetuar);
    botoes->addWidget(btnSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(botoes);
    connect(btnEfetuar, &QPushButton::clicked, this, &TfrmLancCreditoDebito::btnEfetuarClick);
    connect(btnSair, &QPushButton::clicked, this, &QDialog::reject);
    receber::Teclas(this, [this](QKeyEvent *ke, QWidget *alvo) {
        // Enter in the customer goes to "Efetuar".
        if (alvo == edtCodCli && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            btnEfetuar->setFocus(Qt::OtherFocusReason);
            return true;
        }
        return false;
    });
    resize(560, 130);
}

void TfrmLancCreditoDebito::showEvent(QShowEvent *event)
{
    // Qt sends a show event each time the dialog reappears, so the flag limits the loading to the
    // first one. A dialog kept for another customer would need FormShow called again.
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TfrmLancCreditoDebito::FormShow()
{
    // Empty or non-numeric text becomes customer 0.
    const int cliente = edtCodCli->text().toInt();
    try {
        edtNomeCli->setText(DM->RetornaStringTabela(QStringLiteral("NOME_CLI"), QStringLiteral("CLIENTE"),
                                                    QStringLiteral("COD_CLI"), cliente));
        edtValorSaldo->setValue(DM->ConsultaSaldoCliente(cliente));
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao consultar o saldo do cliente\r") + QString::fromUtf8(e.what()));
        // A failed query leaves a zero balance, so any positive debit is then refused instead of
        // being checked against an unknown figure.
        edtValorSaldo->setValue(Currency());
    }
    bLancar = false;
    Foca(btnEfetuar);
}

void TfrmLancCreditoDebito::btnEfetuarClick()
{
    // The outputs are cleared before any check, so a refused attempt cannot leave the approval of
    // an earlier one standing.
    bPodeLancamentoEfetuado = false;
    iCodCredDeb = 0;
    // Equality passes: with a balance of 50.00, a debit of 50.00 goes on and 50.01 stops here with
    // the dialog still open.
    if (edtValorDebito->value() > edtValorSaldo->value()) {
        MensagemAtencao(QStringLiteral("Crédito insuficiente para realização a venda"));
        return;
    }
    // These shared codes are filled in before the release is requested, so they are already in
    // place while PedeSenhaEspecial runs.
    iLibCodCliente = edtCodCli->text().toInt();
    if (iCodigo_Venda > 0)
        iLibCodVenda = iCodigo_Venda;
    if (iCodigo_Orcamento > 0)
        iLibCodOrcamento = iCodigo_Orcamento;
    // A refused release keeps the dialog open with the approval still false; the user can try
    // again or leave.
    if (!PedeSenhaEspecial(QStringLiteral("P00009")))
        return;
    bPodeLancamentoEfetuado = true;
    // Built before accept(), because accept() ends the modal run and the caller then reads the
    // fields.
    sJustificativa = JustificativaAutomatica(sTitulo, iCodigo_Venda, iCodigo_Orcamento, iCodigo_PreVenda,
                                             iCodigo_OrdemServico, sCodigo_Receber);
    accept();
}
