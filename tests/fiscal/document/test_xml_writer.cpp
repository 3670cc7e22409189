/*
 * Checks, through a minimal concrete writer, how TVUZoXmlWriter turns typed values into XML
 * elements and which alert lines it collects on the way. The table tests build a new writer for
 * each row, because alerts pile up in ListaDeAlertas, and compare both the saved element and the
 * whole alert list. Elsewhere one writer is reused, so option changes and alert counts carry over
 * and the order of statements matters. FiltrarTextoXML is also called directly, with an options
 * object that belongs to no writer.
 */
#include "fiscal/document/Signature.h"
#include "fiscal/document/XmlWriterBase.h"

#include <gtest/gtest.h>

namespace {

// The least needed to instantiate the writer. GerarXml only returns false because the tests call
// the tag operations directly and never generate a whole document.
class WriterTeste : public TVUZoXmlWriter {
public:
    bool GerarXml() override { return false; }

protected:
    std::unique_ptr<TVUZoXmlWriterOptions> CriarOpcoes() const override
    {
        return std::make_unique<TVUZoXmlWriterOptions>();
    }
};

// The element as saved by the writer ("" for no element).
QString salvo(WriterTeste &w, const xml::Element &e)
{
    // A null element means the writer chose to emit nothing. That differs from an element with
    // empty text, which saves as "<x></x>", so the expected strings can tell the two apart.
    if (e.isNull())
        return {};
    // SaveNoEmptyTags writes an empty element as a start and an end tag; without it the expected
    // "<x></x>" would come out as "<x/>".
    return w.Document().elementToXml(e, xml::SaveNoDeclaration | xml::SaveNoEmptyTags);
}

using T = TVUZoTipoCampo;

struct Caso {
    const char *nome;
    T tipo;
    // Size limits, then occurrence: 1 keeps the element even when empty, 0 drops it when empty,
    // and -1 drops it even with a value, as the "abc" row shows. For an integer the minimum also
    // pads: 5 with min 2 gives "05".
    int16_t min, max, ocorr;
    TVUZoValor valor;
    const char *xml;    // "" = no element
    const char *alerta; // "" = no alert; else the whole line for ID "B02", TAG "x", description "D"
};

} // namespace

