#pragma once
// Base of every payment-service-provider adapter: the request cycle (URL
// from the environment's base, the endpoint path, path and query
// parameters; standard headers and the bearer token; send with redirects
// and decompression; the application's hooks; the problem record of a
// refused request) and the token cycle (authenticate, take a token the
// application stored, renew on expiry, authenticate again after a 401).
//
// An adapter overrides the steps that differ for its provider: always
// ObterURLAmbiente, usually Autenticar (see AutenticarComToken), and where
// needed ConfigurarHeaders, ConfigurarAutenticacao, AjustarParametros*,
// AjustarCorpo, TraduzirEndPoint, TratarRetornoComErro, Clear and the two
// internal hooks fpQuandoAcessarEndPoint / fpQuandoReceberRespostaEndPoint.

#include "pix/VUZoPIXEnums.h"
#include "pix/VUZoPIXSchemasConsulta.h"
#include "pix/engine/VUZoPIXCD.h"
#include "pix/engine/VUZoPIXHttp.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>

enum TVUZoPSPScope {
    scCobWrite, scCobRead, scCobVWrite, scCobVRead, scLoteCobVWrite, scLoteCobVRead, scPixWrite, scPixRead,
    scWebhookWrite, scWebhookRead, scPayloadLocationWrite, scPayloadLocationRead, scRecWrite, scRecRead,
    scSolicRecWrite, scSolicRecRead, scCobRWrite, scCobRRead, scWebhookRecWrite, scWebhookRecRead,
    scWebhookCobRWrite, scWebhookCobRRead, scPayloadLocationRecWrite, scPayloadLocationRecRead
};
constexpr int VUZoPSPScopeCount = scPayloadLocationRecRead + 1;

class TVUZoPSPScopes {
public:
    TVUZoPSPScopes() = default;
    TVUZoPSPScopes(std::initializer_list<TVUZoPSPScope> scopes)
    {
        for (TVUZoPSPScope s : scopes)
            Include(s);
    }
    bool Contains(TVUZoPSPScope s) const { return fBits & (quint32(1) << s); }
    void Include(TVUZoPSPScope s) { fBits |= quint32(1) << s; }
    void Exclude(TVUZoPSPScope s) { fBits &= ~(quint32(1) << s); }
    bool IsEmpty() const { return fBits == 0; }
    bool operator==(const TVUZoPSPScopes &o) const { return fBits == o.fBits; }

private:
    quint32 fBits = 0;
};

// Name and value pairs of a query string, in order.
class TVUZoQueryParams {
public:
    void Clear() { fItens.clear(); }
    int Count() const { return int(fItens.size()); }
    // Replaces the value of an existing name, else appends.
    void SetValue(const QString &name, const QString &value);
    QString Value(const QString &name) const;
    void Add(const QString &name, const QString &value) { fItens.append({name, value}); }
    const QList<QPair<QString, QString>> &Itens() const { return fItens; }
    // "a=1&b=2", names and values URL-encoded, nameless entries skipped.
    QString AsURL() const;
    // Clears, drops a leading "?", URL-decodes and splits at "&".
    void setAsURL(const QString &text);

private:
    QList<QPair<QString, QString>> fItens;
};

class TVUZoPixEndPointCob;
class TVUZoPixEndPointCobV;
class TVUZoPixEndPointPix;
class TVUZoPixEndPointRec;
class TVUZoPixEndPointSolicRec;
class TVUZoPixEndPointLocRec;
class TVUZoPixEndPointCobR;
class TVUZoPixEndPointWebhook;
class TVUZoPixEndPointWebhookRec;
class TVUZoPixEndPointWebhookCobR;

// What an adapter's token request sends (see AutenticarComToken).
struct TVUZoPixRequisicaoToken {
    enum class Credenciais {
        Nenhuma,       // the body carries what the provider needs
        Http,          // client id and secret as the HTTP client's Basic credentials
        CabecalhoBasic // an explicit "Authorization: Basic ..." header line
    };
    QString URL;
    QByteArray Corpo;
    QByteArray TipoConteudo;
    // Header lines of the request besides the credentials ("Name: value").
    QList<QByteArray> Cabecalhos;
    Credenciais credenciais = Credenciais::Http;
    bool GuardarRefreshToken = false;
};

