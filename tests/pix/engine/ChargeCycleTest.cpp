// The immediate charge through the whole request cycle against the
// loopback provider: token, create, query, revise, refusals, refunds and
// due-date charges.
#include "PixEngineFixture.h"

#include "pix/VUZoPIXBRCode.h"
#include "pix/VUZoPIXUtil.h"

using pdv::testnet::CannedResponse;
using pdv::testnet::RecordedRequest;
using pdv::testpix::respostaProblema;

namespace {

// Returns the target of a recorded request without the path of the provider's base address, query
// included. With a base path of /api, "/api/cob?x=1" gives "/cob?x=1". It cuts by length and does
// not compare the prefix, so the request must have gone to that base.
QString caminho(const pdv::testpix::LoopbackPsp &s, const RecordedRequest &r)
{
    return QString::fromUtf8(r.target).mid(QUrl(s.urlBase()).path().size());
}

TEST_F(PixEngine, ChargeIsCreatedQueriedPaidAndRevised)
{
    // The engine keeps the request and answer records itself. Callers fill CobSolicitada, make the
    // call and then read CobGerada, CobCompleta or Problema from the same object.
    auto &cob = psp.epCob();
    cob.CobSolicitada().setchave(kChavePix);
    cob.CobSolicitada().calendario().setexpiracao(3600);
    cob.CobSolicitada().valor().setoriginal(*Currency::parse(QStringLiteral("10.50")));
    // The text has to be taken before the call: after a successful creation CobSolicitada is
    // empty, as checked further down.
    const QString corpoEsperado = cob.CobSolicitada().AsJSON();

    ASSERT_TRUE(cob.CriarCobrancaImediata()) << cob.Problema().AsJSON().toStdString();
    // No explicit login is made. The first call fetches the token by itself, which is why two
    // requests are expected below.
    EXPECT_EQ(servidor.tokensEmitidos(), 1);
    EXPECT_TRUE(psp.Autenticado());

    // The token request: client credentials with the scopes, over mutual TLS.
    const QList<RecordedRequest> todas = servidor.requisicoes();
    ASSERT_EQ(todas.size(), 2);
    const RecordedRequest &token = todas[0];
    EXPECT_EQ(token.method, "POST");
    // The scopes are separated by %20, not by "+", and the order is part of the comparison.
    EXPECT_EQ(token.body, "grant_type=client_credentials&scope=cob.write%20cob.read%20pix.write%20pix.read");
    EXPECT_EQ(token.clientCertSubject, pdv::testnet::TestCertificates::get().clientSubject);

    // The charge: POST to the base + "/cob", bearer first, JSON body as written.
    const RecordedRequest &post = todas[1];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(caminho(servidor, post), QStringLiteral("/cob"));
    // The bearer goes before every header of the request (the client's own
    // Host line aside).
    const auto linha = [&](const char *nome) {
        // Gives the position of the first header line that starts with the name, or -1 when there
        // is none.
        for (int i = 0; i < post.rawHeaderLines.size(); ++i)
            if (post.rawHeaderLines[i].startsWith(nome))
                return i;
        return -1;
    };
    // Must come before the order check: a missing bearer would give -1, which is smaller than any
    // position and would pass.
    ASSERT_GE(linha("Authorization"), 0);
    // The raw line is compared, so the missing space after the colon counts.
    EXPECT_EQ(post.rawHeaderLines.value(linha("Authorization")), "Authorization:Bearer " + servidor.ultimoToken().toUtf8());
    EXPECT_LT(linha("Authorization"), linha("Accept-Encoding"));
    EXPECT_EQ(post.header("Accept-Encoding"), "gzip, deflate");
    EXPECT_EQ(post.header("Content-Type"), "application/json");
    // The body sent must be the very text AsJSON gave, with nothing reformatted on the way.
    EXPECT_EQ(QString::fromUtf8(post.body), corpoEsperado);

    // The provider answered with the location only: the text is built here.
    const QString txid = cob.CobGerada().txId();
    // No txid was given, so the provider chose this one.
    ASSERT_EQ(txid.size(), 32);
    EXPECT_EQ(cob.CobGerada().status(), stcATIVA);
    EXPECT_TRUE(cob.CobSolicitada().IsEmpty());
    const QString location = cob.CobGerada().location();
    ASSERT_FALSE(location.isEmpty());
    const QString copiaECola = cob.CobGerada().pixCopiaECola();
    // The engine has to fill pixCopiaECola with the same text that cd builds from the location;
    // decoding it next shows that location and merchant data are really in it.
    EXPECT_EQ(copiaECola, cd.GerarQRCodeDinamico(location));
    TVUZoPIXQRCodeDinamico lido;
    lido.setAsString(copiaECola);
    EXPECT_EQ(lido.URL(), location);
    EXPECT_EQ(lido.MerchantName(), QStringLiteral("Loja Teste"));
    EXPECT_EQ(lido.MerchantCity(), QStringLiteral("Sao Paulo"));
    // The last four characters are the checksum of everything before them, including the tag and
    // length of the checksum field itself.
    EXPECT_EQ(copiaECola.right(4), CalcularCRC16PIX(copiaECola.left(copiaECola.size() - 4)));

    // Not paid yet, then paid.
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(txid));
    EXPECT_EQ(cob.CobCompleta().status(), stcATIVA);
    // Marks the charge as paid at the provider only. The engine learns of it with the next query,
    // so CobCompleta stays as it was until then.
    const QString e2e = servidor.pagar(txid);
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(txid));
    EXPECT_EQ(cob.CobCompleta().status(), stcCONCLUIDA);
    ASSERT_EQ(cob.CobCompleta().pix().Count(), 1);
    EXPECT_EQ(cob.CobCompleta().pix()[0].endToEndId(), e2e);
    EXPECT_EQ(cob.CobCompleta().pix()[0].valor(), *Currency::parse(QStringLiteral("10.50")));

    // A second charge by txid, removed by the receiver and queried by revision.
    const QString txid2 = QStringLiteral("PDV0001CAIXA01VENDA000000000042");
    EXPECT_EQ(criarCobranca(QStringLiteral("7.00"), txid2), txid2);
    // With a txid from the caller the charge is created by PUT on /cob/txid; without one it was a
    // POST on /cob.
    EXPECT_EQ(servidor.requisicoes().last().method, "PUT");
    EXPECT_EQ(caminho(servidor, servidor.requisicoes().last()), QStringLiteral("/cob/") + txid2);
    cob.CobRevisada().setstatus(stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    ASSERT_TRUE(cob.RevisarCobrancaImediata(txid2));
    EXPECT_EQ(servidor.requisicoes().last().method, "PATCH");
    EXPECT_EQ(servidor.requisicoes().last().body, "{\"status\":\"REMOVIDA_PELO_USUARIO_RECEBEDOR\"}");
    // The answer to a revision lands in CobGerada, as that of a creation does.
    EXPECT_EQ(cob.CobGerada().status(), stcREMOVIDA_PELO_USUARIO_RECEBEDOR);
    EXPECT_EQ(cob.CobGerada().revisao(), 1);
    // The result of the earlier query is dropped by the revision, so an outdated state cannot be
    // taken for the current one.
    EXPECT_TRUE(cob.CobCompleta().IsEmpty());
    // The optional second argument asks for one revision and becomes the query parameter revisao.
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(txid2, 1));
    EXPECT_EQ(caminho(servidor, servidor.requisicoes().last()), QStringLiteral("/cob/%1?revisao=1").arg(txid2));
    EXPECT_EQ(cob.CobCompleta().status(), stcREMOVIDA_PELO_USUARIO_RECEBEDOR);

    // One token served the whole session.
    EXPECT_EQ(servidor.tokensEmitidos(), 1);
    const QString texto = log();
    EXPECT_TRUE(texto.contains(QStringLiteral("Atribuindo PSP: TVUZoPSPLoopback, Nome: VUZoPSPLoopback1")));
    EXPECT_TRUE(texto.contains(QStringLiteral("TransmitirHttp( POST, %1/cob )").arg(servidor.urlBase())));
    EXPECT_TRUE(texto.contains(QStringLiteral("Authorization:Bearer ***")));
    // The log keeps the request lines but shows the bearer as ***. Neither the token nor the
    // client secret may appear in it anywhere.
    EXPECT_FALSE(texto.contains(servidor.ultimoToken()));
    EXPECT_FALSE(texto.contains(QStringLiteral("segredo-loopback")));
}

