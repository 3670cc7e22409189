// pdv-dbtool asking for a password on a terminal (a pseudo-terminal here,
// the tool its session's only process, or run by an interactive bash): it
// asks twice and shows nothing typed; two that differ, one out of size, one
// the login could not take as typed, an end of input or a Ctrl+C change
// nothing and leave the terminal echoing again; a stop and fg ask again,
// still unseen; two alike change the password, and the program's login
// takes it.

#include "tests/support/ProgramaFixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Up to this for what a busy machine may take to start the tool or end it.
constexpr int kEspera = 120000;

// pdv-dbtool in a session of its own whose terminal is a pseudo-terminal:
// `mestre` is its keyboard and its screen; `escravo`, the terminal, stays
// open here too, so that its settings are read after the tool ended.
class Terminal {
public:
    // The tool with these arguments, or another program (a shell).
    explicit Terminal(const QStringList &argumentos, const QByteArray &programa = PDV_DBTOOL,
                      const QByteArrayList &ambiente = {})
    {
        m_mestre = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_mestre < 0 || ::grantpt(m_mestre) != 0 || ::unlockpt(m_mestre) != 0)
            return;
        const QByteArray nome = ::ptsname(m_mestre);
        m_escravo = ::open(nome.constData(), O_RDWR | O_NOCTTY);
        // Laid out before the fork: the child only calls what a forked child
        // of a threaded process may.
        std::vector<QByteArray> textos{programa};
        for (const QString &a : argumentos)
            textos.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &t : textos)
            argv.push_back(t.data());
        argv.push_back(nullptr);
        QByteArrayList variaveis = ambiente;
        for (char **e = environ; *e; ++e)
            variaveis << QByteArray(*e);
        std::vector<char *> envp;
        for (QByteArray &v : variaveis)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setsid();
            // A session leader opening a terminal makes it its own.
            const int tty = ::open(nome.constData(), O_RDWR);
            if (tty < 0)
                ::_exit(126);
            ::dup2(tty, 0);
            ::dup2(tty, 1);
            ::dup2(tty, 2);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~Terminal()
    {
        if (m_pid > 0 && !m_fim) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        for (int fd : {m_mestre, m_escravo})
            if (fd >= 0)
                ::close(fd);
    }

    bool aberto() const { return m_mestre >= 0 && m_escravo >= 0 && m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // Reads the screen until it holds `texto` past what was already
    // looked at; false when the tool ended or the wait did first.
    bool espera(const QByteArray &texto)
    {
        QElapsedTimer relogio;
        relogio.start();
        while (relogio.elapsed() < kEspera) {
            const qsizetype onde = m_tela.indexOf(texto, m_visto);
            if (onde >= 0) {
                m_visto = onde + texto.size();
                return true;
            }
            if (!le(200) && terminou())
                return m_tela.indexOf(texto, m_visto) >= 0;
        }
        return false;
    }
    void digita(const QByteArray &teclas) { ASSERT_EQ(::write(m_mestre, teclas.constData(), teclas.size()), teclas.size()); }
    // The terminal's echo as the tool left it (or has it now).
    bool eco() const
    {
        termios t{};
        return ::tcgetattr(m_escravo, &t) == 0 && (t.c_lflag & ECHO);
    }
    // The echo turned on, as a shell does when a program it ran stops.
    void ligaEco()
    {
        termios t{};
        ASSERT_EQ(::tcgetattr(m_escravo, &t), 0);
        t.c_lflag |= ECHO;
        ASSERT_EQ(::tcsetattr(m_escravo, TCSANOW, &t), 0);
    }
    // The tool's end: its exit status, or 128 + the signal that ended it;
    // -1 when it did not end in time.
    int fim()
    {
        QElapsedTimer relogio;
        relogio.start();
        while (!terminou() && relogio.elapsed() < kEspera)
            le(200);
        while (le(0)) {
        }
        if (!m_fim)
            return -1;
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : 128 + WTERMSIG(m_status);
    }
    QString tela() const { return QString::fromUtf8(m_tela); }

private:
    bool le(int ms)
    {
        pollfd p{m_mestre, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0 || !(p.revents & POLLIN))
            return false;
        char buffer[4096];
        const ssize_t n = ::read(m_mestre, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_tela.append(buffer, n);
        return true;
    }
    bool terminou()
    {
        if (!m_fim && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_fim = true;
        return m_fim;
    }

    int m_mestre = -1;
    int m_escravo = -1;
    pid_t m_pid = -1;
    bool m_fim = false;
    int m_status = 0;
    QByteArray m_tela;
    qsizetype m_visto = 0;
};

const QByteArray kCtrlC("\x03");
const QByteArray kCtrlD("\x04");
const QByteArray kCtrlZ("\x1a");

} // namespace

class SenhaNoTerminal : public ProgramaFixture {};

TEST_F(SenhaNoTerminal, PedidaDuasVezesSemEcoEAceitaNoLogin)
{
    const QString senhaDoAdmin = QStringLiteral("SELECT SENHA_USU FROM USUARIO WHERE NOME_USU = 'ADMIN'");
    ASSERT_EQ(Valor(senhaDoAdmin).toString(), QStringLiteral("1234"));
    const QByteArray pergunta("Nova senha de ADMIN: ");
    const QByteArray repeticao("Repita a nova senha de ADMIN: ");
    const QString nadaFeito = QStringLiteral("a senha de ADMIN não foi alterada.");
    // Accents and a blank inside are a password's like any letter.
    const QString aceita = QStringLiteral("Segredo çã1");
    const struct {
        const char *nome;
        QStringList argumentos;
        QList<std::pair<QByteArray, QByteArray>> passos; // what is asked, what is typed
        int fim;
        QString dito;
    } casos[] = {
        {"duas que diferem",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, "Segredo1\r"}, {repeticao, "Segredo2\r"}},
         1,
         QStringLiteral("As duas senhas digitadas não são iguais: ") + nadaFeito},
        {"longa demais, recusada sem a segunda pergunta",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, QByteArray(31, 'S') + "\r"}},
         1,
         QStringLiteral("A senha deve ter de 1 a 30 caracteres: ") + nadaFeito},
        {"Ctrl+C na segunda pergunta",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, "Segredo1\r"}, {repeticao, kCtrlC}},
         128 + SIGINT,
         QStringLiteral("Interrompido: nada foi alterado.")},
        // What the login would not take as typed is refused, never stored
        // changed: blanks at either end (the login leaves them out), a
        // character the database keeps as another, bytes that are no UTF-8,
        // a key that writes no character (typed unseen).
        {"espaços nas pontas",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, " Segredo1 \r"}},
         1,
         QStringLiteral("A senha não pode começar nem terminar com espaço (o login não os considera): ") + nadaFeito},
        {"fora do Windows-1252",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, QStringLiteral("Segredő1\r").toUtf8()}},
         1,
         QStringLiteral("A senha tem um caractere que o banco de dados não guarda (ő): ") + nadaFeito},
        {"fora do primeiro plano",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, QStringLiteral("Segredo\U0001F511\r").toUtf8()}},
         1,
         QStringLiteral("A senha tem um caractere que o banco de dados não guarda (\U0001F511): ") + nadaFeito},
        {"terminal em Latin-1",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, "Segredo\xe7\xe3" "1\r"}},
         1,
         QStringLiteral("A senha digitada não está em UTF-8 (o terminal usa outra codificação): ") + nadaFeito},
        {"uma seta",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, "Segredo1\x1b[A\r"}},
         1,
         QStringLiteral("A senha tem um caractere de controle (uma seta ou outra tecla que não escreve), que não se "
                        "digita no login: ") + nadaFeito},
        // The input ended (Ctrl+D) at either question: said as such.
        {"Ctrl+D na primeira pergunta",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, kCtrlD}},
         1,
         QStringLiteral("Nenhuma senha foi digitada: ") + nadaFeito},
        {"Ctrl+D na segunda pergunta",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, "Segredo1\r"}, {repeticao, kCtrlD}},
         1,
         QStringLiteral("A senha não foi repetida: ") + nadaFeito},
        {"caixa com duas que diferem",
         {QStringLiteral("cashier"), base->path(), QStringLiteral("MARIA")},
         {{"Senha de MARIA: ", "Segredo1\r"}, {"Repita a senha de MARIA: ", "Segredo3\r"}},
         1,
         QStringLiteral("As duas senhas digitadas não são iguais: MARIA não foi incluído.")},
        {"duas iguais",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, aceita.toUtf8() + "\r"}, {repeticao, aceita.toUtf8() + "\r"}},
         0,
         QStringLiteral("Senha de ADMIN gravada.")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        Terminal t(c.argumentos);
        ASSERT_TRUE(t.aberto()) << std::strerror(errno);
        for (const auto &[pedido, teclas] : c.passos) {
            ASSERT_TRUE(t.espera(pedido)) << t.tela().toStdString();
            // Asked with the echo off: what is typed next is not shown.
            EXPECT_FALSE(t.eco());
            t.digita(teclas);
        }
        EXPECT_EQ(t.fim(), c.fim) << t.tela().toStdString();
        const QString tela = t.tela();
        EXPECT_TRUE(tela.contains(c.dito)) << tela.toStdString();
        EXPECT_FALSE(tela.contains(QStringLiteral("Segredo"))) << tela.toStdString();
        EXPECT_FALSE(tela.contains(QStringLiteral("SSSS"))) << tela.toStdString();
        // Asked once each: the second question only after a first answer
        // that could be a password.
        EXPECT_EQ(tela.count(QString::fromUtf8(c.passos.first().first)), 1);
        EXPECT_EQ(tela.count(QStringLiteral("Repita")), c.passos.size() - 1);
        // Whatever ended it, the terminal echoes again.
        EXPECT_TRUE(t.eco());
        EXPECT_EQ(Valor(senhaDoAdmin).toString(), c.fim == 0 ? aceita : QStringLiteral("1234"));
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE NOME_USU = 'MARIA'")).toInt(), 0);
    }

    ASSERT_NE(IniciaComo(QStringLiteral("ADMIN"), aceita), nullptr) << Mensagens();
}

