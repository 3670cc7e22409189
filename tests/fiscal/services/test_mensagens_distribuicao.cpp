// Messages of the document distribution, the register query and the CSC
// administration.

#include "fiscal/services/NFeMensagensDistribuicao.h"

#include "fiscal/services/VUZoDFeException.h"
#include "platform/net/Gzip.h"
#include "tests/fiscal/services/test_sefaz_apoio.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Holds the whole attribute, name and quotes included, because the writer copies it as it stands
// into the root element; a bare namespace address would not give the text expected below.
const QString kNS = QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\"");

// Builds a request by value, so each caller starts with NSU, ultNSU and Chave empty and can set
// just the selector it wants to try. The empty third argument means no wrapper around distDFeInt,
// and the final true asks for cUFAutor to be written; the grouped request further down turns both
// choices round.
TDistDFeInt Pedido()
{
    TDistDFeInt d(QStringLiteral("1.01"), kNS, QString(), QStringLiteral("consChNFe"), QStringLiteral("chNFe"), true);
    d.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    d.cUFAutor = 52;
    return d;
}

} // namespace

// Covers the rules of the writer: which selector goes out when several are filled, how numbers are
// padded, and whether the taxpayer is written as CNPJ or CPF. The whole text is compared, so a
// change in element order fails too.
TEST(MensagensDistribuicao, RequestChoosesOneSelectorAndPadsTheTaxpayer)
{
    // The part that does not vary between cases. What a case expects starts at the taxpayer and
    // stops before the closing tag, which the loop adds.
    const QString inicio = QStringLiteral("<distDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\"><tpAmb>2</tpAmb>"
                                          "<cUFAutor>52</cUFAutor>");
    struct Caso {
        const char *nome;
        QString cnpjcpf, ultNSU, nsu, chave, esperado;
    };
    // The first case fills all three selectors: NSU wins over Chave, and Chave over ultNSU, which
    // also serves when nothing is given, as fifteen zeros. Numbers are padded to 15, so 42 becomes
    // 000000000000042. Punctuation leaves the CNPJ before its length counts. Three digits become a
    // CPF of 11, twelve become a CNPJ of 14 (345678000195 gives 00345678000195), and no taxpayer
    // at all still writes an empty CPF element.
    const Caso casos[] = {
        {"nsu vence a chave", QStringLiteral("12.345.678/0001-95"), QStringLiteral("7"), QStringLiteral("42"), kChaveTeste,
         QStringLiteral("<CNPJ>12345678000195</CNPJ><consNSU><NSU>000000000000042</NSU></consNSU>")},
        {"chave", QStringLiteral("12345678000195"), QString(), QString(), kChaveTeste,
         QStringLiteral("<CNPJ>12345678000195</CNPJ><consChNFe><chNFe>%1</chNFe></consChNFe>").arg(kChaveTeste)},
        {"nenhum seletor", QStringLiteral("12345678000195"), QString(), QString(), QString(),
         QStringLiteral("<CNPJ>12345678000195</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU>")},
        {"ultimo nsu", QStringLiteral("12345678000195"), QStringLiteral("123"), QString(), QString(),
         QStringLiteral("<CNPJ>12345678000195</CNPJ><distNSU><ultNSU>000000000000123</ultNSU></distNSU>")},
        {"cpf curto", QStringLiteral("123"), QString(), QString(), QString(),
         QStringLiteral("<CPF>00000000123</CPF><distNSU><ultNSU>000000000000000</ultNSU></distNSU>")},
        {"doze caracteres", QStringLiteral("345678000195"), QString(), QString(), QString(),
         QStringLiteral("<CNPJ>00345678000195</CNPJ><distNSU><ultNSU>000000000000000</ultNSU></distNSU>")},
        {"sem contribuinte", QString(), QString(), QString(), QString(),
         QStringLiteral("<CPF></CPF><distNSU><ultNSU>000000000000000</ultNSU></distNSU>")},
    };
    for (const Caso &c : casos) {
        // A new request for each case, or a selector set by the one before would take part in the
        // choice.
        TDistDFeInt d = Pedido();
        d.CNPJCPF = c.cnpjcpf;
        d.ultNSU = c.ultNSU;
        d.NSU = c.nsu;
        d.Chave = c.chave;
        EXPECT_EQ(d.GerarXML(), inicio + c.esperado + QStringLiteral("</distDFeInt>")) << c.nome;
    }

    // With a group name the request is wrapped in that element. Only the two ends and the missing
    // field are checked, as tpAmb is not set here.
    TDistDFeInt agrupado(QStringLiteral("1.01"), kNS, QStringLiteral("nfeDadosMsg"), QStringLiteral("consChNFe"),
                         QStringLiteral("chNFe"), false);
    agrupado.cUFAutor = 52;
    agrupado.CNPJCPF = QStringLiteral("12345678000195");
    const QString x = agrupado.GerarXML();
    EXPECT_TRUE(x.startsWith(QLatin1String("<nfeDadosMsg><distDFeInt ")));
    EXPECT_TRUE(x.endsWith(QLatin1String("</distDFeInt></nfeDadosMsg>")));
    // The field was given 52 above, so its absence comes from the constructor's false and not from
    // an empty value.
    EXPECT_FALSE(x.contains(QLatin1String("cUFAutor")));

    TDistDFeInt ruim = Pedido();
    ruim.NSU = QStringLiteral("12x");
    // A value that is not all digits is accepted on assignment and refused when the text is made,
    // so callers must expect the exception from GerarXML.
    EXPECT_THROW(ruim.GerarXML(), EVUZoDFeException);
    EXPECT_TRUE(Pedido().ObterNomeArquivo().endsWith(QLatin1String("-con-dist-dfe.xml")));
}

