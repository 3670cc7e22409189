/*
 * Runs the request cycle of a payment provider: obtaining a token, building the URL, sending,
 * following redirects and reading errors. PrepararHTTP() authenticates and empties the request;
 * only after it may path, query and body be filled, and AcessarEndPoint() then adds the token,
 * builds the URL and goes through TransmitirHttp() and Enviar() to the client. Token requests use
 * that same client and the same parameter lists, which is why this order matters. Events along the
 * way can change the URL, method, body and answer, and a 401 makes the next cycle authenticate
 * again.
 */
#include "pix/engine/VUZoPIXPSP.h"

#include "pix/VUZoPIXUtil.h"
#include "pix/engine/VUZoPIXEndPoints.h"

#include <QRegularExpression>
#include <QUrl>

#include <utility>

using pdv::net::maskSecrets;

namespace {

QString textoCorpo(const QByteArray &corpo) { return QString::fromUtf8(corpo); }

QString linhasCabecalho(const QList<QByteArray> &linhas)
{
    QString out;
    for (const QByteArray &l : linhas)
        out += QString::fromUtf8(l) + QStringLiteral("\r\n");
    return out;
}

QString linhasCabecalho(const pdv::net::HeaderList &cabecalhos)
{
    QString out;
    for (const auto &h : cabecalhos)
        out += QString::fromUtf8(h.first) + QStringLiteral(": ") + QString::fromUtf8(h.second) + QStringLiteral("\r\n");
    return out;
}

// An invalid date shows as "0" in the log, which keeps "no validity" apart from a real time.
QString dataHoraLog(const QDateTime &v)
{
    return v.isValid() ? v.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QStringLiteral("0");
}

// Tokens never reach the log whole.
QString tokenParaLog(const QString &token)
{
    // An empty token stays empty, so the log still tells whether there was one.
    return token.isEmpty() ? QString() : QStringLiteral("***");
}

// The codes TransmitirHttp() follows; how each affects method and body is decided there.
bool ehRedirecionamento(int codigo) { return codigo == 301 || codigo == 302 || codigo == 303 || codigo == 307; }

// Scheme, host and port of a URL, for comparing origins.
QString origem(const QUrl &url)
{
    return url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
}

// A line without a colon counts as a name in full. TransmitirHttp() uses this to find the
// Authorization lines whichever way they are spaced.
QByteArray nomeDoCabecalho(const QByteArray &linha)
{
    const int colon = linha.indexOf(':');
    return (colon < 0 ? linha : linha.left(colon)).trimmed();
}

// Indexed by the value of TVUZoPSPScope, so the texts must stand in the order of that enum; a
// scope inserted in one place only would shift the names after it.
const char *const kTextosEscopo[VUZoPSPScopeCount] = {
    "cob.write", "cob.read", "cobv.write", "cobv.read", "lotecobv.write", "lotecobv.read", "pix.write", "pix.read",
    "webhook.write", "webhook.read", "payloadlocation.write", "payloadlocation.read", "rec.write", "rec.read",
    "solicrec.write", "solicrec.read", "cobr.write", "cobr.read", "webhookrec.write", "webhookrec.read",
    "webhookcobr.write", "webhookcobr.read", "payloadlocationrec.write", "payloadlocationrec.read"};

} // namespace

// XOR undoes itself, so the same call with the same key both scrambles and restores. With a 9-byte
// key, the byte at index 9 uses chave[0] again and 0x5A + 2, since 9 % 7 is 2. An empty key
// returns the data unchanged.
QByteArray PixEmbaralhar(const QByteArray &dados, const QByteArray &chave)
{
    if (chave.isEmpty())
        return dados;
    QByteArray out = dados;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(out[i] ^ chave[i % chave.size()] ^ char(0x5A + (i % 7)));
    return out;
}

// Returns true only when the value really changed. The credential setters rely on this to keep a
// valid token when the same value is set again.
bool PixGuardarEmbaralhado(QByteArray &dado, QByteArray &chave, const QString &valor)
{
    if (valor == PixLerEmbaralhado(dado, chave))
        return false;
    // Nine digits from the time of day, made anew for each change. Data and key must be replaced
    // together, or the value can no longer be read back.
    chave = QTime::currentTime().toString(QStringLiteral("hhmmsszzz")).toLatin1();
    dado = PixEmbaralhar(valor.toUtf8(), chave);
    return true;
}

QString PixLerEmbaralhado(const QByteArray &dado, const QByteArray &chave)
{
    return QString::fromUtf8(PixEmbaralhar(dado, chave));
}

// ---- query parameters

void TVUZoQueryParams::SetValue(const QString &name, const QString &value)
{
    // Replaces the first entry of that name where it stands, so the order of the parameters is
    // kept; a new name goes to the end.
    for (auto &item : fItens) {
        if (item.first == name) {
            item.second = value;
            return;
        }
    }
    fItens.append({name, value});
}

