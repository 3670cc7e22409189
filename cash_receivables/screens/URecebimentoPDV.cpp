/*
 * Takes payment for instalments picked in another screen: shows their totals, lets the operator
 * adjust them, and records the write-off. Prepara fills the fields from the list behind m_lista,
 * and the first show loads the payment forms. The amount fields are the working state: Confere and
 * Baixa read the totals back from them. Baixar, or a PIX charge that comes back paid, leads into
 * Baixa, which checks, drops unreached instalments, writes through GravaBaixa, sends the boleto
 * remittances and closes through Finaliza. Prepara has to run before the dialog is shown, since
 * the first show already uses the customer code.
 */
#include "cash_receivables/screens/URecebimentoPDV.h"

#include "cash_receivables/data/BaixasBoleto.h"
#include "cash_receivables/reports/DocumentosReceber.h"
#include "cash_receivables/rules/BaixaReceber.h"
#include "cash_receivables/rules/TextosReceber.h"
#include "cash_receivables/screens/ApoioTelasReceber.h"
#include "cash_receivables/screens/uLancCreditoDebito.h"
#include "cash_receivables/screens/ufraCreditoCliente.h"
#include "core/data/Impressora.h"
#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/PixEstatico.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/USenhaEspecial.h"
#include "platform/base/Format.h"
#include "platform/ui/CurrencyEdit.h"
#include "reports_messaging/UEnviarRelatorioReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace receber;

namespace {

// Dialog heights without and with the PIX panel; ComboFormaChange switches between them and leaves
// the width alone.
constexpr int kAlturaSemPix = 339;
constexpr int kAlturaComPix = 503;

// Overwrites one cached PIX entry with an empty value. A failure is swallowed because Baixa calls
// this right after the write-off is recorded, outside its try block: an exception there would skip
// the boleto remittances and the receipt question.
void GravaPixIni(const QString &chave)
{
    try {
        GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Pix"), chave, QString());
    } catch (const std::exception &) {
        // The cached charge is only a convenience of the PIX screen.
    }
}

} // namespace

