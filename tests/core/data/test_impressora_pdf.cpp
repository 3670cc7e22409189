// A PDF printer: a name mapped in derereririv.ini [Impressoras] to
// "pdf:FOLDER" turns every document printed on it into a PDF file there,
// text receipts included, and drops raw bytes such as the drawer pulse.
#include "tests/core/test_dm_fixture.h"

#include "core/data/Gaveta.h"
#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "platform/print/Printers.h"
#include "platform/print/RenderedDocument.h"
#include "platform/print/TextPrinter.h"
#include "tests/support/VigiaVisualizacao.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

class ImpressoraPDF : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        Mapeia(QStringLiteral("RECIBO PDF"), QStringLiteral("pdf:Saida"));
        DefineVendaAtualGerencial([] { return 77; });
        DefineOperadorGerencial([] { return QStringLiteral("ANA"); });
        LimpaTextoGerencial();
        GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"),
                      QStringLiteral("visualizarrelatorios"), QStringLiteral("N"));
    }
    void TearDown() override
    {
        DefineImpressoraNFCe({});
        DefineListaImpressoras({});
        DefineVendaAtualGerencial({});
        DefineOperadorGerencial({});
        // No printer of this station left for the next test.
        QFile::remove(CaminhoArquivoIni(QStringLiteral("derereririv.ini")));
        CarregaMapaImpressoras();
        LimpaTextoGerencial();
        DmDemo::TearDown();
    }
    void Mapeia(const QString &nome, const QString &destino)
    {
        GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Impressoras"), nome, destino);
        CarregaMapaImpressoras();
    }
    QStringList Arquivos(const QString &pasta) const
    {
        QDir d(pasta);
        QStringList r;
        for (const QString &f : d.entryList(QDir::Files, QDir::Name))
            r << d.filePath(f);
        return r;
    }
    static QString Texto(const QString &pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString saida = home.path() + QStringLiteral("/Saida");
};

} // namespace

TEST_F(ImpressoraPDF, CadaDocumentoViraUmPDFNaPastaDoMapa)
{
    // The folder is the data folder's; any form of the name finds it.
    EXPECT_EQ(PastaImpressoraPDF(QStringLiteral("recibo pdf")), saida);
    EXPECT_EQ(PastaImpressoraPDF(QStringLiteral("\\\\localhost\\RECIBO PDF")), saida);
    EXPECT_TRUE(PastaImpressoraPDF(QStringLiteral("OUTRA")).isEmpty());
    EXPECT_FALSE(MapaImpressoras().contains(QStringLiteral("RECIBO PDF")));

    // A text receipt (raw bytes on a raw printer) and a laid-out document:
    // two files, in the order printed, each with its text.
    DefineImpressoraNFCe([] { return QStringLiteral("RECIBO PDF"); });
    AdicionaLinhaGerencial(QStringLiteral("Pagamento recebido"));
    ImprimeTextoGerencial(QString(), 80);
    pdv::print::TextPrinter grade(40, 0);
    grade.print(1, 1, QStringLiteral("SEGUNDO DOCUMENTO"));
    EnviaDocumento(grade.toDocument(), SaidaImpressao{QStringLiteral("RECIBO PDF"), false, false, 2,
                                                      QStringLiteral("Título: com/barras")});
    const QStringList pdfs = Arquivos(saida);
    ASSERT_EQ(pdfs.size(), 2) << pdfs.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(pdfs[0].endsWith(QStringLiteral(" ppRelGerencial.pdf"))) << pdfs[0].toStdString();
    EXPECT_TRUE(pdfs[1].endsWith(QStringLiteral(" T_tulo_ com_barras.pdf"))) << pdfs[1].toStdString();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "poppler-utils não instalado";
    EXPECT_TRUE(Texto(pdfs[0]).contains(QStringLiteral("Pagamento recebido"))) << Texto(pdfs[0]).toStdString();
    EXPECT_TRUE(Texto(pdfs[1]).contains(QStringLiteral("SEGUNDO DOCUMENTO")));
}

TEST_F(ImpressoraPDF, GavetaNaoRecebeNadaEPastaImpossivelEErroDeImpressao)
{
    // The drawer pulse to a PDF printer: nothing written, no error.
    EXPECT_NO_THROW(EnviaBytesImpressora(QStringLiteral("\\\\localhost\\RECIBO PDF"), QByteArray("\x1B\x70\x00", 3)));
    EXPECT_FALSE(QFileInfo::exists(saida));

    // A folder that cannot be made: the print fails and names the printer.
    QFile bloqueio(home.path() + QStringLiteral("/arquivo"));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    Mapeia(QStringLiteral("RECIBO PDF"), QStringLiteral("pdf:arquivo/sub"));
    pdv::print::TextPrinter grade(40, 0);
    grade.print(1, 1, QStringLiteral("X"));
    try {
        EnviaDocumento(grade.toDocument(), SaidaImpressao{QStringLiteral("RECIBO PDF"), false, false, 1, QString()});
        FAIL() << "sem erro";
    } catch (const ErroImpressao &e) {
        EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("Impressora RECIBO PDF (PDF em "))) << e.mensagem().toStdString();
    }
}

