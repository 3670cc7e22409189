#pragma once
// A payment service provider on 127.0.0.1 for the PIX tests: HTTPS that
// requires a client certificate of the test CA, OAuth2 client-credentials
// tokens, and the standard PIX API over charges it keeps in memory.
//
//   POST <base>/oauth/token        form or JSON grant_type=client_credentials;
//                                  client id and secret as Basic credentials
//                                  or as form fields. 200 {"access_token",
//                                  "token_type", "expires_in", "scope"}, or 401.
//   <base>/cob, /cobv              create (POST /cob, PUT /{txid}), PATCH,
//                                  GET /{txid}, GET list with paging; answers
//                                  carry "location" (and "pixCopiaECola" only
//                                  when asked for), "pix" once paid.
//   <base>/pix                     GET /{e2eid}, GET list, PUT and GET
//                                  /{e2eid}/devolucao/{id}.
//   <base>/rec, /solicrec, /cobr   create (ids made here), PATCH, GET, list;
//                                  /cobr/{txid}/retentativa/{date}.
//   <base>/locrec                  POST, GET /{id}, DELETE /{id}/idRec, list.
//   <base>/webhook/{chave}, /webhookrec, /webhookcobr/{chave}
//                                  PUT (200), GET, DELETE (204), GET list.
// Every API call needs "Authorization: Bearer <token issued here>"; refusals
// are problem records ("application/problem+json": type, title, status,
// detail, violacoes).
//
// Per test: pay or expire a charge, refuse tokens (401), answer the next
// requests of a path with anything (302, 500, a body that is not JSON...),
// gzip every answer. A provider's dialect is taught with two hooks: before
// the standard handling (rewrite the request into the standard one, or
// answer it) and after it (turn the standard answer into the provider's).
//
// Handlers run on the server's threads; every method here may be called
// from the test's thread at any time.

#include "tests/support/net/TestServers.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pdv::testpix {

using pdv::testnet::CannedResponse;
using pdv::testnet::RecordedRequest;

class LoopbackPsp {
public:
    struct Opcoes {
        // Without it the server still asks for one, so a test sees whether
        // the client presented it (RecordedRequest::clientCertSubject).
        bool exigirCertificado = true;
        // Path of the API below the host ("/api/v2" -> https://127.0.0.1:p/api/v2/cob).
        QString caminhoBase = QStringLiteral("/api/v2");
        QString clientId = QStringLiteral("cliente-loopback");
        QString clientSecret = QStringLiteral("segredo-loopback");
        int validadeTokenSegundos = 3600;
        // Path of the token endpoint on the host; empty: caminhoBase + "/oauth/token".
        // grant_type may come in the body or in the query.
        QString caminhoToken;
        // Charge answers also carry "pixCopiaECola" built here.
        bool enviarCopiaECola = false;
        // Host of the locations handed out ("<host>/qr/v2/<id>").
        QString hostLocation = QStringLiteral("pix.loopback.test");
    };

    LoopbackPsp();
    explicit LoopbackPsp(Opcoes opcoes);
    ~LoopbackPsp();
    LoopbackPsp(const LoopbackPsp &) = delete;
    LoopbackPsp &operator=(const LoopbackPsp &) = delete;

    // "https://127.0.0.1:<port><caminhoBase>"
    QString urlBase() const;
    // "https://127.0.0.1:<port>" + the token path
    QString urlToken() const;
    // "https://127.0.0.1:<port>": the host an adapter's addresses point at.
    QString urlHost() const;
    // The server itself (requests received, raw routes).
    pdv::testnet::TestHttpServer &servidor();

    // ---- tokens
    int tokensEmitidos() const;
    QString ultimoToken() const;
    // Every token issued so far is answered with 401 from now on.
    void revogarTokens();
    // A valid token issued outside the token endpoint (a provider's own token
    // flow, a sandbox token handed over by hand).
    QString emitirToken();

    // ---- charges ("cob" and "cobv" share one store, keyed by txid)
    bool existeCobranca(const QString &txid) const;
    int quantidadeCobrancas() const;
    // The charge as a GET answers it (JSON text); empty when unknown.
    QString cobranca(const QString &txid) const;
    QString statusCobranca(const QString &txid) const;
    // Marks the charge CONCLUIDA with one received PIX. valor empty: the
    // charge's original amount. Returns the end-to-end id.
    QString pagar(const QString &txid, const QString &valor = QString(), const QString &e2eid = QString());
    // Pays the charge when it has been queried (GET) this many more times.
    void pagarAposConsultas(const QString &txid, int consultas, const QString &valor = QString());
    // Status REMOVIDA_PELO_PSP, as providers leave a charge past its expiry.
    void expirar(const QString &txid);

    // ---- answers per test
    // The next `vezes` requests whose method matches (empty: any) and whose
    // path begins with caminho (below the base path, e.g. "/cob") get this.
    void responder(const QByteArray &metodo, const QString &caminho, const CannedResponse &resposta, int vezes = 1);
    // Same, with a redirect to `para` (absolute, or a path below the base).
    void redirecionar(const QByteArray &metodo, const QString &caminho, const QString &para, int status = 302,
                      int vezes = 1);
    // Every answer gzip-encoded when the request accepts gzip.
    void setGzip(bool ativo);

    // Dialect hooks. Antes sees every request (any path) before the standard
    // handling: it may rewrite it (method, path, query, headers, body: the
    // standard handling then serves the rewritten one) or answer it (that
    // answer ends the request). Depois sees the request as it was received
    // and may change the answer.
    using Antes = std::function<std::optional<CannedResponse>(RecordedRequest &)>;
    using Depois = std::function<void(const RecordedRequest &, CannedResponse &)>;
    void setAntes(Antes hook);
    void setDepois(Depois hook);

    QList<RecordedRequest> requisicoes() const;
    // Requests to the API (the token requests left out).
    QList<RecordedRequest> requisicoesApi() const;
    void limparRequisicoes();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A problem record answer as the PIX API gives it.
CannedResponse respostaProblema(int status, const QString &title, const QString &detail,
                                const QString &tipo = QStringLiteral("RequisicaoInvalida"));

}