// The list is not owned and may be null; it is then treated as having no chosen instalments.
// Widgets are created and filled before the signals are connected, so filling them here runs none
// of the slots.
TfrmRecebimentoPDV::TfrmRecebimentoPDV(IParcelasEscolhidas *lista, QWidget *parent) : QDialog(parent), m_lista(lista)
{
    setObjectName(QStringLiteral("frmRecebimentoPDV"));
    setWindowTitle(QStringLiteral("Recebimento"));

    EdtTotalBruto = Valor(this, "EdtTotalBruto", true);
    EdtAcres = Valor(this, "EdtAcres");
    // Surcharge and discount start read-only and are opened by btnDestravarAcrescimoClick and
    // btnDestravarDescontoClick after a special password.
    EdtAcres->setReadOnly(true);
    EdtDesc = Valor(this, "EdtDesc");
    EdtDesc->setReadOnly(true);
    EdtDevol = Valor(this, "EdtDevol", true);
    EdtTotalLiq = Valor(this, "EdtTotalLiq", true);
    EdtValorRec = Valor(this, "EdtValorRec");
    EdtValorRec->setAllowNegative(false);
    EdtData = new QLineEdit(this);
    EdtData->setObjectName(QStringLiteral("EdtData"));
    // The mask keeps the day/month/year layout that Baixa parses with dd/MM/yyyy; change one and
    // the other must follow.
    EdtData->setInputMask(QStringLiteral("99/99/9999;_"));
    EdtData->setEnabled(false);
    edtCodCtr = Leitura(this, "edtCodCtr");
    edtCodCli_ = Leitura(this, "edtCodCli_");
    edtNome_ = Leitura(this, "edtNome_");
    ComboForma = new QComboBox(this);
    ComboForma->setObjectName(QStringLiteral("ComboForma"));
    ComboTipoRecebimento = new QComboBox(this);
    ComboTipoRecebimento->setObjectName(QStringLiteral("ComboTipoRecebimento"));
    ComboTipoRecebimento->addItems({QStringLiteral("Deposito"), QStringLiteral("Transferencia"), QStringLiteral("Cartão"),
                                    QStringLiteral("Boleto"), QStringLiteral("Outros")});
    btnDestravarAcrescimo = Botao(this, "btnDestravarAcrescimo", QStringLiteral("Destravar Acréscimo"));
    btnDestravarDesconto = Botao(this, "btnDestravarDesconto", QStringLiteral("Destravar Desconto"));
    btnDestravarDataRecebimento = Botao(this, "btnDestravarDataRecebimento", QStringLiteral("Destravar Data Recebimento"));
    fraCreditoCliente1 = new TfraCreditoCliente(this);
    fraCreditoCliente1->setObjectName(QStringLiteral("fraCreditoCliente1"));

    chkTroco = new QCheckBox(QStringLiteral("Calcular &Troco"), this);
    chkTroco->setObjectName(QStringLiteral("chkTroco"));
    pnlTroco = new QFrame(this);
    pnlTroco->setObjectName(QStringLiteral("pnlTroco"));
    edtEmMaos = Valor(pnlTroco, "edtEmMaos");
    edtTroco = Valor(pnlTroco, "edtTroco", true);
    auto *lt = new QHBoxLayout(pnlTroco);
    lt->setContentsMargins(0, 0, 0, 0);
    lt->addWidget(Rotulo(pnlTroco, QStringLiteral("Valor em mãos"), edtEmMaos));
    lt->addWidget(edtEmMaos);
    lt->addWidget(Rotulo(pnlTroco, QStringLiteral("Troco"), edtTroco));
    lt->addWidget(edtTroco);
    pnlTroco->hide();

    auto *g = new QGridLayout;
    g->addWidget(Rotulo(this, QStringLiteral("Cliente")), 0, 0);
    g->addWidget(edtCodCli_, 0, 1);
    g->addWidget(edtNome_, 0, 2, 1, 3);
    g->addWidget(Rotulo(this, QStringLiteral("Parcelas")), 1, 0);
    g->addWidget(edtCodCtr, 1, 1, 1, 4);
    g->addWidget(Rotulo(this, QStringLiteral("Valor Bruto"), EdtTotalBruto), 2, 0);
    g->addWidget(EdtTotalBruto, 2, 1);
    g->addWidget(Rotulo(this, QStringLiteral("Devol."), EdtDevol), 2, 2);
    g->addWidget(EdtDevol, 2, 3);
    g->addWidget(Rotulo(this, QStringLiteral("Acréscimo"), EdtAcres), 3, 0);
    g->addWidget(EdtAcres, 3, 1);
    g->addWidget(btnDestravarAcrescimo, 3, 2, 1, 2);
    g->addWidget(Rotulo(this, QStringLiteral("Desconto"), EdtDesc), 4, 0);
    g->addWidget(EdtDesc, 4, 1);
    g->addWidget(btnDestravarDesconto, 4, 2, 1, 2);
    g->addWidget(Rotulo(this, QStringLiteral("Valor Líquido"), EdtTotalLiq), 5, 0);
    g->addWidget(EdtTotalLiq, 5, 1);
    g->addWidget(Rotulo(this, QStringLiteral("Valor Recebido"), EdtValorRec), 5, 2);
    g->addWidget(EdtValorRec, 5, 3);
    g->addWidget(Rotulo(this, QStringLiteral("Data do Recebimento"), EdtData), 6, 0);
    g->addWidget(EdtData, 6, 1);
    g->addWidget(btnDestravarDataRecebimento, 6, 2, 1, 2);
    g->addWidget(Rotulo(this, QStringLiteral("Forma"), ComboForma), 7, 0);
    g->addWidget(ComboForma, 7, 1, 1, 3);
    g->addWidget(Rotulo(this, QStringLiteral("Tipo"), ComboTipoRecebimento), 8, 0);
    g->addWidget(ComboTipoRecebimento, 8, 1);
    g->addWidget(fraCreditoCliente1, 8, 2, 1, 2);
    g->addWidget(chkTroco, 9, 0);
    g->addWidget(pnlTroco, 9, 1, 1, 3);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);

    // The PIX panel: the static code, or the provider's charge.
    pnlPix = new QFrame(this);
    pnlPix->setObjectName(QStringLiteral("pnlPix"));
    pcPix = new QStackedWidget(pnlPix);
    pcPix->setObjectName(QStringLiteral("pcPix"));
    // The two pages are created without a parent; pcPix takes ownership of them in addWidget
    // below.
    tsPixSemValidar = new QWidget;
    tsPixSemValidar->setObjectName(QStringLiteral("tsPixSemValidar"));
    fraPixReceber1 = new QFrame(tsPixSemValidar);
    fraPixReceber1->setObjectName(QStringLiteral("fraPixReceber1"));
    QrCodeImg = new QLabel(fraPixReceber1);
    QrCodeImg->setObjectName(QStringLiteral("QrCodeImg"));
    QrCodeImg->setFixedSize(150, 150);
    QrCodeImg->setScaledContents(true);
    edtPixChave = Leitura(fraPixReceber1, "edtPixChave");
    edtValorPix = Leitura(fraPixReceber1, "edtValor", true);
    mmResultPix = new QPlainTextEdit(fraPixReceber1);
    mmResultPix->setObjectName(QStringLiteral("mmResultPix"));
    mmResultPix->setReadOnly(true);
    btnPixCopiar = Botao(fraPixReceber1, "btnPixCopiar", QStringLiteral("Co&piar"));
    auto *lf = new QGridLayout(fraPixReceber1);
    lf->addWidget(QrCodeImg, 0, 0, 4, 1);
    lf->addWidget(edtPixChave, 0, 1);
    lf->addWidget(edtValorPix, 1, 1);
    lf->addWidget(mmResultPix, 2, 1);
    lf->addWidget(btnPixCopiar, 3, 1);
    (new QVBoxLayout(tsPixSemValidar))->addWidget(fraPixReceber1);
    tsValidarPix = new QWidget;
    tsValidarPix->setObjectName(QStringLiteral("tsValidarPix"));
    btnAbrirQrCode = Botao(tsValidarPix, "btnAbrirQrCode", QStringLiteral("Abrir &QR Code"));
    auto *lv = new QVBoxLayout(tsValidarPix);
    lv->addStretch();
    lv->addWidget(btnAbrirQrCode, 0, Qt::AlignCenter);
    lv->addStretch();
    pcPix->addWidget(tsPixSemValidar);
    pcPix->addWidget(tsValidarPix);
    (new QVBoxLayout(pnlPix))->addWidget(pcPix);
    pnlPix->hide();

    btnReceber = Botao(this, "btnReceber", QStringLiteral("&Baixar"));
    btnCancelar = Botao(this, "btnCancelar", QStringLiteral("&Cancelar"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnReceber);
    botoes->addWidget(btnCancelar);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addWidget(pnlPix, 1);
    layout->addLayout(botoes);

    setTabOrder(EdtAcres, EdtDesc);
    setTabOrder(EdtDesc, EdtValorRec);
    setTabOrder(EdtValorRec, ComboForma);
    setTabOrder(ComboForma, ComboTipoRecebimento);
    setTabOrder(ComboTipoRecebimento, btnReceber);
    setTabOrder(btnReceber, btnCancelar);

    connect(btnDestravarAcrescimo, &QPushButton::clicked, this, &TfrmRecebimentoPDV::btnDestravarAcrescimoClick);
    connect(btnDestravarDesconto, &QPushButton::clicked, this, &TfrmRecebimentoPDV::btnDestravarDescontoClick);
    connect(btnDestravarDataRecebimento, &QPushButton::clicked, this,
            &TfrmRecebimentoPDV::btnDestravarDataRecebimentoClick);
    // Surcharge and discount share one slot, since a change in either means the same recalculation
    // of the net amount.
    connect(EdtAcres, &QLineEdit::editingFinished, this, &TfrmRecebimentoPDV::EdtAcresExit);
    connect(EdtDesc, &QLineEdit::editingFinished, this, &TfrmRecebimentoPDV::EdtAcresExit);
    connect(ComboForma, &QComboBox::currentIndexChanged, this, &TfrmRecebimentoPDV::ComboFormaChange);
    connect(EdtValorRec, &QLineEdit::textChanged, this, &TfrmRecebimentoPDV::EdtValorRecChange);
    connect(chkTroco, &QCheckBox::toggled, this, &TfrmRecebimentoPDV::chkTrocoClick);
    connect(edtEmMaos, &QLineEdit::textChanged, this, &TfrmRecebimentoPDV::edtEmMaosChange);
    connect(btnPixCopiar, &QPushButton::clicked, this, &TfrmRecebimentoPDV::btnPixCopiarClick);
    connect(btnAbrirQrCode, &QPushButton::clicked, this, &TfrmRecebimentoPDV::btnAbrirQrCodeClick);
    connect(btnReceber, &QPushButton::clicked, this, &TfrmRecebimentoPDV::btnReceberClick);
    connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    receber::Teclas(this);
    resize(620, kAlturaSemPix);
}

