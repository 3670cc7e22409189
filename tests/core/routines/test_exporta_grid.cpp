// Export of a grid's rows to a ";" text file or a workbook.
#include "core/routines/ExportaGrid.h"
#include "platform/base/Win1252.h"
#include "platform/db/ResultModel.h"
#include "platform/ui/PromptService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using pdv::db::ColumnSpec;
using pdv::db::Value;

namespace {

// Exported text is in Windows-1252, so it is decoded before comparing. A missing file gives a
// marker text, which keeps it from passing as an empty export.
QString Le(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? win1252::decode(f.readAll()) : QStringLiteral("<sem arquivo>");
}

// One part of a workbook, as stored in the zip.
QString Parte(const QString &planilha, const char *parte)
{
    // Needs the unzip command on the machine. With -p it writes the part to standard output; if it
    // is absent, the result is empty and the checks for expected text fail.
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), planilha, QString::fromUtf8(parte)});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Fixture with a grid of four columns and two rows, and a save dialog replaced by a hook. The rows
// hold the awkward cases: a separator, quotes, a line break, a null and a zero.
class Exporta : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto rs = std::make_shared<pdv::db::ResultSet>();
        for (const char *n : {"COD", "NOME", "VALOR", "CUSTO"}) {
            pdv::db::Column c;
            c.name = QString::fromUtf8(n);
            rs->columns.push_back(c);
        }
        // 1234 with two decimals is 12.34, which the text file shows as 12,34 and the workbook as
        // 12.34.
        rs->rows.push_back({Value(int64_t(1)), Value(QStringLiteral("Café; moído")), Value(Currency::fromScaled(1234, 2)),
                            Value(Currency::fromInt(7))});
        // A null VALOR beside a zero CUSTO: the first must export as nothing and the second as 0.
        rs->rows.push_back({Value(int64_t(2)), Value(QStringLiteral("Disse \"oi\"\nfim")), Value(), Value(Currency())});
        rows = rs;
        // The last column is hidden, which separates the two formats: the text file includes it
        // and the workbook leaves it out.
        modelo.setColumns({{QStringLiteral("COD"), QStringLiteral("Código")},
                           {QStringLiteral("NOME"), QStringLiteral("Descrição")},
                           {QStringLiteral("VALOR"), QStringLiteral("Valor")},
                           {QStringLiteral("CUSTO"), QStringLiteral("Custo"), false}});
        modelo.reset(rs);
        // Stands in for the save dialog: it notes the suggested name and returns escolha, where an
        // empty text means the user cancelled.
        DefineDialogoSalvarExportacao([this](const QString &sugerido, QWidget *) {
            sugeridos.append(sugerido);
            return escolha;
        });
    }
    // The hook captures this fixture and has to go before the fixture does.
    void TearDown() override { DefineDialogoSalvarExportacao({}); }

    QTemporaryDir dir;
    pdv::db::ResultSetPtr rows;
    pdv::db::ResultModel modelo;
    ScriptedPromptService prompt;
    QStringList sugeridos;
    QString escolha;
};

TEST_F(Exporta, SemicolonFileHasEveryColumnAndQuotesAwkwardValues)
{
    escolha = dir.filePath(QStringLiteral("vendas.csv"));
    ExportaGrid(modelo, nullptr, true, QString(), QString());
    // Excel.xls is the suggestion when the caller gives none; the format follows the name chosen,
    // here .csv.
    EXPECT_EQ(sugeridos, QStringList{QStringLiteral("Excel.xls")});
    // Each line ends with a separator too. Inner quotes are doubled, and the line break inside the
    // quoted value stays a bare line feed while rows end in CR LF.
    EXPECT_EQ(Le(escolha), QStringLiteral("Código;Descrição;Valor;Custo;\r\n"
                                          "1;\"Café; moído\";12,34;7;\r\n"
                                          "2;\"Disse \"\"oi\"\"\nfim\";;0;\r\n"));
    // No message in this branch.
    EXPECT_TRUE(prompt.registros().isEmpty());
}

