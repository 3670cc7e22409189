/*
 * Writes the rows of a grid model either as semicolon text or as a workbook through libxlsxwriter.
 * ExportaGrid settles the target name, from the caller or the save dialog, and the extensions in
 * that name and in the suggested one decide which writer runs. Both writers get their columns from
 * Colunas and their cell values from ValorColuna, so computed columns and captions come out alike;
 * they differ in hidden columns and in how numbers are stored. Write failures are raised as
 * ErroExportacao.
 */
#include "core/routines/ExportaGrid.h"

#include "core/routines/Mensagens.h"
#include "platform/base/Win1252.h"
#include "platform/db/ResultModel.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <xlsxwriter.h>

#include <vector>

using pdv::db::ColumnSpec;
using pdv::db::ResultModel;
using pdv::db::Value;

namespace {

std::function<QString(const QString &, QWidget *)> g_dialogo;

QString DialogoPadrao(const QString &sSugerido, QWidget *host)
{
    return QFileDialog::getSaveFileName(host, QStringLiteral("Salvar"), sSugerido,
                                        QStringLiteral("Planilha (*.xls *.xlsx);;Texto separado por ; (*.csv);;Todos (*)"));
}

// The value of a descriptor for a row (hidden columns too).
Value ValorColuna(const ResultModel &m, const ColumnSpec &c, int row)
{
    // A computed column has its own function for the row and wins over the field of the same
    // descriptor.
    if (c.calc)
        return c.calc(row);
    return m.value(row, c.field);
}

QString TextoColuna(const ColumnSpec &c, const Value &v)
{
    // Null is handled before the column's formatter, which therefore never receives one.
    if (v.isNull())
        return QString();
    return c.format ? c.format(v) : v.asString();
}

QString Titulo(const ColumnSpec &c) { return c.caption.isEmpty() ? c.field : c.caption; }

// Returns pointers to the model's own descriptors, so they are good only while the model lives and
// its columns stay unchanged. With no descriptor list, the model's displayed columns are used even
// when hidden ones are wanted.
std::vector<const ColumnSpec *> Colunas(const ResultModel &m, bool somenteVisiveis)
{
    std::vector<const ColumnSpec *> r;
    if (m.columnSpecs().empty() || somenteVisiveis) {
        for (int c = 0; c < m.columnCount(); ++c)
            r.push_back(&m.columnSpec(c));
    } else {
        for (const ColumnSpec &c : m.columnSpecs())
            r.push_back(&c);
    }
    return r;
}

// ".xlsx" <-> ".csv" in the name, whatever the case; folders keep theirs.
QString TrocaExtensao(const QString &nome, const QString &de, const QString &para)
{
    QString r = nome;
    // Only the last occurrence is replaced, so ".csv" in a folder name is left alone when the file
    // name has it too. A name without the extension comes back unchanged.
    const int i = r.lastIndexOf(de, -1, Qt::CaseInsensitive);
    if (i >= 0)
        r.replace(i, de.size(), para);
    return r;
}

void GravaCsv(const ResultModel &m, const QString &destino)
{
    const auto colunas = Colunas(m, false);
    QString texto;
    // Each field is followed by a semicolon, the last one included: captions Nome and Qtd give
    // "Nome;Qtd;". Data rows follow the same pattern, which keeps the column count equal.
    for (const ColumnSpec *c : colunas)
        texto += CampoCsv(Titulo(*c)) + QLatin1Char(';');
    texto += QStringLiteral("\r\n");
    for (int row = 0; row < m.rowCount(); ++row) {
        for (const ColumnSpec *c : colunas)
            texto += CampoCsv(TextoColuna(*c, ValorColuna(m, *c, row))) + QLatin1Char(';');
        texto += QStringLiteral("\r\n");
    }
    QFile f(destino);
    // QFile buffers its writes, so a full disk may show only at the flush. Without it the error
    // would surface in the destructor, where nobody sees it.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(win1252::encode(texto)) < 0 || !f.flush())
        throw ErroExportacao(QStringLiteral("Não foi possível gravar o arquivo ") + destino + QStringLiteral(": ") +
                             f.errorString());
}

void GravaPlanilha(const ResultModel &m, const QString &destino, bool somenteVisiveis)
{
    const auto colunas = Colunas(m, somenteVisiveis);
    const QByteArray caminho = QFile::encodeName(destino);
    // The workbook owns the sheet and formats created below; workbook_close releases them all, so
    // none is freed separately.
    lxw_workbook *wb = workbook_new(caminho.constData());
    if (!wb)
        throw ErroExportacao(QStringLiteral("Não foi possível gravar o arquivo ") + destino);
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Dados Exportados");
    lxw_format *negrito = workbook_add_format(wb);
    format_set_bold(negrito);
    lxw_format *decimal = workbook_add_format(wb);
    format_set_num_format(decimal, "#,##0.00");

    for (size_t c = 0; c < colunas.size(); ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), Titulo(*colunas[c]).toUtf8().constData(), negrito);
    for (int row = 0; row < m.rowCount(); ++row) {
        for (size_t c = 0; c < colunas.size(); ++c) {
            const ColumnSpec &spec = *colunas[c];
            const Value v = ValorColuna(m, spec, row);
            // A null leaves the cell truly blank rather than holding an empty text.
            if (v.isNull())
                continue;
            // Row 0 holds the captions, so model row 0 goes to sheet row 1.
            const lxw_row_t r = lxw_row_t(row + 1);
            // Numbers stay numbers, as a paste into the sheet would make them;
            // a column with its own display text keeps that text.
            if (!spec.format && v.type() == Value::Integer)
                worksheet_write_number(ws, r, lxw_col_t(c), v.asDouble(), nullptr);
            else if (!spec.format && (v.type() == Value::Numeric || v.type() == Value::Float))
                worksheet_write_number(ws, r, lxw_col_t(c), v.asDouble(), decimal);
            else
                worksheet_write_string(ws, r, lxw_col_t(c), TextoColuna(spec, v).toUtf8().constData(), nullptr);
        }
    }
    // The library assembles and writes the file only here, which is why an unwritable target is
    // reported at this point and not while the cells are filled.
    const lxw_error erro = workbook_close(wb);
    if (erro != LXW_NO_ERROR)
        throw ErroExportacao(QStringLiteral("Não foi possível gravar o arquivo ") + destino + QStringLiteral(": ") +
                             QString::fromUtf8(lxw_strerror(erro)));
}