// Fills the screen from the chosen instalments. bSemJuros must already be set, as it decides
// whether their surcharge counts. A customer code of zero or less leaves the customer fields
// blank, and Baixa later refuses to pay from customer credit in that case.
void TfrmRecebimentoPDV::Prepara(int iCodCli, const QString &sNomeCli)
{
    m_iCodCli = iCodCli;
    m_sNomeCli = sNomeCli;
    const QList<ParcelaRecebida> escolhidas = m_lista ? m_lista->Escolhidas() : QList<ParcelaRecebida>{};
    const TotaisRecebimento t = TotalizaParcelas(escolhidas);
    iQtdParcelasReceber = int(escolhidas.size());
    // Keeps the surcharge that comes from the instalments themselves. Baixa subtracts it from the
    // field to find what the operator added, so it must not be updated when the operator edits
    // EdtAcres.
    cTotalAcrescimoReceber = bSemJuros ? Currency() : t.cAcrescimo;
    EdtTotalBruto->setValue(t.cBruto);
    EdtDevol->setValue(t.cDevolucao);
    EdtAcres->setValue(cTotalAcrescimoReceber);
    EdtDesc->setValue(Currency());
    // Comes after the four amounts are set because it reads them back from the widgets.
    AtualizaLiquido();
    EdtData->setText(DataHoraAtual().date().toString(QStringLiteral("dd/MM/yyyy")));
    edtCodCtr->setText(CodigosReceber());
    edtCodCli_->setText(iCodCli > 0 ? QString::number(iCodCli) : QString());
    edtNome_->setText(iCodCli > 0 ? sNomeCli : QString());
}

