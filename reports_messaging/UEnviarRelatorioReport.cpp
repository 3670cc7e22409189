/*
 * Turns one report, or pages already laid out, into a preview, a print, a PDF or an e-mail
 * attachment. The ExibeRelatorioReport overloads build a dialog on the stack, give it its source
 * and call Exibe, which fills the public fields and picks the output. The button handlers take
 * their pages from Documento(), so these are laid out once per dialog, and they do nothing while
 * there is neither a report nor a document. Both PDF outputs go through GeraPDF; the e-mail one
 * then runs TFrmSendEmail with the file attached.
 */
#include "reports_messaging/UEnviarRelatorioReport.h"

#include "core/data/Arquivos.h"
#include "core/data/Impressora.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/paths/AppPaths.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/print/Printers.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"
#include "reports_messaging/UFrmSendEmail.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// Empty by default, which btnSalvarPDFClick tests first: calling an empty std::function would
// throw std::bad_function_call.
std::function<QString(QWidget *)> TEnviarRelatorioReport::EscolheArquivoPdf;

namespace {

const QString kIni = QStringLiteral("derereririv.ini");
const QString kSecao = QStringLiteral("PosicaoCheckBox");
const QString kChave = QStringLiteral("EnviarRelatorioReport.chkAbrirConfig");

QPushButton *BotaoGrande(QWidget *pai, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setMinimumSize(130, 60);
    b->setAutoDefault(true);
    QFont f = b->font();
    f.setPointSizeF(f.pointSizeF() + 2);
    f.setBold(true);
    b->setFont(f);
    return b;
}

} // namespace

QString TEnviarRelatorioReport::AbrirConfiguracao()
{
    return QStringLiteral("Abrir Configuração");
}

TEnviarRelatorioReport::TEnviarRelatorioReport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EnviarRelatorioReport"));
    setWindowTitle(QStringLiteral("Relatório"));
    setWindowFlags((windowFlags() | Qt::WindowCloseButtonHint) & ~Qt::WindowContextHelpButtonHint
                   & ~Qt::WindowMinMaxButtonsHint);

    auto *layout = new QVBoxLayout(this);
    auto *botoes = new QHBoxLayout;
    btnVisualizar = BotaoGrande(this, QStringLiteral("btnVisualizar"), QStringLiteral("&Visualizar"));
    btnImprimir = BotaoGrande(this, QStringLiteral("btnImprimir"), QStringLiteral("&Imprimir"));
    btnSalvarPDF = BotaoGrande(this, QStringLiteral("btnSalvarPDF"), QStringLiteral("&Salvar PDF"));
    btnEmail = BotaoGrande(this, QStringLiteral("btnEmail"), QStringLiteral("&E-mail"));
    for (QPushButton *b : {btnVisualizar, btnImprimir, btnSalvarPDF, btnEmail})
        botoes->addWidget(b);
    layout->addLayout(botoes);

    gbImpressora = new QGroupBox(QStringLiteral(" Impressora Padrão (imp. automática) "), this);
    gbImpressora->setObjectName(QStringLiteral("gbImpressora"));
    auto *grupo = new QFormLayout(gbImpressora);
    ComboIMPRESSORA = new QComboBox(gbImpressora);
    ComboIMPRESSORA->setObjectName(QStringLiteral("ComboIMPRESSORA"));
    edtQtdCopias = new QSpinBox(gbImpressora);
    edtQtdCopias->setObjectName(QStringLiteral("edtQtdCopias"));
    edtQtdCopias->setRange(0, 999);
    edtQtdCopias->setValue(1);
    chkAbrirConfig = new QCheckBox(QStringLiteral("Abrir Configurações"), gbImpressora);
    chkAbrirConfig->setObjectName(QStringLiteral("chkAbrirConfig"));
    grupo->addRow(QStringLiteral("Im&pressora:"), ComboIMPRESSORA);
    grupo->addRow(QStringLiteral("&Qtd Copias:"), edtQtdCopias);
    grupo->addRow(QString(), chkAbrirConfig);
    layout->addWidget(gbImpressora);

    // The remembered box and the printers of this machine, the default one chosen.
    chkAbrirConfig->setChecked(LeValorIni(kIni, kSecao, kChave) == QLatin1String("S"));
    ComboIMPRESSORA->addItem(AbrirConfiguracao());
    ComboIMPRESSORA->addItems(ImpressorasInstaladas());
    const int padrao = ComboIMPRESSORA->findText(ImpressoraPadrao());
    // Entry 0 is the configuration text and findText gives -1 for a name not in the box, so only
    // an index above 0 is a real printer; otherwise entry 0 stays selected.
    if (padrao > 0)
        ComboIMPRESSORA->setCurrentIndex(padrao);

    // clicked fires for the user's action only, not for setChecked, so loading the remembered
    // state does not write it back to the ini file.
    connect(chkAbrirConfig, &QCheckBox::clicked, this, [](bool marcado) {
        GravaValorIni(kIni, kSecao, kChave, marcado ? QStringLiteral("S") : QStringLiteral("N"));
    });
    connect(btnVisualizar, &QPushButton::clicked, this, [this] { btnVisualizarClick(); });
    connect(btnImprimir, &QPushButton::clicked, this, [this] { btnImprimirClick(); });
    connect(btnSalvarPDF, &QPushButton::clicked, this, [this] { btnSalvarPDFClick(); });
    connect(btnEmail, &QPushButton::clicked, this, [this] { btnEmailClick(); });
    btnVisualizar->setFocus();
}