TEST(XmlWriterBase, AdicionarTagFormatsChecksAndAlerts)
{
    // The one-digit hour and second make missing zero padding show up in the time formats.
    const QDateTime quando(QDate(2026, 12, 12), QTime(4, 26, 7));
    // Some rows rest on arithmetic. A decimal's size is taken before zeros are appended: 1.5
    // counts 3 and passes max 3 though written "1.50", while 10.5 counts 4 and alerts.
    // Currency::fromRaw takes ten-thousandths, so 12350 is 1.2350 and rounds to 1.24. 46368.0 is a
    // count of days from 1899-12-30, which lands on 2026-12-12; that same base date counts as
    // empty even with an hour set. A false bool is a value, so it is written even when optional.
    const std::vector<Caso> casos = {
        {"str vazio obrigatório", T::tcStr, 1, 60, 1, QString(), "<x></x>", "TAG:%TAGNIVEL% ID:B02/x(D) - Nenhum valor informado."},
        {"str vazio opcional", T::tcStr, 1, 60, 0, QString(), "", ""},
        {"str negativo", T::tcStr, 1, 60, -1, "abc", "", ""},
        {"str maior", T::tcStr, 0, 2, 1, "ABC", "<x>ABC</x>", "TAG:%TAGNIVEL% ID:B02/x(D) - Tamanho maior que o máximo permitido [ABC]."},
        {"str 1 char abaixo do mínimo", T::tcStr, 3, 9, 1, "A", "<x>A</x>", ""},
        {"str 2 chars abaixo do mínimo", T::tcStr, 3, 9, 1, "AB", "<x>AB</x>", "TAG:%TAGNIVEL% ID:B02/x(D) - Tamanho menor que o mínimo permitido [AB]."},
        {"str escapa", T::tcStr, 0, 60, 1, "A & B <C> ]]>", "<x>A &amp; B &lt;C&gt; ]]&gt;</x>", ""},
        {"str CDATA digitado é texto", T::tcStr, 0, 60, 1, "<![CDATA[x]]>", "<x>&lt;![CDATA[x]]&gt;</x>", ""},
        {"int pad", T::tcInt, 2, 9, 1, 5, "<x>05</x>", ""},
        {"int texto", T::tcInt, 1, 9, 1, "abc", "<x>0</x>", ""},
        {"int zero opcional", T::tcInt, 1, 9, 0, 0, "", ""},
        {"int64", T::tcInt64, 1, 20, 1, int64_t(12345678901234), "<x>12345678901234</x>", ""},
        {"de2 zero opcional", T::tcDe2, 1, 15, 0, 0.0, "", ""},
        {"de2 zero obrigatório", T::tcDe2, 1, 15, 1, 0.0, "<x>0.00</x>", ""},
        {"de2 1.5 max 3", T::tcDe2, 1, 3, 1, 1.5, "<x>1.50</x>", ""},
        {"de2 10.5 max 3", T::tcDe2, 1, 3, 1, 10.5, "<x>10.50</x>", "TAG:%TAGNIVEL% ID:B02/x(D) - Tamanho maior que o máximo permitido [10.5]."},
        {"de2 milhar", T::tcDe2, 1, 15, 1, 1234.5, "<x>1234.50</x>", ""},
        {"de2 currency half up", T::tcDe2, 1, 15, 1, Currency::fromRaw(12350), "<x>1.24</x>", ""},
        {"de2 double 2.675", T::tcDe2, 1, 15, 1, 2.675, "<x>2.68</x>", ""},
        {"de4 currency", T::tcDe4, 1, 15, 1, Currency::fromRaw(-15), "<x>-0.0015</x>", ""},
        {"de10", T::tcDe10, 1, 21, 1, 0.1234567891, "<x>0.1234567891</x>", ""},
        {"de2 texto não número", T::tcDe2, 1, 15, 1, "abc", "<x>0.00</x>", ""},
        {"dat", T::tcDat, 10, 10, 1, quando, "<x>2026-12-12</x>", ""},
        {"dat zero", T::tcDat, 10, 10, 1, QDateTime(), "<x></x>", "TAG:%TAGNIVEL% ID:B02/x(D) - Nenhum valor informado."},
        {"dat zero opcional", T::tcDat, 10, 10, 0, QDate(), "", ""},
        {"dat TDateTime", T::tcDat, 10, 10, 1, 46368.0, "<x>2026-12-12</x>", ""},
        {"dathor", T::tcDatHor, 19, 19, 1, quando, "<x>2026-12-12T04:26:07</x>", ""},
        {"dathor zero com hora", T::tcDatHor, 19, 19, 0, QDateTime(QDate(1899, 12, 30), QTime(5, 0)), "", ""},
        {"datcfe", T::tcDatCFe, 8, 8, 1, quando, "<x>20261212</x>", ""},
        {"datvcto", T::tcDatVcto, 10, 10, 1, quando, "<x>12/12/2026</x>", ""},
        {"hor", T::tcHor, 8, 8, 1, quando, "<x>04:26:07</x>", ""},
        {"hor zero opcional", T::tcHor, 8, 8, 0, QTime(0, 0), "", ""},
        {"horcfe", T::tcHorCFe, 6, 6, 1, QTime(23, 5, 9), "<x>230509</x>", ""},
        {"bool", T::tcBool, 4, 5, 0, false, "<x>false</x>", ""},
        {"numstr", T::tcNumStr, 3, 3, 1, " 7 ", "<x>007</x>", ""},
        {"strorig", T::tcStrOrig, 0, 9, 1, " a ", "<x>a</x>", ""}, // the filter trims element text
        {"esp inválido", T::tcEsp, 0, 9, 1, "12a", "<x>12a</x>", "TAG:%TAGNIVEL% ID:B02/x(D) - Conteúdo inválido."},
    };
    for (const Caso &c : casos) {
        // Made inside the loop so that an alert from one row cannot reach the next row's
        // comparison.
        WriterTeste w;
        // The blanks around the ID and the tag are deliberate: the expected element and alert hold
        // both trimmed.
        const xml::Element e = w.AdicionarTag(c.tipo, " B02 ", " x ", c.min, c.max, c.ocorr, c.valor, "D");
        EXPECT_EQ(salvo(w, e), QString::fromUtf8(c.xml)) << c.nome;
        // No expected alert becomes an empty list, not a list with one empty line, so the
        // comparison also fails on an alert that should not be there.
        const QStringList esperado = QString::fromUtf8(c.alerta).isEmpty() ? QStringList() : QStringList{QString::fromUtf8(c.alerta)};
        EXPECT_EQ(w.ListaDeAlertas, esperado) << c.nome;
    }
}

