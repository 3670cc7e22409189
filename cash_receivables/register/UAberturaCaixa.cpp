/*
 * Builds the dialog that opens a register period, and drives it from the first display to the
 * stored opening. The first showEvent queues FormShow, which fills in the register, its float and
 * the current date and time. BtnOkClick checks the typed values and asks for confirmation, and
 * only then calls GravaAbertura, which relies on those checks. GravaAbertura writes the period,
 * sends the SMS, offers the voucher and closes the dialog.
 */
#include "cash_receivables/register/UAberturaCaixa.h"

#include "cash_receivables/register/AberturaCaixa.h"
#include "cash_receivables/register/TelaCaixa.h"
#include "core/data/ImpressaoGerencial.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "platform/base/DateUtils.h"
#include "platform/ui/CurrencyEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

TFrmAberturaCaixa::TFrmAberturaCaixa(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAberturaCaixa"));
    setWindowTitle(QStringLiteral("Abertura do Caixa"));

    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 3);

    auto edit = [this, &grande](const char *nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setFont(grande);
        return e;
    };
    EdtCodCaixa = edit("EdtCodCaixa");
    EdtCodCaixa->setReadOnly(true);
    EdtCodCaixa->setFocusPolicy(Qt::NoFocus);
    EdtCodCaixa->setMaximumWidth(70);
    EdtNomeCaixa = edit("EdtNomeCaixa");
    EdtNomeCaixa->setReadOnly(true);
    EdtNomeCaixa->setFocusPolicy(Qt::NoFocus);
    EdtData = edit("EdtData");
    EdtData->setInputMask(QStringLiteral("99/99/9999"));
    EdtHora = edit("EdtHora");
    EdtHora->setInputMask(QStringLiteral("99:99"));
    EdtSuprimento = new pdv::ui::CurrencyEdit(this);
    EdtSuprimento->setObjectName(QStringLiteral("EdtSuprimento"));
    EdtSuprimento->setFont(grande);

    BtnOk = BotaoCaixa(this, "BtnOk", QStringLiteral("&Abrir Caixa"));
    BtnCancelar = BotaoCaixa(this, "BtnCancelar", QStringLiteral("&Sair"));
    lblStatus = new QLabel(QStringLiteral("ESC p/Sair"), this);
    lblStatus->setObjectName(QStringLiteral("StatusBar1"));

    auto *grade = new QGridLayout;
    auto rotulo = [this](const QString &texto, QWidget *buddy) {
        auto *l = new QLabel(texto, this);
        l->setBuddy(buddy);
        return l;
    };
    grade->addWidget(rotulo(QStringLiteral("Caixa"), EdtCodCaixa), 0, 0);
    auto *caixa = new QHBoxLayout;
    caixa->addWidget(EdtCodCaixa);
    caixa->addWidget(EdtNomeCaixa, 1);
    grade->addLayout(caixa, 0, 1, 1, 3);
    grade->addWidget(rotulo(QStringLiteral("&Data"), EdtData), 1, 0);
    grade->addWidget(EdtData, 1, 1);
    grade->addWidget(rotulo(QStringLiteral("&Hora"), EdtHora), 1, 2);
    grade->addWidget(EdtHora, 1, 3);
    grade->addWidget(rotulo(QStringLiteral("Su&primento"), EdtSuprimento), 2, 0);
    grade->addWidget(EdtSuprimento, 2, 1, 1, 3);

    setTabOrder(EdtData, EdtHora);
    setTabOrder(EdtHora, EdtSuprimento);
    setTabOrder(EdtSuprimento, BtnOk);
    MontaDialogoCaixa(this, grade, BtnOk, BtnCancelar, lblStatus);
    resize(460, 200);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmAberturaCaixa::BtnOkClick);
}