TEnviarRelatorioReport::~TEnviarRelatorioReport() = default;

// Copies the pages into m_documento, which Documento() then returns without rendering.
// NomeRelatorio() uses the name only while ppReport is null.
void TEnviarRelatorioReport::DefineDocumento(const pdv::print::RenderedDocument &documento, const QString &nome)
{
    m_documento = documento;
    m_nome = nome;
}

// Renders on the first call and keeps the result, so a ppReport changed after that call no longer
// affects the pages. Without a source the cache holds an empty document. The reference points into
// m_documento, so it must not outlive the dialog.
const pdv::print::RenderedDocument &TEnviarRelatorioReport::Documento()
{
    if (!m_documento)
        m_documento = ppReport ? pdv::print::render(*ppReport) : pdv::print::RenderedDocument();
    return *m_documento;
}

QString TEnviarRelatorioReport::NomeRelatorio() const
{
    return ppReport ? ppReport->name : m_nome;
}

QString TEnviarRelatorioReport::ImpressoraEscolhida() const
{
    const QString texto = ComboIMPRESSORA->currentText().trimmed();
    return texto == AbrirConfiguracao() ? QString() : texto;
}

// With bMinimoUm a 0 becomes 1, and then a number above 5 also becomes 1: 0 gives 1, 3 gives 3 and
// 12 gives 1, although the spin box accepts up to 999.
int TEnviarRelatorioReport::Copias(bool bMinimoUm) const
{
    int n = edtQtdCopias->value();
    if (bMinimoUm && n <= 0)
        n = 1;
    // More than 5 copies is taken for a typing slip.
    return n > 5 ? 1 : n;
}

void TEnviarRelatorioReport::btnVisualizarClick()
{
    if (!ppReport && !m_documento)
        return;
    SaidaImpressao saida;
    saida.visualizar = true;
    saida.impressora = ImpressoraEscolhida();
    saida.copias = Copias(true);
    saida.titulo = NomeRelatorio();
    // Only the report with exactly this name sets a zoom; the others keep the default of
    // SaidaImpressao.
    if (NomeRelatorio() == QLatin1String("ppOrc3_80mm"))
        saida.zoom = 150;
    EnviaDocumento(Documento(), saida);
    accept();
}

void TEnviarRelatorioReport::btnImprimirClick()
{
    if (!ppReport && !m_documento)
        return;
    SaidaImpressao saida;
    saida.impressora = ImpressoraEscolhida();
    // A printer in the box (or the automatic printing box ticked, which
    // means the default printer) prints without asking; otherwise the print
    // dialog lets the user choose.
    saida.dialogo = saida.impressora.isEmpty() && !chkAbrirConfig->isChecked();
    saida.copias = Copias(true);
    saida.titulo = NomeRelatorio();
    EnviaDocumento(Documento(), saida);
    accept();
}

// A failed export throws ErroImpressao with the exporter's text, so the calling handler does not
// reach its accept() and the dialog is not closed.
QString TEnviarRelatorioReport::GeraPDF(const QString &caminho)
{
    Tipo = QStringLiteral(".PDF");
    pdv::print::PdfOptions opcoes;
    opcoes.title = NomeRelatorio();
    opcoes.creator = PdvApplication::title();
    QString erro;
    if (!pdv::print::exportPdf(Documento(), caminho, opcoes, &erro))
        throw ErroImpressao(erro);
    return caminho;
}

// Takes 32 off each code from 'a' (97) to 'z' (122), so 97 becomes 65, 'A'. Accented letters stay
// as they are, where QString::toUpper would change them: "relação" gives "RELAçãO".
QString TEnviarRelatorioReport::MaiusculasAZ(const QString &texto)
{
    QString r = texto;
    for (QChar &c : r)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - ('a' - 'A'));
    return r;
}