// One answer carries the four kinds of document, and each must be unpacked, read into its own
// member and given its own file name. The schema attribute says which kind a docZip holds, so the
// name passed to DocZip has to agree with the XML beside it.
TEST(MensagensDistribuicao, AnswerUnpacksEachKindOfDocument)
{
    TVUZoNFe nfe;
    QTemporaryDir dir;
    // A temporary directory as the save path keeps what the component may store away from the
    // working directory, and QTemporaryDir removes it when the test ends.
    nfe.Configuracoes().Arquivos().SetPathSalvar(dir.path());

    TRetDistDFeInt r(&nfe, QStringLiteral("NFe"));
    r.XmlRetorno = RetDistDFeInt(138, {DocZip(1, QStringLiteral("resNFe_v1.01.xsd"), ResNFe(3)),
                                       DocZip(2, QStringLiteral("resEvento_v1.01.xsd"), ResEvento()),
                                       DocZip(3, QStringLiteral("procNFe_v4.00.xsd"), ProcNFe(135)),
                                       DocZip(4, QStringLiteral("procEventoNFe_v1.00.xsd"), ProcEventoNFe())});
    ASSERT_TRUE(r.LerXml()) << r.MsgErro.toStdString();
    EXPECT_EQ(r.cStat, 138);
    EXPECT_EQ(r.ultNSU, QStringLiteral("000000000000004"));
    // Fatal on purpose: the references below index up to 3 and would be out of range with fewer
    // items.
    ASSERT_EQ(r.docZip.Count(), 4);

    const TdocZipCollectionItem &res = r.docZip[0];
    EXPECT_EQ(res.NSU, QStringLiteral("000000000000001"));
    EXPECT_EQ(res.schema, TSchemaDFe::schresNFe);
    EXPECT_EQ(res.resDFe.chDFe, kChaveTeste);
    EXPECT_EQ(res.resDFe.cSitDFe, TSituacaoDFe::snCancelado); // cSitNFe 3
    // The amount is compared as a Currency parsed from text, so no binary rounding of 15.90 comes
    // into it.
    EXPECT_EQ(res.resDFe.vNF, *Currency::parse(QStringLiteral("15.90")));
    // The reader puts the XML declaration before the unpacked text, so XML can be stored as a file
    // without further work.
    EXPECT_TRUE(res.XML.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><resNFe")));
    // NomeArq carries the directory as well, while GerarNomeArquivo gives the bare name; hence the
    // slash in this check and none in the next.
    EXPECT_TRUE(res.NomeArq.endsWith(QStringLiteral("/") + kChaveTeste + QStringLiteral("-resNFe.xml")))
        << res.NomeArq.toStdString();
    EXPECT_EQ(r.GerarNomeArquivo(res), kChaveTeste + QStringLiteral("-resNFe.xml"));

    const TdocZipCollectionItem &ev = r.docZip[1];
    EXPECT_EQ(ev.resEvento.tpEvento, TVUZoTipoEvento::teCancelamento);
    EXPECT_EQ(ev.resEvento.nSeqEvento, 1);
    // An event's name joins its type, the key and the sequence in two digits: 110111, then the 44
    // digits, then 01 for nSeqEvento 1. Without type and sequence, two events of one document
    // would share a name.
    EXPECT_EQ(r.GerarNomeArquivo(ev), QStringLiteral("110111") + kChaveTeste + QStringLiteral("01-resEventoNFe.xml"));

    // A complete authorized document fills the same resDFe as a summary does, so code that lists
    // what arrived can read the key, name and protocol from one place for both kinds.
    const TdocZipCollectionItem &proc = r.docZip[2];
    EXPECT_EQ(proc.resDFe.chDFe, kChaveTeste);
    EXPECT_EQ(proc.resDFe.xNome, QStringLiteral("LOJA DEMO LTDA"));
    EXPECT_EQ(proc.resDFe.nProt, QStringLiteral("152240000000001"));
    EXPECT_EQ(proc.resDFe.cSitDFe, TSituacaoDFe::snAutorizado); // protocol 135 leaves the default
    EXPECT_EQ(r.GerarNomeArquivo(proc), kChaveTeste + QStringLiteral("-nfe.xml"));

    const TdocZipCollectionItem &pe = r.docZip[3];
    EXPECT_EQ(pe.procEvento.tpEvento, TVUZoTipoEvento::teCancelamento);
    // Two protocol numbers live in one event: the one in DetEvento, ending in 1, is what the
    // event's request quotes, and the one in RetInfEvento, ending in 9, comes with the
    // registration. Mixing them up would go unnoticed if the test used equal values.
    EXPECT_EQ(pe.procEvento.DetEvento.nProt, QStringLiteral("152240000000001"));
    EXPECT_EQ(pe.procEvento.DetEvento.xJust, QStringLiteral("venda desfeita pelo cliente"));
    EXPECT_EQ(pe.procEvento.RetInfEvento.cStat, 135);
    EXPECT_EQ(pe.procEvento.RetInfEvento.nProt, QStringLiteral("152240000000009"));
    EXPECT_EQ(r.GerarNomeArquivo(pe), QStringLiteral("110111") + kChaveTeste + QStringLiteral("01-procEventoNFe.xml"));
}

// Each step of unpacking can fail by itself, and every failure must make LerXml return false with
// a reason in MsgErro, so that a document is not silently skipped.
TEST(MensagensDistribuicao, AnswerThatCannotBeUnpackedIsNotRead)
{
    TVUZoNFe nfe;
    QTemporaryDir dir;
    nfe.Configuracoes().Arquivos().SetPathSalvar(dir.path());
    struct Caso {
        const char *nome;
        QString texto;
    };
    // The cases follow the steps in depth: schema name, base64, gzip, XML, then namespace. Plain
    // text in valid base64 fails at gzip, the first 20 bytes of a gzip stream fail as incomplete,
    // and an unclosed resNFe unpacks well but does not parse. The order matters, because the
    // checks after the loop pick the last two cases by their positions 6 and 7.
    const Caso casos[] = {
        {"esquema desconhecido", RetDistDFeInt(138, {DocZip(1, QStringLiteral("resXYZ_v1.00.xsd"), ResNFe(1))})},
        {"nao e gzip", RetDistDFeInt(138, {QStringLiteral("<docZip NSU=\"000000000000001\" schema=\"resNFe_v1.01.xsd\">%1</docZip>")
                                               .arg(QString::fromLatin1(QByteArray("texto comum").toBase64()))})},
        {"nao e base64", RetDistDFeInt(138, {QStringLiteral("<docZip NSU=\"1\" schema=\"resNFe_v1.01.xsd\">@@@</docZip>")})},
        {"gzip cortado", RetDistDFeInt(138, {QStringLiteral("<docZip NSU=\"1\" schema=\"resNFe_v1.01.xsd\">%1</docZip>")
                                                 .arg(QString::fromLatin1(pdv::net::gzipCompress(ResNFe(1).toUtf8()).left(20).toBase64()))})},
        {"documento nao e XML", RetDistDFeInt(138, {QStringLiteral("<docZip NSU=\"1\" schema=\"resNFe_v1.01.xsd\">%1</docZip>")
                                                        .arg(QString::fromLatin1(pdv::net::gzipCompress("<resNFe>").toBase64()))})},
        // What follows the first document in its stream is read too, never
        // left behind: two summaries are no document.
        {"outro resumo depois do gzip",
         RetDistDFeInt(138, {QStringLiteral("<docZip NSU=\"1\" schema=\"resNFe_v1.01.xsd\">%1</docZip>")
                                 .arg(QString::fromLatin1((pdv::net::gzipCompress(ResNFe(1).toUtf8())
                                                           + pdv::net::gzipCompress(ResNFe(3).toUtf8()))
                                                              .toBase64()))})},
        // Elements out of the layout's namespace, in the answer or in a
        // document it carries: refused naming them.
        {"cStat sem namespace", QString(RetDistDFeInt(138, {})).replace(QStringLiteral("<cStat>"), QStringLiteral("<cStat xmlns=\"\">"))},
        {"nProt do resumo em outro namespace",
         RetDistDFeInt(138, {DocZip(1, QStringLiteral("resNFe_v1.01.xsd"),
                                    QString(ResNFe(1)).replace(QStringLiteral("<nProt>"), QStringLiteral("<nProt xmlns=\"urn:outro\">")))})},
    };
    for (const Caso &c : casos) {
        // A new reader each time, so that a message left by one case cannot satisfy the check of
        // the next.
        TRetDistDFeInt r(&nfe, QStringLiteral("NFe"));
        r.XmlRetorno = c.texto;
        EXPECT_FALSE(r.LerXml()) << c.nome;
        EXPECT_FALSE(r.MsgErro.isEmpty()) << c.nome;
    }
    // The two namespace cases are read again for their wording: the message names parent and
    // child, and tells an element with no namespace from one in another. One reader serves both,
    // so the second reading must replace the first one's message.
    TRetDistDFeInt r(&nfe, QStringLiteral("NFe"));
    r.XmlRetorno = casos[6].texto;
    ASSERT_FALSE(r.LerXml());
    EXPECT_TRUE(r.MsgErro.contains(QStringLiteral("retDistDFeInt/cStat está sem namespace"))) << r.MsgErro.toStdString();
    r.XmlRetorno = casos[7].texto;
    ASSERT_FALSE(r.LerXml());
    EXPECT_TRUE(r.MsgErro.contains(QStringLiteral("resNFe/nProt está no namespace urn:outro"))) << r.MsgErro.toStdString();
}

// base64Binary allows white space among its characters: a docZip in lines
// (of 76 with CRLF as MIME writes them, or with LF) or spaced reads as the
// same document. White space is all that is skipped: any other character
// still leaves the base64 unread.
TEST(MensagensDistribuicao, Base64WithWhiteSpaceReadsAndAnythingElseDoesNot)
{
    TVUZoNFe nfe;
    QTemporaryDir dir;
    nfe.Configuracoes().Arquivos().SetPathSalvar(dir.path());
    // Empty gzip members (20 bytes each) after the document until its
    // base64 ends in "==", the padding the cases below space out or leave out.
    QByteArray compactado = pdv::net::gzipCompress(ResNFe(3).toUtf8());
    // Base64 turns three bytes into four characters, and a remainder of one byte gives "==". Each
    // empty member adds 20 bytes, which is 2 modulo 3, so the loop ends after two turns at most:
    // 300 bytes become 320 (remainder 2), then 340 (remainder 1). The members unpack to nothing,
    // so the document's text stays the same.
    while (compactado.size() % 3 != 1)
        compactado += pdv::net::gzipCompress(QByteArray());
    const QString b64 = QString::fromLatin1(compactado.toBase64());
    // Longer than two lines of 76, so cutting at that width puts at least two separators inside
    // the text.
    ASSERT_GT(b64.size(), 2 * 76);
    ASSERT_TRUE(b64.contains(QLatin1Char('+')) || b64.contains(QLatin1Char('/'))); // else no other alphabet to try
    // Cuts the base64 every largura characters and puts entre between the pieces. The last piece
    // may be shorter, and nothing is added at either end, so a case that wants white space there
    // adds it itself.
    const auto partido = [&](int largura, const QString &entre) {
        QStringList partes;
        for (qsizetype i = 0; i < b64.size(); i += largura)
            partes << b64.mid(i, largura);
        return partes.join(entre);
    };
    // The docZip is written by hand because the content must go in exactly as given, already
    // encoded and already spaced. It also enters as raw XML, so a character reference in it is
    // resolved by the parser.
    const auto resposta = [](const QString &conteudo) {
        return RetDistDFeInt(138, {QStringLiteral("<docZip NSU=\"000000000000001\" schema=\"resNFe_v1.01.xsd\">%1</docZip>")
                                       .arg(conteudo)});
    };
    // An XML parser turns a literal CRLF into a single LF, so only the case with the reference
    // &#13; brings a real carriage return to the decoder. The last case takes off the final "=="
    // and puts the two signs back with blanks before and between them.
    const struct {
        const char *nome;
        QString conteudo;
    } legiveis[] = {
        {"linhas de 76 com CRLF", QStringLiteral("\r\n") + partido(76, QStringLiteral("\r\n")) + QStringLiteral("\r\n")},
        {"CRLF escrito como referência", partido(76, QStringLiteral("&#13;\n"))},
        {"linhas de 64 com LF", partido(64, QStringLiteral("\n"))},
        {"grupos de 4 com espaço", partido(4, QStringLiteral(" "))},
        {"tabulações e brancos seguidos", partido(10, QStringLiteral(" \t  "))},
        {"brancos entre os iguais do fim", b64.chopped(2) + QStringLiteral(" \r\n") + b64.at(b64.size() - 2) + u' ' + b64.back()},
    };
    for (const auto &c : legiveis) {
        TRetDistDFeInt r(&nfe, QStringLiteral("NFe"));
        r.XmlRetorno = resposta(c.conteudo);
        ASSERT_TRUE(r.LerXml()) << c.nome << ": " << r.MsgErro.toStdString();
        ASSERT_EQ(r.docZip.Count(), 1) << c.nome;
        EXPECT_EQ(r.docZip[0].resDFe.cSitDFe, TSituacaoDFe::snCancelado) << c.nome;
        // The exact text is compared, not just a field, since a character lost in decoding could
        // still leave readable XML.
        EXPECT_EQ(r.docZip[0].XML, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + ResNFe(3)) << c.nome;
    }
    // A no-break space is not among the white space that base64Binary allows, and content of
    // blanks alone is refused instead of being taken as an empty document. For the stray character
    // at the end, one more member of 20 bytes brings the remainder from 1 to 0, so the base64 has
    // no padding and the lone Q begins a new group.
    const struct {
        const char *nome;
        QString conteudo;
    } ilegiveis[] = {
        {"arroba entre as linhas", partido(76, QStringLiteral("\r\n@"))},
        {"alfabeto de URL", QString(b64).replace(QLatin1Char('+'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('_'))},
        {"letra acentuada", partido(76, QStringLiteral("\né"))},
        {"espaço inseparável", partido(4, QString(QChar(0x00A0)))},
        {"igual no meio", partido(76, QStringLiteral("="))},
        {"só brancos", QStringLiteral(" \r\n ")},
        // Short of a whole group of four: a stray character at the end is no
        // part of the document, nor is a group without its padding.
        {"um caractere a mais no fim", // after whole groups, with one more member
         QString::fromLatin1((compactado + pdv::net::gzipCompress(QByteArray())).toBase64()) + QStringLiteral("\nQ")},
        {"sem os iguais do fim", QString(b64).remove(QLatin1Char('='))},
        {"um igual sozinho", b64 + QStringLiteral(" =")},
    };
    for (const auto &c : ilegiveis) {
        TRetDistDFeInt r(&nfe, QStringLiteral("NFe"));
        r.XmlRetorno = resposta(c.conteudo);
        EXPECT_FALSE(r.LerXml()) << c.nome;
        // Every case must stop at the base64 step with this very message; a later complaint from
        // gzip or XML would mean that altered text had been decoded. Documents are counted from 1.
        EXPECT_EQ(r.MsgErro, QStringLiteral("Documento 1 (NSU 000000000000001) da distribuição ilegível: Base64 inválido"))
            << c.nome;
        // A refused document leaves no half-filled item in the collection.
        EXPECT_EQ(r.docZip.Count(), 0) << c.nome;
    }
}

// Writers and readers of the two smaller services. Neither writer is given a namespace here, yet
// both put it in the root element by themselves.
TEST(MensagensDistribuicao, RegisterQueryAndCscMessages)
{
    TConsCad cad;
    cad.UF = QStringLiteral("GO");
    cad.IE = QStringLiteral("101234567");
    // IE and CNPJ are both filled, but only one goes out: IE comes first, and the CNPJ is used
    // once IE is cleared below.
    cad.CNPJ = QStringLiteral("12345678000195");
    cad.Versao = QStringLiteral("2.00");
    EXPECT_EQ(cad.GerarXML(), QStringLiteral("<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>"
                                             "<xServ>CONS-CAD</xServ><UF>GO</UF><IE>101234567</IE></infCons></ConsCad>"));
    cad.IE.clear();
    EXPECT_TRUE(cad.GerarXML().contains(QLatin1String("<UF>GO</UF><CNPJ>12345678000195</CNPJ></infCons>")));

    TRetConsCad ret;
    ret.XmlRetorno = RetConsCad(111);
    ASSERT_TRUE(ret.LerXml()) << ret.MsgErro.toStdString();
    EXPECT_EQ(ret.cStat, 111);
    EXPECT_EQ(ret.CNPJ, QStringLiteral("00345678000195")); // padded to 14
    ASSERT_EQ(ret.InfCad.Count(), 1);
    EXPECT_EQ(ret.InfCad[0].CPF, QStringLiteral("00123456789")); // padded to 11
    EXPECT_EQ(ret.InfCad[0].xNome, QStringLiteral("LOJA DEMO LTDA"));
    EXPECT_EQ(ret.InfCad[0].cMun, 5208707);
    EXPECT_EQ(ret.InfCad[0].Cep, QStringLiteral("74000000"));
    EXPECT_EQ(ToQDate(ret.InfCad[0].dIniAtiv), QDate(2010, 1, 2));
    // Assign must bring the items over to a collection that starts empty.
    TInfCadCollection copia;
    copia.Assign(ret.InfCad);
    EXPECT_EQ(copia.Count(), 1);

    // Asking for a new code sends only the operation and the root of the CNPJ; the dadosCsc group
    // is left out.
    TAdmCSCNFCe novo;
    novo.Versao = QStringLiteral("1.00");
    novo.tpAmb = TVUZoTipoAmbiente::taHomologacao;
    novo.indOP = TnfeIndOperacao::ioNovoCSC;
    novo.raizCNPJ = QStringLiteral("12345678");
    EXPECT_EQ(novo.GerarXML(), QStringLiteral("<admCscNFCe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><tpAmb>2</tpAmb>"
                                              "<indOp>2</indOp><raizCNPJ>12345678</raizCNPJ></admCscNFCe>"));
    // Copies the request above and changes the operation, which brings in dadosCsc with the code
    // to revoke. The number is padded to six digits, so 1 is written as 000001.
    TAdmCSCNFCe revoga = novo;
    revoga.indOP = TnfeIndOperacao::ioRevogaCSC;
    revoga.idCsc = 1;
    revoga.codigoCsc = QStringLiteral("ABC123");
    EXPECT_TRUE(revoga.GerarXML().endsWith(QLatin1String("<raizCNPJ>12345678</raizCNPJ><dadosCsc><idCsc>000001</idCsc>"
                                                         "<codigoCsc>ABC123</codigoCsc></dadosCsc></admCscNFCe>")));

    TRetAdmCSCNFCe csc;
    csc.XmlRetorno = RetAdmCsc(151);
    ASSERT_TRUE(csc.LerXml()) << csc.MsgErro.toStdString();
    EXPECT_EQ(csc.cStat, 151);
    EXPECT_EQ(csc.indOP, TnfeIndOperacao::ioNovoCSC);
    // The answer may list more than one code. The second item is read in full to show that each
    // dadosCsc becomes its own item with its own number.
    ASSERT_EQ(csc.dadosCsc.Count(), 2);
    EXPECT_EQ(csc.dadosCsc[1].idCsc, 2);
    EXPECT_EQ(csc.dadosCsc[1].codigoCsc, QStringLiteral("CSC-DOIS"));
}
