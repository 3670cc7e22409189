/*
 * Exercises the reading of fiscal XML at two levels. On a parsed tree, ObterConteudoTag turns an
 * element's text into a typed content whose accessors give the final value: blank or absent input
 * gives an empty value, while text that does not fit its type raises EConvertError. On raw text,
 * TVigiaDeCampos looks for oversized fields block by block and ElementosDaRaiz finds the root's
 * children without building a tree. The watch carries its state from one block to the next, so one
 * object serves one text, with the blocks in order. The ranges of ElementosDaRaiz are positions in
 * the given text and mean nothing without it.
 */
#include "fiscal/document/Signature.h"
#include "fiscal/document/XmlReaderBase.h"
#include "platform/base/Format.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

using T = TVUZoTipoCampo;

// The smallest concrete reader: LerXml only loads Arquivo into the document held by the base
// class, so a test can reach the tree through Document().
class ReaderTeste : public TVUZoXmlReader {
public:
    bool LerXml() override
    {
        Document().loadFromXml(Arquivo);
        return true;
    }
};

// The text goes through the XML parser, so a '<' or '&' in it would be read as markup. The local
// document is gone once ler returns, so the content may not depend on the tree.
TVUZoConteudo ler(const QString &texto, T tipo)
{
    const xml::Document d = xml::Document::parse("<v>" + texto + "</v>");
    return ObterConteudoTag(d.root(), tipo);
}

} // namespace