// One entry per instalment, each followed by a comma and a space: instalments of receivables 12
// and 15 give "12, 15, ". Two instalments of the same receivable repeat its code. The trailing
// separator stays, and EdtValorRecChange strips it for the PIX reference.
QString TfrmRecebimentoPDV::CodigosReceber() const
{
    QString codigos;
    if (m_lista)
        for (const ParcelaRecebida &p : m_lista->Escolhidas())
            codigos += QString::number(p.iCodCtr) + QStringLiteral(", ");
    return codigos;
}

// Recomputes the net amount and copies it into the received amount too, so a partial payment typed
// earlier is replaced. The received amount therefore has to be typed after surcharge and discount
// are settled. Changing it also fires EdtValorRecChange, which redraws the static PIX code when
// that page is showing.
void TfrmRecebimentoPDV::AtualizaLiquido()
{
    TotaisRecebimento t;
    t.cBruto = EdtTotalBruto->value();
    t.cDevolucao = EdtDevol->value();
    t.cAcrescimo = EdtAcres->value();
    t.cDesconto = EdtDesc->value();
    EdtTotalLiq->setValue(t.liquido());
    EdtValorRec->setValue(t.liquido());
}

void TfrmRecebimentoPDV::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events can repeat, for example after the dialog is hidden and shown again; the flag
    // keeps a later one from reloading the forms and discarding a PIX charge already paid.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TfrmRecebimentoPDV::FormShow()
{
    // A charge of an earlier sale or receipt never rides along.
    m_pix = RespostaCobrancaPix{};
    m_iFormaPix = 0;
    QString saldo;
    try {
        // The forms are loaded before the balance, so a failed balance query still leaves them
        // usable, merely without the balance text. If loading the forms fails on the first show,
        // the combo stays empty and Baixa later stops for lack of a form.
        m_formas = FormasRecebimento();
        if (m_iCodCli > 0)
            saldo = QStringLiteral(" Saldo [") + FormatFloat(QStringLiteral("0.00"), DM->ConsultaSaldoCliente(m_iCodCli)) +
                    QLatin1Char(']');
    } catch (const std::exception &) {
        MensagemAtencao(QStringLiteral("Erro ao buscar as formas de pagamento"));
    }
    // Clearing and refilling would fire ComboFormaChange on half-built contents. Signals are held
    // back and the slot is called once by hand afterwards, which is also what sets the PIX panel
    // for the first form.
    ComboForma->blockSignals(true);
    ComboForma->clear();
    for (const FormaRecebimento &f : m_formas)
        ComboForma->addItem(ItemFormaPagamento(f.iCodigo, f.sTipo, f.sDescricao) +
                            (f.sTipo == QLatin1String("TI") && m_iCodCli > 0 ? saldo : QString()));
    ComboForma->setCurrentIndex(m_formas.isEmpty() ? -1 : 0);
    ComboForma->blockSignals(false);
    ComboFormaChange();
    m_bManterDataNotinha = DM->RetornaStringTabela(QStringLiteral("MANTER_DATA_NOTINHA"), QStringLiteral("PARAMETROS"),
                                                   QStringLiteral("COD_EMP"), iCodEmpresa)
                               .trimmed() == QLatin1String("S");
    try {
        // Recorded only: the answer changes nothing on the screen.
        DM->Acesso(QStringLiteral("A026"), QStringLiteral("I"));
    } catch (const std::exception &) {
    }
    Foca(EdtAcres->isReadOnly() ? static_cast<QWidget *>(EdtValorRec) : EdtAcres);
    fraCreditoCliente1->Inicia(m_iCodCli);
}

// ---- Unlocking and amounts ------------------------------------------------------------

void TfrmRecebimentoPDV::btnDestravarAcrescimoClick()
{
    // Once granted, the field stays open for the rest of the dialog's life: nothing in this class
    // locks it again.
    if (PedeSenhaEspecial(QStringLiteral("A00116"))) {
        EdtAcres->setReadOnly(false);
        Foca(EdtAcres);
    }
}

void TfrmRecebimentoPDV::btnDestravarDescontoClick()
{
    if (PedeSenhaEspecial(QStringLiteral("A00034"))) {
        EdtDesc->setReadOnly(false);
        Foca(EdtDesc);
    }
}

