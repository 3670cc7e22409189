/*
 * Takes a customer's phone number for a sales draw and prints the coupons the sale has earned. The
 * caller sets cTotalVenda before showing the dialog; FormShow then loads the picture, whose path
 * is used again for the message and the coupon. Button, Enter and Esc all end in btnConcluirClick,
 * which stores the number, sends the message, prints and closes, in that order. Storing and
 * printing fail independently, and neither failure keeps the dialog open.
 */
#include "sale/screens/uCampanhaSorteio.h"

#include "core/data/Arquivos.h"
#include "core/data/Impressora.h"
#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"
#include "core/routines/TeclasForm.h"
#include "core/routines/untFuncoes.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/print/RenderedDocument.h"
#include "platform/print/ReportModel.h"
#include "sale/data/UECF.h"
#include "sale/rules/EstadoVenda.h"

#include <QDateTime>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

TfrmCampanhaSorteio::TfrmCampanhaSorteio(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCampanhaSorteio"));
    setWindowTitle(QStringLiteral("Campanha Sorteio"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    imgCampanha = new QLabel(this);
    imgCampanha->setObjectName(QStringLiteral("imgCampanha"));
    imgCampanha->setAlignment(Qt::AlignCenter);
    imgCampanha->setMinimumSize(300, 200);
    auto *rotulo = new QLabel(QStringLiteral("CELULAR PARA WHASTAPP"), this);
    edtCelular = new QLineEdit(this);
    edtCelular->setObjectName(QStringLiteral("edtCelular"));
    edtCelular->setMaxLength(60);
    QFont f = edtCelular->font();
    f.setPointSize(16);
    edtCelular->setFont(f);
    MaiusculasAoDigitar(edtCelular);
    rotulo->setBuddy(edtCelular);
    btnConcluir = new QPushButton(QStringLiteral("Concluir"), this);
    btnConcluir->setObjectName(QStringLiteral("btnConcluir"));
    // Keeps QDialog from pressing the button on Enter by itself; the key handler below decides
    // that.
    btnConcluir->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(imgCampanha, 1);
    layout->addWidget(rotulo);
    layout->addWidget(edtCelular);
    layout->addWidget(btnConcluir);
    setStyleSheet(QStringLiteral("QLineEdit:focus, QPushButton:focus { border: 3px solid #FFB000; }"));
    connect(btnConcluir, &QPushButton::clicked, this, &TfrmCampanhaSorteio::btnConcluirClick);
    // Only Enter in the phone field concludes; for other keys the handler returns false and does
    // nothing.
    new TeclasForm(this, [this](QKeyEvent *ke, QWidget *alvo) {
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && alvo == edtCelular) {
            btnConcluirClick();
            return true;
        }
        return false;
    });
}

TfrmCampanhaSorteio::~TfrmCampanhaSorteio() = default;

void TfrmCampanhaSorteio::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can get several show events; the picture is loaded and the focus set on the first
    // one only.
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
}

