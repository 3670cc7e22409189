// The shop's day on a machine set to another zone: the program started as
// main() starts it, its clock moved to 21:30 in the shop (past midnight in
// UTC). Every time it shows, stores or prints is the shop's, the NFC-e's.
#include "tests/sale/apoio_programa.h"

#include "cash_receivables/register/UAberturaCaixa.h"
#include "core/data/FusoDaLoja.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/untFuncoes.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/ui/CurrencyEdit.h"
#include "platform/ui/ExceptionGuard.h"
#include "tests/support/FusoDaMaquina.h"
#include "tests/support/RelogioDeslocado.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace venda_teste;
using namespace sefaz_venda;

namespace {

// The next instant (after now) at which the clock of the offset reads hh:mm.
QDateTime ProximoNoFuso(const QString &fuso, QTime hora)
{
    const int segundos = FusoEmSegundos(fuso);
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    const QDateTime relogio = agora.addSecs(segundos);
    QDateTime alvo(relogio.date(), hora, Qt::UTC);
    if (alvo <= relogio)
        alvo = alvo.addDays(1);
    return alvo.addSecs(-segundos);
}

// "yyyy-MM-dd hh:mm:ss" of the engine (CAST to text) as a clock.
QDateTime RelogioDoBanco(const QVariant &texto)
{
    return QDateTime::fromString(texto.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The clock read is the NFC-e's, or up to two minutes before it (the sale
// begins before its receipt is issued; the vouchers come around it).
::testing::AssertionResult PertoDe(const QDateTime &lido, const QDateTime &dhEmi, const char *oque)
{
    if (lido.isValid() && std::abs(lido.secsTo(dhEmi)) <= 120)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << oque << ": " << lido.toString(Qt::ISODate).toStdString()
                                         << " longe de dhEmi " << dhEmi.toString(Qt::ISODate).toStdString();
}

struct CasoFusoLoja {
    const char *nome;
    const char *tz;       // the machine's zone
    const char *timezone; // PARAMETROS.TIMEZONE; null: the state's (GO)
    const char *fuso;     // the shop's offset
    bool mudaZona;        // the process's zone is changed
};

void PrintTo(const CasoFusoLoja &c, std::ostream *os) { *os << c.nome; }

class DiaDaLoja : public NFCeNoPrograma, public ::testing::WithParamInterface<CasoFusoLoja> {
protected:
    void SetUp() override
    {
        NFCeNoPrograma::SetUp();
        // Every page to the demo's PDF printer, as files in Impressos/.
        DefineSaidaDocumento({});
        Executa(QStringLiteral("UPDATE CAIXA SET NFCE_IMPRESSORA = 'IMPRESSORA PDF'"));
        GravaIni(QStringLiteral("derereririv.ini"), QStringLiteral("Impressoras"), QStringLiteral("IMPRESSORA PDF"),
                 QStringLiteral("pdf:Impressos"));
        GravaIni(QStringLiteral("Paf_Ecf.ini"), QStringLiteral("CONFIGURACOES"), QStringLiteral("visualizarrelatorios"),
                 QStringLiteral("N"));
    }
    void TearDown() override
    {
        NFCeNoPrograma::TearDown();
        RestauraRelogio();
    }

    // The register opened from the main window with its screen's own date
    // and hour, the voucher printed.
    void AbreCaixa(TFrmPadraoVidODo *janela)
    {
        QTimer vigia;
        vigia.setInterval(5);
        QObject::connect(&vigia, &QTimer::timeout, [&vigia] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *f = qobject_cast<TFrmAberturaCaixa *>(w);
                if (f && f->isVisible() && !f->EdtData->text().remove(QLatin1Char('/')).trimmed().isEmpty()) {
                    vigia.stop();
                    f->EdtSuprimento->setText(QStringLiteral("100"));
                    f->BtnOk->click();
                    return;
                }
            }
        });
        vigia.start();
        prompt.respondeSim(); // Deseja abrir o Caixa?
        prompt.respondeSim(); // Deseja Imprimir a Abertura de Caixa
        prompt.respondeSim(); // Confirma que foi feito a impressão?
        janela->L001Click();
    }
};

TEST_P(DiaDaLoja, TudoQueOProgramaMostraGuardaEImprimeEstaNoDiaDaNFCe)
{
    const CasoFusoLoja &c = GetParam();
    FusoDaMaquina maquina(c.tz);
    DeslocaRelogioPara(ProximoNoFuso(QLatin1String(c.fuso), QTime(21, 30)));
    Executa(c.timezone ? QStringLiteral("UPDATE PARAMETROS SET TIMEZONE = '%1'").arg(QLatin1String(c.timezone))
                       : QStringLiteral("UPDATE PARAMETROS SET TIMEZONE = NULL"));
    RespondeOProximoEnvio(sefaz);

    TFrmPadraoVidODo *janela = IniciaAdmin();
    ASSERT_NE(janela, nullptr) << Mensagens();
    EXPECT_EQ(qgetenv("TZ"), c.mudaZona ? ZonaPosixDoFuso(FusoEmSegundos(QLatin1String(c.fuso))) : QByteArray(c.tz));
    AbreCaixa(janela);
    ASSERT_GT(iIdCaixa, 0) << Mensagens();
    bool emitida = false;
    const int venda = Vende(emitida);
    ASSERT_TRUE(emitida) << Mensagens();

    // The NFC-e: 21:30 of the shop's day, in the shop's offset.
    const QString textoDhEmi = TextoDoElemento(Le(venda).xml, QStringLiteral("dhEmi"));
    ASSERT_TRUE(textoDhEmi.endsWith(QLatin1String(c.fuso))) << textoDhEmi.toStdString();
    const QDateTime dhEmi = QDateTime::fromString(textoDhEmi.left(19), Qt::ISODate);
    ASSERT_EQ(dhEmi.time().hour(), 21) << textoDhEmi.toStdString();
    const QDate dia = dhEmi.date();

    // The sale's own columns.
    const QString onde = QStringLiteral(" FROM VENDAS WHERE COD_VEN = %1").arg(venda);
    EXPECT_EQ(Valor(QStringLiteral("SELECT CAST(DATA_VEN AS VARCHAR(10))") + onde).toString(),
              dia.toString(Qt::ISODate));
    EXPECT_TRUE(PertoDe(RelogioDoBanco(Valor(QStringLiteral("SELECT CAST(DATA_HORA_VEN AS VARCHAR(24))") + onde)),
                        dhEmi, "DATA_HORA_VEN"));
    EXPECT_TRUE(PertoDe(QDateTime(dia, QTime::fromString(Valor(QStringLiteral("SELECT CAST(HORA AS VARCHAR(13))") + onde)
                                                             .toString()
                                                             .left(8),
                                                         QStringLiteral("HH:mm:ss"))),
                        dhEmi, "HORA"));
    // What the engine of this process reads as now.
    EXPECT_TRUE(PertoDe(RelogioDoBanco(Valor(QStringLiteral("SELECT CAST(CURRENT_TIMESTAMP AS VARCHAR(24)) "
                                                            "FROM RDB$DATABASE"))),
                        dhEmi, "CURRENT_TIMESTAMP"));

    // The status bar's date and clock.
    QTest::qWait(1100);
    EXPECT_EQ(janela->TextoStatus(4), dia.toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_TRUE(PertoDe(QDateTime(dia, QTime::fromString(janela->TextoStatus(5), QStringLiteral("HH:mm:ss"))), dhEmi,
                        "relógio da barra de status"));

    // The error log: its file's stamp and its line.
    ErrorLog &log = ExceptionGuard::errorLog();
    ASSERT_TRUE(log.write(QStringLiteral("Teste"), QStringLiteral("erro de teste")));
    const QString stamp = QFileInfo(log.currentFile()).completeBaseName().mid(QStringLiteral("LogErro_").size());
    EXPECT_TRUE(PertoDe(QDateTime::fromString(stamp, QStringLiteral("ddMMyyyyHHmmss")), dhEmi, "arquivo do log de erros"))
        << log.currentFile().toStdString();
    QFile arquivoLog(log.currentFile());
    ASSERT_TRUE(arquivoLog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromLatin1(arquivoLog.readAll()).contains(dia.toString(QStringLiteral("dd/MM/yyyy"))));
    // The connection log of this first start of the data folder (no FusoLoja
    // in it yet): named and written in the shop's clock from its first line.
    const QString logConexao = pdv::paths::mapPath(QStringLiteral("c:\\temp\\LogPDV\\LogErro_") + sArquivoLogConexao +
                                                   QStringLiteral(".txt"));
    EXPECT_TRUE(PertoDe(QDateTime::fromString(sArquivoLogConexao, QStringLiteral("ddMMyyyyHHmmss")), dhEmi,
                        "arquivo do log de conexão"))
        << logConexao.toStdString();
    QFile arquivoConexao(logConexao);
    ASSERT_TRUE(arquivoConexao.open(QIODevice::ReadOnly)) << logConexao.toStdString();
    const QStringList linhasConexao = QString::fromLatin1(arquivoConexao.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(linhasConexao.size(), 3);
    EXPECT_TRUE(linhasConexao[1].startsWith(dia.toString(QStringLiteral("dd/MM/yyyy")))) << linhasConexao[1].toStdString();
    // The operation log of the day the login happened.
    EXPECT_EQ(QFileInfo(CaminhoArquivoLogOperacao()).fileName(), NomeArquivoLogOperacao(dia));

    // Impressos/: the opening voucher and the DANFC-e, named by when they
    // were printed; the voucher says when the register was opened.
    const QStringList impressos = PdfsDaPasta(home.filePath(QStringLiteral("Impressos")));
    ASSERT_EQ(impressos.size(), 2) << Mensagens();
    for (const QString &pdf : impressos)
        EXPECT_TRUE(PertoDe(QDateTime::fromString(QFileInfo(pdf).fileName().left(15), QStringLiteral("yyyyMMdd-HHmmss")),
                            dhEmi, "nome do arquivo em Impressos"))
            << pdf.toStdString();
    if (danfe_teste::ferramentasPDF()) {
        const QString voucher = danfe_teste::textoPDF(impressos.first());
        const qsizetype emissao = voucher.indexOf(QStringLiteral("Emissao: "));
        ASSERT_GE(emissao, 0) << voucher.toStdString();
        EXPECT_TRUE(PertoDe(QDateTime::fromString(voucher.mid(emissao + 9, 19), QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                            dhEmi, "Emissao da abertura"))
            << voucher.toStdString();
    }

    // The NFC-e list opens on the shop's day, and the sale is in it.
    janela->GerenciarNFCe1->trigger();
    ASSERT_TRUE(frmGerenciarNFCe);
    EXPECT_EQ(frmGerenciarNFCe->edtNFCeDataFin->date(), dia);
    EXPECT_TRUE(SelecionaNaGerencia(janela, venda)) << Mensagens();

    // The shop's offset kept in VidOdo.ini: the next start reads the shop's
    // clock before it reaches the database (a start held up by the engine
    // logs its end meanwhile).
    EXPECT_EQ(LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QStringLiteral("FusoLoja")),
              QLatin1String(c.fuso));
    AplicaFusoDaLoja(QString());
    EXPECT_EQ(qgetenv("TZ"), QByteArray(c.tz));
    AplicaFusoGuardado();
    EXPECT_EQ(qgetenv("TZ"), c.mudaZona ? ZonaPosixDoFuso(FusoEmSegundos(QLatin1String(c.fuso))) : QByteArray(c.tz));
}

const CasoFusoLoja kCasos[] = {
    {"maquina_em_UTC", "UTC", nullptr, "-03:00", true},
    {"maquina_no_fuso_do_estado", "America/Sao_Paulo", nullptr, "-03:00", false},
    {"maquina_em_Toquio_fuso_da_loja", "Asia/Tokyo", "-04:00", "-04:00", true},
};

INSTANTIATE_TEST_SUITE_P(Fusos, DiaDaLoja, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<CasoFusoLoja> &i) { return std::string(i.param.nome); });

} // namespace