TEST(XmlWriterBase, SpecExamplesAndOptions)
{
    WriterTeste w;
    // The empty required natOp: start and end tag, and the exact alert line.
    const xml::Element natOp = w.AdicionarTag(T::tcStr, "B02", "natOp", 1, 60, 1, QString());
    // XmlTexto takes no element, so the tag has to be made the document's root before there is
    // something for it to write.
    w.Document().setRoot(natOp);
    EXPECT_EQ(w.XmlTexto(), "<natOp></natOp>");
    EXPECT_EQ(w.ListaDeAlertas, QStringList{"TAG:%TAGNIVEL% ID:B02/natOp() - Nenhum valor informado."});

    // Emptied so that the counts below start from zero; from here on they add up across the steps.
    w.ListaDeAlertas.clear();
    // With this option zero decimals go away but others keep both places: 12.0 gives "12", 12.5
    // gives "12.50". The size checked is then that of the written text, unlike the 10.5 row of the
    // table above.
    w.Opcoes().SuprimirDecimais = true;
    EXPECT_EQ(salvo(w, w.AdicionarTag(T::tcDe2, "X", "v", 1, 4, 1, 12.0)), "<v>12</v>");
    EXPECT_EQ(salvo(w, w.AdicionarTag(T::tcDe2, "X", "v", 1, 4, 1, 12.5)), "<v>12.50</v>"); // 5 > 4: alert
    EXPECT_EQ(w.ListaDeAlertas.size(), 1);
    w.Opcoes().SuprimirDecimais = false;

    w.Opcoes().DecimalChar = QLatin1Char(',');
    EXPECT_EQ(salvo(w, w.AdicionarTag(T::tcDe2, "X", "v", 1, 15, 1, 3.5)), "<v>3,50</v>");
    w.Opcoes().DecimalChar = QLatin1Char('.');

    // Validating only, the element is withheld but the checks still run: "abc" exceeds max 2 and
    // adds the second alert. The total of 2 also shows that the decimal comma step raised none.
    w.Opcoes().SomenteValidar = true;
    EXPECT_TRUE(w.AdicionarTag(T::tcStr, "X", "v", 1, 2, 1, "abc").isNull());
    EXPECT_EQ(w.ListaDeAlertas.size(), 2);
    w.Opcoes().SomenteValidar = false;

    // The attribute arrives as one "name = value" string; it is split at the equals sign and the
    // blanks around both halves are dropped.
    const xml::Element comAttr = w.AdicionarTag(T::tcStr, "Z", "obsCont", 1, 60, 1, "texto", "", true, " xCampo = CAMPO ");
    EXPECT_EQ(salvo(w, comAttr), "<obsCont xCampo=\"CAMPO\">texto</obsCont>");

    // %TAGNIVEL% stays in the line unreplaced, while the other four marks are filled in.
    w.Opcoes().FormatoAlerta = "%ID%|%TAG%|%DESCRICAO%|%MSG%|%TAGNIVEL%";
    w.AdicionarAlerta("C02", "CNPJ", "  CNPJ(MF) ", "Conteúdo inválido");
    // A message of blanks adds no line, which is why last() below still finds the alert of the
    // call before.
    w.AdicionarAlerta("C02", "CNPJ", "x", "   ");
    EXPECT_EQ(w.ListaDeAlertas.last(), QString::fromUtf8("C02|CNPJ|CNPJ(MF)|Conteúdo inválido|%TAGNIVEL%"));

    w.PrefixoPadrao = "p";
    EXPECT_EQ(w.CriarElemento("evento").name(), "p:evento");
}

