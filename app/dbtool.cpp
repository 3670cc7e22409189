// pdv-dbtool create <database-file> <script-folder>...
//   Makes a new database from the schema (and demo or shop) scripts.
// pdv-dbtool password <database-file> <user>
//   Sets the user's password (USUARIO.NOME_USU): on a terminal asked for
//   twice and never shown, else the first line of the standard input.
// pdv-dbtool cashier <database-file> <user> [register]
//   Adds a cashier: a user of the group CAIXAS, operator of the register
//   (1 when not given) of company 1, with the password read the same way
//   and no special password of his own.
// pdv-dbtool convert-pages <database-file>
//   Gives a database file made with 8192-byte pages pages of 4096 bytes, the
//   size a disk of 4 KB sectors writes whole: a backup restored into a new
//   file, checked against the old one, put in its place; the old file is
//   kept beside it under another name. A disk without the room a step needs
//   (before it or while it runs), a failed check, SIGTERM or Ctrl+C end it
//   with status 1, the old file in its place and nothing of it left; what a
//   conversion killed outright left is put right by the next one.
// password and cashier also take a database on a server ("host:/path"),
// with ISC_USER and ISC_PASSWORD; on a file they, and convert-pages, are
// refused while a station holds its folder.
#include <algorithm>
#include <iterator>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "platform/base/Win1252.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Engine.h"
#include "platform/db/ForcedWrites.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "platform/db/Transaction.h"
#include "platform/os/EspacoEmDisco.h"
#include "platform/os/FileHolders.h"
#include "platform/os/FolderLock.h"
#include "platform/os/SetorFisico.h"

namespace {

int Uso()
{
    std::fprintf(stderr, "uso: pdv-dbtool create <arquivo.fdb> <pasta-de-scripts>...\n"
                         "     pdv-dbtool password <arquivo.fdb> <usuário>   (a senha pedida no terminal, ou na entrada padrão)\n"
                         "     pdv-dbtool cashier <arquivo.fdb> <usuário> [caixa]   (a senha pedida no terminal, ou na "
                         "entrada padrão)\n"
                         "     pdv-dbtool convert-pages <arquivo.fdb>   (páginas de 4096 bytes; o arquivo antigo é "
                         "guardado)\n");
    return 2;
}

// The column's size (the password change screen takes at most 6, and so
// does ./pdv.sh new-shop).
constexpr int kTamanhoSenha = 30;

// All of it written, as far as `fd` takes it (also from a signal handler).
void EscreveEm(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return;
        p += w;
        n -= size_t(w);
    }
}

void EscreveTudo(const char *p, size_t n) { EscreveEm(STDERR_FILENO, p, n); }

// One line of the standard input without its end of line; `fim` set when
// the input ended before anything of it was read (Ctrl+D on a terminal).
QByteArray LinhaDaEntrada(bool &fim)
{
    QByteArray linha;
    int c = std::getchar();
    fim = c == EOF;
    for (; c != EOF && c != '\n'; c = std::getchar())
        linha += char(c);
    if (linha.endsWith('\r'))
        linha.chop(1);
    return linha;
}

// Why the bytes read cannot be a password the login takes; empty when they
// can, with the password in `senha`. The login compares what is typed with
// the stored password without blanks at either end, and the column keeps
// Windows-1252: a password it would store as another is refused, never
// stored changed.
QString PorQueNaoESenha(const QByteArray &linha, QString &senha)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    senha = utf8(linha);
    if (utf8.hasError())
        return QStringLiteral("A senha digitada não está em UTF-8 (o terminal usa outra codificação)");
    if (senha.trimmed().isEmpty() || senha.size() > kTamanhoSenha)
        return QStringLiteral("A senha deve ter de 1 a %1 caracteres").arg(kTamanhoSenha);
    for (const QChar c : senha)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            return QStringLiteral("A senha tem um caractere de controle (uma seta ou outra tecla que não escreve), "
                                  "que não se digita no login");
    if (senha != senha.trimmed())
        return QStringLiteral("A senha não pode começar nem terminar com espaço (o login não os considera)");
    for (qsizetype i = 0; i < senha.size(); ++i) {
        // A character past the first plane is two units: named whole.
        const qsizetype n = senha.at(i).isHighSurrogate() && i + 1 < senha.size() ? 2 : 1;
        const QString caractere = senha.mid(i, n);
        if (!win1252::canEncode(caractere))
            return QStringLiteral("A senha tem um caractere que o banco de dados não guarda (%1)").arg(caractere);
        i += n - 1;
    }
    return {};
}

// The terminal as it was before a password was typed on it unseen; whatever
// ends the typing (Enter, Ctrl+C, the terminal closed, a SIGTERM) gives its
// echo back, and a stop (Ctrl+Z) gives it back until the typing goes on.
// What the handlers need is laid out before.
termios g_terminalAntes{};
termios g_terminalSemEco{};
std::atomic<bool> g_semEco{false};
constexpr int kSinaisDaDigitacao[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT};
struct sigaction g_acoesAntes[std::size(kSinaisDaDigitacao)] = {};
struct sigaction g_acaoDaDigitacao {};
// Where the question is shown (the terminal the answer is typed on), and
// the question being asked, to ask it again after a stop.
int g_tela = STDERR_FILENO;
char g_pergunta[512] = {};
size_t g_tamanhoPergunta = 0;

void EscreveNaTela(const char *p, size_t n) { EscreveEm(g_tela, p, n); }

void DevolveEco()
{
    if (g_semEco.exchange(false))
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminalAntes);
}

// The echo given back and the signals left to what they did before: a
// Ctrl+C from here on is no longer one during the typing.
void FimDaDigitacao()
{
    DevolveEco();
    for (size_t i = 0; i < std::size(kSinaisDaDigitacao); ++i)
        ::sigaction(kSinaisDaDigitacao[i], &g_acoesAntes[i], nullptr);
}

