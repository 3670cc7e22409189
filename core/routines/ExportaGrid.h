#pragma once
// A grid's rows handed to the user as a spreadsheet: a ";" text file when
// the chosen name ends in .csv, otherwise a workbook (one sheet "Dados
// Exportados", header row, one row per record, visible columns only).
#include <QString>

#include <functional>
#include <stdexcept>

class QWidget;
namespace pdv::db {
class ResultModel;
}

class ErroExportacao : public std::runtime_error {
public:
    explicit ErroExportacao(const QString &mensagem);
    QString mensagem() const { return QString::fromUtf8(what()); }
};

// grid: the model of the grid (its column list decides captions and
// visibility). host: the calling screen (parent of the save dialog).
// bExcel: kept for the callers, always true. sArquivo: a fixed target (no
// dialog, no success message). sNomeSugerido: the name proposed in the save
// dialog (default "Excel.xls"); holding ".XLSX", a ".csv" target is turned
// into a workbook of the same name. A target that cannot be written raises
// ErroExportacao.
void ExportaGrid(const pdv::db::ResultModel &grid, QWidget *host, bool bExcel, const QString &sArquivo,
                 const QString &sNomeSugerido);

// The save dialog: proposed name -> chosen file ("" when cancelled).
// Tests replace it; empty restores the file dialog.
void DefineDialogoSalvarExportacao(std::function<QString(const QString &sSugerido, QWidget *host)> fn);

// One ";" field: a value holding ";", a double quote or a line break is
// quoted ("a;b" -> "\"a;b\"", quotes doubled), so the columns stay in place.
QString CampoCsv(const QString &valor);