// Accents typed as a letter followed by a combining mark, and the invisible
// marks text pasted from elsewhere carries, leave no "?" behind.
TEST(XmlWriterBase, AccentFilterDropsCombiningAndInvisibleMarks)
{
    TVUZoXmlWriterOptions o;
    // Builds text from UTF-16 escapes, which keeps combining and invisible characters readable in
    // the source.
    const auto u = [](const char16_t *t) { return QString::fromUtf16(t); };
    // Three outcomes are told apart. Combining marks and zero-width characters vanish, joining
    // what they separated; line separators and wide spaces become blanks, and two in a row
    // collapse into one; a letter with no Latin base gives one "?" each.
    const struct {
        const char *caso;
        QString entrada;
        QString saida;
    } casos[] = {
        {"agudo combinado", u(u"Cafe\u0301"), QStringLiteral("Cafe")},
        {"til e cedilha combinados", u(u"Pa\u0303o de ac\u0327u\u0301car"), QStringLiteral("Pao de acucar")},
        {"dois acentos na mesma letra", u(u"o\u0302\u0323"), QStringLiteral("o")},
        {"letra composta fora do 1252", u(u"\u0101\u0113\u012B\u014D\u016B \u0160\u017D"), QStringLiteral("aeiou SZ")},
        {"marca da direita para a esquerda", u(u"ARROZ\u200F 5KG"), QStringLiteral("ARROZ 5KG")},
        {"marca de ordem de bytes", u(u"\uFEFFFEIJAO"), QStringLiteral("FEIJAO")},
        {"espaco de largura zero", u(u"CA\u200BFE"), QStringLiteral("CAFE")},
        {"junção de largura zero", u(u"PA\u200D\u200CO"), QStringLiteral("PAO")},
        {"hifen discreto", u(u"GUARA\u00ADNA"), QStringLiteral("GUARANA")},
        {"letras sem forma latina", u(u"\u4E2D\u6587 \u03A9"), QStringLiteral("?? ?")},
        {"separador de linha", u(u"ARROZ\u2028TIPO 1"), QStringLiteral("ARROZ TIPO 1")},
        {"separador de paragrafo", u(u"FEIJAO\u2029PRETO"), QStringLiteral("FEIJAO PRETO")},
        {"espacos largos", u(u"CAFE\u2003\u2009FORTE"), QStringLiteral("CAFE FORTE")},
    };
    for (const auto &c : casos)
        EXPECT_EQ(FiltrarTextoXML(c.entrada, o), c.saida) << c.caso;
    // Without the filter the accents stay as typed.
    o.RetirarAcentos = false;
    EXPECT_EQ(FiltrarTextoXML(u(u"Cafe\u0301"), o), u(u"Cafe\u0301"));
    // Separators are blanks either way: outside Latin-1 no schema takes them.
    EXPECT_EQ(FiltrarTextoXML(u(u"Caf\u00E9\u2028com\u2029leite"), o), u(u"Caf\u00E9 com leite"));
}

