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
#include <optional>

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

    // The forms in which authorities write one answer message: the layout's
    // namespace as the message's default (the message as given), or every
    // element of that namespace under a prefix, declared on the SOAP
    // envelope (nfe:) or on the message's own root (ns3:). A signature keeps
    // its own names.
    enum class Forma { Padrao, PrefixoNoEnvelope, PrefixoNaMensagem };
    static const char *nomeDaForma(Forma forma);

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
    void responderCom(const QString &servico, std::function<QString(const Requisicao &)> mensagem,
                      Forma forma = Forma::Padrao);
    // The message in that form, in the service's result element.
    void responder(const QString &servico, const QString &mensagem, Forma forma);
    // The connection closed without any answer.
    void responderFechando(const QString &servico);
    // Anything else the loopback server can send.
    void responderHttp(const QString &servico, const CannedResponse &resposta);
    // The answer to every request of the service when nothing is queued for
    // it (an authority that works by itself: AutoridadeSimulada).
    void atenderSempre(const QString &servico, std::function<CannedResponse(const Requisicao &)> resposta);
    // Answers still queued for a service.
    int pendentes(const QString &servico) const;

    // ---- requests received ----
    // All requests, or those of one service, in arrival order.
    QList<Requisicao> requisicoes(const QString &servico = QString()) const;
    Requisicao ultima(const QString &servico = QString()) const;
    int quantidade(const QString &servico = QString()) const;
    // TLS handshakes refused (no client certificate, or one of another CA).
    int handshakesRecusados() const;
    // The server's thread counts a refused handshake after the client has
    // already seen the connection fail: waits (up to timeoutMs) for `n`.
    bool esperaHandshakesRecusados(int n, int timeoutMs = 5000) const;
    void limpar();

    // An answer envelope as the authority writes it.
    static QByteArray envelopeResposta(const QString &servico, const QString &mensagem,
                                       const QString &elementoResultado = QString());
    static QByteArray envelopeResposta(const QString &servico, const QString &mensagem, Forma forma);

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

// An authority that works by itself on a TestSefaz: it keeps what it
// authorized, cancelled and voided, and answers the authorization of an
// NFC-e, the query by key, the cancellation events (110111, and 110112 by
// substitution) and the voiding of numbers from what each request carries,
// as the real one does: a key sent again is a duplicate (204), another key
// under a number it holds is refused (539), a number voided cannot be
// authorized (206) nor one used be voided (241), a range voided again is
// answered 563, an event registered again 573; a cancellation by
// substitution needs the substitute authorized, in contingency (tpEmis 9),
// of the same issuer. It can take requests and never answer them: a note
// (or a cancellation event) recorded as authorized all the same, or not at
// all; and it can hold the answers of a service until the test lets them
// go. Answers queued on the TestSefaz go first; every request it took is in
// the TestSefaz's ledger (quantidade, requisicoes) from its arrival.
class AutoridadeSimulada {
public:
    static inline const QString kAutorizacao = QStringLiteral("NFeAutorizacao4");
    static inline const QString kConsulta = QStringLiteral("NFeConsultaProtocolo4");
    static inline const QString kEvento = QStringLiteral("NFeRecepcaoEvento4");
    static inline const QString kInutilizacao = QStringLiteral("NFeInutilizacao4");

    struct Documento {
        QString chave, cnpj, digest;
        int serie = 0, numero = 0, tpEmis = 1;
        QString nProt;             // the authorization
        QString eventoCancelamento; // "110111" or "110112" once cancelled
        QString protCancelamento, chaveSubstituta;
        bool cancelado() const { return !eventoCancelamento.isEmpty(); }
    };
    struct Inutilizacao {
        QString cnpj;
        int ano = 0, serie = 0, inicial = 0, final = 0;
        QString nProt;
    };

    explicit AutoridadeSimulada(TestSefaz &sefaz);
    ~AutoridadeSimulada();
    AutoridadeSimulada(const AutoridadeSimulada &) = delete;
    AutoridadeSimulada &operator=(const AutoridadeSimulada &) = delete;

    // The next note sent is taken and never answered (the connection held
    // until the client gives up), nor any query about its key, until
    // falar(); it is recorded as authorized when `registra`, dropped
    // otherwise.
    void calarProximaNota(bool registra);
    // The next cancellation event is taken and never answered (the answer
    // lost on its way), until falar(); it is registered when `registra`.
    void calarProximoEvento(bool registra);
    // Every request of the service taken and never answered, until falar().
    void calar(const QString &servico);
    // The requests of the service wait for their answer (taken, recorded,
    // nothing decided yet) until soltar(); the hold ends with the authority.
    void segurar(const QString &servico);
    void soltar();
    // Requests of the service waiting in the hold now.
    int seguradas(const QString &servico) const;
    // Every request answered again.
    void falar();
    // The next `quantas` answers of the service (those with a message) leave
    // with `inflar` applied to their envelope, once the authority decided
    // and recorded what it answers: a request it took whose answer the
    // station cannot use.
    void inflarProximas(const QString &servico, int quantas, std::function<QByteArray(const QByteArray &envelope)> inflar);
    // Called on the server's thread once the authority recorded something
    // (an authorization, an event, a voiding), before its answer leaves.
    void aoRegistrar(std::function<void(const QString &servico)> f);

    QList<Documento> documentos() const;
    // The document of a key; an empty key when the authority has none.
    Documento documento(const QString &chave) const;
    QList<Inutilizacao> inutilizacoes() const;
    // Events registered, of every key (each counts once).
    int eventosRegistrados() const;

private:
    struct Impl;
    // Shared with the handlers the server's threads run.
    std::shared_ptr<Impl> d;
};

}
