// A parse bounded in elements, depth, attributes, namespace declarations,
// text and bytes: up to a bound the text reads as it would unbounded; past
// it the text is refused before the parser builds anything, saying which
// bound and where, whether the rest is well formed or not. A bounded parse
// also ends when its thread is asked to stop or runs out of time.

#include "platform/base/ParadaPedida.h"
#include "platform/xml/XmlDom.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>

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

namespace {

QString Atributos(int n, const QString &nome = QStringLiteral("a"))
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QStringLiteral(" %1%2=\"1\"").arg(nome).arg(i);
    return s;
}

ParseLimits SoAtributos(int porElemento, qsizetype emTodos = 0, qsizetype namespaces = 0)
{
    ParseLimits l;
    l.maxAttributesPerElement = porElemento;
    l.maxAttributes = emTodos;
    l.maxNamespaces = namespaces;
    return l;
}

ParseLimits SoTexto(qsizetype texto)
{
    ParseLimits l;
    l.maxText = texto;
    return l;
}

ParseLimits SoBytes(qsizetype bytes)
{
    ParseLimits l;
    l.maxBytes = bytes;
    return l;
}

} // namespace

// Each shape the parser pays for more than its text (attributes of one
// start tag, compared each with those before it; namespace declarations;
// a run of text) and the bytes: up to its bound the text reads, one past it
// is refused before the parser sees it, naming the bound and where. A
// namespace declaration is an attribute of its start tag too.
TEST(XmlLimites, EachShapeReadsUpToItsBoundAndIsRefusedOnePastIt)
{
    const QString texto8(8, QLatin1Char('t'));
    const QString texto9(9, QLatin1Char('t'));
    const struct {
        const char *caso;
        QString xml;
        ParseLimits limites;
        QString motivo; // empty: read
    } casos[] = {
        {"atributos de um elemento no limite", QStringLiteral("<r%1/>").arg(Atributos(3)), SoAtributos(3), {}},
        {"atributos de um elemento além", QStringLiteral("<r>\n<infProt%1/></r>").arg(Atributos(4)), SoAtributos(3),
         QStringLiteral("o elemento infProt (linha 2) tem mais de 3 atributos; nenhum elemento de um documento fiscal "
                        "tem tantos")},
        {"declarações contam como atributos do elemento",
         QStringLiteral("<r xmlns=\"urn:r\" xmlns:a=\"urn:a\"%1/>").arg(Atributos(2)), SoAtributos(3),
         QStringLiteral("o elemento r (linha 1) tem mais de 3 atributos; nenhum elemento de um documento fiscal tem "
                        "tantos")},
        {"atributos em todos no limite", QStringLiteral("<r%1><a%1/><a%1/></r>").arg(Atributos(2)), SoAtributos(2, 6),
         {}},
        {"atributos em todos além", QStringLiteral("<r%1><a%1/>\n<a%1/><a%1/></r>").arg(Atributos(2)),
         SoAtributos(2, 6),
         QStringLiteral("tem mais de 6 atributos (passou deles na linha 2); nenhum documento fiscal tem tantos")},
        {"declarações em todos no limite",
         QStringLiteral("<r xmlns:p=\"urn:p\"><a xmlns:q=\"urn:q\"/><b xmlns=\"urn:b\"/></r>"), SoAtributos(0, 0, 3), {}},
        {"declarações em todos além",
         QStringLiteral("<r xmlns:p=\"urn:p\"><a xmlns:q=\"urn:q\"/><b xmlns=\"urn:b\" c=\"1\"/><d xmlns:p=\"urn:d\"/>"
                        "</r>"),
         SoAtributos(0, 0, 3),
         QStringLiteral("tem mais de 3 declarações de namespace (passou delas na linha 1); nenhum documento fiscal tem "
                        "tantas")},
        {"texto no limite", QStringLiteral("<r><a>%1</a></r>").arg(texto8), SoTexto(8), {}},
        {"texto além", QStringLiteral("<r>\n<xNome>%1</xNome></r>").arg(texto9), SoTexto(8),
         QStringLiteral("o texto do elemento xNome (linha 2, coluna 8) tem mais de 8 caracteres; nenhum campo de um "
                        "documento fiscal chega a esse tamanho")},
        {"texto e CDATA juntos", QStringLiteral("<r><a>tttt<![CDATA[ttttt]]></a></r>"), SoTexto(8),
         QStringLiteral("o texto do elemento a (linha 1, coluna 7) tem mais de 8 caracteres; nenhum campo de um "
                        "documento fiscal chega a esse tamanho")},
        {"valor de atributo além", QStringLiteral("<r><infNFe Id=\"%1\"/></r>").arg(texto9), SoTexto(8),
         QStringLiteral("o atributo Id do elemento infNFe (linha 1, coluna 16) tem mais de 8 caracteres; nenhum campo "
                        "de um documento fiscal chega a esse tamanho")},
        {"comentário além", QStringLiteral("<r><!--%1--></r>").arg(QString(6, QLatin1Char('c'))), SoTexto(8),
         QStringLiteral("um comentário (linha 1, coluna 4) tem mais de 8 caracteres; nenhum campo de um documento "
                        "fiscal chega a esse tamanho")},
        {"bytes no limite", QStringLiteral("<r>%1</r>").arg(QString(1017, QLatin1Char('b'))), SoBytes(1024), {}},
        {"bytes além", QStringLiteral("<r>%1</r>").arg(QString(1018, QLatin1Char('b'))), SoBytes(1024),
         QStringLiteral("tem mais de 1 KB; nenhum documento fiscal desse tipo é tão grande")},
        // Counted as UTF-8: fewer characters than the bound, more bytes.
        {"bytes além em UTF-8", QStringLiteral("<r>%1</r>").arg(QString(600, QChar(0x00E9))), SoBytes(1024),
         QStringLiteral("tem mais de 1 KB; nenhum documento fiscal desse tipo é tão grande")},
        {"bytes que não são KB", QStringLiteral("<r>%1</r>").arg(QString(1000, QLatin1Char('b'))), SoBytes(1000),
         QStringLiteral("tem mais de 1000 bytes; nenhum documento fiscal desse tipo é tão grande")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.motivo.isEmpty()) {
            EXPECT_NO_THROW(Document::parse(c.xml, c.limites));
            EXPECT_NO_THROW(SourceDocument::parse(c.xml, c.limites));
        } else {
            EXPECT_EQ(Recusa(c.xml, c.limites), c.motivo);
        }
    }
}

