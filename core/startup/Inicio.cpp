#include "core/startup/Inicio.h"

#include "core/data/FusoDaLoja.h"
#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "core/routines/FalhaPartida.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/FrmEsperaBanco.h"
#include "core/screens/UPadraoVidOdo.h"
#include "core/screens/USenha.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/os/EspacoEmDisco.h"
#include "platform/os/ExitDeadline.h"
#include "platform/os/FolderLock.h"
#include "platform/os/SetorFisico.h"
#include "platform/os/TerminationSignals.h"
#include "platform/os/WindowTitleRegistry.h"
#include "platform/paths/AppPaths.h"
#include "platform/ui/ChamadaServico.h"
#include "platform/ui/DisplayWatch.h"
#include "platform/ui/ErrorLog.h"
#include "platform/ui/ExceptionGuard.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <signal.h>
#include <unistd.h>

namespace {

bool g_loginConcluido = false;

bool MostraLogin()
{
    g_loginConcluido = MostraLoginPadrao();
    return g_loginConcluido;
}

// However the run ends, the process is gone this long after the end began:
// the cashier can start the program again at once.
constexpr int kLimiteEncerramentoMs = 5000;
// The engine's own shutdown gets a part of it.
constexpr unsigned kLimiteMotorMs = 2000;
// A copy asked to close is gone within its end's limit; a little more for a
// loaded machine.
constexpr int kEsperaOutraCopiaMs = kLimiteEncerramentoMs + 5000;
// Its close (the day's writes) runs before that limit begins: a copy that
// took the request is waited for this much more, which a busy machine's
// close took past 20 s.
constexpr int kEsperaCopiaFechandoMs = 50000;
// A close asked while a call to an outside service runs waits this long for
// the call, within the end's limit.
constexpr int kEsperaChamadaNoFimMs = 2000;

std::thread::id g_threadPrincipal;
// Between InstalaFimLimitado and the end of ExecutaPrograma.
std::atomic<bool> g_emExecucao{false};
// EncerraExecucao has begun.
std::atomic<bool> g_encerrando{false};

QString MotivoDoFim(int razao)
{
    switch (razao) {
    case SIGTERM:
        return QStringLiteral("Encerrado pelo sistema (SIGTERM)");
    case SIGINT:
        return QStringLiteral("Encerrado pelo sistema (SIGINT)");
    case SIGHUP:
        return QStringLiteral("Encerrado pelo sistema (SIGHUP)");
    case pdv::os::DisplayLost:
    default:
        return QStringLiteral("Encerrado: conexão com a tela perdida");
    }
}

// The run ends from outside (a signal, the display gone), from whatever
// screen is open, without asking anything: the work not yet committed is
// rolled back, so an open sale keeps what was recorded and is taken up on the
// next start; the close is logged as "&Sair" logs it. The windows and the
// loops of open dialogs are left as they stand: no code of theirs runs after
// this, and nothing here draws on the screen, which may be gone.
[[noreturn]] void EncerraExecucao(const QString &motivo, int status)
{
    pdv::os::startExitDeadline();
    g_encerrando = true;
    GravaLogOperacao(motivo);
    pdv::db::rollbackAllConnections();
    if (FrmPadraoVidODo && g_loginConcluido && !FrmPadraoVidODo->Fechada()) {
        try {
            FrmPadraoVidODo->FormClose();
        } catch (const std::exception &e) {
            ExceptionGuard::errorLog().write(PdvApplication::title(), QString::fromUtf8(e.what()));
        }
    }
    TerminaPrograma(status);
}

void EncerraPorPedido(int razao)
{
    // The display lost ends as Qt's X11 layer ends it, with status 1; so does
    // an end while the start-up has failed or waits for what it needs.
    const bool falhou = razao == pdv::os::DisplayLost || HouveFalhaPartida() || PartidaEmEspera();
    EncerraExecucao(MotivoDoFim(razao), falhou ? 1 : 0);
}

// A close asked during a call to an outside service that is still running
// when its wait is over: the run ends as an end from outside ends it (the
// call's work not committed is undone, an open sale comes back at the next
// start).
void EncerraSemAChamada()
{
    if (g_encerrando)
        return;
    EncerraExecucao(QStringLiteral("Encerrado: a operação em andamento não terminou em %1 s")
                        .arg(kEsperaChamadaNoFimMs / 1000),
                    HouveFalhaPartida() || PartidaEmEspera() ? 1 : 0);
}

// The end's time limit ended the process: the operation log says so too.
void AnotaFimPeloLimite()
{
    // Asked for, and the main thread never got to the end's own note.
    if (const int razao = pdv::os::unheardTerminationReason())
        GravaLogOperacao(MotivoDoFim(razao));
    GravaLogOperacao(QStringLiteral("Encerrado: o encerramento não terminou em %1 s").arg(kLimiteEncerramentoMs / 1000));
}

// Every way out of the run ends within the limit, and never through the
// exit handlers with a connection attached.
void InstalaFimLimitado()
{
    g_threadPrincipal = std::this_thread::get_id();
    g_encerrando = false;
    pdv::os::installExitDeadline(kLimiteEncerramentoMs);
    pdv::os::setExitDeadlineNote(AnotaFimPeloLimite);
    pdv::os::installTerminationHandler(EncerraPorPedido);
    pdv::db::keepEngineOnSignals();
    pdv::ui::watchDisplayLoss();
    DefineFimDuranteChamada({kEsperaChamadaNoFimMs, EncerraSemAChamada});
    g_emExecucao = true;
}

// The disks the run writes to: the data folder, the engine's lock folder, and
// each database file of VidOdo.ini with the lock folder its engine takes
// beside it. Under the minimum the start stops here, before the engine maps
// its lock files (a page of one the disk cannot give ends the process with
// SIGBUS), saying which folder and how much room is left. The last resort for
// a SIGBUS all the same is set here too, before the engine is first touched.
bool VerificaEspacoPartida()
{
    QStringList pastas{AppPaths::programFolder(), pdv::db::currentLockFolder()};
    for (const char *chave : {"CaminhoBancoPAF", "CaminhoBancoServer"}) {
        const QString banco =
            LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QString::fromLatin1(chave))
                .trimmed();
        if (banco.isEmpty() || pdv::db::isServerName(banco))
            continue;
        const QString pasta = QFileInfo(banco).absolutePath();
        pastas << pasta << pdv::db::lockFolderOf(pasta);
    }
    pastas.removeDuplicates();
    pdv::os::instalaAvisoDeFalhaNoDisco(pastas, AppPaths::errorLogFolder(), PdvApplication::title(),
                                        ErrorLog::Version);
    const pdv::os::EspacoLivre espaco = pdv::os::menorEspaco(pastas);
    if (!espaco.abaixoDoMinimo())
        return true;
    // On the screen and the terminal only: a log on a full disk would be
    // left empty, and the refused start writes nothing.
    RegistraFalhaPartida(PdvApplication::title(), pdv::os::mensagemPartidaSemEspaco(espaco), false);
    return false;
}