// Back from a stop (the shell's fg, a SIGCONT): a terminal whose echo came
// back meanwhile (the shell gives it back) has it turned off again, what was
// typed before is dropped, and the question is asked again.
void RetomaDigitacao()
{
    termios agora{};
    if (!g_semEco || ::tcgetattr(STDIN_FILENO, &agora) != 0)
        return;
    constexpr tcflag_t kModos = ECHO | ICANON;
    if ((agora.c_lflag & kModos) == (g_terminalSemEco.c_lflag & kModos))
        return;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminalSemEco);
    EscreveNaTela("\n", 1);
    EscreveNaTela(g_pergunta, g_tamanhoPergunta);
}

extern "C" void SinalDaDigitacao(int sinal)
{
    const int erro = errno;
    if (sinal == SIGCONT) {
        RetomaDigitacao();
    } else if (sinal == SIGTSTP) {
        // The terminal left as it was while stopped, then the stop itself.
        if (g_semEco)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &g_terminalAntes);
        ::signal(SIGTSTP, SIG_DFL);
        sigset_t parada;
        sigemptyset(&parada);
        sigaddset(&parada, SIGTSTP);
        ::sigprocmask(SIG_UNBLOCK, &parada, nullptr);
        ::raise(SIGTSTP);
        // Continued (or never stopped: a process no shell controls is not).
        ::sigaction(SIGTSTP, &g_acaoDaDigitacao, nullptr);
        RetomaDigitacao();
    } else {
        DevolveEco();
        static const char kAviso[] = "\nInterrompido: nada foi alterado.\n";
        EscreveTudo(kAviso, sizeof kAviso - 1);
        ::signal(sinal, SIG_DFL);
        ::raise(sinal);
    }
    errno = erro;
}

// Turns the terminal's echo off until DevolveEco; false when the input is no
// terminal whose echo can be turned off.
bool DesligaEco()
{
    if (::tcgetattr(STDIN_FILENO, &g_terminalAntes) != 0)
        return false;
    g_acaoDaDigitacao.sa_handler = SinalDaDigitacao;
    sigemptyset(&g_acaoDaDigitacao.sa_mask);
    // A stop and its end come back to the read they interrupted.
    g_acaoDaDigitacao.sa_flags = SA_RESTART;
    g_terminalSemEco = g_terminalAntes;
    g_terminalSemEco.c_lflag &= ~tcflag_t(ECHO | ECHONL);
    g_terminalSemEco.c_lflag |= ICANON;
    for (size_t i = 0; i < std::size(kSinaisDaDigitacao); ++i)
        ::sigaction(kSinaisDaDigitacao[i], &g_acaoDaDigitacao, &g_acoesAntes[i]);
    g_semEco = true;
    // What was typed before the question (and shown) is no answer to it.
    if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminalSemEco) != 0) {
        g_semEco = false;
        FimDaDigitacao();
        return false;
    }
    return true;
}

// The password of `usuario`. On a terminal it is asked for, twice, and never
// shown; from a pipe (./pdv.sh new-shop) it is the input's first line. Empty,
// with the reason and `nadaFeito` said, when it is not one.
QString LeSenha(const char *pergunta, const QString &usuario, const QString &nadaFeito)
{
    const auto recusa = [&](const QString &motivo) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(motivo), qPrintable(nadaFeito));
        return QString();
    };
    QString senha;
    bool fim = false;
    if (!::isatty(STDIN_FILENO)) {
        const QString motivo = PorQueNaoESenha(LinhaDaEntrada(fim), senha);
        return motivo.isEmpty() ? senha : recusa(motivo);
    }
    // Asked where it is typed, even with the errors going elsewhere.
    if (!::isatty(STDERR_FILENO)) {
        const int tty = ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (tty >= 0)
            g_tela = tty;
    }
    // A terminal that would show it gets no password typed on it.
    if (!DesligaEco())
        return recusa(QStringLiteral("Não foi possível esconder a senha neste terminal"));
    const auto pede = [&](const QString &texto) {
        const QByteArray t = texto.toUtf8().left(sizeof g_pergunta);
        // Laid out while no stop can read it.
        sigset_t parada, antes;
        sigemptyset(&parada);
        sigaddset(&parada, SIGTSTP);
        sigaddset(&parada, SIGCONT);
        ::sigprocmask(SIG_BLOCK, &parada, &antes);
        std::memcpy(g_pergunta, t.constData(), size_t(t.size()));
        g_tamanhoPergunta = size_t(t.size());
        ::sigprocmask(SIG_SETMASK, &antes, nullptr);
        EscreveNaTela(t.constData(), size_t(t.size()));
        const QByteArray linha = LinhaDaEntrada(fim);
        // The Enter typed was not shown either.
        EscreveNaTela("\n", 1);
        return linha;
    };
    const QByteArray primeira = pede(QStringLiteral("%1 de %2: ").arg(QString::fromUtf8(pergunta), usuario));
    QString motivo = fim ? QStringLiteral("Nenhuma senha foi digitada") : PorQueNaoESenha(primeira, senha);
    if (motivo.isEmpty()) {
        const QByteArray repetida =
            pede(QStringLiteral("Repita a %1 de %2: ").arg(QString::fromUtf8(pergunta).toLower(), usuario));
        if (fim)
            motivo = QStringLiteral("A senha não foi repetida");
        else if (repetida != primeira)
            motivo = QStringLiteral("As duas senhas digitadas não são iguais");
    }
    FimDaDigitacao();
    return motivo.isEmpty() ? senha : recusa(motivo);
}

// Who else has the database file open, when the engine refused it.
QString QuemUsa(const QString &arquivo)
{
    const QString quem = pdv::os::describeHolders(pdv::os::fileLockHolders(arquivo));
    return quem.isEmpty() ? QString() : QStringLiteral("O banco de dados está em uso por %1.\n").arg(quem);
}

// A database on a server ("host:/path") takes the server's user and password
// from the environment, as Firebird's own tools do.
pdv::db::Database Banco(const QString &arquivo)
{
    const QString usuario = qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"));
    const QString senha = qEnvironmentVariable("ISC_PASSWORD", QStringLiteral("masterkey"));
    return pdv::db::Database(arquivo, {QStringLiteral("user_name=") + usuario, QStringLiteral("password=") + senha,
                                       QStringLiteral("lc_ctype=WIN1252")});
}

