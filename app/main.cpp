// The pdv program: the application object with its exception guard, then the
// start-up sequence (running window, modules, main window, databases, login,
// company choice, schema commands) and the message loop.

#include "app/Programa.h"
#include "core/startup/Inicio.h"
#include "platform/db/Engine.h"
#include "platform/os/FolderLock.h"
#include "platform/paths/AppPaths.h"
#include "platform/ui/ErrorLog.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/X11Windows.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <unistd.h>

namespace {

// The process that runs the program; a child forked from it (by a library,
// a helper whose exec failed) has another id.
const pid_t g_processoDoPrograma = ::getpid();

// While the application object connects to the display.
bool g_abrindoTela = false;
QString g_avisoTela;
QtMessageHandler g_tratadorAnterior = nullptr;

// No display at start: said on the terminal and in the error log (when the
// data folder is this program's), and the program ends with status 1, as any
// start-up that fails.
[[noreturn]] void SemTela(const QString &motivo)
{
    const QString m = QStringLiteral("Não foi possível abrir a tela (DISPLAY=%1): %2")
                          .arg(qEnvironmentVariable("DISPLAY"), motivo);
    std::fprintf(stderr, "pdv: %s\n", qPrintable(m));
    if (pdv::os::dataFolderLock().held())
        ErrorLog().write(PdvApplication::title(), m);
    std::fflush(nullptr);
    ::_exit(1);
}

// Qt's platform plugin ends the process with qFatal (an abort, a core) when
// it cannot open the display, or when the server goes while it connects.
void TrataMensagemQt(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    if (g_abrindoTela && tipo == QtFatalMsg)
        SemTela(QStringLiteral("o servidor X não respondeu (%1).")
                    .arg(g_avisoTela.isEmpty() ? texto.section(QLatin1Char('\n'), 0, 0) : g_avisoTela));
    if (g_abrindoTela && (tipo == QtCriticalMsg || tipo == QtWarningMsg) && g_avisoTela.isEmpty())
        g_avisoTela = texto.section(QLatin1Char('\n'), 0, 0);
    if (g_tratadorAnterior)
        g_tratadorAnterior(tipo, contexto, texto);
}

bool UsaX11()
{
    const QString plataforma = qEnvironmentVariable("QT_QPA_PLATFORM");
    return plataforma.isEmpty() ? qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
                                : plataforma.startsWith(QLatin1String("xcb"));
}

} // namespace

// exit() for the whole process: the program exports this one (see
// CMakeLists.txt), so the libraries it loads call it instead of the C
// library's. Qt's X11 layer calls exit(1) when the connection to the display
// breaks, and the C library's exit() runs the exit handlers, the database
// engine's among them, with the database still attached: the engine then
// spins for ever holding the lock folder that every program of the data
// folder waits for. During the run the end comes first, as a signal brings
// it (EncerraPorExit); elsewhere the C library's exit() follows. A forked
// child ends alone: the end, the log, the database and the end's timer are
// the parent's.
extern "C" void exit(int status) noexcept
{
    if (::getpid() != g_processoDoPrograma)
        ::_exit(status);
    EncerraPorExit(status);
    using Exit = void (*)(int);
    const auto daBiblioteca = reinterpret_cast<Exit>(::dlsym(RTLD_NEXT, "exit"));
    if (daBiblioteca)
        daBiblioteca(status);
    std::_Exit(status);
}

int main(int argc, char **argv)
{
    // A relative PDV_HOME names a folder from where the program started; the
    // program then works in the data folder, so the name is made whole once.
    const QString home = qEnvironmentVariable("PDV_HOME").trimmed();
    if (!home.isEmpty() && QDir::isRelativePath(home))
        ::setenv("PDV_HOME", QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(home))).constData(), 1);
    // One station per data folder: its lock before anything is written there.
    // A disk without room is refused further on, leaving no lock file behind.
    if (!PastaDeDadosSemEspaco())
        pdv::os::dataFolderLock().tryLock(AppPaths::programFolder(), QStringLiteral("pdv"));

    if (UsaX11() && qEnvironmentVariableIsEmpty("DISPLAY"))
        SemTela(QStringLiteral("DISPLAY não está definido."));
    g_tratadorAnterior = qInstallMessageHandler(TrataMensagemQt);
    g_abrindoTela = true;
    PdvApplication app(argc, argv);
    g_abrindoTela = false;
    // Closing the login or a message box must not end the run by itself:
    // the main window's close and "&Sair" do.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt's own buttons, menus and dialogs in Portuguese.
    QString pastaTraducoes;
    if (!pdv::ui::installQtTranslations(&pastaTraducoes))
        std::fprintf(stderr, "pdv: traduções do Qt não encontradas em %s (pacote qt6-translations-l10n)\n",
                     qPrintable(pastaTraducoes));

    // The INI files and the operation log are found in the current folder:
    // the program folder, which is the data root.
    const QString programFolder = AppPaths::programFolder();
    if (!QDir::setCurrent(programFolder))
        std::fprintf(stderr, "pdv: pasta de dados inacessível: %s\n", qPrintable(programFolder));
    // The windows that may show before the rest is installed (the question
    // about a running copy, the waits) show and take their keys as any other.
    pdv::ui::installX11WindowFixes();
    // Another program holds the folder: this one ends here, having written
    // nothing, or waits for it to go.
    const int semPasta = TomaPastaDeDados();
    if (semPasta >= 0) {
        std::fflush(nullptr);
        ::_exit(semPasta);
    }
    // The embedded engine's locks in the data folder, before anything reaches
    // the engine; the database named in VidOdo.ini takes the folder beside it
    // before it is opened (TFrmPadraoVidODo).
    QString aviso;
    const QString semTravas = pdv::db::useDefaultLockFolder(pdv::db::lockFolderOf(programFolder), &aviso);
    for (const QString &m : {semTravas, aviso})
        if (!m.isEmpty())
            std::fprintf(stderr, "pdv: %s\n", qPrintable(m));

    InstalaPrograma();
    const int resultado = ExecutaPrograma();
    DesinstalaPrograma();
    TerminaPrograma(resultado);
}
