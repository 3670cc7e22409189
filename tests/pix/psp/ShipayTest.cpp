// The order aggregator: charges turned into orders and back, the retry on
// the due-date orders' path, removal, refunds, wallets, tokens and the
// order API itself, against the loopback provider taught the order API.
#include "DialetoShipay.h"

#include "pix/psp/VUZoPSPShipay.h"

#include <QUrlQuery>

namespace {

// The adapter with a clock that can be moved past the token's validity.
class ShipayTeste : public TVUZoPSPShipay {
public:
    // Only the validity moves, to one second ago; the token itself stays. The next request must
    // then notice the expiry on its own and renew.
    void vencerToken() { fpValidadeToken = QDateTime::currentDateTime().addSecs(-1); }
};

// The order API's paths start at the host's root, so the base path is empty. Its sign-in is at
// /pdvauth, hence a standard token path that these tests do not ask for. No certificate is
// demanded, which matches the Material::Nenhum used in SetUp.
LoopbackPsp::Opcoes opcoesShipay()
{
    LoopbackPsp::Opcoes o;
    o.caminhoBase = QString();
    o.caminhoToken = QStringLiteral("/nenhum");
    o.exigirCertificado = false;
    o.enviarCopiaECola = true;
    return o;
}

class Shipay : public PspTeste {
protected:
    Shipay() : servidor(opcoesShipay()) {}

    void SetUp() override
    {
        PspTeste::SetUp();
        psp.setName(QStringLiteral("VUZoPSPShipay1"));
        psp.setAccessKey(QStringLiteral("chave-acesso"));
        // Every adapter address now leads to the loopback host, and no certificate file is set.
        // The helper fills only the client id and secret, so the access key that this API signs in
        // with is set separately above.
        ligarAoServidor(psp, servidor, Material::Nenhum);
        cd.setPSP(&psp);
        ensinarShipay(servidor, estado);
    }

    // This is a prefix match in order of arrival: "/order" also finds /orderv and /orders/list,
    // and last() is the newest request. Where the exact path matters, the tests compare it as
    // well.
    QList<RecordedRequest> comCaminho(const QString &inicio)
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : servidor.requisicoes())
            if (QString::fromUtf8(r.path).startsWith(inicio))
                out << r;
        return out;
    }

    // Each call adds a new row to the requested charge and does not replace one of the same name.
    void info(const QString &nome, const QString &valor)
    {
        TVUZoPIXInfoAdicional &i = psp.epCob().CobSolicitada().infoAdicionais().New();
        i.setnome(nome);
        i.setvalor(valor);
    }

    // Declared before psp, the server is destroyed after it, so the adapter never outlives the
    // host it talks to.
    LoopbackPsp servidor;
    std::shared_ptr<EstadoShipay> estado = std::make_shared<EstadoShipay>();
    ShipayTeste psp;
};

