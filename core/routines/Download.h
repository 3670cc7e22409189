#pragma once
// Downloads from the maker's server through the download window, unzipping,
// the IBPT table refresh, the remote-support launchers and web links.
//
// The download server is VidOdo.ini [Servicos] ServidorDownload. The support
// programs are command lines in VidOdo.ini [Suporte] (SuporteRemoto,
// TeamViewer, AnyDesk): nothing downloaded is ever run.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

// Downloads sArquivo (a name on the download server, or a full address) into
// sPasta (c:\Tavond\ when empty) through the download window, unzipping a
// .zip when bDescompactar; true when the download finished.
bool BaixaArquivo(QString sPasta, const QString &sArquivo, bool bDescompactar, bool bManterPastas);

// The download window BaixaArquivo opens, installed by the screens
// (InstalaJanelasNucleo): it gets the folder (already defaulted), the file
// and the two switches, and answers whether the download finished. Without
// one nothing is downloaded.
using JanelaDownloadFn = std::function<bool(const QString &sPasta, const QString &sArquivo, bool bDescompactar,
                                            bool bManterPastas)>;
void DefineJanelaDownload(JanelaDownloadFn fn);

// Unzips sArquivo (a full path, or a name inside sPasta) into sPasta keeping
// the stored folders; the stored names, or nothing when the name does not
// end in "zip" or the archive could not be unzipped (then only user 1 is
// told why).
std::optional<QStringList> DescompactaArquivo(const QString &sPasta, const QString &sArquivo, bool bApagarZip);

// Refreshes the IBPT tables in c:\ZelkorSoft (and c:\ZelkorPaf when it
// exists). The tables in use are replaced only by a complete new set: a
// failed download or a bad archive leaves them as they were. A table that
// cannot be deleted raises "Erro ao apagar: " + path.
void AtualizaTabelaIBPT();

// Remote-support launchers: run the command configured for them, or say
// that none is configured.
void AbreSuporteRemoto();
void AbreTeamViewer();
void AbreAcessoRemoto();
void AbreAnyDesk();

// Opens a web address in the browser ("http://" added when it has no
// scheme); refused on a remote-session station (name with "TS_").
void AbreLink(const QString &endereco);
// The address AbreLink opens for a given text.
QUrl PreparaLink(const QString &endereco);

// Local folders of the support files (c:\ZelkorSoft, c:\ZelkorPaf).
QString PastaZelkorSoft();
QString PastaZelkorPaf();

// How programs and links are started (tests replace them).
using ExecutorComando = std::function<bool(const QString &programa, const QStringList &argumentos)>;
using AbridorLink = std::function<bool(const QUrl &url)>;
void DefineExecutorComandos(ExecutorComando executor); // empty: pdv::os::startDetached
void DefineAbridorLinks(AbridorLink abridor);          // empty: pdv::os::openUrl (xdg-open)
