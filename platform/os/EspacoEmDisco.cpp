#include "platform/os/EspacoEmDisco.h"

#include "platform/base/Win1252.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace pdv::os {

namespace {

QString Nativo(const QString &pasta)
{
    return QDir::toNativeSeparators(pasta);
}

// The folder itself or its nearest parent that exists.
QString PastaExistente(const QString &pasta)
{
    QString p = QDir::cleanPath(QFileInfo(pasta).absoluteFilePath());
    while (!QFileInfo(p).isDir()) {
        const QString acima = QFileInfo(p).absolutePath();
        if (acima == p)
            break;
        p = acima;
    }
    return p;
}

// Bytes an ordinary user may still write on the disk that holds `caminho`;
// -1 when it cannot be read. Async-signal-safe (the last resort uses it).
long long LivresEm(const char *caminho)
{
    struct statfs s {};
    if (::statfs(caminho, &s) != 0)
        return -1;
    const long long bloco = s.f_frsize ? (long long)s.f_frsize : (long long)s.f_bsize;
    return (long long)s.f_bavail * bloco;
}

} // namespace

EspacoLivre espacoLivre(const QString &pasta)
{
    EspacoLivre e;
    e.pasta = pasta;
    if (pasta.isEmpty())
        return e;
    // The folder itself first: the way up only for one not made yet.
    long long livres = LivresEm(QFile::encodeName(pasta).constData());
    if (livres < 0)
        livres = LivresEm(QFile::encodeName(PastaExistente(pasta)).constData());
    if (livres >= 0)
        e.livres = qint64(livres);
    return e;
}

EspacoLivre menorEspaco(const QStringList &pastas)
{
    EspacoLivre menor;
    for (const QString &p : pastas) {
        if (p.isEmpty())
            continue;
        const EspacoLivre e = espacoLivre(p);
        if (e.conhecido() && (!menor.conhecido() || e.livres < menor.livres))
            menor = e;
        else if (!menor.conhecido() && menor.pasta.isEmpty())
            menor.pasta = p;
    }
    return menor;
}

QString textoTamanho(qint64 bytes)
{
    if (bytes < 0)
        return QStringLiteral("desconhecido");
    constexpr qint64 kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
    // One decimal, Brazilian comma, no locale.
    auto decimal = [](qint64 valor, qint64 unidade, const char *nome) {
        const qint64 decimos = (valor * 10 + unidade / 2) / unidade;
        if (decimos % 10 == 0)
            return QStringLiteral("%1 %2").arg(decimos / 10).arg(QLatin1String(nome));
        return QStringLiteral("%1,%2 %3").arg(decimos / 10).arg(decimos % 10).arg(QLatin1String(nome));
    };
    if (bytes < kMB)
        return QStringLiteral("%1 KB").arg(bytes / kKB);
    if (bytes < kGB)
        return decimal(bytes, kMB, "MB");
    return decimal(bytes, kGB, "GB");
}

QString mensagemPartidaSemEspaco(const EspacoLivre &e)
{
    return QStringLiteral("Não há espaço livre suficiente no disco para o PDV abrir:\r%1\r"
                          "Livres: %2 (o PDV precisa de pelo menos %3 para gravar com segurança).\r"
                          "Libere espaço nesse disco (apague ou mova arquivos que não servem mais) e abra o PDV "
                          "novamente.")
        .arg(Nativo(e.pasta), textoTamanho(e.livres), textoTamanho(kEspacoMinimo));
}

QString mensagemSemEspaco(const EspacoLivre &e)
{
    return QStringLiteral("Não há espaço livre suficiente no disco para gravar com segurança:\r%1\r"
                          "Livres: %2 (o mínimo é %3). Nada foi gravado.\r"
                          "Libere espaço nesse disco (apague ou mova arquivos que não servem mais) e tente novamente.")
        .arg(Nativo(e.pasta), textoTamanho(e.livres), textoTamanho(kEspacoMinimo));
}

QString avisoPoucoEspaco(const EspacoLivre &e)
{
    if (e.abaixoDoMinimo())
        return QStringLiteral("SEM ESPAÇO EM DISCO: %1 livres em %2. Nenhum item nem fechamento é gravado até que "
                              "se libere espaço.")
            .arg(textoTamanho(e.livres), Nativo(e.pasta));
    return QStringLiteral("POUCO ESPAÇO EM DISCO: %1 livres em %2. Libere espaço: com menos de %3 a venda para.")
        .arg(textoTamanho(e.livres), Nativo(e.pasta), textoTamanho(kEspacoMinimo));
}

