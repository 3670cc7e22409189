// The static PIX panel that a receiving screen places on its page: its code
// shown and copied, and the voucher's lines by what the screen filled in.
#include "apoio_pix.h"

#include "core/routines/PixEstatico.h"
#include "pix/screens/ufraPixReceber.h"
#include "platform/print/ReportModel.h"
#include "platform/ui/PromptService.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

// One panel serves all the cases, its fields overwritten each time, so a line left over from the
// case before would show as a difference. The voucher is built as a report model and its text
// compared line by line, without printing.
TEST(FramePix, TheVoucherNamesOnlyWhatTheScreenFilledIn)
{
    struct Caso {
        const char *venda, *orcamento, *receber;
        // An empty text, "0" and blanks all count as not filled in and give no line. With budget 7
        // and receivable 000123-1 the voucher has "Orc: 7" and "Rec.: 000123-1" but no sale; the
        // blank line before the value stays in every case.
        QStringList linhas;
    } casos[] = {
        {"", "", "", {"Cliente: MARIA", "", "Valor: 10,50"}},
        {"0", "0", "  ", {"Cliente: MARIA", "", "Valor: 10,50"}},
        {"12", "", "", {"Cliente: MARIA", "Venda: 12", "", "Valor: 10,50"}},
        {"", "7", "000123-1", {"Cliente: MARIA", "Orc: 7", "Rec.: 000123-1", "", "Valor: 10,50"}},
    };
    TfraPixReceber f;
    f.edtNomeCli->setText(QStringLiteral("MARIA"));
    f.edtValor->setText(QStringLiteral("10,50"));
    f.MostraCopiaECola(QStringLiteral("00020126360014br.gov.bcb.pix0114+5562999990000520400005303986540510.505802BR"));
    for (const Caso &c : casos) {
        f.edtCodVenda->setText(QString::fromLatin1(c.venda));
        f.edtCodORC->setText(QString::fromLatin1(c.orcamento));
        f.edtCodReceber->setText(QString::fromLatin1(c.receber));
        const auto rel = RelatorioPixBobina(f.DadosVoucher(), nullptr);
        pdv::print::Band *b = rel->band(QStringLiteral("Pix"));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->find(QStringLiteral("mmPix"))->text.split(QLatin1Char('\n')), c.linhas) << c.venda << c.receber;
        // The report's QR item carries the code as text, which must be the one the panel shows.
        EXPECT_EQ(b->find(QStringLiteral("QrCodeImg"))->text, f.mmResultPix->toPlainText());
    }
}

TEST(FramePix, TheCodeIsShownAndCopied)
{
    // Created before the click, so that the notice about the copy is recorded here and can be
    // compared.
    ScriptedPromptService prompt;
    TfraPixReceber f;
    const QString codigo = QStringLiteral("00020126360014br.gov.bcb.pix0114+55629999900005204000053039865802BR6304ABCD");
    f.MostraCopiaECola(codigo);
    EXPECT_FALSE(f.QrCodeImg->pixmap().isNull());
    EXPECT_EQ(f.mmResultPix->toPlainText(), codigo);
    f.btnPixCopiar->click();
    EXPECT_EQ(QApplication::clipboard()->text(), codigo);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{"Codigo de Copiar/Colar copiado para memória"});
    // An empty code must clear the image, or the customer could still scan the previous charge.
    f.MostraCopiaECola(QString());
    EXPECT_TRUE(f.QrCodeImg->pixmap().isNull());
}
