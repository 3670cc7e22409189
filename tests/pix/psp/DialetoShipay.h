/*
 * Two hooks translate between the order dialect and the loopback provider's own charge calls, one
 * on each side of its normal handling. The first either answers a request itself (login, renewal,
 * wallets, refusals) or rewrites method, path and body into a /cob call and returns nullopt, so
 * that the provider goes on with it. The second turns a successful charge answer into an order; it
 * still tests for the /order path, so it relies on getting the request as it arrived. No order is
 * stored here: its id is the charge's txid, and EstadoShipay holds just login data, counters and
 * wallets.
 */
#pragma once
// The Shipay order API taught to the loopback provider: orders are the
// provider's charges under another name. POST /order becomes a charge whose
// txid is the order id without dashes; GET /order/{id} (and /orderv) and
// DELETE /order/{id} read and remove it; the answers come back as orders.
// Tokens from /pdvauth and /refresh-token; two wallets.

#include "PspFixture.h"

#include <QUuid>

#include <mutex>
#include <set>

// Shared through a shared_ptr between the hook and a test that keeps a copy; code that touches the
// fields while the server runs must hold m.
struct EstadoShipay {
    std::mutex m;
    std::set<QString> refresh;
    int autenticacoes = 0, renovacoes = 0;
    QString accessKey = QStringLiteral("chave-acesso");
    // The wallets GET /v1/wallets lists.
    J carteiras = J::array({{{"wallet", "picpay"}, {"friendly_name", "PicPay"}, {"active", true}},
                            {{"wallet", "pix"}, {"friendly_name", "Pix"}, {"active", true}}});
};

// Any other status falls through to expired, so a new charge status would be reported as expired
// until it gets its own branch.
inline QString statusDaOrdem(const QString &statusCobranca)
{
    if (statusCobranca == QLatin1String("ATIVA"))
        return QStringLiteral("pending");
    if (statusCobranca == QLatin1String("CONCLUIDA"))
        return QStringLiteral("approved");
    if (statusCobranca == QLatin1String("REMOVIDA_PELO_USUARIO_RECEBEDOR"))
        return QStringLiteral("cancelled");
    return QStringLiteral("expired");
}

// Expects the 32 digits of a UUID without dashes. The positions count the dashes already inserted,
// so they must stay in ascending order: 8, 13, 18 and 23 split the digits 8-4-4-4-12.
inline QString comHifens(const QString &id)
{
    QString r = id;
    for (int p : {8, 13, 18, 23})
        r.insert(p, u'-');
    return r;
}

inline void ensinarShipay(LoopbackPsp &s, std::shared_ptr<EstadoShipay> estado)
{
    s.setAntes([&s, estado](RecordedRequest &req) -> std::optional<CannedResponse> {
        const QString caminho = QString::fromUtf8(req.path);
        if (caminho == QLatin1String("/pdvauth")) {
            const J j = corpoJson(req.body);
            QString chave;
            {
                // The key is copied in a scope of its own because the lock further down takes the
                // same mutex, which one thread may not lock twice.
                std::lock_guard lock(estado->m);
                chave = estado->accessKey;
            }
            if (txt(j, "access_key") != chave || txt(j, "secret_key") != QLatin1String("segredo-loopback")
                || txt(j, "client_id") != QLatin1String("cliente-loopback"))
                return respostaJson({{"code", 401}, {"message", "Credenciais inválidas"}}, 401);
            std::lock_guard lock(estado->m);
            const QString refresh = QStringLiteral("refresh-%1").arg(++estado->autenticacoes);
            estado->refresh.insert(refresh);
            return respostaJson({{"access_token", s.emitirToken().toStdString()}, {"refresh_token", refresh.toStdString()}});
        }
        if (caminho == QLatin1String("/refresh-token")) {
            // Seven characters are dropped for the "Bearer " prefix. The refresh token stays in
            // the set and is sent back unchanged, so it can be used again.
            const QString refresh = QString::fromUtf8(req.header("Authorization").mid(7)).trimmed();
            std::lock_guard lock(estado->m);
            if (!estado->refresh.count(refresh))
                return respostaJson({{"code", 401}, {"message", "Refresh token inválido"}}, 401);
            ++estado->renovacoes;
            return respostaJson({{"access_token", s.emitirToken().toStdString()}, {"refresh_token", refresh.toStdString()}});
        }
        if (caminho == QLatin1String("/v1/wallets")) {
            std::lock_guard lock(estado->m);
            return respostaJson(estado->carteiras);
        }
        const QStringList partes = caminho.split(u'/', Qt::SkipEmptyParts);
        if (req.method == "POST" && caminho == QLatin1String("/order")) {
            const J ordem = corpoJson(req.body);
            J cob;
            cob["calendario"] = {{"expiracao", 3600}};
            // Two fixed decimals turn the order's number into the charge's text: 10.5 becomes
            // "10.50", and a missing total becomes "0.00".
            cob["valor"] = {{"original", QString::number(ordem.value("total", 0.0), 'f', 2).toStdString()}};
            if (ordem.contains("pix_dict_key"))
                cob["chave"] = ordem["pix_dict_key"];
            req.method = "PUT";
            // Id128 gives 32 hex digits without braces or dashes, the form comHifens needs later.
            req.path = "/cob/" + QUuid::createUuid().toString(QUuid::Id128).toUtf8();
            req.body = QByteArray::fromStdString(cob.dump());
            return std::nullopt;
        }
        const bool ordem = partes.size() == 2 && (partes[0] == QLatin1String("order") || partes[0] == QLatin1String("orderv"));
        if (ordem && req.method == "GET") {
            req.path = "/cob/" + QString(partes[1]).remove(u'-').toUtf8();
            return std::nullopt;
        }
        if (ordem && req.method == "DELETE") {
            if (!req.body.isEmpty())
                return respostaJson({{"code", 400}, {"message", "Corpo inesperado"}}, 400);
            req.method = "PATCH";
            req.path = "/cob/" + QString(partes[1]).remove(u'-').toUtf8();
            req.body = R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})";
            return std::nullopt;
        }
        return std::nullopt;
    });
    // The standard charge back as the order API answers.
    s.setDepois([](const RecordedRequest &req, CannedResponse &r) {
        const QString caminho = QString::fromUtf8(req.path);
        // The integer division accepts 200 to 299; refusals and errors go back untouched.
        if (!(caminho.startsWith(QLatin1String("/order")) && r.status / 100 == 2))
            return;
        const J c = corpoJson(r.body);
        if (!c.is_object() || !c.contains("txid"))
            return;
        J o;
        o["order_id"] = comHifens(txt(c, "txid")).toStdString();
        o["status"] = statusDaOrdem(txt(c, "status")).toStdString();
        o["wallet"] = "pix";
        o["pix_psp"] = "Loopback";
        if (req.method == "GET") {
            o["total_order"] = txt(c.value("valor", J::object()), "original").toDouble();
            o["created_at"] = c["calendario"]["criacao"];
            if (c.contains("pix") && !c["pix"].empty()) {
                const J &p = c["pix"][0];
                o["wallet_payment_id"] = p["endToEndId"];
                o["paid_amount"] = txt(p, "valor").toDouble();
                o["payment_date"] = p["horario"];
            }
        } else {
            o["qr_code"] = "data:image/png;base64,AAAA";
            o["qr_code_text"] = c.value("pixCopiaECola", std::string());
            if (c.contains("chave"))
                o["pix_dict_key"] = c["chave"];
        }
        r = respostaJson(o, 200);
    });
}