void TfrmRecebimentoPDV::btnDestravarDataRecebimentoClick()
{
    if (PedeSenhaEspecial(QStringLiteral("A00031"))) {
        // The date field is disabled rather than read-only, so it must be enabled before it can
        // take the focus.
        EdtData->setEnabled(true);
        Foca(EdtData);
    }
}

void TfrmRecebimentoPDV::EdtAcresExit()
{
    AtualizaLiquido();
}

void TfrmRecebimentoPDV::chkTrocoClick()
{
    pnlTroco->setVisible(chkTroco->isChecked());
    if (chkTroco->isChecked())
        Foca(edtEmMaos);
}

void TfrmRecebimentoPDV::edtEmMaosChange()
{
    // Cash in hand of 50.00 against a received amount of 42.50 shows 7.50 of change. The result is
    // for display: Baixa reads neither of the two fields.
    edtTroco->setValue(edtEmMaos->value() - EdtValorRec->value());
}

// ---- PIX -------------------------------------------------------------------------------

const FormaRecebimento *TfrmRecebimentoPDV::FormaEscolhida() const
{
    // The code is parsed back out of the item text, so that text must keep the layout
    // ItemFormaPagamento gives it, even with the balance appended. The result points into m_formas
    // and is valid until FormShow reloads that list; it is null when nothing matches, including an
    // empty combo.
    const int codigo = CodigoItemFormaPagamento(ComboForma->currentText());
    for (const FormaRecebimento &f : m_formas)
        if (f.iCodigo == codigo)
            return &f;
    return nullptr;
}

void TfrmRecebimentoPDV::ComboFormaChange()
{
    const FormaRecebimento *f = FormaEscolhida();
    // The PIX fields are overwritten only by a PIX form, so after a switch to another form they
    // still hold the previous key. Code using them has to check the chosen form or the panel
    // first.
    if (f && f->bPix) {
        m_sPixTipo = f->sPixTipo;
        m_sPixChave = f->sPixChave;
        m_sPixPsp = f->sPixPsp;
    }
    if (!f || !f->bPix || m_sPixTipo == QLatin1String("Sem Chave")) {
        pnlPix->hide();
        resize(width(), kAlturaSemPix);
        return;
    }
    resize(width(), kAlturaComPix);
    pnlPix->show();
    // Without a provider the page shows a static code made from the key; with one it offers the
    // button that opens a charge. The page must be selected before EdtValorRecChange is called,
    // because that method returns unless the static page is current.
    const bool semProvedor = m_sPixPsp.isEmpty() || m_sPixPsp == QLatin1String("Nenhum");
    pcPix->setCurrentWidget(semProvedor ? tsPixSemValidar : tsValidarPix);
    if (semProvedor)
        EdtValorRecChange();
}

void TfrmRecebimentoPDV::EdtValorRecChange()
{
    // isVisibleTo also holds while the dialog itself is off screen, so this return is taken just
    // when the panel has been hidden relative to the dialog.
    if (!pnlPix->isVisible() && !pnlPix->isVisibleTo(this))
        return;
    if (pcPix->currentWidget() != tsPixSemValidar)
        return;
    edtPixChave->setText(m_sPixTipo + QStringLiteral(": ") + m_sPixChave);
    edtValorPix->setText(EdtValorRec->value().toPlainString());
    // Builds the payment reference from the receivable codes: "12, 15, " loses its spaces and
    // final comma to become "12,15", then "Rec12i15" once the comma is replaced by an "i".
    QString codigos = RemoveEspacos(edtCodCtr->text());
    while (codigos.endsWith(QLatin1Char(',')))
        codigos.chop(1);
    QString copiaECola = mmResultPix->toPlainText();
    try {
        GeraQRCodePix(m_sPixTipo, m_sPixChave, QStringLiteral("Rec") + codigos.replace(QLatin1Char(','), QLatin1Char('i')),
                      EdtValorRec->value().toPlainString(), QrCodeImg, copiaECola);
    } catch (const std::exception &) {
        // Clearing the text on failure keeps a copy-and-paste code made for an earlier amount from
        // being handed to the customer.
        copiaECola.clear();
    }
    mmResultPix->setPlainText(copiaECola);
}

void TfrmRecebimentoPDV::btnPixCopiarClick()
{
    QApplication::clipboard()->setText(mmResultPix->toPlainText());
    MensagemAtencao(QStringLiteral("Codigo de Copiar/Colar copiado para memória"));
}

