/*
 * Turns start-up failures into messages for the user and keeps two process-wide flags about the
 * run. The describing functions only build and return text: they classify a failure by fragments
 * of the engine's error and by what the file system says of the path, and the first cause that
 * matches wins, so the order of the tests matters. RegistraFalhaPartida then takes such a text,
 * prints it, shows it and sets the failure flag, which stays set until ReiniciaFalhaPartida.
 * Inside the messages \r is the line break.
 */
#include "core/routines/FalhaPartida.h"

#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "platform/db/Database.h"
#include "platform/os/FileHolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool g_falhou = false;
bool g_emEspera = false;

// access() answers for the user the program runs as (the ownership and
// permission bits alone do not tell that).
bool Pode(const QString &caminho, int modo)
{
    // A path that does not exist also gives false, so callers that must tell absent from forbidden
    // check existence first.
    return ::access(QFile::encodeName(caminho).constData(), modo) == 0;
}

bool Contem(const QString &texto, const char *trecho)
{
    return texto.contains(QLatin1String(trecho), Qt::CaseInsensitive);
}

QString Nativo(const QString &caminho)
{
    return QDir::toNativeSeparators(caminho);
}

// The user's name, or its number when the system has none.
QString NomeUsuario(uid_t uid)
{
    struct passwd pw {};
    struct passwd *achado = nullptr;
    char buf[4096];
    // An unknown uid returns 0 but leaves achado null, hence both tests. A record that does not
    // fit in buf returns an error and falls back to the number. The name points into buf, so it is
    // copied into a QString before returning.
    if (::getpwuid_r(uid, &pw, buf, sizeof buf, &achado) == 0 && achado && achado->pw_name)
        return QString::fromLocal8Bit(achado->pw_name);
    return QString::number(uid);
}

} // namespace

QString DescreveTravaInutilizavel(const QString &arquivo, const QString &erro)
{
    const QString inicio = QStringLiteral("A trava da pasta de dados do PDV não pode ser usada:\r") + Nativo(arquivo);
    const QString fim = QStringLiteral("\rSem ela outro PDV poderia abrir a mesma pasta de dados ao mesmo tempo.");
    struct stat st {};
    // stat() comes first because st is only meaningful when it succeeds. A file that is missing,
    // our own or readable falls through to the general text built from erro.
    if (::stat(QFile::encodeName(arquivo).constData(), &st) == 0 && st.st_uid != ::geteuid() &&
        !Pode(arquivo, R_OK)) {
        // st_mode also carries the file type, so only the permission bits are kept: octal 100600
        // masked with 07777 is 600, padded to "0600".
        return inicio +
               QStringLiteral("\rO arquivo pertence ao usuário %1 (permissões %2) e o PDV está sendo aberto pelo "
                              "usuário %3, que não pode abri-lo.")
                   .arg(NomeUsuario(st.st_uid))
                   .arg(QString::number(st.st_mode & 07777, 8).rightJustified(4, QLatin1Char('0')))
                   .arg(NomeUsuario(::geteuid())) +
               fim + QStringLiteral("\rCom nenhum PDV aberto nesta pasta, apague o arquivo e abra o PDV novamente.");
    }
    QString motivo = erro;
    // The path is already in inicio, so a leading "path: " is cut. For "/d/lock: Permission
    // denied" the path has 7 characters, and mid(9) leaves "Permission denied".
    if (motivo.startsWith(arquivo + QStringLiteral(": ")))
        motivo = motivo.mid(arquivo.size() + 2);
    return inicio + (motivo.isEmpty() ? QString() : QLatin1Char('\r') + motivo) + fim;
}

