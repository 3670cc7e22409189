/*
 * Client for the SmartTEF web service: payment and print orders, terminals, users and store data.
 * Each operation checks its arguments, builds a JSON body where one is needed and passes a Chamada
 * to Executa, which obtains the store token if there is none, sends the request through Envia and
 * either loads the answer or records the error. The part objects share the component's token, HTTP
 * settings and log through their owner reference. An operation returns true when the service
 * accepted it and false when it refused with an answer; bad arguments, failed authentication and
 * network failures without a usable answer are raised as exceptions.
 */
#include "tef/smarttef/VUZoTEFSmartTEFAPI.h"

#include "platform/net/NetError.h"

using pdv::net::HttpClient;
using pdv::net::HttpRequest;
using pdv::net::HttpResponse;
using pdv::net::NetError;

namespace {

// Values go out as JSON strings in the order given, and an empty one is still written, unlike with
// smartjson::texto: {"serial_pos":"123","nickname":""}.
QString Corpo(std::initializer_list<std::pair<const char *, QString>> membros)
{
    TVUZoJSONObject j = TVUZoJSONObject::object();
    for (const auto &m : membros)
        j[m.first] = m.second.toStdString();
    return smartjson::emTexto(j);
}

// The error answer of a refused call, or what the service sent when it is
// not one (an error page): its status and text.
void LeErro(TVUZoSmartTEFError &erro, int status, const QByteArray &corpo)
{
    erro.Clear();
    try {
        erro.setAsJSON(QString::fromUtf8(corpo));
    } catch (const std::exception &) {
        // The reading may have stopped halfway, so whatever it had already filled in is dropped.
        erro.Clear();
    }
    // A 502 with an HTML page becomes status 502 with the first 500 characters of the page as
    // message. With status 0 and nothing readable the error stays empty, which Executa takes as a
    // failure without an answer.
    if (erro.IsEmpty() && status != 0) {
        erro.status = status;
        erro.data().message = QString::fromUtf8(corpo).trimmed().left(500);
    }
}

// The callback holds its own shared pointer to the response, so the object stays alive until the
// loading is done. Executa calls it only for an accepted status.
template <class R>
std::function<void(const QString &)> Carrega(const std::shared_ptr<R> &r)
{
    return [r](const QString &corpo) { r->LoadJson(corpo); };
}

// Called before Executa, so a missing argument raises before a token is requested or anything is
// sent.
void Exige(TVUZoSmartTEF &owner, bool condicao, const char *nome)
{
    if (!condicao)
        owner.Levanta(QStringLiteral("Objeto %1 inválido ou não preenchido").arg(QString::fromLatin1(nome)));
}

} // namespace

// ---- Component ---------------------------------------------------------------

TVUZoSmartTEF::TVUZoSmartTEF()
{
    // A POS order answers at once; what takes time is the poll, not a call.
    m_http.connectTimeoutMs = 15000;
    m_http.totalTimeoutMs = 30000;
}

TVUZoSmartTEF::~TVUZoSmartTEF() = default;

// Created on the first call and then kept, so the order filled in on it and its last error remain
// between calls. It works through a reference to this component and must not be used after it is
// gone. The getters below follow the same pattern.
TVUZoSmartTEFOrdemPagamento &TVUZoSmartTEF::OrdemPagamento()
{
    if (!m_ordemPagamento)
        m_ordemPagamento = std::make_unique<TVUZoSmartTEFOrdemPagamento>(*this);
    return *m_ordemPagamento;
}

TVUZoSmartTEFOrdemImpressao &TVUZoSmartTEF::OrdemImpressao()
{
    if (!m_ordemImpressao)
        m_ordemImpressao = std::make_unique<TVUZoSmartTEFOrdemImpressao>(*this);
    return *m_ordemImpressao;
}

TVUZoSmartTEFTerminais &TVUZoSmartTEF::Terminais()
{
    if (!m_terminais)
        m_terminais = std::make_unique<TVUZoSmartTEFTerminais>(*this);
    return *m_terminais;
}

