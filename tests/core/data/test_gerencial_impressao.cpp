// Management text print (72 and 48 mm), register vouchers, the raw text
// grid and the cash drawer pulse.
#include "tests/core/test_dm_fixture.h"

#include "core/data/Gaveta.h"
#include "core/data/ImpressaoGerencial.h"
#include "core/data/Impressora.h"
#include "platform/print/RenderedDocument.h"

#include <QFile>

namespace {

// One captured print, with what was drawn, where it was to go and the text buffer as it stood at
// that moment.
struct Impresso {
    QString dump;
    SaidaImpressao saida;
    // Width of the first page in millimetres; stays 0 for a document without pages.
    double largura = 0;
    // Copied at print time because the buffer is shared and the next voucher changes it.
    QStringList buffer;
};

// Replaces the printer, sale, operator and output hooks, so that a rendered document lands in
// impressos instead of on a printer. The hooks, the text buffer and the printer map outlive a
// single test, so they are reset at its end.
class Gerencial : public DmDemo {
protected:
    void SetUp() override
    {
        DmDemo::SetUp();
        // A fixed clock, because the vouchers print the current time down to the second.
        dDataHoraAtual = QDateTime(QDate(2026, 3, 10), QTime(9, 30, 5));
        DefineImpressoraNFCe([] { return QStringLiteral("RECIBO"); });
        DefineVendaAtualGerencial([] { return 77; });
        DefineOperadorGerencial([] { return QStringLiteral("ANA"); });
        // The hook keeps a pointer to this fixture, so it must be removed before the fixture is
        // destroyed.
        DefineSaidaDocumento([this](const pdv::print::RenderedDocument &d, const SaidaImpressao &s) {
            impressos.append({d.dump(), s, d.pages.isEmpty() ? 0 : d.pages.first().size.width(), TextoGerencial()});
        });
        // Lines left in the shared buffer would otherwise appear at the top of this test's first
        // print.
        LimpaTextoGerencial();
    }
    void TearDown() override
    {
        DefineImpressoraNFCe({});
        DefineVendaAtualGerencial({});
        DefineOperadorGerencial({});
        DefineSaidaDocumento({});
        // A printer left in the map would send a later test's print to a raw destination, and
        // impressos would stay empty.
        MapaImpressoras().clear();
        LimpaTextoGerencial();
        DmDemo::TearDown();
    }
    // Sets the station's preview setting; "S" turns preview on, while "N" and an empty value leave
    // it off.
    void Visualizar(const char *valor)
    {
        GravaValorIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("visualizarrelatorios"),
                      QString::fromUtf8(valor));
    }
    QList<Impresso> impressos;
};

// Only 80 and 58 are used as paper widths in these tests; 81 is ignored without an error, and the
// waiting text survives for another attempt.
TEST_F(Gerencial, UnknownWidthPrintsNothingAndKeepsTheBuffer)
{
    AdicionaLinhaGerencial(QStringLiteral("linha"));
    ImprimeTextoGerencial(QString(), 81);
    EXPECT_TRUE(impressos.isEmpty());
    EXPECT_EQ(TextoGerencial(), QStringList{QStringLiteral("linha")});
}

// The width argument names the paper, not the printed area: 80 gives a 72 mm page and 58 gives a
// 48 mm one, with shorter header wording.
TEST_F(Gerencial, BothWidthsPrintTheHeaderCodeAndBuffer)
{
    Visualizar("N");
    AdicionaLinhaGerencial(QStringLiteral("PRIMEIRA LINHA"));
    // An empty entry must still take up a line on paper.
    AdicionaLinhaGerencial(QString());
    AdicionaLinhaGerencial(QStringLiteral("TERCEIRA"));
    ImprimeTextoGerencial(QString(), 80);
    ImprimeTextoGerencial(QString(), 58);
    ASSERT_EQ(impressos.size(), 2);

    const Impresso &l = impressos[0];
    EXPECT_DOUBLE_EQ(l.largura, 72.0);
    EXPECT_TRUE(l.dump.contains(QStringLiteral("NÃO É DOCUMENTO FISCAL")));
    EXPECT_TRUE(l.dump.contains(QStringLiteral("Cod.: 77")));
    EXPECT_TRUE(l.dump.contains(QStringLiteral("Mercadinho Demonstração")));
    EXPECT_TRUE(l.dump.contains(QStringLiteral("Num: 100  Centro")));
    EXPECT_TRUE(l.dump.contains(QStringLiteral("CNPJ: 11.222.333/0001-81")));
    EXPECT_TRUE(l.dump.contains(QStringLiteral("10/03/2026")));
    // The dump separates lines with a bar, so the empty line in the middle shows as two bars in a
    // row.
    EXPECT_TRUE(l.dump.contains(QStringLiteral("PRIMEIRA LINHA||TERCEIRA")));
    // Straight to the register's receipt printer, no dialog.
    EXPECT_EQ(l.saida.impressora, QStringLiteral("RECIBO"));
    EXPECT_FALSE(l.saida.visualizar);
    EXPECT_FALSE(l.saida.dialogo);
    EXPECT_EQ(l.saida.copias, 1);

    const Impresso &e = impressos[1];
    EXPECT_DOUBLE_EQ(e.largura, 48.0);
    EXPECT_TRUE(e.dump.contains(QStringLiteral("NÃO É DOC. FISCAL")));
    EXPECT_TRUE(e.dump.contains(QStringLiteral("N. 100  Centro")));
    // The buffer is not cleared by printing.
    EXPECT_EQ(TextoGerencial().size(), 3);
}

