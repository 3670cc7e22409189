// Room on a disk, read as the station reads it, on a small disk of the
// test's own: the free room of a folder (made or not yet), the tightest of
// several; the engine's lock files given their blocks, what they hold left
// as it was, so that touching them on a full disk is no fault; and the last
// resort when a mapped page cannot be had: the message with the folder and
// its free room on stderr and in an error log laid out as the daily one,
// and the end with status 1 instead of a signal.

#include "platform/base/Win1252.h"
#include "platform/os/EspacoEmDisco.h"
#include "tests/support/DiscoPequeno.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace pdv::os;

namespace {

constexpr qint64 kMB = 1 << 20;

// A sparse file of `tamanho` bytes on `arquivo` with a mark at its start
// and one at its middle; false when it could not be made.
bool ArquivoEsparso(const QString &arquivo, qint64 tamanho)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || !f.resize(tamanho))
        return false;
    f.seek(0);
    f.write("inicio");
    f.seek(tamanho / 2);
    f.write("meio");
    return true;
}

qint64 Alocado(const QString &arquivo)
{
    struct stat st {};
    return ::stat(QFile::encodeName(arquivo).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

// A child that maps `arquivo` and writes to each of its pages: its exit
// status, -signal when a signal ended it. What it printed on stderr goes to
// `saida`. With `sinalPadrao` a SIGBUS does what it does to a process that
// did not install the last resort (the sanitizers' own report aside).
int TocaCadaPagina(const QString &arquivo, QByteArray *saida = nullptr, bool sinalPadrao = false)
{
    const QByteArray nome = QFile::encodeName(arquivo);
    int canal[2];
    if (::pipe(canal) != 0)
        return -1000;
    const pid_t filho = ::fork();
    if (filho == 0) {
        ::dup2(canal[1], STDERR_FILENO);
        ::close(canal[0]);
        if (sinalPadrao)
            ::signal(SIGBUS, SIG_DFL);
        const int fd = ::open(nome.constData(), O_RDWR);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0)
            ::_exit(90);
        auto *p = static_cast<volatile char *>(
            ::mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        if (p == MAP_FAILED)
            ::_exit(91);
        for (off_t i = 4096; i < st.st_size; i += 4096)
            p[i] = 'x';
        ::_exit(0);
    }
    ::close(canal[1]);
    QByteArray texto;
    char buf[4096];
    for (ssize_t n; (n = ::read(canal[0], buf, sizeof buf)) > 0;)
        texto.append(buf, n);
    ::close(canal[0]);
    int status = 0;
    ::waitpid(filho, &status, 0);
    if (saida)
        *saida = texto;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

} // namespace

TEST(EspacoEmDisco, LivresDaPastaEOMaisApertado)
{
    DiscoPequeno disco(16);
    SKIP_SEM_DISCO_PEQUENO(disco);
    ASSERT_TRUE(disco.deixaLivres(5 * kMB));
    const EspacoLivre e = espacoLivre(disco.path());
    EXPECT_EQ(e.pasta, disco.path());
    EXPECT_NEAR(double(e.livres), double(5 * kMB), 64 * 1024);
    EXPECT_TRUE(e.abaixoDoMinimo());
    EXPECT_TRUE(e.naReserva());
    // A folder not made yet is on its parent's disk.
    EXPECT_EQ(espacoLivre(disco.filePath(QStringLiteral("ainda/nao/existe"))).livres, e.livres);
    // The tightest of several, whatever their order; an unreadable name skipped.
    const EspacoLivre menor =
        menorEspaco({QString(), QDir::tempPath(), disco.filePath(QStringLiteral("travas")), QDir::tempPath()});
    EXPECT_EQ(menor.pasta, disco.filePath(QStringLiteral("travas")));
    EXPECT_EQ(menor.livres, e.livres);
    EXPECT_FALSE(menorEspaco({}).conhecido());

    ASSERT_TRUE(disco.deixaLivres(kEspacoMinimo + kMB));
    EXPECT_FALSE(espacoLivre(disco.path()).abaixoDoMinimo());
    EXPECT_TRUE(espacoLivre(disco.path()).naReserva());
}

TEST(EspacoEmDisco, TamanhoComoOCaixaLe)
{
    const struct {
        qint64 bytes;
        const char *texto;
    } casos[] = {
        {-1, "desconhecido"},     {0, "0 KB"},          {1023, "0 KB"},         {850 * 1024, "850 KB"},
        {12 * kMB + kMB * 3 / 10, "12,3 MB"}, {32 * kMB, "32 MB"}, {kMB - 1, "1023 KB"},
        {1536LL * kMB, "1,5 GB"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(textoTamanho(c.bytes), QString::fromUtf8(c.texto)) << c.bytes;
}

// The engine's lock files get their blocks; what they hold stays; touched on
// the full disk afterwards, no page is missing. A file left sparse is the
// fault the reservation prevents.
TEST(EspacoEmDisco, TravasReservadasNaoFaltamNoDiscoCheio)
{
    DiscoPequeno disco(16);
    SKIP_SEM_DISCO_PEQUENO(disco);
    const QString travas = disco.filePath(QStringLiteral("firebird-lock"));
    ASSERT_TRUE(QDir().mkpath(travas));
    const QString lock = travas + QStringLiteral("/fb_lock_teste"), esparso = disco.filePath(QStringLiteral("esparso"));
    ASSERT_TRUE(ArquivoEsparso(lock, kMB));
    ASSERT_TRUE(ArquivoEsparso(esparso, kMB));
    ASSERT_LT(Alocado(lock), kMB);

    EXPECT_EQ(reservaBlocosDasTravas(travas), 1);
    EXPECT_GE(Alocado(lock), kMB);
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    EXPECT_EQ(conteudo.size(), kMB);
    EXPECT_TRUE(conteudo.startsWith("inicio"));
    EXPECT_EQ(conteudo.mid(kMB / 2, 4), "meio");
    EXPECT_EQ(conteudo.count('\0'), kMB - 10);
    // Whole already: nothing to do again.
    EXPECT_EQ(reservaBlocosDasTravas(travas), 0);

    ASSERT_TRUE(disco.deixaLivres(0));
    ASSERT_EQ(disco.livres(), 0);
    EXPECT_EQ(TocaCadaPagina(lock), 0);
    EXPECT_EQ(TocaCadaPagina(esparso, nullptr, true), -SIGBUS);
}

// A mapped page the full disk cannot give: the message names the folder and
// its free room, on stderr and in an error log file, and the process ends
// with status 1, not with the signal.
TEST(EspacoEmDisco, SigbusDizOQueHouveETerminaComStatus1)
{
    DiscoPequeno disco(16);
    SKIP_SEM_DISCO_PEQUENO(disco);
    QTemporaryDir logs;
    ASSERT_TRUE(logs.isValid());
    const QString pastaLog = logs.filePath(QStringLiteral("temp/Log"));
    const QString esparso = disco.filePath(QStringLiteral("fb_lock_cheio"));
    ASSERT_TRUE(ArquivoEsparso(esparso, kMB));
    ASSERT_TRUE(disco.deixaLivres(0));

    struct sigaction antes {};
    ::sigaction(SIGBUS, nullptr, &antes);
    instalaAvisoDeFalhaNoDisco({QDir::tempPath(), disco.path()}, pastaLog, QStringLiteral("PDV - Caixa"), 5273);
    const QDateTime inicio = QDateTime::currentDateTime();
    QByteArray saida;
    const int status = TocaCadaPagina(esparso, &saida);
    ::sigaction(SIGBUS, &antes, nullptr);

    EXPECT_EQ(status, 1) << saida.toStdString();
    const QString mensagem =
        QStringLiteral("O PDV parou: uma gravação no disco falhou (SIGBUS). Espaço livre no disco de %1: 0 KB. Se o "
                       "disco estiver cheio, libere espaço e abra o PDV novamente: o que já foi gravado está guardado e "
                       "a venda em aberto volta ao abrir.")
            .arg(disco.path());
    EXPECT_EQ(QString::fromUtf8(saida), QStringLiteral("pdv: ") + mensagem + QLatin1Char('\n'));

    const QStringList arquivos = QDir(pastaLog).entryList({QStringLiteral("LogErro_*.txt")}, QDir::Files);
    ASSERT_EQ(arquivos.size(), 1) << saida.toStdString();
    // Named by the local time it was written, as the daily error log is.
    const QDateTime quando = QDateTime::fromString(arquivos[0].mid(8, 14), QStringLiteral("ddMMyyyyHHmmss"));
    ASSERT_TRUE(quando.isValid()) << arquivos[0].toStdString();
    EXPECT_LE(std::abs(quando.secsTo(inicio)), 5) << arquivos[0].toStdString();
    QFile log(pastaLog + QLatin1Char('/') + arquivos[0]);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(win1252::decode(log.readAll()), QStringLiteral("Versão: 5273\r\n") +
                                                  quando.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) +
                                                  QStringLiteral(" PDV - Caixa\r\n") + mensagem +
                                                  QStringLiteral("\r\n###\r\n"));
}