TVUZoSmartTEFUsuarios &TVUZoSmartTEF::Usuarios()
{
    if (!m_usuarios)
        m_usuarios = std::make_unique<TVUZoSmartTEFUsuarios>(*this);
    return *m_usuarios;
}

TVUZoSmartTEFLoja &TVUZoSmartTEF::Loja()
{
    if (!m_loja)
        m_loja = std::make_unique<TVUZoSmartTEFLoja>(*this);
    return *m_loja;
}

void TVUZoSmartTEF::Registra(const QString &linha) const
{
    // Logging is optional: without a handler the line is dropped.
    if (Log)
        Log(linha);
}

// Logs the message before throwing, so the failure is in the log even if a caller swallows the
// exception.
void TVUZoSmartTEF::Levanta(const QString &mensagem)
{
    Registra(QStringLiteral("EVUZoAPIException: ") + mensagem);
    throw EVUZoAPIException(mensagem);
}

// Sends one request and returns the answer whatever its status; judging the status is left to the
// caller.
HttpResponse TVUZoSmartTEF::Envia(const QByteArray &metodo, const QString &caminho, const QString &corpo,
                                  const QList<QByteArray> &cabecalhos)
{
    if (URLBase.trimmed().isEmpty())
        Levanta(QStringLiteral("Endereço do serviço SmartTEF não configurado"));
    HttpRequest r;
    r.method = metodo;
    QString base = URLBase.trimmed();
    // Exactly one slash ends up between base and path, whether the configured address ends in
    // none, one or several.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    r.url = base + QLatin1Char('/') + caminho;
    r.headerLines = cabecalhos;
    // The GET calls pass an empty body and so go out without body or content type.
    if (!corpo.isEmpty()) {
        r.body = corpo.toUtf8();
        r.contentType = "application/json";
    }
    // A new client for each request, built from the settings held at that moment: a changed
    // timeout applies from the next call on.
    HttpClient cliente(m_http);
    return cliente.send(r);
}

// Exchanges the integrator's credentials and the two CNPJ numbers for the store token that Executa
// sends. It reports failure by raising, not by a return value, and m_token is changed only on
// success.
void TVUZoSmartTEF::Autenticar()
{
    Registra(QStringLiteral("Autenticar"));
    const QList<QByteArray> cabecalhos = {"Authorization:Bearer " + JWTTokenIntegrador.toUtf8(),
                                          "Ocp-Apim-Subscription-Key:" + GWTokenIntegrador.toUtf8()};
    const HttpResponse resp = Envia("POST", QStringLiteral("integrator/store/get/token"),
                                    Corpo({{"cnpj", CNPJLoja}, {"cnpj_integrador", CNPJIntegrador}}), cabecalhos);
    // Only 201 counts as success here; a 200 would be raised as an error as well.
    if (resp.status != 201)
        Levanta(QStringLiteral("Erro na função %1. HTTP: %2, Metodo: %3")
                    .arg(QStringLiteral("Autenticar"))
                    .arg(resp.status)
                    .arg(QStringLiteral("POST")));
    QString token;
    try {
        // A missing member reads as empty, and an answer that is not JSON or has the wrong kind of
        // member is turned into empty below, so these cases end in the same authentication error.
        token = smartjson::lerTexto(smartjson::analisar(QString::fromUtf8(resp.body)), "jwt_token").trimmed();
    } catch (const EVUZoAPIException &) {
        token.clear();
    }
    if (token.isEmpty())
        Levanta(QStringLiteral("Erro de Autenticação"));
    m_token = token;
}

void TVUZoSmartTEF::PrepararHTTP()
{
    // Only the component's own error is cleared here, so after a call it does not show the error
    // of an earlier one.
    m_erro.Clear();
    Registra(QStringLiteral("PrepararHTTP"));
    // A token already held is reused, so authentication does not precede every call.
    if (m_token.isEmpty())
        Autenticar();
}

