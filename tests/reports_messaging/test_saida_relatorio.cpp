// Report output dialog: preview and print options, PDF names and folders,
// the remembered box, the logo loader, and "E-mail" end to end against a
// loopback SMTP sink.
#include "tests/core/test_dm_fixture.h"
#include "tests/reports_messaging/test_mensageria_apoio.h"

#include "core/data/Impressora.h"
#include "platform/print/Printers.h"
#include "reports_messaging/UEnviarRelatorioReport.h"
#include "reports_messaging/UFrmSendEmail.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

using pdv::print::BandKind;
using pdv::print::ReportObject;
using pdv::testnet::MimePart;
using pdv::testnet::TestSmtpServer;

namespace {

// Runs the report output dialog on a one-line report and checks what comes out as print, preview,
// PDF file or e-mail. SetUp gives a fixed printer list, records each output in documentos and
// saidas, and points the mail settings at a loopback sink. ExibeRelatorioReport takes three flags,
// for preview, PDF and e-mail in that order, and reports back through enviou and nome. Modal forms
// and questions hold up the call, so their answers are prepared before it is made.
class SaidaRelatorio : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        Executa(mensageria::ContaSmtp(smtp.port()));
        sNomeFantasia = QStringLiteral("Mercadinho");
        // The name is more than a label: it comes out as the title of the output, and the preview
        // test changes it to get another zoom.
        relatorio.name = QStringLiteral("ppRelTeste");
        relatorio.page = pdv::print::PageSetup::a4();
        relatorio.addBand(BandKind::Title, 20).add(
            ReportObject::makeText(QStringLiteral("lblTitulo"), 0, 0, 150, 10, QStringLiteral("RELATORIO DE TESTE 12")));
        // With the fixed "Abrir Configuração" entry in front, these two names make the three
        // entries counted in the box.
        DefineListaImpressoras([] { return QStringList{QStringLiteral("TERMICA"), QStringLiteral("LASER")}; });
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
            documentos << d;
            saidas << s;
        });
    }
    void TearDown() override
    {
        DefineSaidaDocumento({});
        DefineListaImpressoras({});
        // The file chooser is a static member, so one left in place would carry over into the next
        // test.
        TEnviarRelatorioReport::EscolheArquivoPdf = {};
        DmDemo::TearDown();
    }
    // The program folder's Temp (the data folder's "temp" when it is there).
    static QString Temp(const QString &nome) { return QDir(TEnviarRelatorioReport::PastaTemp()).filePath(nome); }

    TestSmtpServer smtp;
    pdv::print::Report relatorio;
    QList<pdv::print::RenderedDocument> documentos;
    QList<SaidaImpressao> saidas;
};

