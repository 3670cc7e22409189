// INI access of the shared routine library: one name resolver for reads and
// writes, the per-user copies of the main settings files and the write-back
// of missing keys.

#include "core/routines/untFuncoes.h"

#include "core/routines/Mensagens.h"

#include "platform/ini/IniFile.h"
#include "platform/paths/AppPaths.h"
#include "platform/paths/WindowsPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <pwd.h>
#include <unistd.h>

namespace {

// Turns the INI file names callers pass, often Windows-style, into paths on this machine, and
// reads and writes single keys there. Resolve is the shared step: it splits the folder off, maps
// it, normalises the name and may switch to a personal copy made from a backup, so even a plain
// path query can create a file. LeValorIni and GravaValorIni both go through it and therefore
// reach the same file for the same name. The program folder is looked up on first use and then
// kept, and a user name set from outside takes precedence over the system's.
QString sPastaPrograma;
QString sUsuarioDefinido;

// Looks the folder up only while the cached value is empty, so one answer serves until
// ReiniciaPastaProgramaIni clears it.
void FixaPastaPrograma()
{
    if (sPastaPrograma.isEmpty())
        sPastaPrograma = AppPaths::programFolder();
}

// The spelling used on disk for the names callers write in several cases.
QString NomeCanonico(const QString &nome)
{
    // Linux file names are case-sensitive, so a name typed as "VIDODO.INI" must become
    // "VidOdo.ini" to meet the same file as other callers. LeValorIni also compares against these
    // spellings exactly.
    static const char *const conhecidos[] = {"VidOdo.ini", "Paf_Ecf.ini", "derereririv.ini", "ip.ini",
                                             "ZelkorSoftVersao.ini"};
    for (const char *c : conhecidos)
        if (nome.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
            return QLatin1String(c);
    // Unknown names keep the caller's case; resolveCaseInsensitive gets them as written.
    return nome;
}

// Carries both views of one resolution: the folder in the caller's own notation, for
// ResolveArquivoIni, and the mapped local path used for file access.
struct Resolvido {
    QString pastaWindows; // folder part as given, with trailing separator
    QString nome;         // bare name actually used
    QString caminhoLocal; // file on this machine
};

// Accepts three forms: a bare name (program folder), a relative folder plus name, and a full path
// with a drive, a leading slash or a double backslash. The order matters: the folder is split off
// first, because the name tables further down compare bare names only.
Resolvido Resolve(const QString &arquivo)
{
    // Must come first, as the default folder, the relative mapping and the backup lookup all build
    // on sPastaPrograma.
    FixaPastaPrograma();
    Resolvido r;
    QString nome = arquivo.trimmed();
    QString pastaLocal = sPastaPrograma + QLatin1Char('/');
    const bool caminhoCompleto = nome.contains(QLatin1Char(':')) || nome.startsWith(QLatin1Char('/'))
                                 || nome.startsWith(QLatin1String("\\\\"));
    const bool temPasta = nome.contains(QLatin1Char('\\')) || nome.contains(QLatin1Char('/'));
    if (!caminhoCompleto && temPasta) {
        // "Config\\x.ini": a folder below the program folder.
        const int sep = qMax(nome.lastIndexOf(QLatin1Char('\\')), nome.lastIndexOf(QLatin1Char('/')));
        // sep + 1 keeps the separator with the folder: "Config\x.ini" splits into "Config\" and
        // "x.ini", so joining both parts gives the text back.
        r.pastaWindows = nome.left(sep + 1);
        nome = nome.mid(sep + 1);
        pastaLocal = pdv::paths::mapPath(r.pastaWindows, sPastaPrograma);
        if (!pastaLocal.endsWith(QLatin1Char('/')))
            pastaLocal += QLatin1Char('/');
    } else if (caminhoCompleto) {
        const int sep = qMax(nome.lastIndexOf(QLatin1Char('\\')), nome.lastIndexOf(QLatin1Char('/')));
        r.pastaWindows = nome.left(sep + 1);
        nome = nome.mid(sep + 1);
        // With "C:nome.ini" there is no separator, sep is -1 and the folder part is empty; the
        // first two characters plus a backslash, "C:\", are mapped instead. nome still holds the
        // drive here and loses it just below.
        pastaLocal = pdv::paths::mapPath(r.pastaWindows.isEmpty() ? nome.left(2) + QLatin1Char('\\') : r.pastaWindows);
        if (!pastaLocal.endsWith(QLatin1Char('/')))
            pastaLocal += QLatin1Char('/');
        if (r.pastaWindows.isEmpty()) {
            // "C:nome.ini": drive without folder.
            const int colon = nome.indexOf(QLatin1Char(':'));
            r.pastaWindows = nome.left(colon + 1);
            nome = nome.mid(colon + 1);
        }
    }
    nome = NomeCanonico(nome);

    // Only these three files have per-user versions. For a user "Ana" and "VidOdo.ini" the
    // personal name is "vidodo_ana.ini", but only if "vidodo.bak" exists in the program folder.
    static const struct {
        const char *nome, *backup, *prefixo;
    } porUsuario[] = {
        {"DERERERIRIV.INI", "derereririv.bak", "derereririv_"},
        {"PAF_ECF.INI", "paf_ecf.bak", "paf_ecf_"},
        {"VIDODO.INI", "vidodo.bak", "vidodo_"},
    };
    for (const auto &p : porUsuario) {
        if (nome.compare(QLatin1String(p.nome), Qt::CaseInsensitive) != 0)
            continue;
        // The backup is looked for in the program folder even when the caller named another
        // folder; only the copy goes to the caller's folder.
        const QString backup = pdv::paths::resolveCaseInsensitive(sPastaPrograma + QLatin1Char('/') + QLatin1String(p.backup));
        // Without a backup the shared file stays in use, so the presence of the .bak file is what
        // switches a machine to personal files.
        if (!QFileInfo(backup).isFile())
            break;
        // The whole name is lowered, user name included, so the same user gets one file whatever
        // the case of the login.
        const QString pessoal = (QLatin1String(p.prefixo) + RetornaUsuarioWindows() + QLatin1String(".ini")).toLower();
        // The copy goes where the personal file is used, so a full path never
        // ends up on an empty file while the copy lies elsewhere.
        const QString destino = pdv::paths::resolveCaseInsensitive(pastaLocal + pessoal);
        // An existing personal file is left alone; copying again would throw away the settings the
        // user has saved in it.
        if (!QFileInfo::exists(destino)) {
            QDir().mkpath(pastaLocal);
            QFile::copy(backup, destino); // a failed copy leaves the file to be created on the first write
        }
        // Set even when the copy failed, so later reads and writes agree on the personal name.
        nome = pessoal;
        break;
    }
    r.nome = nome;
    r.caminhoLocal = pdv::paths::resolveCaseInsensitive(pastaLocal + nome);
    return r;
}

// A damaged settings file is told once per run: every read of it would
// otherwise bring the message back.
void AvisaArquivoDanificado(const pdv::ini::IniFile &ini)
{
    static QSet<QString> avisados;
    if (avisados.contains(ini.path()))
        return;
    // Recorded before the message is shown, so a read that happens while the message is open does
    // not raise it again. The key is the path, so each damaged file gets its own warning.
    avisados.insert(ini.path());
    MensagemAtencao(ini.damagedMessage() + QStringLiteral("\rRestaure o arquivo de uma cópia ou apague-o para que seja "
                                                          "criado de novo."));
}

} // namespace

// Empty until the first resolution, and again after ReiniciaPastaProgramaIni.
QString PastaProgramaIni() { return sPastaPrograma; }

// The next resolution asks AppPaths again. The list of damaged files already reported is not
// cleared with it.
void ReiniciaPastaProgramaIni() { sPastaPrograma.clear(); }

// An empty name lifts the override and brings back the system user. A change takes effect at the
// next resolution, which then picks that user's personal files.
void DefineUsuarioWindows(const QString &usuario) { sUsuarioDefinido = usuario; }

QString RetornaUsuarioWindows()
{
    // The override is returned as given; the cut to 255 characters applies only to names taken
    // from the system.
    if (!sUsuarioDefinido.isEmpty())
        return sUsuarioDefinido;
    // Uses the effective user of the process; the environment variable is only a fallback when the
    // password database has no entry.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).left(255);
    return qEnvironmentVariable("USER").left(255);
}

// Gives the name in the caller's notation: "Config\x.ini" keeps its folder, a bare name comes back
// without one. The name part may still differ from the input, through the fixed spelling or the
// personal copy.
QString ResolveArquivoIni(const QString &arquivo)
{
    const Resolvido r = Resolve(arquivo);
    return r.pastaWindows + r.nome;
}

QString CaminhoArquivoIni(const QString &arquivo) { return Resolve(arquivo).caminhoLocal; }

// An empty result means a missing key or an empty value alike; in both cases the key is written
// back empty so that it shows up in the file. DEBUG and the version file are exempt from that
// write.
QString LeValorIni(const QString &arquivo, const QString &secao, const QString &chave)
{
    // This brand keeps its version file under its own name.
    QString nome = arquivo;
    // Matches the whole argument, so "versao.ini" with a folder in front is not redirected.
    if (nome.trimmed().toLower() == QLatin1String("versao.ini"))
        nome = QStringLiteral("ZelkorSoftVersao.ini");
    const Resolvido r = Resolve(nome);
    const pdv::ini::IniFile ini(r.caminhoLocal);
    if (!ini.isText())
        AvisaArquivoDanificado(ini);
    const QString valor = ini.value(secao, chave);
    // The case-sensitive comparison with the version file works because Resolve has already
    // applied the fixed spelling.
    if (valor.isEmpty() && chave.toUpper() != QLatin1String("DEBUG") && r.nome != QLatin1String("ZelkorSoftVersao.ini")) {
        try {
            pdv::ini::writeValue(r.caminhoLocal, secao, chave, QString());
        } catch (const pdv::ini::IniError &) {
            // Leaving the key visible is a courtesy; a read never fails on it.
        }
    }
    return valor;
}

// Unlike the write-back in LeValorIni, nothing is caught here: an IniError from the write reaches
// the caller.
void GravaValorIni(const QString &arquivo, const QString &secao, const QString &chave, const QString &valor)
{
    pdv::ini::writeValue(Resolve(arquivo).caminhoLocal, secao, chave, valor);
}

// Stands apart from Resolve: bare names go to the executable's folder, and no personal copy or
// fixed spelling applies. A relative path with a folder comes back trimmed but otherwise
// unchanged; only absolute Windows paths are mapped.
QString CaminhoCompletoArquivo(const QString &arquivo)
{
    const QString nome = arquivo.trimmed();
    if (nome.isEmpty())
        return nome;
    if (nome.contains(QLatin1Char('\\')) || nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char(':')))
        return pdv::paths::isWindowsAbsolute(nome) ? pdv::paths::mapPath(nome) : nome;
    return AppPaths::executableFolder() + QLatin1Char('/') + nome;
}

