#pragma once
// Report output dialog: every document that is not sent straight to a
// printer goes through it. It offers a prepared report on screen
// ("Visualizar"), on a printer ("Imprimir"), as a PDF file ("Salvar PDF") and
// as a PDF attached to an e-mail ("E-mail", through the e-mail form).
//
// Callers do not create the dialog: ExibeRelatorioReport shows it, or runs
// one of its outputs directly.
//
// PDF names: the base name is upper-cased (letters a to z only) and gets one
// ".PDF" ("Venda12.pdf" -> "VENDA12.PDF"); a bare name lands in the program
// folder's Temp folder, with the characters a file name cannot hold replaced,
// so a typed name never leaves that folder.

#ifndef Q_MOC_RUN // moc does not parse the C++20 standard headers
#include "platform/print/RenderedDocument.h"
#include "platform/print/ReportModel.h"
#endif

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QSpinBox;

class TEnviarRelatorioReport : public QDialog {
    Q_OBJECT
public:
    explicit TEnviarRelatorioReport(QWidget *parent = nullptr);
    ~TEnviarRelatorioReport() override;

    // The report to output (not owned), or pages already laid out.
    const pdv::print::Report *ppReport = nullptr;
    void DefineDocumento(const pdv::print::RenderedDocument &documento, const QString &nome);
    // The pages of the report, laid out once.
    const pdv::print::RenderedDocument &Documento();
    QString NomeRelatorio() const;

    QString NomeArquivo;   // PDF name or path; empty: ask
    QString Assunto;       // e-mail subject
    QString Mensagem;      // extra e-mail body text
    QString EMail;         // recipients
    QString Tipo;          // ".PDF" after a PDF was written
    bool EnviouEmail = false;
    QString Destinatario;  // the recipients as the user left them

    // Outputs. Printing and PDF errors raise ErroImpressao.
    void btnVisualizarClick();
    void btnImprimirClick();
    // The PDF written ("" when cancelled).
    QString btnSalvarPDFClick();
    QString btnEmailClick();
    QString GeraPDF(const QString &caminho);

    QPushButton *btnVisualizar = nullptr;
    QPushButton *btnImprimir = nullptr;
    QPushButton *btnSalvarPDF = nullptr;
    QPushButton *btnEmail = nullptr;
    QGroupBox *gbImpressora = nullptr;
    QComboBox *ComboIMPRESSORA = nullptr;
    QSpinBox *edtQtdCopias = nullptr;
    QCheckBox *chkAbrirConfig = nullptr;

    // The "Abrir Configuração" entry of the printer box.
    static QString AbrirConfiguracao();
    // The save dialog of "Salvar PDF" ("" when cancelled); tests replace it.
    static std::function<QString(QWidget *pai)> EscolheArquivoPdf;

    // Upper case of the letters a to z only.
    static QString MaiusculasAZ(const QString &texto);
    // "VENDA12.PDF" for "Venda12.pdf", "x.pdf.PDF" or "venda12".
    static QString NormalizaNomePdf(const QString &nome);
    // The last component of a name, without characters a file name may
    // not hold; "" when nothing is left.
    static QString NomeArquivoSeguro(const QString &nome);
    // The program folder's Temp folder (created when missing).
    static QString PastaTemp();

private:
    // A printer chosen in the box ("" for "Abrir Configuração" or none).
    QString ImpressoraEscolhida() const;
    int Copias(bool bMinimoUm) const;

    std::optional<pdv::print::RenderedDocument> m_documento;
    QString m_nome;
};

// Outputs a prepared report. With none of bVisualizar, bSalvar and
// bEnviarEmail the dialog is shown; bVisualizar (without a file name)
// previews, bSalvar writes the PDF and bEnviarEmail sends it by e-mail,
// each without showing the dialog, and NomeArquivo returns the PDF's path.
// Linhas: extra body lines that only the e-mail shows (not the WhatsApp
// copy). EnviouEmail is true only when the e-mail went out.
void ExibeRelatorioReport(const pdv::print::Report &report, bool &EnviouEmail, QString &NomeArquivo,
                          const QString &EMail, const QString &Assunto, bool bVisualizar, bool bSalvar,
                          bool bEnviarEmail, int Copias, const QStringList *Linhas = nullptr);
// The same for pages already laid out (receipts, DANFC-e); nome plays the
// report's name.
void ExibeRelatorioReport(const pdv::print::RenderedDocument &documento, const QString &nome, bool &EnviouEmail,
                          QString &NomeArquivo, const QString &EMail, const QString &Assunto, bool bVisualizar,
                          bool bSalvar, bool bEnviarEmail, int Copias, const QStringList *Linhas = nullptr);

// Loads a logo into a report image: "@@NAME" names a file kept in the
// database (up to 20 characters of name), anything else a path. The image is
// shown when the file could be read, emptied and hidden otherwise.
void CarregaLogoReport(const QString &sCaminho, pdv::print::ReportObject &imagem);