TEST_F(SaidaRelatorio, PrintAndPreviewOptions)
{
    // The first three fields are set on the dialog and the last three are what the output must
    // receive. Copies of 5 pass through, while 0 and 6 both come out as 1. Without a named
    // printer, the box decides between the print dialog and the default printer.
    const struct {
        const char *impressora;
        bool marcado;
        int copias;
        const char *saiImpressora;
        bool dialogo;
        int saiCopias;
    } casos[] = {
        {"Abrir Configuração", false, 1, "", true, 1}, // nothing chosen: the print dialog
        {"LASER", false, 5, "LASER", false, 5},
        {"LASER", false, 6, "LASER", false, 1},       // more than 5 is a slip
        {"TERMICA", true, 0, "TERMICA", false, 1},
        {"Abrir Configuração", true, 2, "", false, 2}, // automatic: the default printer
    };
    for (const auto &c : casos) {
        // Emptied for each case, so that the size of 1 below counts this click alone.
        saidas.clear();
        TEnviarRelatorioReport d;
        d.ppReport = &relatorio;
        d.ComboIMPRESSORA->setCurrentText(QString::fromUtf8(c.impressora));
        // Set explicitly in each case, since the dialog starts from a remembered state of this
        // box.
        d.chkAbrirConfig->setChecked(c.marcado);
        d.edtQtdCopias->setValue(c.copias);
        d.btnImprimir->click();
        ASSERT_EQ(saidas.size(), 1) << c.impressora;
        EXPECT_FALSE(saidas[0].visualizar);
        EXPECT_EQ(saidas[0].impressora, QString::fromUtf8(c.saiImpressora)) << c.impressora;
        EXPECT_EQ(saidas[0].dialogo, c.dialogo) << c.impressora;
        EXPECT_EQ(saidas[0].copias, c.saiCopias) << c.copias;
        EXPECT_EQ(saidas[0].titulo, QStringLiteral("ppRelTeste"));
    }
    EXPECT_EQ(documentos.last().dump().count(QStringLiteral("RELATORIO DE TESTE 12")), 1);

    // Preview: the box's printer for the preview's print button; the 80 mm
    // budget is shown larger.
    saidas.clear();
    relatorio.name = QStringLiteral("ppOrc3_80mm");
    // Starts as true so that the false expected below proves the call resets it.
    bool enviou = true;
    QString nome;
    ExibeRelatorioReport(relatorio, enviou, nome, QString(), QString(), true, false, false, 3);
    ASSERT_EQ(saidas.size(), 1);
    EXPECT_TRUE(saidas[0].visualizar);
    // The enlargement goes with the report name set above, ppOrc3_80mm.
    EXPECT_EQ(saidas[0].zoom, 150);
    EXPECT_EQ(saidas[0].copias, 3);
    EXPECT_FALSE(enviou);
    // With a file name, preview alone does nothing.
    nome = QStringLiteral("x.pdf");
    ExibeRelatorioReport(relatorio, enviou, nome, QString(), QString(), true, false, false, 1);
    EXPECT_EQ(saidas.size(), 1);
}

TEST_F(SaidaRelatorio, TheAutomaticPrintingBoxIsRemembered)
{
    {
        TEnviarRelatorioReport d;
        EXPECT_FALSE(d.chkAbrirConfig->isChecked());
        EXPECT_EQ(d.ComboIMPRESSORA->itemText(0), QStringLiteral("Abrir Configuração"));
        EXPECT_EQ(d.ComboIMPRESSORA->count(), 3);
        // A click goes through the same signals as a user's press, unlike setting the state in
        // code.
        d.chkAbrirConfig->click();
    }
    // The key is the form name and the box name joined by a dot, and "S" stands for checked.
    EXPECT_EQ(LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("PosicaoCheckBox"),
                         QStringLiteral("EnviarRelatorioReport.chkAbrirConfig")),
              QStringLiteral("S"));
    // The first dialog was destroyed at the end of its block, so a checked box here can only come
    // from the stored value.
    TEnviarRelatorioReport d;
    EXPECT_TRUE(d.chkAbrirConfig->isChecked());
}

// A station whose system has no printer of its own (the demo): its PDF
// printer is in the box and, as the register's receipt printer, is the
// default one, so "Imprimir" goes there without a dialog.
TEST_F(SaidaRelatorio, ThePdfPrinterOfTheStationIsTheDefaultWhenTheSystemHasNone)
{
    // This asks the real system, not the printer list set by the fixture, so a machine with a
    // default printer cannot play the station without one.
    if (!pdv::print::defaultPrinterName().isEmpty())
        GTEST_SKIP() << "esta máquina tem uma impressora padrão";
    GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Impressoras"), QStringLiteral("IMPRESSORA PDF"),
                  QStringLiteral("pdf:Impressos"));
    // Runs after the ini entry is written, so that the new printer is in the map before the dialog
    // fills its box.
    CarregaMapaImpressoras();
    // No WHERE clause: whichever register the station uses, its receipt printer is this one.
    Executa(QStringLiteral("UPDATE CAIXA SET NFCE_IMPRESSORA = 'IMPRESSORA PDF'"));
    TEnviarRelatorioReport d;
    d.ppReport = &relatorio;
    QStringList caixa;
    for (int i = 0; i < d.ComboIMPRESSORA->count(); ++i)
        caixa << d.ComboIMPRESSORA->itemText(i);
    // The fixed entry comes first, then the system's printers in their own order, then the one
    // from the station's ini.
    EXPECT_EQ(caixa, (QStringList{QStringLiteral("Abrir Configuração"), QStringLiteral("TERMICA"),
                                  QStringLiteral("LASER"), QStringLiteral("IMPRESSORA PDF")}));
    EXPECT_EQ(d.ComboIMPRESSORA->currentText(), QStringLiteral("IMPRESSORA PDF"));
    d.btnImprimir->click();
    ASSERT_EQ(saidas.size(), 1);
    EXPECT_EQ(saidas[0].impressora, QStringLiteral("IMPRESSORA PDF"));
    EXPECT_FALSE(saidas[0].dialogo);
    EXPECT_FALSE(saidas[0].visualizar);
}

