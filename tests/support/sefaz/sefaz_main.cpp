// pdv-sefaz-loopback: the tests' tax authority, run beside the program (the
// real-display test, or by hand).
//
//   pdv-sefaz-loopback --pasta PASTA
//
// It authorizes NFC-e, answers queries by key, registers cancellations and
// voids numbers as the authority does (AutoridadeSimulada). The program
// folder PASTA (its data folder) gets the service table pointing here
// (VUZoNFeServicos.ini) and this authority's certificate chain
// (Certificado/cadeia-sefaz.pem); run it before the program starts. The
// station's own certificate is taken as it is. It then prints
// "sefaz <address>" and reads commands from its standard input, one a line,
// answering each with one line:
//   eventos            "eventos N": the events it registered
//   notas              "notas N": the notes it authorized
//   pedidos            "pedidos N": the event requests it received (its
//                      ledger, answered or not)
//   consultas          "consultas N": the queries by key it received
//   calar-evento       "ok": the next event is registered and its answer
//                      never sent (lost on its way)
//   segurar-evento     "ok": event requests wait for their answer...
//   seguradas          "seguradas N": ...N of them wait now...
//   soltar             "ok": ...until this
//   fim                ends (so does the end of the input, or a signal)
#include "tests/support/net/TestSefaz.h"
#include "tests/support/net/TestServers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

bool Grava(const QString &arquivo, const QByteArray &conteudo)
{
    QFile f(arquivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(conteudo) == conteudo.size();
}

bool Copia(const QString &de, const QString &para)
{
    QFile f(de);
    return f.open(QIODevice::ReadOnly) && Grava(para, f.readAll());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || args.at(1) != QLatin1String("--pasta")) {
        std::fprintf(stderr, "uso: pdv-sefaz-loopback --pasta PASTA\n");
        return 2;
    }
    const QDir pasta(args.at(2));
    pdv::testnet::TestSefaz::Options opcoes;
    opcoes.requireClientCert = false;
    pdv::testnet::TestSefaz sefaz(opcoes);
    pdv::testnet::AutoridadeSimulada autoridade(sefaz);
    if (!pasta.mkpath(QStringLiteral("Certificado")) ||
        !Grava(pasta.filePath(QStringLiteral("VUZoNFeServicos.ini")),
               sefaz.tabelaServicos().join(QStringLiteral("\r\n")).toUtf8() + "\r\n") ||
        !Copia(pdv::testnet::TestCertificates::get().caCert, pasta.filePath(QStringLiteral("Certificado/cadeia-sefaz.pem")))) {
        std::fprintf(stderr, "Não foi possível preparar a pasta %s\n", qPrintable(pasta.path()));
        return 1;
    }
    std::printf("sefaz %s\n", qPrintable(sefaz.baseUrl()));
    std::fflush(stdout);

    std::string linha;
    while (std::getline(std::cin, linha)) {
        const QString comando = QString::fromStdString(linha).trimmed();
        if (comando == QLatin1String("fim"))
            break;
        if (comando == QLatin1String("eventos"))
            std::printf("eventos %d\n", autoridade.eventosRegistrados());
        else if (comando == QLatin1String("notas"))
            std::printf("notas %d\n", int(autoridade.documentos().size()));
        else if (comando == QLatin1String("pedidos"))
            std::printf("pedidos %d\n", sefaz.quantidade(pdv::testnet::AutoridadeSimulada::kEvento));
        else if (comando == QLatin1String("consultas"))
            std::printf("consultas %d\n", sefaz.quantidade(pdv::testnet::AutoridadeSimulada::kConsulta));
        else if (comando == QLatin1String("calar-evento")) {
            autoridade.calarProximoEvento(true);
            std::printf("ok\n");
        } else if (comando == QLatin1String("segurar-evento")) {
            autoridade.segurar(pdv::testnet::AutoridadeSimulada::kEvento);
            std::printf("ok\n");
        } else if (comando == QLatin1String("seguradas"))
            std::printf("seguradas %d\n", autoridade.seguradas(pdv::testnet::AutoridadeSimulada::kEvento));
        else if (comando == QLatin1String("soltar")) {
            autoridade.soltar();
            std::printf("ok\n");
        } else
            std::printf("comando desconhecido: %s\n", qPrintable(comando));
        std::fflush(stdout);
    }
    return 0;
}
