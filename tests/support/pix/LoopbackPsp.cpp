/*
 * Plays the API of a PIX provider inside the test process, over HTTPS and with its state kept in
 * memory. A request reaches Impl::atender on a thread of the HTTP server and is answered by a
 * forced response, by the hook set with setAntes, or by atenderPadrao, which checks the bearer
 * token and picks a handler from the first path segment. The public methods let the test act as
 * the payer or the bank on the same maps, so both sides take the mutex m. Hooks run with m
 * released. API calls need a token from the token endpoint or from emitirToken first.
 */
#include "tests/support/pix/LoopbackPsp.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>

namespace pdv::testpix {

using pdv::testnet::TestCertificates;
using pdv::testnet::TestHttpServer;
using J = nlohmann::ordered_json;

namespace {

std::string s(const QString &t) { return t.toStdString(); }
QString q(const std::string &t) { return QString::fromStdString(t); }

// The clock is shifted by three hours while the QDateTime stays in UTC, so the result does not
// depend on the machine's time zone: 12:00 UTC is written as 09:00:00.000-03:00.
QString agora()
{
    const QDateTime brt = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    return brt.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QStringLiteral("-03:00");
}

// bounded(tam) gives 0 to tam - 1, so the closing zero of the string is not picked. The alphabet
// must not be empty.
QString aleatorio(int n, const char *alfabeto = "abcdefghijklmnopqrstuvwxyz0123456789")
{
    const int tam = int(strlen(alfabeto));
    QString out;
    for (int i = 0; i < n; ++i)
        out += QLatin1Char(alfabeto[QRandomGenerator::global()->bounded(tam)]);
    return out;
}

CannedResponse json(const J &j, int status)
{
    CannedResponse r = CannedResponse::json(QByteArray::fromStdString(j.dump()), status);
    return r;
}

// A missing member, a member of another type and a null document all give an empty string, because
// find() returns end() on anything but an object. Handlers can therefore pass a request body that
// was empty.
QString textoDe(const J &j, const char *nome)
{
    const auto it = j.find(nome);
    if (it == j.end() || !it->is_string())
        return QString();
    return q(it->get<std::string>());
}

// CRC-16/CCITT-FALSE, as the QR codes of the PIX system end.
QString crc16(const QByteArray &dados)
{
    // Starts from all ones, takes the high bit first and has no final XOR; the usual check input
    // "123456789" must give 29B1.
    quint16 crc = 0xFFFF;
    for (char c : dados) {
        // The cast through quint8 stops a byte of 0x80 or more from being sign-extended into the
        // upper half of the register.
        crc ^= quint16(quint8(c)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    // Padded to four digits, since the length written before it is fixed at 04: 0x00AB becomes
    // "00AB".
    return QStringLiteral("%1").arg(crc, 4, 16, QLatin1Char('0')).toUpper();
}

// Field id, length as two decimal digits, then the value: id 53 with "986" becomes "5303986". The
// value must stay within 99 characters, or the length takes a third digit and a reader loses its
// place.
QString tlv(const QString &id, const QString &valor)
{
    return id + QStringLiteral("%1").arg(valor.size(), 2, 10, QLatin1Char('0')) + valor;
}

QString copiaECola(const QString &location)
{
    // Field 26 nests the location, which limits its size: "br.gov.bcb.pix" takes 18 characters
    // with its header and the location adds 4 of its own, so 99 - 22 leaves 77. A cobv location
    // spends 48 of them on "/qr/v2/cobv/" and the UUID, so hostLocation may have up to 29.
    QString p = tlv(QStringLiteral("00"), QStringLiteral("01")) + tlv(QStringLiteral("01"), QStringLiteral("12"))
        + tlv(QStringLiteral("26"), tlv(QStringLiteral("00"), QStringLiteral("br.gov.bcb.pix")) + tlv(QStringLiteral("25"), location))
        + tlv(QStringLiteral("52"), QStringLiteral("0000")) + tlv(QStringLiteral("53"), QStringLiteral("986"))
        + tlv(QStringLiteral("58"), QStringLiteral("BR")) + tlv(QStringLiteral("59"), QStringLiteral("LOJA LOOPBACK"))
        + tlv(QStringLiteral("60"), QStringLiteral("SAO PAULO")) + tlv(QStringLiteral("62"), tlv(QStringLiteral("05"), QStringLiteral("***")))
        + QStringLiteral("6304");
    // The checksum also covers its own id and length, which is why "6304" is already in p before
    // crc16 runs.
    return p + crc16(p.toLatin1());
}

// Amounts as the API writes them ("10.50"); cents for comparing.
qint64 centavos(const QString &valor)
{
    // Works on the text, so no floating-point rounding gets in. "10.5" is padded to 50 cents and
    // gives 1050, "10" gives 1000, further decimals are cut off, and an empty text gives 0.
    const QStringList partes = valor.trimmed().split(QLatin1Char('.'));
    const qint64 inteiro = partes.value(0).toLongLong();
    const QString dec = partes.value(1).leftJustified(2, QLatin1Char('0')).left(2);
    return inteiro * 100 + dec.toLongLong();
}

// The cents are padded to two digits, so 5 becomes "0.05" and 1050 becomes "10.50". Expects an
// amount that is not negative.
QString deCentavos(qint64 c) { return QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0')); }

// A list answer: the period asked for, the page and its items under `nome`.
CannedResponse lista(const J &itens, const QUrlQuery &consulta, const char *nome)
{
    // toInt() gives 0 for a missing or unreadable number, which selects the default page size of
    // 100 and also keeps the divisor below from being zero.
    const int pedidos = consulta.queryItemValue(QStringLiteral("paginacao.itensPorPagina")).toInt();
    const int porPagina = pedidos > 0 ? pedidos : 100;
    const int pagina = qMax(0, consulta.queryItemValue(QStringLiteral("paginacao.paginaAtual")).toInt());
    const int total = int(itens.size());
    J pagItens = J::array();
    // Pages count from zero. With 5 items and 2 per page, page 1 takes indexes 2 and 3 and the
    // page count is (5 + 2 - 1) / 2 = 3. A page past the end gives an empty list, not an error.
    for (int i = pagina * porPagina; i < total && i < (pagina + 1) * porPagina; ++i)
        pagItens.push_back(itens[size_t(i)]);
    J parametros;
    // The period is echoed as it was asked for; it does not select items here.
    parametros["inicio"] = s(consulta.queryItemValue(QStringLiteral("inicio"), QUrl::FullyDecoded));
    parametros["fim"] = s(consulta.queryItemValue(QStringLiteral("fim"), QUrl::FullyDecoded));
    parametros["paginacao"] = {{"paginaAtual", pagina},
                               {"itensPorPagina", porPagina},
                               {"quantidadeDePaginas", (total + porPagina - 1) / porPagina},
                               {"quantidadeTotalDeItens", total}};
    // A braced list whose elements are all pairs starting with a string becomes a JSON object, so
    // nome ends up as the member name of the list.
    return json(J{{"parametros", parametros}, {nome, pagItens}}, 200);
}

} // namespace

CannedResponse respostaProblema(int status, const QString &title, const QString &detail, const QString &tipo)
{
    J j;
    j["type"] = s(QStringLiteral("https://pix.bcb.gov.br/api/v2/error/") + tipo);
    j["title"] = s(title);
    j["status"] = status;
    j["detail"] = s(detail);
    // json() sets the plain JSON content type, so the problem type has to be put in afterwards.
    CannedResponse r = json(j, status);
    r.contentType = "application/problem+json; charset=utf-8";
    return r;
}

struct LoopbackPsp::Impl {
    Opcoes o;
    std::unique_ptr<TestHttpServer> servidor;

    // Guards the members below it. o and servidor are set while the object is constructed and are
    // read without it. The mutex is not recursive: code that already holds it must not call a
    // public LoopbackPsp method that locks.
    mutable std::mutex m;
    int tokens = 0;
    QString ultimoToken;
    // Membership here is what makes a token good. Issuing one leaves the earlier ones valid;
    // revogarTokens empties the set.
    QSet<QString> validos;
    // One counter for the loc ids of charges and the ids of locrec, so the two do not collide. It
    // is raised before use, so the first id is 1.
    int seq = 0;
    // Holds both cob and cobv, told apart by the member "tipo_interno", which is removed from a
    // copy before anything is sent out. As the map is shared, a txid is unique across the two
    // kinds.
    std::map<QString, J> cobs;       // txid -> charge, "pix" included once paid
    std::map<QString, int> pagarApos; // txid -> queries left before paying
    // Amount for the payment scheduled in pagarApos under the same txid; empty means the charge's
    // own amount.
    std::map<QString, QString> valorAgendado;
    // A copy separate from the one inside the charge. Refunds are written to this one.
    std::map<QString, J> pixs;       // e2eid -> received PIX
    std::map<QString, J> recs, solicrecs, cobrs;
    std::map<qint64, J> locrecs;
    std::map<QString, J> webhooks, webhooksCobR;
    // There is a single recurrence webhook, without a key; JSON null means that none is
    // registered.
    J webhookRec;
    struct Forcada {
        QByteArray metodo;
        QString caminho;
        CannedResponse resposta;
        int vezes;
    };
    // Searched from the front, so among matching entries the one registered first is used up
    // before the next.
    QList<Forcada> forcadas;
    bool gzip = false;
    Antes antes;
    Depois depois;

    QString base() const { return servidor->baseUrl() + o.caminhoBase; }

    // ---- requests

    QString caminhoToken() const
    {
        // A configured token path is taken as a full path from the host root, not relative to
        // caminhoBase, and may lie outside it.
        return o.caminhoToken.isEmpty() ? o.caminhoBase + QStringLiteral("/oauth/token") : o.caminhoToken;
    }

    CannedResponse atender(const RecordedRequest &recebida)
    {
        CannedResponse r;
        // The copy goes to the first hook and then to the standard handling, while the last hook
        // receives the request exactly as it arrived.
        RecordedRequest req = recebida;
        // A forced answer skips the first hook, the token check and any change of state, but still
        // passes through the gzip step and the last hook.
        if (!forcada(req, r)) {
            Antes hookAntes;
            {
                // Only the copying of the hook is locked. Calling it under the lock would deadlock
                // as soon as it used a public method that locks, and atenderPadrao takes the same
                // mutex itself.
                std::lock_guard lock(m);
                hookAntes = antes;
            }
            std::optional<CannedResponse> doDialeto;
            if (hookAntes)
                doDialeto = hookAntes(req);
            // An empty optional from the hook means it leaves the request to the standard
            // handling.
            r = doDialeto ? *doDialeto : atenderPadrao(req);
        }
        Depois hookDepois;
        {
            std::lock_guard lock(m);
            // Compression is added only for a client that announced it; an answer that already
            // asks for gzip keeps doing so.
            if (gzip && req.header("Accept-Encoding").toLower().contains("gzip"))
                r.gzip = true;
            hookDepois = depois;
        }
        if (hookDepois)
            hookDepois(recebida, r);
        return r;
    }

    // An answer a test forced for this path, taken once.
    bool forcada(const RecordedRequest &req, CannedResponse &r)
    {
        // Forced paths are relative to caminhoBase, so a token endpoint outside that base cannot
        // be forced this way.
        const QString caminho = QString::fromUtf8(req.path);
        if (!caminho.startsWith(o.caminhoBase))
            return false;
        const QString rel = caminho.mid(o.caminhoBase.size());
        std::lock_guard lock(m);
        for (int i = 0; i < forcadas.size(); ++i) {
            Forcada &f = forcadas[i];
            // This is a prefix match: "/cob" also catches "/cobv/abc", and an empty path catches
            // everything under the base. An empty method stands for any.
            if ((f.metodo.isEmpty() || f.metodo == req.method) && rel.startsWith(f.caminho)) {
                // Copied before removeAt, because f refers to the list element that may be removed
                // next.
                r = f.resposta;
                // With vezes 2 the first match leaves 1 and the second reaches 0 and drops the
                // entry. A count of zero or less still answers once.
                if (--f.vezes <= 0)
                    forcadas.removeAt(i);
                return true;
            }
        }
        return false;
    }

    CannedResponse atenderPadrao(const RecordedRequest &req)
    {
        const QString caminho = QString::fromUtf8(req.path);
        // Tested before the base path, since the token endpoint may lie outside it, and before the
        // lock, since token() locks for itself.
        if (caminho == caminhoToken())
            return token(req);
        if (!caminho.startsWith(o.caminhoBase))
            return respostaProblema(404, QStringLiteral("Não encontrado"), caminho, QStringLiteral("NaoEncontrado"));
        const QString rel = caminho.mid(o.caminhoBase.size());

        // Held until the answer is built. The handlers called below rely on it and must not lock
        // again.
        std::lock_guard lock(m);
        QByteArray autorizacao = req.header("Authorization").trimmed();
        // The scheme name is compared without regard to case; the 6 characters dropped are
        // "bearer", and the blank after it goes with the trim.
        const QString bearer = autorizacao.toLower().startsWith("bearer")
                                   ? QString::fromUtf8(autorizacao.mid(6)).trimmed()
                                   : QString();
        if (bearer.isEmpty() || !validos.contains(bearer))
            return respostaProblema(401, QStringLiteral("Não autorizado"),
                                    QStringLiteral("Token de acesso ausente, inválido ou expirado."),
                                    QStringLiteral("AcessoNegado"));

        // Split first and decoded afterwards, so an encoded slash inside an id does not start a
        // new segment. Empty parts are dropped: "/cob/" counts as one segment, just like "/cob".
        QStringList seg;
        for (const QString &p : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            seg << QUrl::fromPercentEncoding(p.toUtf8());
        const QUrlQuery consulta(QString::fromUtf8(req.query));
        // Stays null when there is no body. The handlers either test is_object(), use contains()
        // or textoDe(), or iterate, and all of these accept null.
        J corpo;
        if (!req.body.trimmed().isEmpty()) {
            try {
                corpo = J::parse(req.body.toStdString());
            } catch (const std::exception &) {
                return respostaProblema(400, QStringLiteral("Requisição inválida"), QStringLiteral("JSON inválido."));
            }
            if (!corpo.is_object())
                return respostaProblema(400, QStringLiteral("Requisição inválida"), QStringLiteral("Objeto JSON esperado."));
        }
        // value() yields an empty text for the bare base path, which matches no group and ends in
        // the 404 below.
        const QString grupo = seg.value(0);
        const QByteArray metodo = req.method;
        if (grupo == QLatin1String("cob") || grupo == QLatin1String("cobv"))
            return cobranca(grupo, metodo, seg, consulta, corpo);
        if (grupo == QLatin1String("pix"))
            return pix(metodo, seg, consulta, corpo);
        if (grupo == QLatin1String("rec") || grupo == QLatin1String("solicrec") || grupo == QLatin1String("cobr"))
            return recorrente(grupo, metodo, seg, consulta, corpo);
        if (grupo == QLatin1String("locrec"))
            return locrec(metodo, seg, consulta);
        if (grupo == QLatin1String("webhook") || grupo == QLatin1String("webhookcobr") || grupo == QLatin1String("webhookrec"))
            return webhook(grupo, metodo, seg, consulta, corpo);
        return respostaProblema(404, QStringLiteral("Não encontrado"), rel, QStringLiteral("NaoEncontrado"));
    }

    CannedResponse token(const RecordedRequest &req)
    {
        if (req.method != "POST")
            return CannedResponse::json(R"({"error":"invalid_request"})", 405);
        QString id, segredo, grant, escopo;
        // Credentials in a Basic header win; those in the body are read only when the header gave
        // no id.
        const QByteArray auth = req.header("Authorization").trimmed();
        if (auth.toLower().startsWith("basic ")) {
            const QByteArray par = QByteArray::fromBase64(auth.mid(6).trimmed());
            // Split at the first colon, so the secret may contain more: "loja:a:b" gives the id
            // "loja" and the secret "a:b".
            const int dois = par.indexOf(':');
            id = QString::fromUtf8(par.left(dois));
            segredo = QString::fromUtf8(par.mid(dois + 1));
        }
        if (req.header("Content-Type").contains("json")) {
            try {
                const J j = J::parse(req.body.toStdString());
                grant = textoDe(j, "grant_type");
                escopo = textoDe(j, "scope");
                if (id.isEmpty()) {
                    id = textoDe(j, "client_id");
                    segredo = textoDe(j, "client_secret");
                }
            } catch (const std::exception &) {
                return CannedResponse::json(R"({"error":"invalid_request"})", 400);
            }
        } else {
            // QUrlQuery leaves "+" alone, but in a form it means a blank. It is replaced before
            // decoding so that a real plus, sent as %2B, survives.
            QUrlQuery form(QString::fromUtf8(req.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
            grant = form.queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded);
            escopo = form.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded);
            if (id.isEmpty()) {
                id = form.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded);
                segredo = form.queryItemValue(QStringLiteral("client_secret"), QUrl::FullyDecoded);
            }
        }
        // Some clients send grant_type in the URL, so the query string is the last place looked
        // at, for JSON and form bodies alike.
        if (grant.isEmpty())
            grant = QUrlQuery(QString::fromUtf8(req.query)).queryItemValue(QStringLiteral("grant_type"), QUrl::FullyDecoded);
        if (grant != QLatin1String("client_credentials"))
            return CannedResponse::json(R"({"error":"unsupported_grant_type"})", 400);
        if (id != o.clientId || segredo != o.clientSecret)
            return CannedResponse::json(R"({"error":"invalid_client"})", 401);
        // Locked only from here, as the checks above read just the request and the fixed options;
        // novoToken expects the lock to be held.
        std::lock_guard lock(m);
        novoToken();
        J j;
        j["access_token"] = s(ultimoToken);
        j["token_type"] = "Bearer";
        // The lifetime is only announced to the client. No timer runs here; a test ends a token's
        // life with revogarTokens.
        j["expires_in"] = o.validadeTokenSegundos;
        j["scope"] = s(escopo.isEmpty() ? QStringLiteral("cob.write cob.read pix.write pix.read") : escopo);
        return json(j, 200);
    }

    // The caller must hold m. The counter inside the text keeps tokens distinct even if the random
    // parts were equal.
    QString novoToken()
    {
        ++tokens;
        ultimoToken = QStringLiteral("tok-%1-%2").arg(tokens).arg(aleatorio(16));
        validos.insert(ultimoToken);
        return ultimoToken;
    }

    // ---- charges

    J cobrancaParaResposta(const J &c, bool comPix) const
    {
        // Erases from a copy, so the stored charge keeps its payments. The internal type is still
        // in the result and the caller removes it.
        J r = c;
        if (!comPix)
            r.erase("pix");
        return r;
    }

    QString novaLocation(const QString &tipo)
    {
        // Plain charges have no type in the path: cob gives "/qr/v2/<uuid>", while cobv gives
        // "/qr/v2/cobv/<uuid>" and rec gives "/qr/v2/rec/<uuid>".
        return o.hostLocation + QStringLiteral("/qr/v2/") + (tipo == QLatin1String("cob") ? QString() : tipo + u'/')
            + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    CannedResponse cobranca(const QString &tipo, const QByteArray &metodo, const QStringList &seg,
                            const QUrlQuery &consulta, const J &corpo)
    {
        const QString txid = seg.value(1);
        if (seg.size() == 1 && metodo == "GET")
            return listarCobrancas(tipo, consulta);
        // POST without a txid exists for cob alone and gets a random one of 32 characters; PUT
        // names its own and serves both kinds. A POST to cobv falls through to the 405 below.
        if ((seg.size() == 1 && metodo == "POST" && tipo == QLatin1String("cob")) || (seg.size() == 2 && metodo == "PUT"))
            return criarCobranca(tipo, seg.size() == 2 ? txid : aleatorio(32), corpo);
        if (seg.size() != 2)
            return respostaProblema(405, QStringLiteral("Operação inválida"), QStringLiteral("Método não suportado."));
        auto it = cobs.find(txid);
        // A charge asked for under the other kind's path counts as not found.
        if (it == cobs.end() || textoDe(it->second, "tipo_interno") != tipo)
            return respostaProblema(404, QStringLiteral("Cobrança não encontrada"),
                                    QStringLiteral("Nenhuma cobrança encontrada para o txid %1.").arg(txid),
                                    tipo == QLatin1String("cob") ? QStringLiteral("CobNaoEncontrado")
                                                                 : QStringLiteral("CobVNaoEncontrada"));
        J &c = it->second;
        if (metodo == "GET") {
            auto ag = pagarApos.find(txid);
            // With a count of 2, the first GET leaves 1 and shows the charge unpaid; the second
            // reaches 0, pays, and already answers CONCLUIDA. A count of zero or less pays on the
            // first GET.
            if (ag != pagarApos.end() && --ag->second <= 0) {
                pagarTravado(txid, valorAgendado[txid], QString());
                pagarApos.erase(ag);
            }
            // Copied after the scheduled payment, which changes the same map element that c refers
            // to, so the answer includes it.
            J r = c;
            r.erase("tipo_interno");
            return json(r, 200);
        }
        if (metodo == "PATCH") {
            // The one status change a client may ask for is removing an active charge. It is
            // checked before the merge, so a refused PATCH leaves the charge untouched.
            if (corpo.is_object() && corpo.contains("status")) {
                const QString novo = textoDe(corpo, "status");
                if (novo != QLatin1String("REMOVIDA_PELO_USUARIO_RECEBEDOR") || textoDe(c, "status") != QLatin1String("ATIVA"))
                    return respostaProblema(400, QStringLiteral("Operação inválida"),
                                            QStringLiteral("A cobrança em status %1 não pode passar a %2.")
                                                .arg(textoDe(c, "status"), novo),
                                            QStringLiteral("CobOperacaoInvalida"));
            }
            // Members are replaced whole, not merged inside: a PATCH with "valor" discards the
            // previous "valor" object. An empty body changes no member, yet the revision still
            // goes up.
            for (auto m = corpo.begin(); m != corpo.end(); ++m)
                c[m.key()] = m.value();
            c["revisao"] = c.value("revisao", 0) + 1;
            J r = cobrancaParaResposta(c, false);
            r.erase("tipo_interno");
            return json(r, 200);
        }
        return respostaProblema(405, QStringLiteral("Operação inválida"), QStringLiteral("Método não suportado."));
    }

    CannedResponse criarCobranca(const QString &tipo, const QString &txid, const J &corpo)
    {
        if (cobs.count(txid))
            return respostaProblema(400, QStringLiteral("Cobrança já existe"),
                                    QStringLiteral("Já existe uma cobrança com o txid %1.").arg(txid),
                                    QStringLiteral("CobOperacaoInvalida"));
        // Each level is tested before it is indexed, because operator[] on a const JSON value
        // requires the key to exist.
        const QString original = corpo.is_object() && corpo.contains("valor") && corpo["valor"].is_object()
                                     ? textoDe(corpo["valor"], "original")
                                     : QString();
        if (original.isEmpty()) {
            CannedResponse r = respostaProblema(400, QStringLiteral("Cobrança inválida"),
                                                QStringLiteral("A requisição que busca alterar ou criar uma cobrança não respeita o schema."),
                                                QStringLiteral("CobOperacaoInvalida"));
            // The finished problem body is parsed again to add the list of violations. Only the
            // body is replaced, so status and content type stay as respostaProblema set them.
            J j = J::parse(r.body.toStdString());
            j["violacoes"] = J::array({{{"razao", "O campo cob.valor.original não respeita o schema."},
                                        {"propriedade", "cob.valor.original"}}});
            r.body = QByteArray::fromStdString(j.dump());
            return r;
        }
        const QString criacao = agora();
        const QString location = novaLocation(tipo);
        J c;
        c["tipo_interno"] = s(tipo);
        J cal;
        cal["criacao"] = s(criacao);
        // value() throws on a null document, but an empty body has already been refused above for
        // lack of an amount.
        const J calPedido = corpo.value("calendario", J::object());
        if (tipo == QLatin1String("cob")) {
            cal["expiracao"] = calPedido.value("expiracao", 86400);
        } else {
            cal["dataDeVencimento"] = calPedido.value("dataDeVencimento", std::string());
            cal["validadeAposVencimento"] = calPedido.value("validadeAposVencimento", 30);
        }
        c["calendario"] = cal;
        c["txid"] = s(txid);
        c["revisao"] = 0;
        c["loc"] = {{"id", ++seq}, {"location", s(location)}, {"tipoCob", s(tipo)}, {"criacao", s(criacao)}};
        if (tipo == QLatin1String("cob"))
            c["location"] = s(location);
        c["status"] = "ATIVA";
        // Only these members are taken over from the request; others are dropped rather than
        // echoed back.
        for (const char *copiar : {"devedor", "valor", "chave", "solicitacaoPagador", "infoAdicionais"})
            if (corpo.contains(copiar))
                c[copiar] = corpo[copiar];
        if (tipo == QLatin1String("cobv"))
            c["recebedor"] = {{"cnpj", "11222333000181"}, {"nome", "Loja Loopback"}, {"cidade", "Sao Paulo"}, {"uf", "SP"}};
        if (o.enviarCopiaECola)
            c["pixCopiaECola"] = s(copiaECola(location));
        // Stored with the internal type still in place, since lookups and lists depend on it; it
        // is erased from the copy that goes out.
        cobs[txid] = c;
        J r = c;
        r.erase("tipo_interno");
        return json(r, 201);
    }

    CannedResponse listarCobrancas(const QString &tipo, const QUrlQuery &consulta)
    {
        const QString inicio = consulta.queryItemValue(QStringLiteral("inicio"), QUrl::FullyDecoded);
        const QString fim = consulta.queryItemValue(QStringLiteral("fim"), QUrl::FullyDecoded);
        // The period is required but does not filter: charges are selected by kind and status.
        if (inicio.isEmpty() || fim.isEmpty())
            return respostaProblema(400, QStringLiteral("Consulta inválida"),
                                    QStringLiteral("Os parâmetros inicio e fim são obrigatórios."),
                                    QStringLiteral("ConsultaInvalida"));
        const QString status = consulta.queryItemValue(QStringLiteral("status"));
        J itens = J::array();
        // The map is ordered by txid, so pages keep the same order from one request to the next
        // while the charges stay the same.
        for (const auto &[txid, c] : cobs) {
            if (textoDe(c, "tipo_interno") != tipo || (!status.isEmpty() && textoDe(c, "status") != status))
                continue;
            J r = c;
            r.erase("tipo_interno");
            itens.push_back(r);
        }
        return lista(itens, consulta, "cobs");
    }

    // The caller must hold m. Returns the e2eid used, or an empty text when the charge does not
    // exist. The current status is not checked, so paying again adds a second PIX.
    QString pagarTravado(const QString &txid, QString valor, QString e2eid)
    {
        auto it = cobs.find(txid);
        if (it == cobs.end())
            return QString();
        J &c = it->second;
        if (valor.isEmpty())
            valor = textoDe(c.value("valor", J::object()), "original");
        // The generated id has 32 characters: 9 of prefix, 12 of UTC date and time to the minute,
        // and 11 random ones that tell payments of the same minute apart.
        if (e2eid.isEmpty())
            e2eid = QStringLiteral("E12345678") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmm"))
                + aleatorio(11, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        J p;
        p["endToEndId"] = s(e2eid);
        p["txid"] = s(txid);
        p["valor"] = s(valor);
        if (c.contains("chave"))
            p["chave"] = c["chave"];
        p["horario"] = s(agora());
        p["infoPagador"] = "Pagamento de teste";
        if (!c.contains("pix"))
            c["pix"] = J::array();
        c["pix"].push_back(p);
        c["status"] = "CONCLUIDA";
        // Keyed by e2eid, so a test that reuses one replaces the earlier entry here, while the
        // charge's own list keeps both.
        pixs[e2eid] = p;
        return e2eid;
    }

    // ---- received PIX and refunds

    CannedResponse pix(const QByteArray &metodo, const QStringList &seg, const QUrlQuery &consulta, const J &corpo)
    {
        if (seg.size() == 1 && metodo == "GET") {
            const QString txid = consulta.queryItemValue(QStringLiteral("txid"));
            J itens = J::array();
            for (const auto &[e2e, p] : pixs)
                if (txid.isEmpty() || textoDe(p, "txid") == txid)
                    itens.push_back(p);
            return lista(itens, consulta, "pix");
        }
        // Any other request without an id looks up an empty key and gets the 404.
        auto it = pixs.find(seg.value(1));
        if (it == pixs.end())
            return respostaProblema(404, QStringLiteral("Pix não encontrado"),
                                    QStringLiteral("Nenhum Pix encontrado com o e2eid %1.").arg(seg.value(1)),
                                    QStringLiteral("PixNaoEncontrado"));
        J &p = it->second;
        if (seg.size() == 2 && metodo == "GET")
            return json(p, 200);
        if (seg.size() == 4 && seg[2] == QLatin1String("devolucao")) {
            const QString id = seg[3];
            // Creates the member when absent. An ordered_json object keeps its members in a
            // vector, so adding another key to p while this reference is in use could leave it
            // dangling.
            J &devolucoes = p["devolucoes"];
            if (!devolucoes.is_array())
                devolucoes = J::array();
            // Repeating a PUT with a known id returns the stored refund without comparing amounts
            // and without counting it twice, so a client may retry.
            for (const J &d : devolucoes)
                if (textoDe(d, "id") == id)
                    return json(d, metodo == "PUT" ? 201 : 200);
            if (metodo == "GET")
                return respostaProblema(404, QStringLiteral("Devolução não encontrada"),
                                        QStringLiteral("Nenhuma devolução com o id %1.").arg(id),
                                        QStringLiteral("DevolucaoNaoEncontrada"));
            if (metodo != "PUT")
                return respostaProblema(405, QStringLiteral("Operação inválida"), QStringLiteral("Método não suportado."));
            const QString valor = textoDe(corpo, "valor");
            // Limits the sum of all refunds to the PIX received. With 10.00 received and 4.00
            // already refunded, 6.00 gives 400 + 600 = 1000 and passes; 6.01 gives 1001 and is
            // refused with a balance of 6.00.
            qint64 devolvido = 0;
            for (const J &d : devolucoes)
                devolvido += centavos(textoDe(d, "valor"));
            if (valor.isEmpty() || centavos(valor) <= 0 || devolvido + centavos(valor) > centavos(textoDe(p, "valor")))
                return respostaProblema(400, QStringLiteral("Devolução inválida"),
                                        QStringLiteral("O valor a devolver excede o saldo do Pix (%1).")
                                            .arg(deCentavos(centavos(textoDe(p, "valor")) - devolvido)),
                                        QStringLiteral("PixDevolucaoInvalida"));
            J d;
            d["id"] = s(id);
            d["rtrId"] = s(QStringLiteral("D12345678") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmm"))
                           + aleatorio(11, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
            d["valor"] = s(valor);
            if (corpo.contains("natureza"))
                d["natureza"] = corpo["natureza"];
            if (corpo.contains("descricao"))
                d["descricao"] = corpo["descricao"];
            d["horario"] = {{"solicitacao", s(agora())}};
            d["status"] = "EM_PROCESSAMENTO";
            devolucoes.push_back(d);
            return json(d, 201);
        }
        return respostaProblema(405, QStringLiteral("Operação inválida"), QStringLiteral("Método não suportado."));
    }

    // ---- recurrences, solicitations, recurring charges

    CannedResponse recorrente(const QString &grupo, const QByteArray &metodo, const QStringList &seg,
                              const QUrlQuery &consulta, const J &corpo)
    {
        // The three groups share this code and differ in the map, the name of the id member and a
        // few status codes. The reference writes straight into the chosen map.
        std::map<QString, J> &loja = grupo == QLatin1String("rec") ? recs : grupo == QLatin1String("solicrec") ? solicrecs : cobrs;
        const char *chaveId = grupo == QLatin1String("rec") ? "idRec" : grupo == QLatin1String("solicrec") ? "idSolicRec" : "txid";
        const bool cobr = grupo == QLatin1String("cobr");
        if (seg.size() == 1 && metodo == "GET") {
            J itens = J::array();
            for (const auto &[id, r] : loja)
                itens.push_back(r);
            return lista(itens, consulta, cobr ? "cobsr" : "recs");
        }
        // POST on the collection creates in each group; only cobr also accepts an id chosen by the
        // client, through PUT.
        const bool criar = (seg.size() == 1 && metodo == "POST") || (cobr && seg.size() == 2 && metodo == "PUT");
        if (criar) {
            if (!corpo.is_object() || corpo.empty())
                return respostaProblema(400, QStringLiteral("Requisição inválida"), QStringLiteral("Corpo vazio."));
            QString id;
            const QString dia = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
            // These ids have 29 characters: 10 of prefix, 8 of date and 11 random.
            if (grupo == QLatin1String("rec"))
                id = QStringLiteral("RR12345678") + dia + aleatorio(11, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
            else if (grupo == QLatin1String("solicrec"))
                id = QStringLiteral("SC12345678") + dia + aleatorio(11, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
            else
                id = seg.size() == 2 ? seg[1] : aleatorio(32);
            J r;
            // The id goes in first so that it leads the ordered output. Body members follow and
            // may overwrite it in the record, but not the map key.
            r[chaveId] = s(id);
            for (auto m = corpo.begin(); m != corpo.end(); ++m)
                r[m.key()] = m.value();
            // Set after the body was copied, so a status sent by the client does not survive
            // creation.
            r["status"] = cobr ? "CRIADA" : "CRIADA";
            r[grupo == QLatin1String("solicrec") ? "atualizacoes" : "atualizacao"] =
                J::array({{{"status", "CRIADA"}, {"data", s(agora().left(23) + u'Z')}}});
            // A PUT with a txid already in use replaces the earlier record.
            loja[id] = r;
            return json(r, 201);
        }
        auto it = loja.find(seg.value(1));
        if (it == loja.end())
            return respostaProblema(404, QStringLiteral("Não encontrado"),
                                    QStringLiteral("Nenhum registro com o id %1.").arg(seg.value(1)),
                                    QStringLiteral("NaoEncontrado"));
        J &r = it->second;
        if (seg.size() == 2 && metodo == "GET")
            return json(r, 200);
        if (seg.size() == 2 && metodo == "PATCH") {
            // Each member sent replaces the stored one, status included; no transition is checked
            // here.
            for (auto m = corpo.begin(); m != corpo.end(); ++m)
                r[m.key()] = m.value();
            return json(r, grupo == QLatin1String("solicrec") ? 201 : 200);
        }
        if (cobr && seg.size() == 4 && seg[2] == QLatin1String("retentativa") && metodo == "POST") {
            // Parsed as a real calendar date, so "2025-02-30" is refused as well as text in
            // another format.
            if (!QDate::fromString(seg[3], QStringLiteral("yyyy-MM-dd")).isValid())
                return respostaProblema(400, QStringLiteral("Data inválida"), seg[3]);
            if (!r.contains("tentativas"))
                r["tentativas"] = J::array();
            r["tentativas"].push_back({{"tipo", "RIFL"}, {"status", "SOLICITADA"}, {"dataLiquidacao", s(seg[3])}});
            return json(r, 201);
        }
        return respostaProblema(405, QStringLiteral("Operação inválida"), QStringLiteral("Método não suportado."));
    }

    CannedResponse locrec(const QByteArray &metodo, const QStringList &seg, const QUrlQuery &consulta)
    {
        if (seg.size() == 1 && metodo == "POST") {
            const qint64 id = ++seq;
            J l;
            l["id"] = id;
            l["location"] = s(novaLocation(QStringLiteral("rec")));
            l["criacao"] = s(agora());
            locrecs[id] = l;
            return json(l, 201);
        }
        if (seg.size() == 1 && metodo == "GET") {
            J itens = J::array();
            for (const auto &[id, l] : locrecs)
                itens.push_back(l);
            return lista(itens, consulta, "loc");
        }
        // Text that is not a number turns into 0, which no location has because ids start at 1, so
        // it gets the 404.
        auto it = locrecs.find(seg.value(1).toLongLong());
        if (it == locrecs.end())
            return respostaProblema(404, QStringLiteral("Location não encontrada"), seg.value(1), QStringLiteral("NaoEncontrado"));
        if (seg.size() == 2 && metodo == "GET")
            return json(it->second, 200);
        if (seg.size() == 3 && seg[2] == QLatin1String("idRec") && metodo == "DELETE") {
            // Erasing a member that is absent does nothing, so the call also succeeds when no
            // recurrence is linked.
            it->second.erase("idRec");
            return json(it->second, 200);
        }
        return respostaProblema(405, QStringLiteral("Operação inválida"), QStringLiteral("Método não suportado."));
    }

    // ---- webhooks

    CannedResponse webhook(const QString &grupo, const QByteArray &metodo, const QStringList &seg,
                           const QUrlQuery &consulta, const J &corpo)
    {
        if (grupo == QLatin1String("webhook") && seg.size() == 1 && metodo == "GET") {
            J itens = J::array();
            for (const auto &[chave, w] : webhooks)
                itens.push_back(w);
            return lista(itens, consulta, "webhooks");
        }
        const bool comChave = grupo != QLatin1String("webhookrec");
        // The keyed kinds need exactly one id after the group name and webhookrec accepts none.
        if ((comChave && seg.size() != 2) || (!comChave && seg.size() != 1))
            return respostaProblema(404, QStringLiteral("Não encontrado"), seg.join(u'/'), QStringLiteral("NaoEncontrado"));
        const QString chave = seg.value(1);
        // Points at the stored webhook, or is null when there is none, so that GET and the 404
        // below work the same for all three kinds.
        J *atual = nullptr;
        std::map<QString, J> *loja = grupo == QLatin1String("webhook") ? &webhooks : &webhooksCobR;
        if (comChave) {
            auto it = loja->find(chave);
            atual = it == loja->end() ? nullptr : &it->second;
        } else if (!webhookRec.is_null()) {
            atual = &webhookRec;
        }
        // Handled before the test for an existing webhook, since PUT both creates and replaces.
        if (metodo == "PUT") {
            const QString url = textoDe(corpo, "webhookUrl");
            if (url.isEmpty())
                return respostaProblema(400, QStringLiteral("Webhook inválido"), QStringLiteral("webhookUrl não informado."),
                                        QStringLiteral("WebhookOperacaoInvalida"));
            J w;
            w["webhookUrl"] = s(url);
            if (comChave)
                w["chave"] = s(chave);
            w["criacao"] = s(agora().left(23) + u'Z');
            if (comChave)
                (*loja)[chave] = w;
            else
                webhookRec = w;
            return CannedResponse::json(QByteArray(), 200);
        }
        if (!atual)
            return respostaProblema(404, QStringLiteral("Webhook não encontrado"), chave, QStringLiteral("WebhookNaoEncontrado"));
        if (metodo == "GET")
            return json(*atual, 200);
        // Erasing leaves atual pointing at a destroyed element for the keyed kinds, so it must not
        // be used from here on.
        if (metodo == "DELETE") {
            if (comChave)
                loja->erase(chave);
            else
                webhookRec = J();
            CannedResponse r;
            r.status = 204;
            // The default content type is cleared because a 204 carries no body.
            r.contentType.clear();
            return r;
        }
        return respostaProblema(405, QStringLiteral("Operação inválida"), QStringLiteral("Método não suportado."));
    }
};

LoopbackPsp::LoopbackPsp() : LoopbackPsp(Opcoes{}) {}

LoopbackPsp::LoopbackPsp(Opcoes opcoes) : d(std::make_unique<Impl>())
{
    // The options are stored first, as the lines below and the request handler read them from
    // d->o.
    d->o = std::move(opcoes);
    TestHttpServer::Options so;
    so.tls = true;
    so.requireClientCert = d->o.exigirCertificado;
    // Asks for a certificate even when none is required, so one that the client does present can
    // still be recorded with the request.
    so.requestClientCert = true;
    d->servidor = std::make_unique<TestHttpServer>(so);
    // Captures the Impl pointer, not the LoopbackPsp. It stays valid because the destructor stops
    // the server before Impl goes away.
    d->servidor->setFallback([impl = d.get()](const RecordedRequest &req) { return impl->atender(req); });
}

LoopbackPsp::~LoopbackPsp()
{
    // The server's threads stop before the state they use goes.
    d->servidor.reset();
}

QString LoopbackPsp::urlBase() const { return d->base(); }
// Built on the host address and not on urlBase(), because caminhoToken() already contains the base
// path when it is the default one.
QString LoopbackPsp::urlToken() const { return d->servidor->baseUrl() + d->caminhoToken(); }
QString LoopbackPsp::urlHost() const { return d->servidor->baseUrl(); }
TestHttpServer &LoopbackPsp::servidor() { return *d->servidor; }

int LoopbackPsp::tokensEmitidos() const
{
    std::lock_guard lock(d->m);
    return d->tokens;
}

QString LoopbackPsp::ultimoToken() const
{
    std::lock_guard lock(d->m);
    return d->ultimoToken;
}

// Later API calls get 401 until a new token is issued. The count and ultimoToken keep their
// values.
void LoopbackPsp::revogarTokens()
{
    std::lock_guard lock(d->m);
    d->validos.clear();
}

// Makes a valid token without a request to the token endpoint; it counts in tokensEmitidos and
// becomes ultimoToken.
QString LoopbackPsp::emitirToken()
{
    std::lock_guard lock(d->m);
    return d->novoToken();
}

bool LoopbackPsp::existeCobranca(const QString &txid) const
{
    std::lock_guard lock(d->m);
    return d->cobs.count(txid) > 0;
}

int LoopbackPsp::quantidadeCobrancas() const
{
    std::lock_guard lock(d->m);
    return int(d->cobs.size());
}

// Returns the JSON text of a copy, payments included, or an empty text for an unknown txid.
QString LoopbackPsp::cobranca(const QString &txid) const
{
    std::lock_guard lock(d->m);
    auto it = d->cobs.find(txid);
    if (it == d->cobs.end())
        return QString();
    J r = it->second;
    r.erase("tipo_interno");
    return q(r.dump());
}

QString LoopbackPsp::statusCobranca(const QString &txid) const
{
    std::lock_guard lock(d->m);
    auto it = d->cobs.find(txid);
    return it == d->cobs.end() ? QString() : textoDe(it->second, "status");
}

QString LoopbackPsp::pagar(const QString &txid, const QString &valor, const QString &e2eid)
{
    std::lock_guard lock(d->m);
    return d->pagarTravado(txid, valor, e2eid);
}

// Counts GETs of this one charge, not lists. A request answered with 404 does not count, so the
// schedule may be set before the charge exists. Calling it again replaces the count and the
// amount.
void LoopbackPsp::pagarAposConsultas(const QString &txid, int consultas, const QString &valor)
{
    std::lock_guard lock(d->m);
    d->pagarApos[txid] = consultas;
    d->valorAgendado[txid] = valor;
}

// Changes only the status; a payment scheduled with pagarAposConsultas stays in place. An unknown
// txid is ignored.
void LoopbackPsp::expirar(const QString &txid)
{
    std::lock_guard lock(d->m);
    auto it = d->cobs.find(txid);
    if (it != d->cobs.end())
        it->second["status"] = "REMOVIDA_PELO_PSP";
}

void LoopbackPsp::responder(const QByteArray &metodo, const QString &caminho, const CannedResponse &resposta, int vezes)
{
    std::lock_guard lock(d->m);
    // The method is put in upper case because forcada compares it exactly with the one received.
    d->forcadas.append({metodo.toUpper(), caminho, resposta, vezes});
}

void LoopbackPsp::redirecionar(const QByteArray &metodo, const QString &caminho, const QString &para, int status, int vezes)
{
    CannedResponse r = CannedResponse::text(QByteArray());
    r.status = status;
    // A target containing "://" is used as it is; any other is appended to the base URL, so
    // "/cob/abc" stays on this server.
    r.redirectTo = (para.contains(QStringLiteral("://")) ? para : d->base() + para).toUtf8();
    // Called without holding m, since responder takes it.
    responder(metodo, caminho, r, vezes);
}

void LoopbackPsp::setGzip(bool ativo)
{
    std::lock_guard lock(d->m);
    d->gzip = ativo;
}

void LoopbackPsp::setAntes(Antes hook)
{
    std::lock_guard lock(d->m);
    // A request already running keeps the copy of the hook it took, so the old hook may still
    // finish after this returns.
    d->antes = std::move(hook);
}

void LoopbackPsp::setDepois(Depois hook)
{
    std::lock_guard lock(d->m);
    d->depois = std::move(hook);
}

QList<RecordedRequest> LoopbackPsp::requisicoes() const { return d->servidor->requests(); }

// Leaves out requests whose path is exactly the token path. Those answered by force or by a hook
// are included, as the HTTP server does the recording.
QList<RecordedRequest> LoopbackPsp::requisicoesApi() const
{
    QList<RecordedRequest> out;
    const QByteArray token = d->caminhoToken().toUtf8();
    for (const RecordedRequest &r : d->servidor->requests())
        if (r.path != token)
            out.append(r);
    return out;
}

void LoopbackPsp::limparRequisicoes() { d->servidor->clearRequests(); }

}
