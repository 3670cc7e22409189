/*
 * Turns configured printer names into installed ones and sends documents or raw bytes to them.
 * Logical names marked with "@@" are looked up per computer in the database, matched against the
 * installed printers and, if needed, asked of the user. Rendered documents go to a preview or to
 * the printer, while raw bytes pass through a map loaded from an ini file. Functions registered
 * through the Define calls replace the default steps, and failed output is reported by throwing
 * ErroImpressao.
 */
#include "core/Impressora.h"

#include "core/Estacao.h"
#include "core/Globais.h"
#include "core/Mensagens.h"
#include "core/UConfigImpressora.h"
#include "core/UDM.h"
#include "core/untFuncoes.h"
#include "platform/ini/IniFile.h"
#include "platform/print/Printers.h"
#include "platform/print/ReportPreview.h"

#include <QFileInfo>
#include <QLabel>

namespace {

// These replacements start empty, and an empty one means the built-in behaviour. Registering an
// empty function restores the default.
ListaImpressorasFn g_lista;
NomeComputadorFn g_computador;
ConfiguraImpressoraFn g_configura;
FormatoImpressaoFn g_formato;
SaidaDocumentoFn g_saida;
std::function<QString()> g_impressoraNFCe;

QString ConfiguraPelaJanela(const QString &sLogica, const QString &sComputador)
{
    frmConfigImpressoras = new TfrmConfigImpressoras();
    frmConfigImpressoras->lblNomeImpressora->setText(sLogica.toUpper());
    frmConfigImpressoras->lblNomeComputador->setText(sComputador.toUpper());
    frmConfigImpressoras->sCaminhoImpressora.clear();
    frmConfigImpressoras->exec();
    // The window pointer may be null once exec() returns, which counts as no choice. The delete
    // below is harmless in that case.
    const QString escolhida = frmConfigImpressoras ? frmConfigImpressoras->sCaminhoImpressora : QString();
    delete frmConfigImpressoras.data();
    frmConfigImpressoras = nullptr;
    return escolhida;
}

void FormatoPelaJanela(int iLargura)
{
    // The window frees itself when it closes.
    frmSelecionaFormatoImpressaoA4Bobina = new TfrmSelecionaFormatoImpressaoA4Bobina();
    frmSelecionaFormatoImpressaoA4Bobina->resize(iLargura, frmSelecionaFormatoImpressaoA4Bobina->height());
    frmSelecionaFormatoImpressaoA4Bobina->exec();
}

} // namespace

// The message is stored as UTF-8, so readers of what() must decode it with QString::fromUtf8 to
// keep the accents.
ErroImpressao::ErroImpressao(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}

void DefineListaImpressoras(ListaImpressorasFn fn) { g_lista = std::move(fn); }
void DefineNomeComputadorImpressoras(NomeComputadorFn fn) { g_computador = std::move(fn); }
void DefineConfiguraImpressora(ConfiguraImpressoraFn fn) { g_configura = std::move(fn); }
void DefineFormatoImpressao(FormatoImpressaoFn fn) { g_formato = std::move(fn); }
void DefineSaidaDocumento(SaidaDocumentoFn fn) { g_saida = std::move(fn); }

QStringList ImpressorasInstaladas() { return g_lista ? g_lista() : pdv::print::printerNames(); }

QString NomeComputadorImpressoras()
{
    // Trimmed and upper-cased because the result is compared with the COMPUTADOR column as a
    // lookup key.
    return (g_computador ? g_computador() : RetornaNomeComputador()).trimmed().toUpper();
}

QString NomeBaseImpressora(const QString &sNome)
{
    const QString maiusculo = sNome.toUpper();
    // Remote sessions write the suffix as "(REDIRECIONADA 7)" or as
    // "(... REDIRECIONADA)"; either way the bracket starts the suffix.
    const int abre = maiusculo.indexOf(QLatin1Char('('));
    // "Laser (Redirecionada 7)" becomes "LASER", while "Laser (Copy)" keeps its bracket and
    // becomes "LASER (COPY)". The cut is made at the first bracket of the name.
    if (abre >= 0 && maiusculo.indexOf(QLatin1String("REDIRECIONADA"), abre) > abre)
        return maiusculo.left(abre).trimmed();
    // Windows compared names without case; CUPS queues have their own
    // spelling, so blanks around the name do not count either.
    return maiusculo.trimmed();
}