void TfrmRecebimentoPDV::btnAbrirQrCodeClick()
{
    // Confirmation is asked before the charge is opened, which is why Baixa is called with false
    // further down: a customer who has paid should not depend on a second question.
    if (!Confere(true))
        return;
    // The earlier charge is forgotten before a new one is requested, so a charge that is not paid
    // leaves nothing for Baixa to attach.
    m_pix = RespostaCobrancaPix{};
    GravaPixIni(QStringLiteral("sPix_TxID"));
    GravaPixIni(QStringLiteral("sPix_QrCode"));
    const FormaRecebimento *f = FormaEscolhida();
    if (!f)
        return;
    PedidoCobrancaPix p;
    p.iCodCliente = m_iCodCli;
    p.sNomeCliente = m_sNomeCli;
    p.iCodFormaPagamento = f->iCodigo;
    p.sDescricaoForma = ComboForma->currentText();
    p.sPixChave = m_sPixTipo + QStringLiteral(": ") + m_sPixChave;
    p.cValor = EdtValorRec->value();
    m_pix = PagamentosFechamento().CobrancaPix(p);
    if (!m_pix.paga())
        return;
    // Remembers which form was charged, before Baixa compares it. If Baixa stops to show new
    // totals, the paid charge stays in m_pix and the next press of Baixar can still attach it.
    m_iFormaPix = f->iCodigo;
    Baixa(false);
}

// ---- The receipt ----------------------------------------------------------------------

bool TfrmRecebimentoPDV::Confere(bool bPerguntar)
{
    TotaisRecebimento t;
    t.cBruto = EdtTotalBruto->value();
    t.cDevolucao = EdtDevol->value();
    t.cAcrescimo = EdtAcres->value();
    t.cDesconto = EdtDesc->value();
    const RecusaRecebimento r = ConfereRecebimento(t, EdtValorRec->value());
    if (r.recusado()) {
        MensagemAtencao(r.mensagem);
        // The refusal names the field by its widget object name, so renaming a widget breaks this
        // focus jump. The empty test matters because findChild called with no name can return an
        // arbitrary child.
        if (QWidget *campo = findChild<QWidget *>(r.campo); campo && !r.campo.isEmpty())
            Foca(campo);
        return false;
    }
    // The question comes last, after the amounts have passed, and is skipped altogether when the
    // caller has already asked.
    return !bPerguntar || Pergunta(QStringLiteral("Confirma o Recebimento?"), QString(), true) == IDYES;
}

void TfrmRecebimentoPDV::btnReceberClick()
{
    Baixa(true);
}

