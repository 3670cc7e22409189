#include "core/data/Impressora.h"

#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/ini/IniFile.h"
#include "platform/paths/AppPaths.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/print/Printers.h"
#include "platform/print/ReportPreview.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

ListaImpressorasFn g_lista;
NomeComputadorFn g_computador;
ConfiguraImpressoraFn g_configura;
FormatoImpressaoFn g_formato;
SaidaDocumentoFn g_saida;
std::function<QString()> g_impressoraNFCe;

// The screens' set-up and format windows, used where no replacement is set.
ConfiguraImpressoraFn g_janelaConfigura;
FormatoImpressaoFn g_janelaFormato;

} // namespace

ErroImpressao::ErroImpressao(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}

void DefineListaImpressoras(ListaImpressorasFn fn) { g_lista = std::move(fn); }
void DefineNomeComputadorImpressoras(NomeComputadorFn fn) { g_computador = std::move(fn); }
void DefineConfiguraImpressora(ConfiguraImpressoraFn fn) { g_configura = std::move(fn); }
void DefineFormatoImpressao(FormatoImpressaoFn fn) { g_formato = std::move(fn); }
void DefineJanelasImpressora(ConfiguraImpressoraFn configura, FormatoImpressaoFn formato)
{
    g_janelaConfigura = std::move(configura);
    g_janelaFormato = std::move(formato);
}
void DefineSaidaDocumento(SaidaDocumentoFn fn) { g_saida = std::move(fn); }

QString NomeComputadorImpressoras()
{
    return (g_computador ? g_computador() : RetornaNomeComputador()).trimmed().toUpper();
}

QString NomeBaseImpressora(const QString &sNome)
{
    const QString maiusculo = sNome.toUpper();
    // Remote sessions write the suffix as "(REDIRECIONADA 7)" or as
    // "(... REDIRECIONADA)"; either way the bracket starts the suffix.
    const int abre = maiusculo.indexOf(QLatin1Char('('));
    if (abre >= 0 && maiusculo.indexOf(QLatin1String("REDIRECIONADA"), abre) > abre)
        return maiusculo.left(abre).trimmed();
    // Windows compared names without case; CUPS queues have their own
    // spelling, so blanks around the name do not count either.
    return maiusculo.trimmed();
}

QString RetornaCaminhoImpressora(const QString &sImpressora, bool bPerguntar)
{
    if (!sImpressora.toUpper().contains(QLatin1String("@@")))
        return sImpressora;

    const QString sLogica = sImpressora.mid(2, 100).toUpper();
    const QString sComputador = NomeComputadorImpressoras();

    QString sConfigurada;
    if (DM) {
        ReiniciaTransacao(DM->IBTRConsultaDM);
        pdv::db::Query &q = DM->IBSConsultaDM;
        q.close();
        q.setSQL(QStringLiteral("select CAMINHO_IMPRESSORA from CONFIG_IMPRESSORAS\n"
                                "WHERE COMPUTADOR = :COMPUTADOR\n"
                                "AND IMPRESSORA = :IMPRESSORA"));
        q.paramByName(QStringLiteral("COMPUTADOR")).setString(sComputador);
        q.paramByName(QStringLiteral("IMPRESSORA")).setString(sLogica);
        q.open();
        if (!q.isEmpty())
            sConfigurada = q.fieldByName(QStringLiteral("CAMINHO_IMPRESSORA")).asString();
        q.close();
    }

    QString sResultado;
    if (!sConfigurada.trimmed().isEmpty()) {
        const QString base = NomeBaseImpressora(sConfigurada);
        for (const QString &instalada : ImpressorasInstaladas()) {
            if (NomeBaseImpressora(instalada) == base)
                sResultado = instalada;
        }
        // Said where the operator is asked for another; a print that only
        // looks for a default says its own error.
        if (sResultado.isEmpty() && bPerguntar)
            MensagemAtencao(QStringLiteral("Impressora [") + sConfigurada + QStringLiteral("] não localizada"));
    }

    if (sResultado.isEmpty() && bPerguntar) {
        if (g_configura)
            sResultado = g_configura(sLogica, sComputador);
        else if (g_janelaConfigura)
            sResultado = g_janelaConfigura(sLogica, sComputador);
        if (sResultado.isEmpty())
            MensagemAtencao(QStringLiteral("Impressora não encontrada"));
    }
    return sResultado;
}