// A missing name and an empty value both give an empty text, so this cannot tell them apart.
QString TVUZoQueryParams::Value(const QString &name) const
{
    for (const auto &item : fItens)
        if (item.first == name)
            return item.second;
    return QString();
}

// Entries without a name are skipped, and an empty value still gives "name=". Names and values are
// encoded one by one, so an "&" inside a value goes out as "%26" and does not start a new
// parameter.
QString TVUZoQueryParams::AsURL() const
{
    QStringList partes;
    for (const auto &item : fItens) {
        if (item.first.isEmpty())
            continue;
        partes << QString::fromLatin1(QUrl::toPercentEncoding(item.first)) + QLatin1Char('=')
                + QString::fromLatin1(QUrl::toPercentEncoding(item.second));
    }
    return partes.join(QLatin1Char('&'));
}

// Replaces the whole list. "?a=1&b" gives a with "1" and b with an empty value. Repeated names are
// all kept, unlike with SetValue().
void TVUZoQueryParams::setAsURL(const QString &text)
{
    fItens.clear();
    QString t = text;
    if (t.startsWith(QLatin1Char('?')))
        t.remove(0, 1);
    if (t.isEmpty())
        return;
    // Splitting comes before decoding, so an encoded "%26" stays inside its value. The cut is at
    // the first "=", which makes "a=b=c" the name a with the value "b=c". A "+" is not turned into
    // a space.
    for (const QString &parte : t.split(QLatin1Char('&'))) {
        const int igual = parte.indexOf(QLatin1Char('='));
        const QString nome = igual < 0 ? parte : parte.left(igual);
        const QString valor = igual < 0 ? QString() : parte.mid(igual + 1);
        fItens.append({QUrl::fromPercentEncoding(nome.toUtf8()), QUrl::fromPercentEncoding(valor.toUtf8())});
    }
}

// ---- PSP

TVUZoPSP::TVUZoPSP() : fHttpSend(std::make_unique<TVUZoPixHttp>()) {}

// The component holds a pointer back to this object, so it has to be told before the object is
// gone.
TVUZoPSP::~TVUZoPSP()
{
    if (fPixCD)
        fPixCD->RemoverPSP(this);
}

// Keeps the two-way link between PSP and component in step. fPixCD is changed before each call to
// setPSP(), so if that calls back here with the same component, the first test ends the round
// trip.
void TVUZoPSP::setVUZoPixCD(TVUZoPixCD *ACD)
{
    if (ACD == fPixCD)
        return;
    if (TVUZoPixCD *antigo = fPixCD) {
        fPixCD = nullptr;
        if (antigo->PSP() == this)
            antigo->setPSP(nullptr);
    }
    fPixCD = ACD;
    if (ACD && ACD->PSP() != this)
        ACD->setPSP(this);
}

void TVUZoPSP::RemoverComponente(TVUZoPixCD *ACD)
{
    // Ignores a component that is not the current one, so a late notice from an old owner does not
    // break the new link.
    if (ACD == fPixCD)
        fPixCD = nullptr;
}

void TVUZoPSP::setChavePIX(const QString &v)
{
    // An unchanged key needs no second check, but an empty one still goes on to it.
    if (v == fChavePIX && !v.isEmpty())
        return;
    const TVUZoPIXTipoChave tipo = TipoDaChavePix(v);
    // Key and type are assigned only after this test, so a refused key leaves the previous pair
    // untouched.
    if (tipo == tchNenhuma)
        DispararExcecao(EVUZoPixException(QStringLiteral("Chave Inválida: %1").arg(v)));
    fChavePIX = PixTrim(v);
    fTipoChave = tipo;
}

QString TVUZoPSP::ClientID() const { return PixLerEmbaralhado(fClientID, fk1); }

void TVUZoPSP::setClientID(const QString &v)
{
    // A new id makes the present token out of date: clearing the flag makes the next
    // PrepararHTTP() authenticate with the new credentials.
    if (PixGuardarEmbaralhado(fClientID, fk1, v))
        fpAutenticado = false;
}

QString TVUZoPSP::ClientSecret() const { return PixLerEmbaralhado(fClientSecret, fk2); }

void TVUZoPSP::setClientSecret(const QString &v)
{
    if (PixGuardarEmbaralhado(fClientSecret, fk2, v))
        fpAutenticado = false;
}

// ---- endpoints

#define PIX_ENDPOINT(getter, membro, classe) \
    classe &TVUZoPSP::getter() \
    { \
        if (!membro) \
            membro = std::make_unique<classe>(this); \
        return *membro; \
    }