int reservaBlocosDasTravas(const QString &pastaTravas)
{
    if (pastaTravas.isEmpty())
        return 0;
    int reservados = 0;
    const QFileInfoList arquivos = QDir(pastaTravas).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &f : arquivos) {
        const QByteArray nome = QFile::encodeName(f.absoluteFilePath());
        struct stat st {};
        if (::lstat(nome.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
            qint64(st.st_blocks) * 512 >= qint64(st.st_size))
            continue;
        const int fd = ::open(nome.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Blocks for the holes only: what the engine wrote stays as it is
        // (fallocate, unlike posix_fallocate, never writes zeros itself).
        if (::fallocate(fd, 0, 0, st.st_size) == 0)
            ++reservados;
        ::close(fd);
    }
    return reservados;
}

// ---- The last resort --------------------------------------------------------------------------

namespace {

// What the handler needs, laid out before: it may not allocate, format with
// the C library or take a lock.
constexpr int kMaxPastas = 4;
constexpr size_t kMaxTexto = 4096;

struct Texto {
    char bytes[kMaxTexto] = {};
    size_t tamanho = 0;
    void define(const QByteArray &b)
    {
        tamanho = std::min(size_t(b.size()), kMaxTexto - 1);
        std::memcpy(bytes, b.constData(), tamanho);
        bytes[tamanho] = '\0';
    }
};

struct Falha {
    int pastas = 0;
    // Each folder as a path for statfs, as UTF-8 for the terminal and as
    // Windows-1252 for the log.
    Texto caminho[kMaxPastas], utf8[kMaxPastas], w1252[kMaxPastas];
    // The message around the folder and its free room, in both encodings.
    Texto antesUtf8, meioUtf8, depoisUtf8, antes1252, meio1252, depois1252;
    // The log folder and its parent (made when missing), the log's caption.
    Texto pastaLog, paiLog, titulo1252, versao1252;
    // Seconds east of UTC when installed: the log's local time.
    long deslocamento = 0;
};

Falha g_falha[2];
std::atomic<int> g_ativa{-1};

void Escreve(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0)
            return;
        p += w;
        n -= size_t(w);
    }
}

void Escreve(int fd, const Texto &t)
{
    Escreve(fd, t.bytes, t.tamanho);
}

// Decimal digits of `v`, at least `largura` of them, into `saida`.
size_t Numero(unsigned long long v, char *saida, int largura = 1)
{
    char tmp[24];
    int n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v > 0 && n < 24);
    while (n < largura && n < 24)
        tmp[n++] = '0';
    for (int i = 0; i < n; ++i)
        saida[i] = tmp[n - 1 - i];
    return size_t(n);
}

// "0 KB", "850 KB", "12 MB": whole units are enough here.
size_t Tamanho(long long bytes, char *saida)
{
    if (bytes < 0) {
        std::memcpy(saida, "?", 1);
        return 1;
    }
    const bool mb = bytes >= (1LL << 20);
    size_t n = Numero((unsigned long long)(mb ? bytes >> 20 : bytes >> 10), saida);
    std::memcpy(saida + n, mb ? " MB" : " KB", 3);
    return n + 3;
}

