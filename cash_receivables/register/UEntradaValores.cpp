/*
 * Takes cash out of an open register or puts cash into it, with Tag choosing which. The
 * constructor builds the widgets without the texts that depend on the operation, and the first
 * show fills those in from Tag. A click asks for the special password, then GravaLancamento checks
 * the fields, asks for confirmation, records, opens the drawer and prints. Tag must be set before
 * the first show and left alone afterwards, because the texts are taken from it once while the
 * recording reads it again.
 */
#include "cash_receivables/register/UEntradaValores.h"

#include "cash_receivables/register/TelaCaixa.h"
#include "core/data/Gaveta.h"
#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/ui/CurrencyEdit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace {

// The reason is kept in capitals, as typed on the old terminals.
class MaiusculasValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Rewrites the text in place, so "troco" becomes "TROCO" while it is typed. Whatever is typed
    // is accepted, an empty text too; GravaLancamento is what refuses an empty reason.
    State validate(QString &texto, int &) const override
    {
        texto = texto.toUpper();
        return Acceptable;
    }
};

} // namespace

TFrmEntradaValores::TFrmEntradaValores(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmEntradaValores"));
    // The sale's document model goes back to the register's.
    iModeloDocumento = iModeloDocumentoCaixa;

    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 3);

    lblValor = new QLabel(this);
    lblValor->setObjectName(QStringLiteral("lblValor"));
    EdtValor = new pdv::ui::CurrencyEdit(this);
    EdtValor->setObjectName(QStringLiteral("EdtValor"));
    EdtValor->setFont(grande);
    lblValor->setBuddy(EdtValor);
    EdtMotivo = new QLineEdit(this);
    EdtMotivo->setObjectName(QStringLiteral("EdtMotivo"));
    EdtMotivo->setMaxLength(60);
    EdtMotivo->setValidator(new MaiusculasValidator(EdtMotivo));
    EdtMotivo->setFont(grande);
    auto *lblMotivo = new QLabel(QStringLiteral("&Motivo"), this);
    lblMotivo->setBuddy(EdtMotivo);

    // The caption stays empty here because Tag is still at its default; FormShow writes it.
    BtnOk = BotaoCaixa(this, "BtnOk", QString());
    BtnCancelar = BotaoCaixa(this, "BtnCancelar", QStringLiteral("&Cancelar"));
    lblStatus = new QLabel(QStringLiteral("ESC p/sair"), this);
    lblStatus->setObjectName(QStringLiteral("StatusBar1"));

    auto *grade = new QGridLayout;
    grade->addWidget(lblValor, 0, 0);
    grade->addWidget(EdtValor, 0, 1);
    grade->addWidget(lblMotivo, 1, 0);
    grade->addWidget(EdtMotivo, 1, 1);
    setTabOrder(EdtValor, EdtMotivo);
    setTabOrder(EdtMotivo, BtnOk);
    MontaDialogoCaixa(this, grade, BtnOk, BtnCancelar, lblStatus);
    resize(520, 170);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmEntradaValores::BtnOkClick);
}

// FormShow clears the amount, so it runs on the first show alone; hiding and showing the dialog
// again keeps what was typed.
void TFrmEntradaValores::showEvent(QShowEvent *event)
{
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void TFrmEntradaValores::FormShow()
{
    const bool sangria = Tag == 0;
    setWindowTitle(sangria ? QStringLiteral("Sangria") : QStringLiteral("Suprimento"));
    lblValor->setText(sangria ? QStringLiteral("&Valor da Sangria") : QStringLiteral("&Valor do Suprimento"));
    BtnOk->setText(sangria ? QStringLiteral("&Efetuar Sangria") : QStringLiteral("&Efetuar Suprimento"));
    EdtValor->setValue(Currency());
    EdtValor->setFocus();
}

void TFrmEntradaValores::BtnOkClick()
{
    if (!PedeSenhaEspecial(QStringLiteral("Q39253")))
        return;
    // GravaLancamento opens message boxes that keep the event loop running. With the button off, a
    // second click cannot start another recording meanwhile.
    BtnOk->setEnabled(false);
    GravaLancamento();
    BtnOk->setEnabled(true);
}

void TFrmEntradaValores::GravaLancamento()
{
    const Currency valor = EdtValor->value();
    if (valor <= Currency()) {
        MensagemAtencao(QStringLiteral("Verifique o Valor Digitado"));
        EdtValor->setFocus();
        return;
    }
    const QString motivo = EdtMotivo->text().trimmed();
    if (motivo.isEmpty()) {
        MensagemAtencao(QStringLiteral("Motivo Obrigatório"));
        EdtMotivo->setFocus();
        return;
    }
    // The choices below test for 0 and treat the rest as a deposit, so another Tag must stop here
    // or it would be recorded as one.
    if (Tag != 0 && Tag != 1)
        return;
    const QString tipo = Tag == 0 ? QStringLiteral("Sangria") : QStringLiteral("Suprimento");
    if (Pergunta(QStringLiteral("Confirma ") + tipo.toUpper() + QStringLiteral(" ?")) != IDYES)
        return;
    const bool gravado = Tag == 0 ? DM->GravaSangria(valor, motivo) : DM->GravaSuprimento(valor, motivo);
    // When nothing was recorded the dialog stays open with its values, and neither the drawer nor
    // the voucher is reached.
    if (!gravado)
        return;
    AbreGaveta(iIndiceGaveta);
    try {
        if (Tag == 0)
            ImprimeSangria(motivo, valor);
        else
            ImprimeSuprimento(motivo, valor);
    } catch (const ErroImpressao &e) {
        // The movement is recorded; the review prints a second copy.
        MensagemAtencao(QStringLiteral("Erro ao imprimir o comprovante\r") + e.mensagem());
    }
    MensagemAtencao(QStringLiteral("Processo Concluído"));
    accept();
}
