// The transport side of the request cycle: redirects, compression, client
// certificates, URLs of every endpoint, log levels and the component.
#include "PixEngineFixture.h"

#include <QRegularExpression>

using pdv::testnet::CannedResponse;
using pdv::testnet::RecordedRequest;
using pdv::testnet::TestCertificates;
using pdv::testnet::TestHttpServer;

namespace {

// Cuts the path of the base URL off the front of the recorded target, by length and without
// comparing it, and leaves the query in place. With a base path of "/api", the target
// "/api/cob?x=1" gives "/cob?x=1".
QString alvo(const pdv::testpix::LoopbackPsp &s, const RecordedRequest &r)
{
    return QString::fromUtf8(r.target).mid(QUrl(s.urlBase()).path().size());
}

// Gives an empty array when the file can't be opened, so a wrong path shows up only in the later
// checks on the request.
QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(PixEngine, RedirectsAreFollowedAsTheRulesSay)
{
    // A charge that exists at the provider, so a redirect to its txid ends in a real answer. It
    // also fetches the token, which keeps token requests out of the count further down.
    const QString txid = criarCobranca();
    auto &cob = psp.epCob();

    // A 302 to a POST comes back as a GET, without the body.
    servidor.redirecionar("POST", QStringLiteral("/cob"), QStringLiteral("/cob/") + txid);
    cob.CobSolicitada().valor().setoriginal(Currency::fromInt(1));
    // The request ends in the 200 of the GET. A creation doesn't take that status as success, so
    // the call returns false and the status is left in Problema().
    EXPECT_FALSE(cob.CriarCobrancaImediata());
    const RecordedRequest seguido = servidor.requisicoes().last();
    EXPECT_EQ(seguido.method, "GET");
    EXPECT_EQ(alvo(servidor, seguido), QStringLiteral("/cob/") + txid);
    EXPECT_TRUE(seguido.body.isEmpty());
    // The redirect stays on the same origin, so the token goes along. The case with another server
    // below expects the opposite.
    EXPECT_EQ(seguido.header("Authorization"), "Bearer " + servidor.ultimoToken().toUtf8());
    EXPECT_EQ(cob.Problema().status, 200);

    // A relative location replaces the last segment; 307 keeps the method.
    servidor.redirecionar("GET", QStringLiteral("/cob/velho"), QStringLiteral("/cob/") + txid, 307);
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(QStringLiteral("velho")));
    EXPECT_EQ(cob.CobCompleta().txId(), txid);

    // Eleven redirects are followed; the twelfth answer comes back as it is.
    servidor.limparRequisicoes();
    // The address redirects to itself twelve times: one original request and eleven followed ones
    // make the 12 recorded below. The twelfth 302 is handed to the caller, so the log counts up to
    // 11 and no further.
    servidor.redirecionar("GET", QStringLiteral("/cob/laco"), QStringLiteral("/cob/laco"), 302, 12);
    EXPECT_FALSE(cob.ConsultarCobrancaImediata(QStringLiteral("laco")));
    EXPECT_EQ(servidor.requisicoes().size(), 12);
    EXPECT_EQ(cob.Problema().status, 302);
    EXPECT_TRUE(log().contains(QStringLiteral("  Redirect: 11")));
    EXPECT_FALSE(log().contains(QStringLiteral("  Redirect: 12")));

    // Another origin gets the request without the bearer token.
    TestHttpServer::Options opcoes;
    // With TLS on the other server too, the redirect is not a step down to plain HTTP, so only the
    // change of origin is under test.
    opcoes.tls = true;
    TestHttpServer outro(opcoes);
    outro.on("GET", "/cob/" + txid.toUtf8(), CannedResponse::json("{\"txid\":\"de-fora\"}"));
    servidor.redirecionar("GET", QStringLiteral("/cob/fora"), outro.url(QStringLiteral("/cob/") + txid));
    ASSERT_TRUE(cob.ConsultarCobrancaImediata(QStringLiteral("fora")));
    // Only the other server answers with this txid, so it proves where the record came from.
    EXPECT_EQ(cob.CobCompleta().txId(), QStringLiteral("de-fora"));
    ASSERT_EQ(outro.requestCount(), 1);
    EXPECT_TRUE(outro.lastRequest().header("Authorization").isEmpty());

