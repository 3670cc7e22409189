/*
 * Looks up the carrier of a phone number over HTTP and stores a carrier in a customer's phone row.
 * BuscaOperadora decides whether to ask at all, then hands the bare digits to the
 * IConsultaOperadora it owns; the HTTP one answers "" on failure. The update stands apart: the
 * look-up does not call it, and it shows its errors to the user instead of passing them on.
 */
#include "core/data/Operadora.h"

#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/net/HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>

void AtualizaOperadoraTelefone(int iCodCli, int iCodigo, const QString &sOperadora)
{
    if (!DM)
        return;
    pdv::db::Transaction &tr = DM->IBTransaction1;
    try {
        ReiniciaTransacao(tr);
        pdv::db::Query &q = DM->QConsulta1;
        // QConsulta1 belongs to DM and may still hold an earlier result, so it is closed before
        // its statement is replaced.
        q.close();
        q.setSQL(QStringLiteral("UPDATE CLIENTE_TELEFONES SET OPERADORA = :OPERADORA"
                                " WHERE COD_CLI = :CODCLI AND CODIGO = :CODIGO"));
        q.paramByName(QStringLiteral("OPERADORA")).setString(sOperadora.left(60));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
        q.execSQL();
        tr.commit();
    } catch (const std::exception &e) {
        // A failing rollback is swallowed so that the user still gets the message about the first
        // error.
        try {
            if (tr.inTransaction())
                tr.rollback();
        } catch (...) {
        }
        MensagemAtencao(QStringLiteral("Erro ao Atualizar Telefone!\r") + QString::fromUtf8(e.what()));
    }
}

ConsultaOperadoraHttp::ConsultaOperadoraHttp(QString url, QString token)
    : m_url(std::move(url)), m_token(std::move(token))
{
}

QString ConsultaOperadoraHttp::Consulta(const QString &sDigitos)
{
    const QString url = m_url.isEmpty() ? LeServico(QStringLiteral("OperadoraURL")) : m_url;
    if (url.isEmpty() || sDigitos.isEmpty())
        return QString();
    // Address and token come from the same source: an address given to the constructor is never
    // sent the token of the settings.
    const QString token = m_url.isEmpty() ? LeServico(QStringLiteral("OperadoraToken")) : m_token;
    try {
        pdv::net::HttpSettings cfg;
        cfg.connectTimeoutMs = TemposLimiteRede().conexao;
        cfg.totalTimeoutMs = TemposLimiteRede().total;
        pdv::net::HttpClient http(cfg);
        pdv::net::HttpRequest req;
        req.method = "GET";
        req.url = url;
        req.query.append({QStringLiteral("numero"), sDigitos});
        if (!token.isEmpty())
            req.setHeader("Authorization", "Bearer " + token.toUtf8());
        req.setHeader("Accept", "application/json, text/plain");
        const pdv::net::HttpResponse resp = http.send(req);
        // An HTML page with a success status, such as a proxy's login page, would otherwise be
        // taken for a carrier's name.
        if (!resp.isSuccess() || resp.looksLikeHtml())
            return QString();
        const QJsonDocument doc = QJsonDocument::fromJson(resp.body);
        // An object without the field gives "", not its raw text; only other bodies are read as a
        // plain name.
        if (doc.isObject())
            return doc.object().value(QStringLiteral("operadora")).toString().trimmed().left(60);
        return resp.text().trimmed().left(60);
    } catch (...) {
        return QString();
    }
}

TdmPortabilidadeServico::TdmPortabilidadeServico(std::unique_ptr<IConsultaOperadora> consulta)
    : m_consulta(consulta ? std::move(consulta) : std::make_unique<ConsultaOperadoraHttp>())
{
}

QString TdmPortabilidadeServico::BuscaOperadora(const QString &sTelefone)
{
    if (sSistema != QLatin1String("PAF_TAVOND"))
        return QString();
    const QString digitos = SomenteNumeros(sTelefone);
    if (digitos.isEmpty())
        return QString();
    try {
        // Only "N" turns the look-up off: an empty parameter lets it go on, while a failure to
        // read it ends in "".
        if (DM && DM->RetornaStringTabela(QStringLiteral("BUSCA_OPERADORA"), QStringLiteral("PARAMETROS"),
                                          QStringLiteral("COD_EMP"), iCodEmpresa)
                          .trimmed() == QLatin1String("N"))
            return QString();
    } catch (...) {
        return QString();
    }
    return m_consulta->Consulta(digitos);
}

void InstalaPortabilidade()
{
    FabricasDosModulos().portabilidade = [] { return std::unique_ptr<TdmPortabilidade>(new TdmPortabilidadeServico); };
}
