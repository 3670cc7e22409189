/*
 * Fetches one named value at a time over HTTP and, depending on the entry point chosen, turns a
 * failure into a marker text, a try at a second server or an exception. The fetching functions
 * share BuscaEm, which looks up the server address, builds the URL and hands back the body as it
 * came. The IBPT version sits on top of this and is kept in a file-level variable, so once it is
 * filled later calls answer without the network until ReiniciaVersaoIBPT clears it.
 */
#include "core/routines/ConfigRemota.h"

#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/net/HttpClient.h"

#include <QDate>

namespace {

QString g_versaoIBPT;

// Built-in version while the service gives none, and the one that applies
// after the given month of the given year.
const char *const VERSAO_IBPT_PADRAO = "25.2.C";
const char *const VERSAO_IBPT_POSTERIOR = "25.2.C";
constexpr int ANO_VERSAO_IBPT = 2025;
constexpr int MES_VERSAO_IBPT = 8;

// A missing server address is raised as NetError, the type BuscaConfiguracaoRemota catches, so an
// empty first key also moves that function on to the second server.
QString BuscaEm(const QString &chaveServidor, const QString &nome)
{
    const QString servidor = LeServico(chaveServidor);
    if (servidor.isEmpty())
        throw pdv::net::NetError(pdv::net::NetError::Kind::Usage,
                                 QStringLiteral("Servidor de configuração remota não informado (VidOdo.ini [Servicos] %1)")
                                     .arg(chaveServidor));
    pdv::net::HttpSettings s;
    s.connectTimeoutMs = TemposLimiteRede().conexao;
    s.totalTimeoutMs = TemposLimiteRede().total;
    pdv::net::HttpClient cliente(s);
    const QString url = EnderecoConfiguracaoRemota(servidor, nome);
    const pdv::net::HttpResponse resp = cliente.get(url);
    pdv::net::requireSuccess(resp, url);
    return resp.text();
}

} // namespace

QString EnderecoConfiguracaoRemota(const QString &servidor, const QString &nome)
{
    QString codigo = LeServico(QStringLiteral("CodigoConfiguracao"));
    if (codigo.isEmpty())
        codigo = QStringLiteral("690314");
    QString base = servidor;
    // Leaves exactly one slash at the join: "base//" is cut to "base" and then becomes
    // "base/Configbackup.asp".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/Configbackup.asp?s=") + QString::fromLatin1(pdv::net::urlEncode(codigo))
        + QLatin1Char('&') + QString::fromLatin1(pdv::net::urlEncode(nome)) + QStringLiteral("=S");
}

QString LeConfiguracaoRemota(const QString &nome)
{
    if (!VerificaInternet())
        return QStringLiteral("-2");
    try {
        return BuscaEm(QStringLiteral("ServidorConfiguracao"), nome);
    } catch (...) {
        return QStringLiteral("-1");
    }
}

QString BuscaConfiguracaoRemota(const QString &nome)
{
    try {
        return BuscaEm(QStringLiteral("ServidorConfiguracao"), nome);
    } catch (const pdv::net::NetError &) {
        return BuscaEm(QStringLiteral("ServidorConfiguracao2"), nome);
    }
}

QString RetornaVersaoIBPT()
{
    // Offline with nothing remembered, the empty text goes back without being stored as an answer,
    // so a later call can still ask the service.
    if (!g_versaoIBPT.isEmpty() || !VerificaInternet())
        return g_versaoIBPT;
    const QString resposta = LeConfiguracaoRemota(QStringLiteral("VERSAOIBPT")).trimmed();
    g_versaoIBPT = resposta;
    // A server error page (or nothing) is not a version.
    if (!resposta.isEmpty() && resposta != QLatin1String("-1") && resposta != QLatin1String("-2")
        && !resposta.contains(QLatin1String("html"), Qt::CaseInsensitive)) {
        GravaValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"),
                      QStringLiteral("VersaoIBPT"), resposta);
        return resposta;
    }
    // The fallback is remembered but not written to the INI file, unlike an answer from the
    // service.
    g_versaoIBPT = QString::fromLatin1(VERSAO_IBPT_PADRAO);
    const QDate hoje = DataHoraAtual().date();
    if (hoje.year() == ANO_VERSAO_IBPT && hoje.month() > MES_VERSAO_IBPT)
        g_versaoIBPT = QString::fromLatin1(VERSAO_IBPT_POSTERIOR);
    return g_versaoIBPT;
}

void ReiniciaVersaoIBPT()
{
    g_versaoIBPT.clear();
}