    // Never from HTTPS to plain HTTP.
    TestHttpServer aberto;
    // The route would answer if it were reached, so the count of zero below shows that the client
    // itself stopped, returning the 302 as the final answer.
    aberto.on("GET", "/cob/x", CannedResponse::json("{}"));
    servidor.redirecionar("GET", QStringLiteral("/cob/aberto"), aberto.url(QStringLiteral("/cob/x")));
    EXPECT_FALSE(cob.ConsultarCobrancaImediata(QStringLiteral("aberto")));
    EXPECT_EQ(aberto.requestCount(), 0);
    EXPECT_EQ(cob.Problema().status, 302);
}

TEST_F(PixEngine, CompressedAnswersAreDecoded)
{
    const QString txid = criarCobranca();
    // Switched on only after the charge was created, so the answers to the two queries below are
    // the ones under test.
    servidor.setGzip(true);
    ASSERT_TRUE(psp.epCob().ConsultarCobrancaImediata(txid));
    EXPECT_EQ(psp.epCob().CobCompleta().txId(), txid);
    EXPECT_TRUE(log().contains(QStringLiteral("    Decompress Content")));
    // A refusal in gzip is read as well.
    EXPECT_FALSE(psp.epCob().ConsultarCobrancaImediata(QStringLiteral("outra")));
    EXPECT_EQ(psp.epCob().Problema().title, QStringLiteral("Cobrança não encontrada"));
}