// Upper-casing comes first because remove() is case-sensitive. "x.pdf.PDF" becomes "X.PDF.PDF",
// then "X", then "X.PDF". The extension text is removed wherever it stands, not just at the end.
QString TEnviarRelatorioReport::NormalizaNomePdf(const QString &nome)
{
    QString r = MaiusculasAZ(nome);
    r.remove(QStringLiteral(".PDF"));
    return r + QStringLiteral(".PDF");
}

QString TEnviarRelatorioReport::NomeArquivoSeguro(const QString &nome)
{
    QString r = nome;
    // Both separators count, whichever comes last; with neither, -1 leads to mid(0) and the whole
    // name stays. "docs\Venda:12.pdf" is cut to "Venda:12.pdf" and then becomes "Venda_12.pdf".
    const int barra = int(qMax(r.lastIndexOf(QLatin1Char('/')), r.lastIndexOf(QLatin1Char('\\'))));
    r = r.mid(barra + 1);
    for (QChar &c : r)
        if (c.unicode() < 32 || QStringView(u":*?\"<>|").contains(c))
            c = QLatin1Char('_');
    r = r.trimmed();
    // Leading dots go after the trimming, so ".." ends up empty and the callers fall back to
    // "RELATORIO" instead of naming a parent folder.
    while (r.startsWith(QLatin1Char('.')))
        r.remove(0, 1);
    return r;
}

namespace {

// The folder from PastaProgramaIni wins, and AppPaths::programFolder() serves when that one is
// empty. PastaTemp and the path mapping in btnSalvarPDFClick both use the result.
QString PastaPrograma()
{
    const QString fixada = PastaProgramaIni();
    return fixada.isEmpty() ? AppPaths::programFolder() : fixada;
}

} // namespace

QString TEnviarRelatorioReport::PastaTemp()
{
    const QString pasta = pdv::paths::resolveCaseInsensitive(QDir(PastaPrograma()).filePath(QStringLiteral("Temp")));
    QDir().mkpath(pasta);
    return pasta;
}

// Returns "" when there is nothing to output or the user cancels, and then leaves the dialog open.
// The folder and the base name are worked out separately: "Venda12" is written as VENDA12.PDF in
// PastaTemp(), while a name with a slash or backslash keeps its own folder.
QString TEnviarRelatorioReport::btnSalvarPDFClick()
{
    if (!ppReport && !m_documento)
        return QString();
    QString nome = NomeArquivo;
    if (nome.isEmpty()) {
        nome = EscolheArquivoPdf ? EscolheArquivoPdf(this)
                                 : QFileDialog::getSaveFileName(this, QStringLiteral("Salvar PDF"), QString(),
                                                                QStringLiteral("Arquivos PDF (*.PDF)"));
        if (nome.isEmpty())
            return QString();
    }
    QString pasta;
    if (nome.contains(QLatin1Char('\\')) || nome.contains(QLatin1Char('/'))) {
        // A path: its folder as given (created when missing); only the
        // file name is normalised, so the PDF is written once, where asked.
        const QString local = pdv::paths::mapPath(nome, PastaPrograma());
        pasta = QFileInfo(local).absolutePath();
        QDir().mkpath(pasta);
    } else {
        pasta = PastaTemp();
    }
    QString base = NomeArquivoSeguro(nome);
    if (base.isEmpty())
        base = QStringLiteral("RELATORIO");
    const QString caminho = GeraPDF(QDir(pasta).filePath(NormalizaNomePdf(base)));
    accept();
    return caminho;
}

// Writes the PDF to PastaTemp(), lets the user send it from a modal e-mail form and copies the
// outcome back. A folder given in NomeArquivo is dropped by NomeArquivoSeguro, unlike in
// btnSalvarPDFClick.
QString TEnviarRelatorioReport::btnEmailClick()
{
    if (!ppReport && !m_documento)
        return QString();
    QString nome = NomeArquivo;
    if (nome.isEmpty()) {
        const PromptAnswer r = PromptService::current().inputBox(QStringLiteral("Arquivo a Ser Enviado"),
                                                                 QStringLiteral("Nome do Arquivo a ser Gerado ?"));
        if (!r.aceito())
            return QString();
        nome = r.texto;
    }
    QString base = NomeArquivoSeguro(nome);
    if (base.isEmpty())
        base = QStringLiteral("RELATORIO");
    const QString caminho = GeraPDF(QDir(PastaTemp()).filePath(NormalizaNomePdf(base)));

    TFrmSendEmail form(this);
    form.Tag = 0;
    form.IncluirArquivo(caminho);
    form.edtPara->setText(EMail);
    form.edtAssunto->setText(Assunto);
    QString corpo = QStringLiteral("Segue Arquivo Anexo <br>");
    // CRLF is replaced before the lone CR; the other way round each CRLF would turn into two line
    // breaks. Exibe ends its lines with a lone CR.
    if (!Mensagem.isEmpty())
        corpo += QLatin1Char('\n') + QString(Mensagem).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                         .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    form.MemoMensagem->setPlainText(corpo);
    form.exec();
    EnviouEmail = form.bEnviadoEmail;
    Destinatario = form.edtPara->text();
    // The file served as the attachment, so it goes once the form has closed, sent or not, unless
    // the Outlook box is ticked.
    if (!form.chkOutlook->isChecked())
        QFile::remove(caminho);

    if (Pergunta(QStringLiteral("Deseja Imprimir?")) == IDYES) {
        // Run without showing the dialog: show it now, to print from it.
        if (!isVisible())
            exec();
    } else {
        accept();
    }
    return caminho;
}

