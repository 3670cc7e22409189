/*
 * Plays a card-terminal payment service over a local test server: it issues store tokens, takes
 * orders, reports their status when polled, and cancels or refunds them. The constructor copies
 * the options and registers the routes; each route then works on one Impl, whose lists and pending
 * answers are shared with the test's own calls under a mutex. A client first obtains a token,
 * creates an order with it, then polls, and each poll may move the order one step along its script
 * of statuses. The test steers this by setting the script for coming orders or by planting answers
 * that are used once.
 */
#include "tests/support/smarttef/LoopbackSmartTef.h"

#include <QDateTime>

#include <mutex>
#include <utility>
#include <nlohmann/json.hpp>
#include <optional>

namespace pdv::testsmarttef {

using pdv::testnet::CannedResponse;
using pdv::testnet::RecordedRequest;
using pdv::testnet::TestHttpServer;
using json = nlohmann::ordered_json;

namespace {

struct Ordem {
    json corpo;            // as created
    QString id;
    // The last entry is never removed, so the order rests on it: {"PDT","CNC"} gives PDT, then CNC
    // on the second query and on later ones. Empty leaves the status as it is.
    QStringList roteiro;   // statuses still to come, one per query
    QString status = QStringLiteral("PDT");
    QDateTime criada;
};

// The status goes out twice, in the JSON body and as the HTTP status.
CannedResponse Erro(int status, const QString &mensagem, const QByteArray &caminho)
{
    json j = {{"status", status},
              {"data", {{"message", mensagem.toStdString()}, {"path", caminho.toStdString()}}}};
    return CannedResponse::json(QByteArray::fromStdString(j.dump()), status);
}

// Malformed JSON and valid JSON that is not an object both become an empty object. Callers rely on
// this: value() throws on anything but an object, while here missing fields just take their
// defaults.
json Objeto(const QByteArray &corpo)
{
    try {
        const json j = json::parse(corpo.toStdString());
        return j.is_object() ? j : json::object();
    } catch (const std::exception &) {
        return json::object();
    }
}

// A missing field and one that is not a string both read as empty text, so a numeric charge_id
// counts as none.
QString Texto(const json &j, const char *nome)
{
    const auto it = j.find(nome);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

struct LoopbackSmartTef::Impl {
    Opcoes o;
    TestHttpServer servidor{TestHttpServer::Options{true, false, false}};
    // Guards the fields below, which the route handlers and the test's calls both use. It is not
    // recursive: Loja and Registro run with it already held and must not lock it.
    mutable std::mutex m;
    // Copied into each order at creation, so a change affects only orders created afterwards.
    QStringList roteiro;
    QList<Ordem> ordens;
    QStringList tokens, canceladas;
    // One-shot answers. The request that uses one empties it; a request refused with 401 leaves it
    // in place.
    std::optional<CannedResponse> respostaCriacao, respostaConsulta;
    QString statusProximaConsulta;
    int atrasoConsulta = 0;
    // Shared by created and planted orders, so their numbers never coincide: OLD-0001 is followed
    // by PAY-0002.
    int sequencia = 0;

    // Needs both a token issued here and the store's subscription key. mid(7) skips "Bearer ",
    // leaving the bare token to look up.
    bool Loja(const RecordedRequest &r) const
    {
        const QByteArray auth = r.header("Authorization");
        return auth.startsWith("Bearer ") && tokens.contains(QString::fromUtf8(auth.mid(7))) &&
               r.header("Ocp-Apim-Subscription-Key") == o.chaveLoja.toUtf8();
    }

    json Registro(const Ordem &x) const
    {
        json j = {{"payment_identifier", x.id.toStdString()},
                  {"cnpj", "12345678000195"},
                  {"value", x.corpo.value("value", 0.0)},
                  {"payment_status", x.status.toStdString()},
                  {"charge_id", Texto(x.corpo, "charge_id").toStdString()},
                  {"has_details", true},
                  {"create_at", (x.criada.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz")) + QLatin1Char('Z')).toStdString()}};
        if (x.corpo.contains("payment_type"))
            j["payment_type"] = x.corpo["payment_type"];
        // Card details appear only while the order is CNC. They derive from the last four
        // characters of the id: PAY-0001 gives A0001 and NSU0001.
        if (x.status == QLatin1String("CNC")) {
            j["payment_value"] = x.corpo.value("value", 0.0);
            j["autorization_code"] = "A" + x.id.right(4).toStdString();
            j["card_brand"] = "VISA";
            j["nsu_host"] = "NSU" + x.id.right(4).toStdString();
            j["acquirer"] = "REDE TESTE";
        }
        return j;
    }

    void Instala()
    {
        servidor.on("POST", "/integrator/store/get/token", [this](const RecordedRequest &r) {
            std::lock_guard<std::mutex> g(m);
            if (r.header("Authorization") != "Bearer " + o.jwtIntegrador.toUtf8() ||
                r.header("Ocp-Apim-Subscription-Key") != o.chaveIntegrador.toUtf8())
                return Erro(401, QStringLiteral("Acesso negado"), r.path);
            // Tokens are never removed from the list, so its size plus one is always a fresh
            // number and earlier tokens stay valid.
            const QString token = QStringLiteral("token-loja-%1").arg(tokens.size() + 1);
            tokens << token;
            return CannedResponse::json(QByteArray::fromStdString(json{{"jwt_token", token.toStdString()}}.dump()), 201);
        });
        servidor.on("POST", "/commands/order/create", [this](const RecordedRequest &r) {
            std::lock_guard<std::mutex> g(m);
            if (!Loja(r))
                return Erro(401, QStringLiteral("Token inválido"), r.path);
            // Returns before an order is stored, so a later query finds nothing for this charge.
            if (respostaCriacao) {
                const CannedResponse c = *respostaCriacao;
                respostaCriacao.reset();
                return c;
            }
            Ordem x;
            x.corpo = Objeto(r.body);
            x.id = QStringLiteral("PAY-%1").arg(++sequencia, 4, 10, QLatin1Char('0'));
            x.roteiro = roteiro;
            // The added seconds keep creation times apart and in order even for orders created in
            // the same instant: the first is one second ahead, the second two.
            x.criada = QDateTime::currentDateTime().addSecs(sequencia);
            ordens << x;
            // Creation reports PDT whatever the script says; its first status is taken by the
            // first query.
            const json j = {{"payment_identifier", x.id.toStdString()},
                            {"payment_status", "PDT"},
                            {"order_type", x.corpo.value("order_type", "")},
                            {"charge_id", Texto(x.corpo, "charge_id").toStdString()}};
            return CannedResponse::json(QByteArray::fromStdString(j.dump()), 201);
        });
        servidor.on("POST", "/pooling/order/get", [this](const RecordedRequest &r) {
            std::lock_guard<std::mutex> g(m);
            if (!Loja(r))
                return Erro(401, QStringLiteral("Token inválido"), r.path);
            // A planted answer returns before the orders are touched: scripts do not advance, and
            // a status or delay set by proximaConsulta waits for the next query.
            if (respostaConsulta) {
                const CannedResponse c = *respostaConsulta;
                respostaConsulta.reset();
                return c;
            }
            const json corpo = Objeto(r.body);
            const QString id = Texto(corpo, "payment_identifier"), carga = Texto(corpo, "charge_id");
            json lista = json::array();
            // By reference, since the query itself changes the orders it reports.
            for (Ordem &x : ordens) {
                // The identifier decides when given; otherwise every order with the same charge_id
                // is listed, which can be several. With neither, orders lacking a charge_id match.
                if (!id.isEmpty() ? x.id != id : Texto(x.corpo, "charge_id") != carga)
                    continue;
                if (!statusProximaConsulta.isEmpty()) {
                    // Dropping the script makes the forced status last; otherwise the following
                    // query would resume the script.
                    x.roteiro.clear();
                    x.status = statusProximaConsulta;
                } else if (!x.roteiro.isEmpty()) {
                    x.status = x.roteiro.size() > 1 ? x.roteiro.takeFirst() : x.roteiro.first();
                }
                lista.push_back(Registro(x));
            }
            // Cleared after the loop so that all matching orders get it, and cleared even when
            // none matched.
            statusProximaConsulta.clear();
            CannedResponse resposta = CannedResponse::json(QByteArray::fromStdString(lista.dump()), 200);
            // The wait is handed to the server instead of slept here, where it would hold the
            // mutex and block the other routes. The exchange limits it to this one answer.
            resposta.delayMs = std::exchange(atrasoConsulta, 0);
            return resposta;
        });
        for (const char *acao : {"cancelar", "estornar"}) {
            const QByteArray caminho = QByteArray("/commands/order/status/") + acao;
            const bool cancela = QByteArray(acao) == "cancelar";
            // Both values are captured by copy because the handler outlives this loop iteration.
            servidor.on("POST", caminho, [this, cancela](const RecordedRequest &r) {
                std::lock_guard<std::mutex> g(m);
                if (!Loja(r))
                    return Erro(401, QStringLiteral("Token inválido"), r.path);
                const QString id = Texto(Objeto(r.body), "payment_identifier");
                for (Ordem &x : ordens)
                    if (x.id == id) {
                        // Judged by the status last served, not by the script ahead: an order
                        // scripted {"CNC"} but not yet queried is still PDT and can be cancelled.
                        // Refunds have no such check.
                        if (cancela && x.status == QLatin1String("CNC"))
                            return Erro(400, QStringLiteral("Pagamento já efetuado"), r.path);
                        x.status = cancela ? QStringLiteral("CAN_ERP") : QStringLiteral("EST");
                        // Without this the next query would take a scripted status and undo the
                        // cancellation or refund.
                        x.roteiro.clear();
                        if (cancela)
                            canceladas << id;
                        const json j = {{"payment_identifier", id.toStdString()},
                                        {"payment_status", x.status.toStdString()},
                                        {"order_type", x.corpo.value("order_type", "")},
                                        {"charge_id", Texto(x.corpo, "charge_id").toStdString()}};
                        return CannedResponse::json(QByteArray::fromStdString(j.dump()), 200);
                    }
                return Erro(404, QStringLiteral("Ordem não encontrada"), r.path);
            });
        }
    }
};

LoopbackSmartTef::LoopbackSmartTef() : LoopbackSmartTef(Opcoes()) {}

LoopbackSmartTef::LoopbackSmartTef(const Opcoes &opcoes) : d(std::make_unique<Impl>())
{
    // Set before the routes exist, as the handlers read the keys from it.
    d->o = opcoes;
    d->Instala();
}

LoopbackSmartTef::~LoopbackSmartTef() = default;

QString LoopbackSmartTef::url() const
{
    return d->servidor.baseUrl();
}

QString LoopbackSmartTef::arquivoCA() const
{
    return pdv::testnet::TestCertificates::get().caCert;
}

TestHttpServer &LoopbackSmartTef::servidor()
{
    return d->servidor;
}

void LoopbackSmartTef::roteiroDasOrdens(const QStringList &status)
{
    std::lock_guard<std::mutex> g(d->m);
    d->roteiro = status;
}

// Plants an order without a request or token. It gets no script, so its status holds until a
// forced status, a cancellation or a refund changes it.
void LoopbackSmartTef::ordemAnterior(const QString &chargeId, const QString &status)
{
    std::lock_guard<std::mutex> g(d->m);
    Ordem x;
    x.corpo = json{{"value", 1.0}, {"charge_id", chargeId.toStdString()}};
    x.id = QStringLiteral("OLD-%1").arg(++d->sequencia, 4, 10, QLatin1Char('0'));
    x.status = status;
    // Newer than anything created in the test, as a clock ahead would give.
    x.criada = QDateTime::currentDateTime().addDays(1);
    d->ordens << x;
}

void LoopbackSmartTef::responderCriacao(const CannedResponse &resposta)
{
    std::lock_guard<std::mutex> g(d->m);
    d->respostaCriacao = resposta;
}

// An empty status leaves the scripts running and only delays the answer.
void LoopbackSmartTef::proximaConsulta(const QString &status, int atrasoMs)
{
    std::lock_guard<std::mutex> g(d->m);
    d->statusProximaConsulta = status;
    d->atrasoConsulta = atrasoMs;
}

void LoopbackSmartTef::responderConsulta(const CannedResponse &resposta)
{
    std::lock_guard<std::mutex> g(d->m);
    d->respostaConsulta = resposta;
}

// Matches the whole path, not a prefix; an empty one returns every request. It reads only the
// server's own record, so it does not take the mutex.
QList<RecordedRequest> LoopbackSmartTef::requisicoes(const QByteArray &caminho) const
{
    QList<RecordedRequest> r;
    for (const RecordedRequest &x : d->servidor.requests())
        if (caminho.isEmpty() || x.path == caminho)
            r << x;
    return r;
}

int LoopbackSmartTef::tokensEmitidos() const
{
    std::lock_guard<std::mutex> g(d->m);
    return int(d->tokens.size());
}

QStringList LoopbackSmartTef::ordensCanceladas() const
{
    std::lock_guard<std::mutex> g(d->m);
    return d->canceladas;
}

// Reads the status without advancing the script, unlike a query. An unknown identifier gives an
// empty string.
QString LoopbackSmartTef::statusDaOrdem(const QString &paymentIdentifier) const
{
    std::lock_guard<std::mutex> g(d->m);
    for (const Ordem &x : d->ordens)
        if (x.id == paymentIdentifier)
            return x.status;
    return QString();
}

} // namespace pdv::testsmarttef
