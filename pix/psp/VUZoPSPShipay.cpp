/*
 * Turns the engine's charge and PIX requests into calls on an order API, and the order answers
 * back into charge, PIX and refund records. The engine drives it through hooks: the endpoint,
 * path, query, body and verb are each translated on the way out, and a response hook rewrites the
 * body, and for creations and refunds the result code, on the way in. The last order, answers and
 * wallets stay in members that both directions share, so an answer to a creation is completed from
 * the order that was sent. The direct order methods use the same members, and the lookups, the
 * listing and the deletions start with Clear(), which also empties a prepared order.
 */
#include "pix/psp/VUZoPSPShipay.h"

#include "pix/VUZoPIXBRCode.h"
#include "pix/VUZoPIXUtil.h"
#include "pix/engine/VUZoPIXEndPoints.h"
#include "platform/base/DateUtils.h"

#include <QRegularExpression>

namespace {

// These two are the engine's own endpoint names. The hooks compare against them to decide what to
// translate, so a path of the order API itself, such as /order or /v1/wallets, passes through the
// hooks without being taken for a charge or a PIX.
const QString kCob = QStringLiteral("/cob");
const QString kPix = QStringLiteral("/pix");

// Gives the txid form of an order id: a 36-character UUID becomes 32 characters.
// AjustarParametrosCaminho does the reverse when the engine later queries by that txid.
QString semHifens(const QString &id) { return QString(id).remove(QLatin1Char('-')); }

// Writes the clock time the value holds, with no zone or offset and no conversion. An invalid date
// gives an empty string.
QString periodo(const QDateTime &v) { return v.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")); }

// The lifetime of an order that does not say when it expires.
QDateTime expiracaoOu60Minutos(const QDateTime &expiracao, const QDateTime &criacao)
{
    // An order created at 10:00 without an expiry is taken to expire at 11:00, which segundosEntre
    // then turns into 3600. An invalid creation time stays invalid, and the distance then comes
    // out as 0.
    return expiracao.isValid() ? expiracao : criacao.addSecs(3600);
}

int segundosEntre(const QDateTime &a, const QDateTime &b)
{
    // The charge record holds its expiry as a duration in seconds, not as a moment: 10:00 to 10:15
    // gives 900. The absolute value makes the order of the arguments irrelevant.
    return int(qAbs(a.secsTo(b)));
}

template <class T>
QByteArray json(const T &registro)
{
    return registro.AsJSON().toUtf8();
}

} // namespace

// Refunded and refund-pending orders still count as concluded, because the charge was paid; the
// refund is told apart by ShipayStatusParaDevolucao. Cancelled and expired both become a removal
// by the PSP. A status without a case gives stcNENHUM.
TVUZoPIXStatusCobranca ShipayStatusParaCobranca(TShipayOrderStatus s)
{
    switch (s) {
    case spsPending:
    case spsPendingV:
        return stcATIVA;
    case spsApproved:
    case spsRefunded:
    case spsRefundPending:
        return stcCONCLUIDA;
    case spsCancelled:
    case spsExpired:
        return stcREMOVIDA_PELO_PSP;
    default:
        return stcNENHUM;
    }
}

// Reads the same order status from the refund's side: an approved order has been paid and nothing
// returned, hence stdNAO_REALIZADO. A status that says nothing about a refund, such as pending,
// gives stdNENHUM.
TVUZoPIXStatusDevolucao ShipayStatusParaDevolucao(TShipayOrderStatus s)
{
    switch (s) {
    case spsApproved:
        return stdNAO_REALIZADO;
    case spsRefunded:
    case spsRefundPending:
        return stdDEVOLVIDO;
    case spsPartial_Refunded:
        return stdEM_PROCESSAMENTO;
    default:
        return stdNENHUM;
    }
}

int DigitoEAN13(const QString &dozeDigitos)
{
    // Weights alternate 1 and 3 from the left. For 200001000000 the sum is 2*1 + 1*3 = 5, so the
    // digit is 5. The characters are not checked to be digits, so the caller must pass digits
    // only.
    int soma = 0;
    for (int i = 0; i < 12 && i < dozeDigitos.size(); ++i)
        soma += (dozeDigitos.at(i).unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    // The outer remainder matters when the sum is a multiple of 10: 10 - 0 would give 10, which is
    // not a single digit, and it becomes 0.
    return (10 - soma % 10) % 10;
}

TVUZoPSPShipay::TVUZoPSPShipay()
{
    fEnderecos.Registrar(QStringLiteral("Shipay"), {QStringLiteral("producao"), QStringLiteral("sandbox")});
    // Both hooks capture this, so they are bound to this very object and must not outlive it or be
    // carried over to another one.
    fpQuandoAcessarEndPoint = [this](const QString &e, QString &u, QString &m) { QuandoAcessarEndPoint(e, u, m); };
    fpQuandoReceberRespostaEndPoint = [this](const QString &e, const QString &u, const QString &m, int &c, QByteArray &r) {
        QuandoReceberRespostaEndPoint(e, u, m, c, r);
    };
    // Orders are not the central bank's records: no id checks.
    fpIsBacen = false;
}

QString TVUZoPSPShipay::URLSandBox() const
{
    // An address set by the caller wins over the registered one. A value of blanks only counts as
    // not set.
    return fURLSandBox.trimmed().isEmpty() ? fEnderecos.Valor(QStringLiteral("sandbox")) : fURLSandBox.trimmed();
}

QString TVUZoPSPShipay::URLProducao() const
{
    return fURLProducao.trimmed().isEmpty() ? fEnderecos.Valor(QStringLiteral("producao")) : fURLProducao.trimmed();
}

QString TVUZoPSPShipay::ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente)
{
    // Every environment other than production goes to the sandbox address.
    const bool producao = Ambiente == ambProducao;
    const QString url = producao ? URLProducao() : URLSandBox();
    // Neither set: the address's own message says which one is missing.
    return url.isEmpty() ? Endereco(producao ? QStringLiteral("producao") : QStringLiteral("sandbox")) : url;
}

void TVUZoPSPShipay::Clear()
{
    // Besides the base state this drops the order being prepared and the wallet list. After it an
    // order has to be filled again, and the next charge without a wallet fetches the wallets anew.
    TVUZoPSP::Clear();
    fOrder.Clear();
    fOrderDueDate.Clear();
    fOrderCreated.Clear();
    fOrderInfo.Clear();
    fOrderList.Clear();
    fOrderError.Clear();
    fWallets.Clear();
}

// ---- token

void TVUZoPSPShipay::Autenticar()
{
    TVUZoJSON corpo = TVUZoJSON::object();
    corpo["access_key"] = fAccessKey.toStdString();
    corpo["secret_key"] = SecretKey().toStdString();
    corpo["client_id"] = ClientID().toStdString();
    TVUZoPixRequisicaoToken r;
    r.URL = ObterURLAmbiente(PixAmbiente(*this)) + QStringLiteral("/pdvauth");
    r.Corpo = QByteArray::fromStdString(corpo.dump());
    r.TipoConteudo = "application/json";
    // The three credentials already travel in the JSON body, so none are added by the common token
    // request.
    r.credenciais = TVUZoPixRequisicaoToken::Credenciais::Nenhuma;
    r.GuardarRefreshToken = true;
    AutenticarComToken(r);
    // The answer's lifetime is not trusted: four hours from now.
    DefinirToken(fpToken, QDateTime::currentDateTime().addSecs(4 * 3600), fpRefreshToken);
}

// Exchanges the refresh token for a new pair. It needs a session still marked as authenticated:
// TratarRetornoComErro clears that mark on a 401, and from then on, as with an empty refresh
// token, the base class's renewal is used instead.
void TVUZoPSPShipay::RenovarToken()
{
    if (!fpAutenticado || fpRefreshToken.isEmpty()) {
        TVUZoPSP::RenovarToken();
        return;
    }
    TVUZoPixRequisicaoToken r;
    r.URL = ObterURLAmbiente(PixAmbiente(*this)) + QStringLiteral("/refresh-token");
    // The refresh token itself is the bearer here, not the access token it replaces. The answer
    // brings a new refresh token, which is kept for the next renewal.
    r.Cabecalhos = {"Authorization:Bearer " + fpRefreshToken.toUtf8()};
    r.credenciais = TVUZoPixRequisicaoToken::Credenciais::Nenhuma;
    r.GuardarRefreshToken = true;
    AutenticarComToken(r);
    DefinirToken(fpToken, QDateTime::currentDateTime().addSecs(4 * 3600), fpRefreshToken);
}

void TVUZoPSPShipay::VerificarValidadeToken()
{
    // Without a valid expiry date there is nothing to compare, so no renewal starts here. At the
    // exact moment of expiry the token is still used; it is replaced only once that moment has
    // passed.
    if (!fpValidadeToken.isValid() || QDateTime::currentDateTime() <= fpValidadeToken)
        return;
    if (fpRefreshToken.isEmpty()) {
        RegistrarLog(QStringLiteral("Autenticar"), 3);
        Autenticar();
        // The callback is called here only after a full authentication, not on the renewal path
        // below.
        if (OnDepoisAutenticar)
            OnDepoisAutenticar(fpToken, fpValidadeToken);
    } else {
        RegistrarLog(QStringLiteral("RenovarToken"), 3);
        RenovarToken();
    }
}

// ---- translation of the standard requests

QString TVUZoPSPShipay::TraduzirEndPoint(const QString &Method, const QString &EndPoint)
{
    const QString metodo = Method.toUpper();
    // The number of query parameters tells a single lookup from a listing: a listing carries at
    // least the start and end of its period, so two or more parameters lead to /orders/list and
    // fewer to /order.
    const QString umOuLista = URLQueryParams().Count() < 2 ? QStringLiteral("/order") : QStringLiteral("/orders/list");
    if (EndPoint == kCob)
        return umOuLista;
    if (EndPoint == kPix)
        return metodo == QLatin1String("PUT") || metodo == QLatin1String("GET") ? umOuLista
                                                                                 : QStringLiteral("/reconciliation/v2/pix-any-bank");
    return EndPoint.trimmed();
}

// Rewrites the path segments in place to fit the order API. For a refund, the segments id,
// "devolucao" and refund id become id and "refund"; a PIX query keeps just the id; a creation
// keeps none.
void TVUZoPSPShipay::AjustarParametrosCaminho(const QString &Method, const QString &EndPoint)
{
    QStringList &params = URLPathParams();
    if (params.isEmpty())
        return;
    if (EndPoint == kPix && Method == QLatin1String("PUT")) {
        params = {params.first(), QStringLiteral("refund")};
        return;
    }
    if (EndPoint == kPix && Method == QLatin1String("GET")) {
        params = {params.first()};
        return;
    }
    if (Method == QLatin1String("POST") || Method == QLatin1String("PUT")) {
        // The aggregator chooses the order id.
        params.clear();
        // AjustarCorpo takes the txid from these same segments. Once they are cleared it gets an
        // empty txid, and the charge then needs an "order_ref" of its own.
        return;
    }
    if (EndPoint != kCob)
        return;
    for (QString &p : params) {
        // Only a value of exactly 32 characters can be a UUID that lost its dashes. Other
        // segments, including an id that still has its dashes (36 characters), are left as they
        // are.
        if (p.size() != 32)
            continue;
        const QString novo = InserirHifensUUID(p);
        if (LogAtivo(2))
            RegistrarLog(QStringLiteral("Parametro(Path) alterado: %1 => %2").arg(p, novo), 2);
        p = novo;
    }
}

// Renames the engine's period and paging parameters to the order API's names and rewrites the
// dates in its format. Names are matched without regard to case. The result is collected in a
// separate list so that the one being walked is not changed meanwhile.
void TVUZoPSPShipay::AjustarParametrosConsulta(const QString &, const QString &)
{
    TVUZoQueryParams &q = URLQueryParams();
    if (q.Count() == 0)
        return;
    TVUZoQueryParams novos;
    for (const auto &item : q.Itens()) {
        const QString nome = item.first.toLower();
        QString novoNome, novoValor = item.second;
        try {
            if (nome == QLatin1String("inicio")) {
                novoNome = QStringLiteral("start_date");
                novoValor = periodo(PixLerDataHora(item.second));
            } else if (nome == QLatin1String("fim")) {
                novoNome = QStringLiteral("end_date");
                novoValor = periodo(PixLerDataHora(item.second));
            } else if (nome == QLatin1String("paginacao.paginaatual")) {
                novoNome = QStringLiteral("offset");
            } else if (nome == QLatin1String("paginacao.itensporpagina")) {
                novoNome = QStringLiteral("limit");
            }
        } catch (const EVUZoPixException &e) {
            DispararExcecao(e);
        }
        // A parameter with no counterpart is dropped from the translated list, so a filter other
        // than period and paging does not reach the order API.
        if (novoNome.isEmpty())
            continue;
        RegistrarLog(QStringLiteral("Parametro(Query) alterado: %1=%2 => %3=%4").arg(item.first, item.second, novoNome, novoValor), 2);
        novos.Add(novoNome, novoValor);
    }
    // When nothing was translated the list stays whole. That keeps the parameters GetOrdersList
    // fills in, such as start_date, which already carry the API's names and match none of the
    // cases above.
    if (novos.Count() > 0)
        q = novos;
}

void TVUZoPSPShipay::AjustarCorpo(const QString &Method, const QString &EndPoint, QByteArray &ABody)
{
    const QString metodo = Method.toUpper();
    // The verbs are tested in both forms, the engine's and the one QuandoAcessarEndPoint puts in
    // its place, here and in the branches below, so the body is translated with either.
    if (EndPoint == kCob && (metodo == QLatin1String("PUT") || metodo == QLatin1String("POST"))) {
        ABody = MontarOrder(ABody, URLPathParams().value(0));
    } else if (EndPoint == kCob && (metodo == QLatin1String("DELETE") || metodo == QLatin1String("PATCH"))) {
        // The engine asks for a removal by sending a new status in the body. For the order API the
        // DELETE verb says it all, so that body is emptied; a PATCH with other content keeps its
        // body.
        if (ABody.contains("REMOVIDA_PELO_USUARIO_RECEBEDOR"))
            ABody.clear();
    } else if (EndPoint == kPix && (metodo == QLatin1String("PUT") || metodo == QLatin1String("DELETE"))) {
        // Of the engine's refund request only the amount is carried over, as a JSON number in
        // "amount".
        TVUZoPIXDevolucaoSolicitada devolucao;
        try {
            devolucao.setAsJSON(QString::fromUtf8(ABody));
        } catch (const EVUZoPixException &e) {
            DispararExcecao(e);
        }
        TVUZoJSON j = TVUZoJSON::object();
        j["amount"] = PixNumeroJSON(devolucao.valor());
        ABody = QByteArray::fromStdString(j.dump());
    }
}

// Builds fOrder from the charge in a fixed sequence: fields of the charge, then the caller's
// callback, then defaults for whatever is still blank. Because the defaults come last, a
// reference, wallet or item set by the callback is kept. fOrder must survive until the answer
// arrives, since TraduzirOrderCriada reads buyer, total and reference from it.
QByteArray TVUZoPSPShipay::MontarOrder(const QByteArray &corpoCobranca, const QString &txid)
{
    fOrder.Clear();
    try {
        TVUZoPIXCobSolicitada cob;
        cob.setAsJSON(QString::fromUtf8(corpoCobranca));
        fOrder.buyer().name = cob.devedor().nome();
        // A CNPJ takes precedence; the CPF is used only when there is none.
        fOrder.buyer().setcpf_cnpj(cob.devedor().cnpj().isEmpty() ? cob.devedor().cpf() : cob.devedor().cnpj());
        fOrder.total = cob.valor().original();
        fOrder.pix_dict_key = cob.chave();
        for (int i = 0; i < cob.infoAdicionais().Count(); ++i) {
            const TVUZoPIXInfoAdicional &info = cob.infoAdicionais()[i];
            if (info.nome() == QLatin1String("order_ref"))
                fOrder.order_ref = info.valor();
            else if (info.nome() == QLatin1String("wallet"))
                fOrder.setwallet(info.valor());
        }
        // Items are looked up by number from 1 and the search ends at the first one missing: with
        // item_1, item_2 and item_4, only the first two are read.
        for (int n = 1;; ++n) {
            const TVUZoPIXInfoAdicional *info = cob.infoAdicionais().Find(QStringLiteral("item_%1").arg(n));
            if (!info)
                break;
            TShipayItem &item = fOrder.items().New();
            item.quantity = 1;
            for (const QString &linha : info->valor().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
                // Only the first equals sign separates name from value, so "item_title=Kit A=B"
                // gives the title "Kit A=B". Lines without one are skipped, as are unknown names.
                const int igual = linha.indexOf(QLatin1Char('='));
                if (igual < 0)
                    continue;
                const QString nome = linha.left(igual).trimmed(), valor = linha.mid(igual + 1).trimmed();
                if (nome == QLatin1String("ean"))
                    item.ean = valor;
                else if (nome == QLatin1String("item_title"))
                    item.item_title = valor;
                else if (nome == QLatin1String("sku"))
                    item.sku = valor;
                else if (nome == QLatin1String("quantity")) {
                    bool ok = false;
                    const int q = valor.toInt(&ok);
                    // An unreadable quantity counts as 1, the same as an item that gives none. An
                    // unreadable unit price, below, becomes zero.
                    item.quantity = ok ? q : 1;
                } else if (nome == QLatin1String("unit_price")) {
                    item.unit_price = Currency::parse(valor).value_or(Currency());
                }
            }
        }
    } catch (const EVUZoPixException &e) {
        DispararExcecao(e);
    }

    if (QuandoEnviarOrder)
        QuandoEnviarOrder(fOrder);
    // A charge created with a txid carries its reference in it.
    if (fOrder.order_ref.trimmed().isEmpty())
        fOrder.order_ref = txid.trimmed();
    if (fOrder.order_ref.trimmed().isEmpty())
        DispararExcecao(EVUZoPixException(QStringLiteral("\"order_ref\" ou \"txid\" não informado")));
    // The mark is added once: "PED10" becomes "PED10-vuzo", while a reference that already
    // contains it, in upper or lower case, is left alone. The empty check has to come first, or
    // the mark alone would pass as a reference.
    if (!fOrder.order_ref.toLower().contains(QLatin1String("-vuzo")))
        fOrder.order_ref += QStringLiteral("-vuzo");

    if (fOrder.wallet().trimmed().isEmpty())
        EscolherCarteira();

    // A charge without item lines still goes out with one item worth the whole total. Its code is
    // put together as 2 + 00001 + 000000, twelve digits, and the check digit 5 completes it to
    // 2000010000005.
    if (fOrder.items().IsEmpty()) {
        TShipayItem &item = fOrder.items().New();
        item.sku = QStringLiteral("00001");
        const QString ean = QStringLiteral("2") + item.sku + QStringLiteral("000000");
        item.ean = ean + QString::number(DigitoEAN13(ean));
        item.item_title = QStringLiteral("Item Vendido");
        item.quantity = 1;
        item.unit_price = fOrder.total;
    }
    return json(fOrder);
}

// Picks the wallet for an order that names none: the only one if there is just one, otherwise
// "pix" if present, otherwise the first. With "a" and "pix" it takes "pix"; with "a" and "b" it
// takes "a". The list is fetched once and reused until Clear() empties it.
void TVUZoPSPShipay::EscolherCarteira()
{
    if (fWallets.IsEmpty()) {
        // This is a complete request made while the body of another is being built, so its HTTP
        // state is cleared afterwards; otherwise the remains of the wallet exchange would be there
        // when the order is sent.
        GetWallets();
        LimparHTTP();
    }
    if (fWallets.Count() == 1) {
        fOrder.setwallet(fWallets[0].wallet);
        return;
    }
    for (int i = 0; i < fWallets.Count(); ++i) {
        if (fWallets[i].wallet == QLatin1String("pix")) {
            fOrder.setwallet(QStringLiteral("pix"));
            return;
        }
    }
    if (fWallets.Count() > 0)
        fOrder.setwallet(fWallets[0].wallet);
}

// Changes only the verb. The order API creates with POST even where the engine uses PUT with a
// txid, and both removal and refund are DELETE; the added "refund" path segment is what tells a
// refund from a removal.
void TVUZoPSPShipay::QuandoAcessarEndPoint(const QString &AEndPoint, QString &, QString &AMethod)
{
    if (AEndPoint == kCob) {
        if (AMethod == QLatin1String("POST") || AMethod == QLatin1String("PUT"))
            AMethod = QStringLiteral("POST");
        else if (AMethod == QLatin1String("PATCH"))
            AMethod = QStringLiteral("DELETE");
    } else if (AEndPoint == kPix && AMethod == QLatin1String("PUT")) {
        AMethod = QStringLiteral("DELETE");
    }
}

// Puts each answer into the record the engine expects. The verbs tested are the translated ones,
// so POST is a creation, DELETE on a charge a removal and DELETE on a PIX a refund. Other codes
// leave the body untouched for the error handling, apart from the second attempt below.
void TVUZoPSPShipay::QuandoReceberRespostaEndPoint(const QString &AEndPoint, const QString &AURL, const QString &AMethod,
                                                   int &AResultCode, QByteArray &RespostaHttp)
{
    const QString metodo = AMethod.toUpper();
    const bool lista = AURL.contains(QLatin1String("/orders/list"));
    if (AEndPoint == kCob) {
        if (metodo == QLatin1String("POST") && (AResultCode == 200 || AResultCode == 201)) {
            RespostaHttp = TraduzirOrderCriada(RespostaHttp);
            // A creation is reported as 201 whichever of the two success codes arrived; a refund,
            // further down, likewise turns its 200 into 201.
            AResultCode = 201;
        } else if (metodo == QLatin1String("DELETE") && AResultCode == 200) {
            RespostaHttp = TraduzirOrderCriada(RespostaHttp);
        } else if (metodo == QLatin1String("GET") && !lista) {
            if (AResultCode == 400) {
                // A due-date order lives under another path: one more try there.
                epCob().Clear();
                PrepararHTTP();
                ConfigurarAutenticacao(AMethod, AEndPoint);
                QString url = AURL;
                // Turns /order/{id} into /orderv/{id}. Listings must stay out of this branch,
                // since /orders/list contains the same text and would be altered too. The second
                // attempt overwrites code and body, so its result is the one the engine sees.
                url.replace(QLatin1String("/order"), QLatin1String("/orderv"));
                TransmitirHttp(AMethod, url, AResultCode, RespostaHttp);
            }
            if (AResultCode == 200)
                RespostaHttp = TraduzirOrderInfo(RespostaHttp);
        } else if (metodo == QLatin1String("GET") && AResultCode == 200) {
            RespostaHttp = TraduzirListaCobrancas(RespostaHttp);
        }
    } else if (AEndPoint == kPix) {
        if (metodo == QLatin1String("DELETE") && AResultCode == 200) {
            RespostaHttp = TraduzirDevolucao(RespostaHttp);
            AResultCode = 201;
        } else if (metodo == QLatin1String("GET") && AResultCode == 200) {
            RespostaHttp = lista ? TraduzirListaPix(RespostaHttp) : TraduzirPix(RespostaHttp);
        }
    }
}

// ---- translation of the answers

void TVUZoPSPShipay::LerResposta(TVUZoPIXSchema &registro, const QByteArray &resposta)
{
    try {
        registro.setAsJSON(QString::fromUtf8(resposta));
    } catch (const EVUZoPixException &e) {
        DispararExcecao(e);
    }
}

// Builds the charge from two sources: id, status, QR code and key come from the answer, while
// buyer, total and reference come from fOrder. The creation time is the local clock at this
// moment, and the expiry is counted in seconds from it.
QByteArray TVUZoPSPShipay::TraduzirOrderCriada(const QByteArray &resposta)
{
    LerResposta(fOrderCreated, resposta);
    TVUZoPIXCobGerada cob;
    const QDateTime criacao = QDateTime::currentDateTime();
    const QDateTime expiracao = expiracaoOu60Minutos(fOrderCreated.expiration_date, criacao);
    cob.calendario().setcriacao(criacao);
    cob.calendario().setexpiracao(segundosEntre(criacao, expiracao));
    cob.settxId(semHifens(fOrderCreated.order_id));
    cob.setstatus(ShipayStatusParaCobranca(fOrderCreated.status));
    cob.setpixCopiaECola(fOrderCreated.qr_code_text);
    try {
        if (!fOrderCreated.pix_dict_key.trimmed().isEmpty())
            cob.setchave(fOrderCreated.pix_dict_key.trimmed());
    } catch (const EVUZoPixException &) {
        // Not a key of the PIX system: the charge stands without it.
    }
    const auto info = [&](const QString &nome, const QString &valor) {
        TVUZoPIXInfoAdicional &i = cob.infoAdicionais().New();
        i.setnome(nome);
        i.setvalor(valor);
    };
    info(QStringLiteral("order_id"), fOrderCreated.order_id);
    info(QStringLiteral("wallet"), fOrderCreated.wallet);
    if (fOrderCreated.wallet == QLatin1String("pix")) {
        info(QStringLiteral("pix_psp"), fOrderCreated.pix_psp);
        try {
            TVUZoPIXQRCodeDinamico qr;
            // The QR text is decoded only to obtain the payload's location, so errors in its other
            // fields are tolerated.
            qr.setIgnoreErrors(true);
            qr.setAsString(fOrderCreated.qr_code_text);
            if (!qr.URL().isEmpty()) {
                cob.setlocation(qr.URL());
                cob.loc().setlocation(qr.URL());
                cob.loc().settipoCob(tcoCob);
            }
        } catch (const EVUZoPixException &) {
            // A payload without a location leaves the charge without one.
        }
    }
    try {
        cob.devedor().setnome(fOrder.buyer().name);
        const QString doc = fOrder.buyer().cpf_cnpj();
        // A CPF has 11 digits and a CNPJ 14, so a length under 12 separates them. A missing
        // document takes the CPF path.
        if (doc.size() < 12)
            cob.devedor().setcpf(doc);
        else
            cob.devedor().setcnpj(doc);
    } catch (const EVUZoPixException &) {
        // The buyer was checked when the order was made.
    }
    cob.valor().setoriginal(fOrder.total);
    info(QStringLiteral("order_ref"), fOrder.order_ref);
    return json(cob);
}

QByteArray TVUZoPSPShipay::TraduzirOrderInfo(const QByteArray &resposta)
{
    LerResposta(fOrderInfo, resposta);
    const TShipayOrderInfo &o = fOrderInfo;
    TVUZoPIXCobCompleta cob;
    cob.calendario().setcriacao(o.created_at);
    // Both arguments start from the order's own creation time, not the current time, so repeated
    // queries of one order give the same duration.
    cob.calendario().setexpiracao(segundosEntre(o.created_at, expiracaoOu60Minutos(o.expiration_date, o.created_at)));
    cob.valor().setoriginal(o.total_order);
    cob.settxId(semHifens(o.order_id));
    cob.setstatus(ShipayStatusParaCobranca(o.status));
    const auto info = [&](const QString &nome, const QString &valor) {
        TVUZoPIXInfoAdicional &i = cob.infoAdicionais().New();
        i.setnome(nome);
        i.setvalor(valor);
    };
    info(QStringLiteral("order_id"), o.order_id);
    info(QStringLiteral("wallet"), o.wallet);
    if (!o.wallet_payment_id.isEmpty())
        info(QStringLiteral("wallet_payment_id"), o.wallet_payment_id);
    if (o.wallet == QLatin1String("pix"))
        info(QStringLiteral("pix_psp"), o.pix_psp);
    // The payment id is what shows that a payment exists. Without it the charge is returned with
    // no PIX entry; with it the entry carries both the order total and the amount actually paid.
    if (!o.wallet_payment_id.isEmpty()) {
        TVUZoPIX &pix = cob.pix().New();
        pix.setendToEndId(o.wallet_payment_id);
        pix.settxid(o.order_id);
        pix.componentesValor().original().setvalor(o.total_order);
        pix.setvalor(o.paid_amount);
        pix.sethorario(o.payment_date);
    }
    return json(cob);
}

QByteArray TVUZoPSPShipay::TraduzirListaCobrancas(const QByteArray &resposta)
{
    LerResposta(fOrderList, resposta);
    TVUZoPIXCobsConsultadas lista;
    // The smaller of the announced count and the rows received bounds the loop: a count of 10 with
    // 3 rows reads 3, so the index never passes the end.
    const int n = qMin(fOrderList.count, fOrderList.data().Count());
    for (int i = 0; i < n; ++i) {
        const TShipayOrderData &d = fOrderList.data()[i];
        TVUZoPIXCobCompleta &cob = lista.cobs().New();
        cob.calendario().setcriacao(d.order_created_at);
        cob.calendario().setexpiracao(
            segundosEntre(d.order_created_at, expiracaoOu60Minutos(d.order_expiration_date, d.order_created_at)));
        cob.valor().setoriginal(d.total_order);
        cob.settxId(semHifens(d.order_id));
        cob.setstatus(ShipayStatusParaCobranca(d.status));
        TVUZoPIXInfoAdicional &id = cob.infoAdicionais().New();
        id.setnome(QStringLiteral("order_id"));
        id.setvalor(d.order_id);
        if (!d.wallet_payment_id.isEmpty()) {
            TVUZoPIXInfoAdicional &w = cob.infoAdicionais().New();
            w.setnome(QStringLiteral("wallet_payment_id"));
            w.setvalor(d.wallet_payment_id);
        }
    }
    return json(lista);
}

QByteArray TVUZoPSPShipay::TraduzirDevolucao(const QByteArray &resposta)
{
    LerResposta(fOrderInfo, resposta);
    // The path still holds the id the request was sent with, so an answer about another order is
    // refused before it can be taken for this refund.
    if (!URLPathParams().isEmpty() && fOrderInfo.order_id != URLPathParams().first().trimmed())
        DispararExcecao(EVUZoPixException(QStringLiteral("order_id diferente do informado")));
    TVUZoPIXDevolucao devolucao;
    devolucao.setid(semHifens(fOrderInfo.order_id));
    devolucao.setstatus(ShipayStatusParaDevolucao(fOrderInfo.status));
    devolucao.setmotivo(fOrderInfo.message);
    return json(devolucao);
}

QByteArray TVUZoPSPShipay::TraduzirPix(const QByteArray &resposta)
{
    LerResposta(fOrderInfo, resposta);
    TVUZoPIX pix;
    // The payment id of a wallet need not have the form of a central bank end-to-end id, so the id
    // checks are turned off before it is set.
    pix.setIsBacen(false);
    pix.setendToEndId(fOrderInfo.wallet_payment_id);
    pix.settxid(semHifens(fOrderInfo.order_id));
    pix.setvalor(fOrderInfo.paid_amount);
    if (fOrderInfo.status == spsRefunded || fOrderInfo.status == spsPartial_Refunded) {
        TVUZoPIXDevolucao &d = pix.devolucoes().New();
        // The order API gives no separate refund id here, so the refund is identified by the order
        // id without dashes, the same value as the txid.
        d.setid(semHifens(fOrderInfo.order_id));
        d.setstatus(ShipayStatusParaDevolucao(fOrderInfo.status));
        d.setmotivo(fOrderInfo.message);
    }
    return json(pix);
}

QByteArray TVUZoPSPShipay::TraduzirListaPix(const QByteArray &resposta)
{
    LerResposta(fOrderList, resposta);
    TVUZoPIXConsultados lista;
    const int n = qMin(fOrderList.count, fOrderList.data().Count());
    for (int i = 0; i < n; ++i) {
        const TShipayOrderData &d = fOrderList.data()[i];
        TVUZoPIX &pix = lista.pix().New();
        pix.setIsBacen(false);
        pix.setendToEndId(d.wallet_payment_id);
        pix.settxid(semHifens(d.order_id));
        // In a listing the amount is the order's total, while a single query through TraduzirPix
        // gives the amount paid.
        pix.setvalor(d.total_order);
        pix.sethorario(d.order_payment_date);
        pix.setinfoPagador(d.customer_name);
    }
    return json(lista);
}

void TVUZoPSPShipay::TratarRetornoComErro(int ResultCode, const QByteArray &RespostaHttp, TVUZoPIXProblema &Problema)
{
    // A body without a "message" member is not in the order API's error form, so the base class
    // interprets it. If a body that has one turns out not to be readable JSON, the problem is
    // filled in from the HTTP result instead.
    if (!RespostaHttp.contains("\"message\"")) {
        TVUZoPSP::TratarRetornoComErro(ResultCode, RespostaHttp, Problema);
        return;
    }
    RegistrarLog(QStringLiteral("TratarRetornoComErro( %1 )").arg(ResultCode), 3);
    // A refused token is asked for again at the next request, whatever the
    // body says.
    if (ResultCode == 401)
        fpAutenticado = false;
    try {
        const TVUZoJSON j = pixjson::parseObject(QString::fromUtf8(RespostaHttp));
        Problema.status = pixjson::getInt32(j, "code");
        Problema.detail = pixjson::getString(j, "message");
    } catch (const EVUZoPixException &) {
        PreencherProblemaHttp(Problema);
    }
}

// ---- the order API

QByteArray TVUZoPSPShipay::Enviar(const QString &Method, const QString &EndPoint, QList<int> sucesso)
{
    int codigo = 0;
    QByteArray resposta;
    AcessarEndPoint(Method, EndPoint, codigo, resposta);
    if (!sucesso.contains(codigo)) {
        try {
            fOrderError.setAsJSON(QString::fromUtf8(resposta));
        } catch (const EVUZoPixException &) {
            fOrderError.Clear();
        }
        PixErroHttp(*this, Http().ResultCode, Method, CalcularURLEndPoint(Method, EndPoint));
    }
    return resposta;
}

void TVUZoPSPShipay::PostarOrder(const QString &EndPoint, bool IsEOrder)
{
    const QByteArray corpo = json(fOrder).trimmed();
    if (fOrder.IsEmpty())
        DispararExcecao(EVUZoPixException(QStringLiteral("Objeto %1 não preenchido").arg(EndPoint)));
    // Only the previous answer is cleared. Clear() would also wipe fOrder, the very object being
    // sent.
    fOrderCreated.Clear();
    PrepararHTTP();
    if (IsEOrder)
        Http().Headers.append("x-shipay-order-type: e-order");
    Http().Document = corpo;
    Http().MimeType = "application/json";
    LerResposta(fOrderCreated, Enviar(QStringLiteral("POST"), EndPoint, {200, 201}));
}

void TVUZoPSPShipay::PostOrder(bool IsEOrder) { PostarOrder(QStringLiteral("/order"), IsEOrder); }

void TVUZoPSPShipay::PostOrderV(bool IsEOrder)
{
    // This path needs a positive expiration and checks it before anything is sent; PostOrder does
    // not ask for one.
    if (fOrder.expiration <= 0)
        DispararExcecao(EVUZoPixException(QStringLiteral("Propriedade %1 não atribuida").arg(QStringLiteral("expiration"))));
    PostarOrder(QStringLiteral("/orderv"), IsEOrder);
}

void TVUZoPSPShipay::GetWallets()
{
    fWallets.Clear();
    PrepararHTTP();
    const QByteArray resposta = Enviar(QStringLiteral("GET"), QStringLiteral("/v1/wallets"), {200});
    try {
        TVUZoJSON j = TVUZoJSON::object();
        // The whole answer is placed under the name "wallets", so that the array can read it as a
        // member of an object. A parse failure ends as an empty list and is reported below as an
        // account without wallets.
        j["wallets"] = TVUZoJSON::parse(resposta.toStdString());
        fWallets.ReadFromJSon(j);
    } catch (const std::exception &) {
        fWallets.Clear();
    }
    if (fWallets.IsEmpty())
        DispararExcecao(EVUZoPixHttpException(QStringLiteral("Nenhuma Carteira associada a essa conta")));
}

void TVUZoPSPShipay::ConsultarPorId(const QString &Method, const QString &EndPoint, const QString &order_id,
                                    const QStringList &extras, const QByteArray &corpo)
{
    // The id is copied before Clear(). A caller may pass OrderInfo().order_id itself, which
    // Clear() empties, and the reference would then be blank.
    const QString id = order_id.trimmed();
    if (id.isEmpty())
        DispararExcecao(EVUZoPixException(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("order_id"))));
    Clear();
    PrepararHTTP();
    URLPathParams() << id << extras;
    if (!corpo.isEmpty()) {
        Http().Document = corpo;
        Http().MimeType = "application/json";
    }
    LerResposta(fOrderInfo, Enviar(Method, EndPoint, {200}));
    // The comparison is exact, so the id must be given as the API writes it, dashes included where
    // it uses them.
    if (fOrderInfo.order_id != id)
        DispararExcecao(EVUZoPixException(QStringLiteral("order_id diferente do informado")));
}