// The same charge with the client certificate given in each way the
// adapters give it.
TEST_F(PixEngine, ClientCertificateFromFilesOrContent)
{
    const auto &certs = TestCertificates::get();
    // One way of giving the certificate: nome labels a failure in the trace, and configurar is
    // applied to a new adapter that already has addresses, credentials and password.
    struct Caso {
        const char *nome;
        std::function<void(TVUZoPSPCertificate &)> configurar;
    };
    const QList<Caso> casos = {
        {"PFX em arquivo", [&](TVUZoPSPCertificate &p) { p.setArquivoPFX(certs.clientPfx); }},
        {"PFX em memória", [&](TVUZoPSPCertificate &p) { p.setPFX(lerArquivo(certs.clientPfx)); }},
        {"PEM em arquivos", [&](TVUZoPSPCertificate &p) {
             // A PFX wins over a certificate, as the end of this test checks, so the PEM cases
             // start by giving empty PFX content.
             p.setPFX(QByteArray());
             p.setArquivoCertificado(certs.clientCert);
             p.setArquivoChavePrivada(certs.clientKey);
         }},
        {"PEM em memória, chave cifrada", [&](TVUZoPSPCertificate &p) {
             p.setPFX(QByteArray());
             p.setCertificado(lerArquivo(certs.clientCert));
             // The key is encrypted, and the only password the adapter has is the one
             // ligarAoServidor gave to setSenhaPFX. That same password therefore has to open the
             // key as well.
             p.setChavePrivada(lerArquivo(certs.clientKeyEncrypted));
         }},
        {"certificado em arquivo, chave em memória", [&](TVUZoPSPCertificate &p) {
             p.setPFX(QByteArray());
             p.setArquivoCertificado(certs.clientCert);
             p.setChavePrivada(lerArquivo(certs.clientKey));
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // A new adapter for each case starts without a token or a certificate from the case
        // before. That is why exactly two requests are expected below: the token and the query.
        TVUZoPSPLoopback p;
        ligarAoServidor(p);
        c.configurar(p);
        TVUZoPixHttpTLS visto;
        // Copies the TLS settings at the moment of transmission, so the checks below see what was
        // really handed to the transport.
        p.QuandoTransmitirHttp = [&](QString &, QString &, QList<QByteArray> &, const QByteArray &) { visto = p.Http().TLS; };
        // The adapter needs a component before it can send; without one the call raises an error,
        // as the last test of this file shows.
        cd.setPSP(&p);
        servidor.limparRequisicoes();
        // No charge has this txid, so 404 is the expected end. An HTTP status from the provider
        // means that the TLS connection, the token and the query all worked.
        EXPECT_FALSE(p.epCob().ConsultarCobrancaImediata(QStringLiteral("x")));
        EXPECT_EQ(p.epCob().Problema().status, 404) << p.epCob().Problema().title.toStdString();
        ASSERT_EQ(servidor.requisicoes().size(), 2);
        EXPECT_EQ(servidor.requisicoes().last().clientCertSubject, certs.clientSubject);
        // PEM content reaches the TLS layer as DER.
        if (!visto.Certificate.isEmpty()) {
            // 0x30 is the DER tag of a SEQUENCE, the outer element of a certificate or key, while
            // PEM text begins with a dash. When no content was handed over there is nothing to
            // check.
            EXPECT_EQ(quint8(visto.Certificate.at(0)), 0x30);
        }
        if (!visto.PrivateKey.isEmpty()) {
            EXPECT_EQ(quint8(visto.PrivateKey.at(0)), 0x30);
        }
        cd.setPSP(nullptr);
    }

    // A file and content of one item exclude each other; a PFX wins over
    // a certificate.
    TVUZoPSPLoopback p;
    p.setArquivoCertificado(certs.clientCert);
    p.setCertificado("conteudo");
    EXPECT_TRUE(p.ArquivoCertificado().isEmpty());
    p.setArquivoPFX(QStringLiteral("  ") + certs.clientPfx + QStringLiteral(" "));
    EXPECT_EQ(p.ArquivoPFX(), certs.clientPfx);
    // Called directly, this fills the TLS settings without sending anything. The certificate
    // content set above is still in the adapter, yet only the PFX path may come through.
    p.ConfigurarHeaders(QStringLiteral("GET"), QStringLiteral("https://x"));
    EXPECT_EQ(p.Http().TLS.PFXFile, certs.clientPfx);
    EXPECT_TRUE(p.Http().TLS.Certificate.isEmpty());
    EXPECT_TRUE(p.Http().TLS.CertificateFile.isEmpty());
}

// Every operation: method, path and query as they reach the provider.
TEST_F(PixEngine, EveryEndpointSendsItsMethodPathAndQuery)
{
    // Both ends are in UTC, so the expected text doesn't depend on the machine's time zone. In the
    // query they carry milliseconds and a Z, with each colon escaped as %3A.
    const QDateTime ini(QDate(2025, 3, 1), QTime(0, 0), Qt::UTC), fim(QDate(2025, 3, 31), QTime(23, 59, 59), Qt::UTC);
    const QString periodo = QStringLiteral("inicio=2025-03-01T00%3A00%3A00.000Z&fim=2025-03-31T23%3A59%3A59.000Z");
    const QString tx = QStringLiteral("7978c0c97ea847e78e8849634473c1f1");
    const QString e2e = QStringLiteral("E12345678202503011000ABCDEFGHIJK");
    const QString idRec = QStringLiteral("RR1234567820250301ABCDEFGHIJK");
    // operacao makes the call; metodo and alvo are what the provider must have recorded for it,
    // with alvo counted from the end of the base URL's path.
    struct Caso {
        std::function<void()> operacao;
        QByteArray metodo;
        QString alvo;
    };
    auto &rec = psp.epRec();
    auto &cobr = psp.epCobR();
    auto &sol = psp.epSolicRec();
    auto &wh = psp.epWebhook();
    // The expected targets also fix how arguments are written. Documents lose their punctuation
    // and choose their parameter: 14 digits go out as cnpj, 11 as cpf. Empty texts and page values
    // of 0 are left out, so page 1 with size 0 sends only paginaAtual. ConsultarWebhooks without
    // paging arguments asks for 100 items, and CancelarWebhookCobR without a key uses the
    // adapter's own. The cases share one adapter and provider, and later checks build on what they
    // leave behind.
    const QList<Caso> casos = {
        {[&] { psp.epCob().ConsultarCobrancas(ini, fim, QStringLiteral("11.222.333/0001-81"), true, stcATIVA, 2, 10); },
         "GET", QStringLiteral("/cob?") + periodo + QStringLiteral("&cnpj=11222333000181&locationPresente=true&status=ATIVA"
                                                                   "&paginacao.paginaAtual=2&paginacao.itensPorPagina=10")},
        {[&] { psp.epPix().ConsultarPix(e2e); }, "GET", QStringLiteral("/pix/") + e2e},
        {[&] { psp.epPix().ConsultarPixRecebidos(ini, fim, QString(), QStringLiteral("529.982.247-25"), 0, 0); },
         "GET", QStringLiteral("/pix?") + periodo + QStringLiteral("&cpf=52998224725")},
        {[&] { psp.epCobV().ConsultarCobranca(tx, 3); }, "GET", QStringLiteral("/cobv/%1?revisao=3").arg(tx)},
        {[&] { rec.RecorrenciaSolicitada().vinculo().setobjeto(QStringLiteral("Plano")); rec.CriarRecorrencia(); },
         "POST", QStringLiteral("/rec")},
        {[&] { rec.RecorrenciaRevisada().setstatus(strCANCELADA); rec.RevisarRecorrencia(idRec); },
         "PATCH", QStringLiteral("/rec/") + idRec},
        {[&] { rec.ConsultarRecorrencia(idRec, tx); }, "GET", QStringLiteral("/rec/%1?txid=%2").arg(idRec, tx)},
        {[&] { rec.ConsultarRecorrencias(ini, fim, QString(), false, strAPROVADA, QStringLiteral("conv"), 1, 0); },
         "GET", QStringLiteral("/rec?") + periodo + QStringLiteral("&locationPresente=false&status=APROVADA&paginacao.paginaAtual=1")},
        {[&] { sol.SolicitacaoSolicitada().setidRec(idRec); sol.CriarSolicitacaoConfirmacao(); }, "POST", QStringLiteral("/solicrec")},
        {[&] { sol.ConsultarSolicitacao(QStringLiteral("SC1")); }, "GET", QStringLiteral("/solicrec/SC1")},
        {[&] { psp.epLocRec().CriarLocation(); }, "POST", QStringLiteral("/locrec")},
        {[&] { psp.epLocRec().DesvincularLocation(7); }, "DELETE", QStringLiteral("/locrec/7/idRec")},
        {[&] { psp.epLocRec().ConsultarLocations(ini, fim, true, QStringLiteral("c1"), 0, 5); },
         "GET", QStringLiteral("/locrec?") + periodo + QStringLiteral("&convenio=c1&paginacao.itensPorPagina=5")},
        {[&] { cobr.CobRSolicitada().setinfoAdicional(QStringLiteral("Parcela")); cobr.CriarCobranca(); }, "POST", QStringLiteral("/cobr")},
        {[&] { cobr.CobRSolicitada().setinfoAdicional(QStringLiteral("Parcela")); cobr.CriarCobranca(tx); }, "PUT", QStringLiteral("/cobr/") + tx},
        {[&] { cobr.SolicitarRetentativa(tx, QDate(2025, 3, 5)); }, "POST", QStringLiteral("/cobr/%1/retentativa/2025-03-05").arg(tx)},
        {[&] { cobr.ConsultarCobrancas(ini, fim, idRec, QString(), srcATIVA, QStringLiteral("c"), 0, 0); },
         "GET", QStringLiteral("/cobr?") + periodo + QStringLiteral("&idRec=%1&convenio=c&status=ATIVA").arg(idRec)},
        {[&] { wh.WebhookSolicitado().setwebhookUrl(QStringLiteral("https://loja.example/pix")); wh.ConfigurarWebhook(QStringLiteral("loja@x.com")); },
         "PUT", QStringLiteral("/webhook/loja%40x.com")},
        {[&] { wh.ConsultarWebhooks(ini, fim); }, "GET", QStringLiteral("/webhook?") + periodo + QStringLiteral("&paginacao.itensPorPagina=100")},
        {[&] { psp.epWebhookRec().ConsultarWebhookRec(); }, "GET", QStringLiteral("/webhookrec")},
        {[&] { psp.epWebhookCobR().CancelarWebhookCobR(); }, "DELETE", QStringLiteral("/webhookcobr/") + kChavePix},
    };
    for (int i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].alvo.toStdString());
        // The result is not looked at, since many of these identifiers are unknown to the
        // provider; only the request counts. Taking the last one recorded skips the token request
        // that comes before the first operation.
        casos[i].operacao();
        const RecordedRequest r = servidor.requisicoes().last();
        EXPECT_EQ(r.method, casos[i].metodo);
        EXPECT_EQ(alvo(servidor, r), casos[i].alvo);
    }

    // Answers reach their records.
    sol.SolicitacaoSolicitada().setidRec(idRec);
    ASSERT_TRUE(sol.CriarSolicitacaoConfirmacao());
    EXPECT_EQ(sol.SolicitacaoGerada().status(), ssrCRIADA);
    EXPECT_TRUE(sol.SolicitacaoGerada().idSolicRec().startsWith(QStringLiteral("SC")));
    // Reads back the webhook that the PUT case in the table registered under this key, so that
    // case must stay there and run first.
    ASSERT_TRUE(wh.ConsultarWebhook(QStringLiteral("loja@x.com")));
    EXPECT_EQ(wh.WebhookConsultado().webhookUrl(), QStringLiteral("https://loja.example/pix"));
    // A cancellation counts only on 204.
    servidor.responder("DELETE", QStringLiteral("/webhook/"), CannedResponse::json("{}", 200));
    // The prepared 200 serves one request only. The first call receives it and fails; the second
    // gets the provider's own answer and succeeds.
    EXPECT_FALSE(wh.CancelarWebhook(QStringLiteral("loja@x.com")));
    EXPECT_TRUE(wh.CancelarWebhook(QStringLiteral("loja@x.com")));

    // Checks made before any request.
    const int antes = servidor.requisicoes().size();
    EXPECT_EQ(MensagemDe([&] { cobr.SolicitarRetentativa(tx, QDate()); }),
              QStringLiteral("Parâmetros DataLiquidacao inválido ou não informado"));
    EXPECT_EQ(MensagemDe([&] { psp.epLocRec().ConsultarLocation(0); }), QStringLiteral("Parâmetros Id inválido ou não informado"));
    // RecorrenciaSolicitada was filled in the table and is not filled again here, so this relies
    // on the earlier creation having emptied it. The same holds for WebhookSolicitado in the next
    // check.
    EXPECT_EQ(MensagemDe([&] { rec.CriarRecorrencia(); }), QStringLiteral("Objeto RecorrenciaSolicitada não preenchido"));
    EXPECT_EQ(MensagemDe([&] { wh.ConfigurarWebhook(QStringLiteral("k")); }), QStringLiteral("Objeto WebhookSolicitado não preenchido"));
    // This adapter has no key and no component either. The message expected is the one about the
    // key, so that check has to come first.
    TVUZoPSPLoopback semChave;
    EXPECT_EQ(MensagemDe([&] { semChave.epWebhookCobR().ConsultarWebhookCobR(); }), QStringLiteral("Chave Pix não informada"));
    EXPECT_EQ(servidor.requisicoes().size(), antes);
}