// The data folder's own disk (its lock folder may be another mount).
pdv::os::EspacoLivre EspacoDaPastaDeDados()
{
    const QString pasta = AppPaths::programFolder();
    return pdv::os::menorEspaco({pasta, pdv::db::lockFolderOf(pasta)});
}

// Once at start: a database on a disk of 512-byte physical sectors, where a
// power cut can write part of a page, is said in the connection log.
void AvisaSetorDoDisco()
{
    QStringList pastas;
    for (const char *chave : {"CaminhoBancoPAF", "CaminhoBancoServer"}) {
        const QString banco =
            LeValorIni(QStringLiteral("VidOdo.ini"), QStringLiteral("ConfiguracaoLocal"), QString::fromLatin1(chave))
                .trimmed();
        if (!banco.isEmpty() && !pdv::db::isServerName(banco))
            pastas << QFileInfo(banco).absolutePath();
    }
    if (pastas.isEmpty())
        pastas << AppPaths::programFolder();
    pastas.removeDuplicates();
    QStringList discos;
    for (const QString &p : pastas) {
        const pdv::os::SetorFisico s = pdv::os::setorFisico(p);
        if (!s.setoresDe512() || discos.contains(s.disco))
            continue;
        discos << s.disco;
        if (DM)
            DM->GravaLog(pdv::os::avisoSetor512(p, s));
    }
}

} // namespace

bool LoginConcluido()
{
    return g_loginConcluido;
}

void EncerraPorExit(int status)
{
    if (!g_emExecucao)
        return;
    pdv::os::startExitDeadline();
    // Another thread cannot touch the main thread's connections, nor can an
    // end already under way start again: the engine leaves the database as a
    // crash leaves it.
    if (std::this_thread::get_id() != g_threadPrincipal || g_encerrando) {
        std::fflush(nullptr);
        pdv::os::hardExit(status);
    }
    EncerraExecucao(pdv::ui::displayLost() ? MotivoDoFim(pdv::os::DisplayLost)
                                           : QStringLiteral("Encerrado (saída %1)").arg(status),
                    status);
}