// Each endpoint is created the first time its getter is called and then kept. Until then its
// pointer is null, which Clear() allows for. A new endpoint needs a line here and an entry in the
// list in Clear().
PIX_ENDPOINT(epCob, fepCob, TVUZoPixEndPointCob)
PIX_ENDPOINT(epCobV, fepCobV, TVUZoPixEndPointCobV)
PIX_ENDPOINT(epPix, fepPix, TVUZoPixEndPointPix)
PIX_ENDPOINT(epRec, fepRec, TVUZoPixEndPointRec)
PIX_ENDPOINT(epSolicRec, fepSolicRec, TVUZoPixEndPointSolicRec)
PIX_ENDPOINT(epLocRec, fepLocRec, TVUZoPixEndPointLocRec)
PIX_ENDPOINT(epCobR, fepCobR, TVUZoPixEndPointCobR)
PIX_ENDPOINT(epWebhook, fepWebhook, TVUZoPixEndPointWebhook)
PIX_ENDPOINT(epWebhookRec, fepWebhookRec, TVUZoPixEndPointWebhookRec)
PIX_ENDPOINT(epWebhookCobR, fepWebhookCobR, TVUZoPixEndPointWebhookCobR)
#undef PIX_ENDPOINT

// ---- log and failures

bool TVUZoPSP::LogAtivo(int aNivelLog) const
{
    // Without a component there is nowhere to log, so the answer is false at any level.
    return fPixCD && fPixCD->NivelLog() >= aNivelLog;
}

void TVUZoPSP::RegistrarLog(const QString &ALinha, int aNivelLog)
{
    // The level is tested before the masking, but the caller has already built the text; that is
    // why whole bodies are guarded with LogAtivo() at several call sites.
    if (LogAtivo(aNivelLog))
        fPixCD->RegistrarLog(maskSecrets(ALinha), aNivelLog);
}

void TVUZoPSP::DispararExcecao(const EVUZoPixException &e)
{
    // The component hears of the failure first, and the exception is then thrown from here.
    if (fPixCD)
        fPixCD->DispararExcecao(e);
    // A plain "throw e" would copy just the base part, and handlers for the derived types would
    // miss it. Each derived type therefore has its own test; a new one needs another.
    if (const auto *http = dynamic_cast<const EVUZoPixHttpException *>(&e))
        throw *http;
    if (const auto *psp = dynamic_cast<const EVUZoPSPException *>(&e))
        throw *psp;
    throw e;
}

// ---- token cycle

void TVUZoPSP::Autenticar() { fpAutenticado = true; }

// A token without a valid expiry date is not renewed by time; a refusal by the provider is what
// ends it. With a validity of 10:00:00 the token is still used at exactly that moment and renewed
// after it.
void TVUZoPSP::VerificarValidadeToken()
{
    if (fpValidadeToken.isValid() && QDateTime::currentDateTime() > fpValidadeToken) {
        RegistrarLog(QStringLiteral("RenovarToken"), 3);
        RenovarToken();
    }
}

void TVUZoPSP::RenovarToken()
{
    // The application's handler takes the place of our own token request. The present refresh
    // token is passed along so that DefinirToken() does not wipe it.
    if (OnPrecisaAutenticar) {
        QString token;
        QDateTime validade;
        OnPrecisaAutenticar(token, validade);
        DefinirToken(token, validade, fpRefreshToken);
    } else {
        Autenticar();
    }
    if (OnDepoisAutenticar)
        OnDepoisAutenticar(fpToken, fpValidadeToken);
}

// Tries three things in order: a token offered by the application, a renewal if that gave none,
// and last the expiry date.
void TVUZoPSP::VerificarAutenticacao()
{
    if (!fpAutenticado && OnAntesAutenticar) {
        QString token;
        QDateTime validade;
        OnAntesAutenticar(token, validade);
        // A token the provider has just refused is not taken again: the
        // application's copy is as stale as ours.
        if (!token.isEmpty() && validade.isValid() && token != fTokenRecusado) {
            // Set directly and not through DefinirToken(), which would mark the login as not
            // manual and drop the refresh token.
            fpToken = token;
            fpValidadeToken = validade;
            fpAutenticado = true;
            fpAutenticouManual = true;
            RegistrarLog(QStringLiteral("Efetuada autenticação manual\r\n - Token: %1\r\n - Validade: %2")
                             .arg(tokenParaLog(token), dataHoraLog(validade)),
                         2);
        }
    }
    if (!fpAutenticado) {
        RegistrarLog(QStringLiteral("Autenticar"), 3);
        // The same steps as a renewal: the application's or our own token
        // request, then the application hears of the new token.
        RenovarToken();
    }
    // Also catches a token just taken from the application whose date has already passed: it is
    // renewed before the request goes out.
    VerificarValidadeToken();
}