// An empty choice follows the ini, while any other choice overrides it.
TEST_F(Gerencial, PrinterChoiceDecidesPreviewDialogAndPrinter)
{
    // The first two fields are the input, the remaining ones the expected output settings.
    struct Caso {
        const char *ini;
        QString escolha;
        QString impressora;
        bool visualizar, dialogo;
    };
    // Preview brings the dialog with it, whether it comes from the ini or the choice. The
    // configuration choice opens the dialog alone, and a printer's name prints straight to that
    // printer even with the ini at "S".
    const Caso casos[] = {
        {"S", QString(), QStringLiteral("RECIBO"), true, true},
        {"", QString(), QStringLiteral("RECIBO"), false, false},
        {"N", IMPRESSAO_VISUALIZAR, QStringLiteral("RECIBO"), true, true},
        {"N", IMPRESSAO_CONFIGURACAO, QStringLiteral("RECIBO"), false, true},
        {"S", QStringLiteral("BALCAO"), QStringLiteral("BALCAO"), false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.escolha.toStdString() + "/" + c.ini);
        // The list is shared by all cases, so it is emptied for the count of one and index 0 to
        // refer to this case.
        impressos.clear();
        Visualizar(c.ini);
        ImprimeTextoGerencial(c.escolha, 80);
        ASSERT_EQ(impressos.size(), 1);
        EXPECT_EQ(impressos[0].saida.impressora, c.impressora);
        EXPECT_EQ(impressos[0].saida.visualizar, c.visualizar);
        EXPECT_EQ(impressos[0].saida.dialogo, c.dialogo);
    }
}

TEST_F(Gerencial, WithdrawalAndDepositVouchers)
{
    Visualizar("N");
    // 12345 with one decimal place is 1234.5, printed as "1234,50": two decimals and no thousands
    // separator.
    ImprimeSangria(QStringLiteral("PAGAMENTO FORNECEDOR"), Currency::fromScaled(12345, 1));
    ImprimeSuprimento(QStringLiteral("TROCO"), Currency::fromInt(50));
    ASSERT_EQ(impressos.size(), 2);
    // Line positions matter: the second voucher is checked by index, with the amount at 6 and the
    // reason at 7.
    const QStringList esperado = {QString(),
                                  QStringLiteral("Caixa:   1"),
                                  QStringLiteral("Emissao: 10/03/2026 09:30:05"),
                                  QStringLiteral("Usuario: 1 - ANA"),
                                  QString(),
                                  QString(),
                                  QStringLiteral("Valor Sangria: 1234,50"),
                                  QStringLiteral("PAGAMENTO FORNECEDOR"),
                                  QString(),
                                  QString(),
                                  QStringLiteral("       __________________________"),
                                  QStringLiteral("                ANA")};
    EXPECT_EQ(impressos[0].buffer, esperado);
    // Finding the deposit at the same index shows that the withdrawal's lines were not left in
    // front of it.
    EXPECT_EQ(impressos[1].buffer[6], QStringLiteral("Valor Suprimento: 50,00"));
    EXPECT_EQ(impressos[1].buffer[7], QStringLiteral("TROCO"));
}