void TFrmAberturaCaixa::showEvent(QShowEvent *event)
{
    // The fill runs once, on the first show, so showing the dialog again does not overwrite what
    // was typed. The zero timer lets the window appear before a lookup message can come up.
    QDialog::showEvent(event);
    if (!m_mostrado) {
        m_mostrado = true;
        QTimer::singleShot(0, this, &TFrmAberturaCaixa::FormShow);
    }
}

void TFrmAberturaCaixa::FormShow()
{
    EdtCodCaixa->setText(QString::number(iCodCaixa));
    BuscaCaixa();
    const QDateTime agora = DataHoraAtual();
    EdtData->setText(DateToStr(agora.date()));
    EdtHora->setText(agora.time().toString(QStringLiteral("HH:mm")));
    EdtData->setFocus();
    EdtData->selectAll();
}

// A register that is not found gives a warning and an empty name, and the dialog stays open. With
// a fixed float the amount is filled in and locked; GravaAbertura still reads it, because value()
// does not depend on the field being enabled.
void TFrmAberturaCaixa::BuscaCaixa()
{
    try {
        const caixa::DadosCaixaAbertura d = caixa::BuscaCaixaAbertura();
        if (!d.cadastrado) {
            MensagemAviso(QStringLiteral("Caixa não Cadastrado"));
            EdtNomeCaixa->clear();
            return;
        }
        EdtNomeCaixa->setText(d.descricao);
        if (d.fundoFixo) {
            EdtSuprimento->setValue(d.fundo);
            EdtSuprimento->setEnabled(false);
        }
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao buscar o caixa\r") + QString::fromUtf8(e.what()));
    }
}

void TFrmAberturaCaixa::BtnOkClick()
{
    // Currency() is zero, so an opening without float passes and only an amount below zero is
    // refused.
    if (EdtSuprimento->value() < Currency()) {
        MensagemAtencao(QStringLiteral("Valor do suprimento não pode ser negativo"));
        EdtSuprimento->setFocus();
        return;
    }
    QDate data;
    QTime hora;
    if (!TryStrToDate(EdtData->text(), data)) {
        MensagemAtencao(QStringLiteral("Data de abertura inválida"));
        EdtData->setFocus();
        return;
    }
    if (!TryStrToTime(EdtHora->text(), hora)) {
        MensagemAtencao(QStringLiteral("Hora de abertura inválida"));
        EdtHora->setFocus();
        return;
    }
    if (Pergunta(QStringLiteral("Deseja abrir o Caixa?")) != IDYES)
        return;
    // A second click cannot open a second period.
    if (!BtnOk->isEnabled())
        return;
    // Nothing enables the button again, since GravaAbertura ends in accept() whether the write
    // succeeds or fails.
    BtnOk->setEnabled(false);
    GravaAbertura();
}

void TFrmAberturaCaixa::GravaAbertura()
{
    // Both texts were parsed by BtnOkClick before this point, so they convert again here. The mask
    // takes hours and minutes only: "14:35" is stored as 14:35:00.
    const QDateTime abertura(StrToDate(EdtData->text()), StrToTime(EdtHora->text()));
    const Currency suprimento = EdtSuprimento->value();
    try {
        caixa::GravaAberturaCaixa(abertura, suprimento);
    } catch (const std::exception &e) {
        MensagemAtencao(QStringLiteral("Erro ao gravar a Abertura do Caixa\riCaixa=") + QString::number(iCodCaixa) +
                        QStringLiteral("iEmp=") + QString::number(iCodEmpresa) + QStringLiteral("\r\r\r") +
                        QString::fromUtf8(e.what()));
        // A failed write also closes the dialog, without SMS or voucher; another attempt starts
        // from a new dialog.
        accept();
        return;
    }
    // Sent only after the write has returned, so no opening is announced that was not stored.
    caixa::EnviaSmsAbertura(abertura, suprimento);
    try {
        if (Pergunta(QStringLiteral("Deseja Imprimir a Abertura de Caixa")) == IDYES)
            ImprimeAberturaCaixa(suprimento, abertura);
    } catch (...) {
        // The period is open; the voucher can be printed again from the review.
    }
    accept();
}
