// Start-up as the cashier sees it: the program started as a new process on a
// real display (the one given in DISPLAY, with its window manager; an Xvfb
// of its own when none is given), on the demo shop in the embedded
// database, and timed
//   - from the launch until its login window is mapped on the screen;
//   - from the Enter that confirms the login (CAIXA / 1234, typed as a
//     cashier types it, through the X server) until the main window is
//     mapped.
// Every run is a new process, ended by SIGTERM, which must end it (status 0)
// within 10 s; the time it took is printed with the summary.
//
// Budgets: 1 s to the login, 1 s from the login to the main window (wall
// clock: the loader, the engine and the display are part of the wait). The
// exit code is 2 when over, 1 when something is missing (Xvfb, xdotool, the
// program) or the program does not reach a window.

#include <benchmark/benchmark.h>

#include "bench/BenchArgs.h"
#include "platform/base/Win1252.h"
#include "platform/db/Script.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

using Relogio = std::chrono::steady_clock;
constexpr double kOrcamentoLoginMs = 1000.0;
constexpr double kOrcamentoPrincipalMs = 1000.0;
constexpr auto kEsperaJanela = std::chrono::seconds(60);
constexpr auto kEsperaFim = std::chrono::seconds(10);

const char *const kTituloLogin = "Login";
const char *const kTituloPrincipal = "PDV-NFCE ZelkorSoft";

double Ms(Relogio::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

[[noreturn]] void Falha(const std::string &texto) { throw std::runtime_error(texto); }

// A program run with the given environment; its output goes to `saida`.
pid_t Inicia(const std::vector<std::string> &args, const std::vector<std::string> &env, const std::string &saida)
{
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, saida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    if (rc != 0)
        Falha(std::string("cannot run ") + args[0] + ": " + std::strerror(rc));
    return pid;
}

// The environment of this process with some variables replaced.
std::vector<std::string> Ambiente(const std::vector<std::pair<std::string, std::string>> &trocas)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string v(*e);
        bool trocada = false;
        for (const auto &[nome, valor] : trocas)
            trocada = trocada || v.rfind(nome + "=", 0) == 0;
        if (!trocada)
            env.push_back(v);
    }
    for (const auto &[nome, valor] : trocas)
        env.push_back(nome + "=" + valor);
    return env;
}