QString DescreveFalhaBanco(const QStringList &tentados, const QString &erroMotor, const QString &chave)
{
    // value(0) gives an empty string for an empty list, so no names at all and a blank INI entry
    // end in the same message.
    const QString original = tentados.value(0).trimmed();
    const QString onde = QStringLiteral("VidOdo.ini [ConfiguracaoLocal] ") + chave;
    if (original.isEmpty())
        return QStringLiteral("Caminho do banco de dados não informado em ") + onde + QLatin1Char('.');

    // Each branch of this block returns, so the file checks below run only for local paths. An
    // engine text that matches no fragment is shown raw, without the hint to check the INI.
    if (pdv::db::isServerName(original)) {
        QString m;
        if (Contem(erroMotor, "Unable to complete network request") || Contem(erroMotor, "Failed to establish"))
            m = QStringLiteral("O servidor do banco de dados não responde:\r") + original;
        else if (Contem(erroMotor, "user name and password"))
            m = QStringLiteral("Usuário ou senha do banco de dados recusados pelo servidor:\r") + original;
        else if (Contem(erroMotor, "No such file"))
            m = QStringLiteral("O servidor não encontrou o banco de dados:\r") + original;
        else
            return QStringLiteral("Não foi possivel Conectar no servidor [") + original + QStringLiteral("]\r") + erroMotor;
        return m + QStringLiteral("\rVerifique ") + onde + QLatin1Char('.');
    }

    // The file the INI names, or the one found under the other extension.
    QString arquivo;
    // The first name that is an existing regular file wins, so the INI's own name takes precedence
    // over the swapped extension. Later messages name this file, not necessarily the one in the
    // INI.
    for (const QString &t : tentados)
        if (QFileInfo(t.trimmed()).isFile()) {
            arquivo = t.trimmed();
            break;
        }
    if (arquivo.isEmpty()) {
        if (QFileInfo(original).isDir())
            return QStringLiteral("O caminho do banco de dados é uma pasta, não um arquivo:\r") + Nativo(original) +
                   QStringLiteral("\rVerifique ") + onde + QLatin1Char('.');
        return QStringLiteral("Arquivo do banco de dados não encontrado:\r") + Nativo(original) +
               QStringLiteral("\rVerifique ") + onde + QLatin1Char('.');
    }
    // Tested before permissions, so a held file is reported as in use even if access to it is also
    // denied. The line with the holders is left out when none can be named.
    if (BancoEmUsoPorOutro(erroMotor)) {
        const QString quem = pdv::os::describeHolders(pdv::os::fileLockHolders(arquivo));
        return QStringLiteral("O banco de dados está em uso por outro programa:\r") + Nativo(arquivo) +
               (quem.isEmpty() ? QString() : QStringLiteral("\rAberto por: ") + quem) +
               QStringLiteral("\rFeche o outro programa que o abriu (outro PDV ou um servidor Firebird) "
                              "e abra o PDV novamente.");
    }
    // The engine's text counts as well as access(), so a refusal it met is reported even when the
    // file's own permissions look sufficient.
    if (!Pode(arquivo, R_OK | W_OK) || Contem(erroMotor, "no permission for read-write") ||
        Contem(erroMotor, "Permission denied")) {
        return QStringLiteral("Sem permissão de leitura e gravação no banco de dados:\r") + Nativo(arquivo) +
               QStringLiteral("\rO usuário que abre o PDV precisa poder ler e gravar este arquivo.");
    }
    QString m = QStringLiteral("Não foi possivel Conectar no servidor [") + Nativo(arquivo) + QLatin1Char(']');
    if (!erroMotor.trimmed().isEmpty())
        m += QLatin1Char('\r') + erroMotor.trimmed();
    return m;
}

bool BancoEmUsoPorOutro(const QString &erroMotor)
{
    // "Resource temporarily unavailable" is the system's text for a lock that could not be taken
    // at once. An empty text matches nothing and gives false.
    return Contem(erroMotor, "\"lock\" operation") || Contem(erroMotor, "already opened") ||
           Contem(erroMotor, "Resource temporarily unavailable") || Contem(erroMotor, "being used by another");
}

QString VerificaPastaGravavel(const QString &pasta)
{
    const QFileInfo info(pasta);
    if (!info.isDir())
        return QStringLiteral("A pasta de dados do PDV não existe ou não é uma pasta:\r") + Nativo(pasta);
    // Creating a file in a folder needs both write and search permission, hence W_OK with X_OK.
    if (!Pode(pasta, W_OK | X_OK))
        return QStringLiteral("Sem permissão de gravação na pasta de dados do PDV:\r") + Nativo(pasta) +
               QStringLiteral("\rAs configurações e os registros do caixa são gravados nela.");
    return QString();
}

// The terminal gets the message on a single line, since a raw \r would send the cursor back and
// let the parts overwrite each other. Either branch at the end shows the message once, because
// GravaLogErro finishes by calling MostraAtencaoSemLog itself.
void RegistraFalhaPartida(const QString &tela, const QString &mensagem, bool gravaLog)
{
    // Set before anything is shown, so HouveFalhaPartida already answers true while the message is
    // up.
    g_falhou = true;
    // Also on the terminal: under xvfb-run nobody sees the window.
    std::fprintf(stderr, "pdv: %s\n", qPrintable(QString(mensagem).replace(QLatin1Char('\r'), QLatin1Char(' '))));
    if (gravaLog)
        GravaLogErro(tela, mensagem);
    else
        MostraAtencaoSemLog(mensagem);
}

bool HouveFalhaPartida()
{
    return g_falhou;
}

void ReiniciaFalhaPartida()
{
    g_falhou = false;
    g_emEspera = false;
}

void DefinePartidaEmEspera(bool emEspera)
{
    g_emEspera = emEspera;
}

bool PartidaEmEspera()
{
    return g_emEspera;
}