// Returns a pointer to a static table that the caller must not free. The count comes from the
// array size, so new rows need no other change; quantidade may be null.
const ChaveIni *InventarioChavesIni(int *quantidade)
{
    static const ChaveIni chaves[] = {
        {"VidOdo.ini", "ConfiguracaoLocal", "CaminhoBancoPAF"},
        {"VidOdo.ini", "ConfiguracaoLocal", "CaminhoBancoServer"},
        {"VidOdo.ini", "ConfiguracaoLocal", "UsuarioDB"},
        {"VidOdo.ini", "ConfiguracaoLocal", "SenhaDB"},
        {"VidOdo.ini", "ConfiguracaoLocal", "UsuarioServerDB"},
        {"VidOdo.ini", "ConfiguracaoLocal", "SenhaServerDB"},
        {"VidOdo.ini", "ConfiguracaoLocal", "UsuarioServer"},
        {"VidOdo.ini", "ConfiguracaoLocal", "SenhaServer"},
        {"VidOdo.ini", "ConfiguracaoLocal", "Caixa"},
        {"VidOdo.ini", "ConfiguracaoLocal", "Empresa"},
        {"VidOdo.ini", "ConfiguracaoLocal", "OFFLINE"},
        {"VidOdo.ini", "VENDAS", "SELCLI"},
        {"VidOdo.ini", "VENDAS", "SelCliFec"},
        {"VidOdo.ini", "VISIVEL", "MESA02"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "AGRUPAR_ITENS"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "ImprimeEcf"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "ModeloImprime"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "ImprimeTodas"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "visualizarrelatorios"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "Logo"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "LOG"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "LegendaGorjeta"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "LogoConferencia"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "LogoSenha"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "ExibeMensCupom"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "ExibeSubTotais"},
        {"Paf_Ecf.ini", "CONFIGURACOES", "ManterMesaAberta"},
        {"Paf_Ecf.ini", "Configuracoes", "ConsultaPorCodigo"},
        {"Paf_Ecf.ini", "Configuracoes", "OcultaVendedor"},
        {"Paf_Ecf.ini", "Configuracoes", "FundoTela"},
        {"Paf_Ecf.ini", "Configuracoes", "TamanhoFonte"},
        {"Paf_Ecf.ini", "Configuracoes", "TamanhoBotao"},
        {"Paf_Ecf.ini", "Configuracoes", "VendaEstoqueNegativo"},
        {"Paf_Ecf.ini", "PosicaoCombobox", "FrmConsCli.ComboCons"},
        {"derereririv.ini", "ConfiguracaoLocal", "NomeComputador"},
        {"derereririv.ini", "ConfiguracaoLocal", "DEBUG"},
        {"derereririv.ini", "ConfiguracaoLocal", "ID_REMOTO"},
        {"derereririv.ini", "ConfiguracaoLocal", "VersaoIBPT"},
        {"derereririv.ini", "ConfiguracaoLocal", "visualizarrelatorios"},
        {"derereririv.ini", "ConfiguracaoLocal", "IP"},
        {"derereririv.ini", "ConfiguracaoLocal", "IDConexao"},
        {"derereririv.ini", "ConfiguracaoLocal", "IPerro"},
        {"derereririv.ini", "ConfiguracaoLocal", "iTentativa"},
        {"derereririv.ini", "ConfiguracaoLocal", "LegendaOrcamento"},
        {"derereririv.ini", "ConfiguracaoLocal", "LegendaPedido"},
        {"derereririv.ini", "ConfiguracaoLocal", "LegendaProducao"},
        {"derereririv.ini", "ConfiguracaoLocal", "MargemEsquerdaMod3"},
        {"derereririv.ini", "Pix", "Token"},
        {"derereririv.ini", "Pix", "Validade"},
        {"derereririv.ini", "Pix", "sPix_TxID"},
        {"derereririv.ini", "Pix", "sPix_QrCode"},
        {"derereririv.ini", "PosicaoCombobox", "FrmConsMunicipios.ComboCons"},
        {"derereririv.ini", "PosicaoCombobox", "FrmConsOrcamento.ComboCons"},
        {"derereririv.ini", "PosicaoCombobox", "FrmConsOrcamento.cbxStatus"},
        {"derereririv.ini", "PosicaoCombobox", "FrmConsProd.ComboClassif"},
        {"derereririv.ini", "PosicaoCombobox", "FrmConsTipoVenda.ComboCons"},
        {"derereririv.ini", "PosicaoCombobox", "FrmConsVend.ComboCons"},
        {"derereririv.ini", "PosicaoCombobox", "FrmContasRecRec.ComboCons"},
        {"derereririv.ini", "PosicaoCheckbox", "AlteracaoDePreco.PrecoUnico"},
        {"derereririv.ini", "PosicaoCheckbox", "AlteracaoDePreco.chkValidade"},
        {"derereririv.ini", "PosicaoCheckbox", "EnviarRelatorioReport.chkAbrirConfig"},
        {"derereririv.ini", "PosicaoRadioGroup", "FrmConsProd.RDG"},
        {"ip.ini", "IP", "IP"},
        {"ip.ini", "IP", "UrlAPI"},
    };
    if (quantidade)
        *quantidade = int(sizeof(chaves) / sizeof(chaves[0]));
    return chaves;
}
