// pdv-simulador-tef: the tests' TEF manager, run by hand beside the program.
//
//   pdv-simulador-tef [--requisicao DIR] [--resposta DIR]
//                     [--modo aprova|recusa|inativo|lento|queda|ilegivel|semresposta] [--demora MS]
//                     [--rede TEXTO] [--tipo TEXTO]
//
// The folders default to the program's C:\TEF_DIAL\REQ and C:\TEF_DIAL\RESP
// under $PDV_HOME. Each request taken is printed; "queda" stops the manager
// (exit code 1) when the confirmation arrives, as a crash between the
// receipt and the confirmation would; "semresposta" takes each card and never
// answers it, as a manager that hangs with the customer at the pinpad.
#include "tests/support/tef/SimuladorTef.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {
volatile std::sig_atomic_t g_parar = 0;
void Parar(int) { g_parar = 1; }
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString raiz = qEnvironmentVariable("PDV_HOME", QDir::currentPath());
    pdv::testtef::SimuladorTef::Opcoes o;
    o.pastaRequisicao = raiz + QStringLiteral("/TEF_DIAL/REQ");
    o.pastaResposta = raiz + QStringLiteral("/TEF_DIAL/RESP");
    const QStringList args = app.arguments();
    if (args.size() % 2 == 0) {
        // An option without its value, or --help.
        std::fprintf(stderr, "uso: pdv-simulador-tef [--requisicao PASTA] [--resposta PASTA] "
                             "[--modo aprova|recusa|inativo|lento|queda|ilegivel|semresposta] [--demora MS] [--rede TEXTO] "
                             "[--tipo TEXTO]\n");
        return args.size() == 2 && args.at(1) == QLatin1String("--help") ? 0 : 2;
    }
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString chave = args.at(i), valor = args.at(i + 1);
        if (chave == QLatin1String("--requisicao"))
            o.pastaRequisicao = valor;
        else if (chave == QLatin1String("--resposta"))
            o.pastaResposta = valor;
        else if (chave == QLatin1String("--demora"))
            o.demoraMs = valor.toInt();
        else if (chave == QLatin1String("--rede"))
            o.rede = valor;
        else if (chave == QLatin1String("--tipo"))
            o.tipo = valor;
        else if (chave == QLatin1String("--modo")) {
            using M = pdv::testtef::SimuladorTef::Modo;
            const QMap<QString, M> modos = {{QStringLiteral("aprova"), M::Aprova},
                                            {QStringLiteral("recusa"), M::Recusa},
                                            {QStringLiteral("inativo"), M::NaoAtivo},
                                            {QStringLiteral("lento"), M::Lento},
                                            {QStringLiteral("queda"), M::QuedaAntesConfirmacao},
                                            {QStringLiteral("ilegivel"), M::RespostaIlegivel},
                                            {QStringLiteral("semresposta"), M::SemResposta}};
            if (!modos.contains(valor)) {
                std::fprintf(stderr, "modo desconhecido: %s\n", qPrintable(valor));
                return 2;
            }
            o.modo = modos.value(valor);
        } else {
            std::fprintf(stderr, "opção desconhecida: %s\n", qPrintable(chave));
            return 2;
        }
    }
    std::signal(SIGINT, Parar);
    std::signal(SIGTERM, Parar);
    pdv::testtef::SimuladorTef sim(o);
    sim.aoReceber([](const pdv::testtef::SimuladorTef::Requisicao &r) {
        std::printf("%s %s\n", qPrintable(r.operacao), qPrintable(r.campos.value(12, r.campos.value(1))));
        std::fflush(stdout);
    });
    std::printf("gerenciador TEF simulado: requisições em %s, respostas em %s\n", qPrintable(o.pastaRequisicao),
                qPrintable(o.pastaResposta));
    std::fflush(stdout);
    sim.inicia();
    while (!g_parar && sim.ativo())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sim.para();
    return sim.ativo() ? 0 : 1;
}
