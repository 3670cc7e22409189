// pdv-psp-loopback: the tests' PIX provider, run beside the program (the
// real-display test, or by hand).
//
//   pdv-psp-loopback [--banco ARQUIVO.fdb --pasta PASTA [--forma N]]
//
// With --banco, payment form N (4 by default) of that database charges at
// this provider through the Inter adapter (its test environment, the test
// client key and certificate stored in the form), and VidOdo.ini of the
// program folder PASTA points [Pix_Inter] at it; run it before the program
// opens that database. It then prints "psp <address>" and reads commands
// from its standard input, one a line, answering each with one line:
//   recusa-remocao N   the next N removals of a charge are refused (500)
//   paga               the charge queried last is paid in full ("pago <e2e>")
//   consultada         the charge queried last ("consultada <txid>"), or
//                      "nenhuma" before the program's first poll
//   cala               every request from now on (tokens too) is held and
//                      never answered, as a provider gone silent ("ok")
//   fala               requests are answered again ("ok")
//   fim                ends (so does the end of the input, or a signal)
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ini/IniFile.h"
#include "tests/support/net/TestServers.h"
#include "tests/support/pix/LoopbackPsp.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QByteArray Conteudo(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ConfiguraForma(const QString &banco, int forma, const pdv::testpix::LoopbackPsp &psp)
{
    const auto &certs = pdv::testnet::TestCertificates::get();
    pdv::db::Database d(banco, {QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=masterkey"),
                                QStringLiteral("lc_ctype=WIN1252")});
    d.open();
    {
        pdv::db::Transaction tr(&d);
        tr.startTransaction();
        pdv::db::Query q(&d, &tr);
        q.setSQL(QStringLiteral(
            "UPDATE FORMAS_PAGAMENTO SET PIX = 'S', PIX_PSP = 'Inter', PIX_AMBIENTE = '0', PIX_TIPO = 'Aleatoria', "
            "PIX_CHAVE = '123e4567-e12b-12d1-a456-426655440000', PIX_CLIENT_ID = :ID, PIX_CLIENT_SECRET = :SEGREDO, "
            "PIX_ARQUIVO_PFX = :CHAVE, PIX_SENHA_PFX = :CERT, PIX_EXPIRACAO = 3600, PIX_AUTENTICACAO = 'N' "
            "WHERE CODIGO = :FORMA"));
        q.paramByName(QStringLiteral("ID")).setString(QStringLiteral("cliente-loopback"));
        q.paramByName(QStringLiteral("SEGREDO")).setString(QStringLiteral("segredo-loopback"));
        q.paramByName(QStringLiteral("CHAVE")).setBytes(Conteudo(certs.clientKey));
        q.paramByName(QStringLiteral("CERT")).setBytes(Conteudo(certs.clientCert));
        q.paramByName(QStringLiteral("FORMA")).setInteger(forma);
        q.execSQL();
        tr.commit();
    }
    d.close();
}

void ApontaVidOdo(const QString &pasta, const pdv::testpix::LoopbackPsp &psp)
{
    pdv::ini::IniFile ini(pasta + QStringLiteral("/VidOdo.ini"));
    for (const char *tipo : {"producao", "sandbox"})
        ini.setValue(QStringLiteral("Pix_Inter"), QString::fromLatin1(tipo), psp.urlHost());
    ini.setValue(QStringLiteral("Pix_Inter"), QStringLiteral("ArquivoCA"), pdv::testnet::TestCertificates::get().caCert);
    ini.save();
}

// The txid of the charge the program queried last.
QString UltimaConsultada(const pdv::testpix::LoopbackPsp &psp)
{
    const QList<pdv::testnet::RecordedRequest> pedidos = psp.requisicoesApi();
    for (auto it = pedidos.crbegin(); it != pedidos.crend(); ++it) {
        const QString caminho = QString::fromUtf8(it->path);
        const qsizetype i = caminho.indexOf(QLatin1String("/cob/"));
        if (it->method == "GET" && i >= 0)
            return caminho.mid(i + 5);
    }
    return QString();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString banco, pasta;
    int forma = 4;
    for (int i = 1; i < args.size(); i += 2) {
        const QString chave = args.at(i), valor = args.value(i + 1);
        if (valor.isEmpty()) {
            std::fprintf(stderr, "uso: pdv-psp-loopback [--banco ARQUIVO.fdb --pasta PASTA [--forma N]]\n");
            return 2;
        }
        if (chave == QLatin1String("--banco"))
            banco = valor;
        else if (chave == QLatin1String("--pasta"))
            pasta = valor;
        else if (chave == QLatin1String("--forma"))
            forma = valor.toInt();
        else {
            std::fprintf(stderr, "opção desconhecida: %s\n", qPrintable(chave));
            return 2;
        }
    }
    pdv::testpix::LoopbackPsp::Opcoes o;
    o.caminhoBase = QStringLiteral("/pix/v2");
    o.caminhoToken = QStringLiteral("/oauth/v2/token");
    pdv::testpix::LoopbackPsp psp(o);
    try {
        if (!banco.isEmpty())
            ConfiguraForma(banco, forma, psp);
        if (!pasta.isEmpty())
            ApontaVidOdo(pasta, psp);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Erro ao configurar o Pix do programa: %s\n", e.what());
        return 1;
    }
    std::printf("psp %s\n", qPrintable(psp.urlHost()));
    std::fflush(stdout);

    std::string linha;
    while (std::getline(std::cin, linha)) {
        const QStringList partes = QString::fromStdString(linha).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString comando = partes.value(0);
        if (comando == QLatin1String("fim"))
            break;
        if (comando == QLatin1String("recusa-remocao")) {
            const int vezes = partes.value(1, QStringLiteral("1")).toInt();
            psp.responder("PATCH", QStringLiteral("/cob"),
                          pdv::testpix::respostaProblema(500, QStringLiteral("Erro interno"),
                                                         QStringLiteral("Tente mais tarde")),
                          vezes);
            std::printf("ok\n");
        } else if (comando == QLatin1String("cala")) {
            psp.setAntes([](pdv::testnet::RecordedRequest &) -> std::optional<pdv::testnet::CannedResponse> {
                pdv::testnet::CannedResponse r;
                r.status = 504;
                r.delayMs = 600000; // ends early when the server stops
                return r;
            });
            std::printf("ok\n");
        } else if (comando == QLatin1String("fala")) {
            psp.setAntes(nullptr);
            std::printf("ok\n");
        } else if (comando == QLatin1String("consultada")) {
            const QString txid = UltimaConsultada(psp);
            std::printf(txid.isEmpty() ? "nenhuma\n" : "consultada %s\n", qPrintable(txid));
        } else if (comando == QLatin1String("paga")) {
            const QString txid = UltimaConsultada(psp);
            const QString e2e = txid.isEmpty() ? QString() : psp.pagar(txid);
            std::printf(e2e.isEmpty() ? "nenhuma cobrança\n" : "pago %s\n", qPrintable(e2e));
        } else {
            std::printf("comando desconhecido: %s\n", qPrintable(comando));
        }
        std::fflush(stdout);
    }
    return 0;
}