TEST_F(PixEngine, ARefusedTokenIsReplacedOnceAtTheNextCall)
{
    const QString txid = criarCobranca();
    // Creating a charge forced the first token; it is kept to play the outdated copy later.
    const QString primeiro = servidor.ultimoToken();
    // The application keeps the token it was given, as a station's cache does.
    QString guardado;
    QDateTime validade;
    int relatados = 0;
    // Called when the PSP has obtained a token by itself. It is set after the first token, so
    // relatados counts only later ones.
    psp.OnDepoisAutenticar = [&](const QString &t, const QDateTime &v) {
        guardado = t;
        validade = v;
        ++relatados;
    };
    // Offers the first token again with an hour of validity. By its date it looks usable, and only
    // the provider's refusal shows that it is not.
    psp.OnAntesAutenticar = [&](QString &t, QDateTime &v) {
        t = primeiro;
        v = QDateTime::currentDateTime().addSecs(3600);
    };

    servidor.revogarTokens();
    auto &cob = psp.epCob();
    // The refused call is not repeated on its own: it returns false with the 401 in Problema. It
    // only drops the authentication, so the token count stays at 1 and the caller has to call
    // again.
    EXPECT_FALSE(cob.ConsultarCobrancaImediata(txid));
    EXPECT_EQ(cob.Problema().status, 401);
    EXPECT_EQ(cob.Problema().title, QStringLiteral("Não autorizado"));
    EXPECT_FALSE(psp.Autenticado());
    EXPECT_EQ(servidor.tokensEmitidos(), 1);

    // The cached copy of the refused token is not tried again.
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(txid)) << cob.Problema().AsJSON().toStdString();
    // The hook still offers the first token, but that is the one just refused, so a new one is
    // requested: 1 becomes 2. Without that comparison the engine would go on sending the dead
    // token.
    EXPECT_EQ(servidor.tokensEmitidos(), 2);
    EXPECT_EQ(relatados, 1);
    EXPECT_EQ(guardado, servidor.ultimoToken());
    EXPECT_NE(guardado, primeiro);
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(txid));
    // The new token is kept, so a third query needs no further one.
    EXPECT_EQ(servidor.tokensEmitidos(), 2);
}