// The station's printers are the system's and its PDF printers; with no
// default printer of the system, a print that names none goes to the
// register's receipt printer when that takes pages, without a dialog.
TEST_F(ImpressoraPDF, ImpressoraPadraoDaEstacaoSemImpressoraDoSistema)
{
    DefineListaImpressoras([] { return QStringList{QStringLiteral("LASER"), QStringLiteral("Recibo PDF")}; });
    Mapeia(QStringLiteral("Cozinha PDF"), QStringLiteral("pdf:Cozinha"));
    // A PDF printer the system also has is listed once.
    EXPECT_EQ(ImpressorasInstaladas(),
              (QStringList{QStringLiteral("LASER"), QStringLiteral("Recibo PDF"), QStringLiteral("Cozinha PDF")}));
    DefineListaImpressoras({});
    if (!pdv::print::defaultPrinterName().isEmpty())
        GTEST_SKIP() << "esta máquina tem uma impressora padrão";

    pdv::print::TextPrinter grade(40, 0);
    grade.print(1, 1, QStringLiteral("SEM IMPRESSORA INDICADA"));
    const struct {
        const char *recibos; // the register's receipt printer
        bool dialogo;
        const char *padrao;  // the station's default printer
    } casos[] = {
        {"RECIBO PDF", false, "RECIBO PDF"},
        {"RECIBO PDF", true, "RECIBO PDF"}, // nothing to set up on a PDF printer
        {"TERMICA CRUA", false, ""},        // neither a PDF printer nor one of the system
        {"", false, ""},
    };
    Mapeia(QStringLiteral("TERMICA CRUA"), QStringLiteral("file:") + home.filePath(QStringLiteral("cru.bin")));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.recibos);
        const QString recibos = QString::fromUtf8(c.recibos);
        DefineImpressoraNFCe([recibos] { return recibos; });
        EXPECT_EQ(ImpressoraPadrao(), QString::fromUtf8(c.padrao));
        const int antes = Arquivos(saida).size();
        SaidaImpressao s;
        s.dialogo = c.dialogo;
        s.titulo = QStringLiteral("Comprovante");
        if (*c.padrao) {
            EXPECT_NO_THROW(EnviaDocumento(grade.toDocument(), s));
            EXPECT_EQ(Arquivos(saida).size(), antes + 1);
        } else if (!c.dialogo) {
            try {
                EnviaDocumento(grade.toDocument(), s);
                ADD_FAILURE() << "impresso sem impressora";
            } catch (const ErroImpressao &e) {
                EXPECT_EQ(e.mensagem(), QStringLiteral("Nenhuma impressora padrão configurada."));
            }
            EXPECT_EQ(Arquivos(saida).size(), antes);
        }
    }
}

// The preview's print button prints where the document was going, with no
// dialog; a print that fails says why and leaves the preview open.
TEST_F(ImpressoraPDF, BotaoImprimirDaVisualizacaoVaiParaAImpressoraSemDialogo)
{
    pdv::print::TextPrinter grade(40, 0);
    grade.print(1, 1, QStringLiteral("DA VISUALIZACAO"));
    VigiaVisualizacao vigia;
    EnviaDocumento(grade.toDocument(), SaidaImpressao{QStringLiteral("RECIBO PDF"), true, true, 1, QStringLiteral("Previa")});
    ASSERT_EQ(vigia.erros, QStringList{QString()});
    const QStringList pdfs = Arquivos(saida);
    ASSERT_EQ(pdfs.size(), 1);
    EXPECT_TRUE(pdfs[0].endsWith(QStringLiteral(" Previa.pdf"))) << pdfs[0].toStdString();

    // A folder that cannot be made: the message of the print.
    QFile bloqueio(home.path() + QStringLiteral("/arquivo"));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    Mapeia(QStringLiteral("RECIBO PDF"), QStringLiteral("pdf:arquivo/sub"));
    vigia.erros.clear();
    EnviaDocumento(grade.toDocument(), SaidaImpressao{QStringLiteral("RECIBO PDF"), true, false, 1, QStringLiteral("Previa")});
    vigia.para();
    ASSERT_EQ(vigia.erros.size(), 1);
    const QString erro = vigia.erros[0];
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Impressora RECIBO PDF (PDF em "))) << erro.toStdString();
    ASSERT_EQ(prompt.textos(PromptKind::Atencao).size(), 1);
    EXPECT_EQ(prompt.textos(PromptKind::Atencao)[0], QStringLiteral("Erro ao imprimir\r") + erro);
    EXPECT_EQ(vigia.visualizacoes, 2);
    EXPECT_TRUE(vigia.dialogos.isEmpty()) << vigia.dialogos.join(' ').toStdString();
}