TEST_F(PixEngine, UrlsJoinWithOneSlash)
{
    psp.URLBase = QStringLiteral("https://psp.example/api/v2/");
    // Slashes meet at every joint: the base ends in one, the endpoint begins with one between
    // blanks, and the first parameter ends in one. Each pair must collapse into a single slash,
    // and the blank inside "a b" becomes %20.
    psp.URLPathParams() << QStringLiteral("abc/") << QStringLiteral("a b");
    psp.URLQueryParams().Add(QStringLiteral("x"), QStringLiteral("1&2"));
    // A parameter without a name is dropped, so the expected URL has only x.
    psp.URLQueryParams().Add(QString(), QStringLiteral("sem nome"));
    EXPECT_EQ(psp.CalcularURLEndPoint(QStringLiteral("GET"), QStringLiteral(" /cob ")),
              QStringLiteral("https://psp.example/api/v2/cob/abc/a%20b?x=1%262"));

    TVUZoQueryParams q;
    // The leading question mark is accepted and the values are decoded on the way in, so %26
    // becomes a plain & inside a. AsURL() escapes them again and leaves the question mark out.
    q.setAsURL(QStringLiteral("?a=1%262&b=c%20d"));
    ASSERT_EQ(q.Count(), 2);
    EXPECT_EQ(q.Value(QStringLiteral("a")), QStringLiteral("1&2"));
    EXPECT_EQ(q.AsURL(), QStringLiteral("a=1%262&b=c%20d"));

    // The plain base class, with no adapter: its ObterURLAmbiente only raises an error, so a
    // provider has to override it.
    TVUZoPSP base;
    EXPECT_EQ(MensagemDe([&] { base.ObterURLAmbiente(ambProducao); }),
              QStringLiteral("Método ObterURLAmbiente não implementado na Classe TVUZoPSP"));
    base.setScopes({scCobWrite, scRecRead, scPayloadLocationRecRead});
    EXPECT_EQ(base.EscoposComoTexto(), QStringLiteral("cob.write rec.read payloadlocationrec.read"));
    EXPECT_EQ(MensagemDe([&] { base.setChavePIX(QString()); }), QStringLiteral("Chave Inválida: "));
    // The blanks are removed before the kind of key is derived, and these eleven digits come out
    // as a CPF.
    base.setChavePIX(QStringLiteral(" 52998224725 "));
    EXPECT_EQ(base.ChavePIX(), QStringLiteral("52998224725"));
    EXPECT_EQ(base.TipoChave(), tchCPF);
}