// Common path of the operations. True means an accepted status and a loaded answer; false means
// the service refused, with the details in m_erro and, when the call names one, in the part's own
// error.
bool TVUZoSmartTEF::Executa(const Chamada &c, const std::function<void(const QString &)> &carrega)
{
    // Must run before the headers are built, since they carry the token. It stands outside the
    // try, so a failure while authenticating reaches the caller as an exception and is not turned
    // into false.
    PrepararHTTP();
    const QList<QByteArray> cabecalhos = {
        m_token.isEmpty() ? QByteArray("Authorization:Bearer") : "Authorization:Bearer " + m_token.toUtf8(),
        "Ocp-Apim-Subscription-Key:" + GWTokenLoja.toUtf8()};
    HttpResponse resp;
    try {
        resp = Envia(c.metodo, c.caminho, c.corpo, cabecalhos);
    } catch (const NetError &e) {
        // An answer that came with the failure is the service's error.
        TVUZoSmartTEFError &erro = c.erroParte ? *c.erroParte : m_erro;
        LeErro(erro, e.httpStatus(), e.body());
        // Without a body, or with nothing to show from it, this is a plain network failure: it is
        // logged and passed on, so the caller does not mistake it for a refusal by the service.
        if (e.body().isEmpty() || erro.IsEmpty()) {
            Registra(QStringLiteral("NetError: ") + e.message());
            throw;
        }
        // The error is kept in both places, so a caller may look at the part or at the component.
        if (c.erroParte)
            m_erro = erro;
        return false;
    }
    if (c.sucesso.contains(resp.status)) {
        // Outside the try above: an exception raised while loading the answer goes to the caller,
        // even though the service has already accepted the request.
        carrega(QString::fromUtf8(resp.body));
        return true;
    }
    if (c.erroParte) {
        LeErro(*c.erroParte, resp.status, resp.body);
        m_erro = *c.erroParte;
    } else {
        LeErro(m_erro, resp.status, resp.body);
    }
    return false;
}

// Asks for the orders of a period. It belongs to no part, so it passes no error object and a
// refusal is found only in m_erro.
bool TVUZoSmartTEF::Pooling(const QDateTime &aInicio, const QDateTime &aFim, IVUZoSmartTEFPoolingResponsePtr &aResponse)
{
    // Replaced before anything can fail, so after false or an exception the caller holds a new,
    // empty response and not the one from an earlier call. The other operations with a response do
    // the same.
    aResponse = std::make_shared<IVUZoSmartTEFPoolingResponse>();
    if (!aInicio.isValid() || !aFim.isValid())
        Levanta(QStringLiteral("Parâmetro(s) %1 inválido(s) ou não preenchido(s)").arg(QStringLiteral("Inicio/Fim")));
    // The time is sent as the clock shows it, with no zone mark; lerDataHora accepts this same
    // form when reading.
    const QString formato = QStringLiteral("yyyy-MM-dd hh:mm:ss");
    return Executa({"POST", QStringLiteral("pooling/order"),
                    Corpo({{"datetimeInitial", aInicio.toString(formato)}, {"datetimeFinal", aFim.toString(formato)}}),
                    {200, 201}, nullptr},
                   Carrega(aResponse));
}

// ---- Payment orders ------------------------------------------------------------------

bool TVUZoSmartTEFOrdemPagamento::Criar(IVUZoSmartTEFOrderResponsePtr &aResponse)
{
    aResponse = std::make_shared<IVUZoSmartTEFOrderResponse>();
    Exige(m_owner, !m_solicitada.IsEmpty(), "OrdemPagamentoSolicitada");
    // Creation accepts 201 alone, while the queries also take 200. Any other status, 200 included,
    // returns false and its body is read as an error.
    return m_owner.Executa({"POST", QStringLiteral("commands/order/create"), m_solicitada.AsJSON(), {201}, &m_erro},
                           Carrega(aResponse));
}