// The voucher is printed again, with a rising attempt number as its last line, until the user
// answers yes.
TEST_F(Gerencial, OpeningVoucherRepeatsUntilConfirmed)
{
    Visualizar("N");
    // The answers are used in the order queued: no after the first print, yes after the second.
    prompt.respondeNao();
    prompt.respondeSim();
    ImprimeAberturaCaixa(Currency::fromInt(100), QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
    ASSERT_EQ(impressos.size(), 2);
    EXPECT_EQ(impressos[0].buffer.last(), QStringLiteral("Tentativas [1]"));
    EXPECT_EQ(impressos[1].buffer.last(), QStringLiteral("Tentativas [2]"));
    EXPECT_TRUE(impressos[1].buffer.contains(QStringLiteral("Valor Suprimento: 100,00")));
    // The time comes from the opening moment passed in, 08:00:00, and not from the fixed clock at
    // 09:30:05.
    EXPECT_TRUE(impressos[1].buffer.contains(QStringLiteral("Emissao: 10/03/2026 08:00:00")));
    // One question for each print, so two in all.
    EXPECT_EQ(prompt.textos(PromptKind::Pergunta),
              QStringList(2, QStringLiteral("Confirma que foi feito a impressão?")));

    impressos.clear();
    prompt.respondeSim();
    // A zero amount is a valid opening: the voucher says there was no deposit and drops the values
    // heading.
    ImprimeAberturaCaixa(Currency(), QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
    ASSERT_EQ(impressos.size(), 1);
    EXPECT_TRUE(impressos[0].buffer.contains(QStringLiteral("  CAIXA ABERTO SEM SUPRIMENTO")));
    EXPECT_FALSE(impressos[0].buffer.contains(QStringLiteral("                   VALORES")));
}

TEST_F(Gerencial, TextGridForRawPrinters)
{
    // The company data is handed in directly, and each value in the row matches the column name at
    // the same position.
    pdv::print::TableDataSource empresa(
        {QStringLiteral("FANTASIA_EMP"), QStringLiteral("END_EMP"), QStringLiteral("NUMERO_EMP"), QStringLiteral("BAI_EMP"),
         QStringLiteral("CID_EMP"), QStringLiteral("EST_EMP"), QStringLiteral("CEP_EMP"), QStringLiteral("CNPJ_EMP"),
         QStringLiteral("INSC_EMP"), QStringLiteral("TEL_EMP")});
    empresa.addRow({QStringLiteral("LOJA"), QStringLiteral("RUA A"), QStringLiteral("1"), QStringLiteral("CENTRO"),
                    QStringLiteral("GOIANIA"), QStringLiteral("GO"), QStringLiteral("74000-000"), QStringLiteral("1"),
                    QStringLiteral("2"), QStringLiteral("3333")});
    // The long line breaks after "E": up to there it has 28 characters, and " DUAS" would make 33,
    // over the 32 columns.
    const QStringList linhas = {QStringLiteral("Total: 10,00"), QString(),
                                QStringLiteral("UMA LINHA MAIOR QUE TRINTA E DUAS COLUNAS")};
    // Only builds the text grid and returns it, so the layout can be checked without a printer.
    const pdv::print::TextPrinter tp = MontaTextoGerencialGrade(
        58, &empresa, QStringLiteral("Cod.: 5"), linhas, QDateTime(QDate(2026, 3, 10), QTime(9, 30, 5)));
    // Centred lines get half of the free columns on the left, rounded down: LOJA gives (32 - 4) /
    // 2 = 14 spaces and RUA A gives 27 / 2 = 13. No padding is kept on the right.
    const QStringList esperado = {
        QStringLiteral("              LOJA"),
        QStringLiteral("             RUA A"),
        QStringLiteral("N. 1  CENTRO"),
        QStringLiteral("GOIANIA - GO  CEP: 74000-000"),
        QStringLiteral("CNPJ: 1"),
        QStringLiteral("IE: 2"),
        QStringLiteral("              3333"),
        QStringLiteral("--------------------------------"),
        QStringLiteral("      10/03/2026 09:30:05"),
        QStringLiteral("Cod.: 5"),
        QStringLiteral("       NÃO É DOC. FISCAL"),
        QStringLiteral("Total: 10,00"),
        QString(),
        // Broken between words, never inside one.
        QStringLiteral("UMA LINHA MAIOR QUE TRINTA E"),
        QStringLiteral("DUAS COLUNAS"),
    };
    EXPECT_EQ(tp.grid(), esperado);
    EXPECT_EQ(tp.columns(), 32);
    // The wide paper holds 48 columns; an empty code, no lines and a null date are accepted.
    EXPECT_EQ(MontaTextoGerencialGrade(80, &empresa, QString(), {}, QDateTime()).columns(), 48);
}

// A receipt printer found in the map gets raw bytes instead of a rendered document, which is why
// the output hook must not be called.
TEST_F(Gerencial, MappedReceiptPrinterGetsEscPos)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("recibo.bin"));
    MapaImpressoras().set(QStringLiteral("RECIBO"), QStringLiteral("file:") + arquivo);
    Visualizar("N");
    AdicionaLinhaGerencial(QStringLiteral("Pagamento recebido"));
    ImprimeTextoGerencial(QString(), 80);
    EXPECT_TRUE(impressos.isEmpty());
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // ESC @ resets an ESC/POS printer, so it has to come before any text.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\x1B@", 2)));
    EXPECT_TRUE(bytes.contains("Pagamento recebido"));
    EXPECT_TRUE(bytes.contains("Cod.: 77"));
    EXPECT_TRUE(bytes.contains("N\xC3O \xC9 DOCUMENTO FISCAL")); // Windows-1252

    // An unreachable raw printer is a print error for the caller.
    MapaImpressoras().set(QStringLiteral("RECIBO"), dir.filePath(QStringLiteral("nao/existe/")));
    // The folder does not exist, so the write fails. Here the caller gets the exception, whereas
    // the drawer pulse swallows the same failure.
    EXPECT_THROW(ImprimeTextoGerencial(QString(), 80), ErroImpressao);
}