class TVUZoPSP : public TVUZoComponent {
public:
    using TVUZoQuandoTransmitirHttp =
        std::function<void(QString &AURL, QString &AMethod, QList<QByteArray> &ReqHeaders, const QByteArray &ReqBody)>;
    using TVUZoQuandoReceberRespostaHttp = std::function<void(const QString &AURL, const QString &AMethod,
                                                              const pdv::net::HeaderList &RespHeaders,
                                                              int &AResultCode, QByteArray &RespostaHttp)>;
    using TVUZoQuandoAcessarEndPoint = std::function<void(const QString &AEndPoint, QString &AURL, QString &AMethod)>;
    using TVUZoQuandoReceberRespostaEndPoint = std::function<void(
        const QString &AEndPoint, const QString &URL, const QString &AMethod, int &AResultCode, QByteArray &RespostaHttp)>;
    using TVUZoOnAntesAutenticar = std::function<void(QString &aToken, QDateTime &aValidadeToken)>;
    using TVUZoOnPrecisaAutenticar = std::function<void(QString &aToken, QDateTime &aValidadeToken)>;
    using TVUZoOnDepoisAutenticar = std::function<void(const QString &aToken, const QDateTime &aValidadeToken)>;

    TVUZoPSP();
    ~TVUZoPSP() override;
    TVUZoPSP(const TVUZoPSP &) = delete;
    TVUZoPSP &operator=(const TVUZoPSP &) = delete;

    // ---- settings

    TVUZoPixCD *VUZoPixCD() const { return fPixCD; }
    // Mirrors TVUZoPixCD::setPSP.
    void setVUZoPixCD(TVUZoPixCD *ACD);
    QString ChavePIX() const { return fChavePIX; }
    // A key of no known kind (an empty one too) raises "Chave Inválida: %s";
    // a valid key is kept trimmed and sets TipoChave.
    void setChavePIX(const QString &v);
    TVUZoPIXTipoChave TipoChave() const { return fTipoChave; }
    // Follows the key; setting it has no effect.
    void setTipoChave(TVUZoPIXTipoChave) {}
    TVUZoPSPScopes Scopes() const { return fScopes; }
    void setScopes(const TVUZoPSPScopes &v) { fScopes = v; }
    TVUZoPIXAPIVersion APIVersion() const { return fAPIVersion; }
    void setAPIVersion(TVUZoPIXAPIVersion v) { fAPIVersion = v; }
    // Held scrambled in memory; a new value clears the authentication.
    QString ClientID() const;
    void setClientID(const QString &v);
    QString ClientSecret() const;
    void setClientSecret(const QString &v);
    // True when the records follow the central bank's layout (checked ids).
    bool IsBacen() const { return fpIsBacen; }

    TVUZoQuandoTransmitirHttp QuandoTransmitirHttp;
    TVUZoQuandoReceberRespostaHttp QuandoReceberRespostaHttp;
    TVUZoOnAntesAutenticar OnAntesAutenticar;
    TVUZoOnDepoisAutenticar OnDepoisAutenticar;
    TVUZoOnPrecisaAutenticar OnPrecisaAutenticar;

    // ---- endpoints (created on first use)

    TVUZoPixEndPointCob &epCob();
    TVUZoPixEndPointCobV &epCobV();
    TVUZoPixEndPointPix &epPix();
    TVUZoPixEndPointRec &epRec();
    TVUZoPixEndPointSolicRec &epSolicRec();
    TVUZoPixEndPointLocRec &epLocRec();
    TVUZoPixEndPointCobR &epCobR();
    TVUZoPixEndPointWebhook &epWebhook();
    TVUZoPixEndPointWebhookRec &epWebhookRec();
    TVUZoPixEndPointWebhookCobR &epWebhookCobR();

    // ---- token

    bool Autenticado() const { return fpAutenticado; }
    QString Token() const { return fpToken; }
    QDateTime ValidadeToken() const { return fpValidadeToken; }
    // The provider's own token request; the base only marks itself
    // authenticated.
    virtual void Autenticar();
    // Renews a token past its validity.
    virtual void VerificarValidadeToken();
    virtual void RenovarToken();
    // Run before every request: a stored token from OnAntesAutenticar, else
    // OnPrecisaAutenticar or Autenticar; then the validity check.
    void VerificarAutenticacao();
    // A fresh token for the application; the PSP then forgets it. True when
    // one was obtained.
    bool GerarToken(QString &aToken, QDateTime &aValidadeToken);
    // Empties the HTTP client, the query parameters and every endpoint.
    virtual void Clear();

    // ---- the request cycle, in the order the adapters know it

