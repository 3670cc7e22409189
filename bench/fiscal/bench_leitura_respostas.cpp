// The authority's answers read by the five readers of its services (the
// consultation, the synchronous authorization, the receipt query, the event
// batch and the distribution), in their real form and swollen in one shape
// each: 10^3 to 10^6 attributes on the message's root, on one element or
// spread over many; 10^5 namespace declarations; a distribution of 50
// documents of 99,980 elements each, and one of 6 documents with a 3.9 MB
// text each. Whatever a reader takes is read, and whatever it does not is
// refused, within 2 s of processor time and 128 MB of memory at its peak
// (the process's whole resident memory, the answer's text included).
//
// The worst answer each reader takes is also read while the cashier's Esc
// comes 20 ms into the reading: the line gives how long the reading went on
// after it (budget 1 s, well inside the 3 s a wait may take to end).
//
// Each case runs in a process of its own, so that its peak memory is its
// own; a case that runs past the time given (60 s; --limite=S) is stopped
// and reported as such. --filtro=TEXT runs only the cases whose name holds
// TEXT. Prints one line per case and the "budget:" lines.

#include "tests/fiscal/services/RespostasInfladas.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/base/ParadaPedida.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace respostas_infladas;

namespace {

constexpr double kOrcamentoSegundos = 2.0;
constexpr double kOrcamentoMB = 128.0;

struct Caso {
    std::string nome;
    std::function<QString()> texto;
    Leitor leitor;
    int escEmMs = -1; // the cashier's Esc that many ms into the reading
};

constexpr double kOrcamentoParadaSegundos = 1.0;

double MemoriaMB(const char *campo)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith(campo))
            return linha.mid(qstrlen(campo)).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