void TVUZoPSPShipay::GetOrderInfo(const QString &order_id)
{
    ConsultarPorId(QStringLiteral("GET"), QStringLiteral("/order"), order_id);
}

void TVUZoPSPShipay::GetOrderVInfo(const QString &order_id)
{
    ConsultarPorId(QStringLiteral("GET"), QStringLiteral("/orderv"), order_id);
}

void TVUZoPSPShipay::GetOrdersList(const QDateTime &StartDate, const QDateTime &EndDate, int Limit, int Offset)
{
    Clear();
    PrepararHTTP();
    TVUZoQueryParams &q = URLQueryParams();
    q.Add(QStringLiteral("start_date"), periodo(StartDate));
    if (EndDate.isValid())
        q.Add(QStringLiteral("end_date"), periodo(EndDate));
    // Zero means not set for both limit and offset, so neither is sent and the API applies its own
    // defaults.
    if (Limit != 0)
        q.Add(QStringLiteral("limit"), QString::number(Limit));
    if (Offset != 0)
        q.Add(QStringLiteral("offset"), QString::number(Offset));
    LerResposta(fOrderList, Enviar(QStringLiteral("GET"), QStringLiteral("/orders/list"), {200}));
}

bool TVUZoPSPShipay::DeleteOrder(const QString &order_id)
{
    ConsultarPorId(QStringLiteral("DELETE"), QStringLiteral("/order"), order_id);
    // A false result means that the request was accepted but the order is in another state; a
    // failed request raises an error instead. OrderInfo() holds the status returned.
    return fOrderInfo.status == spsCancelled || fOrderInfo.status == spsRefunded;
}