TEST_F(Shipay, TheChargeBecomesAnOrderWithItsBuyerItemsAndWallet)
{
    auto &cob = psp.epCob();
    cob.CobSolicitada().setchave(kChavePix);
    cob.CobSolicitada().valor().setoriginal(*Currency::parse(QStringLiteral("25.90")));
    cob.CobSolicitada().devedor().setnome(QStringLiteral("Maria da Silva"));
    cob.CobSolicitada().devedor().setcpf(QStringLiteral("123.456.789-09"));
    info(QStringLiteral("order_ref"), QStringLiteral("Caixa1-Venda77-VUZO"));
    info(QStringLiteral("wallet"), QStringLiteral(" PIX "));
    // An item travels as one additional info with a key=value pair on each line. The price may use
    // the decimal comma: "10,45" goes out as 10.45.
    info(QStringLiteral("item_1"), QStringLiteral("ean=7891234567895\nitem_title=Café 500g\nquantity=2\nsku=CAF500\nunit_price=10,45"));
    // Unreadable numbers do not stop the sale: "muitos" becomes a quantity of 1 and "abc" a price
    // of 0. The missing ean and sku go as empty strings.
    info(QStringLiteral("item_2"), QStringLiteral("item_title=Pão\nquantity=muitos\nunit_price=abc"));
    // The items are read by consecutive number, so the gap at item_3 ends the list and this one
    // must not reach the order.
    info(QStringLiteral("item_4"), QStringLiteral("item_title=nunca lido"));
    ASSERT_TRUE(cob.CriarCobrancaImediata()) << cob.Problema().AsJSON().toStdString();

    const QList<RecordedRequest> ordens = comCaminho(QStringLiteral("/order"));
    ASSERT_EQ(ordens.size(), 1);
    EXPECT_EQ(ordens[0].method, "POST");
    EXPECT_EQ(ordens[0].header("Authorization"), "Bearer " + servidor.ultimoToken().toUtf8());
    // The reference already has the suffix in another case; the wallet was given: no wallet list.
    EXPECT_EQ(QString::fromUtf8(ordens[0].body),
              QStringLiteral(R"({"buyer":{"cpf_cnpj":"12345678909","name":"Maria da Silva"},)"
                             R"("items":[{"ean":"7891234567895","item_title":"Café 500g","quantity":2.0,"sku":"CAF500","unit_price":10.45},)"
                             R"({"ean":"","item_title":"Pão","quantity":1.0,"sku":"","unit_price":0}],)"
                             R"("order_ref":"Caixa1-Venda77-VUZO","pix_dict_key":"%1","total":25.9,"wallet":"pix"})")
                  .arg(kChavePix));
    EXPECT_TRUE(comCaminho(QStringLiteral("/v1/wallets")).isEmpty());

    // The answer as the created charge: txid from the order id, the rest
    // from the order sent.
    TVUZoPIXCobGerada &g = cob.CobGerada();
    // The order id is a UUID of 36 characters; without its four hyphens it becomes a txid of 32.
    // comHifens goes the other way, as the order_id check below shows.
    EXPECT_EQ(g.txId().size(), 32);
    EXPECT_EQ(g.status(), stcATIVA);
    // The charge asked for no expiry, so this is the default of one hour.
    EXPECT_EQ(g.calendario().expiracao(), 3600);
    EXPECT_EQ(g.devedor().cpf(), QStringLiteral("12345678909"));
    EXPECT_EQ(g.devedor().nome(), QStringLiteral("Maria da Silva"));
    EXPECT_EQ(g.valor().original(), *Currency::parse(QStringLiteral("25.90")));
    EXPECT_EQ(g.chave(), kChavePix);
    EXPECT_EQ(g.infoAdicionais().Find(QStringLiteral("order_id"))->valor(), comHifens(g.txId()));
    EXPECT_EQ(g.infoAdicionais().Find(QStringLiteral("order_ref"))->valor(), QStringLiteral("Caixa1-Venda77-VUZO"));
    EXPECT_EQ(g.infoAdicionais().Find(QStringLiteral("pix_psp"))->valor(), QStringLiteral("Loopback"));
    EXPECT_TRUE(g.location().startsWith(QStringLiteral("pix.loopback.test/qr/v2/")));
    EXPECT_EQ(g.loc().location(), g.location());
    EXPECT_EQ(g.loc().tipoCob(), tcoCob);
}

TEST_F(Shipay, WithoutWalletOrItemsTheAccountsPixWalletAndOneItemOfTheTotal)
{
    // The helper sets an amount, a key and an order_ref, but no wallet, item or debtor, so the
    // adapter has to fill in what the order still needs.
    prepararCobranca(psp);
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata()) << psp.epCob().Problema().AsJSON().toStdString();
    ASSERT_EQ(comCaminho(QStringLiteral("/v1/wallets")).size(), 1);
    const J ordem = corpoJson(comCaminho(QStringLiteral("/order"))[0].body);
    EXPECT_EQ(txt(ordem, "wallet"), QStringLiteral("pix"));
    // The reference came without the suffix, so it is added here, in lower case.
    EXPECT_EQ(txt(ordem, "order_ref"), QStringLiteral("VENDA-42-vuzo"));
    EXPECT_FALSE(ordem.contains("buyer"));
    // The single item stands for the whole sale: quantity 1 at the total of 10.50. Its ean is
    // 200001000000 plus the check digit, worked out as 2 + 3 × 1 = 5, which needs 5 more to reach
    // 10.
    EXPECT_EQ(ordem["items"], J::parse(R"([{"ean":"2000010000005","item_title":"Item Vendido","quantity":1.0,"sku":"00001","unit_price":10.5}])"));
    // The digits are weighted 1 and 3 in turn from the left: 20 + 3 × 23 = 89, and 1 more reaches
    // the next multiple of ten.
    EXPECT_EQ(DigitoEAN13(QStringLiteral("400638133393")), 1);

    // The wallets are asked for once.
    prepararCobranca(psp);
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    // The list fetched for the first charge stays in psp.Wallets(), so the second one sends no
    // further request for it.
    EXPECT_EQ(comCaminho(QStringLiteral("/v1/wallets")).size(), 1);
}

