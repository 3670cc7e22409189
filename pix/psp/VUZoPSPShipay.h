#pragma once
// Shipay, a payment aggregator with an order API instead of the PIX API.
// The engine keeps calling the standard charge and PIX operations; this
// adapter turns each of them into an order request (path, parameters, body,
// method) and each order answer back into the standard record:
//
//   create charge (POST /cob, PUT /cob/{txid})  POST /order with the order
//   query charge (GET /cob/{txid})               GET /order/{order id}, once
//                                                more on /orderv after a 400
//   remove charge (PATCH /cob/{txid})            DELETE /order/{order id}
//   list charges, list PIX (GET with a period)   GET /orders/list
//   query PIX (GET /pix/{id})                    GET /order/{id}
//   refund (PUT /pix/{id}/devolucao/{d})         DELETE /order/{id}/refund
//
// The txid the engine sees is the order id without its dashes. The order is
// built from the charge: debtor, amount and key, and from its additional
// information "order_ref", "wallet" and "item_1", "item_2"... (lines
// name=value of "ean", "item_title", "quantity", "sku", "unit_price"). The
// order API is also offered directly.

#include "pix/engine/VUZoPIXPSP.h"
#include "pix/psp/VUZoPSPComum.h"
#include "pix/psp/VUZoPSPShipaySchemas.h"

class TVUZoPIXCobSolicitada;

class TVUZoPSPShipay : public TVUZoPSP, public TVUZoPSPComEnderecos {
public:
    // Addresses: "producao", "sandbox" (what URLProducao and URLSandBox give when empty).
    TVUZoPSPShipay();

    QString SecretKey() const { return ClientSecret(); }
    void setSecretKey(const QString &v) { setClientSecret(v); }
    QString AccessKey() const { return fAccessKey; }
    void setAccessKey(const QString &v) { fAccessKey = v; }
    // Base URL outside production; the "sandbox" address when empty.
    QString URLSandBox() const;
    void setURLSandBox(const QString &v) { fURLSandBox = v; }
    QString URLProducao() const;
    void setURLProducao(const QString &v) { fURLProducao = v; }
    // Sees the order built from a charge before it is checked and sent.
    std::function<void(TShipayOrder &Order)> QuandoEnviarOrder;

    TShipayOrder &Order() { return fOrder; }
    TShipayOrderDueDate &OrderDueDate() { return fOrderDueDate; }
    TShipayOrderCreated &OrderCreated() { return fOrderCreated; }
    TShipayOrderInfo &OrderInfo() { return fOrderInfo; }
    TShipayOrdersList &OrderList() { return fOrderList; }
    TShipayOrderError &OrderError() { return fOrderError; }
    TShipayWalletArray &Wallets() { return fWallets; }

    // ---- the request cycle
    QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) override;
    void AjustarParametrosCaminho(const QString &Method, const QString &EndPoint) override;
    void AjustarParametrosConsulta(const QString &Method, const QString &EndPoint) override;
    void AjustarCorpo(const QString &Method, const QString &EndPoint, QByteArray &ABody) override;
    QString TraduzirEndPoint(const QString &Method, const QString &EndPoint) override;
    void TratarRetornoComErro(int ResultCode, const QByteArray &RespostaHttp, TVUZoPIXProblema &Problema) override;
    void Clear() override;
    // POST /pdvauth with the access key, secret key and client id; the
    // token lasts 4 hours.
    void Autenticar() override;
    // Past its validity the token is renewed with the refresh token, or
    // asked for again when there is none.
    void VerificarValidadeToken() override;
    // POST /refresh-token with the refresh token; without one (or after a
    // refusal) a full authentication.
    void RenovarToken() override;

    // ---- the order API
    void PostOrder(bool IsEOrder = false);
    // Needs Order.expiration.
    void PostOrderV(bool IsEOrder = false);
    void GetWallets();
    void GetOrderInfo(const QString &order_id);
    void GetOrderVInfo(const QString &order_id);
    // End date, limit and offset are sent when set.
    void GetOrdersList(const QDateTime &StartDate, const QDateTime &EndDate = QDateTime(), int Limit = 0, int Offset = 0);
    // True when the order ends cancelled or refunded.
    bool DeleteOrder(const QString &order_id);
    // True when cancelled, refunded or with the refund pending.
    bool RefundOrder(const QString &order_id, Currency ValorReembolso);
    void PostOrderDueDate();
    bool PatchOrderDueDate(const QString &order_id);
    bool DeleteOrderDueDate(const QString &order_id);

private:
    void QuandoAcessarEndPoint(const QString &AEndPoint, QString &AURL, QString &AMethod);
    void QuandoReceberRespostaEndPoint(const QString &AEndPoint, const QString &AURL, const QString &AMethod,
                                       int &AResultCode, QByteArray &RespostaHttp);
    QByteArray MontarOrder(const QByteArray &corpoCobranca, const QString &txid);
    void EscolherCarteira();
    QByteArray TraduzirOrderCriada(const QByteArray &resposta);
    QByteArray TraduzirOrderInfo(const QByteArray &resposta);
    QByteArray TraduzirListaCobrancas(const QByteArray &resposta);
    QByteArray TraduzirDevolucao(const QByteArray &resposta);
    QByteArray TraduzirPix(const QByteArray &resposta);
    QByteArray TraduzirListaPix(const QByteArray &resposta);

    // The order API's common frame: send, and on another code read the
    // error and raise "Erro HTTP".
    QByteArray Enviar(const QString &Method, const QString &EndPoint, QList<int> sucesso);
    void PostarOrder(const QString &EndPoint, bool IsEOrder);
    void ConsultarPorId(const QString &Method, const QString &EndPoint, const QString &order_id,
                        const QStringList &extras = {}, const QByteArray &corpo = QByteArray());
    void LerResposta(TVUZoPIXSchema &registro, const QByteArray &resposta);

    QString fAccessKey, fURLSandBox, fURLProducao;
    TShipayOrder fOrder;
    TShipayOrderDueDate fOrderDueDate;
    TShipayOrderCreated fOrderCreated;
    TShipayOrderInfo fOrderInfo;
    TShipayOrdersList fOrderList;
    TShipayOrderError fOrderError;
    TShipayWalletArray fWallets;
};

// The engine's statuses of an order.
TVUZoPIXStatusCobranca ShipayStatusParaCobranca(TShipayOrderStatus s);
TVUZoPIXStatusDevolucao ShipayStatusParaDevolucao(TShipayOrderStatus s);
// The EAN-13 check digit of twelve digits (GS1).
int DigitoEAN13(const QString &dozeDigitos);