TEST_F(PixEngine, StoredTokensAreUsedRenewedOrIgnored)
{
    // A stored token that is still valid: no token request.
    psp.OnAntesAutenticar = [](QString &t, QDateTime &v) {
        t = QStringLiteral("guardado");
        v = QDateTime::currentDateTime().addSecs(600);
    };
    // The query is expected to fail, as no charge "x" exists. What matters is that the stored
    // token went out and that none was requested.
    EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(QStringLiteral("x")));
    EXPECT_EQ(servidor.tokensEmitidos(), 0);
    EXPECT_EQ(servidor.requisicoes().last().header("Authorization"), "Bearer guardado");
    EXPECT_TRUE(log().contains(QStringLiteral("Efetuada autenticação manual")));

    // Without a validity the PSP authenticates on its own.
    TVUZoPSPLoopback outro;
    ligarAoServidor(outro);
    // The certificate is given as bytes instead of a file name. The lambda is called on the spot
    // and gives an empty array if the file cannot be opened.
    outro.setPFX([] {
        QFile f(pdv::testnet::TestCertificates::get().clientPfx);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    // The hook sets the token but leaves the validity untouched. Such a token is ignored and a
    // real one is requested, which takes the count from 0 to 1.
    outro.OnAntesAutenticar = [](QString &t, QDateTime &) { t = QStringLiteral("sem-validade"); };
    QString relatado;
    outro.OnDepoisAutenticar = [&](const QString &t, const QDateTime &) { relatado = t; };
    // A cd has one PSP at a time. Attaching another updates both ends: the old one loses its link
    // and the new one points back to cd.
    cd.setPSP(&outro);
    EXPECT_EQ(psp.VUZoPixCD(), nullptr);
    EXPECT_EQ(outro.VUZoPixCD(), &cd);
    EXPECT_FALSE(outro.epCob().ConsultarCobrancaImediata(QStringLiteral("x")));
    EXPECT_EQ(servidor.tokensEmitidos(), 1);
    EXPECT_EQ(relatado, servidor.ultimoToken());

    // A stored token past its validity is renewed at once and reported.
    TVUZoPSPLoopback terceiro;
    ligarAoServidor(terceiro);
    terceiro.setPFX(outro.PFX());
    terceiro.OnAntesAutenticar = [](QString &t, QDateTime &v) {
        t = QStringLiteral("vencido");
        // One minute in the past, so the token must be replaced before the first request and not
        // after a refusal.
        v = QDateTime::currentDateTime().addSecs(-60);
    };
    terceiro.OnDepoisAutenticar = [&](const QString &t, const QDateTime &) { relatado = t; };
    cd.setPSP(&terceiro);
    EXPECT_FALSE(terceiro.epCob().ConsultarCobrancaImediata(QStringLiteral("x")));
    EXPECT_EQ(servidor.tokensEmitidos(), 2);
    EXPECT_EQ(relatado, servidor.ultimoToken());
    EXPECT_EQ(servidor.requisicoes().last().header("Authorization"), "Bearer " + servidor.ultimoToken().toUtf8());

    // New credentials drop the authentication; the same ones keep it.
    terceiro.setClientID(QStringLiteral("cliente-loopback"));
    // The id set again is the one already in use, so the session survives; only a real change
    // drops it.
    EXPECT_TRUE(terceiro.Autenticado());
    EXPECT_EQ(terceiro.ClientSecret(), QStringLiteral("segredo-loopback"));
    // The wrong secret also makes the next token request fail. That raises an exception, while a
    // refusal of the charge call itself only returns false.
    terceiro.setClientSecret(QStringLiteral("outro-segredo"));
    EXPECT_FALSE(terceiro.Autenticado());

    // Wrong credentials: the token request fails with the provider's code.
    EXPECT_EQ(MensagemDe([&] { terceiro.epCob().ConsultarCobrancaImediata(QStringLiteral("x")); }),
              QStringLiteral("Erro HTTP: 401, Metodo: POST, URL: %1").arg(servidor.urlToken()));

    // A token for the application, which the PSP then forgets.
    QString token;
    QDateTime validade;
    // The right secret has to be back before GerarToken, or the token request would fail again.
    terceiro.setClientSecret(QStringLiteral("segredo-loopback"));
    ASSERT_TRUE(terceiro.GerarToken(token, validade));
    EXPECT_EQ(token, servidor.ultimoToken());
    EXPECT_GT(validade, QDateTime::currentDateTime().addSecs(3500));
    // GerarToken hands the token to the caller and keeps nothing, so the PSP's own next call has
    // to authenticate anew.
    EXPECT_TRUE(terceiro.Token().isEmpty());
    EXPECT_FALSE(terceiro.Autenticado());
}

TEST_F(PixEngine, RefusalsFillTheProblemRecord)
{
    auto &cob = psp.epCob();
    // The provider's own problem record.
    EXPECT_FALSE(cob.ConsultarCobrancaImediata(QStringLiteral("naoexiste")));
    EXPECT_EQ(cob.Problema().status, 404);
    EXPECT_EQ(cob.Problema().title, QStringLiteral("Cobrança não encontrada"));
    EXPECT_EQ(cob.Problema().detail, QStringLiteral("Nenhuma cobrança encontrada para o txid naoexiste."));

    // Violations of a refused body.
    cob.CobSolicitada().setchave(kChavePix);
    // Only the key was set. The amount is missing, and the provider names it in its violation.
    EXPECT_FALSE(cob.CriarCobrancaImediata());
    EXPECT_EQ(cob.Problema().status, 400);
    ASSERT_EQ(cob.Problema().violacoes().Count(), 1);
    EXPECT_EQ(cob.Problema().violacoes()[0].propriedade, QStringLiteral("cob.valor.original"));

    // An answer that is no problem record: the HTTP result fills it.
    CannedResponse html = CannedResponse::text("<html>Erro interno</html>", 500);
    // From here on GET requests under /cob/ get this answer, which is not JSON.
    servidor.responder("GET", QStringLiteral("/cob/"), html);
    EXPECT_FALSE(cob.ConsultarCobrancaImediata(QStringLiteral("qualquer")));
    EXPECT_EQ(cob.Problema().status, 500);
    // With no problem record in the body, status and title come from the HTTP result and the raw
    // body becomes the detail, so the caller reads the same fields in both cases.
    EXPECT_EQ(cob.Problema().title, QStringLiteral("Internal Server Error"));
    EXPECT_EQ(cob.Problema().detail, QStringLiteral("<html>Erro interno</html>"));

    // The checks refuse before any request.
    const int antes = servidor.requisicoes().size();
    // Takes the count first, so that the comparison after the checks can show that none of them
    // reached the provider.
    EXPECT_EQ(MensagemDe([&] { cob.RevisarCobrancaImediata(QStringLiteral("abc")); }),
              QStringLiteral("Objeto CobRevisada não preenchido"));
    // Blanks alone count as no txid.
    EXPECT_EQ(MensagemDe([&] { cob.ConsultarCobrancaImediata(QStringLiteral("  ")); }),
              QStringLiteral("Parâmetros txid inválido ou não informado"));
    // The key set for the refused creation is gone by now: a request record does not stay filled
    // for another try, so callers must fill it again.
    EXPECT_EQ(MensagemDe([&] { cob.CriarCobrancaImediata(); }), QStringLiteral("Objeto CobSolicitada não preenchido"));
    EXPECT_EQ(MensagemDe([&] { cob.ConsultarCobrancas(QDateTime::currentDateTime(), QDateTime::currentDateTime(),
                                                      QStringLiteral("111.111.111-11")); }),
              QStringLiteral("CPF inválido: 111.111.111-11"));
    EXPECT_EQ(servidor.requisicoes().size(), antes);
    // The refusals are also written to the log, with the exception's type before the message.
    EXPECT_TRUE(log().contains(QStringLiteral("EVUZoPixException: Objeto CobRevisada não preenchido")));
}

TEST_F(PixEngine, NoAnswerIsAFailedRequestNotAnException)
{
    // A token in hand; the provider's port is closed.
    psp.OnAntesAutenticar = [](QString &t, QDateTime &v) {
        t = QStringLiteral("guardado");
        v = QDateTime::currentDateTime().addSecs(600);
    };
    psp.URLBase = QStringLiteral("https://127.0.0.1:1/api");
    auto &cob = psp.epCob();
    EXPECT_FALSE(cob.ConsultarCobrancaImediata(QStringLiteral("x")));
    // Status 0 means that no HTTP answer came at all; the reason is then in the title. The call
    // returns false, so a caller that polls needs no exception handling for this case.
    EXPECT_EQ(cob.Problema().status, 0);
    EXPECT_TRUE(cob.Problema().title.startsWith(QStringLiteral("Não foi possível conectar a 127.0.0.1")))
        << cob.Problema().title.toStdString();

    // A client certificate the provider's CA did not sign fails the handshake.
    psp.URLBase = servidor.urlBase();
    // The address is right again, so the certificate alone causes the failure.
    psp.setArquivoPFX(pdv::testnet::TestCertificates::get().otherClientPfx);
    EXPECT_FALSE(cob.ConsultarCobrancaImediata(QStringLiteral("x")));
    EXPECT_FALSE(cob.Problema().title.isEmpty());
    // The handshake ends before any request is sent. The stored token from the hook also avoids a
    // token request, so the count is 0 for the whole test.
    EXPECT_EQ(servidor.requisicoes().size(), 0);
}

TEST_F(PixEngine, RefundOfAReceivedPix)
{
    const QString txid = criarCobranca(QStringLiteral("20.00"));
    // The end-to-end id of the payment is what the refund calls use, not the txid of the charge.
    const QString e2e = servidor.pagar(txid);
    auto &pix = psp.epPix();
    ASSERT_TRUE(pix.ConsultarPix(e2e));
    EXPECT_EQ(pix.Pix().txid(), txid);
    EXPECT_EQ(pix.Pix().valor(), Currency::fromInt(20));

    pix.DevolucaoSolicitada().setvalor(Currency::fromInt(4));
    pix.DevolucaoSolicitada().setdescricao(QStringLiteral("Troca de produto"));
    // Taken before the call, to compare it with the body the provider received.
    const QByteArray corpo = pix.DevolucaoSolicitada().AsJSON().toUtf8();
    ASSERT_TRUE(pix.SolicitarDevolucaoPix(e2e, QStringLiteral("D1"))) << pix.Problema().AsJSON().toStdString();
    const RecordedRequest put = servidor.requisicoes().last();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(caminho(servidor, put), QStringLiteral("/pix/%1/devolucao/D1").arg(e2e));
    EXPECT_EQ(put.body, corpo);
    EXPECT_EQ(pix.Devolucao().id(), QStringLiteral("D1"));
    // A refund that was accepted is not finished yet: it starts as being processed, and its state
    // has to be queried.
    EXPECT_EQ(pix.Devolucao().status(), stdEM_PROCESSAMENTO);
    EXPECT_EQ(pix.Devolucao().valor(), Currency::fromInt(4));

    ASSERT_TRUE(pix.ConsultarDevolucaoPix(e2e, QStringLiteral("D1")));
    EXPECT_EQ(pix.Devolucao().valor(), Currency::fromInt(4));

    // More than what is left is refused by the provider.
    pix.DevolucaoSolicitada().setvalor(Currency::fromInt(17));
    // 20.00 were paid and 4.00 given back, so 16.00 are left and 17.00 is too much. The amount
    // left is expected in the provider's detail.
    EXPECT_FALSE(pix.SolicitarDevolucaoPix(e2e, QStringLiteral("D2")));
    EXPECT_EQ(pix.Problema().status, 400);
    EXPECT_TRUE(pix.Problema().detail.contains(QStringLiteral("16.00")));

    // The central bank's layout checks the end-to-end id first.
    EXPECT_EQ(MensagemDe([&] { pix.ConsultarPix(QStringLiteral("E123")); }),
              QStringLiteral("EndToEndIdentification deve ser 32 caracteres alfanuméricos"));
    // An empty refund id is refused before anything is sent.
    EXPECT_EQ(MensagemDe([&] { pix.SolicitarDevolucaoPix(e2e, QString()); }),
              QStringLiteral("Parâmetros idDevolucao inválido ou não informado"));

    ASSERT_TRUE(pix.ConsultarPixRecebidos(QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime::currentDateTime(), txid));
    // The caller passes only the txid; the engine adds txIdPresente=true by itself.
    EXPECT_TRUE(caminho(servidor, servidor.requisicoes().last()).contains(QStringLiteral("&txid=%1&txIdPresente=true").arg(txid)));
    ASSERT_EQ(pix.PixConsultados().pix().Count(), 1);
    // One refund only: the refused D2 left no trace in the payment.
    EXPECT_EQ(pix.PixConsultados().pix()[0].devolucoes().Count(), 1);
}

TEST_F(PixEngine, DueDateChargeRoundTrip)
{
    auto &cobv = psp.epCobV();
    // A reference to the engine's own request record, so everything set below goes straight into
    // what CriarCobranca sends.
    auto &pedido = cobv.CobVSolicitada();
    pedido.setchave(kChavePix);
    pedido.calendario().setdataDeVencimento(QDate::currentDate().addDays(10));
    pedido.calendario().setvalidadeAposVencimento(30);
    pedido.devedor().setcpf(QStringLiteral("52998224725"));
    pedido.devedor().setnome(QStringLiteral("Fulano de Tal"));
    pedido.valor().setoriginal(*Currency::parse(QStringLiteral("150.00")));
    // The kind decides how valorPerc is read: with a percentage, the 2 means 2%.
    pedido.valor().multa().setmodalidade(pvmPercentual);
    pedido.valor().multa().setvalorPerc(Currency::fromInt(2));
    pedido.valor().juros().setmodalidade(pjmPercentualMesDiasCorridos);
    pedido.valor().juros().setvalorPerc(Currency::fromInt(1));
    // For this kind the amounts are not in the discount itself but in a list of dates: 10.00 off
    // when paid by the fifth day from today.
    pedido.valor().desconto().setmodalidade(pdmValorFixo);
    auto &desc = pedido.valor().desconto().descontosDataFixa().New();
    desc.setdata(QDate::currentDate().addDays(5));
    desc.setvalorPerc(Currency::fromInt(10));
    // The value block is written now, because the request record is not to be relied on after the
    // call. Only this block is compared, as request and answer are otherwise different records.
    const QString valorEnviado = [&] {
        TVUZoJSON j = TVUZoJSON::object();
        pedido.valor().WriteToJSon(j);
        return pixjson::toText(j);
    }();

    const QString txid = QStringLiteral("BOLETO2025MARCO0000000000001");
    ASSERT_TRUE(cobv.CriarCobranca(txid)) << cobv.Problema().AsJSON().toStdString();
    EXPECT_EQ(servidor.requisicoes().last().method, "PUT");
    EXPECT_EQ(caminho(servidor, servidor.requisicoes().last()), QStringLiteral("/cobv/") + txid);
    EXPECT_EQ(cobv.CobVGerada().txId(), txid);
    EXPECT_EQ(cobv.CobVGerada().status(), stcATIVA);
    EXPECT_EQ(cobv.CobVGerada().calendario().dataDeVencimento(), QDate::currentDate().addDays(10));
    EXPECT_EQ(cobv.CobVGerada().recebedor().nome(), QStringLiteral("Loja Loopback"));
    const QString valorLido = [&] {
        TVUZoJSON j = TVUZoJSON::object();
        cobv.CobVGerada().valor().WriteToJSon(j);
        return pixjson::toText(j);
    }();
    // Fine, interest and dated discount must come back exactly as sent, which shows that writer
    // and reader agree on all of them.
    EXPECT_EQ(valorLido, valorEnviado);
    EXPECT_FALSE(cobv.CobVGerada().pixCopiaECola().isEmpty());
    // Here the location is taken from the loc part; the copy-and-paste text has to contain it.
    EXPECT_TRUE(cobv.CobVGerada().pixCopiaECola().contains(cobv.CobVGerada().loc().location()));

    cobv.CobVRevisada().valor().setoriginal(*Currency::parse(QStringLiteral("140.00")));
    ASSERT_TRUE(cobv.RevisarCobranca(txid));
    // Each accepted revision raises the number by one, and the answer already carries the new
    // amount.
    EXPECT_EQ(cobv.CobVGerada().revisao(), 1);
    EXPECT_EQ(cobv.CobVGerada().valor().original(), Currency::fromInt(140));

    servidor.pagar(txid);
    ASSERT_TRUE(cobv.ConsultarCobranca(txid));
    EXPECT_EQ(cobv.CobVCompleta().status(), stcCONCLUIDA);
    ASSERT_EQ(cobv.CobVCompleta().pix().Count(), 1);
    // The payment is for the revised 140.00, not for the 150.00 of the creation.
    EXPECT_EQ(cobv.CobVCompleta().pix()[0].valor(), Currency::fromInt(140));

    ASSERT_TRUE(cobv.ConsultarCobrancas(QDateTime(QDate(2025, 1, 1), QTime(0, 0)), QDateTime(QDate(2030, 1, 1), QTime(0, 0)),
                                        QString(), false, stcCONCLUIDA, 0, 10));
    // Empty filters and page 0 are left out of the query, while locationPresente=false is sent.
    // The colons are encoded as %3A. The dates were built in local time and get a Z without
    // conversion, so this text is the same in every time zone.
    EXPECT_EQ(caminho(servidor, servidor.requisicoes().last()),
              QStringLiteral("/cobv?inicio=2025-01-01T00%3A00%3A00.000Z&fim=2030-01-01T00%3A00%3A00.000Z"
                             "&locationPresente=false&status=CONCLUIDA&paginacao.itensPorPagina=10"));
    ASSERT_EQ(cobv.CobsVConsultadas().cobs().Count(), 1);
    EXPECT_EQ(cobv.CobsVConsultadas().cobs()[0].txId(), txid);
    EXPECT_EQ(cobv.CobsVConsultadas().parametros().paginacao().quantidadeTotalDeItens, 1);
}

// What a provider's dialect adapter does with the internal hook: its
// provider answers a creation with 200.
TEST_F(PixEngine, AdapterHookRepairsTheProvidersAnswer)
{
    // Runs on the provider's answer before it is sent and turns the 201 of a creation into 200.
    servidor.setDepois([](const RecordedRequest &req, CannedResponse &r) {
        if (req.method == "POST" && r.status == 201)
            r.status = 200;
    });
    auto &cob = psp.epCob();
    cob.CobSolicitada().valor().setoriginal(Currency::fromInt(5));
    // A creation counts as successful only with 201. The charge exists at the provider, yet the
    // call returns false.
    EXPECT_FALSE(cob.CriarCobrancaImediata());
    EXPECT_EQ(cob.Problema().status, 200);

    // The code is passed by reference and the hook runs before the engine judges it. The
    // conditions limit the change to creations, because for a query 200 is the right answer.
    psp.setQuandoReceberRespostaEndPoint([](const QString &ep, const QString &, const QString &metodo, int &codigo, QByteArray &) {
        if (ep == QLatin1String("/cob") && metodo == QLatin1String("POST") && codigo == 200)
            codigo = 201;
    });
    // The amount has to be set again, since the failed call used up the request record.
    cob.CobSolicitada().valor().setoriginal(Currency::fromInt(5));
    ASSERT_TRUE(cob.CriarCobrancaImediata());
    EXPECT_EQ(cob.CobGerada().status(), stcATIVA);
    EXPECT_TRUE(log().contains(QStringLiteral("ResultCode modificado: 200 -> 201")));

    // The application's hooks see and may change the request and the answer.
    QString urlVista;
    // The URL and the header list are passed by reference. An added line goes out as it stands, so
    // it must already have the form "Name: value".
    psp.QuandoTransmitirHttp = [&](QString &url, QString &, QList<QByteArray> &cabecalhos, const QByteArray &) {
        urlVista = url;
        cabecalhos.append("X-Loja: 7");
    };
    psp.QuandoReceberRespostaHttp = [](const QString &, const QString &, const pdv::net::HeaderList &, int &codigo,
                                       QByteArray &corpo) {
        // Turns "not found" into a success with a body of its own, which the engine then reads
        // like a real answer.
        if (codigo == 404) {
            codigo = 200;
            corpo = "{\"txid\":\"reparado\"}";
        }
    };
    // Removes the adapter's hook, so that what follows is the work of the application's hooks
    // alone.
    psp.setQuandoReceberRespostaEndPoint(nullptr);
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(QStringLiteral("inexistente")));
    EXPECT_EQ(cob.CobCompleta().txId(), QStringLiteral("reparado"));
    // The hook sees the full address, base included, unlike the adapter's hook, which gets only
    // the endpoint.
    EXPECT_EQ(urlVista, servidor.urlBase() + QStringLiteral("/cob/inexistente"));
    EXPECT_EQ(servidor.requisicoes().last().header("X-Loja"), "7");
}

} // namespace