double Agora(clockid_t relogio)
{
    timespec t{};
    clock_gettime(relogio, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// In the case's own process: the answer made, then read; one line back.
[[noreturn]] void Executa(const Caso &c, int saida)
{
    const QString texto = c.texto();
    const double bytes = double(texto.toUtf8().size());
    {
        QFile zera(QStringLiteral("/proc/self/clear_refs"));
        if (zera.open(QIODevice::WriteOnly))
            zera.write("5");
    }
    const double antes = MemoriaMB("VmRSS:");
    const double cpu0 = Agora(CLOCK_PROCESS_CPUTIME_ID), real0 = Agora(CLOCK_MONOTONIC);
    Leitura l;
    double depoisDoEsc = -1;
    if (c.escEmMs < 0) {
        l = Le(c.leitor, texto);
    } else {
        std::atomic<bool> parar{false};
        std::thread leitor([&] {
            const pdv::PedidoDeParadaDaThread pedido(&parar);
            try {
                l = Le(c.leitor, texto);
            } catch (const pdv::TrabalhoInterrompido &e) {
                l.mensagem = e.message();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(c.escEmMs));
        parar = true;
        const double esc = Agora(CLOCK_MONOTONIC);
        leitor.join();
        depoisDoEsc = Agora(CLOCK_MONOTONIC) - esc;
    }
    const double cpu = Agora(CLOCK_PROCESS_CPUTIME_ID) - cpu0, real = Agora(CLOCK_MONOTONIC) - real0;
    const double pico = MemoriaMB("VmHWM:");
    QString motivo = depoisDoEsc < 0 ? l.mensagem.left(160)
                                     : QStringLiteral("lida até %1 s depois do Esc: %2")
                                           .arg(depoisDoEsc, 0, 'f', 3)
                                           .arg(l.mensagem.left(100));
    motivo.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    const QByteArray linha = QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\n")
                                 .arg(l.lida ? QStringLiteral("lida") : l.recusada ? QStringLiteral("recusada")
                                                                                   : QStringLiteral("ilegível"))
                                 .arg(cpu, 0, 'f', 3)
                                 .arg(real, 0, 'f', 3)
                                 .arg(pico, 0, 'f', 1)
                                 .arg(pico - antes, 0, 'f', 1)
                                 .arg(bytes / (1024 * 1024), 0, 'f', 2)
                                 .arg(motivo)
                                 .arg(depoisDoEsc, 0, 'f', 3)
                                 .toUtf8();
    if (write(saida, linha.constData(), size_t(linha.size())) < 0)
        _exit(2);
    _exit(0);
}

struct Resultado {
    bool medido = false;
    double cpu = 0, pico = 0;
    double depoisDoEsc = -1;
};

Resultado Mede(const Caso &c, int limiteSegundos)
{
    int canal[2];
    if (pipe(canal) != 0)
        return {};
    std::fflush(stdout);
    const pid_t filho = fork();
    if (filho == 0) {
        close(canal[0]);
        Executa(c, canal[1]);
    }
    close(canal[1]);
    const double inicio = Agora(CLOCK_MONOTONIC);
    int estado = 0;
    bool parado = false;
    while (waitpid(filho, &estado, WNOHANG) == 0) {
        if (Agora(CLOCK_MONOTONIC) - inicio > limiteSegundos) {
            kill(filho, SIGKILL);
            waitpid(filho, &estado, 0);
            parado = true;
            break;
        }
        usleep(20000);
    }
    QByteArray linha;
    char buffer[4096];
    for (ssize_t n; (n = read(canal[0], buffer, sizeof buffer)) > 0;)
        linha.append(buffer, n);
    close(canal[0]);
    if (parado) {
        std::printf("%-58s parado   > %d s (ainda lendo)\n", c.nome.c_str(), limiteSegundos);
        return {};
    }
    if (linha.endsWith('\n'))
        linha.chop(1);
    const QList<QByteArray> campos = linha.split('\t');
    if (campos.size() < 8) {
        std::printf("%-58s falhou   (processo terminou com %d)\n", c.nome.c_str(), estado);
        return {};
    }
    std::printf("%-58s %-9s cpu %8s s  real %8s s  pico %7s MB (+%7s)  texto %6s MB  %s\n", c.nome.c_str(),
                campos[0].constData(), campos[1].constData(), campos[2].constData(), campos[3].constData(),
                campos[4].constData(), campos[5].constData(), campos[6].constData());
    return {true, campos[1].toDouble(), campos[3].toDouble(), campos[7].toDouble()};
}

std::vector<Caso> Casos()
{
    std::vector<Caso> casos;
    const Leitor leitores[] = {Leitor::Consulta, Leitor::Sincrona, Leitor::Recibo, Leitor::Evento, Leitor::Distribuicao};
    for (Leitor l : leitores) {
        const std::string leitor = NomeDoLeitor(l);
        casos.push_back({leitor + "/real", [l] { return Real(l); }, l});
        for (Forma f : {Forma::AtributosNaRaiz, Forma::AtributosNumElemento, Forma::AtributosEspalhados})
            for (qsizetype n : {1000, 10000, 25000, 50000, 100000, 300000, 1000000})
                casos.push_back({leitor + "/" + NomeDaForma(f) + "/" + std::to_string(n),
                                 [l, f, n] { return Inflada(l, f, n); }, l});
        for (qsizetype n : {60000, 100000})
            casos.push_back({leitor + "/namespaces/" + std::to_string(n),
                             [l, n] { return Inflada(l, Forma::Namespaces, n); }, l});
    }
    const LimitesDaResposta *linhas[] = {&limites_resposta::Consulta, &limites_resposta::Autorizacao,
                                         &limites_resposta::Recibo, &limites_resposta::Evento,
                                         &limites_resposta::Distribuicao};
    for (Leitor l : leitores) {
        casos.push_back({std::string(NomeDoLeitor(l)) + "/pior_que_passa",
                         [l, b = linhas[int(l)]] { return PiorQuePassa(l, *b); }, l});
        casos.push_back({std::string(NomeDoLeitor(l)) + "/pior_que_passa_com_esc_em_20ms",
                         [l, b = linhas[int(l)]] { return PiorQuePassa(l, *b); }, l, 20});
    }
    casos.push_back({"distribuicao/documentos_no_limite", [] { return DistribuicaoNoLimite(); }, Leitor::Distribuicao});
    casos.push_back({"distribuicao/documentos_no_limite_com_esc_em_300ms", [] { return DistribuicaoNoLimite(); },
                     Leitor::Distribuicao, 300});
    casos.push_back({"distribuicao/envelope_no_limite", [] { return DistribuicaoEnvelopeNoLimite(); },
                     Leitor::Distribuicao});
    casos.push_back({"distribuicao/50_documentos_de_99980_elementos",
                     [] { return DistribuicaoGrande(50, 99980 - 13); }, Leitor::Distribuicao});
    casos.push_back({"distribuicao/6_documentos_com_texto_de_3.9_MB",
                     [] { return DistribuicaoGrande(6, 0, qsizetype(3.9 * 1024 * 1024)); }, Leitor::Distribuicao});
    return casos;
}

} // namespace

int main(int argc, char **argv)
{
    int limite = 60;
    std::string filtro;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--limite=", 0) == 0)
            limite = std::atoi(a.c_str() + 9);
        else if (a.rfind("--filtro=", 0) == 0)
            filtro = a.substr(9);
    }
    double piorCpu = 0, piorPico = 0, piorParada = 0;
    int medidos = 0, parados = 0;
    for (const Caso &c : Casos()) {
        if (!filtro.empty() && c.nome.find(filtro) == std::string::npos)
            continue;
        const Resultado r = Mede(c, limite);
        if (!r.medido) {
            ++parados;
            continue;
        }
        ++medidos;
        piorParada = std::max(piorParada, r.depoisDoEsc);
        piorCpu = std::max(piorCpu, r.cpu);
        piorPico = std::max(piorPico, r.pico);
    }
    const bool tempo = parados == 0 && piorCpu <= kOrcamentoSegundos;
    const bool memoria = parados == 0 && piorPico <= kOrcamentoMB;
    std::printf("budget: leitura das respostas, o caso mais lento de %d: %.3f s CPU%s (budget %.3f s) %s\n", medidos,
                piorCpu, parados ? (" e " + std::to_string(parados) + " parados ou falhos").c_str() : "",
                kOrcamentoSegundos, tempo ? "ok" : "OVER BUDGET");
    std::printf("budget: leitura das respostas, o maior pico de memória de %d: %.1f MB (budget %.0f MB) %s\n", medidos,
                piorPico, kOrcamentoMB, memoria ? "ok" : "OVER BUDGET");
    const bool parada = piorParada <= kOrcamentoParadaSegundos;
    std::printf("budget: leitura das respostas, a mais longa depois do Esc: %.3f s (budget %.3f s) %s\n", piorParada,
                kOrcamentoParadaSegundos, parada ? "ok" : "OVER BUDGET");
    return tempo && memoria && parada ? 0 : 1;
}
