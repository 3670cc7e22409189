// A parse bounded in elements and depth: up to the bound the text reads as
// it would unbounded; one element past it refuses the text, saying which
// bound and where, whether the rest is well formed or not.

#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

using namespace xml;

namespace {

// A root with `filhos` empty children: 1 + filhos elements.
QString Largo(int filhos, const QString &resto = QStringLiteral("</r>"))
{
    QString texto = QStringLiteral("<r xmlns=\"urn:x\">\n");
    for (int i = 0; i < filhos; ++i)
        texto += QStringLiteral("<a/>");
    return texto + resto;
}

// Elements nested `niveis` deep, the root the first.
QString Fundo(int niveis)
{
    return QStringLiteral("<e>").repeated(niveis) + QStringLiteral("</e>").repeated(niveis);
}

QString Recusa(const QString &texto, const ParseLimits &limites)
{
    try {
        Document::parse(texto, limites);
    } catch (const XmlLimitError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("XML recusado: ") + e.reason());
        return e.reason();
    }
    return QString();
}

} // namespace

TEST(XmlLimites, UpToTheBoundReadsAsUnboundedAndOnePastItIsRefused)
{
    const ParseLimits limites{1000, 8};

    const Document largo = Document::parse(Largo(999), limites);
    EXPECT_EQ(largo.root().children().size(), 999);
    EXPECT_EQ(Document::parse(Fundo(8), limites).root().localName(), QStringLiteral("e"));

    EXPECT_EQ(Recusa(Largo(1000), limites),
              QStringLiteral("tem mais de 1000 elementos (passou deles na linha 2); nenhum documento fiscal tem tantos"));
    EXPECT_EQ(Recusa(Fundo(9), limites), QStringLiteral("o elemento e (linha 1) está a mais de 8 níveis de "
                                                        "profundidade; nenhum documento fiscal vai tão fundo"));
    // Elements that close count as much as those still open; the depth
    // counts only those open.
    EXPECT_EQ(Document::parse(Fundo(8).repeated(2).prepend(QStringLiteral("<r>")).append(QStringLiteral("</r>")),
                              ParseLimits{0, 9})
                  .root()
                  .children()
                  .size(),
              2);
    // Refused where it passed, before the end is read: a text cut short
    // after the bound is still refused for the bound.
    EXPECT_FALSE(Recusa(Largo(5000, QString()), limites).isEmpty());
    // No bound given: none holds.
    EXPECT_EQ(Document::parse(Largo(5000), ParseLimits{}).root().children().size(), 5000);
    EXPECT_EQ(Document::parse(Largo(5000)).root().children().size(), 5000);

    // A text kept as received is bounded alike, and still knows where each
    // element stands up to the bound.
    EXPECT_THROW(SourceDocument::parse(Largo(1000), limites), XmlLimitError);
    EXPECT_THROW(SourceDocument::parse(Fundo(9), limites), XmlLimitError);
    const SourceDocument fonte = SourceDocument::parse(Largo(999), limites);
    EXPECT_EQ(fonte.sourceText(fonte.root().children().last()), QStringLiteral("<a/>"));

    // A text that is not well formed before the bound stays a malformed one.
    try {
        Document::parse(QStringLiteral("<r><a></r>"), limites);
        ADD_FAILURE();
    } catch (const XmlLimitError &) {
        ADD_FAILURE();
    } catch (const XmlError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("XML mal formado: "))) << e.message().toStdString();
    }
}
