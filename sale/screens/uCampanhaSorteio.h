#pragma once
// The draw coupon of a sales campaign (PARAMETROS.CAMPANHA_SORTEIO "S"),
// shown by F5 when the sale reaches the coupon value: the customer's mobile
// number (8 to 11 digits) is kept on the sale and thanked by WhatsApp, and
// one coupon per coupon value of the sale goes to the default printer.
#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/base/Currency.h"
#endif

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pdv::print {
struct Report;
}

class TfrmCampanhaSorteio : public QDialog {
    Q_OBJECT
public:
    explicit TfrmCampanhaSorteio(QWidget *parent = nullptr);
    ~TfrmCampanhaSorteio() override;

    // The sale's big total, set by the caller.
    Currency cTotalVenda;
    // Local file of the campaign picture (ARQUIVOS "LOGO_CAMPANHA").
    QString sCaminhoLogo;

    void FormShow();
    void btnConcluirClick();

    QLabel *imgCampanha = nullptr;
    QLineEdit *edtCelular = nullptr;
    QPushButton *btnConcluir = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    bool m_mostrado = false;
    bool m_concluido = false;
};

// Coupons for a sale: the total over the coupon value, halves to the even
// number; none without a coupon value.
int QuantidadeCuponsCampanha(Currency cTotal, Currency cValorCupom);
// The coupon (ppRelCampanha).
std::shared_ptr<pdv::print::Report> RelatorioCampanha(const QString &sLogo, int iCodVenda, const QString &sTelefone);