TEST_F(Exporta, EmptyRowsGiveTheHeaderOnlyAndCancelWritesNothing)
{
    auto vazio = std::make_shared<pdv::db::ResultSet>();
    vazio->columns = rows->columns;
    modelo.reset(vazio);
    // The extension in capitals must still select the text format.
    const QString fixo = dir.filePath(QStringLiteral("vazio.CSV"));
    ExportaGrid(modelo, nullptr, true, fixo, QString());
    EXPECT_TRUE(sugeridos.isEmpty()); // a fixed name shows no dialog
    EXPECT_EQ(Le(fixo), QStringLiteral("Código;Descrição;Valor;Custo;\r\n"));

    escolha.clear();
    ExportaGrid(modelo, nullptr, true, QString(), QStringLiteral("dados.csv"));
    EXPECT_EQ(sugeridos, QStringList{QStringLiteral("dados.csv")});
    // Only the file from the first export is there, so the cancelled one created nothing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("vazio.CSV")});
    EXPECT_TRUE(prompt.registros().isEmpty());
}

TEST_F(Exporta, WorkbookHasTheSheetHeaderAndVisibleColumnsOnly)
{
    escolha = dir.filePath(QStringLiteral("Excel.xls"));
    ExportaGrid(modelo, nullptr, true, QString(), QString());
    ASSERT_TRUE(QFileInfo::exists(escolha));
    EXPECT_EQ(prompt.textos(PromptKind::Atencao),
              QStringList{QStringLiteral("Arquivo Gerado com sucesso em: ") + escolha});

    // The parts read here exist in a zip-based workbook, so the .xls name does not mean the older
    // binary format.
    EXPECT_TRUE(Parte(escolha, "xl/workbook.xml").contains(QStringLiteral("name=\"Dados Exportados\"")));
    const QString textos = Parte(escolha, "xl/sharedStrings.xml");
    // Quotes may be stored as they are or as &quot;, and both forms are valid XML, so either is
    // accepted.
    for (const char *t : {"Código", "Descrição", "Valor", "Café; moído", "Disse \"oi\"\nfim"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t).replace(QLatin1Char('"'), QStringLiteral("&quot;"))) ||
                    textos.contains(QString::fromUtf8(t)))
            << t;
    EXPECT_FALSE(textos.contains(QStringLiteral("Custo")));
    const QString folha = Parte(escolha, "xl/worksheets/sheet1.xml");
    // Three columns A..C, header plus two rows; numbers stay numbers.
    EXPECT_TRUE(folha.contains(QStringLiteral("<dimension ref=\"A1:C3\"/>")));
    EXPECT_TRUE(folha.contains(QStringLiteral("<v>12.34</v>")));
    // A cell D1 would mean that the hidden fourth column had been written.
    EXPECT_FALSE(folha.contains(QStringLiteral("D1")));

    // A fixed name: no message.
    prompt.limpa();
    ExportaGrid(modelo, nullptr, true, dir.filePath(QStringLiteral("fixo.xlsx")), QString());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("fixo.xlsx"))));
    EXPECT_TRUE(prompt.registros().isEmpty());
}

TEST_F(Exporta, SemicolonTargetBecomesAWorkbookWhenTheSuggestionIsXlsx)
{
    // The chosen name ends in .csv but the suggestion in .xlsx. The result takes the chosen base
    // name with the new extension, and the text file is gone afterwards.
    escolha = dir.filePath(QStringLiteral("Relatorio.csv"));
    ExportaGrid(modelo, nullptr, true, QString(), QStringLiteral("Relatorio.xlsx"));
    const QString planilha = dir.filePath(QStringLiteral("Relatorio.xlsx"));
    ASSERT_TRUE(QFileInfo::exists(planilha));
    EXPECT_FALSE(QFileInfo::exists(escolha));
    // Converted from the text file: every column, hidden ones too.
    EXPECT_TRUE(Parte(planilha, "xl/sharedStrings.xml").contains(QStringLiteral("Custo")));
}

TEST_F(Exporta, UnwritableTargetIsReportedToTheCaller)
{
    // The folder does not exist, and both formats must raise the same error type so that callers
    // need one handler.
    for (const char *nome : {"nao/existe/x.csv", "nao/existe/x.xls"}) {
        SCOPED_TRACE(nome);
        EXPECT_THROW(ExportaGrid(modelo, nullptr, true, dir.filePath(QString::fromUtf8(nome)), QString()), ErroExportacao);
    }
    EXPECT_EQ(CampoCsv(QStringLiteral("simples")), QStringLiteral("simples"));
    // A lone carriage return also forces quotes, since a reader could take it for the end of a
    // row.
    EXPECT_EQ(CampoCsv(QStringLiteral("a\rb")), QStringLiteral("\"a\rb\""));
}

} // namespace
