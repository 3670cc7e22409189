// pdv-dbtool asking for a password on a terminal (a pseudo-terminal here,
// the tool its session's only process): it asks twice and shows nothing
// typed; two that differ, one out of size or a Ctrl+C change nothing and
// leave the terminal echoing again; two alike change the password, and the
// program's login takes it.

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
    explicit Terminal(const QStringList &argumentos)
    {
        m_mestre = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_mestre < 0 || ::grantpt(m_mestre) != 0 || ::unlockpt(m_mestre) != 0)
            return;
        const QByteArray nome = ::ptsname(m_mestre);
        m_escravo = ::open(nome.constData(), O_RDWR | O_NOCTTY);
        // Laid out before the fork: the child only calls what a forked child
        // of a threaded process may.
        std::vector<QByteArray> textos{QByteArray(PDV_DBTOOL)};
        for (const QString &a : argumentos)
            textos.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &t : textos)
            argv.push_back(t.data());
        argv.push_back(nullptr);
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
            ::execv(argv[0], argv.data());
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

} // namespace

class SenhaNoTerminal : public ProgramaFixture {};

TEST_F(SenhaNoTerminal, PedidaDuasVezesSemEcoEAceitaNoLogin)
{
    const QString senhaDoAdmin = QStringLiteral("SELECT SENHA_USU FROM USUARIO WHERE NOME_USU = 'ADMIN'");
    ASSERT_EQ(Valor(senhaDoAdmin).toString(), QStringLiteral("1234"));
    const QByteArray pergunta("Nova senha de ADMIN: ");
    const QByteArray repeticao("Repita a nova senha de ADMIN: ");
    const QString nadaFeito = QStringLiteral("a senha de ADMIN não foi alterada.");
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
        {"caixa com duas que diferem",
         {QStringLiteral("cashier"), base->path(), QStringLiteral("MARIA")},
         {{"Senha de MARIA: ", "Segredo1\r"}, {"Repita a senha de MARIA: ", "Segredo3\r"}},
         1,
         QStringLiteral("As duas senhas digitadas não são iguais: MARIA não foi incluído.")},
        {"duas iguais",
         {QStringLiteral("password"), base->path(), QStringLiteral("ADMIN")},
         {{pergunta, "Segredo1\r"}, {repeticao, "Segredo1\r"}},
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
        EXPECT_EQ(Valor(senhaDoAdmin).toString(), c.fim == 0 ? QStringLiteral("Segredo1") : QStringLiteral("1234"));
        EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM USUARIO WHERE NOME_USU = 'MARIA'")).toInt(), 0);
    }

    ASSERT_NE(IniciaComo(QStringLiteral("ADMIN"), QStringLiteral("Segredo1")), nullptr) << Mensagens();
}
