/*
 * Brings support files and IBPT tables into the local folders, and starts the configured support
 * programs and web links. Downloading, starting programs and opening links go through replaceable
 * function objects held at file level; the last two fall back to the platform layer when empty,
 * while a download without its window simply answers false. The table refresh asks for the
 * version, downloads the zip named after it, unpacks it into a staging folder and then swaps the
 * tables, first in the main folder and then in the second one if that exists. Most failures end in
 * a message to the user or an empty result, but a table that cannot be deleted raises through to
 * the caller.
 */
#include "core/routines/Download.h"

#include "core/routines/ConfigRemota.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/net/NetError.h"
#include "platform/net/Zip.h"
#include "platform/os/Launcher.h"
#include "platform/paths/WindowsPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace {

ExecutorComando g_executor;
AbridorLink g_abridor;
JanelaDownloadFn g_janelaDownload;

// NetError carries its text as a QString, so it is taken directly; other exceptions only offer the
// bytes of what().
QString TextoErro(const std::exception &e)
{
    if (const auto *n = dynamic_cast<const pdv::net::NetError *>(&e))
        return n->message();
    return QString::fromLocal8Bit(e.what());
}

bool TerminaEmZip(const QString &nome)
{
    // Only the last three letters are compared, whatever their case and without the dot: "a.Zip"
    // gives "ZIP" and passes.
    return nome.right(3).toUpper() == QLatin1String("ZIP");
}

// Deletes every Tabela*.csv of the folder; raises when one cannot go.
void ApagaTabelas(const QString &pasta)
{
    const QDir dir(pasta);
    for (const QString &nome : dir.entryList({QStringLiteral("Tabela*.csv")}, QDir::Files)) {
        const QString caminho = dir.filePath(nome);
        if (!QFile::remove(caminho))
            throw std::runtime_error(
                (QStringLiteral("Erro ao apagar: ") + QDir::toNativeSeparators(caminho)).toStdString());
    }
}

// Unzips the IBPT archive aside and swaps the tables in only when it holds
// at least one table.
void SubstituiTabelas(const QString &arquivo, const QString &pasta, bool bApagarZip)
{
    // The staging folder lies inside the target folder, so the later renames stay on one volume
    // and need no copying. Leftovers of an interrupted run are removed first, or old tables could
    // be taken for new ones.
    const QString preparo = QDir(pasta).filePath(QStringLiteral(".ibpt-novo"));
    QDir(preparo).removeRecursively();
    try {
        pdv::net::extractZip(arquivo, preparo, false);
    } catch (const std::exception &e) {
        QDir(preparo).removeRecursively();
        MensagemAtencao(QStringLiteral("Não foi possivel atualizar o ") + QLatin1Char('\r') + QFileInfo(arquivo).fileName()
                        + QLatin1Char('\r') + TextoErro(e));
        // Nothing in the target folder has been touched up to here, so returning keeps the current
        // tables in use. The same holds for the archive without tables below.
        return;
    }
    const QDir novo(preparo);
    const QStringList tabelas = novo.entryList({QStringLiteral("Tabela*.csv")}, QDir::Files);
    if (tabelas.isEmpty()) {
        QDir(preparo).removeRecursively();
        MensagemAtencao(QStringLiteral("Não foi possivel atualizar o ") + QLatin1Char('\r') + QFileInfo(arquivo).fileName()
                        + QLatin1Char('\r') + QStringLiteral("O arquivo não contém tabelas do IBPT."));
        return;
    }
    // Old tables go before the new ones arrive because their names may differ between versions; a
    // leftover would otherwise stay beside the new set. If one cannot be deleted, the staging
    // folder is cleared and the exception goes on to the caller.
    try {
        ApagaTabelas(pasta);
    } catch (...) {
        QDir(preparo).removeRecursively();
        throw;
    }
    // Moves every top-level file of the archive, not only the tables. QFile::rename does not
    // overwrite, so a file of the same name has to be removed first.
    for (const QString &nome : novo.entryList(QDir::Files)) {
        const QString alvo = QDir(pasta).filePath(nome);
        QFile::remove(alvo);
        QFile::rename(novo.filePath(nome), alvo);
    }
    QDir(preparo).removeRecursively();
    if (bApagarZip)
        QFile::remove(arquivo);
}