TEST(XmlWriterBase, TextFilter)
{
    TVUZoXmlWriterOptions o;
    // CR LF counts as one break and a lone CR as another, each giving a single ";", while runs of
    // blanks shrink to one and the ends are trimmed.
    EXPECT_EQ(FiltrarTextoXML(QString::fromUtf8("  Açúcar   e  Café\r\nlinha 2\rlinha3  "), o),
              "Acucar e Cafe;linha 2;linha3");
    // "€" is in Windows-1252 (0x80) but not printable ASCII; "ā" is not in
    // it but is an "a" with a mark.
    EXPECT_EQ(FiltrarTextoXML(QString::fromUtf8("ÀÉÎÕÜÇÑ×Øß÷þÿ€ā"), o), "AEIOUCNx0B/by a");
    // Controls become blanks, whatever the options; backspace and tab too.
    EXPECT_EQ(FiltrarTextoXML(QString("a") + QChar(8) + "b" + QChar(1) + "c\td", o), "a b c d");
    // Plain ASCII: unchanged when clean, else filtered as any other text.
    const std::pair<const char *, const char *> ascii[] = {
        {"", ""}, {"7891234567895", "7891234567895"}, {"COCA-COLA 2L & <GELADA>", "COCA-COLA 2L & <GELADA>"},
        {" ARROZ", "ARROZ"}, {"ARROZ ", "ARROZ"}, {"ARROZ  5KG", "ARROZ 5KG"}, {"   ", ""},
        {"a\r\nb", "a;b"}, {"~}{|", "~}{|"},
    };
    for (const auto &[entrada, saida] : ascii)
        EXPECT_EQ(FiltrarTextoXML(QString::fromLatin1(entrada), o), QString::fromLatin1(saida)) << entrada;
    o.RetirarAcentos = false;
    o.RetirarEspacos = false;
    // With collapsing off, each control character keeps its own blank: backspace, escape and two
    // typed spaces make four.
    EXPECT_EQ(FiltrarTextoXML(QString::fromUtf8("São") + QChar(8) + QChar(0x1B) + "  x", o), QString::fromUtf8("São    x"));
    o.QuebraLinha = "\n";
    EXPECT_EQ(FiltrarTextoXML("a\r\nb", o), "a\nb");
    // A filtered element text stays well formed.
    WriterTeste w;
    // This writer has its own options, so the changes made to o do not apply. The control
    // character turns into a blank and merges with the space before it.
    const xml::Element e = w.AdicionarTag(T::tcStr, "X", "xProd", 1, 120, 1, QString("P&D ") + QChar(2) + "<1>");
    EXPECT_EQ(salvo(w, e), "<xProd>P&amp;D &lt;1&gt;</xProd>");
}

TEST(XmlWriterBase, CDataOnlyThroughItsOwnOperation)
{
    WriterTeste w;
    // The "]]>" inside the value would end a CDATA section early, so it cannot be written as it
    // stands.
    const QString qr = "https://sefaz/qrcode?chNFe=123&nVersao=100&cDest=]]>x";
    const xml::Element e = w.AdicionarTagCDATA("ZX02", "qrCode", 60, 1000, 1, qr, "QR");
    const QString texto = salvo(w, e);
    EXPECT_TRUE(texto.startsWith("<qrCode><![CDATA[https://sefaz/qrcode?chNFe=123&nVersao=100")) << texto.toStdString();
    // Parsing back and comparing the text proves the value survives, without fixing how the writer
    // breaks up the "]]>".
    EXPECT_EQ(xml::Document::parse(texto).root().text(), qr);
    EXPECT_TRUE(w.ListaDeAlertas.isEmpty()); // 52 chars + 12 markers >= 60

    // The size includes the 12 characters of the CDATA markers: 3 + 12 = 15, still under 60, and
    // the alert quotes the text with its markers.
    const xml::Element curto = w.AdicionarTagCDATA("ZX02", "qrCode", 60, 1000, 1, "abc", "QR");
    EXPECT_EQ(salvo(w, curto), "<qrCode><![CDATA[abc]]></qrCode>");
    EXPECT_EQ(w.ListaDeAlertas, QStringList{"TAG:%TAGNIVEL% ID:ZX02/qrCode(QR) - Tamanho menor que o mínimo permitido [<![CDATA[abc]]>]."});
}