void TerminaPrograma(int status)
{
    pdv::os::startExitDeadline();
    pdv::db::closeAllConnections();
    pdv::db::shutdownEngine(kLimiteMotorMs);
    std::fflush(nullptr);
    std::_Exit(status);
}

bool VerificaJanelaAberta(const QString &titulo, const std::function<bool()> &fechou)
{
    using pdv::os::WindowTitleRegistry;
    if (!WindowTitleRegistry::findWindow(titulo))
        return true;
    if (Pergunta(QStringLiteral("Este programa já está aberto!\rDeseja Fecha-la e abrir novamente?")) == IDYES) {
        const std::function<bool()> livre =
            fechou ? fechou : std::function<bool()>([&] { return !WindowTitleRegistry::findWindow(titulo); });
        const QString pasta = AppPaths::programFolder();
        const auto quem = [] { return pdv::os::dataFolderLock().holder(); };
        // The request stands while this program waits for it: given up (Esc,
        // the wait over) before the other copy acts on it, it is taken back
        // and that copy keeps running, however late it reads it.
        pdv::os::CloseRequest pedido;
        if (!pedido.send(titulo)) {
            // Gone before it could be asked (ended, killed): its folder is
            // free, and taken here.
            livre();
            return true;
        }
        // Once it has begun to close it is gone within its end's limit:
        // waited for with no way back (giving up then would leave no
        // station).
        const QString fechando = QStringLiteral("O PDV aberto nesta pasta de dados está fechando:");
        bool aceito = false, ficouLivre = false;
        TfrmEsperaBanco::Espera(
            pasta, kEsperaOutraCopiaMs,
            [&] {
                ficouLivre = livre();
                return ficouLivre;
            },
            quem, QStringLiteral("Fechando o PDV aberto nesta pasta de dados:"), 100,
            {[&] { return aceito = aceito || pedido.accepted(); }, fechando});
        if (ficouLivre)
            return true;
        if (!aceito && pedido.withdraw()) {
            // Gone meanwhile all the same: this program goes on.
            if (livre())
                return true;
            WindowTitleRegistry::postShowNormal(titulo);
            return true;
        }
        // It took the request (in the wait, or as it was taken back), maybe
        // late on a busy machine: waited for until it is gone, the shop
        // otherwise left with no station. Past the first wait, Esc ends this
        // one too: the copy still ends, and the start says the folder is in
        // use.
        if (!livre())
            TfrmEsperaBanco::Espera(pasta, kEsperaCopiaFechandoMs, livre, quem, fechando, 100);
        return true;
    }
    WindowTitleRegistry::postShowNormal(titulo);
    return false;
}

namespace {

extern "C" void SaiSemAPasta(int)
{
    ::_exit(1);
}

// While a program that does not hold its folder waits or says so, the end
// from outside is a failed start (status 1), with nothing written.
class SinaisSemAPasta {
public:
    SinaisSemAPasta()
    {
        struct sigaction sa {};
        sa.sa_handler = SaiSemAPasta;
        for (int i = 0; i < 3; ++i)
            ::sigaction(kSinais[i], &sa, &m_antes[i]);
    }
    ~SinaisSemAPasta()
    {
        for (int i = 0; i < 3; ++i)
            ::sigaction(kSinais[i], &m_antes[i], nullptr);
    }

private:
    static constexpr int kSinais[3] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction m_antes[3] {};
};

} // namespace

bool PastaDeDadosSemEspaco()
{
    return EspacoDaPastaDeDados().abaixoDoMinimo();
}