TEST_F(SaidaRelatorio, PdfNamesAndFolders)
{
    const QString raiz = QDir(home.path()).absolutePath();
    // Bare names go to Temp, and a missing extension is added. "caçapa.Pdf.pdf" becomes
    // CAçAPA.PDF: the repeated extension is dropped and only plain letters are raised, so the ç
    // stays small. For the "c:\" path the drive is replaced by the program's folder and the
    // backslashes become folders.
    const struct {
        QString nome;
        QString caminho;
    } casos[] = {
        {QStringLiteral("Venda12.pdf"), Temp(QStringLiteral("VENDA12.PDF"))},
        {QStringLiteral("caçapa.Pdf.pdf"), Temp(QStringLiteral("CAçAPA.PDF"))},
        {QStringLiteral("Fechamento"), Temp(QStringLiteral("FECHAMENTO.PDF"))},
        // A path keeps its folders as they are; only the file name changes.
        {raiz + QStringLiteral("/Relatorios/caixa/fechamento.pdf"), raiz + QStringLiteral("/Relatorios/caixa/FECHAMENTO.PDF")},
        {QStringLiteral("c:\\Relatorios\\Mensal\\dia 10.pdf"), raiz + QStringLiteral("/Relatorios/Mensal/DIA 10.PDF")},
    };
    for (const auto &c : casos) {
        bool enviou = true;
        // A copy, because the call replaces nome with the full path and the name as given is
        // needed again further down.
        QString nome = c.nome;
        ExibeRelatorioReport(relatorio, enviou, nome, QString(), QString(), false, true, false, 1);
        EXPECT_EQ(nome, c.caminho) << nome.toStdString();
        QFile f(nome);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
        EXPECT_TRUE(mensageria::TextoPdf(f.readAll(), home.path()).contains(QStringLiteral("RELATORIO DE TESTE 12")));
        // Written once: no second file under the name as given.
        const QString dado = QString(c.nome).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
        // VENDA12.PDF and Venda12.pdf would be one and the same file where the file system ignores
        // case, so this check counts on one that tells them apart.
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(nome).absolutePath() + QLatin1Char('/') + dado)) << dado.toStdString();
    }
    // Only the last part of a path survives, and the colon becomes an underscore. ".." has no
    // usable part and leaves an empty name.
    EXPECT_EQ(TEnviarRelatorioReport::NomeArquivoSeguro(QStringLiteral("../../etc/x:y")), QStringLiteral("x_y"));
    EXPECT_EQ(TEnviarRelatorioReport::NomeArquivoSeguro(QStringLiteral("..")), QString());

    // No name: the save dialog; cancelled, nothing is written and the dialog stays.
    TEnviarRelatorioReport::EscolheArquivoPdf = [](QWidget *) { return QString(); };
    TEnviarRelatorioReport d;
    d.ppReport = &relatorio;
    // Shown first, so that being visible or hidden afterwards says whether the call closed it.
    d.show();
    EXPECT_EQ(d.btnSalvarPDFClick(), QString());
    EXPECT_TRUE(d.isVisible());
    // The folder is captured by value because the chooser is static and stays set after this test
    // body has ended. Only the file name is raised: salvo/Meu.pdf is written as salvo/MEU.PDF, and
    // the dialog then closes.
    TEnviarRelatorioReport::EscolheArquivoPdf = [raiz](QWidget *) { return raiz + QStringLiteral("/salvo/Meu.pdf"); };
    EXPECT_EQ(d.btnSalvarPDFClick(), raiz + QStringLiteral("/salvo/MEU.PDF"));
    EXPECT_EQ(d.Tipo, QStringLiteral(".PDF"));
    EXPECT_FALSE(d.isVisible());
}