TEST_F(PixEngine, LogLevelOneKeepsOnlyTheComponentsLines)
{
    cd.setNivelLog(1);
    QStringList vistas;
    // The flag is left untouched, so the lines still go to the file that is read below.
    cd.QuandoGravarLog = [&](const QString &linha, bool &) { vistas << linha; };
    const QString txid = criarCobranca();
    // Taking the adapter away and putting it back makes the component log the change; the removal
    // gives the line with "Nil" checked below.
    cd.setPSP(nullptr);
    cd.setPSP(&psp);
    const QString texto = log();
    const QStringList linhas = texto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_FALSE(linhas.isEmpty());
    static const QRegularExpression prefixo(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} - "));
    for (const QString &l : linhas) {
        // Lines indented by three blanks continue the entry above and carry no time. The others
        // must begin with date, time and milliseconds, shaped like "01/03/25 10:00:00:123 - ".
        if (!l.startsWith(QStringLiteral("   "))) {
            EXPECT_TRUE(prefixo.match(l).hasMatch()) << l.toStdString();
        }
        EXPECT_FALSE(l.contains(QStringLiteral("TransmitirHttp"))) << l.toStdString();
    }
    // The test never calls GerarQRCodeDinamico itself; the line comes from creating the charge.
    EXPECT_TRUE(texto.contains(QStringLiteral("GerarQRCodeDinamico( ")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Atribuindo PSP: Nil")));
    EXPECT_FALSE(txid.isEmpty());

    // A hook that handles the line keeps it out of the file.
    cd.QuandoGravarLog = [](const QString &, bool &tratado) { tratado = true; };
    const qint64 tamanho = QFileInfo(cd.ArqLOG()).size();
    cd.RegistrarLog(QStringLiteral("só no gancho"));
    // A new QFileInfo is made for each reading because one object may keep the size it read first.
    EXPECT_EQ(QFileInfo(cd.ArqLOG()).size(), tamanho);
}

TEST(PixComponent, ReceiverLinkAndQrCodes)
{
    TVUZoPixCD cd;
    // Both messages, one per line.
    EXPECT_EQ(MensagemDe([&] { cd.GerarQRCodeDinamico(QStringLiteral("pix.example.com/qr/v2/1")); }),
              QStringLiteral("Nome do Recebedor não informado\nCidade do Recebedor não informada"));
    // The receiver is still empty here, yet only the missing adapter is reported: this overload
    // takes the key from the adapter and checks for it first.
    EXPECT_EQ(MensagemDe([&] { cd.GerarQRCodeEstatico(Currency::fromInt(1)); }),
              QStringLiteral("Componente VUZoPSP não atribuido"));

    // Blanks at the ends go first, then accents, and the name is cut to 25 characters. The cut
    // comes after the trimming, so the blank after "do", the 25th character, stays. The city is
    // cut to 15, which ends "Florianopolis - SC" at the dash.
    cd.Recebedor().setNome(QStringLiteral("  Padaria Pão de Açúcar do Centro Ltda "));
    cd.Recebedor().setCidade(QStringLiteral("Florianópolis - SC"));
    cd.Recebedor().setCEP(QStringLiteral("88.010-000"));
    EXPECT_EQ(cd.Recebedor().Nome(), QStringLiteral("Padaria Pao de Acucar do "));
    EXPECT_EQ(cd.Recebedor().Cidade(), QStringLiteral("Florianopolis -"));
    EXPECT_EQ(cd.Recebedor().CEP(), QStringLiteral("88010000"));
    EXPECT_EQ(MensagemDe([&] { cd.Recebedor().setUF(QStringLiteral("XX")); }), QStringLiteral("UF inválida: XX"));
    EXPECT_EQ(MensagemDe([&] { cd.Recebedor().setCodCategoriaComerciante(99); }),
              QStringLiteral("MCC fora da Faixa, 0100-9999"));
    cd.Recebedor().setCodCategoriaComerciante(5812);

    EXPECT_EQ(MensagemDe([&] { cd.GerarQRCodeEstatico(QString(), Currency::fromInt(1), QString(), QString()); }),
              QStringLiteral("Chave Pix não informada\nChave Pix inválida"));
    const QString estatico = cd.GerarQRCodeEstatico(kChavePix, *Currency::parse(QStringLiteral("12.34")),
                                                    QStringLiteral("Pedido 12"), QStringLiteral("CAIXA01"));
    EXPECT_TRUE(estatico.contains(kChavePix));
    // Each field is written as identifier, two-digit length and value: 54, then 05 for the five
    // characters of "12.34". Likewise 05, 07 and "CAIXA01" below.
    EXPECT_TRUE(estatico.contains(QStringLiteral("540512.34")));
    EXPECT_TRUE(estatico.contains(QStringLiteral("0507CAIXA01")));

    // The link goes both ways and is undone when either side goes.
    int alteracoes = 0;
    // Counts from here on: one change when psp is linked and one when outro replaces it. The
    // replacement counts once, not as a removal plus an assignment, hence the 2 below.
    cd.OnQuandoAlterarPSP = [&] { ++alteracoes; };
    {
        TVUZoPSPLoopback psp;
        psp.setChavePIX(kChavePix);
        cd.setPSP(&psp);
        EXPECT_EQ(psp.VUZoPixCD(), &cd);
        // This overload has no key argument and takes the one from the linked adapter, so the text
        // must equal the one made with the key given.
        EXPECT_EQ(cd.GerarQRCodeEstatico(*Currency::parse(QStringLiteral("12.34")), QStringLiteral("Pedido 12"),
                                         QStringLiteral("CAIXA01")),
                  estatico);
        TVUZoPSPLoopback outro;
        // Linking from the adapter's side must also release the adapter linked before, or psp
        // would still point to a component that no longer uses it.
        outro.setVUZoPixCD(&cd);
        EXPECT_EQ(cd.PSP(), &outro);
        EXPECT_EQ(psp.VUZoPixCD(), nullptr);
        EXPECT_EQ(alteracoes, 2);
    }
    EXPECT_EQ(cd.PSP(), nullptr);
    // Held by pointer so that it outlives the component in the block below. This tests the other
    // direction: the component goes first and the adapter must forget it.
    auto psp = std::make_unique<TVUZoPSPLoopback>();
    {
        TVUZoPixCD temporario;
        temporario.setPSP(psp.get());
    }
    EXPECT_EQ(psp->VUZoPixCD(), nullptr);
    EXPECT_EQ(MensagemDe([&] { psp->epCob().ConsultarCobrancaImediata(QStringLiteral("x")); }),
              QStringLiteral("Componente VUZoPSP não atribuido"));
}

} // namespace