int TomaPastaDeDados()
{
    pdv::os::FolderLock &trava = pdv::os::dataFolderLock();
    const QString pasta = AppPaths::programFolder();
    // A disk without room: refused before the lock's file is made, so that
    // nothing of this start is left in the folder.
    if (!trava.held()) {
        const pdv::os::EspacoLivre espaco = EspacoDaPastaDeDados();
        if (espaco.abaixoDoMinimo()) {
            const SinaisSemAPasta sinais;
            RegistraFalhaPartida(PdvApplication::title(), pdv::os::mensagemPartidaSemEspaco(espaco), false);
            return 1;
        }
    }
    auto estado = trava.tryLock(pasta, QStringLiteral("pdv"));
    if (estado == pdv::os::FolderLock::State::Held)
        return -1;
    const SinaisSemAPasta sinais;
    if (estado == pdv::os::FolderLock::State::Unusable) {
        // Without its lock a second station could work in the folder: the
        // start ends here, having written nothing there, saying what is
        // wrong with the folder or with the lock's file.
        QString motivo = VerificaPastaGravavel(pasta);
        if (motivo.isEmpty())
            motivo = DescreveTravaInutilizavel(trava.path(), trava.error());
        RegistraFalhaPartida(PdvApplication::title(), motivo, false);
        return 1;
    }
    if (estado == pdv::os::FolderLock::State::Busy) {
        auto livre = [&] { return trava.tryLock(pasta, QStringLiteral("pdv")) == pdv::os::FolderLock::State::Held; };
        if (pdv::os::WindowTitleRegistry::findWindow(PdvApplication::title())) {
            if (!VerificaJanelaAberta(PdvApplication::title(), livre))
                return 0;
        } else if (trava.holderProgram() != QLatin1String("pdv") && !trava.holderProgram().isEmpty()) {
            // A tool's work is short: wait for it as for the database.
            std::fprintf(stderr, "pdv: a pasta de dados %s está em uso por %s; aguardando até %d s\n",
                         qPrintable(pasta), qPrintable(trava.holder()), TFrmPadraoVidODo::EsperaBancoMs / 1000);
            TfrmEsperaBanco::Espera(
                pasta, TFrmPadraoVidODo::EsperaBancoMs, livre, [&] { return trava.holder(); },
                QStringLiteral("A pasta de dados do PDV está em uso por outro programa:"), 200);
        }
    }
    if (trava.held())
        return -1;
    const QString quem = trava.holder().isEmpty() ? QString() : QStringLiteral("\rAberto por: ") + trava.holder();
    RegistraFalhaPartida(PdvApplication::title(),
                         QStringLiteral("A pasta de dados do PDV já está em uso por outro programa:\r") +
                             QDir::toNativeSeparators(pasta) + quem +
                             QStringLiteral("\rSó um PDV abre cada pasta de dados. Feche o outro programa e abra o "
                                            "PDV novamente."),
                         false);
    return 1;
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

    // The window's check may wait on the engine, and the end logs its line meanwhile.
    AplicaFusoGuardado();
    auto *janela = new TFrmPadraoVidODo;
    if (janela->EncerramentoSolicitado()) {
        FinalizaPrograma();
        return nullptr;
    }
    // The engine's lock files, made by the first attach, get their blocks.
    pdv::os::reservaBlocosDasTravas(pdv::db::currentLockFolder());

    DM = new TDM;
    // The database the window's check opened serves the data module too.
    DM->RecebeConexaoAberta(janela->EntregaBancoVerificado());
    AvisaSetorDoDisco();
    TDM::MostraLogin = MostraLogin;
    // A connection lost for good ends the run the orderly way, from the
    // screen that found it: nothing of that screen runs on.
    TDM::EncerraAplicacao = [] {
        if (g_emExecucao)
            EncerraExecucao(QStringLiteral("Encerrado: conexão com o banco de dados perdida"), 1);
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
    // And those the login's connections made.
    pdv::os::reservaBlocosDasTravas(pdv::db::currentLockFolder());
    return janela;
}

TFrmPadraoVidODo *AbrePrograma()
{
    TFrmPadraoVidODo *janela = CriaModulosEJanela();
    // Closed while it started (a copy started again asked it during a call
    // of the start's checks): the run ends here, never a hidden window left
    // running.
    if (janela && janela->Fechada()) {
        FinalizaPrograma();
        return nullptr;
    }
    if (janela)
        janela->show();
    return janela;
}

void FinalizaPrograma()
{
    // The end has begun: a detach that hangs must not keep the process.
    pdv::os::startExitDeadline();
    delete FrmPadraoVidODo.data();
    if (DM) {
        DM->DataModuleDestroy();
        delete DM;
        DM = nullptr;
    }
    TDM::MostraLogin = nullptr;
    TDM::EncerraAplicacao = nullptr;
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
    InstalaFimLimitado();
    struct Desinstala {
        ~Desinstala()
        {
            pdv::os::uninstallTerminationHandler();
            DefineFimDuranteChamada({});
            g_emExecucao = false;
        }
    } desinstala;
    if (!VerificaEspacoPartida())
        return 1;
    if (!VerificaJanelaAberta())
        return 0;
    if (!AbrePrograma())
        // Leaving the login is the user's choice; a failed start-up is not.
        return HouveFalhaPartida() ? 1 : 0;
    const int resultado = QApplication::exec();
    FinalizaPrograma();
    return resultado;
}
