/*
 * Exercises the xml API by building, parsing, saving and canonicalizing a Document through Element
 * handles, splitting several documents out of one text, cutting single elements out of a
 * SourceDocument, and decoding raw bytes. The tests share nothing but two constants, and each
 * creates its own documents, so they can run in whatever order. Many expectations are exact
 * strings, including whitespace and Portuguese error wording, so changing serializer spacing or
 * message text shows up here. Refused input is expected to surface as XmlError, not as a partly
 * filled result.
 */
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <functional>

using namespace xml;

namespace {
// Referenced where a test compares or passes the namespace; the expected XML strings spell it out
// literally, so both must agree.
const QString kNFeNs = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
// Drops the XML declaration and writes empty elements as a start and end tag pair, so expectations
// that use it begin directly at the root tag.
const SaveOptions kWriter = SaveNoDeclaration | SaveNoEmptyTags;
}

TEST(XmlDom, BuildsAndSavesWithoutDeclarationAndWithoutSelfClosingTags)
{
    Document doc;
    Element nfe = doc.createElement("NFe", kNFeNs);
    doc.setRoot(nfe);
    // Created without a namespace, yet the expected text shows no xmlns="" on it: once placed
    // under NFe, it is written as part of the parent's default namespace.
    Element inf = doc.createElement("infNFe");
    inf.setAttribute("Id", "NFe123");
    inf.setAttribute("versao", "4.00");
    nfe.appendChild(inf);
    Element natOp = doc.createElement("natOp");
    inf.appendChild(natOp);
    inf.appendChild(Element()); // appending nothing is ignored
    // The text includes "]]>" because XML forbids that sequence in plain character data, so its
    // ">" has to come out as "&gt;". Accented letters must stay as characters.
    inf.addChild("xNome").setText(QString::fromUtf8("José & <Cia> ]]> ção"));

    EXPECT_EQ(doc.toXml(kWriter),
              QString::fromUtf8("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                                "<infNFe Id=\"NFe123\" versao=\"4.00\"><natOp></natOp>"
                                "<xNome>José &amp; &lt;Cia&gt; ]]&gt; ção</xNome></infNFe></NFe>"));
    EXPECT_EQ(doc.toXml(SaveNoDeclaration), QString::fromUtf8(
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe123\" versao=\"4.00\">"
        "<natOp/><xNome>José &amp; &lt;Cia&gt; ]]&gt; ção</xNome></infNFe></NFe>"));
    // With only SaveNoEmptyTags the declaration returns, and the root follows it directly with no
    // line break in between.
    EXPECT_TRUE(doc.toXml(SaveNoEmptyTags).startsWith(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns="));
    // UTF-8 bytes, not character references.
    EXPECT_TRUE(doc.toUtf8(kWriter).contains("Jos\xc3\xa9"));
    // Stores the options that toXml() falls back on when called without an argument. The earlier
    // calls passed theirs explicitly and did not depend on this.
    doc.setSaveOptions(kWriter);
    EXPECT_EQ(doc.toXml(), doc.toXml(kWriter));
}

TEST(XmlDom, CDataOnlyWhereAskedAndAlwaysWellFormed)
{
    Document doc;
    Element root = doc.createElement("infNFeSupl");
    doc.setRoot(root);
    Element qr = root.addChild("qrCode");
    // A CDATA section cannot contain "]]>", so the writer must split the value: the first section
    // ends after "100]]", and a second one opens with ">fim<". That gives "100]]" + "]]>" +
    // "<![CDATA[" + ">fim<" + "]]>".
    qr.setCData("https://x?chNFe=1&nVersao=100]]>fim<");
    Element plain = root.addChild("urlChave");
    // setText treats its argument as literal characters, so something that merely looks like a
    // CDATA section is escaped instead of becoming one.
    plain.setText("<![CDATA[typed by someone]]>");

    const QString saved = doc.toXml(kWriter);
    EXPECT_TRUE(saved.contains("<qrCode><![CDATA[https://x?chNFe=1&nVersao=100]]]]><![CDATA[>fim<]]></qrCode>"))
        << saved.toStdString();
    EXPECT_TRUE(saved.contains("<urlChave>&lt;![CDATA[typed by someone]]&gt;</urlChave>"));

    // Read back: the same texts, whatever the storage.
    Document back = Document::parse(saved);
    // text() has to join the two adjacent CDATA sections again, otherwise the value would stop at
    // "100]]".
    EXPECT_EQ(back.root().find("qrCode").text(), "https://x?chNFe=1&nVersao=100]]>fim<");
    EXPECT_EQ(back.root().find("urlChave").text(), "<![CDATA[typed by someone]]>");
}

TEST(XmlDom, ControlCharactersNeverReachTheText)
{
    Document doc;
    Element root = doc.createElement("a");
    doc.setRoot(root);
    // Characters XML 1.0 does not allow are replaced by a space, not removed: 0x08 and 0x01 each
    // become one, while the tab is legal and stays. The result is "x", space, "y", space, tab,
    // "z".
    root.setText(QString("x") + QChar(0x08) + "y" + QChar(0x01) + "\tz");
    root.setAttribute("b", QString("1") + QChar(0x1F));
    EXPECT_EQ(doc.toXml(kWriter), "<a b=\"1 \">x y \tz</a>");
    // Parsing the output again proves the replacement was enough, since a raw control character
    // makes the parser refuse the text.
    EXPECT_NO_THROW(Document::parse(doc.toXml(kWriter)));
}

TEST(XmlDom, ParsesAndFindsByExactAndLocalName)
{
    // The declaration says ISO-8859-1, but the text is already a decoded QString. The declared
    // encoding must therefore be ignored here, or "São Paulo" would be read back garbled.
    Document doc = Document::parse(QString::fromUtf8(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
        "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
        "<NFe><infNFe Id=\"NFe1\"><det nItem=\"1\"/><det nItem=\"2\"/></infNFe></NFe>"
        "<p:protNFe xmlns:p=\"urn:x\"><p:infProt>  <cStat> 100 </cStat>  </p:infProt></p:protNFe>"
        "<obs>  São Paulo  </obs></nfeProc>"));
    Element root = doc.root();
    EXPECT_EQ(root.name(), "nfeProc");
    EXPECT_EQ(root.localName(), "nfeProc");
    EXPECT_EQ(root.namespaceUri(), kNFeNs);
    EXPECT_EQ(root.attribute("versao"), "4.00");
    EXPECT_TRUE(root.hasAttribute("versao"));
    EXPECT_FALSE(root.hasAttribute("Id"));
    // A missing attribute reads as an empty string, so hasAttribute is what tells an absent
    // attribute from an empty one.
    EXPECT_EQ(root.attribute("Id"), "");

    Element inf = root.find("NFe").find("infNFe");
    // ASSERT stops the test here, because the lookups below mean nothing on a null handle.
    ASSERT_FALSE(inf.isNull());
    EXPECT_EQ(inf.findAll("det").size(), 2);
    EXPECT_EQ(inf.findAll("det").at(1).attribute("nItem"), "2");
    EXPECT_TRUE(inf.find("nada").isNull());
    EXPECT_TRUE(inf.find("nada").find("x").isNull()); // null handles are safe

    // find compares the whole name as written, prefix included; findAnyNs and findAllAnyNs compare
    // only the local part, which is why they reach p:protNFe.
    EXPECT_TRUE(root.find("protNFe").isNull()); // exact name is "p:protNFe"
    Element prot = root.find("p:protNFe");
    ASSERT_FALSE(prot.isNull());
    EXPECT_EQ(prot.localName(), "protNFe");
    EXPECT_EQ(prot.prefix(), "p");
    // Two handles obtained by different lookups compare equal when they refer to the same element.
    EXPECT_EQ(root.findAnyNs("protNFe"), prot);
    EXPECT_EQ(root.findAllAnyNs("protNFe").size(), 1);
    // The spaces inside cStat belong to its value: text() returns them and trimmedText() strips
    // them at both ends.
    EXPECT_EQ(prot.findAnyNs("infProt").find("cStat").trimmedText(), "100");
    EXPECT_EQ(prot.findAnyNs("infProt").find("cStat").text(), " 100 ");
    EXPECT_EQ(root.find("obs").text(), QString::fromUtf8("  São Paulo  "));
    EXPECT_EQ(root.children().size(), 3);
    EXPECT_EQ(inf.parent(), root.find("NFe"));
}

TEST(XmlDom, MalformedTextGivesPortugueseErrorAndAnEmptyDocument)
{
    // Each entry breaks a different rule, among them blank input, mismatched or unclosed tags,
    // text without a root, an unquoted attribute, an undefined entity, an undeclared prefix, two
    // roots, a raw control character and a DOCTYPE with an external entity.
    const QStringList bad = {
        "", "   ", "<a><b></a>", "<a>", "texto", "<a x=1/>", "<a>&naoexiste;</a>",
        "<p:a/>", "<a/><b/>", "<a>\x01</a>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
    };
    for (const QString &text : bad) {
        Document doc;
        // Gives the document earlier content, so the isEmpty check below shows that a failed load
        // discards it instead of leaving the old tree in place.
        doc.setRoot(doc.createElement("anterior"));
        try {
            doc.loadFromXml(text);
            // ADD_FAILURE does not leave the test, so the remaining inputs are still tried after
            // one is wrongly accepted.
            ADD_FAILURE() << "aceitou: " << text.toStdString();
        } catch (const XmlError &e) {
            EXPECT_TRUE(e.message().startsWith("XML mal formado: ")) << e.message().toStdString();
        }
        EXPECT_TRUE(doc.isEmpty()) << text.toStdString();
    }
    try {
        // The line break puts the mismatched </c> on the second line, which the message has to
        // report.
        Document::parse("<a>\n<b></c></a>");
        FAIL();
    } catch (const XmlError &e) {
        EXPECT_TRUE(e.message().contains("linha 2")) << e.message().toStdString();
    }
}

TEST(XmlDom, UnattachedElementsAndReloadsDoNotLeakOrDangle)
{
    Document doc;
    // Never attached to the tree, with a child of its own, so only the document can release it.
    // The test has no direct assertion for that; a leak would show under a memory checker.
    Element lost = doc.createElement("perdido", kNFeNs);
    lost.addChild("filho").setText("x");
    Element kept = doc.createElement("raiz");
    doc.setRoot(kept);
    // kept referred to the root being replaced, so the test does not touch that handle again.
    doc.setRoot(doc.createElement("outra")); // the old root is freed
    EXPECT_EQ(doc.toXml(kWriter), "<outra></outra>");
    // Loading twice in a row checks that each load replaces the previous tree: only "y" remains.
    doc.loadFromXml("<x/>");
    doc.loadFromXml("<y/>");
    EXPECT_EQ(doc.root().name(), "y");
    doc.clear();
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_EQ(doc.toXml(kWriter), "");

    // A moved-to document must be fully usable, not just empty, so a new root is created in it
    // next.
    Document moved = std::move(doc);
    EXPECT_TRUE(moved.isEmpty());
    moved.setRoot(moved.createElement("z"));
    // Appending an element to itself would make a cycle in the tree, so it has to throw.
    EXPECT_THROW(moved.root().appendChild(moved.root()), XmlError);
}

TEST(XmlDom, PrefixedAndNamespacedElements)
{
    Document doc;
    Element sig = doc.createElement("Signature", "http://www.w3.org/2000/09/xmldsig#", "ds");
    doc.setRoot(sig);
    // Added by bare name, the child takes the parent's namespace and prefix, so it is found and
    // saved as ds:SignedInfo.
    sig.addChild("SignedInfo");
    // Here the prefix is part of the name passed in and no namespace is given; it is kept as
    // written and saved without a declaration for pre.
    Element plain = doc.createElement("pre:evento");
    sig.appendChild(plain);
    EXPECT_EQ(sig.name(), "ds:Signature");
    EXPECT_EQ(sig.find("ds:SignedInfo").localName(), "SignedInfo");
    EXPECT_EQ(doc.toXml(kWriter),
              "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo></ds:SignedInfo>"
              "<pre:evento></pre:evento></ds:Signature>");
    // Names are checked when set: one may not start with a digit, and an attribute name may not
    // contain a space.
    EXPECT_THROW(doc.createElement("1abc"), XmlError);
    EXPECT_THROW(sig.setAttribute("a b", "x"), XmlError);
}

TEST(XmlDom, CanonicalizesDocumentAndElementWithNamespacesInScope)
{
    // The input holds what canonical form changes: a declaration, comments, attributes out of
    // order, an empty tag and CDATA. In the results the first two vanish, Id comes before versao,
    // <a/> becomes a pair and <q> is written as escaped text.
    Document doc = Document::parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->"
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe1\">"
        "<a/><!-- note --><b>x &amp; y</b><c><![CDATA[<q>]]></c></infNFe>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/></NFe>");
    // Taken alone, infNFe must carry the default namespace declared on its parent NFe. In the
    // whole document below, the same declaration appears only on NFe.
    EXPECT_EQ(QString::fromUtf8(doc.canonicalize(doc.root().find("infNFe"))),
              "<infNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" Id=\"NFe1\" versao=\"4.00\">"
              "<a></a><b>x &amp; y</b><c>&lt;q&gt;</c></infNFe>");
    EXPECT_EQ(QString::fromUtf8(doc.canonicalize()),
              "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\" versao=\"4.00\">"
              "<a></a><b>x &amp; y</b><c>&lt;q&gt;</c></infNFe>"
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"></Signature></NFe>");
}

TEST(XmlDom, SerializesOneElementAndIndents)
{
    Document doc = Document::parse("<r><infEvento Id=\"ID1\"><x>1</x><y/></infEvento></r>");
    EXPECT_EQ(doc.elementToXml(doc.root().find("infEvento"), kWriter),
              "<infEvento Id=\"ID1\"><x>1</x><y></y></infEvento>");
    // Indentation is two spaces per level, elements holding only text stay on one line, and there
    // is no line break at the end. Without SaveNoEmptyTags, y is written as <y/>.
    EXPECT_EQ(doc.toXml(SaveNoDeclaration | SaveIndent),
              "<r>\n  <infEvento Id=\"ID1\">\n    <x>1</x>\n    <y/>\n  </infEvento>\n</r>");
}

// Several documents in one text are found by parsing, so markup inside
// comments or CDATA never splits them; each keeps its exact text.
TEST(XmlDom, SplitsDocumentsOfOneTextByParsing)
{
    // "</NFe>" appears in a comment and in CDATA, where a plain text search would cut wrongly. The
    // second document brings its own declaration after the first has ended, which is accepted here
    // although a single document could not have it.
    const QString texto = QStringLiteral(
        "\xFEFF<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- </NFe> --><NFe xmlns=\"urn:a\"><x a='1'>&amp;<![CDATA[</NFe>]]></x></NFe>\r\n"
        "<!-- fim --><?pi dado?>\n<?xml version=\"1.0\"?>\n<p:nfeProc xmlns:p=\"urn:b\"/>  ");
    const QList<DocumentPart> partes = splitDocuments(texto);
    ASSERT_EQ(partes.size(), 2);
    // A part runs from the root's start tag to its end tag. The byte order mark, declarations,
    // comments and instructions around it are left out, while quotes and references inside stay
    // untouched.
    EXPECT_EQ(partes[0].text, "<NFe xmlns=\"urn:a\"><x a='1'>&amp;<![CDATA[</NFe>]]></x></NFe>");
    EXPECT_EQ(partes[0].localName, "NFe");
    EXPECT_EQ(partes[0].namespaceUri, "urn:a");
    EXPECT_EQ(partes[1].text, "<p:nfeProc xmlns:p=\"urn:b\"/>");
    EXPECT_EQ(partes[1].localName, "nfeProc");

    // One bad stretch refuses the whole text, even when a complete document precedes it, as in
    // "<a/><b>". Empty input also throws instead of giving an empty list.
    for (const char *ruim : {"<a><b></a>", "<a/>texto", "<a/><b>", "", "<!DOCTYPE a><a/>", "<a/><!-- sem fim",
                             "<p:a/>"})
        EXPECT_THROW(splitDocuments(QString::fromUtf8(ruim)), XmlError) << ruim;
}

// A part of a parsed text is taken as it stands in it, whatever comments,
// CDATA or references come before; made to stand alone it gets only the
// namespace declarations its names take from outside it, and nothing else
// of it changes.
TEST(XmlDom, PartOfATextIsTakenAsReceivedWithTheNamespacesItInherits)
{
    const QString nfe = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    // Two "<ev>" strings sit in a comment and in CDATA and must not count as elements. The prefix
    // u is declared but unused, so it must not turn up in a standalone text.
    const QString resposta = QStringLiteral(
        "<?xml version=\"1.0\"?><!-- <ev>falso</ev> --><r xmlns=\"%1\" xmlns:n=\"%1\" xmlns:xsi=\"urn:xsi\" "
        "xmlns:u=\"urn:nao-usado\"><x><![CDATA[<ev>]]></x>"
        "<ev  versao='1.00'>Jos&#233; &amp; <i Id=\"A\">1</i><!-- c --></ev>"
        "<ev versao=\"1.00\" xmlns=\"%1\"><i>2</i></ev>"
        "<n:ev><n:i xsi:type=\"t\">3</n:i></n:ev>"
        "<o xmlns=\"\"><ev>4</ev></o>"
        "<w xmlns=\"urn:outro\"><ev xmlns:q=\"urn:q\"><q:i/></ev></w></r>")
                                 .arg(nfe);
    const SourceDocument d = SourceDocument::parse(resposta);
    QList<Element> partes;
    // A std::function, because the lambda calls itself through the captured name. It visits
    // parents before children, so partes comes out in document order, which the table below relies
    // on.
    const std::function<void(const Element &)> junta = [&](const Element &e) {
        if (e.localName() == QLatin1String("ev"))
            partes << e;
        for (const Element &f : e.children())
            junta(f);
    };
    junta(d.root());
    // The loop below indexes partes from 0 to 4, so a different count has to end the test here.
    ASSERT_EQ(partes.size(), 5);
    // One row per ev, in document order: recebido is sourceText, sozinho is standaloneText, and
    // noEnvelope is standaloneText given a default namespace already in force. In the first row
    // xmlns goes right after the name and both original spaces survive; with nfe already in force
    // it is not added. The row without a namespace works the other way: it needs xmlns="" only
    // inside the envelope.
    const struct {
        const char *caso;
        QString recebido;
        QString sozinho;
        QString noEnvelope; // where the default namespace is the NF-e's
    } casos[] = {
        {"herda o namespace padrão", "<ev  versao='1.00'>Jos&#233; &amp; <i Id=\"A\">1</i><!-- c --></ev>",
         QStringLiteral("<ev xmlns=\"%1\"  versao='1.00'>Jos&#233; &amp; <i Id=\"A\">1</i><!-- c --></ev>").arg(nfe),
         "<ev  versao='1.00'>Jos&#233; &amp; <i Id=\"A\">1</i><!-- c --></ev>"},
        {"declara o seu", QStringLiteral("<ev versao=\"1.00\" xmlns=\"%1\"><i>2</i></ev>").arg(nfe),
         QStringLiteral("<ev versao=\"1.00\" xmlns=\"%1\"><i>2</i></ev>").arg(nfe),
         QStringLiteral("<ev versao=\"1.00\" xmlns=\"%1\"><i>2</i></ev>").arg(nfe)},
        {"prefixos herdados, do elemento e do atributo", "<n:ev><n:i xsi:type=\"t\">3</n:i></n:ev>",
         QStringLiteral("<n:ev xmlns:n=\"%1\" xmlns:xsi=\"urn:xsi\"><n:i xsi:type=\"t\">3</n:i></n:ev>").arg(nfe),
         QStringLiteral("<n:ev xmlns:n=\"%1\" xmlns:xsi=\"urn:xsi\"><n:i xsi:type=\"t\">3</n:i></n:ev>").arg(nfe)},
        {"sem namespace", "<ev>4</ev>", "<ev>4</ev>", "<ev xmlns=\"\">4</ev>"},
        {"outro namespace padrão", "<ev xmlns:q=\"urn:q\"><q:i/></ev>",
         "<ev xmlns=\"urn:outro\" xmlns:q=\"urn:q\"><q:i/></ev>", "<ev xmlns=\"urn:outro\" xmlns:q=\"urn:q\"><q:i/></ev>"},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(casos[i].caso);
        EXPECT_EQ(d.sourceText(partes[i]), casos[i].recebido);
        EXPECT_EQ(d.standaloneText(partes[i]), casos[i].sozinho);
        EXPECT_EQ(d.standaloneText(partes[i], nfe), casos[i].noEnvelope);
        // Standing alone it is the element it was in the answer.
        const Document so = Document::parse(d.standaloneText(partes[i]));
        EXPECT_EQ(so.root().namespaceUri(), partes[i].namespaceUri());
    }
    // The whole answer is its own text, declaration aside.
    EXPECT_EQ(d.sourceText(d.root()), resposta.mid(resposta.indexOf(QLatin1String("<r "))));

    // Only elements of that text.
    const Document outro = Document::parse(QStringLiteral("<ev/>"));
    // The same name and content are not enough: the element must come from the text d parsed. A
    // null element is refused as well.
    EXPECT_THROW(d.sourceText(outro.root()), XmlError);
    EXPECT_THROW(d.standaloneText(Element()), XmlError);
    EXPECT_THROW(SourceDocument::parse(QStringLiteral("<a><b></a>")), XmlError);
    EXPECT_THROW(SourceDocument::parse(QStringLiteral("<!DOCTYPE a><a/>")), XmlError);
}

// Whatever a well-formed text holds between its tags (comments, CDATA,
// references, instructions, declarations of other prefixes, line breaks),
// every element of it is found as it stands in the text and stands alone as
// the same element; a text that is not well formed is refused. Mutations of
// an answer with a fixed seed, so a failure repeats.
TEST(XmlDom, EveryElementOfAnyWellFormedTextIsTakenAsItStands)
{
    const QString base = QStringLiteral(
        "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cStat>101</cStat>"
        "<protNFe versao=\"4.00\"><infProt Id=\"ID1\"><chNFe>1</chNFe><xMotivo>Autorizado</xMotivo></infProt></protNFe>"
        "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID2\"><xJust>a &gt; b</xJust></infEvento>"
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>QQ==</SignatureValue></Signature>"
        "</evento><retEvento versao=\"1.00\"><infEvento><cStat>135</cStat></infEvento></retEvento></procEventoNFe>"
        "</retConsSitNFe>");
    // Most of these keep the text well formed inside the root, while a lone "<" usually breaks it.
    // Position matters too: "&amp;" after the root's end tag is text outside the root and gets
    // refused.
    const QStringList enxertos{QStringLiteral(" "), QStringLiteral("\r\n"), QStringLiteral("<!-- <a> -->"),
                               QStringLiteral("<![CDATA[</procEventoNFe><x>]]>"), QStringLiteral("&amp;"),
                               QStringLiteral("&#233;"), QStringLiteral("<?pi <b>?>"),
                               QStringLiteral("<p:q xmlns:p='urn:q' a='>'/>"), QStringLiteral("<n:z xmlns:n=\"urn:n\">t</n:z>"),
                               QStringLiteral("ção"), QStringLiteral("<"), QStringLiteral("</x>")};
    QRandomGenerator gerador(86);
    int lidos = 0, recusados = 0;
    for (int i = 0; i < 400; ++i) {
        QString texto = base;
        // One to four mutations, since bounded(4) yields 0 to 3. Positions are collected again
        // each time because the previous mutation shifted them.
        for (int m = 0, n = 1 + int(gerador.bounded(4)); m < n; ++m) {
            // Between two tags, or one character dropped.
            QList<qsizetype> lugares;
            // Every ">" counts, including those inside grafts already inserted, so a later graft
            // can land within a comment, CDATA or attribute value. The last position may equal the
            // text's length, which makes the insert an append.
            for (qsizetype p = texto.indexOf(u'>'); p >= 0; p = texto.indexOf(u'>', p + 1))
                lugares << p + 1;
            const qsizetype lugar = lugares[int(gerador.bounded(int(lugares.size())))];
            // About one mutation in five drops a character from anywhere in the text, tags
            // included; otherwise a graft goes in at lugar.
            if (gerador.bounded(5) == 0)
                texto.remove(int(gerador.bounded(int(texto.size()))), 1);
            else
                texto.insert(lugar, enxertos[int(gerador.bounded(int(enxertos.size())))]);
        }
        SourceDocument d;
        try {
            d = SourceDocument::parse(texto);
        } catch (const XmlError &) {
            // Refusal is a legitimate outcome for a mutated text, so it is only counted.
            ++recusados;
            continue;
        }
        ++lidos;
        // Walks the tree with an explicit stack; the visiting order does not matter, as each
        // element is checked on its own.
        QList<Element> pilha{d.root()};
        while (!pilha.isEmpty()) {
            const Element e = pilha.takeLast();
            pilha << e.children();
            // The text was accepted, so an XmlError for one of its elements is a failure, unlike
            // the one caught around the parse.
            try {
                const QString recebido = d.sourceText(e);
                EXPECT_TRUE(texto.contains(recebido)) << texto.toStdString();
                const QString sozinho = d.standaloneText(e);
                EXPECT_EQ(Document::parse(sozinho).root().namespaceUri(), e.namespaceUri());
            } catch (const XmlError &erro) {
                ADD_FAILURE() << erro.message().toStdString() << " em " << texto.toStdString();
            }
        }
    }
    // Keeps the test from passing without testing much: of the 400 texts, at least 101 must be
    // read and at least 11 refused.
    EXPECT_GT(lidos, 100);
    EXPECT_GT(recusados, 10);
}

// A field far larger than any fiscal field (text, CDATA, attribute value,
// comment) is refused before the parse, naming it and where it starts; one
// just under the limit is read.
TEST(XmlDom, FieldsBeyondAnyFiscalSizeAreRefusedNamingThem)
{
    // Counted in characters per field: 4 * 1024 * 1024 = 4194304. One more is refused.
    const qsizetype limite = 4 * 1024 * 1024;
    const QString grande(limite + 1, QLatin1Char('A'));
    const QString fim = QStringLiteral(" tem mais de 4 MB; nenhum campo de um documento fiscal chega a esse tamanho");
    // Each row gives the exact message. Columns count from 1 and point at the first character of
    // the text or attribute value, or at the "<" of a comment or tag: in "<a><qrCode>x" the tags
    // fill columns 1 to 11, so the text starts at 12. Text and CDATA side by side count as one
    // field, a long element name is cut to 40 characters, and the line break after <a/> counts
    // towards the limit, hence limite spaces there and not one more.
    const struct {
        const char *caso;
        QString xml;
        QString motivo;
    } casos[] = {
        {"texto", QStringLiteral("<NFe>\n<emit><xNome>%1</xNome></emit></NFe>").arg(grande),
         QStringLiteral("XML mal formado: o texto do elemento xNome (linha 2, coluna 14)") + fim},
        {"texto com CDATA", QStringLiteral("<a><qrCode>x<![CDATA[%1]]></qrCode></a>").arg(grande),
         QStringLiteral("XML mal formado: o texto do elemento qrCode (linha 1, coluna 12)") + fim},
        {"atributo", QStringLiteral("<a><infNFe versao=\"4.00\" Id = '%1'/></a>").arg(grande),
         QStringLiteral("XML mal formado: o atributo Id do elemento infNFe (linha 1, coluna 32)") + fim},
        {"comentário", QStringLiteral("<a><!--%1--></a>").arg(grande),
         QStringLiteral("XML mal formado: um comentário (linha 1, coluna 4)") + fim},
        {"marca", QStringLiteral("<a><x%1/></a>").arg(grande),
         QStringLiteral("XML mal formado: a marca do elemento x%1 (linha 1, coluna 4)").arg(grande.left(39)) + fim},
        // Text after an element ended is its parent's, after it, or
        // outside the document.
        {"brancos depois de um elemento",
         QStringLiteral("<retConsSitNFe><chNFe>1</chNFe>%1</retConsSitNFe>").arg(QString(limite + 1, QLatin1Char(' '))),
         QStringLiteral("XML mal formado: o texto depois de </chNFe>, dentro do elemento retConsSitNFe (linha 1, coluna 32)")
             + fim},
        {"texto depois de um elemento vazio", QStringLiteral("<a><nfe:b xmlns:nfe='urn:x'/>%1</a>").arg(grande),
         QStringLiteral("XML mal formado: o texto depois de <nfe:b/>, dentro do elemento a (linha 1, coluna 30)") + fim},
        {"brancos depois da raiz", QStringLiteral("<a/>\n%1").arg(QString(limite, QLatin1Char(' '))),
         QStringLiteral("XML mal formado: o texto depois de <a/>, fora do elemento raiz (linha 1, coluna 5)") + fim},
        {"brancos antes da raiz", QStringLiteral("%1<a/>").arg(QString(limite + 1, QLatin1Char('\t'))),
         QStringLiteral("XML mal formado: o texto antes do primeiro elemento (linha 1, coluna 1)") + fim},
    };
    for (const auto &c : casos) {
        // Mode 0 goes through Document::parse and mode 1 through splitDocuments; both must refuse
        // with the same message.
        for (int modo = 0; modo < 2; ++modo) {
            try {
                if (modo == 0)
                    Document::parse(c.xml);
                else
                    splitDocuments(c.xml);
                ADD_FAILURE() << c.caso << " " << modo << ": lido";
            } catch (const XmlError &e) {
                EXPECT_EQ(e.message().toStdString(), c.motivo.toStdString()) << c.caso << " " << modo;
            }
        }
    }
    const QString justo(limite, QLatin1Char('A'));
    // Three fields of exactly the limit are read in one document, so the limit applies to each
    // field and not to the total size.
    const Document d = Document::parse(QStringLiteral("<a b='%1'><c>%1</c><d><![CDATA[%1]]></d></a>").arg(justo));
    EXPECT_EQ(d.root().find(QStringLiteral("c")).text().size(), limite);
    EXPECT_EQ(splitDocuments(QStringLiteral("<a>%1</a>").arg(justo)).size(), 1);
}

// A file's bytes are read by the encoding it declares; a file declared UTF-8
// that holds Windows-1252 bytes is refused, never read with replacement
// characters.
TEST(XmlDom, DecodesBytesByTheDeclaredEncoding)
{
    // Without a declaration the bytes are read as UTF-8, and the leading byte order mark is not
    // part of the result.
    EXPECT_EQ(decodeXmlBytes("\xEF\xBB\xBF<a>JO\xC3\x83O</a>"), QStringLiteral("<a>JOÃO</a>"));
    // 0x80 is the euro sign in Windows-1252, which tells that table apart from plain Latin-1. The
    // declaration stays in the text unchanged.
    EXPECT_EQ(decodeXmlBytes("<?xml version='1.0' encoding='windows-1252'?><a>JO\xC3O \x80</a>"),
              QStringLiteral("<?xml version='1.0' encoding='windows-1252'?><a>JOÃO €</a>"));
    // Only the last six characters are compared, enough to cover the decoded letter and the end
    // tag.
    EXPECT_EQ(decodeXmlBytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE7</a>").right(6), QStringLiteral("<a>ç</a>").right(6));
    try {
        // 0xC3 opens a two-byte UTF-8 sequence, but "O" cannot continue it. The position counts
        // from 0: the declaration takes 38 bytes, "<a>" 3 and "JO" 2, which gives 43.
        decodeXmlBytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>JO\xC3O</a>");
        ADD_FAILURE();
    } catch (const XmlError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("byte 0xC3 na posição 43"))) << e.message().toStdString();
    }
    // Undeclared, so read as UTF-8, and each is invalid in its own way: a lead byte with nothing
    // following, an encoded surrogate, an overlong form and a sequence cut short.
    for (const char *ruim : {"<a>\xE7</a>", "<a>\xED\xA0\x80</a>", "<a>\xC0\xAF</a>", "<a>\xE2\x82</a>"})
        EXPECT_THROW(decodeXmlBytes(QByteArray(ruim)), XmlError) << ruim;
    // An encoding the decoder does not support is an error, with no fallback to UTF-8.
    EXPECT_THROW(decodeXmlBytes("<?xml version=\"1.0\" encoding=\"EBCDIC\"?><a/>"), XmlError);
}