// Waits for the process to end; its exit status, or -1 when it did not end
// in time.
int Espera(pid_t pid, Relogio::duration limite)
{
    const auto fim = Relogio::now() + limite;
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (Relogio::now() >= fim)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// An X server of our own, on the first free display.
class Xvfb {
public:
    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            Falha("pipe failed");
        m_pid = fork();
        if (m_pid < 0)
            Falha("fork failed");
        if (m_pid == 0) {
            close(fds[0]);
            const int nulo = open("/dev/null", O_WRONLY);
            dup2(nulo, 1);
            dup2(nulo, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string numero;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            numero += c;
        close(fds[0]);
        if (numero.empty())
            Falha("Xvfb did not start (package xvfb)");
        m_display = ":" + numero;
    }
    ~Xvfb()
    {
        kill(m_pid, SIGTERM);
        if (Espera(m_pid, std::chrono::seconds(5)) < 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Xvfb(const Xvfb &) = delete;
    Xvfb &operator=(const Xvfb &) = delete;
    const std::string &display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

// Watches the top-level windows being mapped on the display.
class Tela {
public:
    explicit Tela(const std::string &display)
    {
        m_con = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_con))
            Falha("cannot connect to the display " + display);
        m_raiz = xcb_setup_roots_iterator(xcb_get_setup(m_con)).data->root;
        const uint32_t mascara = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_con, m_raiz, XCB_CW_EVENT_MASK, &mascara);
        m_nomeNet = Atomo("_NET_WM_NAME");
        xcb_flush(m_con);
    }
    ~Tela() { xcb_disconnect(m_con); }
    Tela(const Tela &) = delete;
    Tela &operator=(const Tela &) = delete;

    // Waits for a window whose title begins with `titulo` to be mapped while
    // `vivo` holds; the window and the moment it was mapped. Under a window
    // manager the root sees the frame mapped, with the program's window in
    // it: the frame's children are looked at too.
    std::pair<xcb_window_t, Relogio::time_point> EsperaJanela(const std::string &titulo,
                                                             const std::function<bool()> &vivo)
    {
        const auto limite = Relogio::now() + kEsperaJanela;
        for (;;) {
            while (xcb_generic_event_t *ev = xcb_poll_for_event(m_con)) {
                const auto agora = Relogio::now();
                std::unique_ptr<xcb_generic_event_t, decltype(&free)> dono(ev, &free);
                if ((ev->response_type & 0x7f) != XCB_MAP_NOTIFY)
                    continue;
                const xcb_window_t janela = reinterpret_cast<xcb_map_notify_event_t *>(ev)->window;
                if (Nome(janela).rfind(titulo, 0) == 0)
                    return {janela, agora};
                for (const xcb_window_t filha : Filhas(janela))
                    if (Nome(filha).rfind(titulo, 0) == 0 && Visivel(filha))
                        return {filha, agora};
            }
            if (xcb_connection_has_error(m_con))
                Falha("the display connection broke");
            if (!vivo())
                Falha("the program ended before showing the window \"" + titulo + "\"");
            if (Relogio::now() > limite)
                Falha("the window \"" + titulo + "\" was not shown within a minute");
            pollfd p{xcb_get_file_descriptor(m_con), POLLIN, 0};
            poll(&p, 1, 5);
        }
    }

    // Waits until the keyboard goes to `janela`, so that what is typed next
    // reaches it.
    void EsperaFoco(xcb_window_t janela)
    {
        const auto limite = Relogio::now() + std::chrono::seconds(10);
        while (Relogio::now() < limite) {
            std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&free)> r(
                xcb_get_input_focus_reply(m_con, xcb_get_input_focus(m_con), nullptr), &free);
            if (r && r->focus == janela)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        Falha("the login window never took the keyboard");
    }

private:
    std::vector<xcb_window_t> Filhas(xcb_window_t janela)
    {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> r(
            xcb_query_tree_reply(m_con, xcb_query_tree(m_con, janela), nullptr), &free);
        if (!r)
            return {};
        const xcb_window_t *f = xcb_query_tree_children(r.get());
        return std::vector<xcb_window_t>(f, f + xcb_query_tree_children_length(r.get()));
    }
    bool Visivel(xcb_window_t janela)
    {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> r(
            xcb_get_window_attributes_reply(m_con, xcb_get_window_attributes(m_con, janela), nullptr), &free);
        return r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    xcb_atom_t Atomo(const char *nome)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> r(
            xcb_intern_atom_reply(m_con, xcb_intern_atom(m_con, 0, uint16_t(std::strlen(nome)), nome), nullptr),
            &free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    std::string Propriedade(xcb_window_t janela, xcb_atom_t atomo)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> r(
            xcb_get_property_reply(m_con, xcb_get_property(m_con, 0, janela, atomo, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                   nullptr),
            &free);
        if (!r)
            return {};
        return std::string(static_cast<const char *>(xcb_get_property_value(r.get())),
                           size_t(xcb_get_property_value_length(r.get())));
    }
    std::string Nome(xcb_window_t janela)
    {
        const std::string nome = Propriedade(janela, m_nomeNet);
        return nome.empty() ? Propriedade(janela, XCB_ATOM_WM_NAME) : nome;
    }

    xcb_connection_t *m_con = nullptr;
    xcb_window_t m_raiz = 0;
    xcb_atom_t m_nomeNet = XCB_ATOM_NONE;
};

struct Contexto {
    std::unique_ptr<Xvfb> xvfb;
    std::unique_ptr<Tela> tela;
    QString pasta;
    std::string saida;
    std::vector<std::string> ambiente;
    double somaFimMs = 0;
    int fins = 0;
};
Contexto *g_ctx = nullptr;

// One run of the program, from its launch to its end.
class Execucao {
public:
    Execucao() : m_inicio(Relogio::now())
    {
        m_pid = Inicia({PDV_PROGRAMA}, g_ctx->ambiente, g_ctx->saida);
    }
    ~Execucao()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    Execucao(const Execucao &) = delete;
    Execucao &operator=(const Execucao &) = delete;

    double AteLogin()
    {
        const auto [janela, quando] = g_ctx->tela->EsperaJanela(kTituloLogin, [this] { return Vivo(); });
        m_login = janela;
        return Ms(quando - m_inicio);
    }

    // The login typed and confirmed; the time from the Enter to the main
    // window.
    double AteJanelaPrincipal()
    {
        g_ctx->tela->EsperaFoco(m_login);
        Xdotool({"type", "--delay", "1", "CAIXA"});
        Xdotool({"key", "Tab"});
        Xdotool({"type", "--delay", "1", "1234"});
        const auto enter = Relogio::now();
        Xdotool({"key", "Return"});
        const auto quando = g_ctx->tela->EsperaJanela(kTituloPrincipal, [this] { return Vivo(); }).second;
        return Ms(quando - enter);
    }

    // SIGTERM must end the program, with status 0.
    void Encerra()
    {
        const auto antes = Relogio::now();
        kill(m_pid, SIGTERM);
        const int status = Espera(m_pid, kEsperaFim);
        if (status < 0)
            Falha("the program did not end within 10 s of SIGTERM");
        m_pid = -1;
        if (status != 0)
            Falha("the program ended on SIGTERM with status " + std::to_string(status));
        g_ctx->somaFimMs += Ms(Relogio::now() - antes);
        ++g_ctx->fins;
    }

private:
    bool Vivo()
    {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid)
            return true;
        m_pid = -1;
        return false;
    }
    static void Xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        const pid_t pid = Inicia(args, g_ctx->ambiente, g_ctx->saida);
        if (Espera(pid, std::chrono::seconds(10)) != 0)
            Falha("xdotool failed (package xdotool)");
    }

    Relogio::time_point m_inicio;
    pid_t m_pid = -1;
    xcb_window_t m_login = 0;
};

void StartupToLogin(benchmark::State &state)
{
    for (auto _ : state) {
        try {
            Execucao e;
            state.SetIterationTime(e.AteLogin() / 1000.0);
            e.Encerra();
        } catch (const std::exception &ex) {
            state.SkipWithError(ex.what());
            break;
        }
    }
}

void LoginToMainWindow(benchmark::State &state)
{
    for (auto _ : state) {
        try {
            Execucao e;
            e.AteLogin();
            state.SetIterationTime(e.AteJanelaPrincipal() / 1000.0);
            e.Encerra();
        } catch (const std::exception &ex) {
            state.SkipWithError(ex.what());
            break;
        }
    }
}

// The data folder of a new installation: the demo database and the three
// INI files as the set-up writes them (Windows-1252, CRLF).
void PreparaPasta(const QString &pasta)
{
    const QString fonte = QStringLiteral(PDV_SOURCE_DIR);
    const QString banco = QDir(pasta).filePath(QStringLiteral("pdv.fdb"));
    MotorComoOPrograma(banco);
    pdv::db::createDatabaseFromScripts(banco, {fonte + QStringLiteral("/db/schema"), fonte + QStringLiteral("/db/demo")});
    for (const char *nome : {"VidOdo.ini", "Paf_Ecf.ini", "derereririv.ini"}) {
        QFile modelo(fonte + QStringLiteral("/db/demo/ini/") + QLatin1String(nome));
        if (!modelo.open(QIODevice::ReadOnly))
            Falha(std::string("missing INI template ") + nome);
        QString texto = QString::fromUtf8(modelo.readAll());
        texto.replace(QStringLiteral("@CAMINHO_BANCO@"), banco);
        texto.remove(QLatin1Char('\r'));
        if (!texto.endsWith(QLatin1Char('\n')))
            texto += QLatin1Char('\n');
        texto.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        QFile ini(QDir(pasta).filePath(QLatin1String(nome)));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(win1252::encode(texto)) < 0)
            Falha(std::string("cannot write ") + nome);
    }
}

} // namespace