// Shows the wait cursor for the life of the object, so it is also restored when an export raises.
// Override cursors form a stack, and m_ativo makes sure that only a cursor pushed here is popped.
struct CursorEspera {
    CursorEspera()
    {
        // Under a plain QCoreApplication, or with no application at all, there is no cursor to
        // set, and the export runs without one.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor), m_ativo = true;
    }
    ~CursorEspera()
    {
        if (m_ativo)
            QApplication::restoreOverrideCursor();
    }
    bool m_ativo = false;
};

} // namespace

// The text is stored as UTF-8, which mensagem() relies on when it decodes what(); both sides must
// use the same encoding.
ErroExportacao::ErroExportacao(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}

void DefineDialogoSalvarExportacao(std::function<QString(const QString &, QWidget *)> fn) { g_dialogo = std::move(fn); }

QString CampoCsv(const QString &valor)
{
    static const QRegularExpression especiais(QStringLiteral("[;\"\r\n]"));
    if (!valor.contains(especiais))
        return valor;
    QString r = valor;
    // Inner quotes are doubled before the outer pair is added, otherwise the outer ones would be
    // doubled too. The value 5" tubo becomes "5"" tubo".
    r.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + r + QLatin1Char('"');
}

void ExportaGrid(const ResultModel &grid, QWidget *host, bool bExcel, const QString &sArquivo,
                 const QString &sNomeSugerido)
{
    Q_UNUSED(bExcel);
    QString destino = sArquivo;
    if (destino.isEmpty()) {
        const QString sugerido = sNomeSugerido.isEmpty() ? QStringLiteral("Excel.xls") : sNomeSugerido;
        destino = g_dialogo ? g_dialogo(sugerido, host) : DialogoPadrao(sugerido, host);
    }
    // An empty name here means the dialog was cancelled, and nothing is written.
    if (destino.isEmpty())
        return;

    if (destino.toUpper().contains(QLatin1String(".CSV"))) {
        if (destino.toUpper().contains(QLatin1String(".XLSX")))
            destino = TrocaExtensao(destino, QStringLiteral(".xlsx"), QStringLiteral(".csv"));
        GravaCsv(grid, destino);
        // The suggested name, not the chosen one, asks for the conversion. Suggested "Rel.xlsx"
        // with chosen "Rel.csv" first writes Rel.csv and then builds Rel.xlsx from the model
        // itself, not from the text file.
        if (sNomeSugerido.toUpper().contains(QLatin1String(".XLSX"))) {
            // The semicolon file becomes a workbook of the same name; it
            // holds every column, as the text file did.
            const QString planilha = TrocaExtensao(destino, QStringLiteral(".csv"), QStringLiteral(".xlsx"));
            try {
                GravaPlanilha(grid, planilha, false);
            } catch (const ErroExportacao &) {
                MensagemAviso(QStringLiteral("Versão do Ms - ExcelIncompatível"));
            }
            QFile::remove(destino);
        }
        return;
    }

    {
        // The inner block ends the wait cursor before the success message appears; otherwise the
        // user would meet the dialog with a busy pointer.
        CursorEspera espera;
        GravaPlanilha(grid, destino, true);
    }
    if (sArquivo.isEmpty())
        MensagemAtencao(QStringLiteral("Arquivo Gerado com sucesso em: ") + destino);
}