TEST(XmlWriterBase, CNPJCPF)
{
    struct C {
        const char *numero;
        bool obrigatorio, zeros;
        const char *xml;
        // Compared as a list, so the order of the alerts counts too.
        QStringList alertas;
    };
    const QString invCNPJ = QString::fromUtf8("TAG:%TAGNIVEL% ID:C02/CNPJ(CNPJ) - Conteúdo inválido.");
    const QString invCPF = QString::fromUtf8("TAG:%TAGNIVEL% ID:C03/CPF(CPF) - Conteúdo inválido.");
    const QString invPar = QString::fromUtf8("TAG:%TAGNIVEL% ID:C02-C03/CNPJ-CPF(CNPJ/CPF) - Conteúdo inválido.");
    // The digits left after punctuation choose the tag: 9 or 11 give a CPF, 13 or 14 a CNPJ, and
    // an empty required number a CNPJ of zeros. Padding fills up to 11 or 14, so "1444777-35"
    // becomes "00144477735". A number that fails its check digits is still written, with an alert.
    // Unpadded, 13 characters raise two alerts, the tag's own and then the pair's.
    const std::vector<C> casos = {
        {"111.444.777-35", true, true, "<CPF>11144477735</CPF>", {}},
        {"111.444.777-36", true, true, "<CPF>11144477736</CPF>", {invCPF}},
        {"1444777-35", true, true, "<CPF>00144477735</CPF>", {invCPF}},
        {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", {}},
        {"12.ABC.345/01DE-35", true, true, "<CNPJ>12ABC34501DE35</CNPJ>", {}},
        {"", true, true, "<CNPJ>00000000000000</CNPJ>", {invCNPJ}},
        {"", false, true, "", {}},
        {"1122233300018", true, false, "<CNPJ>1122233300018</CNPJ>", {invCNPJ, invPar}},
    };
    for (const C &c : casos) {
        WriterTeste w;
        const xml::Element e = w.AdicionarTagCNPJCPF("C02", "C03", c.numero, c.obrigatorio, c.zeros);
        EXPECT_EQ(salvo(w, e), c.xml) << c.numero;
        EXPECT_EQ(w.ListaDeAlertas, c.alertas) << c.numero;
    }

    WriterTeste w;
    EXPECT_EQ(salvo(w, w.AdicionarTagCNPJ("C02", "11.222.333/0001-81")), "<CNPJ>11222333000181</CNPJ>");
    EXPECT_TRUE(w.ListaDeAlertas.isEmpty());
    // Only the last check digit differs from the valid number above; the element is written all
    // the same and the alert carries this operation's own description, "CNPJ(MF)".
    EXPECT_EQ(salvo(w, w.AdicionarTagCNPJ("C02", "11.222.333/0001-80")), "<CNPJ>11222333000180</CNPJ>");
    EXPECT_EQ(w.ListaDeAlertas, QStringList{QString::fromUtf8("TAG:%TAGNIVEL% ID:C02/CNPJ(CNPJ(MF)) - Conteúdo inválido.")});
    // With this third argument the number is left out but the element stays, empty.
    EXPECT_EQ(salvo(w, w.AdicionarTagCNPJ("C02", "123", 1600)), "<CNPJ></CNPJ>");
}

TEST(XmlWriterBase, SignatureNodeForm)
{
    WriterTeste w;
    // Only the reference and the three values are set; the algorithms in the expected text are not
    // supplied by the test.
    TSignature s;
    s.URI = "#NFe1";
    s.DigestValue = "DIG=";
    s.SignatureValue = "SIG=";
    s.X509Certificate = "CERT";
    const xml::Element e = w.GerarSignature(s);
    // One exact comparison covers element order, the namespace declared once on Signature, and
    // explicit end tags on the elements that hold only an attribute.
    EXPECT_EQ(salvo(w, e),
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod>"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod>"
              "<Reference URI=\"#NFe1\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"></Transform>"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></Transform></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"></DigestMethod>"
              "<DigestValue>DIG=</DigestValue></Reference></SignedInfo><SignatureValue>SIG=</SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate>CERT</X509Certificate></X509Data></KeyInfo></Signature>");
}