// The key alternativa is read only when chave holds no command; the message for a missing command
// still names chave.
void ExecutaSuporte(const QString &chave, const QString &alternativa = QString())
{
    const QString ini = QStringLiteral("VidOdo.ini");
    const QString secao = QStringLiteral("Suporte");
    QString comando = LeValorIni(ini, secao, chave).trimmed();
    if (comando.isEmpty() && !alternativa.isEmpty())
        comando = LeValorIni(ini, secao, alternativa).trimmed();
    if (comando.isEmpty()) {
        MensagemAtencao(QStringLiteral("Nenhum programa de suporte remoto configurado.\r"
                                       "Informe o comando em VidOdo.ini, seção [Suporte], chave %1.")
                            .arg(chave));
        return;
    }
    // Splits the line into program and arguments, with double quotes keeping a path with spaces
    // together: "c:\my dir\x.exe" -a gives the program and one argument. An empty result leaves
    // iniciado false and so ends in the failure message.
    QStringList partes = QProcess::splitCommand(comando);
    bool iniciado = false;
    QString erro;
    if (!partes.isEmpty()) {
        const QString programa = partes.takeFirst();
        // Only startDetached receives erro; with an installed executor it stays empty and the
        // message shows the command alone.
        iniciado = g_executor ? g_executor(programa, partes) : pdv::os::startDetached(programa, partes, &erro);
    }
    if (!iniciado)
        MensagemAtencao(QStringLiteral("Não foi possível iniciar o programa de suporte:\r") + comando +
                        (erro.isEmpty() ? QString() : QLatin1Char('\r') + erro));
}

} // namespace

QString PastaZelkorSoft()
{
    return pdv::paths::mapPath(QStringLiteral("c:\\ZelkorSoft"));
}

QString PastaZelkorPaf()
{
    return pdv::paths::mapPath(QStringLiteral("c:\\ZelkorPaf"));
}

void DefineExecutorComandos(ExecutorComando executor)
{
    g_executor = std::move(executor);
}

void DefineAbridorLinks(AbridorLink abridor)
{
    g_abridor = std::move(abridor);
}

bool BaixaArquivo(QString sPasta, const QString &sArquivo, bool bDescompactar, bool bManterPastas)
{
    if (sPasta.trimmed().isEmpty())
        sPasta = QStringLiteral("c:\\Tavond\\");
    // The folder is passed on in its Windows form, not run through mapPath. The && also makes a
    // missing window answer false instead of calling an empty function, which would throw.
    return g_janelaDownload && g_janelaDownload(sPasta, sArquivo, bDescompactar, bManterPastas);
}

void DefineJanelaDownload(JanelaDownloadFn fn)
{
    g_janelaDownload = std::move(fn);
}

std::optional<QStringList> DescompactaArquivo(const QString &sPasta, const QString &sArquivo, bool bApagarZip)
{
    if (!TerminaEmZip(sArquivo))
        return std::nullopt;
    const QString pasta = pdv::paths::mapPath(sPasta);
    // A colon marks a drive path such as "c:\x\a.zip", which QDir does not see as absolute on
    // every platform, so it is tested separately. A bare "a.zip" is looked up inside the mapped
    // folder.
    const QString arquivo = (sArquivo.contains(QLatin1Char(':')) || QDir::isAbsolutePath(sArquivo))
        ? pdv::paths::mapPath(sArquivo)
        : QDir(pasta).filePath(sArquivo);
    try {
        QDir().mkpath(pasta);
        QStringList nomes = pdv::net::extractZip(arquivo, pasta, true);
        // Reached only after extraction succeeded, since a failure jumps to the handler; a bad
        // archive therefore stays on disk.
        if (bApagarZip)
            QFile::remove(arquivo);
        return nomes;
    } catch (const std::exception &e) {
        if (iCodUsuario == 1)
            MensagemAtencao(QStringLiteral("Não foi possivel atualizar o ") + sArquivo + QLatin1Char('\r') + TextoErro(e));
        return std::nullopt;
    }
}