// A stop while the password is typed (Ctrl+Z in the shell, or a SIGSTOP from
// elsewhere) gives the terminal back as it was; back in the foreground (fg,
// SIGCONT) the echo is off again, what was typed before the stop is dropped
// and the question is asked again: a shell that turned its echo on for
// itself never makes the password shown. The questions are asked on the
// terminal even with the errors sent elsewhere.
TEST_F(SenhaNoTerminal, UmaParadaNoMeioNaoMostraASenha)
{
    const QString senhaDoAdmin = QStringLiteral("SELECT SENHA_USU FROM USUARIO WHERE NOME_USU = 'ADMIN'");
    const QByteArray pergunta("Nova senha de ADMIN: ");
    const QByteArray repeticao("Repita a nova senha de ADMIN: ");
    const QByteArray pronto("PRONTO$ ");
    {
        SCOPED_TRACE("Ctrl+Z, bg e fg no bash");
        Terminal bash({QStringLiteral("--norc"), QStringLiteral("--noprofile"), QStringLiteral("-i")}, "/bin/bash",
                      {"PS1=" + pronto, "HISTFILE=/dev/null"});
        ASSERT_TRUE(bash.aberto()) << std::strerror(errno);
        ASSERT_TRUE(bash.espera(pronto)) << bash.tela().toStdString();
        bash.digita(QByteArray(PDV_DBTOOL) + " password '" + base->path().toUtf8() + "' ADMIN 2>/dev/null\r");
        ASSERT_TRUE(bash.espera(pergunta)) << bash.tela().toStdString();
        bash.digita("Antes");
        bash.digita(kCtrlZ);
        ASSERT_TRUE(bash.espera(pronto)) << bash.tela().toStdString();
        // In the background it waits for the terminal without reading it.
        bash.digita("bg\r");
        ASSERT_TRUE(bash.espera(pronto)) << bash.tela().toStdString();
        bash.digita("fg\r");
        ASSERT_TRUE(bash.espera(pergunta)) << bash.tela().toStdString();
        EXPECT_FALSE(bash.eco());
        bash.digita("Segredo2\r");
        ASSERT_TRUE(bash.espera(repeticao)) << bash.tela().toStdString();
        EXPECT_FALSE(bash.eco());
        bash.digita("Segredo2\r");
        ASSERT_TRUE(bash.espera("Senha de ADMIN gravada.")) << bash.tela().toStdString();
        ASSERT_TRUE(bash.espera(pronto)) << bash.tela().toStdString();
        bash.digita("exit\r");
        EXPECT_EQ(bash.fim(), 0) << bash.tela().toStdString();
        EXPECT_FALSE(bash.tela().contains(QStringLiteral("Segredo"))) << bash.tela().toStdString();
        EXPECT_FALSE(bash.tela().contains(QStringLiteral("Antes"))) << bash.tela().toStdString();
        EXPECT_EQ(Valor(senhaDoAdmin).toString(), QStringLiteral("Segredo2"));
    }
    {
        SCOPED_TRACE("SIGSTOP e SIGCONT de fora");
        Terminal t({QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")});
        ASSERT_TRUE(t.aberto()) << std::strerror(errno);
        ASSERT_TRUE(t.espera(pergunta)) << t.tela().toStdString();
        t.digita("Antes");
        ASSERT_EQ(::kill(t.pid(), SIGSTOP), 0);
        t.ligaEco();
        ASSERT_EQ(::kill(t.pid(), SIGCONT), 0);
        ASSERT_TRUE(t.espera(pergunta)) << t.tela().toStdString();
        EXPECT_FALSE(t.eco());
        // A Ctrl+Z the tool gets with no shell to stop it: asked again.
        t.digita(kCtrlZ);
        ASSERT_TRUE(t.espera(pergunta)) << t.tela().toStdString();
        EXPECT_FALSE(t.eco());
        t.digita("Segredo3\r");
        ASSERT_TRUE(t.espera(repeticao)) << t.tela().toStdString();
        t.digita("Segredo3\r");
        EXPECT_EQ(t.fim(), 0) << t.tela().toStdString();
        EXPECT_TRUE(t.eco());
        EXPECT_FALSE(t.tela().contains(QStringLiteral("Segredo"))) << t.tela().toStdString();
        // "Antes" may be shown here: on a busy machine the terminal takes it
        // in only after the echo was turned on from outside, which no program
        // can help; what counts is that it is no part of the password.
        EXPECT_EQ(Valor(senhaDoAdmin).toString(), QStringLiteral("Segredo3"));
    }
}