namespace {

// What the checkout's polling meets: a payment some queries later, a
// charge the provider let expire, a provider that cannot be reached.
TEST_F(PixEngine, LoopbackProviderPaysLaterOrLetsTheChargeExpire)
{
    auto &cob = psp.epCob();
    const QString pago = criarCobranca(QStringLiteral("3.00"));
    // The payment arrives with the second query: the first still shows the charge as active. The
    // amount paid, 2.50, differs from the 3.00 charged, and the payment record shows the paid one,
    // so a caller has to compare the two.
    servidor.pagarAposConsultas(pago, 2, QStringLiteral("2.50"));
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(pago));
    EXPECT_EQ(cob.CobCompleta().status(), stcATIVA);
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(pago));
    EXPECT_EQ(cob.CobCompleta().status(), stcCONCLUIDA);
    ASSERT_EQ(cob.CobCompleta().pix().Count(), 1);
    EXPECT_EQ(cob.CobCompleta().pix()[0].valor(), *Currency::parse(QStringLiteral("2.50")));

    const QString vencida = criarCobranca();
    // There is no status of its own for an expired charge; it shows up as removed by the PSP.
    servidor.expirar(vencida);
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(vencida));
    EXPECT_EQ(cob.CobCompleta().status(), stcREMOVIDA_PELO_PSP);
    EXPECT_EQ(servidor.statusCobranca(vencida), QStringLiteral("REMOVIDA_PELO_PSP"));
    EXPECT_EQ(servidor.quantidadeCobrancas(), 2);

    // The provider copies the text into its answers when asked to.
    pdv::testpix::LoopbackPsp::Opcoes opcoes;
    opcoes.enviarCopiaECola = true;
    // A second provider with its own addresses and its own tokens, independent of the fixture's.
    pdv::testpix::LoopbackPsp comTexto(opcoes);
    TVUZoPSPLoopback novo;
    ligarAoServidor(novo);
    // ligarAoServidor points the PSP at the fixture's provider, so the addresses have to be
    // replaced after it and not before.
    novo.URLBase = comTexto.urlBase();
    novo.URLToken = comTexto.urlToken();
    novo.setArquivoPFX(pdv::testnet::TestCertificates::get().clientPfx);
    cd.setPSP(&novo);
    novo.epCob().CobSolicitada().valor().setoriginal(Currency::fromInt(1));
    ASSERT_TRUE(novo.epCob().CriarCobrancaImediata());
    const QString texto = novo.epCob().CobGerada().pixCopiaECola();
    // In the payment text, field 59 is the merchant name and 13 its length, the length of "LOJA
    // LOOPBACK".
    EXPECT_TRUE(texto.contains(QStringLiteral("5913LOJA LOOPBACK")));
    // A text that comes from the provider is kept as it is. Building it here from the location
    // would give another one, with the merchant name set in cd.
    EXPECT_NE(texto, cd.GerarQRCodeDinamico(novo.epCob().CobGerada().location()));

    // No provider at the token address: the reason comes with the failure.
    TVUZoPSPLoopback semServidor;
    ligarAoServidor(semServidor);
    // Only the token address is out of reach. This raises an exception, while an unreachable
    // charge address just returns false.
    semServidor.URLToken = QStringLiteral("https://127.0.0.1:1/oauth/token");
    cd.setPSP(&semServidor);
    const QString erro = MensagemDe([&] { semServidor.epCob().ConsultarCobrancaImediata(QStringLiteral("x")); });
    // Code 0 means there was no HTTP answer. The reason for the failed connection follows on a
    // second line of the message.
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro HTTP: 0, Metodo: POST, URL: https://127.0.0.1:1/oauth/token\n"
                                               "Não foi possível conectar a 127.0.0.1")))
        << erro.toStdString();
}

} // namespace