void AtualizaTabelaIBPT()
{
    if (!VerificaInternet())
        return;
    const QString versao = RetornaVersaoIBPT();
    const QString nomeZip = QStringLiteral("TabelaIBPT") + versao + QStringLiteral(".zip");
    const QString soft = PastaZelkorSoft();
    const QString arquivo = QDir(soft).filePath(nomeZip);

    // Downloaded without unzipping: the tables are swapped only after the
    // new archive proved complete.
    if (BaixaArquivo(QStringLiteral("c:\\ZelkorSoft"), nomeZip, false, false))
        SubstituiTabelas(arquivo, soft, false);
    if (!QFile::exists(QDir(soft).filePath(QStringLiteral("E1_Tef01.dll"))))
        BaixaArquivo(QStringLiteral("c:\\ZelkorSoft"), QStringLiteral("E1_Tef01.zip"), true, false);

    const QString paf = PastaZelkorPaf();
    if (QFileInfo(paf).isDir()) {
        // The test is for the file on disk, not for the result of the download, so a zip of this
        // version left from an earlier run serves as well. This last use of the archive deletes
        // it; without the second folder it stays.
        if (QFile::exists(arquivo))
            SubstituiTabelas(arquivo, paf, true);
        if (!QFile::exists(QDir(paf).filePath(QStringLiteral("E1_Tef01.dll"))))
            BaixaArquivo(QStringLiteral("c:\\ZelkorPaf"), QStringLiteral("E1_Tef01.zip"), true, false);
    }
}

void AbreSuporteRemoto()
{
    ExecutaSuporte(QStringLiteral("SuporteRemoto"));
}

void AbreTeamViewer()
{
    ExecutaSuporte(QStringLiteral("TeamViewer"), QStringLiteral("SuporteRemoto"));
}

void AbreAcessoRemoto()
{
    ExecutaSuporte(QStringLiteral("SuporteRemoto"));
}

void AbreAnyDesk()
{
    ExecutaSuporte(QStringLiteral("AnyDesk"));
}

QUrl PreparaLink(const QString &endereco)
{
    QString texto = endereco.trimmed();
    // Text without a leading HTTP or FTP gets the prefix before parsing; otherwise QUrl would read
    // "host/Docs" as a relative path and leave the host empty.
    if (!texto.startsWith(QLatin1String("HTTP"), Qt::CaseInsensitive)
        && !texto.startsWith(QLatin1String("FTP"), Qt::CaseInsensitive))
        texto = QStringLiteral("http://") + texto;
    QUrl url(texto);
    // Only the host is rewritten: paths and queries may be case-sensitive.
    QString host = url.host().toLower();
    // This replacement is case-sensitive and relies on the host having been lower-cased just
    // before.
    host.replace(QLatin1String("pradvine"), QLatin1String("zelkor"));
    url.setHost(host);
    url.setScheme(url.scheme().toLower());
    return url;
}

void AbreLink(const QString &endereco)
{
    if (RetornaNomeComputador().contains(QLatin1String("TS_"))) {
        MensagemAtencao(QStringLiteral("Esta função esta desativada para a função de sistema remoto"));
        return;
    }
    const QUrl url = PreparaLink(endereco);
    QString erro;
    if (g_abridor)
        g_abridor(url);
    else if (!pdv::os::openUrl(url, &erro))
        MensagemAtencao(QStringLiteral("Não foi possível abrir o endereço:\r") + url.toString() + QLatin1Char('\r') + erro);
}
