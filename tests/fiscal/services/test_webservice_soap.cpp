// The life of one exchange with the tax authority, through the status
// service against the loopback authority: the envelope as sent, the saved
// files, the status events, and every failure on the way.

#include "fiscal/services/NFeServicosGerais.h"
#include "fiscal/services/NFeWebServices.h"
#include "tests/fiscal/services/test_sefaz_apoio.h"
#include "tests/platform/xml/test_sign_certificado.h"
#include "tests/support/FusoDaMaquina.h"

#include <atomic>
#include <latch>
#include <thread>

namespace {

// Names the service both in the authority's replies and in its address. The envelope below is
// compared whole, so a change in namespace order, spacing or the XML declaration fails the test.
const QString kServico = QStringLiteral("NFeStatusServico4");
const QString kEnvelopeStatus = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
    "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>52</cUF>"
    "<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>");

// The exception text of a call, or "" when it did not raise.
template <typename F>
QString Falha(F &&f, bool *tempoEsgotado = nullptr)
{
    // The time-out has its own handler ahead of the general one, so that it can be told apart
    // while its text is returned the same way. Exceptions of other types pass through and fail the
    // test.
    try {
        f();
    } catch (const EVUZoDFeExceptionTimeOut &e) {
        // The flag is only ever raised, never cleared, so the caller must start it at false for
        // each call.
        if (tempoEsgotado)
            *tempoEsgotado = true;
        return e.message();
    } catch (const EVUZoDFeException &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class WebServiceSoap : public SefazTeste {
protected:
    // Returns a reference to the component's own service object, so a test can call Executar and
    // then read the result through another Status() call. The same object serves the next
    // exchange, which is why stale fields matter.
    TNFeStatusServico &Status() { return nfe->WebServices().StatusServico(); }
};

TEST_F(WebServiceSoap, StatusInOperationSendsTheExactEnvelopeAndSavesBothFiles)
{
    sefaz.responder(kServico, RetConsStatServ(107, QStringLiteral("Servico em Operacao"), QStringLiteral("tudo certo")));
    // With this on, the average time in the answer sets the wait before a later query: TMed is 3
    // seconds, so AguardarConsultaRet becomes 3000 milliseconds.
    nfe->Configuracoes().WebServices().SetAjustaAguardaConsultaRet(true);

    ASSERT_TRUE(Status().Executar());

    const auto req = sefaz.ultima(kServico);
    // The test authority notes here what it found wrong with a request. Empty means that it found
    // nothing.
    EXPECT_EQ(req.erro, QString());
    EXPECT_EQ(QString::fromUtf8(req.envelope), kEnvelopeStatus);
    EXPECT_EQ(req.acao, QByteArray("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));
    EXPECT_TRUE(req.tipo.startsWith("application/soap+xml; charset=utf-8")) << req.tipo.toStdString();
    // The authority saw this subject in the TLS handshake, so the configured certificate was
    // really presented.
    EXPECT_EQ(req.certificadoCliente, pdv::testnet::TestCertificates::get().clientSubject);
    EXPECT_TRUE(req.cabecalho.isEmpty()); // no SOAP header from layout 4.00 on

    EXPECT_EQ(Status().cStat(), 107);
    EXPECT_EQ(Status().xMotivo(), QStringLiteral("Servico em Operacao"));
    // Msg joins the reason and the observation with a line break. The break stays when there is no
    // observation, as the rejection test shows.
    EXPECT_EQ(Status().Msg(), QStringLiteral("Servico em Operacao\r\ntudo certo"));
    EXPECT_EQ(Status().TMed(), 3);
    EXPECT_EQ(Status().VersaoServico(), QStringLiteral("4.00"));
    EXPECT_EQ(Status().URL(), sefaz.url(kServico));
    EXPECT_EQ(nfe->Configuracoes().WebServices().AguardarConsultaRet(), 3000u);
    // The status event fires twice, once as the service starts and once on the return to idle. The
    // failure cases expect the same pair.
    EXPECT_EQ(estados, (QList<int>{1, 0}));
    EXPECT_EQ(nfe->Status(), TStatusVUZoNFe::stIdle);

    const QStringList pedidos = Arquivos(QStringLiteral("-ped-sta.xml"));
    const QStringList respostas = Arquivos(QStringLiteral("-sta.xml"));
    ASSERT_EQ(pedidos.size(), 1);
    ASSERT_EQ(respostas.size(), 2); // "-ped-sta.xml" ends with "-sta.xml" too
    // Only the length is compared, since the name starts with the 14-digit time of the send.
    EXPECT_EQ(pedidos[0].size(), QStringLiteral("yyyyMMddhhmmss-ped-sta.xml").size());
    // The saved request is the bare message under an XML declaration, without the SOAP envelope
    // around it.
    EXPECT_EQ(Ler(pedidos[0]), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + req.mensagem);
    // Both names carry the suffix and their order is not relied on, so the answer is whichever one
    // is not the request.
    const QString resposta = respostas[0] == pedidos[0] ? respostas[1] : respostas[0];
    EXPECT_EQ(Ler(resposta), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + RetConsStatServ(107, QStringLiteral("Servico em Operacao"), QStringLiteral("tudo certo")));
    EXPECT_TRUE(Arquivos(QStringLiteral("-soap.xml")).isEmpty());

    // With WebServices.Salvar the envelopes are kept too.
    nfe->Configuracoes().WebServices().SetSalvar(true);
    sefaz.responder(kServico, RetConsStatServ(107));
    ASSERT_TRUE(Status().Executar());
    // One file, not two, because the first exchange ran with Salvar off. The next line counts two
    // because "-ped-sta-soap.xml" also ends with "-sta-soap.xml".
    EXPECT_EQ(Arquivos(QStringLiteral("-ped-sta-soap.xml")).size(), 1);
    EXPECT_EQ(Arquivos(QStringLiteral("-sta-soap.xml")).size(), 2);
}

TEST_F(WebServiceSoap, RejectionReturnsFalseAndStillSavesTheAnswer)
{
    sefaz.responder(kServico, RetConsStatServ(108, QStringLiteral("Servico Paralisado Momentaneamente")));
    // A readable answer with a refusing code is a result, not a failure: Executar returns false
    // without raising, and the code and reason stay available to the caller.
    EXPECT_FALSE(Status().Executar());
    EXPECT_EQ(Status().cStat(), 108);
    EXPECT_EQ(Status().Msg(), QStringLiteral("Servico Paralisado Momentaneamente\r\n"));
    // The request and the answer, as both names end with the suffix.
    EXPECT_EQ(Arquivos(QStringLiteral("-sta.xml")).size(), 2);
    EXPECT_EQ(estados, (QList<int>{1, 0}));
}

TEST_F(WebServiceSoap, EveryFailureRaisesItsTextAndLeavesNothingClaimingSuccess)
{
    // A first success, so a failure cannot leave its fields behind.
    sefaz.responder(kServico, RetConsStatServ(107));
    ASSERT_TRUE(Status().Executar());
    // The HTTP failure carries the authority's fault (checked before the
    // time-out case leaves a slow answer pending on the server).
    sefaz.responderFalhaSoap(kServico, QStringLiteral("Erro interno do servidor"));
    EXPECT_TRUE(Falha([&] { Status().Executar(); }).contains(QLatin1String("<soap:Text xml:lang=\"pt-BR\">Erro interno do servidor")));

    // Well-formed SOAP whose body lacks the expected result element. There is nothing to extract,
    // so the error text must quote the raw answer, starting at "<?xml".
    const QByteArray semResultado = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                                    "<soap:Body><outraCoisa>nada</outraCoisa></soap:Body></soap:Envelope>";
    struct Caso {
        const char *nome;
        std::function<void()> preparar;
        // Only the start of the text is compared, because what follows may quote the server's
        // answer or the library's own wording.
        QString inicioTexto;
        // True where a body came back, even an unusable one: it is saved before it is interpreted,
        // so it can be examined later. It stays false for an HTTP error, a closed connection and a
        // time-out.
        bool respostaGravada;
        bool tempoEsgotado;
    };
    const QString url = sefaz.url(kServico);
    // The cases run in this order on one component. The time-out comes last because it lowers
    // TimeOut for good and leaves the server busy. An HTTP error shows internal error 0 with its
    // HTTP code, while a closed connection shows an internal error with HTTP 0. The "1O7" case has
    // a letter O in the middle and must not be read as a number.
    const Caso casos[] = {
        {"nao e XML", [&] { sefaz.responderCorpo(kServico, "Servico indisponivel, tente mais tarde"); },
         QStringLiteral("Erro ao obter resposta do webservice.\r\nServico indisponivel, tente mais tarde"), true, false},
        {"sem o elemento de resultado", [&] { sefaz.responderCorpo(kServico, semResultado); },
         QStringLiteral("Erro ao obter resposta do webservice.\r\n<?xml"), true, false},
        {"sem cStat",
         [&] { sefaz.responder(kServico, QStringLiteral("<retConsStatServ %1><tpAmb>2</tpAmb><xMotivo>x</xMotivo></retConsStatServ>").arg(kNSNFe)); },
         QStringLiteral("Resposta do webservice sem código de status (cStat)."), true, false},
        {"cStat nao numerico",
         [&] { sefaz.responder(kServico, QStringLiteral("<retConsStatServ %1><tpAmb>2</tpAmb><cStat>1O7</cStat></retConsStatServ>").arg(kNSNFe)); },
         QStringLiteral("Resposta do webservice ilegível: Código de situação inválido em cStat: \"1O7\""), true, false},
        {"HTTP 500 com falha SOAP", [&] { sefaz.responderFalhaSoap(kServico, QStringLiteral("Erro interno do servidor")); },
         QStringLiteral("Erro Interno: 0\r\nErro HTTP: 500\r\nURL: %1\r\n").arg(url), false, false},
        {"conexao fechada", [&] { sefaz.responderFechando(kServico); },
         QStringLiteral("Erro Interno: 52\r\nErro HTTP: 0\r\nURL: %1\r\n").arg(url), false, false},
        {"tempo esgotado",
         [&] {
             // Whether it runs out in the handshake or waiting, it is the same time-out.
             nfe->Configuracoes().WebServices().SetTimeOut(2000);
             // The answer is held for 60 seconds against a limit of 2, so even a slow machine
             // cannot receive it in time.
             sefaz.responderAtraso(kServico, 60000, RetConsStatServ(107));
         },
         QStringLiteral("Connection Time Out"), false, true},
    };
    for (const Caso &c : casos) {
        estados.clear();
        // Empties the folder, so that the file counts below belong to this case alone.
        for (const QString &n : QDir(pasta.path()).entryList(QDir::Files))
            QFile::remove(QDir(pasta.path()).filePath(n));
        c.preparar();
        bool tempoEsgotado = false;
        const QString msg = Falha([&] { Status().Executar(); }, &tempoEsgotado);
        EXPECT_TRUE(msg.startsWith(c.inicioTexto)) << c.nome << ": " << msg.toStdString();
        EXPECT_EQ(tempoEsgotado, c.tempoEsgotado) << c.nome;
        // A failure must also bring the component back to idle, or the screen that follows these
        // events would stay busy.
        EXPECT_EQ(estados, (QList<int>{1, 0})) << c.nome;
        EXPECT_EQ(nfe->Status(), TStatusVUZoNFe::stIdle) << c.nome;
        // The first success left 107 here. A failed call has to clear it, or a caller that
        // swallows the exception would read the old success as the new result.
        EXPECT_EQ(Status().cStat(), 0) << c.nome;
        EXPECT_TRUE(Status().xMotivo().isEmpty()) << c.nome;
        // The request file is always there; the answer file only when an
        // answer came.
        EXPECT_EQ(Arquivos(QStringLiteral("-ped-sta.xml")).size(), 1) << c.nome;
        // The request's name ends with "-sta.xml" too, so 1 means the request alone and 2 means
        // that an answer was saved.
        EXPECT_EQ(Arquivos(QStringLiteral("-sta.xml")).size(), c.respostaGravada ? 2 : 1) << c.nome;
    }
}

TEST_F(WebServiceSoap, NoAuthorityListeningIsReportedWithoutTheStatusServiceText)
{
    QStringList tabela;
    tabela << QStringLiteral("[NFCe_GO_H]") << QStringLiteral("NfeStatusServico_4.00=https://127.0.0.1:1/ws/NFeStatusServico4");
    // The table set here overrides the service's address for NFC-e in GO, and LerParamsIni then
    // reads it. Without that call the component would go on with the addresses it had.
    nfe->Configuracoes().WebServices().Params() = tabela;
    nfe->LerParamsIni(false);
    const QString msg = Falha([&] { Status().Executar(); });
    // A refused connection has an internal code of its own, 10061, unlike the 52 of a connection
    // that was opened and then closed. The address in the text tells which service could not be
    // reached.
    EXPECT_TRUE(msg.startsWith(QLatin1String("Erro Interno: 10061\r\nErro HTTP: 0\r\nURL: https://127.0.0.1:1/ws/"))) << msg.toStdString();
    EXPECT_EQ(estados, (QList<int>{1, 0}));
}

TEST_F(WebServiceSoap, ExpiredCertificateStopsBeforeAnythingIsSent)
{
    const TestCertificado vencido = MakeTestCertificado(QStringLiteral("LOJA DEMO LTDA:12345678000195"), QStringLiteral("1234"),
                                                        0x77, -2);
    // The fixture's file path is cleared so that the expired PFX in memory is the only certificate
    // source.
    nfe->Configuracoes().Certificados().SetArquivoPFX(QString());
    nfe->Configuracoes().Certificados().SetDadosPFX(vencido.pfx);
    nfe->Configuracoes().Certificados().SetSenha("1234");
    sefaz.responder(kServico, RetConsStatServ(107));

    // Read from the certificate first, as the expected text is built from it. The message shows
    // the date in local time, which can differ from the UTC day.
    const QDateTime venc = nfe->SSL().CertDataVenc();
    ASSERT_TRUE(venc.isValid());
    EXPECT_EQ(Falha([&] { Status().Executar(); }),
              QStringLiteral("Data de Validade do Certificado já expirou: ") + venc.toLocalTime().toString(QStringLiteral("dd/MM/yyyy")));
    // No request and no refused handshake: the validity check comes before the connection. The
    // status events still run in their pair, since the service had already announced itself.
    EXPECT_EQ(sefaz.quantidade(), 0);
    EXPECT_EQ(sefaz.handshakesRecusados(), 0);
    EXPECT_EQ(estados, (QList<int>{1, 0}));

    // Without the check the exchange goes on (and the authority refuses the
    // certificate in the handshake).
    nfe->Configuracoes().Certificados().SetVerificarValidade(false);
    const QString msg = Falha([&] { Status().Executar(); });
    EXPECT_FALSE(msg.startsWith(QLatin1String("Data de Validade"))) << msg.toStdString();
    // The server notes the refusal in its own time, possibly after Executar has returned, so the
    // test waits for it. The request count stays 0 because the handshake never finished.
    EXPECT_TRUE(sefaz.esperaHandshakesRecusados(1));
    EXPECT_EQ(sefaz.quantidade(), 0);
}

TEST_F(WebServiceSoap, TableActionStarSendsNoAction)
{
    QStringList tabela = sefaz.tabelaServicos();
    // The new key has to sit directly under its section, so it is put in the same list item after
    // a line break. The join and split below turn that item back into two lines.
    tabela.replace(tabela.indexOf(QStringLiteral("[NFCe_GO_H]")), QStringLiteral("[NFCe_GO_H]\nSoapAction=ACOES_TESTE"));
    // SoapAction points to this section for the actions, and the star stands for sending none. The
    // service must not put a literal "*" in the Content-Type.
    tabela << QStringLiteral("[ACOES_TESTE]") << QStringLiteral("NfeStatusServico_4.00=*");
    nfe->Configuracoes().WebServices().Params() = tabela.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
    nfe->LerParamsIni(false);
    // The authority would otherwise report the missing action in erro.
    sefaz.esperarAcao(kServico, QByteArray());
    sefaz.responder(kServico, RetConsStatServ(107));
    ASSERT_TRUE(Status().Executar());
    EXPECT_EQ(sefaz.ultima(kServico).erro, QString());
    EXPECT_FALSE(sefaz.ultima(kServico).tipo.contains("action"));
    EXPECT_TRUE(Status().SoapAction().isEmpty());
}

TEST_F(WebServiceSoap, SendsAreOneAtATimeAcrossComponents)
{
    // Each answer waits a moment; the authority notes how many requests it
    // held at once.
    std::atomic<int> emCurso{0}, maximo{0};
    // This answer and the counters are declared before the server because its handler uses them by
    // reference: they are destroyed after it, so no late request can touch a dead object.
    pdv::testnet::CannedResponse lenta;
    lenta.contentType = "application/soap+xml; charset=utf-8";
    lenta.body = pdv::testnet::TestSefaz::envelopeResposta(kServico, RetConsStatServ(107));
    pdv::testnet::TestHttpServer::Options o;
    o.tls = true;
    o.requireClientCert = true;
    pdv::testnet::TestHttpServer servidor(o);
    servidor.on("POST", "/ws/NFeStatusServico4", [&](const pdv::testnet::RecordedRequest &) {
        const int agora = ++emCurso;
        int m = maximo.load();
        // Raises maximo to agora unless it is already as high. When another thread gets in first,
        // the failed exchange reloads m and the comparison is made again, so a higher value is
        // never overwritten.
        while (agora > m && !maximo.compare_exchange_weak(m, agora)) {
        }
        // Keeps the request open long enough for a second one to overlap it. With an instant
        // answer the maximum could be 1 by luck.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        --emCurso;
        return lenta;
    });
    QStringList tabela{QStringLiteral("[NFCe_GO_H]"),
                       QStringLiteral("NfeStatusServico_4.00=%1/ws/NFeStatusServico4").arg(servidor.baseUrl())};
    // Both components are ready before either sends.
    QTemporaryDir dirA, dirB;
    TVUZoNFe a, b;
    for (auto [c, dir] : {std::pair{&a, &dirA}, std::pair{&b, &dirB}}) {
        ConfigurarParaTestSefaz(*c, sefaz, dir->path());
        // Replaces the shared fixture's addresses, so that both components talk to the counting
        // server.
        c->Configuracoes().WebServices().Params() = tabela;
        c->LerParamsIni(false);
    }
    // Neither thread sends until both have arrived, which makes the two calls compete. Without it
    // the first could finish before the second starts.
    std::latch largada(2);
    std::atomic<int> certos{0};
    auto enviar = [&](TVUZoNFe &c) {
        largada.arrive_and_wait();
        certos += c.WebServices().StatusServico().Executar() ? 1 : 0;
    };
    std::thread ta([&] { enviar(a); });
    std::thread tb([&] { enviar(b); });
    // Both threads must end before the counters are read and before the components they use go out
    // of scope.
    ta.join();
    tb.join();
    EXPECT_EQ(certos.load(), 2);
    EXPECT_EQ(servidor.requestCount(), 2);
    // Two requests arrived but never more than one at a time. The components are separate objects,
    // so the turn-taking has to be shared between them and not kept in each.
    EXPECT_EQ(maximo.load(), 1);
}

TEST_F(WebServiceSoap, ServiceWithoutAddressStopsBeforeAnnouncingItself)
{
    // The section holds no address and only points, through Usar, to a section that the table does
    // not have. The error has to name that target, as it is what must be corrected in the table.
    QStringList tabela{QStringLiteral("[NFCe_GO_H]"), QStringLiteral("Usar=NFCe_XX_H")};
    nfe->Configuracoes().WebServices().Params() = tabela;
    nfe->LerParamsIni(false);
    const QString msg = Falha([&] { Status().Executar(); });
    EXPECT_TRUE(msg.contains(QLatin1String("NFCe_XX_H"))) << msg.toStdString();
    // The address is looked up before the status changes, so no event fires at all. The expired
    // certificate, by contrast, is found after the start and gives the usual pair.
    EXPECT_TRUE(estados.isEmpty());
    EXPECT_EQ(sefaz.quantidade(), 0);
}

TEST_F(WebServiceSoap, LogLinesFollowTheExchange)
{
    QStringList log;
    nfe->OnGerarLog = [&](const QString &linha, bool &) { log << linha; };
    sefaz.responder(kServico, RetConsStatServ(107));
    ASSERT_TRUE(Status().Executar());
    // One line as the service starts and one for the outcome, whether that is the answer's fields
    // or an error.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], QStringLiteral("Inicio TNFeStatusServico"));
    // Built from the answer's fields: the stamp 2024-03-10T10:20:30-03:00 shows as 10/03/2024
    // 10:20:30. Empty fields keep their label and the space after it.
    EXPECT_EQ(log[1], QStringLiteral("Versão Layout: 4.00 \r\nAmbiente: 2\r\nVersão Aplicativo: GO4.0 \r\nStatus Código: 107\r\n"
                                     "Status Descrição: Servico em Operacao\r\nUF: GO\r\nRecebimento: 10/03/2024 10:20:30\r\n"
                                     "Tempo Médio: 3\r\nRetorno: \r\nObservação: \r\n"));

    // A send that fails logs no answer, only the error.
    log.clear();
    sefaz.responderFalhaSoap(kServico, QStringLiteral("fora do ar"), 503);
    EXPECT_THROW(Status().Executar(), EVUZoDFeException);
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("ERRO: Erro Interno: 0\r\nErro HTTP: 503\r\n"))) << log[1].toStdString();

    // A log handler that takes the error ends the call quietly with false.
    nfe->OnGerarLog = [&](const QString &linha, bool &tratado) { tratado = linha.startsWith(QLatin1String("ERRO: ")); };
    sefaz.responderCorpo(kServico, "lixo");
    // The caller gets false here just as for a rejection, so with such a handler the return value
    // alone does not tell the two apart.
    EXPECT_FALSE(Status().Executar());
}

TEST_F(WebServiceSoap, LayoutsBefore400SendTheDataVersionHeader)
{
    // The table key carries the layout version, so this address is found only because the version
    // is set to 3.10 below.
    QStringList tabela{QStringLiteral("[NFCe_GO_H]"),
                       QStringLiteral("NfeStatusServico_3.10=%1").arg(sefaz.url(QStringLiteral("NfeStatusServico2")))};
    nfe->Configuracoes().WebServices().Params() = tabela;
    nfe->LerParamsIni(false);
    nfe->Configuracoes().Geral().SetVersaoDF(TnfeVersaoDF::ve310);
    // This action ends at the service name, whereas the 4.00 one also has the method name after
    // it.
    sefaz.esperarAcao(QStringLiteral("NfeStatusServico2"), "http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2");
    sefaz.responder(QStringLiteral("NfeStatusServico2"), RetConsStatServ(107));
    ASSERT_TRUE(Status().Executar());
    const auto req = sefaz.ultima();
    EXPECT_EQ(req.erro, QString());
    // The header repeats the state code and the layout version, which 4.00 leaves out. Its
    // namespace must be that of the service called, or the authority could not match it.
    EXPECT_EQ(req.cabecalho, QStringLiteral("<nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NfeStatusServico2\">"
                                            "<cUF>52</cUF><versaoDados>3.10</versaoDados></nfeCabecMsg>"));
    EXPECT_TRUE(req.mensagem.contains(QLatin1String("versao=\"3.10\"")));
    EXPECT_EQ(Status().HeaderElement(), QStringLiteral("nfeCabecMsg"));
}

TEST_F(WebServiceSoap, SharedAuthorityClockAnHourOffIsTakenAsItsZone)
{
    QStringList tabela{QStringLiteral("[NFCe_GO_H]"),
                       QStringLiteral("NfeStatusServico_4.00=%1?origem=svrs").arg(sefaz.url(kServico))};
    nfe->Configuracoes().WebServices().Params() = tabela;
    nfe->LerParamsIni(false);
    // A machine in the shop's zone (one of its offsets is all a note or an
    // answer may carry).
    FusoDaMaquina naLoja("America/Sao_Paulo");
    const QDateTime agora = QDateTime::currentDateTime();
    // In the machine's offset, as the authority stamps it.
    const int fuso = agora.offsetFromUtc() / 60;
    // Builds a stamp one hour ahead but with the machine's own offset: at 10:00 it reads
    // 11:00-03:00, and the service must take it back to 10:00. The sign is written apart from the
    // digits, so -180 minutes gives "-", then 03 and 00.
    const QString adiantado = agora.addSecs(3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
        + QStringLiteral("%1%2:%3").arg(fuso < 0 ? QStringLiteral("-") : QStringLiteral("+")).arg(std::abs(fuso) / 60, 2, 10, QLatin1Char('0'))
              .arg(std::abs(fuso) % 60, 2, 10, QLatin1Char('0'));
    sefaz.responder(kServico, QString(RetConsStatServ(107)).replace(QLatin1String("2024-03-10T10:20:30-03:00"), adiantado));
    ASSERT_TRUE(Status().Executar());
    // The five seconds cover the time the exchange takes. An uncorrected stamp would be 3600
    // seconds away.
    EXPECT_LE(std::abs(ToQDateTime(Status().dhRecbto()).secsTo(agora)), 5);

    // A machine whose clock is set to another zone than the shop's is no
    // hour off: the shared authority's stamp in the shop's offset, right,
    // stays as it came.
    {
        FusoDaMaquina maquina("UTC");
        // The shop's offset is now given by hand, as the machine's zone no longer tells it. At
        // 12:00 UTC the right stamp is 09:00-03:00: the same instant, though the two wall clocks
        // are three hours apart.
        nfe->Configuracoes().WebServices().TimeZoneConf().ModoDeteccao = TTimeZoneModoDeteccao::tzManual;
        nfe->Configuracoes().WebServices().TimeZoneConf().TimeZoneStr = QStringLiteral("-03:00");
        const QDateTime relogio = RelogioNoFuso(QDateTime(), QStringLiteral("-03:00"));
        sefaz.responder(kServico, QString(RetConsStatServ(107))
                                      .replace(QLatin1String("2024-03-10T10:20:30-03:00"),
                                               relogio.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss-03:00"))));
        ASSERT_TRUE(Status().Executar());
        EXPECT_LE(std::abs(ToQDateTime(Status().dhRecbto()).secsTo(relogio)), 5);
        // Put back to the system's zone so that the manual offset does not outlive this case.
        nfe->Configuracoes().WebServices().TimeZoneConf().ModoDeteccao = TTimeZoneModoDeteccao::tzSistema;
    }

    EXPECT_EQ(Status().ModeloDFDaChave(kChaveTeste), TnfeModeloDF::moNFCe);
    // The model is the pair of digits at positions 20 and 21 of the key, after the state (2), year
    // and month (4) and CNPJ (14). 55 is an NF-e and 65 an NFC-e.
    EXPECT_EQ(Status().ModeloDFDaChave(QString(kChaveTeste).replace(20, 2, QStringLiteral("55"))), TnfeModeloDF::moNFe);
    // From here the configured model is the NF-e, and a key with the unknown model 99 or a blank
    // key gives the NF-e too, without raising.
    nfe->Configuracoes().Geral().SetModeloDF(TnfeModeloDF::moNFe);
    EXPECT_EQ(Status().ModeloDFDaChave(QString(kChaveTeste).replace(20, 2, QStringLiteral("99"))), TnfeModeloDF::moNFe);
    EXPECT_EQ(Status().ModeloDFDaChave(QStringLiteral("  ")), TnfeModeloDF::moNFe);
}