TEST_F(Shipay, WalletChoice)
{
    // The wallet "pix" wins even when it is not the first of the list. In the two rows without it,
    // the first wallet listed is expected.
    struct Caso {
        const char *carteiras;
        const char *escolhida;
    } casos[] = {
        {R"([{"wallet":"picpay"},{"wallet":"pix"}])", "pix"},
        {R"([{"wallet":"picpay"},{"wallet":"mercadopago"}])", "picpay"},
        {R"([{"wallet":"mercadopago"}])", "mercadopago"},
    };
    for (const Caso &c : casos) {
        {
            // The state is shared with the server's answers, so it changes under its mutex. The
            // inner block releases the lock before the charge is sent, so that no answer has to
            // wait for it.
            std::lock_guard lock(estado->m);
            estado->carteiras = J::parse(c.carteiras);
        }
        // Without this the adapter would go on using the previous round's list and never see the
        // new one.
        psp.Wallets().Clear();
        // Clearing the record makes index 0 below this round's order and not an earlier one.
        servidor.limparRequisicoes();
        prepararCobranca(psp);
        ASSERT_TRUE(psp.epCob().CriarCobrancaImediata()) << c.carteiras;
        EXPECT_EQ(txt(corpoJson(comCaminho(QStringLiteral("/order"))[0].body), "wallet"), QString::fromLatin1(c.escolhida))
            << c.carteiras;
    }
    {
        std::lock_guard lock(estado->m);
        estado->carteiras = J::array();
    }
    psp.Wallets().Clear();
    servidor.limparRequisicoes();
    prepararCobranca(psp);
    // An account without wallets raises an error instead of returning false, and it does so before
    // the order is posted, as the next check shows.
    EXPECT_EQ(MensagemDe([&] { psp.epCob().CriarCobrancaImediata(); }), QStringLiteral("Nenhuma Carteira associada a essa conta"));
    EXPECT_TRUE(comCaminho(QStringLiteral("/order")).isEmpty());
}

TEST_F(Shipay, AnOrderNeedsAReferenceAndATxidServesAsOne)
{
    auto &cob = psp.epCob();
    cob.CobSolicitada().valor().setoriginal(Currency::fromInt(5));
    // Neither a reference nor a txid was given. The adapter has to find this out before any
    // traffic: the checks below expect no order and no wallet request.
    EXPECT_EQ(MensagemDe([&] { cob.CriarCobrancaImediata(); }), QStringLiteral("\"order_ref\" ou \"txid\" não informado"));
    EXPECT_TRUE(comCaminho(QStringLiteral("/order")).isEmpty());
    EXPECT_TRUE(comCaminho(QStringLiteral("/v1/wallets")).isEmpty());

    // A charge created with a txid: the order goes without it, the txid
    // becomes the reference, and the engine gets the order's id.
    cob.CobSolicitada().valor().setoriginal(Currency::fromInt(5));
    ASSERT_TRUE(cob.CriarCobrancaImediata(QStringLiteral("PDV01CX01VENDA0000000000077")))
        << cob.Problema().AsJSON().toStdString();
    const RecordedRequest post = comCaminho(QStringLiteral("/order")).last();
    // In the PIX API a charge with a txid is a PUT to a path ending in it. Here it must become a
    // plain POST to /order, with nothing after the path.
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.path, "/order");
    EXPECT_EQ(txt(corpoJson(post.body), "order_ref"), QStringLiteral("PDV01CX01VENDA0000000000077-vuzo"));
    EXPECT_NE(cob.CobGerada().txId(), QStringLiteral("PDV01CX01VENDA0000000000077"));
    // The provider knows the charge by the id it gave the order, so later queries must use this
    // txid and not the one passed in.
    EXPECT_TRUE(servidor.existeCobranca(cob.CobGerada().txId()));

    // The application may complete the order before it goes.
    psp.QuandoEnviarOrder = [](TShipayOrder &o) { o.order_ref = QStringLiteral("CX9-V1"); };
    cob.CobSolicitada().valor().setoriginal(Currency::fromInt(5));
    ASSERT_TRUE(cob.CriarCobrancaImediata());
    // The hook assigned the reference bare, yet it arrives with the suffix. So the hook runs first
    // and the suffix is added to whatever it leaves; the reference it supplies also satisfies the
    // check that failed above.
    EXPECT_EQ(txt(corpoJson(comCaminho(QStringLiteral("/order")).last().body), "order_ref"), QStringLiteral("CX9-V1-vuzo"));
}