void TfrmCampanhaSorteio::FormShow()
{
    // The picture is optional. On an error the path is emptied, and the coupon is then laid out
    // without a logo.
    try {
        sCaminhoLogo = RetornaArquivoBanco(QStringLiteral("LOGO_CAMPANHA"));
    } catch (const std::exception &) {
        sCaminhoLogo.clear();
    }
    QPixmap figura;
    if (!sCaminhoLogo.isEmpty() && figura.load(sCaminhoLogo))
        imgCampanha->setPixmap(figura.scaled(QSize(400, 260), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    edtCelular->setFocus(Qt::OtherFocusReason);
}

// Esc concludes too: the coupons are the customer's all the same.
void TfrmCampanhaSorteio::reject()
{
    // QDialog's own window closing also calls reject(), so it stores and prints just as the button
    // does.
    btnConcluirClick();
}

void TfrmCampanhaSorteio::btnConcluirClick()
{
    // Set before any work starts, so that a second Enter, click or Esc cannot print another set of
    // coupons.
    if (m_concluido)
        return;
    m_concluido = true;
    const QString digitos = SomenteNumeros(edtCelular->text());
    // With fewer than 8 or more than 11 digits the sale is not updated and no message goes out,
    // but the coupons are still printed.
    if (digitos.size() >= 8 && digitos.size() <= 11) {
        pdv::db::Transaction tr(&DM->IBDatabase);
        try {
            tr.startTransaction();
            pdv::db::Query q(&DM->IBDatabase, &tr);
            q.setSQL(QStringLiteral("UPDATE VENDAS SET CAMPANHA_SORTEIO = :CAMPANHA_SORTEIO WHERE COD_VEN = :COD_VEN"));
            q.paramByName(QStringLiteral("CAMPANHA_SORTEIO")).setString(digitos);
            q.paramByName(QStringLiteral("COD_VEN")).setInteger(iCodVendaAtual);
            q.execSQL();
            // Committed before the message is sent, so a failure in sending cannot undo the number
            // kept on the sale.
            tr.commit();
            if (dmWhatsapp)
                dmWhatsapp->Enviar(QString(), sNomeFantasia, digitos,
                                   QStringLiteral("Obrigado, você esta participando da campanha da TavondStore#####"
                                                  "Salve nosso numero para receber nossas promoções##########"),
                                   sCaminhoLogo, QDateTime(), false);
        } catch (const std::exception &) {
            // The coupons are printed all the same.
            tr.rollbackQuietly();
        }
    }
    const int cupons = QuantidadeCuponsCampanha(cTotalVenda, cValorCupomCampanha);
    if (cupons > 0) {
        try {
            // Rendered once and sent once per coupon, so the copies are identical, down to the
            // printed time. The coupon shows the phone as typed, not the digits stored on the
            // sale.
            const pdv::print::RenderedDocument doc =
                pdv::print::render(*RelatorioCampanha(sCaminhoLogo, iCodVendaAtual, edtCelular->text()));
            SaidaImpressao saida;
            saida.titulo = QStringLiteral("Campanha Sorteio");
            for (int i = 0; i < cupons; ++i)
                EnviaDocumento(doc, saida);
        } catch (const std::exception &) {
            // A printer that fails does not stop the sale.
        }
    }
    // Calls the base done() directly, so the result is Accepted on every route, Esc included.
    QDialog::done(QDialog::Accepted);
}

int QuantidadeCuponsCampanha(Currency cTotal, Currency cValorCupom)
{
    // Also guards the division below: from here on the divisor is positive.
    if (cValorCupom <= Currency())
        return 0;
    // Both in ten-thousandths: the quotient rounded to a whole, halves to even.
    const qint64 a = cTotal.raw(), b = cValorCupom.raw();
    // With a coupon value of 50.00 (raw 500000), a total of 130.00 gives q 2 and r 300000; twice r
    // exceeds b, so 3 coupons. A total of 125.00 leaves exactly half and q is even, so 2 stay;
    // 75.00 also leaves half but q is 1, so it goes up to 2. A total of 20.00 gives none.
    qint64 q = a / b, r = a % b;
    if (2 * r > b || (2 * r == b && (q % 2) != 0))
        ++q;
    // A negative total gives a negative quotient, which counts as no coupons.
    return int(std::max<qint64>(q, 0));
}

std::shared_ptr<pdv::print::Report> RelatorioCampanha(const QString &sLogo, int iCodVenda, const QString &sTelefone)
{
    using namespace pdv::print;
    auto rel = std::make_shared<Report>();
    rel->name = QStringLiteral("ppRelCampanha");
    rel->page = PageSetup::rollOf(72, 5);
    Font normal;
    normal.sizePt = 9;
    Font negrito = normal;
    negrito.bold = true;
    // The band starts with height 0 and gets its real height at the end, once it is known whether
    // the logo takes up room.
    Band &b = rel->addBand(BandKind::Title, 0, QStringLiteral("Cabecalho"));
    b.add(ReportObject::makeLine(QStringLiteral("linha"), 0, 1, 72, 0));
    b.add(ReportObject::makeText(QStringLiteral("lblData"), 0, 3, 72, 5,
                                 QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), normal,
                                 Align::Center));
    b.add(ReportObject::makeText(QStringLiteral("lblCodVenda"), 0, 9, 72, 5,
                                 QStringLiteral("Cod. Venda:") + QString::number(iCodVenda), negrito, Align::Center));
    double y = 15;
    QImage logo;
    // A missing or unreadable picture just closes the gap: y stays 15 and the band is 31 high.
    // With the picture y moves to 47 and the band is 63 high.
    if (!sLogo.isEmpty() && logo.load(sLogo)) {
        b.add(ReportObject::makeImage(QStringLiteral("imgLogo"), 16, y, 40, 30, logo));
        y += 32;
    }
    b.add(ReportObject::makeText(QStringLiteral("lblNome"), 0, y, 72, 6, QStringLiteral("Nome:"), normal));
    b.add(ReportObject::makeText(QStringLiteral("lblTelefone"), 0, y + 8, 72, 6,
                                 QStringLiteral("Telefone: ") + sTelefone, normal));
    b.height = y + 16;
    return rel;
}