    virtual QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente);
    virtual void ConfigurarHTTP();
    virtual void ConfigurarProxy();
    virtual void ConfigurarTimeOut();
    virtual void ConfigurarHeaders(const QString &Method, const QString &AURL);
    virtual void ConfigurarAutenticacao(const QString &Method, const QString &EndPoint);
    virtual void AjustarParametrosCaminho(const QString &Method, const QString &EndPoint);
    virtual void AjustarParametrosConsulta(const QString &Method, const QString &EndPoint);
    virtual void AjustarCorpo(const QString &Method, const QString &EndPoint, QByteArray &ABody);
    virtual void LimparHTTP();
    virtual void PrepararHTTP();
    // Authentication header, URL, hooks, transmission. Returns whether an
    // answer came; the caller judges the result code.
    virtual bool AcessarEndPoint(const QString &Method, const QString &EndPoint, int &ResultCode, QByteArray &RespostaHttp);
    virtual QString CalcularURLEndPoint(const QString &Method, const QString &EndPoint);
    virtual QString TraduzirEndPoint(const QString &Method, const QString &EndPoint);
    virtual QString EscopoComoTexto(TVUZoPSPScope AScope);
    // Sends with redirects (at most 11 followed), decompression and the
    // application's hooks.
    virtual bool TransmitirHttp(const QString &AMethod, const QString &AURL, int &ResultCode, QByteArray &RespostaHttp);
    // A refused request: a 401 drops the authentication; the problem record
    // is read from the answer and completed from the HTTP result.
    virtual void TratarRetornoComErro(int ResultCode, const QByteArray &RespostaHttp, TVUZoPIXProblema &Problema);
    virtual void PreencherProblemaHttp(TVUZoPIXProblema &Problema);

    // The scope texts of Scopes, joined by blanks, in enumeration order.
    QString EscoposComoTexto();

    TVUZoPixHttp &Http() { return *fHttpSend; }
    QStringList &URLPathParams() { return fURLPathParams; }
    TVUZoQueryParams &URLQueryParams() { return fURLQueryParams; }

    // Through the component, only when its NivelLog reaches the level;
    // passwords, secrets and tokens are masked.
    void RegistrarLog(const QString &ALinha, int aNivelLog = 2);
    // Whether a line of that level would be written.
    bool LogAtivo(int aNivelLog) const;
    [[noreturn]] void DispararExcecao(const EVUZoPixException &e);

protected:
    // The client-credentials token request every adapter makes with its own
    // URL, body and credentials: POST, then on 200 "access_token",
    // "expires_in" (seconds) and, when asked, "refresh_token". An empty token
    // raises "Erro de Autenticação"; another result code raises "Erro HTTP:
    // %d, Metodo: %s, URL: %s" (both EVUZoPixHttpException).
    void AutenticarComToken(const TVUZoPixRequisicaoToken &ARequisicao);
    // Stores a token obtained in any other way.
    void DefinirToken(const QString &AToken, const QDateTime &AValidade, const QString &ARefreshToken = QString());

    TVUZoQuandoAcessarEndPoint fpQuandoAcessarEndPoint;
    TVUZoQuandoReceberRespostaEndPoint fpQuandoReceberRespostaEndPoint;
    bool fpIsBacen = true;
    bool fpAutenticado = false;
    bool fpAutenticouManual = false;
    QString fpToken, fpRefreshToken;
    QDateTime fpValidadeToken;

private:
    friend class TVUZoPixCD;
    // The component is being destroyed.
    void RemoverComponente(TVUZoPixCD *ACD);
    bool Enviar(QString &Method, QString &URL);

    TVUZoPIXAPIVersion fAPIVersion = ver262;
    QString fChavePIX;
    TVUZoPSPScopes fScopes{scCobWrite, scCobRead, scPixWrite, scPixRead};
    QStringList fURLPathParams;
    TVUZoQueryParams fURLQueryParams;
    QByteArray fClientID, fClientSecret;
    QByteArray fk1, fk2;
    TVUZoPIXTipoChave fTipoChave = tchNenhuma;
    // The token a 401 refused: not taken again from OnAntesAutenticar.
    QString fTokenRecusado;
    std::unique_ptr<TVUZoPixEndPointCob> fepCob;
    std::unique_ptr<TVUZoPixEndPointCobV> fepCobV;
    std::unique_ptr<TVUZoPixEndPointPix> fepPix;
    std::unique_ptr<TVUZoPixEndPointRec> fepRec;
    std::unique_ptr<TVUZoPixEndPointSolicRec> fepSolicRec;
    std::unique_ptr<TVUZoPixEndPointLocRec> fepLocRec;
    std::unique_ptr<TVUZoPixEndPointCobR> fepCobR;
    std::unique_ptr<TVUZoPixEndPointWebhook> fepWebhook;
    std::unique_ptr<TVUZoPixEndPointWebhookRec> fepWebhookRec;
    std::unique_ptr<TVUZoPixEndPointWebhookCobR> fepWebhookCobR;
    TVUZoPixCD *fPixCD = nullptr;
    std::unique_ptr<TVUZoPixHttp> fHttpSend;
};

// Reversible keyed scrambling of credentials held in memory; its own inverse.
QByteArray PixEmbaralhar(const QByteArray &dados, const QByteArray &chave);
// A credential held scrambled: a value different from the one held is
// stored with a new key taken from the time of day ("hhnnsszzz"). True
// when the value changed.
bool PixGuardarEmbaralhado(QByteArray &dado, QByteArray &chave, const QString &valor);
QString PixLerEmbaralhado(const QByteArray &dado, const QByteArray &chave);