TEST_F(Gerencial, PrinterMapIsReadFromTheStationIni)
{
    GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Impressoras"), QStringLiteral("CAIXA01"),
                  QStringLiteral("/dev/usb/lp0"));
    GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("Impressoras"), QStringLiteral("Cozinha"),
                  QStringLiteral("tcp://10.0.0.9"));
    // The entries take effect only when the map is loaded, so this call must follow the ini
    // writes.
    CarregaMapaImpressoras();
    EXPECT_EQ(MapaImpressoras().resolve(QStringLiteral("\\\\localhost\\caixa01")).kind,
              pdv::print::RawDestination::Kind::Device);
    const pdv::print::RawDestination cozinha = MapaImpressoras().resolve(QStringLiteral("COZINHA"));
    EXPECT_EQ(cozinha.kind, pdv::print::RawDestination::Kind::Tcp);
    EXPECT_EQ(cozinha.target, QStringLiteral("10.0.0.9"));
}

class Gaveta : public Gerencial {
protected:
    // Sets the printer of register 1, asks for the drawer to open and returns the bytes that were
    // sent.
    QByteArray Abre(int modo, const QString &impressora)
    {
        Executa(QStringLiteral("UPDATE CAIXA SET NFCE_IMPRESSORA = '%1' WHERE COD_CAI = 1 AND COD_EMP = 1").arg(impressora));
        // Removing the old file keeps the bytes of an earlier pulse from passing for a new one.
        QFile::remove(arquivo);
        AbreGaveta(modo);
        QFile f(arquivo);
        // The marker means that no file was created; an empty file would give an empty array
        // instead.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<nada>");
    }
    // Must stay above arquivo, whose initialiser uses it: members are initialised in the order
    // they are declared.
    QTemporaryDir dir;
    QString arquivo = dir.filePath(QStringLiteral("gaveta.bin"));
};

TEST_F(Gaveta, PulseGoesOnlyToALocalShareInModeFour)
{
    // All four names lead to the same file, so "<nada>" below means that the pulse was held back,
    // not that the printer was unmapped.
    for (const char *nome : {"GAVETA", "\\\\SERVIDOR\\GAVETA", "COM1:", "LPT1:"})
        MapaImpressoras().set(QString::fromUtf8(nome), QStringLiteral("file:") + arquivo);
    // The length is given because the pulse contains a zero byte, which would end a plain C string
    // after two bytes. The lower-case name still finds GAVETA.
    EXPECT_EQ(Abre(4, QStringLiteral("gaveta")), QByteArray("\x1B\x70\x00\x0D\x0A", 5));
    // Same printer, different mode: only the mode stops the pulse here.
    EXPECT_EQ(Abre(1, QStringLiteral("GAVETA")), QByteArray("<nada>"));
    // A share on another computer gets no pulse, even though it is in the map.
    EXPECT_EQ(Abre(4, QStringLiteral("\\\\SERVIDOR\\GAVETA")), QByteArray("<nada>"));
    EXPECT_EQ(Abre(4, QStringLiteral("COM1:")), QByteArray("<nada>"));
    // Errors are swallowed: an unreachable destination, a missing register row.
    MapaImpressoras().set(QStringLiteral("GAVETA"), dir.filePath(QStringLiteral("nao/existe/")));
    EXPECT_NO_THROW(Abre(4, QStringLiteral("GAVETA")));
    // Register 99 has no row, so there is no printer name to read. AbreGaveta is called directly
    // because Abre prepares register 1.
    iCodCaixa = 99;
    EXPECT_NO_THROW(AbreGaveta(4));
    EXPECT_TRUE(prompt.registros().isEmpty());
}

} // namespace
