#pragma once
// Client of the SmartTEF payment service: authenticates the integrator and
// the store, sends payment and print orders to the store's POS terminals,
// queries, cancels and refunds them, manages terminals and users, reads the
// store and its settings, and lists the orders of a period.
//
// Calls are synchronous on the calling thread. The store's access token is
// fetched by the first call and kept for the component's life.
//
// Each operation returns true when the service answered with the operation's
// success code; otherwise false, with the service's error answer in
// RespostaErro (the component's and the sub-object's). Missing inputs raise
// EVUZoAPIException before anything is sent; a transport failure without an
// error answer raises pdv::net::NetError.

#include "platform/net/HttpClient.h"
#include "tef/smarttef/VUZoTEFSmartTEFInterface.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TVUZoSmartTEF;

// What every sub-object has: its owner and its own last error answer.
class TVUZoSmartTEFParte {
public:
    explicit TVUZoSmartTEFParte(TVUZoSmartTEF &owner) : m_owner(owner) {}
    TVUZoSmartTEFError &RespostaErro() { return m_erro; }

protected:
    TVUZoSmartTEF &m_owner;
    TVUZoSmartTEFError m_erro;
};

class TVUZoSmartTEFOrdemPagamento : public TVUZoSmartTEFParte {
public:
    using TVUZoSmartTEFParte::TVUZoSmartTEFParte;
    TVUZoSmartTEFOrderCreateRequest &OrdemPagamentoSolicitada() { return m_solicitada; }
    // POST commands/order/create; success 201 only.
    bool Criar(IVUZoSmartTEFOrderResponsePtr &aResponse);
    // POST pooling/order/get with the payment identifier, or with the charge
    // id when no identifier is given.
    bool Consultar(const QString &aPaymentIdentifier, IVUZoSmartTEFCardDetailsListResponsePtr &aResponse,
                   const QString &aChargeId = QString());
    bool Cancelar(const QString &aPaymentIdentifier, IVUZoSmartTEFOrderResponsePtr &aResponse);
    bool Estornar(const QString &aPaymentIdentifier, IVUZoSmartTEFOrderResponsePtr &aResponse);

private:
    TVUZoSmartTEFOrderCreateRequest m_solicitada;
};

class TVUZoSmartTEFOrdemImpressao : public TVUZoSmartTEFParte {
public:
    using TVUZoSmartTEFParte::TVUZoSmartTEFParte;
    TVUZoSmartTEFPrintCreateRequest &OrdemImpressaoSolicitada() { return m_solicitada; }
    bool Criar(IVUZoSmartTEFPrintResponsePtr &aResponse);
    bool Consultar(const QString &aPrintIdentifier, IVUZoSmartTEFPrintDetailsResponsePtr &aResponse);
    bool Cancelar(const QString &aPrintIdentifier, IVUZoSmartTEFPrintDetailsResponsePtr &aResponse);

private:
    TVUZoSmartTEFPrintCreateRequest m_solicitada;
};

class TVUZoSmartTEFTerminais : public TVUZoSmartTEFParte {
public:
    using TVUZoSmartTEFParte::TVUZoSmartTEFParte;
    bool Listar(IVUZoSmartTEFTerminalListResponsePtr &aResponse);
    bool AlterarNickname(const QString &aSerialPos, const QString &aNickname);
    bool AlterarBloqueio(const QString &aSerialPos, bool Bloquear);
};

class TVUZoSmartTEFUsuarios : public TVUZoSmartTEFParte {
public:
    using TVUZoSmartTEFParte::TVUZoSmartTEFParte;
    TVUZoSmartTEFUserRequest &UsuarioSolicitado() { return m_solicitado; }
    bool Listar(IVUZoSmartTEFUserListResponsePtr &aResponse);
    bool Criar(IVUZoSmartTEFUserCreateResponsePtr &aResponse);

private:
    TVUZoSmartTEFUserRequest m_solicitado;
};

class TVUZoSmartTEFLoja : public TVUZoSmartTEFParte {
public:
    using TVUZoSmartTEFParte::TVUZoSmartTEFParte;
    bool ConsultarLoja(IVUZoSmartTEFStoreResponsePtr &aResponse);
    bool ConsultarConfiguracao(IVUZoSmartTEFStoreSettingsListResponsePtr &aResponse);
};

class TVUZoSmartTEF {
public:
    TVUZoSmartTEF();
    ~TVUZoSmartTEF();
    TVUZoSmartTEF(const TVUZoSmartTEF &) = delete;
    TVUZoSmartTEF &operator=(const TVUZoSmartTEF &) = delete;

    QString CNPJLoja;           // the store's tax number
    QString GWTokenLoja;        // the store's subscription key at the gateway
    QString CNPJIntegrador;
    QString GWTokenIntegrador;  // the integrator's subscription key
    QString JWTTokenIntegrador; // the integrator's bearer token
    // The service's address (scheme, host and any leading path).
    QString URLBase;
    // Time-outs, CA file, proxy of the calls.
    pdv::net::HttpSettings &ConfiguracaoHttp() { return m_http; }
    // Trace lines ("PrepararHTTP", "Autenticar", raised errors); none when unset.
    std::function<void(const QString &)> Log;

    TVUZoSmartTEFOrdemPagamento &OrdemPagamento();
    TVUZoSmartTEFOrdemImpressao &OrdemImpressao();
    TVUZoSmartTEFTerminais &Terminais();
    TVUZoSmartTEFUsuarios &Usuarios();
    TVUZoSmartTEFLoja &Loja();
    // The last error answer of any call.
    TVUZoSmartTEFError &RespostaErro() { return m_erro; }

    // POST pooling/order with the period as "YYYY-MM-DD hh:nn:ss" texts.
    bool Pooling(const QDateTime &aInicio, const QDateTime &aFim, IVUZoSmartTEFPoolingResponsePtr &aResponse);

    QString TokenAcesso() const { return m_token; }

    // ---- The call cycle (used by the sub-objects) ----
    struct Chamada {
        QByteArray metodo;
        QString caminho;        // segments below the base address
        QString corpo;          // JSON; empty: no body
        QList<int> sucesso;     // success codes
        TVUZoSmartTEFError *erroParte = nullptr; // the sub-object's error record (null: only the component's)
    };
    // Prepares (token first), sends and sorts the answer; the body of a
    // success goes to `carrega`.
    bool Executa(const Chamada &c, const std::function<void(const QString &)> &carrega);
    [[noreturn]] void Levanta(const QString &mensagem);

private:
    void Autenticar();
    void PrepararHTTP();
    pdv::net::HttpResponse Envia(const QByteArray &metodo, const QString &caminho, const QString &corpo,
                                 const QList<QByteArray> &cabecalhos);
    void Registra(const QString &linha) const;

    pdv::net::HttpSettings m_http;
    QString m_token;
    TVUZoSmartTEFError m_erro;
    std::unique_ptr<TVUZoSmartTEFOrdemPagamento> m_ordemPagamento;
    std::unique_ptr<TVUZoSmartTEFOrdemImpressao> m_ordemImpressao;
    std::unique_ptr<TVUZoSmartTEFTerminais> m_terminais;
    std::unique_ptr<TVUZoSmartTEFUsuarios> m_usuarios;
    std::unique_ptr<TVUZoSmartTEFLoja> m_loja;
};