// Fetches a token for the caller's own use and then forgets it here, so the next request of this
// PSP authenticates afresh. Autenticar() is called directly, so the authentication events do not
// fire from here.
bool TVUZoPSP::GerarToken(QString &aToken, QDateTime &aValidadeToken)
{
    RegistrarLog(QStringLiteral("GerarToken"), 2);
    Autenticar();
    // Copied out before the fields are emptied below.
    aToken = fpToken;
    aValidadeToken = fpValidadeToken;
    // This also empties the endpoints already created, including request bodies the caller had
    // filled.
    Clear();
    fpToken.clear();
    fpRefreshToken.clear();
    fpValidadeToken = QDateTime();
    fpAutenticado = false;
    RegistrarLog(QStringLiteral("\r\nToken: %1\r\nValidade: %2").arg(tokenParaLog(aToken), dataHoraLog(aValidadeToken)), 3);
    return !aToken.isEmpty();
}

// Single point for taking over a token from a request or a renewal. An empty token leaves the PSP
// unauthenticated, and the refused token is forgotten only when a real one takes its place.
void TVUZoPSP::DefinirToken(const QString &AToken, const QDateTime &AValidade, const QString &ARefreshToken)
{
    fpToken = AToken;
    fpValidadeToken = AValidade;
    fpRefreshToken = ARefreshToken;
    fpAutenticado = !AToken.isEmpty();
    fpAutenticouManual = false;
    if (!AToken.isEmpty())
        fTokenRecusado.clear();
}

// Sends the token request on the shared client, emptying it first. Its answer and headers stay
// there, so PrepararHTTP() cleans up again before the real request.
void TVUZoPSP::AutenticarComToken(const TVUZoPixRequisicaoToken &ARequisicao)
{
    LimparHTTP();
    TVUZoPixHttp &http = Http();
    http.Document = ARequisicao.Corpo;
    http.MimeType = ARequisicao.TipoConteudo;
    http.Headers = ARequisicao.Cabecalhos;
    // Http leaves the credentials to the client's own user and password fields, while
    // CabecalhoBasic writes the header line itself. With Nenhuma, any credentials must already be
    // in the body, headers or URL of the request.
    switch (ARequisicao.credenciais) {
    case TVUZoPixRequisicaoToken::Credenciais::Http:
        http.UserName = ClientID();
        http.Password = ClientSecret();
        break;
    case TVUZoPixRequisicaoToken::Credenciais::CabecalhoBasic:
        http.Headers.append("Authorization: Basic " + (ClientID() + u':' + ClientSecret()).toUtf8().toBase64());
        break;
    case TVUZoPixRequisicaoToken::Credenciais::Nenhuma:
        break;
    }
    int codigo = 0;
    QByteArray resposta;
    TransmitirHttp(QStringLiteral("POST"), ARequisicao.URL, codigo, resposta);
    // Redirects have been followed by now, so any code other than 200 is final, including 0 when
    // no answer came.
    if (codigo != 200) {
        QString mensagem = QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3").arg(codigo).arg(QStringLiteral("POST"), ARequisicao.URL);
        // Without an answer the reason is all the user has to go on.
        if (!http.LastError.isEmpty())
            mensagem += QLatin1Char('\n') + http.LastError;
        DispararExcecao(EVUZoPixHttpException(mensagem));
    }
    QString token, refresh;
    qint64 segundos = 0;
    try {
        const TVUZoJSON j = pixjson::parseObject(textoCorpo(resposta));
        token = pixjson::getString(j, "access_token").trimmed();
        segundos = pixjson::getInt(j, "expires_in");
        refresh = pixjson::getString(j, "refresh_token");
    } catch (const EVUZoPixException &) {
        // A later field may fail after the token was read; emptying it sends an unreadable answer
        // down the same path as one without a token.
        token.clear();
    }
    if (token.isEmpty())
        DispararExcecao(EVUZoPixHttpException(QStringLiteral("Erro de Autenticação")));
    // The validity counts from the local clock on arrival: 3600 seconds received at 10:00 expire
    // at 11:00. The refresh token is dropped unless the request asked to keep it.
    DefinirToken(token, QDateTime::currentDateTime().addSecs(segundos),
                 ARequisicao.GuardarRefreshToken ? refresh : QString());
}

// Empties request, answer and endpoints but leaves the token alone, so no new authentication
// follows from it.
void TVUZoPSP::Clear()
{
    Http().Clear();
    fURLQueryParams.Clear();
    for (TVUZoPixEndPoint *ep : std::initializer_list<TVUZoPixEndPoint *>{
             fepCob.get(), fepCobV.get(), fepPix.get(), fepRec.get(), fepSolicRec.get(), fepLocRec.get(), fepCobR.get(),
             fepWebhook.get(), fepWebhookRec.get(), fepWebhookCobR.get()})
        if (ep)
            ep->Clear();
}

// ---- request cycle