// Day, month and year of a day count since 1970-01-01 (proleptic Gregorian).
void DataCivil(long long dias, int &ano, unsigned &mes, unsigned &dia)
{
    dias += 719468;
    const long long era = (dias >= 0 ? dias : dias - 146096) / 146097;
    const unsigned doe = unsigned(dias - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    dia = doy - (153 * mp + 2) / 5 + 1;
    mes = mp < 10 ? mp + 3 : mp - 9;
    ano = int(yoe + era * 400 + (mes <= 2));
}

extern "C" void AvisaFalhaNoDisco(int)
{
    const int qual = g_ativa.load();
    if (qual < 0)
        ::_exit(1);
    const Falha &f = g_falha[qual];

    // The tightest folder now.
    int menor = -1;
    long long livres = -1;
    for (int i = 0; i < f.pastas; ++i) {
        const long long l = LivresEm(f.caminho[i].bytes);
        if (l < 0)
            continue;
        if (menor < 0 || l < livres) {
            menor = i;
            livres = l;
        }
    }
    char tamanho[32];
    const size_t nTamanho = Tamanho(livres, tamanho);

    // The message around the folder and its free room, in one encoding.
    const auto mensagem = [&](int fd, const Texto &antes, const Texto *pastas, const Texto &meio, const Texto &depois) {
        Escreve(fd, antes);
        if (menor >= 0)
            Escreve(fd, pastas[menor]);
        Escreve(fd, meio);
        Escreve(fd, tamanho, nTamanho);
        Escreve(fd, depois);
    };

    // The terminal.
    Escreve(STDERR_FILENO, "pdv: ", 5);
    mensagem(STDERR_FILENO, f.antesUtf8, f.utf8, f.meioUtf8, f.depoisUtf8);
    Escreve(STDERR_FILENO, "\n", 1);

    // A log file of its own, named and laid out as the error log's.
    const time_t agora = ::time(nullptr) + f.deslocamento;
    int ano = 1970;
    unsigned mes = 1, dia = 1;
    DataCivil((long long)(agora >= 0 ? agora / 86400 : (agora - 86399) / 86400), ano, mes, dia);
    const long long segundos = (long long)(agora % 86400 + 86400) % 86400;
    char data[16], hora[16];
    size_t nd = 0, nh = 0;
    nd += Numero(dia, data + nd, 2);
    nd += Numero(mes, data + nd, 2);
    nd += Numero((unsigned long long)ano, data + nd, 4);
    nh += Numero((unsigned long long)(segundos / 3600), hora + nh, 2);
    nh += Numero((unsigned long long)(segundos / 60 % 60), hora + nh, 2);
    nh += Numero((unsigned long long)(segundos % 60), hora + nh, 2);
    if (f.pastaLog.tamanho > 0) {
        ::mkdir(f.paiLog.bytes, 0777);
        ::mkdir(f.pastaLog.bytes, 0777);
        char arquivo[kMaxTexto + 64];
        size_t n = 0;
        std::memcpy(arquivo, f.pastaLog.bytes, f.pastaLog.tamanho);
        n += f.pastaLog.tamanho;
        std::memcpy(arquivo + n, "/LogErro_", 9);
        n += 9;
        std::memcpy(arquivo + n, data, nd);
        n += nd;
        std::memcpy(arquivo + n, hora, nh);
        n += nh;
        std::memcpy(arquivo + n, ".txt", 5);
        int fd = ::open(arquivo, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
        const bool novo = fd >= 0;
        if (!novo)
            fd = ::open(arquivo, O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd >= 0) {
            // A new file starts with the version line.
            if (novo)
                Escreve(fd, f.versao1252);
            const char carimbo[] = {data[0], data[1], '/', data[2], data[3], '/', data[4], data[5], data[6], data[7],
                                    ' ', hora[0], hora[1], ':', hora[2], hora[3], ':', hora[4], hora[5], ' '};
            Escreve(fd, carimbo, sizeof carimbo);
            Escreve(fd, f.titulo1252);
            Escreve(fd, "\r\n", 2);
            mensagem(fd, f.antes1252, f.w1252, f.meio1252, f.depois1252);
            Escreve(fd, "\r\n###\r\n", 7);
            ::close(fd);
        }
    }
    ::_exit(1);
}

} // namespace

void instalaAvisoDeFalhaNoDisco(const QStringList &pastas, const QString &pastaLog, const QString &titulo,
                                int versaoLog)
{
    // The copy the handler does not read is filled, then made the one it reads.
    const int proxima = g_ativa.load() == 0 ? 1 : 0;
    Falha &f = g_falha[proxima];
    f = Falha();
    for (const QString &p : pastas) {
        if (p.isEmpty() || f.pastas == kMaxPastas)
            continue;
        f.caminho[f.pastas].define(QFile::encodeName(PastaExistente(p)));
        f.utf8[f.pastas].define(Nativo(p).toUtf8());
        f.w1252[f.pastas].define(win1252::encode(Nativo(p)));
        ++f.pastas;
    }
    const QString antes = QStringLiteral("O PDV parou: uma gravação no disco falhou (SIGBUS). Espaço livre no disco de ");
    const QString meio = QStringLiteral(": ");
    const QString depois = QStringLiteral(
        ". Se o disco estiver cheio, libere espaço e abra o PDV novamente: o que já foi gravado está guardado e a venda "
        "em aberto volta ao abrir.");
    f.antesUtf8.define(antes.toUtf8());
    f.meioUtf8.define(meio.toUtf8());
    f.depoisUtf8.define(depois.toUtf8());
    f.antes1252.define(win1252::encode(antes));
    f.meio1252.define(win1252::encode(meio));
    f.depois1252.define(win1252::encode(depois));
    if (!pastaLog.isEmpty()) {
        const QString log = QDir::cleanPath(QFileInfo(pastaLog).absoluteFilePath());
        f.pastaLog.define(QFile::encodeName(log));
        f.paiLog.define(QFile::encodeName(QFileInfo(log).absolutePath()));
    }
    f.titulo1252.define(win1252::encode(titulo));
    f.versao1252.define(win1252::encode(QStringLiteral("Versão: %1\r\n").arg(versaoLog)));
    f.deslocamento = QDateTime::currentDateTime().offsetFromUtc();
    g_ativa.store(proxima);

    struct sigaction sa {};
    sa.sa_handler = AvisaFalhaNoDisco;
    sigemptyset(&sa.sa_mask);
    // A second fault inside the handler ends the process as the system would.
    sa.sa_flags = SA_RESETHAND;
    ::sigaction(SIGBUS, &sa, nullptr);
}

}
