/*
 * Answers who this station is, whether the internet can be reached and what the public address is,
 * mostly from INI values with a system or network lookup behind them. Connectivity hangs on the
 * shared iStatusInternet: a failed test sets it to 0, and both checks then answer false without
 * sending anything. The public address is remembered at file level, while network exceptions are
 * caught here and become false or an empty text.
 */
#include "core/routines/Estacao.h"

#include <QElapsedTimer>

#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "platform/net/HttpClient.h"

#include <QElapsedTimer>
#include <QSysInfo>

namespace {

QString g_nomeMaquinaTeste;
QString g_ipExterno;

QString NomeMaquinaSistema()
{
    if (!g_nomeMaquinaTeste.isEmpty())
        return g_nomeMaquinaTeste;
    return QSysInfo::machineHostName();
}

// The limits are copied into the settings, so a change made through TemposLimiteRede affects
// clients created afterwards.
pdv::net::HttpSettings ConfiguracaoCurta()
{
    pdv::net::HttpSettings s;
    s.connectTimeoutMs = TemposLimiteRede().conexao;
    s.totalTimeoutMs = TemposLimiteRede().total;
    return s;
}

} // namespace

QString LeServico(const QString &chave)
{
    return LeValorIni(QString::fromLatin1(INI_SERVICOS), QString::fromLatin1(SECAO_SERVICOS), chave).trimmed();
}

QStringList EnderecosTesteInternet()
{
    QStringList lista;
    // SkipEmptyParts drops parts with no characters and the trim test drops blank ones: "a; ;b"
    // gives a and b.
    for (const QString &e : LeServico(QStringLiteral("TesteInternet")).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!e.trimmed().isEmpty())
            lista << e.trimmed();
    if (lista.isEmpty())
        lista << QStringLiteral("http://checkip.dyndns.org/") << QStringLiteral("http://www.google.com/");
    return lista;
}

QString PaginaIPExterno()
{
    const QString p = LeServico(QStringLiteral("PaginaIP"));
    return p.isEmpty() ? QStringLiteral("http://checkip.dyndns.org/") : p;
}

TemposRede &TemposLimiteRede()
{
    // One shared instance is returned by reference, so a caller can change the limits for the
    // whole program.
    static TemposRede t;
    return t;
}

void DefineNomeMaquina(const QString &nome)
{
    g_nomeMaquinaTeste = nome;
}

QString RetornaNomeComputador()
{
    const QString ini = QStringLiteral("derereririv.ini");
    const QString secao = QStringLiteral("ConfiguracaoLocal");
    const QString chave = QStringLiteral("NomeComputador");
    const QString gravado = LeValorIni(ini, secao, chave).trimmed();
    if (!gravado.isEmpty())
        return gravado.toUpper();

    // The system call took a buffer of 30 characters.
    const QString nome = NomeMaquinaSistema().left(29).trimmed().toUpper();
    // Both parts are needed: "VM-SRV01" counts as a terminal server, "LOJA-SRV" does not and keeps
    // its own name. The name written below is found by the stored-name check on the next call, so
    // this test is then skipped.
    const bool servidor = nome.contains(QLatin1String("-SRV"))
        && (nome.contains(QLatin1String("VM")) || nome.contains(QLatin1String("MESTRE")));
    if (servidor) {
        // Cashiers sharing one machine are told apart by their login.
        GravaValorIni(ini, secao, chave, QStringLiteral("TS_") + RetornaUsuarioWindows());
        return LeValorIni(ini, secao, chave).trimmed();
    }
    return nome;
}

QString RetornaNomeMaquina()
{
    // A buffer of 16 characters: at most 15 and the terminator.
    return NomeMaquinaSistema().left(15);
}

bool VerificaInternet()
{
    // Both -1 and 1 allow a test. A success leaves the value as it is; only a failure changes it.
    if (iStatusInternet != -1 && iStatusInternet != 1)
        return false;
    bool ok = false;
    for (const QString &endereco : EnderecosTesteInternet()) {
        try {
            pdv::net::HttpClient cliente(ConfiguracaoCurta());
            pdv::net::HttpRequest r;
            r.method = "HEAD";
            r.url = endereco;
            // The status is not checked, so even a 404 counts as reached; only an exception moves
            // on to the next address.
            cliente.send(r); // any answer means the address was reached
            ok = true;
            break;
        } catch (...) {
        }
    }
    if (!ok)
        iStatusInternet = 0;
    return ok;
}

bool VerificaInternetRecente(int segundos)
{
    static QElapsedTimer desdeSucesso;
    if (iStatusInternet == 0) {
        desdeSucesso.invalidate();
        return false;
    }
    // The time runs from the last real test, not from the last call. With 60 seconds, a call after
    // 59 s is trusted, while at 60 s the comparison 60000 < 60000 fails and the addresses are
    // tried again.
    if (desdeSucesso.isValid() && desdeSucesso.elapsed() < qint64(segundos) * 1000)
        return true;
    if (!VerificaInternet()) {
        desdeSucesso.invalidate();
        return false;
    }
    desdeSucesso.start();
    return true;
}

QString ConsultaIPExterno()
{
    try {
        pdv::net::HttpClient cliente(ConfiguracaoCurta());
        const QString url = PaginaIPExterno();
        const pdv::net::HttpResponse resp = cliente.get(url);
        pdv::net::requireSuccess(resp, url);
        QString texto = resp.text();
        texto.remove(QStringLiteral("<html><head><title>Current IP Check</title></head><body>Current IP Address: "),
                     Qt::CaseInsensitive);
        // After the known heading is removed, "ADDR</body></html>" is cut to "ADDR". A plain text
        // page has no tag and passes whole; a page still starting with a tag gives an empty text.
        const int p = texto.indexOf(QLatin1Char('<'));
        if (p >= 0)
            texto = texto.left(p);
        return texto.trimmed();
    } catch (...) {
        return QString();
    }
}

QString RetornaIPExterno()
{
    const QString fixo = LeValorIni(QStringLiteral("ip.ini"), QStringLiteral("IP"), QStringLiteral("IP")).trimmed();
    if (!fixo.isEmpty()) {
        g_ipExterno = fixo;
        return fixo;
    }
    // The INI file is read on each call and wins over the remembered address. A failed lookup
    // leaves the variable empty, so the next call tries again.
    if (g_ipExterno.isEmpty())
        g_ipExterno = ConsultaIPExterno();
    return g_ipExterno;
}

void ReiniciaIPExterno()
{
    g_ipExterno.clear();
}