TEST_F(Shipay, AQueryRefusedWith400IsRepeatedOnceOnTheDueDateOrdersPath)
{
    prepararCobranca(psp);
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    const QString txid = psp.epCob().CobGerada().txId();
    // The trailing slash matters: the canned refusal matches /order/ but not /orderv/, so the
    // repeated query gets the server's normal answer.
    servidor.responder("GET", QStringLiteral("/order/"), respostaJson({{"code", 400}, {"message", "Pedido inexistente"}}, 400));
    servidor.limparRequisicoes();

    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(txid)) << psp.epCob().Problema().AsJSON().toStdString();
    const QList<RecordedRequest> r = servidor.requisicoes();
    // Exactly two requests: the refused query and its repetition, with no new sign-in between
    // them.
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(QString::fromUtf8(r[0].path), QStringLiteral("/order/") + comHifens(txid));
    EXPECT_EQ(QString::fromUtf8(r[1].path), QStringLiteral("/orderv/") + comHifens(txid));
    EXPECT_EQ(r[1].method, "GET");
    EXPECT_FALSE(r[0].header("Authorization").isEmpty());
    // The repetition is a request of its own, so it has to carry the same token again.
    EXPECT_EQ(r[1].header("Authorization"), r[0].header("Authorization"));
    EXPECT_EQ(psp.epCob().CobCompleta().status(), stcATIVA);
    EXPECT_EQ(psp.epCob().CobCompleta().txId(), txid);

    // Refused on both: the order API's error reaches the problem record.
    servidor.responder("GET", QStringLiteral("/order"), respostaJson({{"code", 404}, {"message", "Pedido não encontrado"}}, 404), 2);
    // The canned path now has no trailing slash, so it covers /order/ and /orderv/ alike, with an
    // answer ready for each.
    EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(txid));
    EXPECT_EQ(psp.epCob().Problema().status, 404);
    EXPECT_EQ(psp.epCob().Problema().detail, QStringLiteral("Pedido não encontrado"));
}

