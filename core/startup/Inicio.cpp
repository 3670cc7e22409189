#include "core/startup/Inicio.h"

#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "core/routines/FalhaPartida.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/screens/UPadraoVidOdo.h"
#include "core/screens/USenha.h"
#include "platform/db/EngineSignals.h"
#include "platform/os/TerminationSignals.h"
#include "platform/os/WindowTitleRegistry.h"
#include "platform/paths/AppPaths.h"
#include "platform/ui/ExceptionGuard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

bool g_loginConcluido = false;

bool MostraLogin()
{
    g_loginConcluido = MostraLoginPadrao();
    return g_loginConcluido;
}

// A request from the system to end the run (shutdown, service stop, Ctrl+C)
// ends it from whatever screen is open, without asking anything: the work
// not yet committed is rolled back, so an open sale keeps what was recorded
// and is taken up on the next start; the close is logged as "&Sair" logs it.
[[noreturn]] void EncerraPorSinal(int sinal)
{
    GravaLogOperacao(QStringLiteral("Encerrado pelo sistema (%1)")
                         .arg(sinal == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM")));
    const auto bancos = [] {
        return DM ? std::vector<pdv::db::Database *>{&DM->IBDatabase, &DM->IBDatabaseServer, &DM->IBDatabaseSite}
                  : std::vector<pdv::db::Database *>{};
    };
    for (pdv::db::Database *b : bancos())
        b->rollbackAll();
    if (FrmPadraoVidODo && g_loginConcluido) {
        try {
            FrmPadraoVidODo->FormClose();
        } catch (const std::exception &e) {
            ExceptionGuard::errorLog().write(PdvApplication::title(), QString::fromUtf8(e.what()));
        }
    }
    for (pdv::db::Database *b : bancos()) {
        try {
            b->close();
        } catch (...) {
            // A connection already gone has nothing left to release.
        }
    }
    std::fflush(nullptr);
    // The windows and the loops of open dialogs are left as they stand: no
    // code of theirs runs after this.
    std::_Exit(0);
}

} // namespace

bool LoginConcluido()
{
    return g_loginConcluido;
}

bool VerificaJanelaAberta(const QString &titulo)
{
    using pdv::os::WindowTitleRegistry;
    if (!WindowTitleRegistry::findWindow(titulo))
        return true;
    if (Pergunta(QStringLiteral("Este programa já está aberto!\rDeseja Fecha-la e abrir novamente?")) == IDYES) {
        WindowTitleRegistry::postClose(titulo);
        // The other copy closes on its own time; a few seconds at most, so
        // that this one can answer to the title afterwards.
        QElapsedTimer relogio;
        relogio.start();
        while (WindowTitleRegistry::findWindow(titulo) && relogio.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(50);
        }
        return true;
    }
    WindowTitleRegistry::postShowNormal(titulo);
    return false;
}

TFrmPadraoVidODo *CriaModulosEJanela()
{
    g_loginConcluido = false;
    sSistema = QString::fromLatin1(SISTEMA_PADRAO);
    QApplication::setApplicationDisplayName(PdvApplication::title());

    // The modules of the other areas, in the start-up order. The SMS module is
    // among the first, so it exists before the central data module: the
    // company choice's opening notice is sent during the login instead of
    // skipped.
    CriaModulosIniciais();

    auto *janela = new TFrmPadraoVidODo;
    if (janela->EncerramentoSolicitado()) {
        FinalizaPrograma();
        return nullptr;
    }

    DM = new TDM;
    // The database the window's check opened serves the data module too.
    DM->RecebeConexaoAberta(janela->EntregaBancoVerificado());
    TDM::MostraLogin = MostraLogin;
    // A connection lost for good ends the run as "&Sair" does.
    TDM::EncerraAplicacao = [] {
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(0);
    };
    // Nothing of the program is usable without a login: a failed connection,
    // unusable settings, Esc at the login or "&Sair" at the company choice end
    // the program here, before the main window's first show.
    const bool ok = DM->DataModuleCreate() && g_loginConcluido && iCodUsuario > 0;
    if (!ok) {
        FinalizaPrograma();
        return nullptr;
    }
    // Reports and the rest come after the login: they work on the central
    // data module's connections.
    CriaModulosFinais();
    return janela;
}

TFrmPadraoVidODo *AbrePrograma()
{
    TFrmPadraoVidODo *janela = CriaModulosEJanela();
    if (janela)
        janela->show();
    return janela;
}

void FinalizaPrograma()
{
    delete FrmPadraoVidODo.data();
    if (DM) {
        DM->DataModuleDestroy();
        delete DM;
        DM = nullptr;
    }
    TDM::MostraLogin = nullptr;
    LiberaModulosPadrao();
}

int ExecutaPrograma()
{
    ReiniciaFalhaPartida();
    // Settings and logs are written to the data folder: a run that cannot
    // keep them stops here, saying which folder.
    const QString semGravacao = VerificaPastaGravavel(AppPaths::programFolder());
    if (!semGravacao.isEmpty()) {
        RegistraFalhaPartida(PdvApplication::title(), semGravacao);
        return 1;
    }
    pdv::os::installTerminationHandler(EncerraPorSinal);
    pdv::db::keepEngineOnSignals();
    struct Desinstala {
        ~Desinstala() { pdv::os::uninstallTerminationHandler(); }
    } desinstala;
    if (!VerificaJanelaAberta())
        return 0;
    if (!AbrePrograma())
        // Leaving the login is the user's choice; a failed start-up is not.
        return HouveFalhaPartida() ? 1 : 0;
    const int resultado = QApplication::exec();
    FinalizaPrograma();
    return resultado;
}
