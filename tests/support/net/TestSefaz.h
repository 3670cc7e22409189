#pragma once
// A tax authority on 127.0.0.1 for the tests of the NF-e/NFC-e web
// services. It serves HTTPS (certificate of the test CA), demands a client
// certificate of the test CA, checks every request like the authority does
// (SOAP 1.2 content type, the service's SOAP action, an envelope whose body
// holds one element in the service's namespace) and answers with what the
// test queued for that service, in order.
//
// Use:
//   TestSefaz sefaz;
//   component.WebServices.Params      = sefaz.tabelaServicos();
//   component certificate              = TestCertificates::get().clientPfx / pfxPassword
//   component SSL ArquivoCA            = TestCertificates::get().caCert
//   sefaz.responder("NFeStatusServico4", "<retConsStatServ ...>...</retConsStatServ>");
//   ... run the service ...
//   sefaz.ultima("NFeStatusServico4").mensagem   // the request message as sent
//
// Services are named by the last part of their address, which is also the
// name in their WSDL namespace: NFeStatusServico4, NFeAutorizacao4,
// NFeRetAutorizacao4, NFeConsultaProtocolo4, NFeInutilizacao4,
// NFeRecepcaoEvento4, CadConsultaCadastro4, CscNFCe, NFeDistribuicaoDFe.
// Any other name (RecepcaoEPEC, the table's EPEC address) is served without
// the action and namespace checks; esperarAcao gives it an action to check.
// A request to a service with nothing queued gets HTTP 500 with a SOAP fault.

#include "tests/support/net/TestServers.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace pdv::testnet {

class TestSefaz {
public:
    struct Options {
        bool requireClientCert = true;
    };

    // One request as the authority saw it.
    struct Requisicao {
        QString servico;           // last part of the address
        QByteArray acao;           // SOAP action of the content type; empty when none was sent
        QByteArray tipo;           // the whole Content-Type
        QByteArray envelope;       // the body as received, byte for byte
        QString elementoCorpo;     // qualified name of the body's element ("nfeDadosMsg")
        QString mensagem;          // the content of that element: the request message
        QString cabecalho;         // content of the SOAP header; empty without one
        QString certificadoCliente; // subject of the client certificate
        // Why the request was refused (wrong action, not SOAP 1.2, body
        // element outside the service's namespace...); empty when it was right.
        QString erro;
    };

    TestSefaz();
    explicit TestSefaz(Options options);
    ~TestSefaz();
    TestSefaz(const TestSefaz &) = delete;
    TestSefaz &operator=(const TestSefaz &) = delete;

    QString baseUrl() const;
    // "https://127.0.0.1:<port>/ws/<servico>"
    QString url(const QString &servico) const;

    // The service-URL table pointing at this authority: sections
    // <NFe|NFCe>_<state|AN|SVRS|SVAN|SVC-AN|SVC-RS>_<P|H> with every
    // service key of the NF-e component, the QR-code and consultation
    // addresses included. Lines to put into WebServices.Params.
    QStringList tabelaServicos() const;

    // The WSDL namespace and the SOAP action a known service expects.
    static QString namespaceServico(const QString &servico);
    QByteArray acaoEsperada(const QString &servico) const;
    // Another expected action for a service; empty: no action at all.
    void esperarAcao(const QString &servico, const QByteArray &acao);

    // ---- answers, queued per service, each used once in order ----
    // The answer message (retConsStatServ ...) inside a SOAP 1.2 envelope,
    // in the service's result element (nfeResultMsg; admCscNFCeResult for
    // CscNFCe; nfeDistDFeInteresseResult for NFeDistribuicaoDFe) or in
    // the one named.
    void responder(const QString &servico, const QString &mensagem, const QString &elementoResultado = QString());
    // A body sent as it is with HTTP 200 (an envelope without the result,
    // text that is not XML...).
    void responderCorpo(const QString &servico, const QByteArray &corpo, int status = 200);
    // An HTTP error status with a SOAP fault carrying the reason.
    void responderFalhaSoap(const QString &servico, const QString &motivo, int status = 500);
    // The answer only after `ms` milliseconds (a stall past the client's
    // time-out; the wait ends early when the authority is destroyed).
    void responderAtraso(const QString &servico, int ms, const QString &mensagem = QString());
    // The answer message made from the request (an authorization of the
    // very note sent: its key and digest), in the service's result element.
    void responderCom(const QString &servico, std::function<QString(const Requisicao &)> mensagem);
    // The connection closed without any answer.
    void responderFechando(const QString &servico);
    // Anything else the loopback server can send.
    void responderHttp(const QString &servico, const CannedResponse &resposta);
    // Answers still queued for a service.
    int pendentes(const QString &servico) const;

    // ---- requests received ----
    // All requests, or those of one service, in arrival order.
    QList<Requisicao> requisicoes(const QString &servico = QString()) const;
    Requisicao ultima(const QString &servico = QString()) const;
    int quantidade(const QString &servico = QString()) const;
    // TLS handshakes refused (no client certificate, or one of another CA).
    int handshakesRecusados() const;
    void limpar();

    // An answer envelope as the authority writes it.
    static QByteArray envelopeResposta(const QString &servico, const QString &mensagem,
                                       const QString &elementoResultado = QString());

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}