TEST(XmlReaderBase, TypedContents)
{
    EXPECT_EQ(ler("  abc  ", T::tcStr).toString(), "abc");
    // Blanks around the number are ignored and leading zeros do not change the base: " 0042 " is
    // 42.
    EXPECT_EQ(ler(" 0042 ", T::tcInt).toInt(), 42);
    EXPECT_EQ(ler("", T::tcInt).toInt(), 0);
    EXPECT_EQ(ler("99999999999", T::tcInt64).toInt64(), 99999999999LL);
    // A comma and a point both serve as the decimal sign, but not together: "1.234,56" is refused
    // further down.
    EXPECT_DOUBLE_EQ(ler("1,5", T::tcDe2).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(ler("-2.25", T::tcDe2).toDouble(), -2.25);
    EXPECT_EQ(ler("12.34567", T::tcDe2).toCurrency(), Currency::fromRaw(123457)); // all digits read, 4 kept
    EXPECT_EQ(ler("0.00005", T::tcDe10).toCurrency(), Currency::fromRaw(0)); // half to even
    EXPECT_DOUBLE_EQ(ler("", T::tcDe4).toDouble(), 0);
    // An unknown word such as "1" reads as false and raises no error, unlike the numeric and date
    // types.
    EXPECT_TRUE(ler("TRUE", T::tcBool).toBool());
    EXPECT_FALSE(ler("1", T::tcBool).toBool());
    EXPECT_FALSE(ler("", T::tcBool).toBool());

    EXPECT_EQ(ler("2026-12-12", T::tcDat).toQDate(), QDate(2026, 12, 12));
    // Empty dates are no error. As a number the result is 0, as a QDateTime it is invalid, so
    // callers must check before formatting it.
    EXPECT_EQ(ler("", T::tcDat).toDateTime(), 0);
    EXPECT_FALSE(ler("", T::tcDatHor).toQDateTime().isValid());
    // The clock time as written, and the offset it was written with.
    const QDateTime esperado(QDate(2026, 12, 12), QTime(10, 20, 30));
    // All four spellings give the same clock time, because toQDateTime leaves the offset out;
    // fuso() returns it separately. Z becomes "+00:00", a missing offset becomes an empty text,
    // and the .123 fraction is dropped, otherwise the comparison with esperado would fail.
    for (const auto &[t, fuso] : std::vector<std::pair<const char *, const char *>>{
             {"2026-12-12T10:20:30-03:00", "-03:00"}, {"2026-12-12T10:20:30Z", "+00:00"},
             {"2026-12-12T10:20:30.123+01:00", "+01:00"}, {"2026-12-12 10:20:30", ""}}) {
        const TVUZoConteudo c = ler(t, T::tcDatHor);
        EXPECT_EQ(c.toQDateTime(), esperado) << t;
        EXPECT_EQ(c.fuso(), QString::fromLatin1(fuso)) << t;
    }
    // Unlike toQDateTime, this accessor applies the offset: 10:20:30 at -02:00 is 12:20:30 in UTC.
    const QDateTime comFuso = ler("2026-12-12T10:20:30-02:00", T::tcDatHor).toQDateTimeComFuso();
    EXPECT_EQ(comFuso.offsetFromUtc(), -2 * 3600);
    EXPECT_EQ(comFuso.toUTC(), QDateTime(QDate(2026, 12, 12), QTime(12, 20, 30), Qt::UTC));
    EXPECT_EQ(ler("12/12/2026", T::tcDatVcto).toQDate(), QDate(2026, 12, 12));
    // The 31 makes the order of the parts visible, which 12/12 above cannot: month first for
    // tcDatUSA, day first for tcDatBol, year first for tcDatCFe.
    EXPECT_EQ(ler("12/31/2026", T::tcDatUSA).toQDate(), QDate(2026, 12, 31));
    EXPECT_EQ(ler("31122026", T::tcDatBol).toQDate(), QDate(2026, 12, 31));
    EXPECT_EQ(ler("20261231", T::tcDatCFe).toQDate(), QDate(2026, 12, 31));
    EXPECT_EQ(ler("102030", T::tcHorCFe).toQTime(), QTime(10, 20, 30));
    // Times are fractions of a day, so 12 of 24 hours is 0.5.
    EXPECT_DOUBLE_EQ(ler("12:00:00", T::tcHor).toDateTime(), 0.5);

    // A correct shape is not enough: 2026-02-30 is no calendar day, and hour 25 or offset +25:00
    // is out of range. Incomplete texts are refused too; "2026-12-12T" does not become midnight.
    for (const auto &[t, tipo] : std::vector<std::pair<const char *, T>>{
             {"2026-13-01", T::tcDat}, {"2026-02-30", T::tcDatHor}, {"abcd-12-01", T::tcDat},
             {"2026-12-12T25:00:00", T::tcDatHor}, {"ab:10:00", T::tcHor}, {"99:00:00", T::tcHor},
             {"32122026", T::tcDatBol}, {"2026", T::tcDat}, {"10:20:xx", T::tcHor},
             {"2026-12-12T10:20:30-3", T::tcDatHor}, {"2026-12-12T10:20:30+25:00", T::tcDatHor},
             {"2026-12-12T", T::tcDatHor}})
        EXPECT_THROW(ler(t, tipo), EConvertError) << t;

    // Fault: numbers that do not parse became other numbers ("1.2.3" gave
    // 12,30, "abc" 0, "-5" 5, "16a5439" 165439). Now each is an error that
    // names the field and the text.
    for (const auto &[t, tipo, mensagem] : std::vector<std::tuple<const char *, T, const char *>>{
             {"1.2.3", T::tcDe2, "\"1.2.3\" não é um número"},
             {"1.234,56", T::tcDe2, "\"1.234,56\" não é um número"},
             {"abc", T::tcDe4, "\"abc\" não é um número"},
             {"-5", T::tcInt, "\"-5\" não é um número inteiro sem sinal"},
             {"16a5439", T::tcInt, "\"16a5439\" não é um número inteiro sem sinal"},
             {"1 2", T::tcInt, "\"1 2\" não é um número inteiro sem sinal"},
             {"1.5", T::tcInt, "\"1.5\" não é um número inteiro sem sinal"},
             {"99999999999", T::tcInt, "\"99999999999\" não é um número inteiro dentro do limite"},
             {"2026-13-01", T::tcDat, "\"2026-13-01\" não é uma data"},
             {"2026-12-12T10:61:00-03:00", T::tcDatHor, "\"2026-12-12T10:61:00-03:00\" não é uma data e hora"}}) {
        // The value sits inside ide so that the message can give the path ide/campo, the parent as
        // well as the element.
        const xml::Document d = xml::Document::parse(QStringLiteral("<ide><campo>%1</campo></ide>").arg(QLatin1String(t)));
        // EXPECT_THROW would not show the message, hence the try block. ADD_FAILURE runs only if
        // nothing was thrown, so a value that is accepted by mistake does not pass unnoticed.
        try {
            ObterConteudoTag(d.root().find("campo"), tipo);
            ADD_FAILURE() << t;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Valor inválido no campo ide/campo: ") + QString::fromUtf8(mensagem));
        }
    }
    // A number beyond what money holds is refused where money is asked.
    const TVUZoConteudo enorme = ler("99999999999999999.00", T::tcDe2);
    // The text is a valid number of about 1e17, so reading it succeeds; the limit is checked only
    // by toCurrency.
    EXPECT_GT(enorme.toDouble(), 1e16);
    EXPECT_THROW(enorme.toCurrency(), EConvertError);

    // An absent element reads as empty.
    EXPECT_EQ(ObterConteudoTag(xml::Element(), T::tcInt).toInt(), 0);
    EXPECT_EQ(ObterConteudoTag(xml::Element(), T::tcStr).toString(), "");
}

TEST(XmlReaderBase, AttributesCnpjCpfAndSignature)
{
    ReaderTeste r;
    r.Arquivo = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                "<emit><CNPJ>  </CNPJ><CPF> 11144477735 </CPF></emit><dest><CNPJ>11222333000181</CNPJ><CPF>1</CPF></dest>"
                "<infNFe Id=\" NFe1 \"/>"
                "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo><ds:Reference URI=\" #NFe1 \">"
                "<ds:DigestValue>DIG=</ds:DigestValue></ds:Reference></ds:SignedInfo>"
                "<ds:SignatureValue>SIG=</ds:SignatureValue></ds:Signature></NFe>";
    ASSERT_TRUE(r.LerXml());
    const xml::Element root = r.Document().root();
    // A CNPJ holding only blanks counts as missing, so the CPF is taken. Where both are filled, as
    // in dest, the CNPJ wins, and an absent element gives an empty text.
    EXPECT_EQ(TVUZoXmlReader::ObterCNPJCPF(root.find("emit")), "11144477735");
    EXPECT_EQ(ObterCNPJCPFTag(root.find("dest")), "11222333000181");
    EXPECT_EQ(ObterCNPJCPFTag(root.find("nada")), "");
    EXPECT_EQ(ObterConteudoAtributo(root.find("infNFe"), "Id"), "NFe1");
    EXPECT_EQ(ObterConteudoAtributo(root.find("infNFe"), "versao"), "");
    EXPECT_EQ(ObterConteudoAtributo(xml::Element(), "Id"), "");

    TSignature s;
    // Set beforehand so that the check below can tell an overwritten field from one that was
    // skipped: without a KeyInfo the old certificate must go.
    s.X509Certificate = "antigo";
    // The document writes ds:Signature, so the search must go by the local name and not by the
    // prefix.
    LerSignature(root.findAnyNs("Signature"), s);
    EXPECT_EQ(s.URI, "#NFe1");
    EXPECT_EQ(s.DigestValue, "DIG=");
    EXPECT_EQ(s.SignatureValue, "SIG=");
    EXPECT_EQ(s.X509Certificate, ""); // no KeyInfo

    TSignature intacta;
    intacta.URI = "#x";
    // An absent Signature element leaves the target as it was. This differs from the case above,
    // where the element exists and its missing parts clear the fields.
    LerSignature(xml::Element(), intacta);
    EXPECT_EQ(intacta.URI, "#x");
}

// The watch over a text being read stops at the first field far larger than
// a fiscal document holds, whatever the blocks the bytes come in, names the
// part and where it began; characters (not bytes) are counted, and a field
// up to the limit goes on.
TEST(XmlReaderBase, VigiaDeCamposRecusaOCampoEnormeEnquantoLe)
{
    const qsizetype limite = 4 * 1024 * 1024;
    const QByteArray cabeca = "<?xml version=\"1.0\"?>\n<NFe>\n<infAdic>";
    // An é takes two bytes in UTF-8, so the accented text at the limit has 8388608 bytes and must
    // still pass. A tag counts as a whole, name and attributes included, so an attribute of
    // exactly the limit is too much; its '>' characters are quoted and do not end the tag. In the
    // last case two fields exceed the limit only when added up, which is allowed because the count
    // starts anew for each field.
    const struct {
        const char *caso;
        QByteArray texto;
        const char *parte; // empty: not refused
    } casos[] = {
        {"texto no limite", cabeca + "<infCpl>" + QByteArray(limite, 'A') + "</infCpl>", nullptr},
        {"texto acima", cabeca + "<infCpl>" + QByteArray(limite + 1, 'A') + "</infCpl>",
         "o texto do elemento infCpl (linha 3, coluna 18)"},
        {"acentos no limite", cabeca + "<infCpl>" + QString(limite, QChar(0xE9)).toUtf8() + "</infCpl>", nullptr},
        {"acentos acima", cabeca + "<nfe:infCpl>" + QString(limite + 1, QChar(0xE9)).toUtf8() + "</nfe:infCpl>",
         "o texto do elemento infCpl (linha 3, coluna 22)"},
        {"CDATA acima", cabeca + "<qrCode><![CDATA[" + QByteArray(limite + 1, 'A') + "]]></qrCode>",
         "o texto do elemento qrCode (linha 3, coluna 27)"},
        {"atributo", cabeca + "<obsCont xCampo=\"" + QByteArray(limite, '>') + "\"/>",
         "a marca do elemento obsCont (linha 3, coluna 11)"},
        {"comentário", cabeca + "<!--" + QByteArray(limite, '\'') + "-->", "um comentário (linha 3, coluna 11)"},
        // Text after an element ended is its parent's, after it.
        {"brancos depois de um elemento", cabeca + "<chNFe>1</chNFe>" + QByteArray(limite + 1, ' ') + "</infAdic>",
         "o texto depois de </chNFe>, dentro do elemento infAdic (linha 3, coluna 26)"},
        {"texto depois de um elemento vazio", cabeca + "<nfe:obsCont xCampo=\"a/\"/>" + QByteArray(limite + 1, 'A'),
         "o texto depois de <obsCont/>, dentro do elemento infAdic (linha 3, coluna 36)"},
        {"dois campos grandes", cabeca + "<a>" + QByteArray(limite - 10, 'A') + "</a><b x='>'>" + QByteArray(limite - 10, 'B')
                                    + "</b>",
         nullptr},
    };
    for (const auto &c : casos) {
        // Whole blocks, or the markup cut every three bytes.
        for (const bool picado : {false, true}) {
            SCOPED_TRACE(std::string(c.caso) + (picado ? " picado" : " em blocos"));
            TVigiaDeCampos vigia;
            QString recusa;
            for (qsizetype i = 0; i < c.texto.size() && recusa.isEmpty();) {
                // Three-byte steps over 4 MB would mean about 1.4 million calls, so the bulk goes
                // in blocks of 256 KB. In the first 64 bytes the small steps split tag names, the
                // CDATA opening and the two bytes of an é between calls, and the watch must join
                // them again.
                const bool naMarca = i < 64 || i > c.texto.size() - 64;
                const qsizetype bloco = picado && naMarca ? 3 : 256 * 1024;
                // The first refusal ends the loop, so the rest of the text is never handed over.
                // mid shortens the last block by itself when fewer bytes are left.
                recusa = vigia.Ler(c.texto.mid(i, bloco));
                i += bloco;
            }
            if (!c.parte) {
                EXPECT_TRUE(recusa.isEmpty()) << recusa.toStdString();
                continue;
            }
            EXPECT_EQ(recusa, QStringLiteral("XML mal formado: %1 tem mais de 4 MB; nenhum campo de um documento fiscal "
                                             "chega a esse tamanho")
                                  .arg(QString::fromUtf8(c.parte)));
        }
    }
}

// The root's children are cut from the text as it stands: markup inside
// comments, text sections and quoted values is no element, prefixes are
// dropped from the names, and an empty element is one.
TEST(XmlReaderBase, ElementosDaRaizComoEstaoNoTexto)
{
    const QString texto = QStringLiteral(
        "<?xml version=\"1.0\"?><!-- <NFe> --><p:nfeProc xmlns:p=\"urn:x\" versao=\"4.00\">\n"
        "<p:protNFe a='>'><x><![CDATA[</p:protNFe><NFe>]]></x></p:protNFe><?pi <NFe>?>"
        "<p:NFe><y/><!-- </p:NFe> --></p:NFe><vazio/></p:nfeProc>\n");
    const TElementosXml e = ElementosDaRaiz(texto);
    EXPECT_EQ(e.raiz.nome, "nfeProc");
    // The root's range runs from its '<' to just after its end tag, whose 12 characters are the
    // +12 here. The declaration and the comment before it and the newline after it stay outside.
    EXPECT_EQ(texto.mid(e.raiz.inicio, e.raiz.fim - e.raiz.inicio),
              texto.mid(texto.indexOf(QLatin1String("<p:nfeProc")), texto.indexOf(QLatin1String("</p:nfeProc>")) + 12
                                                                         - texto.indexOf(QLatin1String("<p:nfeProc"))));
    QStringList filhos;
    for (const TTrechoXml &f : e.filhos)
        filhos << f.nome + u'=' + texto.mid(f.inicio, f.fim - f.inicio);
    // The CDATA of the first child holds the text of its own end tag and the comment in the second
    // does the same; taking either as markup would cut the child short. The processing instruction
    // between them is not listed. Prefixes are gone from the names but remain in the copied text.
    EXPECT_EQ(filhos, (QStringList{
                          QStringLiteral("protNFe=<p:protNFe a='>'><x><![CDATA[</p:protNFe><NFe>]]></x></p:protNFe>"),
                          QStringLiteral("NFe=<p:NFe><y/><!-- </p:NFe> --></p:NFe>"), QStringLiteral("vazio=<vazio/>")}));
    // A bare root is its own range, without children of its own kind.
    const TElementosXml so = ElementosDaRaiz(QStringLiteral("<NFe/>"));
    EXPECT_EQ(so.raiz.nome, "NFe");
    EXPECT_EQ(so.raiz.inicio, 0);
    // fim is the position after the last character, so the range of "<NFe/>" is 0 to 6 and fim
    // minus inicio is its length.
    EXPECT_EQ(so.raiz.fim, 6);
    EXPECT_TRUE(so.filhos.isEmpty());
}