QString RetornaCaminhoImpressora(const QString &sImpressora, bool bPerguntar)
{
    // A name without the marker is already a real printer or path and is returned untouched, even
    // when empty.
    if (!sImpressora.toUpper().contains(QLatin1String("@@")))
        return sImpressora;

    // Drops the two marker characters, so "@@cozinha" is looked up as "COZINHA". The marker has to
    // stand at the start for this cut to be right.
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
        // The result takes the installed spelling, not the configured one, because a session
        // suffix can change: a stored "Laser (Redirecionada 7)" still finds "Laser (Redirecionada
        // 12)". The loop does not stop at a match, so the last of several wins.
        for (const QString &instalada : ImpressorasInstaladas()) {
            if (NomeBaseImpressora(instalada) == base)
                sResultado = instalada;
        }
        if (sResultado.isEmpty())
            MensagemAtencao(QStringLiteral("Impressora [") + sConfigurada + QStringLiteral("] não localizada"));
    }

    // Reached both when nothing is configured and when the configured printer is not installed.
    // Without bPerguntar the caller gets an empty string and must handle it.
    if (sResultado.isEmpty() && bPerguntar) {
        sResultado = g_configura ? g_configura(sLogica, sComputador) : ConfiguraPelaJanela(sLogica, sComputador);
        if (sResultado.isEmpty())
            MensagemAtencao(QStringLiteral("Impressora não encontrada"));
    }
    return sResultado;
}

void DefineImpressoraNFCe(std::function<QString()> fn) { g_impressoraNFCe = std::move(fn); }

QString ImpressoraNFCe()
{
    // A registered function answers alone, without touching the database or asking the user.
    if (g_impressoraNFCe)
        return g_impressoraNFCe();
    if (!DM)
        return QString();
    const QString sConfigurada =
        DM->RetornaStringTabela(QStringLiteral("NFCE_IMPRESSORA"), QStringLiteral("CAIXA"), QStringLiteral("COD_CAI"),
                                iCodCaixa, {{QStringLiteral("COD_EMP"), iCodEmpresa}});
    // A logical name that cannot be resolved opens the printer choice here. A blank setting has no
    // marker and comes back empty without a question.
    return RetornaCaminhoImpressora(sConfigurada.trimmed(), true);
}

QString ImpressoraPadrao() { return pdv::print::defaultPrinterName().left(256); }

void EscolheFormatoImpressao(int iLargura)
{
    if (g_formato)
        g_formato(iLargura);
    else
        FormatoPelaJanela(iLargura);
}

// ---------------------------------------------------------------- raw map

pdv::print::PrinterMap &MapaImpressoras()
{
    // Created on first use and shared by every caller, so entries loaded by CarregaMapaImpressoras
    // are the ones EnviaBytesImpressora resolves with.
    static pdv::print::PrinterMap mapa;
    return mapa;
}

void CarregaMapaImpressoras()
{
    pdv::print::PrinterMap &mapa = MapaImpressoras();
    // Cleared before the file is checked, so a reload with the ini file gone leaves an empty map
    // rather than old entries.
    mapa.clear();
    const QString caminho = CaminhoArquivoIni(QStringLiteral("derereririv.ini"));
    if (!QFileInfo::exists(caminho))
        return;
    const pdv::ini::IniFile ini(caminho);
    const QString secao = QStringLiteral("Impressoras");
    for (const QString &chave : ini.keys(secao)) {
        // A key with a blank destination is skipped and gets no entry in the map.
        const QString destino = ini.value(secao, chave).trimmed();
        if (!destino.isEmpty())
            mapa.set(chave, destino);
    }
}

// ---------------------------------------------------------------- output

void EnviaDocumento(const pdv::print::RenderedDocument &documento, const SaidaImpressao &saida)
{
    // A registered output takes the document with the request as received, before the printer
    // lookup and the copy limit below.
    if (g_saida) {
        g_saida(documento, saida);
        return;
    }
    pdv::print::PrintOptions opcoes;
    // An empty name stays empty, leaving the printer unspecified in the options.
    opcoes.printerName = saida.impressora.isEmpty() ? QString() : pdv::print::findPrinter(saida.impressora);
    if (!saida.impressora.isEmpty() && opcoes.printerName.isEmpty())
        opcoes.printerName = saida.impressora; // printDocument reports the missing printer
    opcoes.showDialog = saida.dialogo;
    // Zero or negative copies become 1.
    opcoes.copies = qMax(1, saida.copias);
    opcoes.documentName = saida.titulo;
    if (saida.visualizar) {
        // Only a positive zoom needs a preview built here, as a percentage; otherwise showPreview
        // opens with its own zoom. Neither preview path throws ErroImpressao from this function.
        if (saida.zoom > 0) {
            pdv::print::ReportPreview preview(documento);
            preview.setPrintOptions(opcoes);
            preview.setZoom(pdv::print::ReportPreview::Zoom::Percent, saida.zoom);
            preview.exec();
            return;
        }
        pdv::print::showPreview(documento, opcoes);
        return;
    }
    QString erro;
    if (!pdv::print::printDocument(documento, opcoes, &erro))
        throw ErroImpressao(erro);
}

void EnviaBytesImpressora(const QString &sImpressora, const QByteArray &bytes)
{
    // The name goes through the map first, so an ini entry can send the bytes to another
    // destination without a change in the caller. A failed send throws, and callers for whom it is
    // not fatal must catch it, as AbreGaveta does.
    const pdv::print::RawDestination destino = MapaImpressoras().resolve(sImpressora);
    QString erro;
    if (!pdv::print::sendRaw(destino, bytes, &erro))
        throw ErroImpressao(erro);
}
