/*
 * Builds the frame entirely in code and uses its widgets as the only storage: the host writes into
 * the line edits and calls MostraCopiaECola, and nothing is computed until a button is pressed.
 * Copying and printing both read the memo back, so they use the text on display at that moment.
 * Printing first gathers the fields into a DadosVoucherPix, so the host must have filled them
 * before the click.
 */
#include "pix/screens/ufraPixReceber.h"

#include "core/routines/Mensagens.h"
#include "core/routines/PixEstatico.h"
#include "core/routines/untFuncoes.h"
#include "platform/ui/CurrencyEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfraPixReceber::TfraPixReceber(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("fraPixReceber"));
    auto *raiz = new QHBoxLayout(this);
    QrCodeImg = new QLabel(this);
    QrCodeImg->setObjectName(QStringLiteral("QrCodeImg"));
    QrCodeImg->setFixedSize(220, 220);
    QrCodeImg->setAlignment(Qt::AlignCenter);
    QrCodeImg->setStyleSheet(QStringLiteral("background: white;"));
    raiz->addWidget(QrCodeImg);

    auto *lado = new QVBoxLayout;
    auto *aviso = new QLabel(QStringLiteral("SEM VALIDAÇÃO DO RECEBIMENTO DO PIX"), this);
    aviso->setObjectName(QStringLiteral("lblSemValidacao"));
    auto *conta = new QLabel(QStringLiteral("SEMPRE VERIFIQUE SUA CONTA BANCÁRIA"), this);
    conta->setObjectName(QStringLiteral("lblVerifiqueConta"));
    for (QLabel *l : {aviso, conta}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: #b00000;"));
        lado->addWidget(l);
    }
    edtPixChave = new QLineEdit(this);
    edtPixChave->setObjectName(QStringLiteral("edtPixChave"));
    edtPixChave->setReadOnly(true);
    lado->addWidget(edtPixChave);
    lado->addWidget(new QLabel(QStringLiteral("QrCode Com CRC - Copiar e Colar"), this));
    mmResultPix = new QPlainTextEdit(this);
    mmResultPix->setObjectName(QStringLiteral("mmResultPix"));
    mmResultPix->setReadOnly(true);
    lado->addWidget(mmResultPix, 1);
    btnPixImprimir = new QPushButton(QStringLiteral("Imprimir"), this);
    btnPixImprimir->setObjectName(QStringLiteral("btnPixImprimir"));
    btnPixCopiar = new QPushButton(QStringLiteral("Copiar Chave"), this);
    btnPixCopiar->setObjectName(QStringLiteral("btnPixCopiar"));
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnPixImprimir);
    botoes->addWidget(btnPixCopiar);
    lado->addLayout(botoes);
    raiz->addLayout(lado, 1);

    // These edits hold values for the voucher and are never added to a layout. The frame is their
    // parent, so it deletes them; without hide() they would appear with it, unplaced, over the
    // other widgets.
    const auto oculto = [this](const char *nome) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->hide();
        return e;
    };
    edtCodCli = oculto("edtCodCli");
    edtNomeCli = oculto("edtNomeCli");
    edtCodVenda = oculto("edtCodVenda");
    edtCodORC = oculto("edtCodORC");
    edtCodReceber = oculto("edtCodReceber");
    edtValor = oculto("edtValor");

    connect(btnPixCopiar, &QPushButton::clicked, this, &TfraPixReceber::btnPixCopiarClick);
    connect(btnPixImprimir, &QPushButton::clicked, this, &TfraPixReceber::btnPixImprimirClick);
}

void TfraPixReceber::MostraCopiaECola(const QString &sCopiaECola)
{
    mmResultPix->setPlainText(sCopiaECola);
    // An empty text also removes the previous picture, so no QR code of an earlier payment stays
    // beside an empty memo.
    if (sCopiaECola.isEmpty()) {
        QrCodeImg->clear();
        return;
    }
    // FastTransformation does no smoothing, which keeps the edges between dark and light squares
    // sharp for a scanner. The aspect ratio is kept within the label's 220 x 220.
    QrCodeImg->setPixmap(QPixmap::fromImage(DesenhaQRCode(sCopiaECola))
                             .scaled(QrCodeImg->size(), Qt::KeepAspectRatio, Qt::FastTransformation));
}

void TfraPixReceber::btnPixCopiarClick()
{
    // The clipboard gets the memo's whole payload, not the content of edtPixChave.
    QApplication::clipboard()->setText(mmResultPix->toPlainText());
    MensagemAtencao(QStringLiteral("Codigo de Copiar/Colar copiado para memória"));
}

DadosVoucherPix TfraPixReceber::DadosVoucher() const
{
    DadosVoucherPix d;
    d.sNomeCliente = edtNomeCli->text();
    d.iCodVenda = StrParaInteiro(edtCodVenda->text());
    d.iCodOrcamento = StrParaInteiro(edtCodORC->text());
    // The receivable's code stays text, unlike the sale and budget numbers; one made only of
    // spaces becomes empty.
    d.sCodReceber = edtCodReceber->text().trimmed();
    // An amount that cannot be parsed becomes a default Currency, with no message to the user.
    d.cValor = pdv::ui::CurrencyEdit::parse(edtValor->text()).value_or(Currency());
    d.sCopiaECola = mmResultPix->toPlainText();
    return d;
}

void TfraPixReceber::btnPixImprimirClick()
{
    ImprimeVoucherPix(DadosVoucher());
}