int DefineSenha(const QString &arquivo, const QString &usuario)
{
    const QString senha =
        LeSenha("Nova senha", usuario, QStringLiteral("a senha de %1 não foi alterada.").arg(usuario));
    if (senha.isEmpty())
        return 1;
    try {
        pdv::db::Database db = Banco(arquivo);
        db.open();
        pdv::db::Transaction tr(&db);
        pdv::db::Query q(&db, &tr);
        q.setSQL(QStringLiteral("UPDATE USUARIO SET SENHA_USU = :SENHA WHERE NOME_USU = :NOME"));
        q.paramByName(QStringLiteral("SENHA")).setString(senha);
        q.paramByName(QStringLiteral("NOME")).setString(usuario);
        q.execSQL();
        if (q.rowsAffected() != 1) {
            tr.rollback();
            std::fprintf(stderr, "Usuário %s não encontrado em %s.\n", qPrintable(usuario), qPrintable(arquivo));
            return 1;
        }
        tr.commit();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Erro ao gravar a senha de %s em %s:\n%s\n%s", qPrintable(usuario), qPrintable(arquivo),
                     e.what(), qPrintable(QuemUsa(arquivo)));
        return 1;
    }
    std::printf("Senha de %s gravada.\n", qPrintable(usuario));
    return 0;
}

// Every value bound, none glued into the SQL: the name is the user's text.
int IncluiCaixa(const QString &arquivo, const QString &nome, const QString &textoCaixa)
{
    const QString usuario = nome.trimmed();
    bool caixaOk = false;
    const int caixa = textoCaixa.isEmpty() ? 1 : textoCaixa.toInt(&caixaOk);
    if (!textoCaixa.isEmpty() && (!caixaOk || caixa <= 0)) {
        std::fprintf(stderr, "Código de caixa inválido: %s\n", qPrintable(textoCaixa));
        return 1;
    }
    const bool soAlgarismos = std::all_of(usuario.begin(), usuario.end(), [](QChar c) { return c.isDigit(); });
    if (usuario.isEmpty() || usuario.size() > 60 || soAlgarismos) {
        std::fprintf(stderr, "O nome do usuário deve ter de 1 a 60 caracteres, não só algarismos "
                             "(um número no login é um código de usuário).\n");
        return 1;
    }
    const QString senha = LeSenha("Senha", usuario, QStringLiteral("%1 não foi incluído.").arg(usuario));
    if (senha.isEmpty())
        return 1;
    try {
        pdv::db::Database db = Banco(arquivo);
        db.open();
        pdv::db::Transaction tr(&db);
        auto valor = [&](const QString &sql, const QString &param, const QVariant &v) {
            pdv::db::Query q(&db, &tr);
            q.setSQL(sql);
            if (!param.isEmpty()) {
                if (v.typeId() == QMetaType::Int)
                    q.paramByName(param).setInteger(v.toInt());
                else
                    q.paramByName(param).setString(v.toString());
            }
            q.open();
            return q.eof() || q.field(0).isNull() ? -1 : q.field(0).asInteger();
        };
        auto falha = [&](const QString &m) {
            tr.rollback();
            std::fprintf(stderr, "%s\n", qPrintable(m));
            return 1;
        };
        if (valor(QStringLiteral("SELECT COD_USU FROM USUARIO WHERE NOME_USU = :NOME"), QStringLiteral("NOME"),
                  usuario) >= 0)
            return falha(QStringLiteral("O usuário %1 já existe em %2.").arg(usuario, arquivo));
        if (valor(QStringLiteral("SELECT COD_CAI FROM CAIXA WHERE COD_CAI = :CAIXA"), QStringLiteral("CAIXA"),
                  caixa) < 0)
            return falha(QStringLiteral("O caixa %1 não existe em %2.").arg(caixa).arg(arquivo));
        const int grupo = valor(QStringLiteral("SELECT MIN(COD_GRUPO) FROM GRUPO_USUARIO "
                                               "WHERE NOME_GRUPO = 'CAIXAS' AND SUPER_GRUPO <> 'S'"),
                                QString(), {});
        if (grupo < 0)
            return falha(QStringLiteral("O grupo de usuários CAIXAS não existe em %1.").arg(arquivo));
        const int codigo = valor(QStringLiteral("SELECT COALESCE(MAX(COD_USU), 0) + 1 FROM USUARIO"), QString(), {});
        pdv::db::Query q(&db, &tr);
        q.setSQL(QStringLiteral("INSERT INTO USUARIO (COD_USU, NOME_USU, SENHA_USU, SENHA_MASTER_USU, COD_GRUPO, "
                                "COD_CAIXA, OPERADOR_CAIXA, ATIVO) "
                                "VALUES (:COD, :NOME, :SENHA, NULL, :GRUPO, :CAIXA, 'S', 'S')"));
        q.paramByName(QStringLiteral("COD")).setInteger(codigo);
        q.paramByName(QStringLiteral("NOME")).setString(usuario);
        q.paramByName(QStringLiteral("SENHA")).setString(senha);
        q.paramByName(QStringLiteral("GRUPO")).setInteger(grupo);
        q.paramByName(QStringLiteral("CAIXA")).setInteger(caixa);
        q.execSQL();
        q.setSQL(QStringLiteral("INSERT INTO EMPRESA_USUARIO (COD_USU, COD_EMP) "
                                "SELECT :COD, COD_EMP FROM CAIXA WHERE COD_CAI = :CAIXA"));
        q.paramByName(QStringLiteral("COD")).setInteger(codigo);
        q.paramByName(QStringLiteral("CAIXA")).setInteger(caixa);
        q.execSQL();
        tr.commit();
        std::printf("Usuário %s (código %d) incluído como operador do caixa %d.\n", qPrintable(usuario), codigo,
                    caixa);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Erro ao incluir o usuário %s em %s:\n%s\n%s", qPrintable(usuario),
                     qPrintable(arquivo), e.what(), qPrintable(QuemUsa(arquivo)));
        return 1;
    }
    return 0;
}