bool TVUZoSmartTEFOrdemPagamento::Consultar(const QString &aPaymentIdentifier,
                                            IVUZoSmartTEFCardDetailsListResponsePtr &aResponse,
                                            const QString &aChargeId)
{
    aResponse = std::make_shared<IVUZoSmartTEFCardDetailsListResponse>();
    // One of the two identifiers is enough; the error message names both.
    Exige(m_owner, !aPaymentIdentifier.isEmpty() || !aChargeId.isEmpty(), "ChargeId e PaymentIdentifier");
    // The payment identifier has precedence: when both are given the charge id is not sent.
    const QString corpo = aPaymentIdentifier.isEmpty() ? Corpo({{"charge_id", aChargeId}})
                                                       : Corpo({{"payment_identifier", aPaymentIdentifier}});
    return m_owner.Executa({"POST", QStringLiteral("pooling/order/get"), corpo, {200, 201}, &m_erro},
                           Carrega(aResponse));
}

// The order is named only by its payment identifier, and the answer is read into the same response
// type as that of Criar.
bool TVUZoSmartTEFOrdemPagamento::Cancelar(const QString &aPaymentIdentifier,
                                           IVUZoSmartTEFOrderResponsePtr &aResponse)
{
    aResponse = std::make_shared<IVUZoSmartTEFOrderResponse>();
    Exige(m_owner, !aPaymentIdentifier.isEmpty(), "PaymentIdentifier");
    return m_owner.Executa({"POST", QStringLiteral("commands/order/status/cancelar"),
                            Corpo({{"payment_identifier", aPaymentIdentifier}}), {200, 201}, &m_erro},
                           Carrega(aResponse));
}

// Sends the same body as Cancelar and reads the same response type; only the path tells the two
// operations apart.
bool TVUZoSmartTEFOrdemPagamento::Estornar(const QString &aPaymentIdentifier,
                                           IVUZoSmartTEFOrderResponsePtr &aResponse)
{
    aResponse = std::make_shared<IVUZoSmartTEFOrderResponse>();
    Exige(m_owner, !aPaymentIdentifier.isEmpty(), "PaymentIdentifier");
    return m_owner.Executa({"POST", QStringLiteral("commands/order/status/estornar"),
                            Corpo({{"payment_identifier", aPaymentIdentifier}}), {200, 201}, &m_erro},
                           Carrega(aResponse));
}

// ---- Print orders ----------------------------------------------------------------------

bool TVUZoSmartTEFOrdemImpressao::Criar(IVUZoSmartTEFPrintResponsePtr &aResponse)
{
    aResponse = std::make_shared<IVUZoSmartTEFPrintResponse>();
    // A print order with nothing filled in stops here instead of reaching the service.
    Exige(m_owner, !m_solicitada.IsEmpty(), "OrdemImpressaoSolicitada");
    return m_owner.Executa({"POST", QStringLiteral("commands/print/create"), m_solicitada.AsJSON(), {201}, &m_erro},
                           Carrega(aResponse));
}

bool TVUZoSmartTEFOrdemImpressao::Consultar(const QString &aPrintIdentifier,
                                            IVUZoSmartTEFPrintDetailsResponsePtr &aResponse)
{
    aResponse = std::make_shared<IVUZoSmartTEFPrintDetailsResponse>();
    Exige(m_owner, !aPrintIdentifier.isEmpty(), "PrintIdentifier");
    return m_owner.Executa({"POST", QStringLiteral("pooling/print/get"),
                            Corpo({{"print_identifier", aPrintIdentifier}}), {200, 201}, &m_erro},
                           Carrega(aResponse));
}

// Reads its answer into the details type that Consultar uses, not into the type that Criar
// returns.
bool TVUZoSmartTEFOrdemImpressao::Cancelar(const QString &aPrintIdentifier,
                                           IVUZoSmartTEFPrintDetailsResponsePtr &aResponse)
{
    aResponse = std::make_shared<IVUZoSmartTEFPrintDetailsResponse>();
    Exige(m_owner, !aPrintIdentifier.isEmpty(), "PrintIdentifier");
    return m_owner.Executa({"POST", QStringLiteral("commands/print/status/cancelar"),
                            Corpo({{"print_identifier", aPrintIdentifier}}), {200, 201}, &m_erro},
                           Carrega(aResponse));
}