TEST_F(Shipay, RemovingAChargeCancelsTheOrder)
{
    prepararCobranca(psp);
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    const QString txid = psp.epCob().CobGerada().txId();
    auto &cob = psp.epCob();
    // This status is what turns the revision into a cancellation: the adapter sends a DELETE of
    // the order instead of a changed charge.
    cob.CobRevisada().setstatus(stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    ASSERT_TRUE(cob.RevisarCobrancaImediata(txid)) << cob.Problema().AsJSON().toStdString();
    const RecordedRequest del = servidor.requisicoes().last();
    EXPECT_EQ(del.method, "DELETE");
    EXPECT_EQ(QString::fromUtf8(del.path), QStringLiteral("/order/") + comHifens(txid));
    // The path alone identifies the order, so a cancellation carries no body; a refund does.
    EXPECT_TRUE(del.body.isEmpty());
    // "cancelled" is the provider's removal; the order's data completes it.
    EXPECT_EQ(cob.CobGerada().status(), stcREMOVIDA_PELO_PSP);
    EXPECT_EQ(cob.CobGerada().txId(), txid);
    EXPECT_EQ(cob.CobGerada().valor().original(), *Currency::parse(QStringLiteral("10.50")));
    // The two sides name the same removal differently: the server records it as the receiver's,
    // while the adapter sees only "cancelled" and reports the provider's.
    EXPECT_EQ(servidor.statusCobranca(txid), QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR"));
}

TEST_F(Shipay, RefundsAndReceivedPixAreOrders)
{
    prepararCobranca(psp);
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    // The calls on epPix below take the order id with its hyphens where the PIX API would take an
    // endToEndId, so the txid is turned back into that form.
    const QString ordem = comHifens(psp.epCob().CobGerada().txId());
    // Paying comes before the query, so that the order has a received PIX to report.
    servidor.pagar(psp.epCob().CobGerada().txId());

    // The PIX of an order is asked for by the order's id.
    ASSERT_TRUE(psp.epPix().ConsultarPix(ordem)) << psp.epPix().Problema().AsJSON().toStdString();
    EXPECT_EQ(servidor.requisicoes().last().path, "/order/" + ordem.toUtf8());
    // QString::remove changes the string in place, so a copy is stripped and ordem keeps its
    // hyphens for the calls below.
    EXPECT_EQ(psp.epPix().Pix().txid(), QString(ordem).remove(u'-'));
    EXPECT_EQ(psp.epPix().Pix().valor(), *Currency::parse(QStringLiteral("10.50")));
    EXPECT_FALSE(psp.epPix().Pix().endToEndId().isEmpty());

    // The hook sees each request before the server's own handling. It answers just the refund and
    // returns nullopt for the rest, which then get their normal answer.
    servidor.setAntes([](RecordedRequest &req) -> std::optional<CannedResponse> {
        if (req.method == "DELETE" && req.path.endsWith("/refund")) {
            // Split at the slashes, "/order/<id>/refund" gives an empty field 0, "order", the id
            // as field 2 and "refund". Echoing that id is required, since the adapter compares it
            // with the one it asked about.
            const QString id = QString::fromUtf8(req.path).section(u'/', 2, 2);
            return respostaJson({{"order_id", id.toStdString()}, {"status", "refunded"}, {"message", "Reembolso efetuado"}});
        }
        return std::nullopt;
    });
    auto &pix = psp.epPix();
    pix.DevolucaoSolicitada().setvalor(*Currency::parse(QStringLiteral("2.50")));
    ASSERT_TRUE(pix.SolicitarDevolucaoPix(ordem, QStringLiteral("D1"))) << pix.Problema().AsJSON().toStdString();
    const RecordedRequest del = servidor.requisicoes().last();
    EXPECT_EQ(del.method, "DELETE");
    EXPECT_EQ(QString::fromUtf8(del.path), QStringLiteral("/order/%1/refund").arg(ordem));
    EXPECT_EQ(del.body, R"({"amount":2.5})");
    // "D1" is not in the path or the body of the request, and the answer does not return it
    // either. The refund therefore takes the order's id, without hyphens.
    EXPECT_EQ(pix.Devolucao().id(), QString(ordem).remove(u'-'));
    EXPECT_EQ(pix.Devolucao().status(), stdDEVOLVIDO);
    EXPECT_EQ(pix.Devolucao().motivo(), QStringLiteral("Reembolso efetuado"));

    // An answer about another order is no answer to this refund.
    servidor.setAntes([](RecordedRequest &) -> std::optional<CannedResponse> {
        return respostaJson({{"order_id", "b0b0b0b0-0000-0000-0000-000000000000"}, {"status", "refunded"}});
    });
    pix.DevolucaoSolicitada().setvalor(Currency::fromInt(1));
    // The status says "refunded", but the id belongs to another order, so the call must raise an
    // error and not report the refund as done.
    EXPECT_EQ(MensagemDe([&] { pix.SolicitarDevolucaoPix(ordem, QStringLiteral("D3")); }),
              QStringLiteral("order_id diferente do informado"));
}

TEST_F(Shipay, PeriodQueriesBecomeTheOrderList)
{
    // The answer deliberately says count 2 but carries three rows, and the third must not be read.
    // The hook also answers /pdvauth, because the first query has to sign in.
    servidor.setAntes([&](RecordedRequest &req) -> std::optional<CannedResponse> {
        if (req.path == "/orders/list")
            return CannedResponse::json(R"({"count":2,"offset":0,"total":3,"data":[)"
                                        R"({"order_id":"11111111-2222-3333-4444-555555555555","status":"approved","total_order":12.5,)"
                                        R"("order_created_at":"2025-03-01T10:00:00.000Z","order_payment_date":"2025-03-01T10:05:00.000Z",)"
                                        R"("wallet_payment_id":"E12345678202503011005abcdefghijk","customer_name":"Ana"},)"
                                        R"({"order_id":"66666666-7777-8888-9999-000000000000","status":"expired","total_order":3,)"
                                        R"("order_created_at":"2025-03-01T11:00:00.000Z","order_expiration_date":"2025-03-01T11:30:00.000Z"},)"
                                        R"({"order_id":"ignorado-alem-de-count","status":"pending"}]})");
        if (req.path == "/pdvauth")
            return respostaJson({{"access_token", servidor.emitirToken().toStdString()}});
        return std::nullopt;
    });
    const QDateTime inicio(QDate(2025, 3, 1), QTime(0, 0)), fim(QDate(2025, 3, 2), QTime(0, 0));
    auto &cob = psp.epCob();
    ASSERT_TRUE(cob.ConsultarCobrancas(inicio, fim, QStringLiteral("123.456.789-09"))) << cob.Problema().AsJSON().toStdString();
    const RecordedRequest r = servidor.requisicoes().last();
    EXPECT_EQ(r.path, "/orders/list");
    // The period becomes start_date and end_date, with a limit of 100. The CPF passed to the query
    // is not sent, since the order list has no such filter. Decoding first lets the colons compare
    // as plain text.
    EXPECT_EQ(QUrlQuery(QString::fromUtf8(r.query)).toString(QUrl::FullyDecoded),
              QStringLiteral("start_date=2025-03-01T00:00:00&end_date=2025-03-02T00:00:00&limit=100"));
    ASSERT_EQ(cob.CobsConsultadas().cobs().Count(), 2);
    TVUZoPIXCobCompleta &paga = cob.CobsConsultadas().cobs()[0];
    EXPECT_EQ(paga.txId(), QStringLiteral("11111111222233334444555555555555"));
    EXPECT_EQ(paga.status(), stcCONCLUIDA);
    EXPECT_EQ(paga.valor().original(), *Currency::parse(QStringLiteral("12.50")));
    // This order has no expiration date, so the default of 3600 seconds applies. The second one
    // runs from 11:00 to 11:30, which gives the 1800 checked below.
    EXPECT_EQ(paga.calendario().expiracao(), 3600);
    EXPECT_EQ(paga.infoAdicionais().Find(QStringLiteral("wallet_payment_id"))->valor(),
              QStringLiteral("E12345678202503011005abcdefghijk"));
    EXPECT_EQ(cob.CobsConsultadas().cobs()[1].status(), stcREMOVIDA_PELO_PSP);
    EXPECT_EQ(cob.CobsConsultadas().cobs()[1].calendario().expiracao(), 1800);

    auto &pix = psp.epPix();
    ASSERT_TRUE(pix.ConsultarPixRecebidos(inicio, fim)) << pix.Problema().AsJSON().toStdString();
    // The received PIX come from the same order list, and the expired order is counted among them.
    // The endToEndId is taken from wallet_payment_id and the payer's text from customer_name.
    ASSERT_EQ(pix.PixConsultados().pix().Count(), 2);
    EXPECT_EQ(pix.PixConsultados().pix()[0].endToEndId(), QStringLiteral("E12345678202503011005abcdefghijk"));
    EXPECT_EQ(pix.PixConsultados().pix()[0].infoPagador(), QStringLiteral("Ana"));

    // Only keys the order list does not know: the engine's query stays.
    psp.URLQueryParams().Clear();
    psp.URLQueryParams().Add(QStringLiteral("cpf"), QStringLiteral("12345678909"));
    psp.AjustarParametrosConsulta(QStringLiteral("GET"), QStringLiteral("/cob"));
    EXPECT_EQ(psp.URLQueryParams().AsURL(), QStringLiteral("cpf=12345678909"));
}

TEST_F(Shipay, TheTokenIsRenewedWithTheRefreshTokenAndAskedForAgainAfterARefusal)
{
    prepararCobranca(psp);
    ASSERT_TRUE(psp.epCob().CriarCobrancaImediata());
    const QString txid = psp.epCob().CobGerada().txId();
    // One sign-in serves both the wallet list and the order.
    EXPECT_EQ(estado->autenticacoes, 1);
    const QDateTime validade = psp.ValidadeToken();
    // The token is expected to last four hours from now; the 60 seconds allow for the time that
    // passed since it was issued.
    EXPECT_NEAR(double(QDateTime::currentDateTime().secsTo(validade)), 4 * 3600.0, 60);

    psp.vencerToken();
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(txid));
    EXPECT_EQ(estado->renovacoes, 1);
    // The expired token was exchanged, not asked for anew, so the count of sign-ins stays at 1.
    EXPECT_EQ(estado->autenticacoes, 1);
    // value(0) gives an empty record when no renewal was sent, so the checks below fail plainly
    // instead of reading past the end of the list.
    const RecordedRequest renovacao = comCaminho(QStringLiteral("/refresh-token")).value(0);
    // The refresh token takes the access token's place in the Authorization header, and the body
    // stays empty.
    EXPECT_EQ(renovacao.header("Authorization"), "Bearer refresh-1");
    EXPECT_TRUE(renovacao.body.isEmpty());

    // A 401 with the API's error body still drops the token.
    servidor.responder("GET", QStringLiteral("/order/"), respostaJson({{"code", 401}, {"message", "Token expirado"}}, 401));
    // The refused query is not repeated by itself: it fails and clears the authentication. It is
    // the next query that obtains a new token.
    EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(txid));
    EXPECT_EQ(psp.epCob().Problema().status, 401);
    EXPECT_EQ(psp.epCob().Problema().detail, QStringLiteral("Token expirado"));
    EXPECT_FALSE(psp.Autenticado());
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(txid)) << psp.epCob().Problema().AsJSON().toStdString();
    // After a refusal the adapter signs in again with the access key and does not use the refresh
    // token, so this count rises to 2.
    EXPECT_EQ(estado->autenticacoes, 2);

    // Wrong credentials: the token request's failure, not a charge error.
    {
        std::lock_guard lock(estado->m);
        estado->accessKey = QStringLiteral("outra");
    }
    // Changing the key alone would go unnoticed while the current token is accepted. Once it is
    // revoked, the next query is refused and drops it.
    servidor.revogarTokens();
    EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(txid));
    // The previous query failed with its own 401 and returned false. This one has no token left,
    // so it must sign in first, and that failure is raised as an error naming POST and /pdvauth.
    EXPECT_TRUE(MensagemDe([&] { psp.epCob().ConsultarCobrancaImediata(txid); })
                    .startsWith(QStringLiteral("Erro HTTP: 401, Metodo: POST, URL: %1/pdvauth").arg(servidor.urlHost())));
}

