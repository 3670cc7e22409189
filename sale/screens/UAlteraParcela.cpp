/*
 * Lets the operator correct the dates and the value of one CONTAS_RECEBER row. The registered
 * factory fills the edits from the request's fields, and OK reads everything back from them,
 * including the two key fields that address the row. Dates are checked when the focus leaves them
 * and again on OK. Two flags hold the first check back while its own message is up or the dialog
 * is closing.
 */
#include "sale/screens/UAlteraParcela.h"

#include "core/data/ProdutosComandos.h"
#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/Telas.h"
#include "platform/db/Query.h"
#include "sale/screens/EditValor.h"

#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kFormatoData = QStringLiteral("dd/MM/yyyy");

// Gives an invalid QDate for an incomplete or impossible date. The input mask only asks for
// digits, so a text such as 31/02/2024 gets this far and is refused here.
QDate LeData(const QString &texto)
{
    return QDate::fromString(texto.trimmed(), kFormatoData);
}

// The mask keeps its separators in an empty edit, whose text is then "//" and not an empty string,
// so the slashes are removed before the test.
bool DataVazia(const QLineEdit *edt)
{
    QString t = edt->text();
    t.remove(QLatin1Char('/'));
    return t.trimmed().isEmpty();
}

} // namespace

TFrmAlteraParcela::TFrmAlteraParcela(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAlteraParcela"));
    setWindowTitle(QStringLiteral("Alterar Parcelas"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const auto edit = [this](const char *nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        return e;
    };
    EdtCod = edit("EdtCod");
    // The code and the sequence form the WHERE of the update, so typing over them would change
    // another row.
    EdtCod->setReadOnly(true);
    EdtSeq = edit("EdtSeq");
    EdtSeq->setReadOnly(true);
    EdtDataEmi = edit("EdtDataEmi");
    EdtDataVen = edit("EdtDataVen");
    for (QLineEdit *d : {EdtDataEmi, EdtDataVen}) {
        d->setInputMask(QStringLiteral("99/99/9999;_"));
        d->installEventFilter(this);
    }
    EdtValor = new EditValor(QStringLiteral(",#0.00"), this);
    EdtValor->setObjectName(QStringLiteral("EdtValor"));

    BtnOK = new QPushButton(QStringLiteral("&Ok"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnSair = new QPushButton(QStringLiteral("&Sair"), this);
    BtnSair->setObjectName(QStringLiteral("BtnSair"));
    // Leaving never stops at a date being typed.
    BtnSair->setFocusPolicy(Qt::TabFocus);
    // QDialog presses an auto-default button on Enter, while here Enter belongs to the key handler
    // installed below.
    for (QPushButton *b : {BtnOK, BtnSair})
        b->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Código"), EdtCod);
    form->addRow(QStringLiteral("Sequência"), EdtSeq);
    form->addRow(QStringLiteral("Data Emissão(*)"), EdtDataEmi);
    form->addRow(QStringLiteral("Data Venc.(*)"), EdtDataVen);
    form->addRow(QStringLiteral("Valor(*)"), EdtValor);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnOK);
    botoes->addWidget(BtnSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(botoes);

    connect(BtnOK, &QPushButton::clicked, this, &TFrmAlteraParcela::BtnOKClick);
    connect(BtnSair, &QPushButton::clicked, this, &TFrmAlteraParcela::BtnSairClick);
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        // Escape takes the same way as the button, so that m_saindo is set before the dialog
        // closes.
        if (ke->key() == Qt::Key_Escape) {
            BtnSairClick();
            return true;
        }
        return EnterAvancaOuPressiona(this, ke, alvo);
    });
}

bool TFrmAlteraParcela::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && !m_validando && !m_saindo &&
        (watched == EdtDataEmi || watched == EdtDataVen)) {
        auto *edt = static_cast<QLineEdit *>(watched);
        // After the focus has moved: the message then takes it back.
        QTimer::singleShot(0, this, [this, edt] {
            // Tested again because the dialog may have begun to close between the loss of focus
            // and this call. With the dialog as the timer's context, the call is dropped if the
            // dialog is destroyed first.
            if (!m_saindo && isVisible())
                ValidaData(edt);
        });
    }
    return QDialog::eventFilter(watched, event);
}