// Several texts read as the parts of one (the documents of one answer)
// share what they may hold in all: each adds what it holds, and the one
// that takes the sum past the bound is refused, saying so; one refused
// adds nothing.
TEST(XmlLimites, PartsOfOneAnswerShareTheirBoundsInAll)
{
    ParseTotals totais;
    totais.maxElements = 10;
    totais.maxAttributes = 4;
    ParseLimits limites;
    limites.totals = &totais;
    EXPECT_NO_THROW(Document::parse(QStringLiteral("<r a=\"1\"><b/><b/><b/></r>"), limites));
    EXPECT_EQ(totais.elements, 4);
    EXPECT_EQ(totais.attributes, 1);
    EXPECT_NO_THROW(Document::parse(QStringLiteral("<r a=\"1\" b=\"2\"><b/><b/><b/></r>"), limites));
    EXPECT_EQ(Recusa(QStringLiteral("<r>\n<b/><b/><b/></r>"), limites),
              QStringLiteral("com os documentos lidos antes dele, passa de 10 elementos (na linha 2); nenhuma resposta "
                             "tem tantos"));
    EXPECT_EQ(Recusa(QStringLiteral("<r a=\"1\" b=\"2\"/>"), limites),
              QStringLiteral("com os documentos lidos antes dele, passa de 4 atributos (na linha 1); nenhuma resposta "
                             "tem tantos"));
    EXPECT_EQ(totais.elements, 8);
    EXPECT_EQ(totais.attributes, 3);
}