QString TVUZoPSP::ObterURLAmbiente(TVUZoPixCDAmbiente)
{
    // There is no address to fall back on, so a concrete provider must supply this method. No
    // return follows, because DispararExcecao() does not come back.
    DispararExcecao(EVUZoPixHttpException(
        QStringLiteral("Método %1 não implementado na Classe %2").arg(QStringLiteral("ObterURLAmbiente"), ClassName())));
}

// Runs on each send, redirects included, so a change of proxy or time-out on the component applies
// from the next send on.
void TVUZoPSP::ConfigurarHTTP()
{
    RegistrarLog(QStringLiteral("ConfigurarHTTP"), 3);
    ConfigurarProxy();
    ConfigurarTimeOut();
}

void TVUZoPSP::ConfigurarProxy()
{
    RegistrarLog(QStringLiteral("ConfigurarProxy"), 4);
    if (!fPixCD)
        return;
    pdv::net::ProxySettings &p = Http().Settings().proxy;
    p.host = fPixCD->Proxy().Host;
    // A blank or non-numeric port becomes 0.
    p.port = fPixCD->Proxy().Port.trimmed().toInt();
    p.user = fPixCD->Proxy().User;
    p.password = fPixCD->Proxy().Pass;
}

void TVUZoPSP::ConfigurarTimeOut()
{
    RegistrarLog(QStringLiteral("ConfigurarTimeOut"), 4);
    // Zero means "not set" and leaves the client's present limits as they are.
    if (!fPixCD || fPixCD->TimeOut() == 0)
        return;
    // The time-out bounds each wait (connecting, silence while sending or
    // receiving), not the whole exchange.
    pdv::net::HttpSettings &s = Http().Settings();
    s.connectTimeoutMs = fPixCD->TimeOut();
    s.idleTimeoutMs = fPixCD->TimeOut();
    s.totalTimeoutMs = 0;
}

void TVUZoPSP::ConfigurarHeaders(const QString &Method, const QString &AURL)
{
    RegistrarLog(QStringLiteral("ConfigurarHeaders( %1, %2 )").arg(Method, AURL), 3);
    // Only what the client can decode is offered.
    Http().Headers.append("Accept-Encoding: gzip, deflate");
}

void TVUZoPSP::ConfigurarAutenticacao(const QString &Method, const QString &EndPoint)
{
    RegistrarLog(QStringLiteral("ConfigurarAutenticacao( %1, %2 )").arg(Method, EndPoint), 3);
    // Without a token no header is added, so a provider that authenticates otherwise sends no
    // empty Bearer.
    if (!fpToken.isEmpty())
        Http().Headers.prepend("Authorization:Bearer " + fpToken.toUtf8());
}

// This and the next method do nothing by default. CalcularURLEndPoint() calls both before it reads
// the path and query lists, so changes made to those lists in them still reach the URL.
void TVUZoPSP::AjustarParametrosCaminho(const QString &, const QString &) {}
void TVUZoPSP::AjustarParametrosConsulta(const QString &, const QString &) {}
void TVUZoPSP::AjustarCorpo(const QString &, const QString &, QByteArray &) {}

// Empties the client and both parameter lists, so nothing may be filled in before this call.
void TVUZoPSP::LimparHTTP()
{
    RegistrarLog(QStringLiteral("LimparHTTP"), 3);
    Http().Clear();
    fURLPathParams.clear();
    fURLQueryParams.Clear();
}

void TVUZoPSP::PrepararHTTP()
{
    RegistrarLog(QStringLiteral("PrepararHTTP"), 3);
    if (!fPixCD)
        DispararExcecao(EVUZoPixException(QStringLiteral("Componente VUZoPSP não atribuido")));
    // Must come before LimparHTTP(): authenticating may send a request of its own through the same
    // client, and its body and headers would otherwise go out with the next one.
    VerificarAutenticacao();
    LimparHTTP();
}