TEST_F(SaidaRelatorio, EmailSendsThePdfToTheRecipientsAndRemovesIt)
{
    // Filled while the form is open, the one moment at which the PDF can be seen on disk, since it
    // is gone once the call returns.
    bool pdfNoEnvio = false;
    mensageria::QuandoModal<TFrmSendEmail>([&](TFrmSendEmail *f) {
        pdfNoEnvio = QFileInfo::exists(Temp(QStringLiteral("VENDA12.PDF")));
        EXPECT_EQ(f->LbAnexos->count(), 1);
        EXPECT_EQ(f->edtPara->text(), QStringLiteral("cliente@loja.com.br; outro@loja.com.br"));
        EXPECT_EQ(f->edtAssunto->text(), QStringLiteral("Venda 12"));
        f->edtCC->setText(QStringLiteral("gerente@loja.com.br"));
        f->btnEnviar->click();
    });
    prompt.respondeNao(); // "Deseja Imprimir?"
    bool enviou = false;
    QString nome = QStringLiteral("Venda12.pdf");
    // These lines go into the mail body below its fixed first line, each closed with a break.
    const QStringList linhas = {QStringLiteral("Obrigado pela preferência"), QStringLiteral("Volte sempre")};
    ExibeRelatorioReport(relatorio, enviou, nome, QStringLiteral("cliente@loja.com.br; outro@loja.com.br"),
                         QStringLiteral("Venda 12"), false, false, true, 1, &linhas);
    EXPECT_TRUE(pdfNoEnvio);
    EXPECT_TRUE(enviou);
    // nome still gives the path that was used, although the file itself has been removed.
    EXPECT_EQ(nome, Temp(QStringLiteral("VENDA12.PDF")));
    EXPECT_FALSE(QFileInfo::exists(nome));
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta), QStringList{QStringLiteral("Deseja Imprimir?")});
    EXPECT_EQ(prompt.textos(PromptKind::Atencao), QStringList{QStringLiteral("Email enviado com sucesso!")});

    ASSERT_TRUE(smtp.waitForMessages(1));
    ASSERT_EQ(smtp.messages().size(), 1);
    const pdv::testnet::ReceivedMail recebida = smtp.messages().first();
    // The envelope holds the two addresses split at the semicolon, then the copy typed into the
    // form, then the EMAILCCO address from the company's settings. That last one is in neither the
    // To nor the Cc header checked below.
    EXPECT_EQ(recebida.recipients, (QList<QByteArray>{"cliente@loja.com.br", "outro@loja.com.br",
                                                      "gerente@loja.com.br", "copia@loja.com.br"}));
    const MimePart m = pdv::testnet::parseMime(recebida.data);
    EXPECT_EQ(m.header("To"), QByteArray("cliente@loja.com.br, outro@loja.com.br"));
    EXPECT_EQ(m.header("Cc"), QByteArray("gerente@loja.com.br"));
    const QString html = mensageria::HtmlDe(m);
    EXPECT_TRUE(html.contains(QStringLiteral("Segue Arquivo Anexo <br>\r\nObrigado pela preferência<br>\r\n"
                                             "Volte sempre<br>\r\n")))
        << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("@@@")));
    EXPECT_FALSE(html.contains(QStringLiteral("%%%")));
    const QList<MimePart> anexos = mensageria::Anexos(m);
    ASSERT_EQ(anexos.size(), 1);
    EXPECT_EQ(anexos[0].contentType(), QByteArray("application/pdf"));
    EXPECT_TRUE(anexos[0].header("Content-Disposition").contains("VENDA12.PDF"));
    // The file on disk is gone by now, so the text is read from the attachment as it was received.
    EXPECT_TRUE(mensageria::TextoPdf(anexos[0].body, home.path()).contains(QStringLiteral("RELATORIO DE TESTE 12")));
}