// ---- Terminals ---------------------------------------------------------------------------

bool TVUZoSmartTEFTerminais::Listar(IVUZoSmartTEFTerminalListResponsePtr &aResponse)
{
    // Nothing to check beforehand: the store is identified by the token and key in the headers,
    // and the empty body makes Envia send none.
    aResponse = std::make_shared<IVUZoSmartTEFTerminalListResponse>();
    return m_owner.Executa({"GET", QStringLiteral("manager/terminals/get"), QString(), {200, 201}, &m_erro},
                           Carrega(aResponse));
}

// No response object: the body of an accepted answer is ignored, and the caller has only the
// return value and, on refusal, the error.
bool TVUZoSmartTEFTerminais::AlterarNickname(const QString &aSerialPos, const QString &aNickname)
{
    // Checked in this order, so when both are empty the message names SerialPos.
    Exige(m_owner, !aSerialPos.isEmpty(), "SerialPos");
    Exige(m_owner, !aNickname.isEmpty(), "aNickname");
    return m_owner.Executa({"POST", QStringLiteral("manager/terminals/nickname"),
                            Corpo({{"serial_pos", aSerialPos}, {"nickname", aNickname}}), {200, 201}, &m_erro},
                           [](const QString &) {});
}

bool TVUZoSmartTEFTerminais::AlterarBloqueio(const QString &aSerialPos, bool Bloquear)
{
    Exige(m_owner, !aSerialPos.isEmpty(), "SerialPos");
    // Blocking and unblocking differ only in the path; the flag itself is not part of the body.
    return m_owner.Executa({"POST",
                            Bloquear ? QStringLiteral("manager/terminals/block") : QStringLiteral("manager/terminals/unblock"),
                            Corpo({{"serial_pos", aSerialPos}}), {200, 201}, &m_erro},
                           [](const QString &) {});
}

// ---- Users and store -------------------------------------------------------------------

bool TVUZoSmartTEFUsuarios::Listar(IVUZoSmartTEFUserListResponsePtr &aResponse)
{
    aResponse = std::make_shared<IVUZoSmartTEFUserListResponse>();
    // As with the terminals, the request has no body and the store follows from the headers.
    return m_owner.Executa({"GET", QStringLiteral("manager/users/get"), QString(), {200, 201}, &m_erro},
                           Carrega(aResponse));
}

bool TVUZoSmartTEFUsuarios::Criar(IVUZoSmartTEFUserCreateResponsePtr &aResponse)
{
    aResponse = std::make_shared<IVUZoSmartTEFUserCreateResponse>();
    // The user must be filled in on this object before the call; it is not cleared afterwards, so
    // a second call would send the same data again.
    Exige(m_owner, !m_solicitado.IsEmpty(), "UsuarioSolicitado");
    return m_owner.Executa({"POST", QStringLiteral("manager/user/create"), m_solicitado.AsJSON(), {201}, &m_erro},
                           Carrega(aResponse));
}

bool TVUZoSmartTEFLoja::ConsultarLoja(IVUZoSmartTEFStoreResponsePtr &aResponse)
{
    aResponse = std::make_shared<IVUZoSmartTEFStoreResponse>();
    return m_owner.Executa({"GET", QStringLiteral("manager/store/get"), QString(), {200, 201}, &m_erro},
                           Carrega(aResponse));
}

// Separate request from ConsultarLoja with its own list response; neither needs the other to be
// called first.
bool TVUZoSmartTEFLoja::ConsultarConfiguracao(IVUZoSmartTEFStoreSettingsListResponsePtr &aResponse)
{
    aResponse = std::make_shared<IVUZoSmartTEFStoreSettingsListResponse>();
    return m_owner.Executa({"GET", QStringLiteral("manager/store/config/get"), QString(), {200, 201}, &m_erro},
                           Carrega(aResponse));
}