int Cria(const QStringList &args)
{
    try {
        pdv::db::createDatabaseFromScripts(args[2], args.mid(3));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Erro ao criar o banco de dados %s:\n%s\n", qPrintable(args[2]), e.what());
        return 1;
    }
    std::printf("Banco de dados criado: %s\n", qPrintable(args[2]));
    return 0;
}


// ---- convert-pages ------------------------------------------------------------------

constexpr int kPaginaNova = 4096;

// What must be the same in the old file and the new one, and what the new
// one must have.
struct Retrato {
    int pagina = 0;
    int gravacaoForcada = -1;
    std::map<QString, int64_t> linhas;    // rows of each table
    std::map<QString, int64_t> geradores; // each generator's value (the sales' and documents' numbers)
    int64_t indicesInativos = 0;
};

QString Identificador(const QString &nome)
{
    return QLatin1Char('"') + QString(nome).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The names come from the database's own tables, each quoted as an identifier.
Retrato Fotografa(const QString &arquivo)
{
    pdv::db::Database db = Banco(arquivo);
    db.open();
    Retrato r;
    pdv::db::Transaction tr(&db);
    tr.startReadOnlySnapshot();
    auto nomes = [&](const QString &sql) {
        QStringList n;
        pdv::db::Query q(&db, &tr);
        q.setSQL(sql);
        q.open();
        for (; !q.eof(); q.next())
            n << q.field(0).asString().trimmed();
        return n;
    };
    auto numero = [&](const QString &sql) {
        pdv::db::Query q(&db, &tr);
        q.setSQL(sql);
        q.open();
        return q.eof() || q.field(0).isNull() ? int64_t(-1) : q.field(0).asInt64();
    };
    r.pagina = int(numero(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")));
    r.gravacaoForcada = int(numero(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE")));
    // Every table that keeps rows: neither views, nor the engine's own, nor
    // temporary ones (whose rows no backup takes).
    for (const QString &t : nomes(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL "
                                                 "AND COALESCE(RDB$RELATION_TYPE, 0) IN (0, 2)")))
        r.linhas[t] = numero(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Identificador(t)));
    for (const QString &g : nomes(QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                                 "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")))
        r.geradores[g] = numero(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(Identificador(g)));
    r.indicesInativos = numero(QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES "
                                              "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$INDEX_INACTIVE = 1"));
    tr.commit();
    db.close();
    return r;
}

// How the new file differs from the old one; empty when it holds the same.
QStringList Diferencas(const Retrato &antes, const Retrato &depois)
{
    QStringList d;
    auto compara = [&](const std::map<QString, int64_t> &a, const std::map<QString, int64_t> &b, const QString &tipo,
                       const QString &unidade) {
        std::map<QString, std::pair<int64_t, int64_t>> todos;
        for (const auto &[n, v] : a)
            todos[n] = {v, -1};
        for (const auto &[n, v] : b)
            todos.try_emplace(n, -1, -1).first->second.second = v;
        for (const auto &[n, v] : todos) {
            if (v.first == v.second)
                continue;
            const auto texto = [&](int64_t x) { return x < 0 ? QStringLiteral("ausente") : QStringLiteral("%1%2").arg(x).arg(unidade); };
            d << QStringLiteral("%1 %2: %3 no arquivo antigo, %4 no novo").arg(tipo, n, texto(v.first), texto(v.second));
        }
    };
    compara(antes.linhas, depois.linhas, QStringLiteral("tabela"), QStringLiteral(" linha(s)"));
    compara(antes.geradores, depois.geradores, QStringLiteral("gerador"), QString());
    if (depois.indicesInativos != antes.indicesInativos)
        d << QStringLiteral("índices inativos: %1 no arquivo antigo, %2 no novo")
                 .arg(antes.indicesInativos)
                 .arg(depois.indicesInativos);
    return d;
}

// ---- The end asked from outside ------------------------------------------------------

// A SIGTERM, Ctrl+C or a closed terminal ends the conversion at any moment:
// the program it runs killed and waited for, its files removed, the lock of
// the folder let go with the process; the old file was only read. What the
// handler needs is laid out before: it may not allocate nor take a lock.
std::atomic<pid_t> g_filho{0};
constexpr int kMaxProvisorios = 2;
char g_provisorios[kMaxProvisorios][4096] = {};
char g_avisoInterrompida[8192] = {};
size_t g_tamanhoAviso = 0;
constexpr int kSinaisDoFim[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void InterrompeConversao(int sinal)
{
    const pid_t filho = g_filho.exchange(0);
    if (filho > 0) {
        // Whatever it was writing is thrown away: no need to let it finish.
        ::kill(filho, SIGKILL);
        while (::waitpid(filho, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    for (const char *p : g_provisorios)
        if (p[0])
            ::unlink(p);
    const char *nome = sinal == SIGINT ? "Ctrl+C (SIGINT)" : sinal == SIGHUP ? "SIGHUP" : "SIGTERM";
    EscreveTudo("\n", 1);
    static const char kInicio[] = "A conversão foi interrompida (";
    EscreveTudo(kInicio, sizeof kInicio - 1);
    EscreveTudo(nome, std::strlen(nome));
    EscreveTudo(g_avisoInterrompida, g_tamanhoAviso);
    ::_exit(1);
}

// Installed again after the engine's first attach, which may set handlers of
// its own for these signals.
void ArmaInterrupcao(const QString &caminho, const QStringList &provisorios)
{
    for (int i = 0; i < kMaxProvisorios; ++i) {
        const QByteArray n = QFile::encodeName(provisorios.value(i));
        const size_t t = std::min(size_t(n.size()), sizeof g_provisorios[i] - 1);
        std::memcpy(g_provisorios[i], n.constData(), t);
        g_provisorios[i][t] = '\0';
    }
    const QByteArray aviso = QStringLiteral("): o arquivo %1 ficou como estava e nada da conversão ficou na pasta.\n")
                                 .arg(caminho)
                                 .toUtf8();
    g_tamanhoAviso = std::min(size_t(aviso.size()), sizeof g_avisoInterrompida);
    std::memcpy(g_avisoInterrompida, aviso.constData(), g_tamanhoAviso);
    struct sigaction sa {};
    sa.sa_handler = InterrompeConversao;
    sigemptyset(&sa.sa_mask);
    for (int s : kSinaisDoFim)
        sigaddset(&sa.sa_mask, s);
    for (int s : kSinaisDoFim)
        ::sigaction(s, &sa, nullptr);
}

// The signals of the end held back (the last steps, which must not be cut in
// two) or let through again.
void SeguraSinais(bool segura)
{
    sigset_t s;
    sigemptyset(&s);
    for (int n : kSinaisDoFim)
        sigaddset(&s, n);
    ::sigprocmask(segura ? SIG_BLOCK : SIG_UNBLOCK, &s, nullptr);
}

// ---- Room on the disk -----------------------------------------------------------------

qint64 Livres(const QString &pasta)
{
    return pdv::os::espacoLivre(pasta).livres;
}

// A step that failed on a disk that filled: gbak asked for another volume
// (it could not write the backup) or the system said so, or the room went
// (almost) to nothing while it ran or is short of what the step needs now.
bool DiscoEncheu(const QString &saida, qint64 menorLivre, qint64 livresAgora, qint64 precisa)
{
    constexpr qint64 kQuaseNada = 4LL << 20;
    return saida.contains(QLatin1String("Press return to reopen")) ||
           saida.contains(QLatin1String("No space left on device")) ||
           (menorLivre >= 0 && menorLivre < kQuaseNada) || (livresAgora >= 0 && livresAgora < precisa);
}

QString TextoSemEspaco(const QString &pasta, const QString &passo, qint64 livres, qint64 precisa)
{
    return QStringLiteral("espaço livre insuficiente no disco de %1 para %2: %3 livres, são precisos cerca de %4. "
                          "Libere espaço nesse disco (apague ou mova arquivos que não servem mais) e tente novamente.")
        .arg(pasta, passo, pdv::os::textoTamanho(livres), pdv::os::textoTamanho(precisa));
}

QString TextoDiscoEncheu(const QString &pasta, const QString &passo, qint64 livresAntes, qint64 precisa)
{
    return QStringLiteral("o disco de %1 encheu durante %2 (%3 livres quando começou; ela precisa de cerca de %4 "
                          "livres). Libere espaço nesse disco (apague ou mova arquivos que não servem mais) e tente "
                          "novamente.")
        .arg(pasta, passo, pdv::os::textoTamanho(livresAntes), pdv::os::textoTamanho(precisa));
}

// A gbak run on the engine's lock folder of the data folder (FIREBIRD_LOCK,
// set by useLockFolder). Its input is empty: on a disk without room gbak asks
// there for another volume and would wait for ever. It dies with this tool.
struct ResultadoGbak {
    bool ok = false;
    QString saida;
    qint64 menorLivre = -1; // the least room seen on the folder's disk while it ran
};

ResultadoGbak Gbak(const QString &gbak, const QStringList &args, const QString &pasta)
{
    ResultadoGbak r;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        SeguraSinais(false);
    });
    // Its number known to the handler before a signal can be taken.
    SeguraSinais(true);
    p.start(gbak, QStringList{QStringLiteral("-user"), qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA"))} + args);
    const bool iniciou = p.waitForStarted(60000);
    if (iniciou)
        g_filho = pid_t(p.processId());
    SeguraSinais(false);
    if (!iniciou) {
        r.saida = QStringLiteral("o programa %1 não pôde ser iniciado: %2").arg(gbak, p.errorString());
        return r;
    }
    r.menorLivre = Livres(pasta);
    while (!p.waitForFinished(100)) {
        if (p.state() == QProcess::NotRunning)
            break;
        const qint64 l = Livres(pasta);
        if (l >= 0 && (r.menorLivre < 0 || l < r.menorLivre))
            r.menorLivre = l;
    }
    g_filho = 0;
    const QString saida = QString::fromLocal8Bit(p.readAll()).trimmed();
    if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
        r.ok = true;
        return r;
    }
    r.saida = saida.isEmpty() ? QStringLiteral("%1 terminou com o código %2").arg(gbak).arg(p.exitCode()) : saida;
    return r;
}

// The file's contents and then its name in the folder on the disk (a power
// cut right after the conversion finds one file or the other, whole).
bool Sincroniza(const QString &caminho)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Files of the conversion removed whatever way it ends, unless kept.
struct Provisorios {
    QStringList arquivos;
    ~Provisorios()
    {
        for (const QString &a : arquivos)
            QFile::remove(a);
    }
};

// The names an old file is kept under beside `alvo`: "pdv-paginas-8192.fdb",
// or with the moment added ("pdv-paginas-8192-20261215-013000.fdb").
bool NomeDeGuardado(const QFileInfo &alvo, const QString &nome)
{
    const QString sufixo = alvo.suffix().isEmpty() ? QString() : QLatin1Char('.') + alvo.suffix();
    static const QString modelo = QStringLiteral("^%1-paginas-\\d+(-\\d{8}-\\d{6})?%2$");
    return QRegularExpression(modelo.arg(QRegularExpression::escape(alvo.completeBaseName()),
                                         QRegularExpression::escape(sufixo)))
        .match(nome)
        .hasMatch();
}

// The name the old file keeps: "pdv-paginas-8192.fdb" beside "pdv.fdb", with
// the moment added when a file of that name is already there.
QString NomeDoAntigo(const QFileInfo &alvo, int pagina)
{
    const QString sufixo = alvo.suffix().isEmpty() ? QString() : QLatin1Char('.') + alvo.suffix();
    const QString base = alvo.dir().filePath(alvo.completeBaseName() + QStringLiteral("-paginas-%1").arg(pagina));
    if (!QFileInfo::exists(base + sufixo))
        return base + sufixo;
    return base + QDateTime::currentDateTime().toString(QStringLiteral("-yyyyMMdd-HHmmss")) + sufixo;
}

bool MesmoArquivo(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What an interrupted conversion left beside `alvo`, put right before a new
// one: a kept name that is only a second name of the live file (a conversion
// ended between its two last steps: the live file is still the old one, and
// a station may have written to it since) is removed, and so are the backup
// and the new file it made. The old copies kept by conversions that finished
// are listed, by name.
QStringList ArrumaRestos(const QFileInfo &alvo, const QStringList &provisorios)
{
    QStringList guardados, removidos;
    struct stat vivo {};
    if (::stat(QFile::encodeName(alvo.filePath()).constData(), &vivo) != 0)
        return guardados;
    const QFileInfoList nomes = alvo.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &f : nomes) {
        if (!NomeDeGuardado(alvo, f.fileName()))
            continue;
        struct stat st {};
        if (::lstat(QFile::encodeName(f.filePath()).constData(), &st) != 0)
            continue;
        if (S_ISREG(st.st_mode) && MesmoArquivo(st, vivo)) {
            if (::unlink(QFile::encodeName(f.filePath()).constData()) == 0)
                removidos << QStringLiteral("%1 (um segundo nome de %2)").arg(f.filePath(), alvo.filePath());
            continue;
        }
        guardados << f.filePath();
    }
    for (const QString &p : provisorios)
        if (QFileInfo::exists(p) && QFile::remove(p))
            removidos << p;
    if (!removidos.isEmpty()) {
        std::printf("Uma conversão anterior foi interrompida antes do fim: %s continua sendo o arquivo de antes, e "
                    "o que ela deixou foi removido:\n  %s\n",
                    qPrintable(alvo.filePath()), qPrintable(removidos.join(QStringLiteral("\n  "))));
        std::fflush(stdout);
    }
    return guardados;
}

// The note on a disk of 512-byte physical sectors, on the tool's output.
void AvisaSetor(const QString &pasta)
{
    const QString aviso = pdv::os::avisoSetor512(pasta, pdv::os::setorFisico(pasta));
    if (!aviso.isEmpty())
        std::printf("%s\n", qPrintable(aviso));
}

int ConvertePaginas(const QString &arquivo)
{
    const QFileInfo alvo(QFileInfo(arquivo).absoluteFilePath());
    const QString caminho = alvo.filePath(), pasta = alvo.absolutePath();
    auto recusa = [&](const QString &porque) {
        std::fprintf(stderr, "A conversão de %s para páginas de %d bytes não foi feita: %s\n"
                             "O arquivo %s ficou como estava.\n",
                     qPrintable(caminho), kPaginaNova, qPrintable(porque), qPrintable(caminho));
        return 1;
    };
    const QString copia = caminho + QStringLiteral(".conversao.fbk"), novo = caminho + QStringLiteral(".conversao.fdb");
    // The engine leaves the signals of the end to this tool.
    pdv::db::keepEngineOnSignals();
    ArmaInterrupcao(caminho, {copia, novo});
    if (!alvo.exists()) {
        QStringList restos;
        for (const QFileInfo &f : alvo.dir().entryInfoList(QDir::Files, QDir::Name))
            if (NomeDeGuardado(alvo, f.fileName()) || f.filePath() == novo)
                restos << f.filePath();
        std::fprintf(stderr, "O arquivo %s não existe: nada foi convertido.\n", qPrintable(caminho));
        if (!restos.isEmpty())
            std::fprintf(stderr, "Nesta pasta há: %s. Se uma conversão foi interrompida, o arquivo de antes é o "
                                 "guardado com \"-paginas-\" no nome: volte-o para %s e converta de novo.\n",
                         qPrintable(restos.join(QStringLiteral(", "))), qPrintable(alvo.fileName()));
        return 1;
    }
    if (!alvo.isFile() || alvo.isSymLink())
        return recusa(QStringLiteral("não é um arquivo comum (uma pasta ou um atalho): informe o arquivo do banco "
                                     "de dados."));
    const QStringList guardados = ArrumaRestos(alvo, {copia, novo});
    Retrato antes;
    try {
        antes = Fotografa(caminho);
    } catch (const std::exception &e) {
        return recusa(QStringLiteral("o banco de dados não pôde ser lido:\n%1\n%2").arg(QString::fromUtf8(e.what()),
                                                                                      QuemUsa(caminho)).trimmed());
    }
    // The engine's lock files, made by that first attach, get their blocks
    // (a page of one the disk cannot give would end the tool with SIGBUS),
    // and the handlers are this tool's again.
    pdv::os::reservaBlocosDasTravas(pdv::db::currentLockFolder());
    ArmaInterrupcao(caminho, {copia, novo});
    if (antes.pagina == kPaginaNova) {
        std::printf("O banco de dados %s já tem páginas de %d bytes: nada a converter.\n", qPrintable(caminho),
                    kPaginaNova);
        if (!guardados.isEmpty())
            std::printf("Arquivos antigos guardados por conversões anteriores: %s (apague-os quando o PDV tiver "
                        "funcionado com o novo).\n",
                        qPrintable(guardados.join(QStringLiteral(", "))));
        AvisaSetor(pasta);
        return 0;
    }
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty())
        return recusa(QStringLiteral("o programa gbak não foi encontrado (pacote firebird3.0-utils)."));
    // A backup holds at most what the file does, and so does the new file;
    // after them the station must still find the room it starts with.
    const qint64 tamanho = alvo.size();
    const qint64 precisaTudo = 2 * tamanho + pdv::os::kEspacoMinimo;
    const QString passoCopia = QStringLiteral("a cópia de segurança e o arquivo novo, ao lado do antigo");
    if (const qint64 l = Livres(pasta); l >= 0 && l < precisaTudo)
        return recusa(TextoSemEspaco(pasta, passoCopia, l, precisaTudo));

    Provisorios provisorios{{copia, novo}};
    std::printf("Convertendo %s (páginas de %d bytes) para páginas de %d bytes...\n", qPrintable(caminho),
                antes.pagina, kPaginaNova);
    std::fflush(stdout);
    // Without collecting old row versions: the old file is only read.
    {
        const qint64 livres = Livres(pasta);
        const ResultadoGbak r = Gbak(gbak, {QStringLiteral("-b"), QStringLiteral("-g"), caminho, copia}, pasta);
        if (!r.ok) {
            QFile::remove(copia);
            if (DiscoEncheu(r.saida, r.menorLivre, Livres(pasta), precisaTudo))
                return recusa(TextoDiscoEncheu(pasta, QStringLiteral("a cópia de segurança (gbak -b)"), livres,
                                               precisaTudo));
            return recusa(QStringLiteral("a cópia de segurança (gbak -b) falhou:\n%1").arg(r.saida));
        }
    }
    // The new file beside the backup, then the station's room.
    const qint64 precisaNovo = tamanho + pdv::os::kEspacoMinimo;
    const QString passoNovo = QStringLiteral("a restauração com páginas de %1 bytes (gbak -c)").arg(kPaginaNova);
    if (const qint64 l = Livres(pasta); l >= 0 && l < precisaNovo)
        return recusa(TextoSemEspaco(pasta, QStringLiteral("o arquivo novo"), l, precisaNovo));
    {
        const qint64 livres = Livres(pasta);
        const ResultadoGbak r = Gbak(gbak, {QStringLiteral("-c"), QStringLiteral("-page_size"),
                                            QString::number(kPaginaNova), copia, novo},
                                     pasta);
        if (!r.ok) {
            QFile::remove(novo);
            if (DiscoEncheu(r.saida, r.menorLivre, Livres(pasta), precisaNovo))
                return recusa(TextoDiscoEncheu(pasta, passoNovo, livres, precisaNovo));
            return recusa(QStringLiteral("%1 falhou:\n%2").arg(passoNovo, r.saida));
        }
    }
    QFile::remove(copia);

    // The checks write little (the header's forced writes), but the engine's
    // lock files want their room.
    const QString passoVerifica = QStringLiteral("a verificação do arquivo novo");
    if (const qint64 l = Livres(pasta); l >= 0 && l < pdv::os::kEspacoMinimo)
        return recusa(TextoSemEspaco(pasta, passoVerifica, l, pdv::os::kEspacoMinimo));
    Retrato depois;
    try {
        pdv::db::setForcedWrites(novo, Banco(novo).params(), true);
        depois = Fotografa(novo);
    } catch (const std::exception &e) {
        if (const qint64 l = Livres(pasta); l >= 0 && l < pdv::os::kEspacoMinimo)
            return recusa(TextoDiscoEncheu(pasta, passoVerifica, l, pdv::os::kEspacoMinimo));
        return recusa(QStringLiteral("o arquivo novo não pôde ser lido:\n%1").arg(QString::fromUtf8(e.what())));
    }
    ArmaInterrupcao(caminho, {copia, novo});
    if (depois.pagina != kPaginaNova)
        return recusa(QStringLiteral("o arquivo novo tem páginas de %1 bytes.").arg(depois.pagina));
    if (depois.gravacaoForcada != 1)
        return recusa(QStringLiteral("a gravação forçada (forced writes) não ficou ligada no arquivo novo."));
    if (const QStringList d = Diferencas(antes, depois); !d.isEmpty())
        return recusa(QStringLiteral("o arquivo novo não tem o mesmo conteúdo do antigo:\n  %1")
                          .arg(d.mid(0, 20).join(QStringLiteral("\n  "))));

    // The new file as the old one was for whoever opens it: its owner and
    // its permissions.
    struct stat st{};
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0)
        return recusa(QStringLiteral("o arquivo antigo sumiu durante a conversão."));
    const QByteArray nomeNovo = QFile::encodeName(novo);
    struct stat stNovo{};
    if (::stat(nomeNovo.constData(), &stNovo) != 0 || ::chmod(nomeNovo.constData(), st.st_mode & 07777) != 0 ||
        ((stNovo.st_uid != st.st_uid || stNovo.st_gid != st.st_gid) &&
         ::chown(nomeNovo.constData(), st.st_uid, st.st_gid) != 0))
        return recusa(QStringLiteral("o arquivo novo não pôde receber o dono e as permissões do antigo (%1).")
                          .arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (!Sincroniza(novo))
        return recusa(QStringLiteral("o arquivo novo não pôde ser gravado no disco."));

    // The old file keeps a name of its own, then the new one takes its name
    // in one step: whoever opens the name finds one file or the other, whole.
    // A signal waits from here to the end: the two steps are never cut apart
    // by it (a kill -9 between them is put right by the next run).
    SeguraSinais(true);
    const QString antigo = NomeDoAntigo(alvo, antes.pagina);
    const QByteArray nomeAlvo = QFile::encodeName(caminho), nomeAntigo = QFile::encodeName(antigo);
    auto semLugar = [&](int erro) {
        QString m = QStringLiteral("o arquivo novo não pôde tomar o lugar do antigo (%1).")
                        .arg(QString::fromLocal8Bit(std::strerror(erro)));
        if (erro == ENOSPC)
            m += QStringLiteral(" O disco de %1 está cheio: libere espaço nesse disco e tente novamente.").arg(pasta);
        return recusa(m);
    };
    if (::link(nomeAlvo.constData(), nomeAntigo.constData()) == 0) {
        if (::rename(nomeNovo.constData(), nomeAlvo.constData()) != 0) {
            const int erro = errno;
            ::unlink(nomeAntigo.constData());
            return semLugar(erro);
        }
    } else if (errno == ENOSPC || errno == EDQUOT) {
        return semLugar(errno);
    } else {
        // A file system without links: the old one renamed first, put back
        // if the new one cannot take its place.
        if (::rename(nomeAlvo.constData(), nomeAntigo.constData()) != 0)
            return recusa(QStringLiteral("o arquivo antigo não pôde ser renomeado para %1 (%2).")
                              .arg(antigo, QString::fromLocal8Bit(std::strerror(errno))));
        if (::rename(nomeNovo.constData(), nomeAlvo.constData()) != 0) {
            const int erro = errno;
            ::rename(nomeAntigo.constData(), nomeAlvo.constData());
            return semLugar(erro);
        }
    }
    provisorios.arquivos.clear();
    Sincroniza(pasta);
    int64_t linhas = 0;
    for (const auto &[t, n] : depois.linhas)
        linhas += n;
    std::printf("Banco de dados convertido: %s tem agora páginas de %d bytes, gravação forçada ligada, as mesmas %zu "
                "tabelas (%lld %s ao todo) e os mesmos %zu geradores.\n"
                "O arquivo antigo (páginas de %d bytes) foi guardado como %s; apague-o quando o PDV tiver "
                "funcionado com o novo.\n",
                qPrintable(caminho), kPaginaNova, depois.linhas.size(), static_cast<long long>(linhas),
                linhas == 1 ? "linha" : "linhas", depois.geradores.size(), antes.pagina, qPrintable(antigo));
    if (!guardados.isEmpty())
        std::printf("Ficam também nesta pasta arquivos antigos de conversões anteriores: %s.\n",
                    qPrintable(guardados.join(QStringLiteral(", "))));
    AvisaSetor(pasta);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool senha = args.size() == 4 && args[1] == QLatin1String("password");
    const bool caixa = (args.size() == 4 || args.size() == 5) && args[1] == QLatin1String("cashier");
    const bool converte = args.size() == 3 && args[1] == QLatin1String("convert-pages");
    if (!senha && !caixa && !converte && (args.size() < 4 || args[1] != QLatin1String("create")))
        return Uso();
    if (pdv::db::isServerName(args[2])) {
        if (senha)
            return DefineSenha(args[2], args[3]);
        if (caixa)
            return IncluiCaixa(args[2], args[3], args.value(4));
        if (converte)
            std::fprintf(stderr, "pdv-dbtool convert-pages converte um arquivo: informe o caminho, não um servidor "
                                 "(no servidor, use o gbak do próprio servidor).\n");
        else
            std::fprintf(stderr, "pdv-dbtool create cria um arquivo: informe o caminho, não um servidor.\n");
        return 2;
    }
    // A user or cashier goes into the database of a station that is not
    // running, and a file is converted only there: the folder's lock, as the
    // station takes it, held until the end. A new database file needs none.
    const QString pasta = QFileInfo(args[2]).absolutePath();
    // The conversion writes its backup and the new file in the folder: one
    // it may not write to is said as such, before its lock is tried.
    if (converte && QFileInfo(pasta).isDir() && ::access(QFile::encodeName(pasta).constData(), W_OK | X_OK) != 0) {
        const int erro = errno;
        std::fprintf(stderr, "A pasta %s %s: o banco de dados %s não foi convertido (a conversão grava nela uma "
                             "cópia de segurança e o arquivo novo).\n",
                     qPrintable(pasta),
                     erro == EROFS ? "está num disco montado somente para leitura"
                     : erro == EACCES
                         ? qPrintable(QStringLiteral("não permite gravação ao usuário %1")
                                          .arg(qEnvironmentVariable("USER", QString::number(::getuid()))))
                         : qPrintable(QString::fromLocal8Bit(std::strerror(erro))),
                     qPrintable(args[2]));
        return 1;
    }
    pdv::os::FolderLock &trava = pdv::os::dataFolderLock();
    const pdv::os::FolderLock::State estado = senha || caixa || converte
                                                  ? trava.tryLock(pasta, QStringLiteral("pdv-dbtool"))
                                                  : pdv::os::FolderLock::State::Held;
    // Replacing the file with the folder's lock unheld could replace it
    // under a station starting meanwhile.
    if (converte && estado == pdv::os::FolderLock::State::Unusable) {
        std::fprintf(stderr, "A pasta %s não pôde ser travada (%s): o banco de dados %s não foi convertido.\n",
                     qPrintable(pasta), qPrintable(trava.error()), qPrintable(args[2]));
        return 1;
    }
    if (estado == pdv::os::FolderLock::State::Busy) {
        std::fprintf(stderr,
                     "A pasta %s está em uso por %s: o banco de dados %s não pode ser alterado agora.\n"
                     "Feche o PDV e tente novamente, ou faça a alteração pelo servidor Firebird (veja o README).\n",
                     qPrintable(pasta), qPrintable(trava.holder().isEmpty() ? QStringLiteral("outro programa")
                                                                          : trava.holder()),
                     qPrintable(args[2]));
        return 1;
    }
    // The engine's locks of the folder the database is in, as the program
    // of that data folder keeps them.
    const QString semTravas = pdv::db::useLockFolder(pdv::db::lockFolderOf(pasta));
    if (!semTravas.isEmpty()) {
        std::fprintf(stderr, "Erro ao abrir o banco de dados %s:\n%s\n", qPrintable(args[2]), qPrintable(semTravas));
        return 1;
    }
    // A disk without room is said before the engine maps its lock files
    // there (a page the disk cannot give would end the tool with SIGBUS).
    const pdv::os::EspacoLivre espaco = pdv::os::menorEspaco({pasta, pdv::db::currentLockFolder()});
    if (espaco.abaixoDoMinimo()) {
        QString m = pdv::os::mensagemSemEspaco(espaco);
        std::fprintf(stderr, "%s\n", qPrintable(m.replace(QLatin1Char('\r'), QLatin1Char('\n'))));
        return 1;
    }
    if (senha)
        return DefineSenha(args[2], args[3]);
    if (caixa)
        return IncluiCaixa(args[2], args[3], args.value(4));
    if (converte)
        return ConvertePaginas(args[2]);
    return Cria(args);
}
