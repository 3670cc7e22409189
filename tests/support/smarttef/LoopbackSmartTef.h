#pragma once
// The SmartTEF service on 127.0.0.1 for the tests: HTTPS (the test CA), the
// integrator's token request and the payment orders, kept in memory.
//
//   POST /integrator/store/get/token   201 {"jwt_token"} when the integrator's
//                                      bearer token and key are right, else 401
//   POST /commands/order/create        201 the new order (status PDT)
//   POST /pooling/order/get            200 [orders] by payment_identifier or
//                                      charge_id, each query moving the order
//                                      one step along its script
//   POST /commands/order/status/cancelar, .../estornar
//                                      200 the order, now CAN_ERP / EST
// Store calls need "Authorization:Bearer <token issued here>" and the store's
// key, else 401 with an error answer.
//
// Handlers run on the server's threads; every method may be called from the
// test's thread at any time.

#include "tests/support/net/TestServers.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace pdv::testsmarttef {

class LoopbackSmartTef {
public:
    struct Opcoes {
        QString jwtIntegrador = QStringLiteral("jwt-do-integrador");
        QString chaveIntegrador = QStringLiteral("chave-integrador");
        QString chaveLoja = QStringLiteral("chave-loja");
    };
    LoopbackSmartTef();
    explicit LoopbackSmartTef(const Opcoes &opcoes);
    ~LoopbackSmartTef();
    LoopbackSmartTef(const LoopbackSmartTef &) = delete;
    LoopbackSmartTef &operator=(const LoopbackSmartTef &) = delete;

    QString url() const;
    // PEM of the CA that signed the server's certificate.
    QString arquivoCA() const;
    pdv::testnet::TestHttpServer &servidor();

    // Statuses a new order goes through, one per query; the last one stays
    // (default: PDT for ever).
    void roteiroDasOrdens(const QStringList &status);
    // An order already at the service for a charge id (an earlier attempt).
    void ordemAnterior(const QString &chargeId, const QString &status);
    // The next order creation is answered with this instead.
    void responderCriacao(const pdv::testnet::CannedResponse &resposta);
    // The next order query is answered with this instead.
    void responderConsulta(const pdv::testnet::CannedResponse &resposta);
    // The next order query finds its orders at `status` (their script
    // ended) and is answered `atrasoMs` late.
    void proximaConsulta(const QString &status, int atrasoMs);

    QList<pdv::testnet::RecordedRequest> requisicoes(const QByteArray &caminho = QByteArray()) const;
    int tokensEmitidos() const;
    QStringList ordensCanceladas() const;
    QString statusDaOrdem(const QString &paymentIdentifier) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace pdv::testsmarttef