bool TVUZoPSPShipay::RefundOrder(const QString &order_id, Currency ValorReembolso)
{
    // Zero and negative amounts are refused before any request is made.
    if (ValorReembolso <= Currency())
        DispararExcecao(
            EVUZoPixException(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("ValorReembolso"))));
    TVUZoJSON j = TVUZoJSON::object();
    j["amount"] = PixNumeroJSON(ValorReembolso);
    ConsultarPorId(QStringLiteral("DELETE"), QStringLiteral("/order"), order_id, {QStringLiteral("refund")},
                   QByteArray::fromStdString(j.dump()));
    // A pending refund counts as success here, unlike in DeleteOrder, because the money may be
    // returned later.
    return fOrderInfo.status == spsCancelled || fOrderInfo.status == spsRefunded || fOrderInfo.status == spsRefundPending;
}

void TVUZoPSPShipay::PostOrderDueDate()
{
    if (fOrderDueDate.IsEmpty())
        DispararExcecao(EVUZoPixException(QStringLiteral("Objeto %1 não preenchido").arg(QStringLiteral("OrderDueDate"))));
    const QByteArray corpo = json(fOrderDueDate);
    fOrderCreated.Clear();
    PrepararHTTP();
    Http().Document = corpo;
    Http().MimeType = "application/json";
    // Only 201 counts as success on this path, whereas PostarOrder also accepts 200.
    LerResposta(fOrderCreated, Enviar(QStringLiteral("POST"), QStringLiteral("/v1/bacen/order-due-date"), {201}));
}

bool TVUZoPSPShipay::PatchOrderDueDate(const QString &order_id)
{
    ConsultarPorId(QStringLiteral("PATCH"), QStringLiteral("/v1/bacen/order-due-date"), order_id);
    return fOrderInfo.status == spsCancelled || fOrderInfo.status == spsRefunded;
}

bool TVUZoPSPShipay::DeleteOrderDueDate(const QString &order_id)
{
    ConsultarPorId(QStringLiteral("DELETE"), QStringLiteral("/v1/bacen/order-due-date"), order_id);
    return fOrderInfo.status == spsCancelled || fOrderInfo.status == spsRefunded || fOrderInfo.status == spsRefundPending;
}
