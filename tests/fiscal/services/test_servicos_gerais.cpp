// Register query, CSC administration, distribution and generic sending
// against the loopback authority, and the component operations that drive
// them.

#include "fiscal/document/EventoNFe.h"
#include "tests/support/Caminhos.h"
#include "fiscal/services/NFeServicosAutorizacao.h"
#include "fiscal/services/NFeServicosGerais.h"
#include "fiscal/services/NFeWebServices.h"
#include "platform/net/HttpClient.h"
#include "tests/fiscal/services/MailTeste.h"
#include "tests/fiscal/services/test_sefaz_apoio.h"

#include <QElapsedTimer>

namespace {

// The opening shared by the two envelopes compared in full below. The comparison is by text, so
// the order of the namespace declarations counts.
const QString kSoapInicio = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">");

// Runs the call and gives the message of the component's exception, or an empty text when nothing
// was thrown. A result of false from the call is dropped, so this tells exceptions and not
// refusals. Other exception types pass through and fail the test.
template <typename F>
QString Falha(F &&f)
{
    try {
        f();
    } catch (const EVUZoDFeException &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Adds nothing to SefazTeste, from which the tests take the component, the authority, the
// temporary folder and the list of states. Answers are queued per service and taken by the
// requests that reach it, so an unused one would be given to a later call.
class ServicosGerais : public SefazTeste {};

TEST_F(ServicosGerais, RegisterQueryByTheLastIdentifierSet)
{
    TNFeConsultaCadastro &cad = nfe->WebServices().ConsultaCadastro();
    cad.SetIE(QStringLiteral("101234567"));
    cad.SetCNPJ(QStringLiteral("12345678000195"));
    // The register is asked by one identifier at a time: setting the CNPJ emptied the IE.
    EXPECT_TRUE(cad.IE().isEmpty());
    // An empty value does not count as the last identifier, so the CNPJ set before it survives.
    cad.SetCPF(QString());
    EXPECT_EQ(cad.CNPJ(), QStringLiteral("12345678000195"));

    sefaz.responder(QStringLiteral("CadConsultaCadastro4"), RetConsCad(111));
    ASSERT_TRUE(cad.Executar());
    const auto req = sefaz.ultima(QStringLiteral("CadConsultaCadastro4"));
    EXPECT_EQ(req.erro, QString());
    // The envelope is compared whole. The state GO was not set in this test, and the layout goes
    // out as 2.00, not the 4.00 of the note services.
    EXPECT_EQ(QString::fromUtf8(req.envelope),
              kSoapInicio + QStringLiteral("<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CadConsultaCadastro4\">"
                                           "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
                                           "<xServ>CONS-CAD</xServ><UF>GO</UF><CNPJ>12345678000195</CNPJ></infCons></ConsCad>"
                                           "</nfeDadosMsg></soap12:Body></soap12:Envelope>"));
    EXPECT_EQ(cad.cStat(), 111);
    EXPECT_EQ(cad.Msg(), QStringLiteral("Consulta cadastro com uma ocorrencia"));
    EXPECT_EQ(cad.RetConsCad().InfCad.Count(), 1);
    EXPECT_EQ(estados, (QList<int>{8, 0}));
    EXPECT_EQ(Arquivos(QStringLiteral("-ped-cad.xml")).size(), 1);
    // The filter goes by the end of the name, so "-cad.xml" finds both the request, which ends in
    // "-ped-cad.xml", and the answer.
    EXPECT_EQ(Arquivos(QStringLiteral("-cad.xml")).size(), 2);

    // Mato Grosso takes the message inside consultaCadastro and nfeDadosMsg.
    cad.SetUF(QStringLiteral("mt"));
    // The answer 259 is a refusal, so Executar gives false without throwing.
    sefaz.responder(QStringLiteral("CadConsultaCadastro4"), RetConsCad(259));
    EXPECT_FALSE(cad.Executar());
    const auto mt = sefaz.ultima(QStringLiteral("CadConsultaCadastro4"));
    EXPECT_EQ(mt.erro, QString());
    EXPECT_EQ(mt.elementoCorpo, QStringLiteral("consultaCadastro"));
    EXPECT_TRUE(mt.mensagem.startsWith(QLatin1String("<nfeDadosMsg><ConsCad "))) << mt.mensagem.toStdString();
    // The state goes into the message as it was typed, while the choice of the Mato Grosso form
    // does not depend on upper case.
    EXPECT_TRUE(mt.mensagem.contains(QLatin1String("<UF>mt</UF>")));
    EXPECT_EQ(cad.BodyElement(), QStringLiteral("nfeDadosMsg")); // restored after the call
}

TEST_F(ServicosGerais, CscAdministrationAlwaysSendsItsHeader)
{
    sefaz.responder(QStringLiteral("CscNFCe"), RetAdmCsc(151));
    // With the id 0 and an empty code, the message carries no CSC data: just the environment, the
    // operation and the root of the CNPJ, as the full comparison below shows.
    EXPECT_TRUE(nfe->AdministrarCSC(QStringLiteral("12345678"), TnfeIndOperacao::ioNovoCSC, 0, QString()));
    const auto req = sefaz.ultima(QStringLiteral("CscNFCe"));
    EXPECT_EQ(req.erro, QString());
    // This service has a SOAP header with the state and the layout version, which the register
    // query above does without. Its namespace is the service's own, as in the body.
    EXPECT_EQ(QString::fromUtf8(req.envelope),
              kSoapInicio + QStringLiteral("<soap12:Header><nfeCabecMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe\">"
                                           "<cUF>52</cUF><versaoDados>1.00</versaoDados></nfeCabecMsg></soap12:Header>"
                                           "<soap12:Body><nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/CscNFCe\">"
                                           "<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><tpAmb>2</tpAmb>"
                                           "<indOp>2</indOp><raizCNPJ>12345678</raizCNPJ></admCscNFCe></nfeDadosMsg></soap12:Body>"
                                           "</soap12:Envelope>"));
    TAdministrarCSCNFCe &csc = nfe->WebServices().AdministrarCSCNFCe();
    EXPECT_EQ(csc.retAdmCSCNFCe().dadosCsc.Count(), 2);
    EXPECT_EQ(csc.HeaderElement(), QStringLiteral("nfeCabecMsg"));
    EXPECT_EQ(estados, (QList<int>{14, 0}));

    // A refusal comes back as the component's exception with the reason.
    sefaz.responder(QStringLiteral("CscNFCe"), QString(RetAdmCsc(464)).replace(QLatin1String("CSC gerado"), QLatin1String("Rejeicao: CNPJ nao autorizado")));
    // AdministrarCSC throws on a refusal instead of returning false. The text replaced in the
    // canned answer is the reason, so the message is known to come from there.
    EXPECT_EQ(Falha([&] { nfe->AdministrarCSC(QStringLiteral("12345678"), TnfeIndOperacao::ioConsultaCSC, 0, QString()); }),
              QStringLiteral("Rejeicao: CNPJ nao autorizado"));
}

TEST_F(ServicosGerais, DistributionSavesTheDocumentsUnderTheirNames)
{
    // These three settings decide what the checks below find: the event is saved at all, files go
    // into a folder per month, and that month is the document's own and not today's.
    nfe->Configuracoes().Arquivos().SetSalvarEvento(true);
    nfe->Configuracoes().Arquivos().SetSepararPorMes(true);
    nfe->Configuracoes().Arquivos().SetEmissaoPathNFe(true);
    sefaz.responder(QStringLiteral("NFeDistribuicaoDFe"),
                    RetDistDFeInt(138, {DocZip(1, QStringLiteral("resNFe_v1.01.xsd"), ResNFe(1)),
                                        DocZip(2, QStringLiteral("resEvento_v1.01.xsd"), ResEvento())}));
    // The last NSU is given as "0" and goes out filled to 15 digits, as the message below shows.
    ASSERT_TRUE(nfe->DistribuicaoDFePorUltNSU(52, QStringLiteral("12345678000195"), QStringLiteral("0")));

    const auto req = sefaz.ultima(QStringLiteral("NFeDistribuicaoDFe"));
    EXPECT_EQ(req.erro, QString());
    EXPECT_EQ(req.elementoCorpo, QStringLiteral("nfeDistDFeInteresse"));
    EXPECT_EQ(req.mensagem, QStringLiteral("<nfeDadosMsg><distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
                                           "<tpAmb>2</tpAmb><cUFAutor>52</cUFAutor><CNPJ>12345678000195</CNPJ><distNSU>"
                                           "<ultNSU>000000000000000</ultNSU></distNSU></distDFeInt></nfeDadosMsg>"));
    // Distribution goes without a SOAP header, unlike the CSC service.
    EXPECT_TRUE(req.cabecalho.isEmpty());

    TDistribuicaoDFe &dist = nfe->WebServices().DistribuicaoDFe();
    EXPECT_EQ(dist.Msg(), QStringLiteral("Documento localizado"));
    // The list follows the order of the documents in the answer: the note's summary first, then
    // the event's.
    ASSERT_EQ(dist.ListaArqs().size(), 2);
    const QString resumo = dist.ListaArqs()[0];
    const QString evento = dist.ListaArqs()[1];
    EXPECT_TRUE(resumo.endsWith(QStringLiteral("/") + kChaveTeste + QStringLiteral("-resNFe.xml"))) << resumo.toStdString();
    // An event's file is named by its type, the key and the two-digit sequence: 110111, the 44
    // digits, then 01.
    EXPECT_TRUE(evento.endsWith(QStringLiteral("/110111") + kChaveTeste + QStringLiteral("01-resEventoNFe.xml")))
        << evento.toStdString();
    EXPECT_TRUE(resumo.startsWith(pasta.path()));
    // Folders dated by the document's emission, the event's time for events.
    EXPECT_TRUE(resumo.contains(QLatin1String("/202403/"))) << resumo.toStdString();
    EXPECT_TRUE(evento.contains(QLatin1String("/202403/"))) << evento.toStdString();
    QFile f(resumo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds the unpacked document unchanged, with the XML declaration put in front of it.
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + ResNFe(1));
    EXPECT_TRUE(QFile::exists(evento));
    EXPECT_EQ(estados, (QList<int>{15, 0}));

    // Events are kept only when asked for; nothing found saves nothing.
    nfe->Configuracoes().Arquivos().SetSalvarEvento(false);
    // Removed so that a file found after the next call could not be the one saved by the first.
    QFile::remove(evento);
    sefaz.responder(QStringLiteral("NFeDistribuicaoDFe"), RetDistDFeInt(138, {DocZip(2, QStringLiteral("resEvento_v1.01.xsd"), ResEvento())}));
    ASSERT_TRUE(nfe->DistribuicaoDFePorNSU(52, QStringLiteral("12345678000195"), QStringLiteral("2")));
    EXPECT_TRUE(sefaz.ultima().mensagem.contains(QLatin1String("<consNSU><NSU>000000000000002</NSU></consNSU>")));
    EXPECT_FALSE(QFile::exists(evento));
    // Finding nothing (137) is still a successful call: it returns true with an empty list, and
    // the text is left in Msg().
    sefaz.responder(QStringLiteral("NFeDistribuicaoDFe"), RetDistDFeInt(137, {}));
    ASSERT_TRUE(nfe->DistribuicaoDFePorChaveNFe(52, QStringLiteral("12345678000195"), kChaveTeste));
    EXPECT_TRUE(dist.ListaArqs().isEmpty());
    EXPECT_EQ(dist.Msg(), QStringLiteral("Nenhum documento localizado"));
    EXPECT_TRUE(sefaz.ultima().mensagem.contains(QStringLiteral("<consChNFe><chNFe>%1</chNFe></consChNFe>").arg(kChaveTeste)));
}

TEST_F(ServicosGerais, DistributionItemThatDoesNotUnzipFailsTheWholeAnswer)
{
    // The base64 is valid and the content is not gzip, so the failure comes from unpacking and not
    // from decoding the text.
    const QString ruim = QStringLiteral("<docZip NSU=\"000000000000002\" schema=\"resNFe_v1.01.xsd\">%1</docZip>")
                             .arg(QString::fromLatin1(QByteArray("isto nao e gzip").toBase64()));
    sefaz.responder(QStringLiteral("NFeDistribuicaoDFe"),
                    RetDistDFeInt(138, {DocZip(1, QStringLiteral("resNFe_v1.01.xsd"), ResNFe(1)), ruim}));
    // The bad document is the second, after one that reads well. The message gives both its
    // position and its NSU, so it can be found in the answer.
    const QString msg = Falha([&] { nfe->DistribuicaoDFePorUltNSU(52, QStringLiteral("12345678000195"), QString()); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Resposta do webservice ilegível: Documento 2 (NSU 000000000000002) da distribuição ilegível: ")))
        << msg.toStdString();
    TDistribuicaoDFe &dist = nfe->WebServices().DistribuicaoDFe();
    // The answer counts as a whole: the first document was readable, and still neither it nor the
    // status of the answer is kept.
    EXPECT_EQ(dist.retDistDFeInt().cStat, 0);
    EXPECT_EQ(dist.retDistDFeInt().docZip.Count(), 0);
    EXPECT_TRUE(dist.ListaArqs().isEmpty());
    EXPECT_TRUE(Arquivos(QStringLiteral("-resNFe.xml")).isEmpty());
    // The answer as it came is kept for whoever looks into it.
    ASSERT_EQ(Arquivos(QStringLiteral("-dist-dfe.xml")).size(), 2);
    EXPECT_EQ(estados, (QList<int>{15, 0}));
}

// A document that unpacks far past any fiscal document (300 MB out of a few
// hundred KB) is refused as it unpacks, saying so, and the answer with it
// as with any document that cannot be read: the memory it would take is
// never taken. A document near the limit is read and saved.
TEST_F(ServicosGerais, DistributionItemThatUnpacksPastAnyFiscalSizeIsRefusedAsItUnpacks)
{
    const QString bomba = DocZipInflado(2, 300 * 1024 * 1024);
    // Takes the base64 between the end of the opening tag and the closing tag and decodes it,
    // which gives the packed size that the message must name.
    const qsizetype compactados = QByteArray::fromBase64(bomba.section(QLatin1Char('>'), 1).section(QLatin1Char('<'), 0, 0).toLatin1()).size();
    // A condition of the test itself: the document has to arrive small, or its packed size could
    // be what gets refused.
    ASSERT_LT(compactados, 500 * 1024);
    sefaz.responder(QStringLiteral("NFeDistribuicaoDFe"),
                    RetDistDFeInt(138, {DocZip(1, QStringLiteral("resEvento_v1.01.xsd"), ResEvento()), bomba}));
    QString msg;
    // Measures how much memory the process gained while the call ran. A negative result stands for
    // no measurement, and the limit is then not checked.
    const qsizetype crescimento = CrescimentoDaMemoriaMB(
        [&] { msg = Falha([&] { nfe->DistribuicaoDFePorUltNSU(52, QStringLiteral("12345678000195"), QString()); }); });
    // The packed size is rounded up to whole KB: 300000 bytes would be given as (300000 + 1023) /
    // 1024 = 293.
    EXPECT_EQ(msg, QStringLiteral("Resposta da SEFAZ recusada: o documento 2 (NSU 000000000000002) da distribuição passa "
                                  "de 4 MB ao descompactar (%1 KB compactados), e nenhum documento fiscal chega a esse "
                                  "tamanho. Nada dela foi usado.")
                       .arg((compactados + 1023) / 1024));
    RecordProperty("crescimento_da_memoria_MB", int(crescimento));
    if (crescimento >= 0) {
        // Holding the unpacked document would take 300 MB, so a growth under 150 MB shows that
        // unpacking stopped on the way.
        EXPECT_LT(crescimento, 150) << "MB";
    }
    TDistribuicaoDFe &dist = nfe->WebServices().DistribuicaoDFe();
    EXPECT_EQ(dist.retDistDFeInt().docZip.Count(), 0);
    EXPECT_TRUE(dist.ListaArqs().isEmpty());

    // At 3 MB this stays below the 4 MB limit for one document, so the limit must not touch it.
    sefaz.responder(QStringLiteral("NFeDistribuicaoDFe"), RetDistDFeInt(138, {DocZipInflado(1, 3 * 1024 * 1024)}));
    ASSERT_TRUE(nfe->DistribuicaoDFePorUltNSU(52, QStringLiteral("12345678000195"), QString()));
    ASSERT_EQ(dist.retDistDFeInt().docZip.Count(), 1);
    // Reading the key out of it shows that the large document was parsed, not just let through by
    // its size.
    EXPECT_EQ(dist.retDistDFeInt().docZip[0].resDFe.chDFe, kChaveTeste);
    ASSERT_EQ(dist.ListaArqs().size(), 1);
    EXPECT_TRUE(QFile::exists(dist.ListaArqs()[0])) << dist.ListaArqs()[0].toStdString();
}

// An answer that holds more than any answer of the authority, in bytes
// (50 documents of 3.9 MB out of a few hundred packed KB, or the whole answer
// packed by HTTP's own gzip), in documents (1000 small ones) or in elements
// (one summary of 950,000 empty elements, or as many around the answer in its
// SOAP envelope), is refused
// saying which bound it passed, before it is held, and nothing of it is kept
// or saved. The largest answer the authority sends (50 documents of 500 KB),
// and base64 broken into lines or spaced as base64Binary allows, are read.
TEST_F(ServicosGerais, DistributionAnswerPastAnyAnswerOfTheAuthorityIsRefusedBeforeItIsHeld)
{
    const QString servico = QStringLiteral("NFeDistribuicaoDFe");
    // Gives a ready document another NSU, so that a large one is packed once and used 50 times. It
    // looks for the NSU 000000000000001, so the document has to be built with 1: with nsu 7 that
    // becomes 000000000000007.
    const auto comNsu = [](QString docZip, int nsu) {
        return docZip.replace(QStringLiteral("NSU=\"000000000000001\""),
                              QStringLiteral("NSU=\"%1\"").arg(nsu, 15, 10, QLatin1Char('0')));
    };
    QStringList grandes;
    // At 3900 KB a document passes its own limit of 4096 KB, which leaves the limit on the sum to
    // act. Six of them make 23400 KB and seven 27300 KB, past 25 MB (25600 KB), hence "1 a 7" in
    // the expected message.
    const QString grande = DocZipInflado(1, 3900 * 1024);
    for (int i = 1; i <= 50; ++i)
        grandes << comNsu(grande, i);
    // 950000 elements of four characters are 3.8 million bytes, still under the 4 MB for one
    // document, so the count of elements is what refuses it.
    const QString vazios = QString(ResNFe(1)).replace(QStringLiteral("</resNFe>"),
                                                      QStringLiteral("<a/>").repeated(950000) + QStringLiteral("</resNFe>"));
    // 1000 summaries of a few hundred bytes each (400 KB in all).
    QStringList pequenos;
    for (int i = 1; i <= 1000; ++i)
        pequenos << comNsu(DocZip(1, QStringLiteral("resNFe_v1.01.xsd"), ResNFe(1)), i);
    // The envelope as the authority writes it, with the empty elements in
    // its header.
    QByteArray envelopeCheio = pdv::testnet::TestSefaz::envelopeResposta(servico, RetDistDFeInt(137, {}));
    // The header goes in just before the body, so the envelope stays well formed and the elements
    // are outside the distribution's own answer.
    envelopeCheio.insert(envelopeCheio.indexOf("<soap:Body>"), "<soap:Header>" + QByteArray("<a/>").repeated(950000)
                                                                  + "</soap:Header>");
    // The same answer in 64 MB of blanks before its body, sent packed with
    // Content-Encoding: gzip (about 64 KB); packed as it is made, never held.
    const QByteArray envelope = pdv::testnet::TestSefaz::envelopeResposta(servico, RetDistDFeInt(137, {}));
    // The envelope is cut at its body, and the blanks go between the two halves, where XML allows
    // them.
    const qsizetype corpo = envelope.indexOf("<soap:Body>");
    const QByteArray gzipHttp = GzipComBrancos(envelope.left(corpo), 64 * 1024 * 1024, envelope.mid(corpo));
    // Wraps a reason in the opening and closing words common to the refusals, so the table below
    // holds just what differs.
    const auto recusada = [](const QString &motivo) {
        return QStringLiteral("Resposta da SEFAZ recusada: ") + motivo + QStringLiteral(" Nada dela foi usado.");
    };
    // One row per limit: a name for the trace, the action that queues the answer, and the start of
    // the message expected. The answers are queued by the loop and not here, so a case finds just
    // its own.
    const struct {
        const char *nome;
        std::function<void()> responde;
        QString mensagem;  // its start
    } casos[] = {
        {"bytes", [&] { sefaz.responder(servico, RetDistDFeInt(138, grandes)); },
         recusada(QStringLiteral("descompactados, os documentos 1 a 7 (de 50) da distribuição já passam de 25 MB, e "
                                 "nenhuma resposta da SEFAZ chega a esse tamanho (no máximo 50 documentos de até 500 KB)."))},
        {"elementos",
         [&] {
             // A readable event comes before the oversized summary. It must not be saved either,
             // which the search for event files in the loop checks.
             sefaz.responder(servico, RetDistDFeInt(138, {DocZip(1, QStringLiteral("resEvento_v1.01.xsd"), ResEvento()),
                                                         DocZip(2, QStringLiteral("resNFe_v1.01.xsd"), vazios)}));
         },
         recusada(QStringLiteral("o documento 2 (NSU 000000000000002) da distribuição: tem mais de 100000 elementos "
                                 "(passou deles na linha 1); nenhum documento fiscal tem tantos."))},
        {"documentos demais", [&] { sefaz.responder(servico, RetDistDFeInt(138, pequenos)); },
         recusada(QStringLiteral("a distribuição traz 1000 documentos, e nenhuma resposta da SEFAZ traz mais de 50."))},
        {"elementos no envelope", [&] { sefaz.responderCorpo(servico, envelopeCheio); },
         recusada(QStringLiteral("o envelope SOAP da resposta: tem mais de 5000 elementos (passou deles na linha 1); "
                                 "nenhum documento fiscal tem tantos."))},
        {"gzip do HTTP",
         [&] {
             // This answer is given as raw HTTP, because the packing is declared in a transport
             // header and not in the XML. The failure then shows as a transport error next to an
             // HTTP status of 200, without the refusal text of the other cases.
             pdv::testnet::CannedResponse r;
             r.body = gzipHttp;
             r.contentType = "application/soap+xml; charset=utf-8";
             r.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
             sefaz.responderHttp(servico, r);
         },
         QStringLiteral("Erro Interno: 23\r\nErro HTTP: 200\r\n")},
    };
    // With events being saved, a missing event file below is due to the refusal and not to the
    // setting.
    nfe->Configuracoes().Arquivos().SetSalvarEvento(true);
    // No case is about time: a busy machine may take more than the usual
    // ten seconds to connect, and an answer left queued would go to the next.
    nfe->Configuracoes().WebServices().SetTimeOut(60000);
    TDistribuicaoDFe &dist = nfe->WebServices().DistribuicaoDFe();
    // The cases share one component, so the checks at the end of a round also show that nothing of
    // the refused answer stays for the next.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        c.responde();
        QString msg;
        QElapsedTimer relogio;
        relogio.start();
        const qsizetype crescimento = CrescimentoDaMemoriaMB(
            [&] { msg = Falha([&] { nfe->DistribuicaoDFePorUltNSU(52, QStringLiteral("12345678000195"), QString()); }); });
        // Told, not judged: a busy machine takes what it takes.
        RecordProperty(std::string(c.nome) + ": ms", int(relogio.elapsed()));
        RecordProperty(std::string(c.nome) + ": crescimento_da_memoria_MB", int(crescimento));
        EXPECT_TRUE(msg.startsWith(c.mensagem)) << msg.toStdString();
        // Stops the test if the answer was not taken, since the next case would receive it and
        // report a misleading failure.
        ASSERT_EQ(sefaz.pendentes(servico), 0);
        // The 50 documents of the first case come to about 190 MB unpacked and the blanks of the
        // last to 64 MB. Holding the first in full would pass this bound.
        if (crescimento >= 0)
            EXPECT_LT(crescimento, 128) << "MB";
        EXPECT_EQ(dist.retDistDFeInt().cStat, 0);
        EXPECT_EQ(dist.retDistDFeInt().docZip.Count(), 0);
        EXPECT_TRUE(dist.ListaArqs().isEmpty());
        EXPECT_TRUE(Arquivos(QStringLiteral("-resNFe.xml")).isEmpty());
        EXPECT_TRUE(Arquivos(QStringLiteral("-resEventoNFe.xml")).isEmpty());
    }

    // The largest answer there is: 50 documents of 500 KB, in base64 lines
    // of 76 characters ended by CRLF (the MIME form), by LF, or spaced.
    const auto quebrado = [](const QString &docZip, const QString &fimDeLinha, int largura) {
        const qsizetype inicio = docZip.indexOf(QLatin1Char('>')) + 1;
        const qsizetype fim = docZip.lastIndexOf(QLatin1Char('<'));
        const QString b64 = docZip.mid(inicio, fim - inicio);
        QStringList linhas;
        // The last piece may be shorter than the width, as mid() stops at the end of the text.
        for (qsizetype i = 0; i < b64.size(); i += largura)
            linhas << b64.mid(i, largura);
        return docZip.left(inicio) + fimDeLinha + linhas.join(fimDeLinha) + fimDeLinha + docZip.mid(fim);
    };
    // 50 documents of 500 KB are 25000 KB, just under the 25600 KB of the limit on the sum, so
    // this answer sits close to the bound from the accepted side.
    const QString meioMega = DocZipInflado(1, 500 * 1024);
    QStringList maiores;
    // The three forms take turns: number 1 is broken by LF, 2 by a space after four characters, 3
    // by CRLF, and so on to number 50, which is spaced.
    for (int i = 1; i <= 50; ++i)
        maiores << comNsu(i % 3 == 0 ? quebrado(meioMega, QStringLiteral("\r\n"), 76)
                          : i % 3 == 1 ? quebrado(meioMega, QStringLiteral("\n"), 76)
                                       : quebrado(meioMega, QStringLiteral(" "), 4),
                          i);
    sefaz.responder(QStringLiteral("NFeDistribuicaoDFe"), RetDistDFeInt(138, maiores));
    ASSERT_TRUE(nfe->DistribuicaoDFePorUltNSU(52, QStringLiteral("12345678000195"), QString()));
    ASSERT_EQ(dist.retDistDFeInt().docZip.Count(), 50);
    // The key is read from all 50 documents, so a form of base64 decoded wrongly would be named
    // here by its NSU.
    for (const TdocZipCollectionItem &item : dist.retDistDFeInt().docZip)
        EXPECT_EQ(item.resDFe.chDFe, kChaveTeste) << item.NSU.toStdString();
    EXPECT_EQ(dist.retDistDFeInt().docZip[49].NSU, QStringLiteral("000000000000050"));
    EXPECT_EQ(dist.ListaArqs().size(), 50);
    EXPECT_TRUE(QFile::exists(dist.ListaArqs().constFirst()));
}

// The document key names the saved file: anything but a key (a path above
// all) refuses the answer and nothing is written.
TEST_F(ServicosGerais, DistributionKeyThatIsNotAKeyRefusesTheAnswer)
{
    const QString fora = QDir(pasta.path()).filePath(QStringLiteral("fora"));
    // Climbs many folders and then goes down to a name in the test's own folder. If a key like
    // this became a path, the file would land where the checks after the loop look for it.
    const QString subida = QStringLiteral("../../../../../../../../../../../../../../../..") + fora;
    // The cases surround what a key may be. The 44-character path has the right length, so length
    // alone cannot decide, and 43 and 45 digits lie on either side of it. A letter is tried at
    // position 0, outside the CNPJ, and a lowercase one at position 6, inside it.
    const struct {
        const char *nome;
        QString chave;
    } casos[] = {
        {"caminho", QStringLiteral("../../../../tmp/x")},
        {"caminho de 44", QString(subida).right(44)},
        {"subida longa", subida},
        {"43 digitos", kChaveTeste.left(43)},
        {"45 digitos", kChaveTeste + QLatin1Char('1')},
        {"letra fora do CNPJ", QString(kChaveTeste).replace(0, 1, QLatin1Char('A'))},
        {"letra minuscula", QString(kChaveTeste).replace(6, 1, QLatin1Char('a'))},
        {"branco", QString(kChaveTeste).replace(20, 1, QLatin1Char(' '))},
        {"vazia", QString()},
    };
    for (const auto &c : casos) {
        // The key is read from different places in the two kinds of document, so both are tried:
        // the summary, and the whole note, whose key stands after "NFe" in the Id attribute.
        for (const bool proc : {false, true}) {
            // In the summary the key is element text, so it is escaped to keep the XML well formed
            // and let the key itself be what is refused.
            const QString doc = proc ? QString(ProcNFe(100)).replace(QStringLiteral("Id=\"NFe") + kChaveTeste,
                                                                     QStringLiteral("Id=\"NFe") + c.chave)
                                     : QString(ResNFe(1)).replace(kChaveTeste, c.chave.toHtmlEscaped());
            // The schema name goes with the kind of document, so that a summary is announced as a
            // summary and a note as a note.
            sefaz.responder(QStringLiteral("NFeDistribuicaoDFe"),
                            RetDistDFeInt(138, {DocZip(1, proc ? QStringLiteral("procNFe_v4.00.xsd")
                                                               : QStringLiteral("resNFe_v1.01.xsd"),
                                                       doc)}));
            const QString msg = Falha([&] { nfe->DistribuicaoDFePorUltNSU(52, QStringLiteral("12345678000195"), QString()); });
            // Looks inside the message and not at its start, since the two kinds of document need
            // not word the rest alike.
            EXPECT_TRUE(msg.contains(QStringLiteral("Chave de acesso inválida"))) << c.nome << proc << ": " << msg.toStdString();
            EXPECT_TRUE(nfe->WebServices().DistribuicaoDFe().ListaArqs().isEmpty()) << c.nome;
        }
    }
    EXPECT_TRUE(Arquivos(QStringLiteral("-resNFe.xml")).isEmpty());
    EXPECT_TRUE(Arquivos(QStringLiteral("-nfe.xml")).isEmpty());
    // These are the places where the paths above would have led, outside the folders that the two
    // searches before this cover.
    EXPECT_FALSE(QFileInfo::exists(fora + QStringLiteral("-resNFe.xml")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/x-resNFe.xml")));

    // A key with an alphanumeric CNPJ is a key.
    const QString alfa = QString(kChaveTeste).replace(6, 12, QStringLiteral("AB12CD34EF56"));
    // Twelve characters are replaced from position 6, after the state, year and month. They are
    // the part of the CNPJ that may hold letters, and its two check digits after them stay
    // numeric.
    sefaz.responder(QStringLiteral("NFeDistribuicaoDFe"),
                    RetDistDFeInt(138, {DocZip(1, QStringLiteral("resNFe_v1.01.xsd"), QString(ResNFe(1)).replace(kChaveTeste, alfa))}));
    ASSERT_TRUE(nfe->DistribuicaoDFePorUltNSU(52, QStringLiteral("12345678000195"), QString()));
    ASSERT_EQ(nfe->WebServices().DistribuicaoDFe().ListaArqs().size(), 1);
    EXPECT_TRUE(nfe->WebServices().DistribuicaoDFe().ListaArqs()[0].endsWith(alfa + QStringLiteral("-resNFe.xml")));
}

TEST_F(ServicosGerais, GenericSendGivesTheAnswerBody)
{
    // Here the caller gives the address, the SOAP action and the text; the service adds the
    // envelope and takes the body out of the answer.
    TNFeEnvioWebService &env = nfe->WebServices().EnvioWebService();
    env.URLEnvio = sefaz.url(QStringLiteral("NFeStatusServico4"));
    env.SoapActionEnvio = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
    env.XMLEnvio = QStringLiteral("<consStatServ %1 versao=\"4.00\"><tpAmb>2</tpAmb><cUF>52</cUF><xServ>STATUS</xServ></consStatServ>")
                       .arg(kNSNFe);
    sefaz.responder(QStringLiteral("NFeStatusServico4"), RetConsStatServ(107));
    ASSERT_TRUE(env.Executar());
    EXPECT_EQ(sefaz.ultima().erro, QString());
    // The text arrives exactly as it was given.
    EXPECT_EQ(sefaz.ultima().mensagem, env.XMLEnvio);
    // No setter was given 4.00 here: in what was sent it stands in the versao attribute of the
    // text.
    EXPECT_EQ(env.Versao(), QStringLiteral("4.00"));
    // The result still has the nfeResultMsg element around it, so a caller who wants the inner
    // answer has to take it out.
    EXPECT_EQ(env.RetWS(), QStringLiteral("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">")
                               + RetConsStatServ(107) + QStringLiteral("</nfeResultMsg>"));
    EXPECT_EQ(estados, (QList<int>{16, 0}));
    EXPECT_TRUE(Arquivos(QStringLiteral(".xml")).isEmpty()); // this service saves no files

    // A signed text goes out exactly as it is, without a declaration in front.
    env.XMLEnvio += QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/>");
    sefaz.responder(QStringLiteral("NFeStatusServico4"), RetConsStatServ(107));
    ASSERT_TRUE(env.Executar());
    // The envelopes compared in full earlier begin with an XML declaration. With a Signature in
    // the text, the envelope itself has to come first.
    EXPECT_TRUE(sefaz.ultima().envelope.startsWith("<soap12:Envelope "));

    // Without an action the service cannot be called, and the message names the class. No answer
    // is queued for this call.
    env.SoapActionEnvio.clear();
    EXPECT_EQ(Falha([&] { env.Executar(); }), QStringLiteral("Servico não definido para: TNFeEnvioWebService"));
}

TEST_F(ServicosGerais, ComponentHoldsEveryService)
{
    TWebServices &ws = nfe->WebServices();
    // The container must point back to the component that owns it, as it is through it that the
    // services are reached.
    EXPECT_EQ(&ws.VUZoNFe(), nfe.get());
    struct Slot {
        TNFeWebService *servico;
        TStatusVUZoNFe status;
        const char *arqEnv;
        const char *arqResp;
    };
    // Pairs each service with the state it reports and the endings of its request and answer
    // files. Retorno and Recibo share the same file endings and differ in their state.
    // EnvioWebService has empty ones, in keeping with its saving no files.
    const Slot servicos[] = {
        {&ws.StatusServico(), TStatusVUZoNFe::stNFeStatusServico, "ped-sta", "sta"},
        {&ws.Enviar(), TStatusVUZoNFe::stNFeRecepcao, "env-lot", "rec"},
        {&ws.Retorno(), TStatusVUZoNFe::stNFeRetRecepcao, "ped-rec", "pro-rec"},
        {&ws.Recibo(), TStatusVUZoNFe::stNFeRecibo, "ped-rec", "pro-rec"},
        {&ws.Consulta(), TStatusVUZoNFe::stNFeConsulta, "ped-sit", "sit"},
        {&ws.Inutilizacao(), TStatusVUZoNFe::stNFeInutilizacao, "ped-inu", "inu"},
        {&ws.ConsultaCadastro(), TStatusVUZoNFe::stNFeCadastro, "ped-cad", "cad"},
        {&ws.EnvEvento(), TStatusVUZoNFe::stNFeEvento, "ped-eve", "eve"},
        {&ws.AdministrarCSCNFCe(), TStatusVUZoNFe::stAdmCSCNFCe, "ped-csc", "csc"},
        {&ws.DistribuicaoDFe(), TStatusVUZoNFe::stDistDFeInt, "con-dist-dfe", "dist-dfe"},
        {&ws.EnvioWebService(), TStatusVUZoNFe::stEnvioWebService, "", ""},
    };
    for (const Slot &s : servicos) {
        EXPECT_EQ(s.servico->Status(), s.status) << s.servico->ClassName().toStdString();
        EXPECT_EQ(s.servico->ArqEnv(), QLatin1String(s.arqEnv)) << s.servico->ClassName().toStdString();
        EXPECT_EQ(s.servico->ArqResp(), QLatin1String(s.arqResp)) << s.servico->ClassName().toStdString();
    }
    // Reaching the services and reading their settings neither reports a state nor contacts the
    // authority.
    EXPECT_TRUE(estados.isEmpty());
    EXPECT_EQ(sefaz.quantidade(), 0);
}

TEST_F(ServicosGerais, EventPrintingNeedsTheReportAndTheBatchXmlIsAtHand)
{
    // Printing without a report attached gives a message instead of using a null pointer.
    EXPECT_EQ(Falha([&] { nfe->ImprimirEvento(); }), QStringLiteral("Componente DANFE não associado."));
    EXPECT_EQ(Falha([&] { nfe->ImprimirInutilizacaoPDF(); }), QStringLiteral("Componente DANFE não associado."));

    // New() adds the event to the batch and gives it by reference, so the fields set below are
    // those of the batch itself.
    TInfEvento &e = nfe->EventoNFe().Evento.New().InfEvento;
    e.chNFe = kChaveTeste;
    e.CNPJ = QStringLiteral("12345678000195");
    e.tpEvento = TVUZoTipoEvento::teCancelamento;
    e.nSeqEvento = 1;
    e.detEvento.nProt = QStringLiteral("152240000000001");
    e.detEvento.xJust = QStringLiteral("venda desfeita pelo cliente");
    QByteArray lote;
    // Writes the batch as XML into the given bytes, with nothing sent.
    EXPECT_TRUE(nfe->GravarStream(lote));
    EXPECT_TRUE(lote.contains("<envEvento")) << lote.toStdString();
    EXPECT_TRUE(lote.contains(kChaveTeste.toLatin1()));

    // The correction letter goes through the event batch of the component;
    // one without its author never leaves the schema check.
    TInfEvento &cce = nfe->CartaCorrecao().CCe().Evento.New().InfEvento;
    // The author's CNPJ is left out on purpose: it is what makes the schema check fail and keeps
    // the letter from being sent.
    cce.chNFe = kChaveTeste;
    cce.detEvento.xCorrecao = QStringLiteral("endereco do destinatario corrigido");
    const QString falha = Falha([&] { nfe->EnviarCartaCorrecao(7); });
    EXPECT_TRUE(falha.startsWith(QStringLiteral("Falha na validação da Mensagem do Evento: "))) << falha.toStdString();
    EXPECT_EQ(sefaz.quantidade(), 0);
    // The batch held the cancellation from above and now holds one event, the letter: sending a
    // letter replaces what was in the batch, even when the sending fails.
    ASSERT_EQ(nfe->EventoNFe().Evento.Count(), 1);
    // The type was not set on the letter in this test; the component filled it in while moving the
    // letter to the batch.
    EXPECT_EQ(nfe->EventoNFe().Evento[0].InfEvento.tpEvento, TVUZoTipoEvento::teCCe);
    EXPECT_EQ(nfe->EventoNFe().Evento[0].InfEvento.detEvento.xCorrecao, QStringLiteral("endereco do destinatario corrigido"));
}

TEST_F(ServicosGerais, ServiceTableFollowsTheEmissionType)
{
    // The four variables are filled by LerServicoDeParams from the row it finds for the layout.
    double versao = 0;
    QString url, servico, acao;
    nfe->LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url, servico, acao);
    EXPECT_EQ(url, sefaz.url(QStringLiteral("NFeStatusServico4")));
    EXPECT_EQ(versao, 4.0);
    EXPECT_EQ(nfe->LerVersaoDeParams(TLayOut::LayNfeConsulta), QStringLiteral("4.00"));
    EXPECT_EQ(nfe->LerVersaoDeParams(TLayOut::LayAdministrarCSCNFCe), QStringLiteral("1.00"));

    // A small table in INI form. The section joins the model, the state or shared authority, and H
    // for the test environment; the name inside it joins the service and its version.
    QStringList tabela{QStringLiteral("[NFCe_SVC-AN_H]"), QStringLiteral("NfeStatusServico_4.00=https://svc-an/status"),
                       QStringLiteral("[NFCe_GO_H]"), QStringLiteral("NfeStatusServico_4.00=https://go/status")};
    // Changing the lines is not enough: LerParamsIni has to run before the lookups see the new
    // table.
    nfe->Configuracoes().WebServices().Params() = tabela;
    nfe->LerParamsIni(false);
    nfe->Configuracoes().Geral().SetFormaEmissao(TVUZoTipoEmissao::teSVCAN);
    nfe->LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url, servico, acao);
    EXPECT_EQ(url, QStringLiteral("https://svc-an/status"));
    // The emission type is looked at on each lookup, so going back to normal emission finds the GO
    // section again without reading the table anew.
    nfe->Configuracoes().Geral().SetFormaEmissao(TVUZoTipoEmissao::teNormal);
    nfe->LerServicoDeParams(TLayOut::LayNfeStatusServico, versao, url, servico, acao);
    EXPECT_EQ(url, QStringLiteral("https://go/status"));
}

TEST_F(ServicosGerais, AuthorityRefusesWhatTheRealOneWouldRefuse)
{
    TNFeEnvioWebService &env = nfe->WebServices().EnvioWebService();
    env.URLEnvio = sefaz.url(QStringLiteral("NFeStatusServico4"));
    // One answer is queued for the two requests below, and both are refused, so it must still be
    // waiting at the end.
    env.XMLEnvio = QStringLiteral("<consStatServ %1 versao=\"4.00\"/>").arg(kNSNFe);
    sefaz.responder(QStringLiteral("NFeStatusServico4"), RetConsStatServ(107));

    // The service is right and the operation is not. The authority's reason reaches the caller in
    // the exception and is also kept with the recorded request.
    env.SoapActionEnvio = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/outraOperacao");
    QString msg = Falha([&] { env.Executar(); });
    EXPECT_TRUE(msg.contains(QStringLiteral("Requisição recusada: ação SOAP"))) << msg.toStdString();
    EXPECT_TRUE(sefaz.ultima().erro.startsWith(QStringLiteral("ação SOAP"))) << sefaz.ultima().erro.toStdString();

    env.SoapActionEnvio = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF");
    // Now the action is right and the namespace of the message belongs to another service, so this
    // second refusal has a cause of its own.
    env.ServicoEnvio = QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4");
    msg = Falha([&] { env.Executar(); });
    EXPECT_TRUE(sefaz.ultima().erro.contains(QStringLiteral("não no do serviço"))) << sefaz.ultima().erro.toStdString();
    EXPECT_EQ(sefaz.pendentes(QStringLiteral("NFeStatusServico4")), 1); // a refused request takes no answer

    // A component without a certificate says so before sending; a client
    // without one is refused in the handshake.
    TVUZoNFe semCertificado;
    // Set up like the fixture's component and then stripped of its certificate, so that the
    // missing certificate is the one difference.
    ConfigurarParaTestSefaz(semCertificado, sefaz, pasta.path());
    semCertificado.Configuracoes().Certificados().SetArquivoPFX(QString());
    EXPECT_EQ(Falha([&] { semCertificado.WebServices().StatusServico().Executar(); }),
              QStringLiteral("Certificado digital não informado"));
    // The client is told which authority to trust but has no certificate of its own. The server's
    // certificate is therefore accepted, and the failure is about the client's.
    pdv::net::HttpSettings cfg;
    cfg.caFile = pdv::testnet::TestCertificates::get().caCert;
    pdv::net::HttpClient cliente(cfg);
    EXPECT_THROW(cliente.post(sefaz.url(QStringLiteral("NFeStatusServico4")), "<x/>", "application/soap+xml"), pdv::net::NetError);
    // Waits for the server to count the refusal, since the client's error does not say that the
    // server has got that far.
    EXPECT_TRUE(sefaz.esperaHandshakesRecusados(1));
    // A count of one means that the component without a certificate stopped before it tried to
    // connect.
    EXPECT_EQ(sefaz.handshakesRecusados(), 1);
}

// Uses a plain component and not the fixture, whose addresses lead to the loopback authority. The
// addresses checked here come from the component's own table, and nothing is sent.
TEST(TabelaServicosInterna, NFCeIssuerReachesTheRegisterQueryAndTheNationalDistribution)
{
    TVUZoNFe nfe;
    nfe.Configuracoes().Arquivos().SetPathSchemas(pdv::test::schemasDir() + QStringLiteral("/PL_009_V4"));
    const auto H = TVUZoTipoAmbiente::taHomologacao;
    EXPECT_EQ(nfe.LerURLDeParams(QStringLiteral("NFCe"), QStringLiteral("GO"), H, QStringLiteral("NfeConsultaCadastro"), 4),
              QStringLiteral("https://homolog.sefaz.go.gov.br/nfe/services/CadConsultaCadastro4"));
    // Version 4 is asked for and 2.0 comes back, so the caller has to use the version returned and
    // not the one it asked for.
    EXPECT_EQ(nfe.LerVersaoDeParams(QStringLiteral("NFCe"), QStringLiteral("GO"), H, QStringLiteral("NfeConsultaCadastro"), 4), 2.0);
    // A state served by the shared authority finds it there.
    EXPECT_EQ(nfe.LerURLDeParams(QStringLiteral("NFCe"), QStringLiteral("AC"), H, QStringLiteral("NfeConsultaCadastro"), 4),
              QStringLiteral("https://cad-homologacao.svrs.rs.gov.br/ws/cadconsultacadastro/cadconsultacadastro4.asmx"));
    // The distribution is national, so it is looked up under AN and not under the issuer's state.
    EXPECT_EQ(nfe.LerURLDeParams(QStringLiteral("NFCe"), QStringLiteral("AN"), TVUZoTipoAmbiente::taProducao,
                                 QStringLiteral("NFeDistribuicaoDFe"), 4),
              QStringLiteral("https://www1.nfe.fazenda.gov.br/NFeDistribuicaoDFe/NFeDistribuicaoDFe.asmx"));
}

namespace {

// A receipt printer that "prints" events into a PDF name.
class TRelatorioEventosTeste : public TVUZoDFeDANFeReport {
public:
    // Records the calls in order, so the test can tell printing on paper from making a PDF.
    QStringList chamadas;
    TVUZoTipoImpressao TipoDANFE() const override { return TVUZoTipoImpressao::tiNFCe; }
    void ImprimirDANFE(TNFe *) override {}
    void ImprimirDANFEPDF(TNFe *) override {}
    void ImprimirEVENTO(TNFe *) override { chamadas << QStringLiteral("evento"); }
    void ImprimirEVENTOPDF(TNFe *) override
    {
        chamadas << QStringLiteral("evento-pdf");
        // Sets the file name without creating a file. This is the name that the mail is later
        // expected to attach.
        DefinirArquivoPDF(QStringLiteral("/pdf/eventos.pdf"));
    }
    // The component puts this name in its message when the report lacks an operation.
    QString NomeClasse() const override { return QStringLiteral("TRelatorioEventosTeste"); }
};

} // namespace

TEST_F(ServicosGerais, EventMailCarriesThePdfAndTheBatch)
{
    TRelatorioEventosTeste relatorio;
    TMailTeste mail;
    // The component keeps pointers to these two local objects and outlives them, which is why they
    // are taken off again at the end of the test.
    nfe->SetDANFE(&relatorio);
    nfe->SetMAIL(&mail);
    TInfEvento &e = nfe->EventoNFe().Evento.New().InfEvento;
    e.chNFe = kChaveTeste;
    e.CNPJ = QStringLiteral("12345678000195");
    e.tpEvento = TVUZoTipoEvento::teCancelamento;
    e.nSeqEvento = 1;
    e.detEvento.xJust = QStringLiteral("venda desfeita pelo cliente");

    // Leaves the first call, "evento", in the report. The mail then asks for the PDF by itself,
    // which is the second one.
    nfe->ImprimirEvento();
    nfe->EnviarEmailEvento(QStringLiteral("cliente@loja"), QStringLiteral("Cancelamento"), {QStringLiteral("segue")}, {},
                           {QStringLiteral("/tmp/outro.pdf")});
    EXPECT_EQ(relatorio.chamadas, (QStringList{QStringLiteral("evento"), QStringLiteral("evento-pdf")}));
    // Both files go along: the one the caller passed and the PDF the report named.
    EXPECT_TRUE(mail.chamadas.contains(QStringLiteral("Arquivo:/tmp/outro.pdf")));
    EXPECT_TRUE(mail.chamadas.contains(QStringLiteral("Arquivo:/pdf/eventos.pdf")));
    // The batch goes as an attachment named by type, key and sequence. The record ends in "=" and
    // the content, so only its beginning is compared.
    const QString anexo = QStringLiteral("Anexo:110111") + kChaveTeste + QStringLiteral("01-procEventoNFe.xml=");
    EXPECT_TRUE(std::any_of(mail.chamadas.begin(), mail.chamadas.end(), [&](const QString &c) { return c.startsWith(anexo); }))
        << mail.chamadas.join(QLatin1Char('\n')).toStdString();
    // Sending has to be the last step, or an attachment added after it would miss the message.
    EXPECT_EQ(mail.chamadas.last(), QStringLiteral("Enviar"));
    // The report does not override the voiding print, so the call ends in an exception that names
    // the report's class.
    EXPECT_EQ(Falha([&] { nfe->ImprimirInutilizacao(); }),
              QStringLiteral("ImprimirINUTILIZACAO não implementado em: TRelatorioEventosTeste"));
    nfe->SetDANFE(nullptr);
    nfe->SetMAIL(nullptr);
}