BENCHMARK(StartupToLogin)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LoginToMainWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    IniciaBenchmark(argc, argv);
    signal(SIGPIPE, SIG_IGN);

    // The program's data folder beside the station's, on its disk.
    QTemporaryDir pasta(PastaNoDisco().filePath(QStringLiteral("inicio-XXXXXX")));
    Contexto ctx;
    g_ctx = &ctx;
    try {
        if (!pasta.isValid())
            Falha("no temporary folder");
        if (access(PDV_PROGRAMA, X_OK) != 0)
            Falha("the program is missing: " PDV_PROGRAMA);
        std::fprintf(stderr, "creating the demo database...\n");
        ctx.pasta = pasta.path();
        PreparaPasta(ctx.pasta);
        ctx.saida = QFile::encodeName(QDir(ctx.pasta).filePath(QStringLiteral("saida.log"))).toStdString();
        // The display given, as the cashier's; a screen of our own only when
        // there is none.
        std::string display = qEnvironmentVariable("DISPLAY").toStdString();
        if (display.empty()) {
            ctx.xvfb = std::make_unique<Xvfb>();
            display = ctx.xvfb->display();
            std::printf("screen: an Xvfb of its own on %s (DISPLAY is not set)\n", display.c_str());
        } else {
            std::printf("screen: the display given, %s\n", display.c_str());
        }
        ctx.tela = std::make_unique<Tela>(display);
        // The running-window check looks in the temporary folder: a run of
        // the program elsewhere on the machine must not answer it.
        const std::string home = QFile::encodeName(ctx.pasta).toStdString();
        ctx.ambiente = Ambiente({{"DISPLAY", display},
                                 {"PDV_HOME", home},
                                 {"TMPDIR", home},
                                 {"XDG_RUNTIME_DIR", home},
                                 {"QT_QPA_PLATFORM", "xcb"}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "could not prepare the start-up: %s\n", e.what());
        return 1;
    }

    MedeDisco();
    Medianas medianas;
    benchmark::RunSpecifiedBenchmarks(&medianas);
    benchmark::Shutdown();

    if (ctx.fins > 0)
        std::printf("\nEnd on SIGTERM: %.1f ms on average over %d runs\n", ctx.somaFimMs / ctx.fins, ctx.fins);
    const bool login = InformaOrcamento("StartupToLogin", medianas, kOrcamentoLoginMs * 1e6, "ms");
    const bool principal = InformaOrcamento("LoginToMainWindow", medianas, kOrcamentoPrincipalMs * 1e6, "ms");
    if (medianas.ns.count("StartupToLogin") == 0 || medianas.ns.count("LoginToMainWindow") == 0) {
        std::fprintf(stderr, "program output: %s\n", ctx.saida.c_str());
        return 1;
    }
    return login && principal ? 0 : 2;
}