// Returns whether an answer came, not whether the provider accepted the request; ResultCode tells
// the latter. The URL is built after the token header is in place, and the two events surround the
// transmission.
bool TVUZoPSP::AcessarEndPoint(const QString &Method, const QString &EndPoint, int &ResultCode, QByteArray &RespostaHttp)
{
    RegistrarLog(QStringLiteral("AcessarEndPoint( %1, %2 )").arg(Method, EndPoint), 2);
    ConfigurarAutenticacao(Method, EndPoint);
    QString url = CalcularURLEndPoint(Method, EndPoint);
    QString metodo = Method;
    if (fpQuandoAcessarEndPoint) {
        const QString urlAntes = url, metodoAntes = metodo;
        // Kept because the handler gets no body argument but can change Http().Document; the
        // comparison afterwards brings such a change into the log.
        const QByteArray corpoAntes = Http().Document;
        RegistrarLog(QStringLiteral("  QuandoAcessarEndPoint"), 3);
        fpQuandoAcessarEndPoint(EndPoint, url, metodo);
        if (url != urlAntes)
            RegistrarLog(QStringLiteral("  URL modificada: %1 -> %2").arg(urlAntes, url), 3);
        if (metodo != metodoAntes)
            RegistrarLog(QStringLiteral("  Method modificado: %1 -> %2").arg(metodoAntes, metodo), 3);
        if (Http().Document != corpoAntes)
            RegistrarLog(QStringLiteral("  Body Modificado:\r\n") + textoCorpo(Http().Document), 3);
    }
    const bool ok = TransmitirHttp(metodo, url, ResultCode, RespostaHttp);
    if (fpQuandoReceberRespostaEndPoint) {
        const int codigoAntes = ResultCode;
        const QByteArray respostaAntes = RespostaHttp;
        RegistrarLog(QStringLiteral("  QuandoReceberRespostaEndPoint"), 3);
        // The handler may replace code and body, and the caller then sees the replaced ones.
        fpQuandoReceberRespostaEndPoint(EndPoint, url, metodo, ResultCode, RespostaHttp);
        if (ResultCode != codigoAntes)
            RegistrarLog(QStringLiteral("  ResultCode modificado: %1 -> %2").arg(codigoAntes).arg(ResultCode), 3);
        if (RespostaHttp != respostaAntes) {
            RegistrarLog(QStringLiteral("  RespostaHTTP Modificada:\r\n") + textoCorpo(RespostaHttp), 3);
            RegistrarLog(QStringLiteral("  RespostaHTTP antes:\r\n") + textoCorpo(respostaAntes), 4);
        }
    }
    RegistrarLog(QStringLiteral("  ResultCode:") + QString::number(ResultCode), 2);
    if (LogAtivo(3))
        RegistrarLog(QStringLiteral("  RespostaHttp: ") + textoCorpo(RespostaHttp), 3);
    return ok;
}

QString TVUZoPSP::CalcularURLEndPoint(const QString &Method, const QString &EndPoint)
{
    RegistrarLog(QStringLiteral("CalcularURLEndPoint( %1, %2 )").arg(Method, EndPoint), 4);
    const QString caminho = TraduzirEndPoint(Method, EndPoint);
    // Without a component the test environment is taken, so production is reached only by an
    // explicit setting.
    QString url = ObterURLAmbiente(fPixCD ? fPixCD->Ambiente() : ambTeste);
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    url += caminho;
    AjustarParametrosCaminho(Method, EndPoint);
    AjustarParametrosConsulta(Method, EndPoint);
    // Each segment is a copy, so trimming its trailing slashes does not alter the list. A slash
    // inside a segment is encoded as "%2F" and does not split it in two.
    for (QString parametro : std::as_const(fURLPathParams)) {
        while (parametro.endsWith(QLatin1Char('/')))
            parametro.chop(1);
        if (!url.endsWith(QLatin1Char('/')))
            url += QLatin1Char('/');
        url += QString::fromLatin1(QUrl::toPercentEncoding(parametro));
    }
    const QString consulta = fURLQueryParams.AsURL();
    if (!consulta.isEmpty())
        url += QLatin1Char('?') + consulta;
    RegistrarLog(QStringLiteral("  URL: ") + url, 4);
    return url;
}

QString TVUZoPSP::TraduzirEndPoint(const QString &, const QString &EndPoint) { return EndPoint.trimmed(); }

QString TVUZoPSP::EscopoComoTexto(TVUZoPSPScope AScope)
{
    // A value outside the table gives an empty text instead of reading past its end.
    return AScope >= 0 && AScope < VUZoPSPScopeCount ? QString::fromLatin1(kTextosEscopo[AScope]) : QString();
}

// Joins the active scopes with spaces, as OAuth expects, for example "cob.write cob.read". The
// order is that of the enum, not that in which they were added.
QString TVUZoPSP::EscoposComoTexto()
{
    QStringList textos;
    for (int s = 0; s < VUZoPSPScopeCount; ++s)
        if (fScopes.Contains(TVUZoPSPScope(s)))
            textos << EscopoComoTexto(TVUZoPSPScope(s));
    return textos.join(QLatin1Char(' '));
}