TEST_F(Shipay, TheOrderApiDirectly)
{
    // The order of the tests matters: the known id has to be matched before the general "/order/",
    // which answers any other id with "outra" to provoke the mismatch error.
    servidor.setAntes([&](RecordedRequest &req) -> std::optional<CannedResponse> {
        const QString caminho = QString::fromUtf8(req.path);
        if (caminho == QLatin1String("/pdvauth"))
            return respostaJson({{"access_token", servidor.emitirToken().toStdString()}, {"refresh_token", "r"}});
        if (caminho == QLatin1String("/order") || caminho == QLatin1String("/orderv"))
            return respostaJson({{"order_id", "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"}, {"status", "pending"},
                                 {"qr_code_text", "000201"}, {"wallet", "pix"},
                                 {"expiration_date", "2030-01-02T03:04:05.000-03:00"}}, 201);
        if (caminho.startsWith(QLatin1String("/order/aaaaaaaa")))
            return respostaJson({{"order_id", "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee"}, {"status", "cancelled"}, {"balance", 1234}});
        if (caminho.startsWith(QLatin1String("/order/")))
            return respostaJson({{"order_id", "outra"}, {"status", "pending"}});
        if (caminho == QLatin1String("/v1/bacen/order-due-date"))
            return respostaJson({{"code", 422}, {"message", "calendar.due_date obrigatório"}}, 422);
        return std::nullopt;
    });
    TShipayOrder &o = psp.Order();
    o.total = Currency::fromInt(7);
    o.order_ref = QStringLiteral("X-1");
    o.setwallet(QStringLiteral("pix"));
    psp.PostOrder(true);
    // The argument true marks the order through this header.
    EXPECT_EQ(servidor.requisicoes().last().header("x-shipay-order-type"), "e-order");
    EXPECT_EQ(psp.OrderCreated().status, spsPending);
    // The offset and the zero milliseconds do not alter the time: 03:04:05 is kept as sent.
    EXPECT_EQ(psp.OrderCreated().expiration_date, QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    // The same order was accepted by PostOrder, but this kind needs an expiration. With 600 set
    // below, it goes out.
    EXPECT_EQ(MensagemDe([&] { psp.PostOrderV(); }), QStringLiteral("Propriedade expiration não atribuida"));
    o.expiration = 600;
    psp.PostOrderV();
    EXPECT_EQ(servidor.requisicoes().last().path, "/orderv");

    // The spaces around the id are trimmed before it enters the path and is compared with the
    // answer.
    EXPECT_TRUE(psp.DeleteOrder(QStringLiteral(" aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee ")));
    EXPECT_EQ(servidor.requisicoes().last().method, "DELETE");
    // The answer to the cancellation fills OrderInfo, with its balance of 1234 cents read as
    // 12.34.
    EXPECT_EQ(psp.OrderInfo().balance, *Currency::parse(QStringLiteral("12.34")));
    EXPECT_EQ(MensagemDe([&] { psp.GetOrderInfo(QStringLiteral("bbbb")); }), QStringLiteral("order_id diferente do informado"));
    // A blank id is refused by the parameter check. Had it been sent, the hook's "outra" would
    // have raised the mismatch message instead.
    EXPECT_EQ(MensagemDe([&] { psp.GetOrderInfo(QStringLiteral("  ")); }),
              QStringLiteral("Parâmetros order_id inválido ou não informado"));
    // The amount is checked before anything is sent, so a default Currency is refused here and not
    // by the provider.
    EXPECT_EQ(MensagemDe([&] { psp.RefundOrder(QStringLiteral("aaaa"), Currency()); }),
              QStringLiteral("Parâmetros ValorReembolso inválido ou não informado"));
    // An untouched record counts as not filled in. Setting just the total below is enough to let
    // the request go, and the provider then refuses it.
    EXPECT_EQ(MensagemDe([&] { psp.PostOrderDueDate(); }), QStringLiteral("Objeto OrderDueDate não preenchido"));
    psp.OrderDueDate().total = Currency::fromInt(9);
    EXPECT_EQ(MensagemDe([&] { psp.PostOrderDueDate(); }),
              QStringLiteral("Erro HTTP: 422, Metodo: POST, URL: %1/v1/bacen/order-due-date").arg(servidor.urlHost()));
    // The HTTP failure is raised as an error, and the API's own code and message remain readable
    // in OrderError afterwards.
    EXPECT_EQ(psp.OrderError().code, 422);
    EXPECT_EQ(psp.OrderError().message, QStringLiteral("calendar.due_date obrigatório"));
}

TEST(ShipayStatus, OrderStatusesMapToTheChargeAndRefundStatuses)
{
    // Each row gives a text, the status it must read as, and the charge and refund statuses that
    // follow from it. A cancelled and an expired order both count as removed by the provider, a
    // pending refund already as returned, and a partial one as in progress with no charge status.
    struct Caso {
        const char *texto;
        TShipayOrderStatus status;
        TVUZoPIXStatusCobranca cobranca;
        TVUZoPIXStatusDevolucao devolucao;
    } casos[] = {
        {"", spsNone, stcNENHUM, stdNENHUM},
        {"pending", spsPending, stcATIVA, stdNENHUM},
        {" PendingV ", spsPendingV, stcATIVA, stdNENHUM},
        {"APPROVED", spsApproved, stcCONCLUIDA, stdNAO_REALIZADO},
        {"cancelled", spsCancelled, stcREMOVIDA_PELO_PSP, stdNENHUM},
        {"expired", spsExpired, stcREMOVIDA_PELO_PSP, stdNENHUM},
        {"refunded", spsRefunded, stcCONCLUIDA, stdDEVOLVIDO},
        {"refund_pending", spsRefundPending, stcCONCLUIDA, stdDEVOLVIDO},
        {"partial_refunded", spsPartial_Refunded, stcNENHUM, stdEM_PROCESSAMENTO},
        {"paid", spsNone, stcNENHUM, stdNENHUM},
    };
    for (const Caso &c : casos) {
        // Spaces and letter case are ignored, so " PendingV " is found. An unknown text such as
        // "paid" gives spsNone, which maps to no status on either side.
        const TShipayOrderStatus s = StringToShipayOrderStatus(QString::fromLatin1(c.texto));
        EXPECT_EQ(s, c.status) << c.texto;
        EXPECT_EQ(ShipayStatusParaCobranca(s), c.cobranca) << c.texto;
        EXPECT_EQ(ShipayStatusParaDevolucao(s), c.devolucao) << c.texto;
    }
}

} // namespace
