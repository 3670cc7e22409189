// Request writers and answer readers of the status, authorization, receipt
// and consultation services, and the authorized-document envelope.

#include "fiscal/services/NFeMensagens.h"
#include "tests/fiscal/document/test_escritor_apoio.h"

#include "platform/base/DateUtils.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// The complete attribute, ready to go into a tag: the constructors below take it in this form, and
// the answers receive it through arg.
const QString kNS = QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
// A key of 44 digits. It begins with 52, the cUF used throughout, and the tests make a second
// document by replacing its last four digits.
const QString kChave = QStringLiteral("52240312345678000195650010000001231123456782");

// Gives a protocol as the authority sends it. The number goes both into nProt and, after "ID",
// into the Id attribute. There is no xmlns here: the element takes the namespace of the answer it
// is put into, and readers must return it without adding one. The xMotivo text stays the same
// whatever cStat is passed.
QString protNFe(const QString &chave, const QString &nProt, int cStat = 100)
{
    return QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID%2\"><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic>"
                          "<chNFe>%1</chNFe><dhRecbto>2024-03-10T10:20:30-03:00</dhRecbto><nProt>%2</nProt>"
                          "<digVal>abc=</digVal><cStat>%3</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>")
        .arg(chave, nProt)
        .arg(cStat);
}

// Writes UTF-8, and the file is closed when f goes out of scope, so its text is complete on disk
// before the caller reads it. The assertion leaves only this function: a failed open marks the
// test as failed, but the calling test goes on.
void Gravar(const QString &caminho, const QString &texto)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto.toUtf8());
}

} // namespace