// One single send. Method and URL are references because the event may change them, and
// TransmitirHttp() needs the real ones to resolve a redirect.
bool TVUZoPSP::Enviar(QString &Method, QString &URL)
{
    ConfigurarHTTP();
    // This appends to the header list, so a repeated send has to start from the list as it was
    // before; TransmitirHttp() restores its copy for that reason.
    ConfigurarHeaders(Method, URL);
    TVUZoPixHttp &http = Http();
    if (QuandoTransmitirHttp) {
        QString url = URL, metodo = Method;
        RegistrarLog(QStringLiteral("  QuandoTransmitirHttp"), 3);
        QuandoTransmitirHttp(url, metodo, http.Headers, http.Document);
        if (url != URL) {
            RegistrarLog(QStringLiteral("  URL modificada: %1 -> %2").arg(URL, url), 3);
            URL = url;
        }
        if (metodo != Method) {
            RegistrarLog(QStringLiteral("  Method modificado: %1 -> %2").arg(Method, metodo), 3);
            Method = metodo;
        }
    }
    // Logged after the event, so the log shows the headers and body that are really sent.
    if (LogAtivo(3)) {
        RegistrarLog(QStringLiteral("  Req.Headers:\r\n") + linhasCabecalho(http.Headers), 3);
        RegistrarLog(QStringLiteral("  Req.Body:\r\n") + textoCorpo(http.Document), 3);
    }
    if (LogAtivo(4)) {
        // Only whether material is there, never the material itself.
        const TVUZoPixHttpTLS &tls = http.TLS;
        auto tam = [](const QByteArray &b) { return b.isEmpty() ? QString() : QStringLiteral("(%1 bytes)").arg(b.size()); };
        RegistrarLog(QStringLiteral("Http.Sock.SSL.PFX: ") + tam(tls.PFX), 4);
        RegistrarLog(QStringLiteral("Http.Sock.SSL.PrivateKey: ") + tam(tls.PrivateKey), 4);
        RegistrarLog(QStringLiteral("Http.Sock.SSL.Certificate: ") + tam(tls.Certificate), 4);
        RegistrarLog(QStringLiteral("Http.Sock.SSL.PFXFile: ") + tls.PFXFile, 4);
        RegistrarLog(QStringLiteral("Http.Sock.SSL.PrivateKeyFile: ") + tls.PrivateKeyFile, 4);
        RegistrarLog(QStringLiteral("Http.Sock.SSL.CertificateFile: ") + tls.CertificateFile, 4);
    }
    const bool ok = http.HTTPMethod(Method, URL);
    RegistrarLog(QStringLiteral("  ResultCode: %1 - %2").arg(http.ResultCode).arg(http.ResultString), 2);
    if (LogAtivo(4)) {
        RegistrarLog(QStringLiteral("  Sock.LastError: ") + http.LastError, 4);
        RegistrarLog(QStringLiteral("  Resp.Headers:\r\n") + linhasCabecalho(http.RespHeaders), 4);
    }
    return ok;
}