void DefineImpressoraNFCe(std::function<QString()> fn) { g_impressoraNFCe = std::move(fn); }

namespace {

QString ImpressoraRecibos(bool bPerguntar)
{
    if (g_impressoraNFCe)
        return g_impressoraNFCe();
    if (!DM)
        return QString();
    const QString sConfigurada =
        DM->RetornaStringTabela(QStringLiteral("NFCE_IMPRESSORA"), QStringLiteral("CAIXA"), QStringLiteral("COD_CAI"),
                                iCodCaixa, {{QStringLiteral("COD_EMP"), iCodEmpresa}});
    return RetornaCaminhoImpressora(sConfigurada.trimmed(), bPerguntar);
}

} // namespace

QString ImpressoraNFCe() { return ImpressoraRecibos(true); }

QString ImpressoraPadrao()
{
    const QString sistema = pdv::print::defaultPrinterName();
    if (!sistema.isEmpty())
        return sistema.left(256);
    // A station without a printer of the system (the demo, a PC whose only
    // printer is the receipt printer) prints on the register's receipt
    // printer, when it takes pages.
    try {
        const QString recibos = ImpressoraRecibos(false).trimmed();
        if (!recibos.isEmpty() && (!PastaImpressoraPDF(recibos).isEmpty() || !pdv::print::findPrinter(recibos).isEmpty()))
            return recibos.left(256);
    } catch (const std::exception &) {
        // No register row to read: no default printer.
    }
    return QString();
}

void EscolheFormatoImpressao(int iLargura)
{
    if (g_formato)
        g_formato(iLargura);
    else if (g_janelaFormato)
        g_janelaFormato(iLargura);
}

// ---------------------------------------------------------------- raw map

pdv::print::PrinterMap &MapaImpressoras()
{
    static pdv::print::PrinterMap mapa;
    return mapa;
}

namespace {

// Printers that write each document as a PDF file into a folder, by the
// printer's name as PrinterMap keys it: the name as the INI file writes it
// and the folder.
struct ImpressoraArquivoPDF {
    QString nome, pasta;
};
QMap<QString, ImpressoraArquivoPDF> &PastasPDF()
{
    static QMap<QString, ImpressoraArquivoPDF> pastas;
    return pastas;
}

QString ChaveImpressora(const QString &sImpressora)
{
    QString nome = sImpressora.trimmed();
    if (nome.startsWith(QLatin1String("\\\\")) || nome.startsWith(QLatin1String("//")))
        nome = nome.mid(std::max(nome.lastIndexOf(QLatin1Char('\\')), nome.lastIndexOf(QLatin1Char('/'))) + 1);
    return nome.toUpper();
}

// The folder of a "pdf:" destination: a Windows path through the path map,
// a relative one inside the program folder (the data folder).
QString PastaDestinoPDF(const QString &destino)
{
    const QString pasta = destino.mid(4).trimmed();
    if (pasta.isEmpty())
        return QString();
    if (pasta.size() > 1 && pasta.at(1) == QLatin1Char(':'))
        return pdv::paths::mapPath(pasta);
    if (QDir::isAbsolutePath(pasta))
        return QDir::cleanPath(pasta);
    const QString programa = PastaProgramaIni().isEmpty() ? AppPaths::programFolder() : PastaProgramaIni();
    return QDir::cleanPath(programa + QLatin1Char('/') + pasta);
}

// A file name of its own for each document: when it was printed and what it is.
QString ArquivoPDF(const QString &pasta, const QString &titulo)
{
    QString nome = titulo.simplified();
    nome.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._ -]+")), QStringLiteral("_"));
    nome = nome.left(60).trimmed();
    if (nome.isEmpty())
        nome = QStringLiteral("documento");
    const QString base = QDir(pasta).filePath(
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) + QLatin1Char(' ') + nome);
    QString arquivo = base + QStringLiteral(".pdf");
    for (int n = 2; QFileInfo::exists(arquivo); ++n)
        arquivo = base + QStringLiteral(" (%1).pdf").arg(n);
    return arquivo;
}

} // namespace

QString PastaImpressoraPDF(const QString &sImpressora)
{
    return sImpressora.trimmed().isEmpty() ? QString() : PastasPDF().value(ChaveImpressora(sImpressora)).pasta;
}