// The expected texts are exact, with no blank or line break between elements, and cover order,
// version and root name together.
TEST(MensagensNFe, WritersGiveTheLayoutTextWithoutBlanks)
{
    // The third argument is a suffix for the root element and the last one decides whether cUF is
    // written. Here there is no suffix and cUF is present; the next request has the suffix NFe,
    // giving consStatServNFe, and no cUF element at all.
    TConsStatServ status(QStringLiteral("4.00"), kNS, QString(), true);
    status.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    status.cUF = 52;
    EXPECT_EQ(status.GerarXML(), QStringLiteral("<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                                "<tpAmb>2</tpAmb><cUF>52</cUF><xServ>STATUS</xServ></consStatServ>"));
    TConsStatServ semUF(QStringLiteral("3.10"), kNS, QStringLiteral("NFe"), false);
    semUF.tpAmb = TVUZoTipoAmbiente::taProducao;
    EXPECT_EQ(semUF.GerarXML(), QStringLiteral("<consStatServNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"3.10\">"
                                               "<tpAmb>1</tpAmb><xServ>STATUS</xServ></consStatServNFe>"));
    EXPECT_TRUE(status.ObterNomeArquivo().endsWith(QLatin1String("-ped-sta.xml")));
    // The suffix -ped-sta.xml has 12 characters, so 14 come before it. Those are checked by length
    // only, while the two other requests below have names fixed by their key or receipt number.
    EXPECT_EQ(status.ObterNomeArquivo().size(), 14 + 12);

    TConsSitNFe sit;
    sit.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    sit.chNFe = kChave;
    sit.Versao = QStringLiteral("4.00");
    EXPECT_EQ(sit.GerarXML(), QStringLiteral("<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                             "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>%1</chNFe></consSitNFe>")
                                  .arg(kChave));
    EXPECT_EQ(sit.ObterNomeArquivo(), kChave + QStringLiteral("-ped-sit.xml"));

    // This writer works differently from the two above: GerarXML returns whether the request is
    // valid, and the text has to be taken from Gerador.ArquivoFormatoXML. A caller that ignores
    // the result could send a request that was refused.
    TConsReciDFe reci(QStringLiteral("4.00"), kNS, QStringLiteral("NFe"));
    reci.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    reci.nRec = QStringLiteral("521000012345678");
    EXPECT_TRUE(reci.GerarXML());
    EXPECT_EQ(reci.Gerador.ArquivoFormatoXML,
              QStringLiteral("<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                             "<tpAmb>2</tpAmb><nRec>521000012345678</nRec></consReciNFe>"));
    EXPECT_EQ(reci.ObterNomeArquivo(), QStringLiteral("521000012345678-ped-rec.xml"));
    // One digit short of the 15 above. The length problem is not thrown but returned as false,
    // with a single alert that names the field. The object is the one used before, so the alert
    // count also shows that nothing piled up from the earlier call.
    reci.nRec = QStringLiteral("52100001234567"); // 14 characters
    EXPECT_FALSE(reci.GerarXML());
    ASSERT_EQ(reci.Gerador.ListaDeAlertas.size(), 1);
    EXPECT_TRUE(reci.Gerador.ListaDeAlertas[0].contains(QLatin1String("nRec"))) << reci.Gerador.ListaDeAlertas[0].toStdString();
}

// Reads a complete status answer field by field, then texts that must be refused, then the answer
// to a batch.
TEST(MensagensNFe, StatusAndBatchAnswersAreReadStrictly)
{
    TRetConsStatServ st;
    st.XmlRetorno = QStringLiteral("<retConsStatServ versao=\"4.00\" %1><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic>"
                                   "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>52</cUF>"
                                   "<dhRecbto>2024-03-10T10:20:30-03:00</dhRecbto><tMed>2</tMed>"
                                   "<xObs>ok</xObs></retConsStatServ>")
                        .arg(kNS);
    ASSERT_TRUE(st.LerXml()) << st.MsgErro.toStdString();
    EXPECT_EQ(st.versao, QStringLiteral("4.00"));
    EXPECT_EQ(st.tpAmb, TVUZoTipoAmbiente::taHomologacao);
    EXPECT_EQ(st.cStat, 107);
    EXPECT_EQ(st.cUF, 52);
    EXPECT_EQ(st.tMed, 2);
    EXPECT_EQ(st.xObs, QStringLiteral("ok"));
    // The clock time is kept as the authority wrote it: 10:20:30 stays 10:20:30, and the -03:00 is
    // not used to shift it to another zone.
    EXPECT_EQ(ToQDateTime(st.dhRecbto), QDateTime(QDate(2024, 3, 10), QTime(10, 20, 30)));

    // What cannot be understood is not read as something else.
    struct Caso {
        const char *nome;
        QString texto;
    };
    // Covers an empty answer, text that is not XML such as a server's error page, an environment
    // other than 1 or 2, a missing environment, and a status code with a letter in it. The code
    // 10a must not be cut down to the number 10.
    const Caso casos[] = {
        {"vazio", QString()},
        {"nao e XML", QStringLiteral("Service Unavailable")},
        {"ambiente invalido", QStringLiteral("<retConsStatServ><tpAmb>3</tpAmb><cStat>107</cStat></retConsStatServ>")},
        {"sem ambiente", QStringLiteral("<retConsStatServ><cStat>107</cStat></retConsStatServ>")},
        {"cStat nao numerico", QStringLiteral("<retConsStatServ><tpAmb>2</tpAmb><cStat>10a</cStat></retConsStatServ>")},
    };
    for (const Caso &c : casos) {
        // A new reader for each case, so neither values nor message come from an earlier one.
        TRetConsStatServ r;
        r.XmlRetorno = c.texto;
        EXPECT_FALSE(r.LerXml()) << c.nome;
        EXPECT_FALSE(r.MsgErro.isEmpty()) << c.nome;
    }

    // For a batch taken in for later processing, the receipt number and the waiting time come
    // inside infRec, not at the level of cStat. The nRec read here is what a receipt query like
    // the one above has to send.
    TretEnvDFe env;
    env.XmlRetorno = QStringLiteral("<retEnviNFe versao=\"4.00\" %1><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic><cStat>103</cStat>"
                                    "<xMotivo>Lote recebido com sucesso</xMotivo><cUF>52</cUF><infRec><nRec>521000012345678</nRec>"
                                    "<dhRecbto>2024-03-10T10:20:30-03:00</dhRecbto><tMed>1</tMed></infRec></retEnviNFe>")
                         .arg(kNS);
    ASSERT_TRUE(env.LerXml()) << env.MsgErro.toStdString();
    EXPECT_EQ(env.cStat, 103);
    EXPECT_EQ(env.infRec.nRec, QStringLiteral("521000012345678"));
    EXPECT_EQ(env.infRec.tMed, 1);
}

// The text of each protocol must come back character by character, since it goes into the
// authorized-document envelope. Protocols count only when the answer's own status is 104.
TEST(MensagensNFe, ReceiptAnswerKeepsEachProtocolAsReceivedOnlyWhenProcessed)
{
    const QString p1 = protNFe(kChave, QStringLiteral("152240000000001"));
    // A different key, made by replacing the four digits from position 40, and a rejection code. A
    // processed batch can hold documents that were not authorized, so each protocol's cStat has to
    // be read by itself.
    const QString p2 = protNFe(QString(kChave).replace(40, 4, QStringLiteral("9999")), QStringLiteral("152240000000002"), 539);
    const QString processado = QStringLiteral("<retConsReciNFe versao=\"4.00\" %1><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic>"
                                              "<nRec>521000012345678</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo>"
                                              "<cUF>52</cUF>%2%3</retConsReciNFe>")
                                   .arg(kNS, p1, p2);
    TRetConsReciDFe r;
    // The receipt reader gets its text through Leitor.Arquivo and is run by LerXML, while the
    // status and consultation readers use XmlRetorno and LerXml.
    r.Leitor.Arquivo = processado;
    ASSERT_TRUE(r.LerXML()) << r.MsgErro.toStdString();
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.nRec, QStringLiteral("521000012345678"));
    ASSERT_EQ(r.ProtDFe.Count(), 2);
    EXPECT_EQ(r.ProtDFe[0].XMLprotDFe, p1);
    EXPECT_EQ(r.ProtDFe[1].XMLprotDFe, p2);
    EXPECT_EQ(r.ProtDFe[0].chDFe, kChave);
    EXPECT_EQ(r.ProtDFe[0].Id, QStringLiteral("ID152240000000001"));
    EXPECT_EQ(r.ProtDFe[1].cStat, 539);

    // Checks a field of the second item and not only the count, because a copy with the right
    // number of empty items would be of no use.
    TProtDFeCollection copia;
    copia.Assign(r.ProtDFe);
    EXPECT_EQ(copia.Count(), 2);
    EXPECT_EQ(copia[1].nProt, QStringLiteral("152240000000002"));

    // The same text with only the outer status changed: the protocols carry 100 and 539, so the
    // replacement does not touch them. With 105 the reading succeeds and both protocols are still
    // in the text, yet none is kept, so a batch in progress cannot be taken for a finished one.
    TRetConsReciDFe emProcessamento;
    emProcessamento.Leitor.Arquivo = QString(processado).replace(QLatin1String("<cStat>104</cStat>"),
                                                                 QLatin1String("<cStat>105</cStat>"));
    ASSERT_TRUE(emProcessamento.LerXML());
    EXPECT_EQ(emProcessamento.cStat, 105);
    EXPECT_EQ(emProcessamento.ProtDFe.Count(), 0);

    // Well-formed XML with another service's root is refused, even though it has a cStat that
    // could be read.
    TRetConsReciDFe outro;
    outro.Leitor.Arquivo = QStringLiteral("<retConsStatServ %1><cStat>107</cStat></retConsStatServ>").arg(kNS);
    EXPECT_FALSE(outro.LerXML());
}

// A consultation can tell of a cancellation in two ways: by a registered event or by a retCancNFe
// group. Each form is read here beside the original protocol, and each must leave the other one
// empty.
TEST(MensagensNFe, ConsultationAnswerReadsProtocolCancellationAndEvents)
{
    // The registered cancellation as the consultation lists it: signed.
    xml::SignOptions assinatura;
    // The signature covers infEvento within evento. The wrapper and the authority's retEvento are
    // joined on afterwards as plain text, so the signed part stays exactly as signXml returned it.
    assinatura.signedElement = QStringLiteral("infEvento");
    assinatura.documentElement = QStringLiteral("evento");
    // The Id is "ID", the event type 110111, the key and the sequence 01, and it agrees with
    // tpEvento, chNFe and nSeqEvento in the same element. The event quotes the protocol ending in
    // 1, and its registration brings the one ending in 9.
    const QString evento =
        QStringLiteral("<procEventoNFe versao=\"1.00\" %1>").arg(kNS)
        + xml::signXml(QStringLiteral("<evento versao=\"1.00\" %1><infEvento Id=\"ID110111%2%3\"><cOrgao>52</cOrgao>"
                                      "<tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>%2</chNFe>"
                                      "<dhEvento>2024-03-10T11:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
                                      "<nSeqEvento>1</nSeqEvento><verEvento>1.00</verEvento><detEvento versao=\"1.00\">"
                                      "<descEvento>Cancelamento</descEvento><nProt>152240000000001</nProt>"
                                      "<xJust>venda desfeita pelo cliente</xJust></detEvento></infEvento></evento>")
                           .arg(kNS, kChave, QStringLiteral("01")),
                       escritor_teste::certificado().chave, assinatura)
        + QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic>"
                         "<cOrgao>52</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo><chNFe>%1</chNFe>"
                         "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"
                         "<dhRegEvento>2024-03-10T11:00:05-03:00</dhRegEvento><nProt>152240000000009</nProt>"
                         "</infEvento></retEvento></procEventoNFe>")
              .arg(kChave);
    const QString prot = protNFe(kChave, QStringLiteral("152240000000001"));
    TRetConsSitNFe r;
    r.XmlRetorno = QStringLiteral("<retConsSitNFe versao=\"4.00\" %1><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic><cStat>101</cStat>"
                                  "<xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>52</cUF><dhRecbto>2024-03-10T12:00:00-03:00</dhRecbto>"
                                  "<chNFe>%2</chNFe>%3%4</retConsSitNFe>")
                       .arg(kNS, kChave, prot, evento);
    ASSERT_TRUE(r.LerXml()) << r.MsgErro.toStdString();
    EXPECT_EQ(r.cStat, 101);
    EXPECT_EQ(r.chNfe, kChave);
    EXPECT_EQ(r.XMLprotNFe, prot);
    EXPECT_EQ(r.protNFe().nProt, QStringLiteral("152240000000001"));
    EXPECT_EQ(r.protNFe().chDFe, kChave);
    // The protocol keeps its own 100 although the answer says 101: the authorization stays on
    // record after the cancellation, so code must look at the answer's status to learn the present
    // situation.
    EXPECT_EQ(r.protNFe().cStat, 100);
    // With no retCancNFe in the answer the accessor still gives an object, whose cStat of 0 tells
    // that the group was absent.
    EXPECT_EQ(r.retCancNFe().cStat, 0);
    // The event collection comes as a pointer, so it is checked with a fatal assertion before it
    // is used.
    ASSERT_NE(r.procEventoNFe(), nullptr);
    ASSERT_EQ(r.procEventoNFe()->Count(), 1);
    const TRetEventoNFe &ev = r.procEventoNFe()->Items(0).RetEventoNFe;
    ASSERT_GE(ev.retEvento.Count(), 1);
    EXPECT_EQ(ev.retEvento.Items(0).RetInfEvento.cStat, 135);

    // The cancellation group has its own version and a dhRecbto without an offset, and both are
    // accepted. This answer also leaves out its own verAplic and dhRecbto, which does not stop the
    // reading.
    TRetConsSitNFe cancelada;
    cancelada.XmlRetorno = QStringLiteral("<retConsSitNFe versao=\"4.00\" %1><tpAmb>2</tpAmb><cStat>101</cStat>"
                                          "<xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>52</cUF><chNFe>%2</chNFe>%3"
                                          "<retCancNFe versao=\"2.00\"><infCanc><tpAmb>2</tpAmb><verAplic>GO</verAplic>"
                                          "<cStat>101</cStat><xMotivo>Cancelada</xMotivo><cUF>52</cUF><chNFe>%2</chNFe>"
                                          "<dhRecbto>2024-03-10T11:00:05</dhRecbto><nProt>152240000000007</nProt></infCanc>"
                                          "</retCancNFe></retConsSitNFe>")
                               .arg(kNS, kChave, prot);
    ASSERT_TRUE(cancelada.LerXml()) << cancelada.MsgErro.toStdString();
    EXPECT_EQ(cancelada.retCancNFe().cStat, 101);
    EXPECT_EQ(cancelada.retCancNFe().nProt, QStringLiteral("152240000000007"));
    EXPECT_EQ(cancelada.protNFe().nProt, QStringLiteral("152240000000001"));
    // With no events the collection exists and is empty, so callers can go through it without a
    // special case.
    EXPECT_EQ(cancelada.procEventoNFe()->Count(), 0);

    TRetConsSitNFe ruim;
    ruim.XmlRetorno = QStringLiteral("<retConsSitNFe %1><cStat>cem</cStat></retConsSitNFe>").arg(kNS);
    EXPECT_FALSE(ruim.LerXml());
}

// The authority's answers with a field given twice ("cStat" 100 then 110
// was read as authorized), a digest cut short, or an authorised event with
// two events: each unread, with the reason.
TEST(MensagensNFe, AnswersWithAFieldTwiceOrADigestCutShortAreNotRead)
{
    const QString prot = protNFe(kChave, QStringLiteral("152240000000001"));
    // A template: arg fills the namespace and the key here and leaves %3 open, so each case below
    // puts in its own protocol, altered or not, with a second arg.
    const QString consulta = QStringLiteral("<retConsSitNFe versao=\"4.00\" %1><tpAmb>2</tpAmb><cStat>100</cStat>"
                                            "<xMotivo>Autorizado o uso da NF-e</xMotivo><cUF>52</cUF><chNFe>%2</chNFe>%3"
                                            "</retConsSitNFe>")
                                 .arg(kNS, kChave);
    // An event wrapper with two evento elements that differ only in Id. Taking either one would be
    // a guess, so the whole consultation is refused.
    const QString evento = QStringLiteral("<procEventoNFe versao=\"1.00\" %1><evento versao=\"1.00\"><infEvento Id=\"A\">"
                                          "<tpEvento>110111</tpEvento></infEvento></evento><evento versao=\"1.00\">"
                                          "<infEvento Id=\"B\"><tpEvento>110111</tpEvento></infEvento></evento>"
                                          "</procEventoNFe>")
                               .arg(kNS);
    // Where the answer's own status is doubled, the replacement also matches the cStat inside the
    // protocol, so both levels hold two; the expected message names retConsSitNFe, which shows
    // that the outer element is reported first. QUJD= is wrong because QUJD is already a full
    // group of four and leaves no place for a padding sign, while the usual abc= is one proper
    // group.
    const struct {
        const char *caso;
        QString xml;
        QString motivo;
    } casos[] = {
        {"cStat 100 e depois 110", consulta.arg(QString(prot).replace("<cStat>100</cStat>", "<cStat>100</cStat><cStat>110</cStat>")),
         QStringLiteral("Arquivo xml incorreto: o elemento infProt contém 2 elementos cStat; só um é aceito.")},
        {"nProt duas vezes", consulta.arg(QString(prot).replace("</nProt>", "</nProt><nProt>1</nProt>")),
         QStringLiteral("Arquivo xml incorreto: o elemento infProt contém 2 elementos nProt; só um é aceito.")},
        {"dois protocolos", consulta.arg(prot + prot),
         QStringLiteral("Arquivo xml incorreto: o elemento retConsSitNFe contém 2 elementos protNFe; só um é aceito.")},
        {"cStat da resposta duas vezes", QString(consulta.arg(prot)).replace("<cStat>100</cStat><xMotivo>",
                                                                           "<cStat>100</cStat><cStat>110</cStat><xMotivo>"),
         QStringLiteral("Arquivo xml incorreto: o elemento retConsSitNFe contém 2 elementos cStat; só um é aceito.")},
        {"digVal cortado", consulta.arg(QString(prot).replace("<digVal>abc=</digVal>", "<digVal>QUJD=</digVal>")),
         QStringLiteral("Valor inválido em digVal: \"QUJD=\" não é um valor em base64")},
        {"evento autorizado com dois eventos", consulta.arg(prot + evento),
         QStringLiteral("Evento 1 da consulta ilegível: Arquivo xml incorreto: o elemento procEventoNFe contém 2 "
                        "elementos evento; só um é aceito.")},
    };
    for (const auto &c : casos) {
        TRetConsSitNFe r;
        r.XmlRetorno = c.xml;
        EXPECT_FALSE(r.LerXml()) << c.caso;
        // The full message is compared because it must lead to the right place: the parent
        // element, the repeated child and the count, or for an event its position counted from 1.
        EXPECT_EQ(r.MsgErro, c.motivo) << c.caso;
    }
    // The same template with the protocol untouched is read, so the refusals above come from the
    // alterations and not from the template.
    TRetConsSitNFe boa;
    boa.XmlRetorno = consulta.arg(prot);
    ASSERT_TRUE(boa.LerXml()) << boa.MsgErro.toStdString();
    EXPECT_EQ(boa.protNFe().cStat, 100);
}

// The envelope joins a document and its protocol. The test goes through each source the protocol
// can have: given text, a receipt answer file, a consultation answer file, and values set one by
// one.
TEST(MensagensNFe, ProcessedEnvelopeFromTextsAndFromAnswerFiles)
{
    // Starts with an XML declaration on purpose. Inside the envelope a declaration would be
    // invalid, so the expected text takes the document only from its <NFe tag on.
    const QString nfe = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                                       "<infNFe versao=\"4.00\" Id=\"NFe%1\"><ide><cUF>52</cUF></ide></infNFe></NFe>")
                            .arg(kChave);
    const QString prot = protNFe(kChave, QStringLiteral("152240000000001"));

    // The last two arguments name the envelope's root and the document's root element.
    TProcDFe proc(QStringLiteral("4.00"), kNS, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    proc.XML_DFe = nfe;
    proc.XML_prot = prot;
    proc.PathDFe = QStringLiteral("/nao/existe.xml"); // never read with both texts set
    EXPECT_EQ(proc.GerarXML(), QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">")
                                   + nfe.mid(nfe.indexOf(QLatin1String("<NFe "))) + prot + QStringLiteral("</nfeProc>"));

    QTemporaryDir dir;
    Gravar(dir.filePath(QStringLiteral("nota.xml")), nfe);
    // The other document's protocol comes first, so taking the first one found would fail: the
    // choice has to be made by key. The right protocol has lost its Id, which must be rebuilt from
    // nProt as ID152240000000001.
    Gravar(dir.filePath(QStringLiteral("reci.xml")),
           QStringLiteral("<retConsReciNFe %1><cStat>104</cStat>%2%3</retConsReciNFe>")
               .arg(kNS, protNFe(QString(kChave).replace(40, 4, QStringLiteral("9999")), QStringLiteral("152240000000002")),
                    QString(prot).replace(QLatin1String("<infProt Id=\"ID152240000000001\">"), QLatin1String("<infProt>"))));

    TProcDFe doRecibo(QStringLiteral("4.00"), kNS, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    doRecibo.PathDFe = dir.filePath(QStringLiteral("nota.xml"));
    doRecibo.PathRetConsReciDFe = dir.filePath(QStringLiteral("reci.xml"));
    // Must run before the next two checks, as it is this call that fills nProt and chDFe from the
    // protocol found in the file.
    const QString envelope = doRecibo.GerarXML();
    EXPECT_EQ(doRecibo.nProt, QStringLiteral("152240000000001"));
    EXPECT_EQ(doRecibo.chDFe, kChave);
    EXPECT_TRUE(envelope.contains(prot)) << envelope.toStdString(); // the missing Id is put back
    EXPECT_FALSE(envelope.contains(QLatin1String("152240000000002")));

    // A receipt answer without this document's protocol gives no envelope.
    Gravar(dir.filePath(QStringLiteral("outro.xml")),
           QStringLiteral("<retConsReciNFe %1><cStat>104</cStat>%2</retConsReciNFe>")
               .arg(kNS, protNFe(QString(kChave).replace(40, 4, QStringLiteral("9999")), QStringLiteral("152240000000002"))));
    TProcDFe semProtocolo(QStringLiteral("4.00"), kNS, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    semProtocolo.PathDFe = dir.filePath(QStringLiteral("nota.xml"));
    semProtocolo.PathRetConsReciDFe = dir.filePath(QStringLiteral("outro.xml"));
    // An exception, not an empty text, so a caller cannot store a document under the protocol of
    // another.
    EXPECT_THROW(semProtocolo.GerarXML(), EVUZoException);

    Gravar(dir.filePath(QStringLiteral("sit.xml")),
           QStringLiteral("<retConsSitNFe %1><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic><cStat>100</cStat><xMotivo>Autorizado</xMotivo>"
                          "<chNFe>%2</chNFe>%3</retConsSitNFe>")
               .arg(kNS, kChave, prot));
    // A consultation file holds a single protocol for the document. The check covers the protocol
    // from its start to nProt, with the Id and the time zone as they were received.
    TProcDFe daConsulta(QStringLiteral("4.00"), kNS, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    daConsulta.PathDFe = dir.filePath(QStringLiteral("nota.xml"));
    daConsulta.PathRetConsSitDFe = dir.filePath(QStringLiteral("sit.xml"));
    EXPECT_TRUE(daConsulta.GerarXML().contains(
        QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID152240000000001\"><tpAmb>2</tpAmb><verAplic>GO4.0</verAplic>"
                       "<chNFe>%1</chNFe><dhRecbto>2024-03-10T10:20:30-03:00</dhRecbto><nProt>152240000000001</nProt>")
            .arg(kChave)));

    TProcDFe semArquivo(QStringLiteral("4.00"), kNS, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    semArquivo.PathDFe = dir.filePath(QStringLiteral("falta.xml"));
    // A try block is used because the message matters as well as the type. ADD_FAILURE catches the
    // case where nothing is thrown, which would otherwise pass unseen.
    try {
        semArquivo.GerarXML();
        ADD_FAILURE();
    } catch (const EVUZoException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Arquivo não encontrado"));
    }

    // From its own values: dhRecbto with the state's offset.
    TProcDFe dosValores(QStringLiteral("4.00"), kNS, QStringLiteral("nfeProc"), QStringLiteral("NFe"));
    dosValores.PathDFe = dir.filePath(QStringLiteral("nota.xml"));
    // The hyphens must not reach the XML: 1522-4000-0000001 is written as 152240000000001.
    dosValores.nProt = QStringLiteral("1522-4000-0000001");
    // The document itself has cUF 52, and the answers in these tests carry -03:00, but the
    // expected offset here is -04:00, together with a verAplic that begins with MT. Changing this
    // value may therefore change the dhRecbto expected below.
    dosValores.verAplic = QStringLiteral("MT4.0");
    // A TDateTime carries no zone, so the offset has to be added on writing, and 09:00:00 must
    // stay 09:00:00 beside it.
    dosValores.dhRecbto = ToTDateTime(QDateTime(QDate(2024, 3, 10), QTime(9, 0, 0)));
    dosValores.cStat = 100;
    EXPECT_TRUE(dosValores.GerarXML().contains(QLatin1String("<dhRecbto>2024-03-10T09:00:00-04:00</dhRecbto>"
                                                             "<nProt>152240000000001</nProt>")));
}