bool TFrmAlteraParcela::ValidaData(QLineEdit *edt)
{
    if (LeData(edt->text()).isValid())
        return true;
    // Opening the message can take the focus from a date edit. The flag keeps that loss from
    // queuing another check, and it must cover the setFocus as well.
    m_validando = true;
    MensagemAviso(QStringLiteral("Data Inválida"));
    edt->setFocus(Qt::OtherFocusReason);
    m_validando = false;
    return false;
}

// Checks the value, then the emission date, then the due date, and stops at the first one that
// fails with the focus on its edit. A value of 0,00 is refused like a missing one.
void TFrmAlteraParcela::BtnOKClick()
{
    Currency valor;
    if (!LeValorDigitado(EdtValor->text(), valor) || valor <= Currency()) {
        MensagemAviso(QStringLiteral("Digite o valor"));
        EdtValor->setFocus(Qt::OtherFocusReason);
        return;
    }
    // An empty date gets a message that names it; a filled but impossible one falls through to the
    // general message of ValidaData.
    if (DataVazia(EdtDataEmi)) {
        MensagemAviso(QStringLiteral("Digite a data de emissão"));
        EdtDataEmi->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (DataVazia(EdtDataVen)) {
        MensagemAviso(QStringLiteral("Digite a data de vencimento"));
        EdtDataVen->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QDate emissao = LeData(EdtDataEmi->text()), vencimento = LeData(EdtDataVen->text());
    for (QLineEdit *d : {EdtDataEmi, EdtDataVen})
        if (!ValidaData(d))
            return;
    try {
        ReiniciaTransacao(DM->IBTransaction);
        pdv::db::Query QUpdParc(&DM->IBDatabase, &DM->IBTransaction);
        QUpdParc.setSQL(QStringLiteral("UPDATE CONTAS_RECEBER SET DATA_CTR = :DATACTR, VENCTO_CTR = :VENCTOCTR, "
                                       "VALOR_CTR = :VALORCTR WHERE COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ"));
        QUpdParc.paramByName(QStringLiteral("DATACTR")).setDate(emissao);
        QUpdParc.paramByName(QStringLiteral("VENCTOCTR")).setDate(vencimento);
        QUpdParc.paramByName(QStringLiteral("VALORCTR")).setCurrency(valor);
        QUpdParc.paramByName(QStringLiteral("CODCTR")).setInteger(EdtCod->text().trimmed().toInt());
        QUpdParc.paramByName(QStringLiteral("SEQ")).setInteger(EdtSeq->text().trimmed().toInt());
        QUpdParc.execSQL();
        // The commit stays inside the try, so that a failure at this point is undone and reported
        // like a failed update.
        DM->IBTransaction.commit();
    } catch (const std::exception &e) {
        pdv::core::DesfazTransacao(DM->IBTransaction);
        MensagemAviso(QStringLiteral("erro ao alterar a parcela\r") + pdv::core::TextoErro(e));
    }
    // Set before accept(), because hiding the dialog can take the focus from a date edit and would
    // otherwise queue a check.
    m_saindo = true;
    accept();
}

void TFrmAlteraParcela::BtnSairClick()
{
    m_saindo = true;
    reject();
}

void InstalaAlteraParcela()
{
    RegistraTela(QStringLiteral("TFrmAlteraParcela"), [](QWidget *pai, const PedidoTela &p) -> QWidget * {
        auto *f = new TFrmAlteraParcela(pai);
        const auto campo = [&](const char *nome) { return p.campos.value(QString::fromLatin1(nome)); };
        f->EdtCod->setText(campo("COD_CTR").toString());
        f->EdtSeq->setText(campo("SEQUENCIA_CTR").toString());
        // A missing or null date becomes an invalid QDate, whose text is empty. The edit then
        // shows a blank mask, and OK asks for the date.
        f->EdtDataEmi->setText(campo("DATA_CTR").toDate().toString(kFormatoData));
        f->EdtDataVen->setText(campo("VENCTO_CTR").toDate().toString(kFormatoData));
        Currency valor;
        const QVariant v = campo("VALOR_CTR");
        // A value that cannot be read leaves the edit as it was constructed.
        if (LeValorDigitado(v.toString(), valor))
            f->EdtValor->setValor(valor);
        return f;
    });
}