TEST_F(SaidaRelatorio, AnEmailNotSentIsNotReportedAndPrintingStaysPossible)
{
    // The server refuses the recipient: the form says so and stays open.
    mensageria::QuandoModal<TFrmSendEmail>([&](TFrmSendEmail *f) {
        // A refused mail leaves the form open, which the next line checks. The cancel after it is
        // what lets the waiting call go on.
        f->btnEnviar->click();
        EXPECT_TRUE(f->isVisible());
        f->btnCancelar->click();
    });
    prompt.respondeTexto(QStringLiteral("../Venda 13")); // the file name asked for
    // "Sim" to printing: the dialog, never shown so far, comes up to print from.
    prompt.respondeSim();
    // Two watchers are pending at once, but each reacts only to its own window class, so the mail
    // form and the dialog do not get each other's action.
    mensageria::QuandoModal<TEnviarRelatorioReport>([](TEnviarRelatorioReport *d) { d->btnImprimir->click(); });
    bool enviou = true;
    QString nome;
    ExibeRelatorioReport(relatorio, enviou, nome, QStringLiteral("recusado@loja.com.br"), QStringLiteral("Venda 13"),
                         false, false, true, 1);
    EXPECT_FALSE(enviou);
    // The typed "../Venda 13" loses its folder part, so the file still lands in Temp.
    EXPECT_EQ(nome, Temp(QStringLiteral("VENDA 13.PDF")));
    EXPECT_FALSE(QFileInfo::exists(nome));
    // value(0) gives an empty text when no message was shown, so the check fails instead of
    // reading past the list.
    EXPECT_TRUE(prompt.textos(PromptKind::Atencao).value(0).startsWith(QStringLiteral("Email não enviado!\r")));
    EXPECT_EQ(smtp.messages().size(), 0);
    // The single output comes from the print button pressed in the dialog, after the mail had
    // failed.
    EXPECT_EQ(saidas.size(), 1);

    // A cancelled file name question sends nothing.
    prompt.respondeCancelar();
    // The earlier call left a path in nome; it has to be empty again, or the question for a name
    // would not come up.
    nome.clear();
    ExibeRelatorioReport(relatorio, enviou, nome, QStringLiteral("a@b.com"), QStringLiteral("x"), false, false, true, 1);
    EXPECT_EQ(nome, QString());
    EXPECT_FALSE(enviou);
}

TEST_F(SaidaRelatorio, LogoFromAFileOrFromTheDatabase)
{
    // An unusual size of 8 x 4, so the loaded picture can be recognised by its dimensions.
    QImage png(8, 4, QImage::Format_RGB32);
    png.fill(Qt::red);
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    png.save(&b, "PNG");
    // The picture's bytes are written as a hexadecimal blob literal inside the statement.
    Executa(QStringLiteral("INSERT INTO ARQUIVOS (CODIGO, NOME, DATA, TIPO, ARQUIVO, COD_EMP) VALUES "
                           "(90, 'logo.png', '2026-03-01 10:00:00', 'LOGO_RELATORIO', x'%1', 1)")
                .arg(QString::fromLatin1(bytes.toHex())));
    ReportObject imagem = ReportObject::makeImage(QStringLiteral("imgLogo"), 0, 0, 30, 15, QImage());
    // With the @@ prefix the rest is matched with the TIPO of a stored file; the calls below pass
    // a path instead.
    CarregaLogoReport(QStringLiteral("@@LOGO_RELATORIO"), imagem);
    EXPECT_TRUE(imagem.visible);
    EXPECT_EQ(imagem.image.size(), QSize(8, 4));

    // The same object still holds the picture from the database, so this shows that a missing file
    // clears the old image and hides it.
    CarregaLogoReport(home.filePath(QStringLiteral("nao-existe.png")), imagem);
    EXPECT_FALSE(imagem.visible);
    EXPECT_TRUE(imagem.image.isNull());

    png.save(home.filePath(QStringLiteral("logo2.png")));
    CarregaLogoReport(home.filePath(QStringLiteral("logo2.png")), imagem);
    // The object was hidden by the call before, so a good file has to make it visible again.
    EXPECT_TRUE(imagem.visible);
    // A file that is not a picture empties the image.
    QFile lixo(home.filePath(QStringLiteral("lixo.png")));
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    lixo.write("nao sou png");
    // Closed before loading, because the text may still sit in the file's write buffer until then.
    lixo.close();
    CarregaLogoReport(lixo.fileName(), imagem);
    EXPECT_FALSE(imagem.visible);
}

} // namespace