bool TVUZoPSP::TransmitirHttp(const QString &AMethod, const QString &AURL, int &ResultCode, QByteArray &RespostaHttp)
{
    if (!fPixCD)
        DispararExcecao(EVUZoPixException(QStringLiteral("Componente VUZoPSP não atribuido")));
    RegistrarLog(QStringLiteral("TransmitirHttp( %1, %2 )").arg(AMethod, AURL), 2);
    TVUZoPixHttp &http = Http();
    // Taken before the first send, so it holds neither the headers added by Enviar() nor those of
    // the event; both are added again for each redirect.
    const QList<QByteArray> cabecalhos = http.Headers;
    const QByteArray corpo = http.Document, tipo = http.MimeType;
    const QString usuario = http.UserName, senha = http.Password;

    QString metodo = AMethod, url = AURL;
    // Once false it stays false: a chain that leaves the origin and later returns to it does not
    // get the credentials back.
    bool credenciais = true;
    bool ok = Enviar(metodo, url);
    int redirecionamentos = 0;
    // The counter runs from 0 to 10, so up to eleven redirects are followed after the first send.
    // When the limit is reached, the last redirect answer is handed back as it is.
    while (ok && redirecionamentos <= 10 && ehRedirecionamento(http.ResultCode)) {
        // Copied because http.Clear() below resets the result before the new method is chosen.
        const int codigo = http.ResultCode;
        QString local = QString::fromUtf8(http.RespHeader("Location"));
        // Drops anything after a ";". Without one, indexOf() gives -1 and left(-1) returns the
        // whole text.
        local = local.left(local.indexOf(QLatin1Char(';'))).trimmed();
        // A redirect that names no target cannot be followed, so it becomes the final answer.
        if (local.isEmpty())
            break;
        const QUrl atual(url);
        QString nova;
        static const QRegularExpression absoluta(QStringLiteral("^(https?|ftp)://"), QRegularExpression::CaseInsensitiveOption);
        if (absoluta.match(local).hasMatch())
            nova = local;
        else if (local.startsWith(QStringLiteral("//")))
            nova = atual.scheme() + QLatin1Char(':') + local;
        else if (local.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
            nova = atual.scheme() + QStringLiteral("://") + local;
        else
            nova = url.left(url.lastIndexOf(QLatin1Char('/')) + 1) + local;
        const QUrl destino(nova);
        // Never from an encrypted connection to a plain one.
        if (atual.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            && destino.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            RegistrarLog(QStringLiteral("  Redirect recusado (sem criptografia): ") + nova, 2);
            break;
        }
        // The bearer token and the credentials go only to the origin they
        // were made for.
        if (origem(destino) != origem(atual))
            credenciais = false;
        ++redirecionamentos;
        RegistrarLog(QStringLiteral("  Redirect: %1").arg(redirecionamentos), 3);
        RegistrarLog(QStringLiteral("  URL: ") + nova, 3);
        http.Clear();
        http.Headers = cabecalhos;
        if (!credenciais) {
            // The user and password fields are already empty after Clear(), so removing the
            // Authorization lines takes out what is left of the login in the copied headers.
            http.Headers.removeIf([](const QByteArray &l) {
                return nomeDoCabecalho(l).compare("Authorization", Qt::CaseInsensitive) == 0;
            });
        } else {
            http.UserName = usuario;
            http.Password = senha;
        }
        // 303 turns any method into GET, 301 and 302 do so just for POST, and 307 repeats the
        // request. A PATCH answered with 302 thus goes out again as PATCH, with its body and
        // content type.
        if (codigo == 303 || ((codigo == 301 || codigo == 302) && metodo.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0)) {
            // The new request is a GET: it carries no body.
            metodo = QStringLiteral("GET");
        } else {
            http.Document = corpo;
            http.MimeType = tipo;
        }
        url = nova;
        ok = Enviar(metodo, url);
    }

    ResultCode = http.ResultCode;
    RespostaHttp = http.RespBody;
    const QByteArray codificacao = http.RespHeader("Content-Encoding").toLower();
    // Just a note for the log: the client has already decoded the body.
    if (ok && (codificacao.contains("gzip") || codificacao.contains("deflate")))
        RegistrarLog(QStringLiteral("    Decompress Content"), 3);
    if (LogAtivo(3))
        RegistrarLog(QStringLiteral("Resp.Body:\r\n") + textoCorpo(RespostaHttp), 3);

    if (QuandoReceberRespostaHttp) {
        const int codigoAntes = ResultCode;
        const QByteArray respostaAntes = RespostaHttp;
        RegistrarLog(QStringLiteral("  QuandoReceberRespostaHttp"), 3);
        // Receives the URL and method of the last hop. Changes to code and body affect what is
        // returned, but not the client's own fields, which PreencherProblemaHttp() reads later.
        QuandoReceberRespostaHttp(url, metodo, http.RespHeaders, ResultCode, RespostaHttp);
        if (ResultCode != codigoAntes)
            RegistrarLog(QStringLiteral("  ResultCode modificado: %1 -> %2").arg(codigoAntes).arg(ResultCode), 3);
        if (RespostaHttp != respostaAntes) {
            RegistrarLog(QStringLiteral("  RespostaHttp Modificada:\r\n") + textoCorpo(RespostaHttp), 3);
            RegistrarLog(QStringLiteral("  RespostaHttp antes:\r\n") + textoCorpo(respostaAntes), 4);
        }
    }
    return ok;
}

void TVUZoPSP::TratarRetornoComErro(int ResultCode, const QByteArray &RespostaHttp, TVUZoPIXProblema &Problema)
{
    RegistrarLog(QStringLiteral("TratarRetornoComErro( %1 )").arg(ResultCode), 3);
    // The refused token is remembered so that VerificarAutenticacao() does not accept the same one
    // from the application again. Nothing is resent here; the next request authenticates.
    if (ResultCode == 401) {
        fpAutenticado = false;
        fTokenRecusado = fpToken;
    }
    Problema.Clear();
    if (!RespostaHttp.trimmed().isEmpty()) {
        try {
            Problema.setAsJSON(textoCorpo(RespostaHttp));
        } catch (const std::exception &) {
            // Not a problem record: what the HTTP result says fills it below.
            Problema.Clear();
        }
        // A JSON answer may lack the expected fields, so a missing detail is taken as a sign to
        // complete the record from the HTTP result.
        if (Problema.detail.isEmpty())
            PreencherProblemaHttp(Problema);
    } else {
        PreencherProblemaHttp(Problema);
    }
}

// Fills only what is still empty, so fields the provider did send are kept. For a plain text
// answer with 502, status becomes 502, title the reason phrase and detail the text itself.
void TVUZoPSP::PreencherProblemaHttp(TVUZoPIXProblema &Problema)
{
    const TVUZoPixHttp &http = Http();
    if (Problema.status == 0)
        Problema.status = http.ResultCode;
    if (Problema.title.isEmpty())
        Problema.title = http.ResultString;
    if (Problema.detail.isEmpty())
        Problema.detail = textoCorpo(http.RespBody);
}