// Returns true only after the write-off is recorded. On some refusals and errors it returns false
// and still closes the dialog through Finaliza, which accepts, so the dialog's result alone does
// not prove that anything was written.
bool TfrmRecebimentoPDV::Baixa(bool bPerguntar)
{
    // What the operator added on top of the instalments' own surcharge: 15.00 in the field against
    // 10.00 computed gives 5.00. It is negative when the surcharge was lowered.
    const Currency extra = EdtAcres->value() - cTotalAcrescimoReceber;
    if (!Confere(bPerguntar))
        return false;
    const Currency recebido = EdtValorRec->value();
    QList<ParcelaRecebida> escolhidas = m_lista ? m_lista->Escolhidas() : QList<ParcelaRecebida>{};
    if (escolhidas.isEmpty()) {
        MensagemAtencao(QStringLiteral("Nenhuma parcela selecionada"));
        return false;
    }

    // Instalments the money does not reach are left out, and the operator
    // looks at the new totals before receiving.
    TotaisRecebimento t;
    t.cBruto = EdtTotalBruto->value();
    t.cDevolucao = EdtDevol->value();
    t.cAcrescimo = EdtAcres->value();
    t.cDesconto = EdtDesc->value();
    const QList<int> mantidas = ParcelasAlcancadas(escolhidas, t, recebido, extra, bSemJuros);
    if (mantidas.size() != escolhidas.size()) {
        // mantidas holds positions in escolhidas, a copy taken above, so unmarking in the list
        // does not shift them. m_lista needs no null test here, because a null list would have
        // given an empty selection and returned already.
        for (int i = 0; i < escolhidas.size(); ++i)
            if (!mantidas.contains(i))
                m_lista->Desmarca(escolhidas[i].iCodCtr, escolhidas[i].iSeq);
        iQtdParcelasReceber = int(mantidas.size());
        // Taking the extra back out keeps it the same on the next attempt: a new surcharge of
        // 12.00 with 5.00 extra stores 7.00, and 12.00 less 7.00 is 5.00 again. The received
        // amount is deliberately not touched, unlike in AtualizaLiquido.
        cTotalAcrescimoReceber = bSemJuros ? Currency() : t.cAcrescimo - extra;
        EdtTotalBruto->setValue(t.cBruto);
        EdtDevol->setValue(t.cDevolucao);
        EdtAcres->setValue(t.cAcrescimo);
        EdtTotalLiq->setValue(t.liquido());
        edtCodCtr->setText(CodigosReceber());
        MensagemAtencao(QStringLiteral("Com a alteração do Valor a Receber, o acrecimo foi recalculado\rFavor Verificar e "
                                       "continuar\rCaso contrário CANCELAR e baixar novamente "));
        return false;
    }

    const FormaRecebimento *forma = FormaEscolhida();
    if (!forma) {
        MensagemAtencao(QStringLiteral("Erro ao buscar as formas de pagamento"));
        return false;
    }
    // Cheques are received by the back office: refused before anything is written.
    if (forma->sTipo == QLatin1String("CH")) {
        MensagemAtencao(QStringLiteral("Baixa com cheques sómente pelo BROVIK\rFinanceiro/Contas Receber/Recebimento"));
        Finaliza();
        return false;
    }

    PedidoBaixa p;
    if (forma->sTipo == QLatin1String("TI")) {
        if (m_iCodCli <= 0) {
            MensagemAtencao(QStringLiteral("Baixa com CREDITO/DEBITO somente para um cliente por vez"));
            return false;
        }
        TfrmLancCreditoDebito credito(this);
        credito.edtCodCli->setText(QString::number(m_iCodCli));
        credito.sCodigo_Receber = edtCodCtr->text();
        credito.edtValorDebito->setValue(recebido);
        credito.sTitulo = QStringLiteral("RECEBER");
        credito.iCodigo_FormaPagamento = forma->iCodigo;
        credito.exec();
        // The write-off goes on only if the credit dialog reports its entry as made. The customer
        // and the justification then travel in the request, so this has to happen before
        // GravaBaixa.
        if (!credito.bPodeLancamentoEfetuado) {
            MensagemAtencao(QStringLiteral("Erro ao lançar DEBIDO no crédito do cliente\rProcesso não efetuado"));
            return false;
        }
        p.iCodCliCredito = m_iCodCli;
        p.sJustificativaCredito = credito.sJustificativa;
    }

    QList<ParcelaRecebida> parcelas;
    try {
        for (const ParcelaRecebida &e : escolhidas) {
            // Each instalment is read again at this point, since another station may have received
            // it while the dialog was open. One missing row abandons the whole receipt before
            // anything is passed to GravaBaixa.
            std::optional<ParcelaBaixada> linha = BuscaParcelaBaixa(e.iCodCtr, e.iSeq);
            if (!linha)
                throw ParcelaJaBaixada();
            // The fresh row takes the surcharge of the chosen instalment, so that the distribution
            // works with the same figures that made up the totals on screen.
            linha->parcela.cAcrescimo = bSemJuros ? Currency() : e.cAcrescimo;
            p.parcelas.append(*linha);
            parcelas.append(linha->parcela);
        }
        p.distribuicao = DistribuiRecebimento(parcelas, t, cTotalAcrescimoReceber, recebido);
        p.cRecebido = recebido;
        p.dPagamento = QDate::fromString(EdtData->text(), QStringLiteral("dd/MM/yyyy"));
        // An incomplete or impossible date, such as 31/02, falls back to the current day instead
        // of stopping the receipt.
        if (!p.dPagamento.isValid())
            p.dPagamento = DataHoraAtual().date();
        p.dAgora = DataHoraAtual();
        p.iCodForma = forma->iCodigo;
        p.sTipoRecebimento = ComboTipoRecebimento->currentText();
        p.bManterDataNotinha = m_bManterDataNotinha;
        // The PIX identifiers are stored only if the charge was paid and its form is still the
        // chosen one. If form 5 was charged and the operator then switches to form 7, the receipt
        // is written without them.
        if (forma->bPix && m_pix.paga() && m_iFormaPix == forma->iCodigo) {
            p.sPixTxID = m_pix.sTxID;
            p.sPixQRCode = m_pix.sQRCode;
            p.sPixE2E = m_pix.sE2E;
            p.cPixValorRecebido = m_pix.cValorRecebido;
        }
        iCodRecebimento = GravaBaixa(p).iCodRecebimento;
    } catch (const ParcelaJaBaixada &e) {
        MensagemAtencao(QString::fromUtf8(e.what()));
        // The list is refreshed so that it can drop what was received elsewhere, and the dialog is
        // rejected without offering a printed receipt.
        if (m_lista)
            m_lista->AposRecebimento();
        reject();
        return false;
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao Baixar a(s) parcela(s) ex\r") + QString::fromUtf8(e.what()));
        Finaliza();
        return false;
    }
    // From here on the write-off is recorded. The cached charge is cleared so it cannot serve
    // another receipt, and the remittances run before Finaliza because that closes the dialog.
    GravaPixIni(QStringLiteral("sPix_TxID"));
    GravaPixIni(QStringLiteral("sPix_QrCode"));
    GeraRemessas(p.parcelas);
    Finaliza();
    return true;
}