// A text that a bound refuses and that is not well formed before that place
// stays a malformed one (an envelope broken before a flood is read as text
// by its callers); one broken only after the place is refused for the bound.
TEST(XmlLimites, MalformedBeforeTheBoundStaysMalformed)
{
    const ParseLimits limites = SoAtributos(3);
    try {
        Document::parse(QStringLiteral("<r><h><x></h><a%1/></r>").arg(Atributos(10)), limites);
        ADD_FAILURE();
    } catch (const XmlLimitError &e) {
        ADD_FAILURE() << e.message().toStdString();
    } catch (const XmlError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("XML mal formado: "))) << e.message().toStdString();
    }
    EXPECT_EQ(Recusa(QStringLiteral("<r><a%1/><h><x></h></r>").arg(Atributos(10)), limites),
              QStringLiteral("o elemento a (linha 1) tem mais de 3 atributos; nenhum elemento de um documento fiscal "
                             "tem tantos"));
    // A declaration of a DTD is no part of any fiscal document: a bounded
    // text with one is refused before its declarations could make anything.
    try {
        Document::parse(QStringLiteral("<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>"), ParseLimits{});
        ADD_FAILURE();
    } catch (const XmlError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("XML mal formado: declaração DOCTYPE não é aceita"));
    }
}

// A bounded reading looks at its thread's stop request and limit: asked to
// stop (the cashier's Esc) or past its limit, it builds nothing and says
// which; a reading of no bounds at all (the program's own documents) goes on.
// The nearer of two limits set one inside the other holds.
TEST(XmlLimites, BoundedReadingEndsWhenItsThreadIsStoppedOrOutOfTime)
{
    const QString texto = Largo(10);
    // The stop the reading raised, in words: "motivo: texto"; empty when none.
    const auto parada = [&](const std::function<void()> &leitura) {
        try {
            leitura();
        } catch (const pdv::TrabalhoInterrompido &e) {
            return QStringLiteral("%1: %2")
                .arg(e.motivo() == pdv::TrabalhoInterrompido::Motivo::Pedido ? "pedido" : "prazo", e.message());
        }
        return QString();
    };
    {
        const std::atomic<bool> parar{true};
        const pdv::PedidoDeParadaDaThread pedido(&parar);
        EXPECT_EQ(parada([&] { Document::parse(texto, ParseLimits{}); }),
                  QStringLiteral("pedido: A leitura do XML foi interrompida a pedido do operador"));
        EXPECT_THROW(SourceDocument::parse(texto), pdv::TrabalhoInterrompido);
        EXPECT_EQ(Document::parse(texto).root().children().size(), 10);
    }
    {
        const pdv::PrazoDaThread longe(60000);
        EXPECT_GT(pdv::PrazoRestanteMs(), 1000);
        {
            const pdv::PrazoDaThread passou(0);
            EXPECT_EQ(pdv::PrazoRestanteMs(), 0);
            EXPECT_EQ(parada([&] { SourceDocument::parse(texto, ParseLimits{}); }),
                      QStringLiteral("prazo: A leitura do XML foi interrompida: passou o tempo limite da espera"));
            // Set inside a nearer one, a farther limit does not extend it.
            const pdv::PrazoDaThread maisLonge(120000);
            EXPECT_TRUE(pdv::PrazoEsgotado());
        }
        EXPECT_FALSE(pdv::PrazoEsgotado());
        EXPECT_NO_THROW(Document::parse(texto, ParseLimits{}));
    }
    EXPECT_EQ(pdv::PrazoRestanteMs(), -1);
}

// Asked to stop while it reads a large text (half a million elements), the
// reading ends where it stands, in the look at the text or in the parse,
// with the stop's own exception and nothing built.
TEST(XmlLimites, StopAskedWhileReadingEndsTheReading)
{
    const QString texto = Largo(500000);
    std::atomic<bool> parar{false};
    std::atomic<bool> comecou{false};
    std::exception_ptr erro;
    bool lido = false;
    std::thread leitor([&] {
        const pdv::PedidoDeParadaDaThread pedido(&parar);
        comecou = true;
        try {
            const Document d = Document::parse(texto, ParseLimits{});
            lido = !d.isEmpty();
        } catch (...) {
            erro = std::current_exception();
        }
    });
    while (!comecou)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    parar = true;
    leitor.join();
    EXPECT_FALSE(lido);
    ASSERT_TRUE(erro);
    EXPECT_THROW(std::rethrow_exception(erro), pdv::TrabalhoInterrompido);
}