QStringList ImpressorasInstaladas()
{
    QStringList nomes = g_lista ? g_lista() : pdv::print::printerNames();
    // The station's PDF printers take pages like the system's printers.
    for (const ImpressoraArquivoPDF &pdf : PastasPDF()) {
        bool presente = false;
        for (const QString &n : nomes)
            presente = presente || NomeBaseImpressora(n) == NomeBaseImpressora(pdf.nome);
        if (!presente)
            nomes << pdf.nome;
    }
    return nomes;
}

void CarregaMapaImpressoras()
{
    pdv::print::PrinterMap &mapa = MapaImpressoras();
    mapa.clear();
    PastasPDF().clear();
    const QString caminho = CaminhoArquivoIni(QStringLiteral("derereririv.ini"));
    if (!QFileInfo::exists(caminho))
        return;
    const pdv::ini::IniFile ini(caminho);
    const QString secao = QStringLiteral("Impressoras");
    for (const QString &chave : ini.keys(secao)) {
        const QString destino = ini.value(secao, chave).trimmed();
        if (destino.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive)) {
            // Laid-out pages, not raw bytes: kept out of the raw map, so
            // text receipts reach it as pages too.
            const QString pasta = PastaDestinoPDF(destino);
            if (!pasta.isEmpty())
                PastasPDF().insert(ChaveImpressora(chave), {chave.trimmed(), pasta});
        } else if (!destino.isEmpty()) {
            mapa.set(chave, destino);
        }
    }
}

// ---------------------------------------------------------------- output

void EnviaDocumento(const pdv::print::RenderedDocument &documento, const SaidaImpressao &saida)
{
    if (g_saida) {
        g_saida(documento, saida);
        return;
    }
    if (saida.visualizar) {
        pdv::print::ReportPreview preview(documento);
        // The preview's print button sends the pages where this print would
        // have gone, without a dialog.
        SaidaImpressao impressao = saida;
        impressao.visualizar = false;
        impressao.dialogo = false;
        preview.setPrintHandler([&documento, impressao](QString *erro) {
            try {
                EnviaDocumento(documento, impressao);
                return true;
            } catch (const ErroImpressao &e) {
                if (erro)
                    *erro = e.mensagem();
                MensagemAtencao(QStringLiteral("Erro ao imprimir\r") + e.mensagem());
                return false;
            }
        });
        if (saida.zoom > 0)
            preview.setZoom(pdv::print::ReportPreview::Zoom::Percent, saida.zoom);
        else
            preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
        preview.exec();
        return;
    }
    // No printer named: the station's default one.
    const QString impressora = saida.impressora.trimmed().isEmpty() ? ImpressoraPadrao() : saida.impressora;
    // A PDF printer has no set-up to show: the file is written.
    const QString pastaPDF = PastaImpressoraPDF(impressora);
    if (!pastaPDF.isEmpty()) {
        QString erro;
        pdv::print::PdfOptions pdf;
        pdf.title = saida.titulo;
        pdf.creator = QStringLiteral("PDV-NFCE ZelkorSoft");
        if (!pdv::print::exportPdf(documento, ArquivoPDF(pastaPDF, saida.titulo), pdf, &erro))
            throw ErroImpressao(QStringLiteral("Impressora %1 (PDF em %2): %3")
                                    .arg(impressora.trimmed(), QDir::toNativeSeparators(pastaPDF), erro));
        return;
    }
    pdv::print::PrintOptions opcoes;
    opcoes.printerName = impressora.isEmpty() ? QString() : pdv::print::findPrinter(impressora);
    if (!impressora.isEmpty() && opcoes.printerName.isEmpty())
        opcoes.printerName = impressora; // printDocument reports the missing printer
    opcoes.showDialog = saida.dialogo;
    opcoes.copies = qMax(1, saida.copias);
    opcoes.documentName = saida.titulo;
    QString erro;
    if (!pdv::print::printDocument(documento, opcoes, &erro))
        throw ErroImpressao(erro);
}

void EnviaBytesImpressora(const QString &sImpressora, const QByteArray &bytes)
{
    // A PDF printer has no drawer to open and takes no raw bytes.
    if (!PastaImpressoraPDF(sImpressora).isEmpty())
        return;
    const pdv::print::RawDestination destino = MapaImpressoras().resolve(sImpressora);
    QString erro;
    if (!pdv::print::sendRaw(destino, bytes, &erro))
        throw ErroImpressao(erro);
}