namespace {

// Fills the dialog, then takes the first branch that applies: the dialog itself when no flag is
// set, then preview, PDF and e-mail. The preview also needs an empty NomeArquivo. For the PDF and
// the e-mail, NomeArquivo goes in as the wished name and comes out as the handler's path, "" when
// cancelled.
void Exibe(TEnviarRelatorioReport &d, bool &EnviouEmail, QString &NomeArquivo, const QString &EMail,
           const QString &Assunto, bool bVisualizar, bool bSalvar, bool bEnviarEmail, int Copias,
           const QStringList *Linhas)
{
    d.NomeArquivo = NomeArquivo;
    d.Assunto = Assunto;
    d.EMail = EMail;
    // The markers let one text serve two channels: lines A and B become start marker, A, B, end
    // marker, each on its own line. TFrmSendEmail::MontaMensagem strips the markers and keeps A
    // and B, while TextoWhats cuts the whole block.
    if (Linhas) {
        QString m = MARCADOR_SO_EMAIL_INICIO + QLatin1Char('\r');
        for (const QString &l : *Linhas)
            m += l + QLatin1Char('\r');
        d.Mensagem = m + MARCADOR_SO_EMAIL_FIM;
    }
    if (!bSalvar)
        d.edtQtdCopias->setValue(Copias);
    if (!bVisualizar && !bSalvar && !bEnviarEmail)
        d.exec();
    else if (bVisualizar && NomeArquivo.isEmpty())
        d.btnVisualizarClick();
    else if (bSalvar)
        NomeArquivo = d.btnSalvarPDFClick();
    else if (bEnviarEmail)
        NomeArquivo = d.btnEmailClick();
    EnviouEmail = d.EnviouEmail;
}

} // namespace

void ExibeRelatorioReport(const pdv::print::Report &report, bool &EnviouEmail, QString &NomeArquivo,
                          const QString &EMail, const QString &Assunto, bool bVisualizar, bool bSalvar,
                          bool bEnviarEmail, int Copias, const QStringList *Linhas)
{
    TEnviarRelatorioReport d;
    // The dialog borrows the report by pointer, which holds because the dialog is destroyed before
    // this call returns.
    d.ppReport = &report;
    Exibe(d, EnviouEmail, NomeArquivo, EMail, Assunto, bVisualizar, bSalvar, bEnviarEmail, Copias, Linhas);
}

void ExibeRelatorioReport(const pdv::print::RenderedDocument &documento, const QString &nome, bool &EnviouEmail,
                          QString &NomeArquivo, const QString &EMail, const QString &Assunto, bool bVisualizar,
                          bool bSalvar, bool bEnviarEmail, int Copias, const QStringList *Linhas)
{
    TEnviarRelatorioReport d;
    d.DefineDocumento(documento, nome);
    Exibe(d, EnviouEmail, NomeArquivo, EMail, Assunto, bVisualizar, bSalvar, bEnviarEmail, Copias, Linhas);
}

void CarregaLogoReport(const QString &sCaminho, pdv::print::ReportObject &imagem)
{
    QString caminho = sCaminho;
    if (caminho.startsWith(QLatin1String("@@")))
        caminho = RetornaArquivoBanco(caminho.mid(2, 20));
    else if (pdv::paths::isWindowsAbsolute(caminho))
        caminho = pdv::paths::mapPath(caminho);
    QImage figura;
    // The else branch also clears the image, so an object that held a logo before does not keep it
    // when the new one cannot be loaded.
    if (!caminho.isEmpty() && QFileInfo(caminho).isFile() && figura.load(caminho)) {
        imagem.image = figura;
        imagem.visible = true;
    } else {
        imagem.image = QImage();
        imagem.visible = false;
    }
}