void TfrmRecebimentoPDV::GeraRemessas(const QList<ParcelaBaixada> &parcelas)
{
    // Without the boleto module the write-offs stay owed (the settlement
    // recorded them, this station answering for them) and are offered
    // again at the next start.
    if (!DMBoletos)
        return;
    // The write-offs the cashier asked for, one remittance per account: its
    // number is taken with the remittance (GerarRemessa), never for a batch
    // that ends with nothing to send. A "Não" is recorded: no longer owed.
    const QString estacao = RetornaNomeComputador().trimmed().left(100);
    QList<int> contas;
    // Holds pointers into parcelas, which must stay alive and unchanged until the last loop ends.
    // contas keeps the order in which accounts first appear, which a QHash does not: accounts 3,
    // 1, 3 give contas 3, 1 with two write-offs under 3.
    QHash<int, QList<const ParcelaBaixada *>> baixas;
    for (const ParcelaBaixada &p : parcelas) {
        if (!TemBoletoParaBaixar(p.iCodConta, p.sNossoNumero))
            continue;
        if (Pergunta(QStringLiteral("Titulo referente a boleto, Deseja gerar arquivo de remessa da baixa?"), QString(),
                     true) != IDYES) {
            try {
                // A false result means the refusal was not recorded here, and DestinoDaBaixa
                // supplies the wording for what became of the write-off. Errors are caught per
                // instalment, so the remaining ones are still asked about.
                if (!RecusaBaixaBoleto(p.parcela.iCodCtr, p.parcela.iSeq, estacao))
                    MensagemAtencao(QStringLiteral("A baixa da parcela %1/%2 não foi recusada aqui: ela foi %3.")
                                        .arg(p.parcela.iCodCtr)
                                        .arg(p.parcela.iSeq)
                                        .arg(DestinoDaBaixa(p.parcela.iCodCtr, p.parcela.iSeq, estacao)));
            } catch (const std::exception &e) {
                MensagemAtencao(QStringLiteral("Erro ao gravar a recusa da baixa do boleto\r") + QString::fromUtf8(e.what()));
            }
            continue;
        }
        // The test must come before the next statement, because indexing the hash creates the
        // entry and the account would then never reach contas.
        if (!baixas.contains(p.iCodConta))
            contas << p.iCodConta;
        baixas[p.iCodConta] << &p;
    }
    // An account is listed only once a write-off was accepted for it, so no remittance is opened
    // empty. The number from IniciaRemessa ties the inserted boletos to the file GerarRemessa
    // produces, which fixes the order of these calls.
    for (const int conta : contas) {
        DMBoletos->IniciaBoleta(conta, 0);
        const int remessa = DMBoletos->IniciaRemessa(conta);
        for (const ParcelaBaixada *p : baixas.value(conta))
            DMBoletos->InsereBoleto(p->parcela.iCodCtr, p->parcela.iSeq, remessa, false, OcorrenciaBoleto::RemessaBaixar);
        DMBoletos->GerarRemessa(remessa);
    }
}

// Common ending for success and for several refusals. The receipt is offered only when a receipt
// code exists, and the list is refreshed first so it is current whatever the answer.
void TfrmRecebimentoPDV::Finaliza()
{
    if (m_lista)
        m_lista->AposRecebimento();
    if (iCodRecebimento > 0 && Pergunta(QStringLiteral("Confirma a Impressão do Recibo?")) == IDYES)
        ImprimeRecibo();
    accept();
}

void TfrmRecebimentoPDV::ImprimeRecibo()
{
    DocumentosReceber documentos;
    try {
        SelecaoDocumento s;
        s.iCodRecebimento = iCodRecebimento;
        // The instalments are opened first because the customer and company codes are read from
        // them. The data comes from the recorded receipt, not from the fields on screen.
        documentos.AbreParcelas(s);
        documentos.AbreCliente(documentos.CampoParcela(QStringLiteral("COD_CLI")).toInt());
        documentos.AbreEmpresa(documentos.CampoParcela(QStringLiteral("COD_EMP")).toInt());
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o recibo\r") + QString::fromUtf8(e.what()));
        return;
    }
    EscolheFormatoImpressao(280);
    std::shared_ptr<pdv::print::Report> recibo;
    if (sFormatoImpressao == QLatin1String("A4"))
        recibo = documentos.ppRecibo(QStringLiteral("Recibo de Pagamento"));
    else if (sFormatoImpressao == QLatin1String("BOBINA"))
        recibo = documentos.ppRecibo80(QStringLiteral("Recibo de Pagamento"));
    // A print format other than A4 or BOBINA leaves no report, and the method ends quietly; the
    // receipt itself remains recorded.
    if (!recibo)
        return;
    try {
        bool enviou = false;
        QString nome = documentos.NomeCliente();
        ExibeRelatorioReport(*recibo, enviou, nome, documentos.EmailCliente(), recibo->name, false, false, false, 1);
    } catch (const ErroImpressao &e) {
        MensagemAtencao(QStringLiteral("Erro ao imprimir\r") + e.mensagem());
    }
}
