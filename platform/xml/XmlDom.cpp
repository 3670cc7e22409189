/*
 * Wraps libxml2 trees in Qt-facing classes to read, edit, save, canonicalize and split XML. A load
 * scans the text for oversized shapes, converts it to UTF-8, parses it with callbacks placed in
 * front of libxml2's own, and then has a Document adopt the tree. Those callbacks reach their
 * state through the parser context's _private field, so the state must outlive the parse. Elements
 * point at nodes of a Document's tree and dangle once it is cleared or reloaded. SourceDocument
 * also keeps each element's byte span, to give back parts exactly as received.
 */
#include "platform/xml/XmlDom.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlsave.h>

#include "platform/base/ParadaPedida.h"
#include "platform/base/Win1252.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace xml {

namespace {

// Strings that libxml2 allocates must go back through xmlFree, not delete; this deleter lets a
// unique_ptr do it even when an exception passes.
struct XmlCharFree {
    void operator()(xmlChar *p) const { xmlFree(p); }
};
using XmlString = std::unique_ptr<xmlChar, XmlCharFree>;

// Copies and leaves ownership with the caller. A null pointer gives a null QString, while an empty
// libxml2 string gives an empty but non-null one.
QString fromXml(const xmlChar *s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString();
}

// For functions that hand over an allocated string, such as xmlNodeGetContent and xmlGetProp: the
// text is copied, then the original is freed. Never pass it a node's own name or href, which the
// tree still owns.
QString takeXml(xmlChar *s)
{
    XmlString owned(s);
    return fromXml(owned.get());
}

QByteArray toXmlBytes(const QString &s) { return s.toUtf8(); }

// The pointer lives only as long as the QByteArray it came from. Passing a temporary, as in
// bytes(toXmlBytes(name)), works because the temporary lasts until the full call expression ends;
// keeping the pointer in a variable would leave it dangling.
const xmlChar *bytes(const QByteArray &b) { return reinterpret_cast<const xmlChar *>(b.constData()); }

// The static local runs xmlInitParser once, and C++ guarantees that even if two threads get here
// together. Document::create and splitDocuments call this before they use a parser.
void ensureInit()
{
    static const bool done = [] {
        xmlInitParser();
        return true;
    }();
    (void)done;
}

// The name as written, prefix included, which is what find and findAll compare with. A node whose
// stored name already holds a colon (createElement with a prefix and no namespace) comes out the
// same way, since its name is taken whole.
QString qualifiedName(const xmlNode *n)
{
    const QString local = fromXml(n->name);
    if (n->ns && n->ns->prefix && *n->ns->prefix)
        return fromXml(n->ns->prefix) + QLatin1Char(':') + local;
    return local;
}

// The characters XML 1.0 allows. The gap from 0xD800 to 0xDFFF leaves out surrogates, so a caller
// walking UTF-16 units must deal with pairs itself, as sanitizeXmlText does.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
        || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// A fiscal document's longest field holds a few kilobytes (a certificate,
// the additional information), a compressed document of a distribution
// answer a few hundred. Far beyond that, the copies of the text and the
// parse took minutes and half a gigabyte before the parser gave up: such a
// field is refused before anything else, naming it.
constexpr qsizetype kMaiorCampo = 4 * 1024 * 1024;

bool branco(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Where a run of text stands, by the markup before it: the element it is
// in and the element that ended just before it, if one did. Names are
// views into the text; the nesting is counted past the names kept.
class LugarDoTexto {
public:
    void abre(QStringView nome)
    {
        // The depth grows on each call, but a name is kept only for the first 256 levels: the
        // 257th open finds the count at 256, adds no name and leaves the depth at 257.
        if (m_profundidade++ < kNomesGuardados)
            m_abertos.append(nome);
        m_anterior = {};
    }
    // An element ended: its end tag (</x>) or an empty element (<x/>).
    void fecha(QStringView nome, bool vazio)
    {
        // Mirrors abre, so names and depth stay in step: closing from depth 257 only lowers the
        // count, closing from 256 also drops the last name. An empty element was never opened and
        // changes no depth, and an end tag with nothing open leaves the count at 0.
        if (!vazio && m_profundidade > 0 && m_profundidade-- <= kNomesGuardados)
            m_abertos.removeLast();
        m_anterior = nome;
        m_anteriorVazio = vazio;
    }
    QString descricao() const
    {
        // Past the kept levels the last name in the list belongs to an outer element, so the
        // enclosing element is passed as unknown rather than misnamed.
        const bool conhecido = m_profundidade > 0 && m_profundidade <= kNomesGuardados;
        return describeTextPlace(conhecido ? m_abertos.last() : QStringView(), m_anterior, m_anteriorVazio,
                                 m_profundidade > 0);
    }

private:
    static constexpr int kNomesGuardados = 256;
    QList<QStringView> m_abertos;
    qsizetype m_profundidade = 0;
    QStringView m_anterior;
    bool m_anteriorVazio = false;
};

// A size as it is said: "64 KB", "4 MB", "1000 bytes".
QString tamanhoDito(qsizetype n)
{
    // Only exact multiples are shortened, so a bound is not rounded in a message: 1572864 gives
    // "1536 KB", since it is no whole number of megabytes, and 1025 gives "1025 bytes".
    if (n >= 1024 * 1024 && n % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(n / (1024 * 1024));
    if (n >= 1024 && n % 1024 == 0)
        return QStringLiteral("%1 KB").arg(n / 1024);
    return QStringLiteral("%1 bytes").arg(n);
}

// Why a text may not be parsed, found by looking at it as it came, before
// any copy of it is made and before the parser builds or compares
// anything: a field too big for any fiscal document, and, with the parse's
// bounds, every shape past its bound. The parser's own costs grow with some
// shapes faster than with the text (it compares each attribute of a start
// tag with those before it, and each namespace declaration too): such a
// shape is counted here, where counting costs nothing more than reading.
struct FormaRecusada {
    QString motivo;      // empty: nothing refused
    bool limite = false; // past the parse's bounds (else a field too big: malformed)
    qsizetype posicao = -1; // where the bound was passed
};

// One pass over the text with running counts, meant for a single examina call because the counters
// are never reset. A refusal is thrown as FormaRecusada from wherever it is found and turned into
// a return value by examina. The text is held as a view and must outlive the object.
class ExameDaForma {
public:
    ExameDaForma(QStringView xml, const ParseLimits *limites) : m_xml(xml), m_fim(xml.size())
    {
        if (limites)
            m_l = *limites;
        m_vigiado = limites != nullptr;
        // A text bound counts only when it is tighter than the built-in 4 MB. With maxText 65536
        // the bound is 65536 and passing it is a limit refusal; with 8 MB the built-in bound
        // stays, and passing it is reported as a malformed text.
        m_textoLimitado = m_l.maxText > 0 && m_l.maxText < kMaiorCampo;
        m_maiorTexto = m_textoLimitado ? m_l.maxText : kMaiorCampo;
    }

    FormaRecusada examina()
    {
        // The exception is only a way out of the nested scan. What vigia lets through when the
        // reading is stopped is of another type, so it is not caught here and reaches the caller.
        try {
            percorre();
        } catch (const FormaRecusada &r) {
            return r;
        }
        // Shared totals grow only after the whole text passed, so a text refused by this scan
        // leaves them untouched for the next document.
        if (m_l.totals) {
            m_l.totals->elements += m_elementos;
            m_l.totals->attributes += m_atributos;
        }
        return {};
    }

private:
    // Line and column are found by counting from the start of the text again, which is affordable
    // because it is done only for a refusal's message.
    qsizetype linha(qsizetype pos) const { return m_xml.first(pos).count(u'\n') + 1; }
    // The column counts from 1. On the first line lastIndexOf gives -1, so position 0 becomes
    // column 1; in "a" followed by a line break and "<b", position 2 minus 1 is also column 1.
    qsizetype coluna(qsizetype pos) const { return pos - m_xml.first(pos).lastIndexOf(u'\n'); }

    [[noreturn]] void limite(const QString &motivo, qsizetype pos) const { throw FormaRecusada{motivo, true, pos}; }

    // A run of text, an attribute's value, a comment or an instruction
    // longer than one may be.
    // `marca`: where the markup it stands in begins (an attribute's tag).
    [[noreturn]] void grande(const QString &oque, qsizetype pos, qsizetype marca = -1) const
    {
        // Without a tighter text bound the refusal is a malformed text and carries no position.
        // With one it is a limit refusal whose position is where the surrounding markup starts,
        // because malformadoAntes parses everything before that position and a cut inside a tag
        // would look like an error of its own.
        if (!m_textoLimitado)
            throw FormaRecusada{QStringLiteral("XML mal formado: %1 (linha %2, coluna %3) tem mais de %4 MB; nenhum campo "
                                               "de um documento fiscal chega a esse tamanho")
                                    .arg(oque)
                                    .arg(linha(pos))
                                    .arg(coluna(pos))
                                    .arg(kMaiorCampo / (1024 * 1024)),
                                false};
        limite(QStringLiteral("%1 (linha %2, coluna %3) tem mais de %4 caracteres; nenhum campo de um documento fiscal "
                              "chega a esse tamanho")
                   .arg(oque)
                   .arg(linha(pos))
                   .arg(coluna(pos))
                   .arg(m_maiorTexto), marca < 0 ? pos : marca);
    }

    qsizetype ate(qsizetype de, QStringView oque) const
    {
        // A closing mark that never comes is treated as standing at the end of the text, so the
        // scan always finishes and leaves the missing mark to the parser to report.
        const qsizetype i = m_xml.indexOf(oque, de);
        return i < 0 ? m_fim : i;
    }

    // The reading was stopped (the cashier's Esc, the call's limit): looked
    // at every so often.
    void vigia(qsizetype p)
    {
        // Looks at the stop request about once every 65536 characters, the first time at position
        // 0. Scans made without limits never look.
        if (!m_vigiado || p < m_proximaVigia)
            return;
        pdv::ParaSeInterrompido(QStringLiteral("A leitura do XML"));
        m_proximaVigia = p + 64 * 1024;
    }

    void elemento(QStringView nome, qsizetype pos, bool vazio)
    {
        // Counts every start tag, empty ones too. Each bound applies only when it is above zero.
        ++m_elementos;
        if (m_l.maxElements > 0 && m_elementos > m_l.maxElements)
            limite(QStringLiteral("tem mais de %1 elementos (passou deles na linha %2); nenhum documento fiscal tem tantos")
                       .arg(m_l.maxElements)
                       .arg(linha(pos)), pos);
        // The shared bound spans several documents: with a shared maximum of 100 and 90 already
        // counted, the 11th element of this text is refused.
        if (m_l.totals && m_l.totals->maxElements > 0 && m_l.totals->elements + m_elementos > m_l.totals->maxElements)
            limite(QStringLiteral("com os documentos lidos antes dele, passa de %1 elementos (na linha %2); nenhuma "
                                  "resposta tem tantos")
                       .arg(m_l.totals->maxElements)
                       .arg(linha(pos)), pos);
        // Checked before the depth grows: with maxDepth 2 the root (0 + 1) and its child (1 + 1)
        // pass, and a grandchild (2 + 1) is refused. An empty element is checked the same way but
        // adds no depth, since no end tag will come to take it away.
        if (m_l.maxDepth > 0 && m_profundidade + 1 > m_l.maxDepth)
            limite(QStringLiteral("o elemento %1 (linha %2) está a mais de %3 níveis de profundidade; nenhum documento "
                                  "fiscal vai tão fundo")
                       .arg(nome)
                       .arg(linha(pos))
                       .arg(m_l.maxDepth), pos);
        if (!vazio)
            ++m_profundidade;
    }

    // One attribute of the start tag of `elemento` (namespace declarations
    // too), its `ordem` in the tag.
    void atributo(QStringView nome, QStringView elemento, int ordem, qsizetype pos)
    {
        // A namespace declaration counts both as an attribute and as a namespace. The position
        // given here is the "<" of the tag, not of the attribute, so that a refusal can be cut at
        // the start of markup.
        ++m_atributos;
        const bool declaracao = nome == u"xmlns" || nome.startsWith(u"xmlns:");
        if (declaracao)
            ++m_namespaces;
        if (m_l.maxAttributesPerElement > 0 && ordem > m_l.maxAttributesPerElement)
            limite(QStringLiteral("o elemento %1 (linha %2) tem mais de %3 atributos; nenhum elemento de um documento "
                                  "fiscal tem tantos")
                       .arg(elemento.left(40))
                       .arg(linha(pos))
                       .arg(m_l.maxAttributesPerElement), pos);
        if (m_l.maxAttributes > 0 && m_atributos > m_l.maxAttributes)
            limite(QStringLiteral("tem mais de %1 atributos (passou deles na linha %2); nenhum documento fiscal tem tantos")
                       .arg(m_l.maxAttributes)
                       .arg(linha(pos)), pos);
        if (m_l.totals && m_l.totals->maxAttributes > 0
            && m_l.totals->attributes + m_atributos > m_l.totals->maxAttributes)
            limite(QStringLiteral("com os documentos lidos antes dele, passa de %1 atributos (na linha %2); nenhuma "
                                  "resposta tem tantos")
                       .arg(m_l.totals->maxAttributes)
                       .arg(linha(pos)), pos);
        if (declaracao && m_l.maxNamespaces > 0 && m_namespaces > m_l.maxNamespaces)
            limite(QStringLiteral("tem mais de %1 declarações de namespace (passou delas na linha %2); nenhum documento "
                                  "fiscal tem tantas")
                       .arg(m_l.maxNamespaces)
                       .arg(linha(pos)), pos);
    }

    // A lenient walk that does not judge whether the markup is well formed; that stays with the
    // parser. Each turn of the loop takes one run of text and the markup after it, and moves p
    // forward. It must not copy the text, since it runs before any size has been checked.
    void percorre()
    {
        const QStringView xml = m_xml;
        const qsizetype fim = m_fim;
        LugarDoTexto lugar;
        qsizetype inicioTexto = 0;
        qsizetype texto = 0;
        qsizetype p = 0;
        while (p < fim) {
            vigia(p);
            // Text, up to the next markup.
            const qsizetype lt = ate(p, u"<");
            if (texto == 0)
                inicioTexto = p;
            // The run adds up across CDATA sections, as they are part of the same text:
            // "ab<![CDATA[cd]]>ef" counts 2 + 2 + 2 = 6 with one start. Splitting a field into
            // many sections therefore does not get it past the bound.
            texto += lt - p;
            if (texto > m_maiorTexto)
                grande(lugar.descricao(), inicioTexto);
            if (lt == fim)
                break;
            p = lt;
            const QStringView resto = xml.sliced(p);
            if (resto.startsWith(u"<![CDATA[")) {
                // Part of the element's text.
                const qsizetype e = ate(p + 9, u"]]>");
                texto += e - (p + 9);
                if (texto > m_maiorTexto)
                    grande(lugar.descricao(), inicioTexto);
                p = std::min(e + 3, fim);
                continue;
            }
            // Any other markup, comments and instructions included, ends the run, and the next
            // text is measured from zero.
            texto = 0;
            if (resto.startsWith(u"<!--") || resto.startsWith(u"<?")) {
                const bool comentario = resto.startsWith(u"<!--");
                const qsizetype e = ate(p + 2, comentario ? u"-->" : u"?>");
                if (e - p > m_maiorTexto)
                    grande(comentario ? QStringLiteral("um comentário") : QStringLiteral("uma instrução"), p);
                p = std::min(e + (comentario ? 3 : 2), fim);
                continue;
            }
            // Fiscal documents never carry a DTD; a bounded text is refused
            // before its declarations could make elements of their own.
            if (m_vigiado && resto.startsWith(u"<!DOCTYPE"))
                throw FormaRecusada{QStringLiteral("XML mal formado: declaração DOCTYPE não é aceita"), false};
            // A tag: its name, then its attributes (a quoted value may hold '>').
            qsizetype q = p + 1;
            const bool fecha = q < fim && xml[q] == u'/';
            if (fecha)
                ++q;
            const qsizetype nome = q;
            while (q < fim && xml[q] != u'>' && xml[q] != u'/' && !branco(xml[q]))
                ++q;
            const QStringView esteElemento = xml.sliced(nome, q - nome);
            const bool declaracao = esteElemento.startsWith(u'!');
            const bool abre = !fecha && !declaracao;
            int atributosDaMarca = 0;
            qsizetype fimNome = q;
            qsizetype marca = q - p; // the tag without its quoted values
            // The name of the attribute being read (the one before '=').
            const auto nomeDoAtributo = [&] {
                // Walks back from the last character of a name to a blank or a quote. In a = "1"
                // the blank and the equals sign do not move fimNome, so the name is still a; in
                // x="1"y="2" the quote stops the walk and the second name is y.
                qsizetype n0 = fimNome;
                while (n0 > p && !branco(xml[n0 - 1]) && xml[n0 - 1] != u'"' && xml[n0 - 1] != u'\'')
                    --n0;
                return xml.sliced(n0, fimNome - n0);
            };
            while (q < fim && xml[q] != u'>') {
                const QChar c = xml[q];
                if (c != u'"' && c != u'\'') {
                    // One equals sign outside quotes stands for one attribute. Those inside values
                    // are not seen here, because a quoted value is skipped whole below.
                    if (c == u'=' && abre)
                        atributo(nomeDoAtributo(), esteElemento, ++atributosDaMarca, p);
                    else if (!branco(c) && c != u'=')
                        fimNome = q + 1;
                    ++q;
                    ++marca;
                    // Within one tag p stands still, so vigia's own distance check would not let
                    // it look. Passing m_proximaVigia forces a look after every 65536 characters
                    // outside quotes, which keeps a huge tag stoppable.
                    if ((marca & 0xFFFF) == 0)
                        vigia(m_proximaVigia);
                    continue;
                }
                // The value ends at the same kind of quote that opened it, so an apostrophe or ">"
                // inside a double-quoted value does not end the value or the tag.
                const qsizetype fecho = ate(q + 1, QStringView(&c, 1));
                if (fecho - (q + 1) > m_maiorTexto)
                    grande(QStringLiteral("o atributo %1 do elemento %2").arg(nomeDoAtributo(), esteElemento), q + 1, p);
                q = std::min(fecho + 1, fim);
            }
            if (marca > kMaiorCampo)
                grande(QStringLiteral("a marca do elemento %1").arg(esteElemento.left(40)), p);
            // Only a slash right before the closing ">" makes the element empty. In b="/"> the
            // character before it is the quote, so a value ending in a slash is not mistaken for
            // one.
            const bool vazio = q < fim && xml[q - 1] == u'/';
            if (declaracao)
                ; // a declaration (<!DOCTYPE ...>) is no element
            else if (fecha) {
                // End tags are not matched by name with their start tags; the depth only goes
                // down, and never below zero when there are too many of them.
                lugar.fecha(esteElemento, false);
                if (m_profundidade > 0)
                    --m_profundidade;
            } else {
                elemento(esteElemento, p, vazio);
                if (vazio)
                    lugar.fecha(esteElemento, true);
                else
                    lugar.abre(esteElemento);
            }
            p = std::min(q + 1, fim);
        }
    }

    QStringView m_xml;
    qsizetype m_fim;
    ParseLimits m_l;
    bool m_vigiado = false;
    bool m_textoLimitado = false;
    // The bound in force for one run of text, value, comment or instruction; it is never above
    // kMaiorCampo.
    qsizetype m_maiorTexto = kMaiorCampo;
    qsizetype m_proximaVigia = 0;
    qsizetype m_elementos = 0;
    qsizetype m_atributos = 0;
    qsizetype m_namespaces = 0;
    int m_profundidade = 0;
};

// Why a field of the text is too big to be read; empty when none is.
QString campoGrandeDemais(QStringView xml)
{
    // Scans without limits, so it cannot be stopped midway and does not refuse a DOCTYPE;
    // splitDocuments refuses that after its parse.
    return ExameDaForma(xml, nullptr).examina().motivo;
}

} // namespace

// An element that ended just before the text says more than the enclosing one, so it is named
// first. For text after the empty element b inside a, the result is "o texto depois de <b/>,
// dentro do elemento a". An empty `pai` with `dentro` set means the text is inside an element
// whose name is not known.
QString describeTextPlace(QStringView pai, QStringView anterior, bool vazio, bool dentro)
{
    if (anterior.isEmpty()) {
        if (!dentro)
            return QStringLiteral("o texto antes do primeiro elemento");
        return pai.isEmpty() ? QStringLiteral("o texto de um elemento") : QStringLiteral("o texto do elemento %1").arg(pai);
    }
    const QString depois = vazio ? QStringLiteral("o texto depois de <%1/>").arg(anterior)
                                 : QStringLiteral("o texto depois de </%1>").arg(anterior);
    if (!dentro)
        return depois + QStringLiteral(", fora do elemento raiz");
    return pai.isEmpty() ? depois : depois + QStringLiteral(", dentro do elemento %1").arg(pai);
}

namespace {

void requireNode(const xmlNode *n)
{
    if (!n)
        throw XmlError(QStringLiteral("Elemento XML inexistente"));
}

// Holds the first error of a parse only. `has` tells an error with an empty message from no error
// at all, and `code` lets malformadoAntes tell kinds of error apart.
struct ParseErrorSink {
    bool has = false;
    QString message;
    int line = 0;
    int column = 0;
    int code = 0;
};

// Where each element of a text stands in it: byte offsets in its UTF-8,
// start tag to end tag, taken from the parser's position as the element
// opens and closes.
struct SpanRecorder {
    // libxml2's own callbacks, saved before they are replaced. They build the tree, so the
    // replacements must still call them.
    startElementNsSAX2Func start = nullptr;
    endElementNsSAX2Func end = nullptr;
    const char *data = nullptr;
    QHash<const xmlNode *, QPair<qsizetype, qsizetype>> *spans = nullptr;
};

// A bounded parse looks, every so often as its elements open, whether its
// reading was stopped (ParadaPedida.h); the next callbacks of the parser
// come after.
struct VigiaDaLeitura {
    startElementNsSAX2Func start = nullptr;
    unsigned elementos = 0;
    std::exception_ptr parada; // set when stopped; the parse stops there
};

// What a parse of Document::loadFromXml keeps beside the parser.
struct LoadState {
    ParseErrorSink sink;
    SpanRecorder recorder;
    VigiaDaLeitura vigia;
};

// The first error is kept because later ones are often only its consequences. Warnings are
// ignored. The text is trimmed since libxml2 ends its messages with a line break, and int2 is
// where it puts the column.
void collectError(void *userData, xmlErrorPtr error)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(userData);
    auto *state = ctxt ? static_cast<LoadState *>(ctxt->_private) : nullptr;
    ParseErrorSink *sink = state ? &state->sink : nullptr;
    if (!sink || !error || error->level < XML_ERR_ERROR || sink->has)
        return;
    sink->has = true;
    sink->message = QString::fromUtf8(error->message ? error->message : "").trimmed();
    sink->line = error->line;
    sink->column = error->int2;
    sink->code = error->code;
}

} // namespace

XmlError::XmlError(const QString &message) : std::runtime_error(message.toUtf8().toStdString()) {}

// The full message has the fixed opening, while m_reason keeps the bare reason for a caller that
// writes its own sentence around it.
XmlLimitError::XmlLimitError(const QString &reason)
    : XmlError(QStringLiteral("XML recusado: ") + reason), m_reason(reason)
{
}

// Replaces each character XML cannot hold with one space, so the length in UTF-16 units stays the
// same: "a", 0x01, "b" becomes "a b". Both halves of a valid surrogate pair are kept, and a lone
// half becomes a space. Text with any surrogate takes the slower path, even when it turns out
// unchanged.
QString sanitizeXmlText(const QString &text)
{
    // Nearly every text is clean already: shared, not copied.
    const auto limpo = [&] {
        for (const QChar c : text)
            if (c.isSurrogate() || !isXmlChar(c.unicode()))
                return false;
        return true;
    };
    if (limpo())
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
            continue;
        }
        if (c.isSurrogate() || !isXmlChar(c.unicode()))
            out += QLatin1Char(' ');
        else
            out += c;
    }
    return out;
}

// ---------------------------------------------------------------- Element

QString Element::name() const { return m_node ? qualifiedName(m_node) : QString(); }
QString Element::localName() const { return m_node ? fromXml(m_node->name) : QString(); }
QString Element::namespaceUri() const
{
    return (m_node && m_node->ns) ? fromXml(m_node->ns->href) : QString();
}
QString Element::prefix() const
{
    return (m_node && m_node->ns) ? fromXml(m_node->ns->prefix) : QString();
}

// xmlNodeGetContent joins the text of all descendants, CDATA included, so an element with children
// gives their texts run together.
QString Element::text() const { return m_node ? takeXml(xmlNodeGetContent(m_node)) : QString(); }
QString Element::trimmedText() const { return text().trimmed(); }

// The next sibling is read before the node is freed. Freeing takes the whole subtree, so Elements
// still pointing into it must not be used afterwards.
static void removeChildren(xmlNode *n)
{
    xmlNode *c = n->children;
    while (c) {
        xmlNode *next = c->next;
        xmlUnlinkNode(c);
        xmlFreeNode(c);
        c = next;
    }
}

// Replaces all content, child elements too. The text is stored raw and escaped when saved, so
// callers must not escape it themselves. An empty text adds no node and leaves the element empty.
void Element::setText(const QString &text)
{
    requireNode(m_node);
    removeChildren(m_node);
    const QByteArray b = toXmlBytes(sanitizeXmlText(text));
    if (!b.isEmpty())
        xmlAddChild(m_node, xmlNewDocTextLen(m_node->doc, bytes(b), int(b.size())));
}

void Element::setCData(const QString &text)
{
    requireNode(m_node);
    removeChildren(m_node);
    // "]]>" cannot live inside one section: end the section after "]]" and
    // start the next one with ">".
    const QString clean = sanitizeXmlText(text);
    qsizetype start = 0;
    for (;;) {
        const qsizetype pos = clean.indexOf(QLatin1String("]]>"), start);
        // Trace for "a]]>b": the mark is found at 1, the first section takes "a]]" and start
        // becomes 3, then the second takes ">b". Reading both back gives the original text. An
        // empty text still makes one empty section.
        const QString part = pos < 0 ? clean.mid(start) : clean.mid(start, pos + 2 - start);
        const QByteArray b = toXmlBytes(part);
        xmlNode *cdata = xmlNewCDataBlock(m_node->doc, bytes(b), int(b.size()));
        // xmlAddChild would merge neighbouring sections; link by hand.
        cdata->parent = m_node;
        if (!m_node->children) {
            m_node->children = m_node->last = cdata;
        } else {
            m_node->last->next = cdata;
            cdata->prev = m_node->last;
            m_node->last = cdata;
        }
        if (pos < 0)
            break;
        start = pos + 2;
    }
}

// xmlHasProp compares the local name whatever the attribute's namespace. An empty Element answers
// false.
bool Element::hasAttribute(const QString &name) const
{
    return m_node && xmlHasProp(m_node, bytes(toXmlBytes(name))) != nullptr;
}

// A missing attribute and an empty one both read as an empty string; hasAttribute tells them
// apart.
QString Element::attribute(const QString &name) const
{
    if (!m_node)
        return {};
    return takeXml(xmlGetProp(m_node, bytes(toXmlBytes(name))));
}

void Element::setAttribute(const QString &name, const QString &value)
{
    requireNode(m_node);
    const QByteArray n = toXmlBytes(name);
    // The name check accepts a colon, so prefixed names pass. Unlike the reading methods, which
    // give an empty result on an empty Element, the writing ones throw.
    if (n.isEmpty() || !xmlValidateNameValue(bytes(n)))
        throw XmlError(QStringLiteral("Nome de atributo XML inválido: \"%1\"").arg(name));
    // An existing attribute of that name has its value replaced. The value is passed as a C
    // string, which a NUL would cut short; the cleaning has already turned it into a space.
    xmlSetProp(m_node, bytes(n), bytes(toXmlBytes(sanitizeXmlText(value))));
}

QStringList Element::attributeNames() const
{
    QStringList names;
    if (!m_node)
        return names;
    // Namespace declarations do not appear here, as libxml2 keeps them in a separate list (nsDef).
    for (xmlAttr *a = m_node->properties; a; a = a->next) {
        QString local = fromXml(a->name);
        if (a->ns && a->ns->prefix)
            local = fromXml(a->ns->prefix) + QLatin1Char(':') + local;
        names << local;
    }
    return names;
}

Element Element::addChild(const QString &name)
{
    requireNode(m_node);
    const QByteArray n = toXmlBytes(name);
    if (n.isEmpty() || !xmlValidateNameValue(bytes(n)))
        throw XmlError(QStringLiteral("Nome de elemento XML inválido: \"%1\"").arg(name));
    // With a null namespace xmlNewChild gives the child its parent's, so a tree built with
    // addChild under a namespaced root stays in that namespace without naming it again.
    return Element(xmlNewChild(m_node, nullptr, bytes(n), nullptr));
}

// Moves the child rather than copying it, so it leaves the place it had. An empty child is
// ignored, but an empty target throws.
void Element::appendChild(const Element &child)
{
    if (!child.m_node)
        return;
    requireNode(m_node);
    if (child.m_node->doc != m_node->doc)
        throw XmlError(QStringLiteral("Elemento XML de outro documento"));
    // Walks from the target up to the top. Meeting the child there means it is the target or one
    // of its ancestors, and linking it would close a loop that walks and frees of the tree would
    // never get out of.
    for (xmlNode *p = m_node; p; p = p->parent) {
        if (p == child.m_node)
            throw XmlError(QStringLiteral("Elemento XML não pode conter a si mesmo"));
    }
    xmlUnlinkNode(child.m_node);
    xmlAddChild(m_node, child.m_node);
}

Element Element::parent() const
{
    if (!m_node || !m_node->parent || m_node->parent->type != XML_ELEMENT_NODE)
        return {};
    return Element(m_node->parent);
}

QList<Element> Element::children() const
{
    QList<Element> list;
    if (!m_node)
        return list;
    for (xmlNode *c = m_node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE)
            list << Element(c);
    }
    return list;
}

// Looks at direct children only, in document order, and compares the name with its prefix as
// written. The same element under another prefix is not found; findAnyNs ignores the prefix, and
// findNs compares the namespace itself.
Element Element::find(const QString &name) const
{
    if (!m_node)
        return {};
    for (xmlNode *c = m_node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && qualifiedName(c) == name)
            return Element(c);
    }
    return {};
}

QList<Element> Element::findAll(const QString &name) const
{
    QList<Element> list;
    if (!m_node)
        return list;
    for (xmlNode *c = m_node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && qualifiedName(c) == name)
            list << Element(c);
    }
    return list;
}

Element Element::findAnyNs(const QString &localName) const
{
    if (!m_node)
        return {};
    const QByteArray n = toXmlBytes(localName);
    for (xmlNode *c = m_node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, bytes(n)))
            return Element(c);
    }
    return {};
}

QList<Element> Element::findAllAnyNs(const QString &localName) const
{
    QList<Element> list;
    if (!m_node)
        return list;
    const QByteArray n = toXmlBytes(localName);
    for (xmlNode *c = m_node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, bytes(n)))
            list << Element(c);
    }
    return list;
}

namespace {

// An empty URI asks for an element in no namespace, which covers both a missing declaration and
// one undone with xmlns="".
bool inNamespace(const xmlNode *n, const QByteArray &uri)
{
    if (uri.isEmpty())
        return !n->ns || !n->ns->href || !*n->ns->href;
    return n->ns && xmlStrEqual(n->ns->href, bytes(uri));
}

} // namespace

Element Element::findNs(const QString &localName, const QString &namespaceUri) const
{
    if (!m_node)
        return {};
    const QByteArray n = toXmlBytes(localName);
    const QByteArray uri = toXmlBytes(namespaceUri);
    for (xmlNode *c = m_node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, bytes(n)) && inNamespace(c, uri))
            return Element(c);
    }
    return {};
}

QList<Element> Element::findAllNs(const QString &localName, const QString &namespaceUri) const
{
    QList<Element> list;
    if (!m_node)
        return list;
    const QByteArray n = toXmlBytes(localName);
    const QByteArray uri = toXmlBytes(namespaceUri);
    for (xmlNode *c = m_node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, bytes(n)) && inNamespace(c, uri))
            list << Element(c);
    }
    return list;
}

// ---------------------------------------------------------- several documents

namespace {

// Where the root element of one parsed part starts and ends (byte offsets
// in the part), taken from the parser's position as the root opens and
// closes.
struct RootBounds {
    // Errors after the root has closed are left out, since that text may be the next document. The
    // offsets begin and finish stay -1 until the root opens and closes.
    ParseErrorSink errors; // first error before the root closed
    startElementNsSAX2Func start = nullptr;
    endElementNsSAX2Func end = nullptr;
    const char *data = nullptr;
    int depth = 0;
    long begin = -1;
    long finish = -1;
    QString localName;
    QString namespaceUri;
};

// The parser drops input it has used and moves its buffer along: `consumed` counts the dropped
// bytes and cur - base the position in what is left. The sum is the offset from the start of the
// input, and matches the source only because the input is already UTF-8.
long parserOffset(xmlParserCtxtPtr ctxt)
{
    return long(ctxt->input->consumed) + long(ctxt->input->cur - ctxt->input->base);
}

void boundsStart(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI, int nbNs,
                 const xmlChar **namespaces, int nbAttributes, int nbDefaulted, const xmlChar **attributes)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto *b = static_cast<RootBounds *>(ctxt->_private);
    // Only the outermost element sets the start and the names; nested ones just raise the depth so
    // that boundsEnd can tell when the root closes.
    if (b->depth++ == 0 && b->begin < 0) {
        // The parser stands at the end of the start tag; its "<" is the
        // last one before (attribute values cannot hold "<").
        long pos = parserOffset(ctxt);
        while (pos > 0 && b->data[pos] != '<')
            --pos;
        b->begin = pos;
        b->localName = fromXml(localname);
        b->namespaceUri = fromXml(URI);
    }
    // libxml2's own callback still builds the node.
    b->start(ctx, localname, prefix, URI, nbNs, namespaces, nbAttributes, nbDefaulted, attributes);
}

void boundsEnd(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto *b = static_cast<RootBounds *>(ctxt->_private);
    // By now the end tag has been read, so the offset stands just past its ">" and can serve
    // directly as the end of the document's text.
    if (--b->depth == 0 && b->finish < 0)
        b->finish = parserOffset(ctxt);
    b->end(ctx, localname, prefix, URI);
}

void boundsError(void *userData, xmlErrorPtr error)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(userData);
    auto *b = ctxt ? static_cast<RootBounds *>(ctxt->_private) : nullptr;
    // What follows the root is parsed again as the next document.
    if (!b || !error || error->level < XML_ERR_ERROR || b->errors.has || b->finish >= 0)
        return;
    b->errors.has = true;
    b->errors.message = QString::fromUtf8(error->message ? error->message : "").trimmed();
    b->errors.line = error->line;
    b->errors.column = error->int2;
}

[[noreturn]] void malformed(const ParseErrorSink &sink, const QString &fallback)
{
    // The parser's first error is preferred to the fallback. Its line and column count from the
    // start of what was parsed, so in splitDocuments those of a later document count from where
    // that part starts.
    QString detail = sink.has ? sink.message : fallback;
    if (sink.has && sink.line > 0)
        detail += QStringLiteral(" (linha %1, coluna %2)").arg(sink.line).arg(sink.column);
    throw XmlError(QStringLiteral("XML mal formado: %1").arg(detail));
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Offset of the first byte that does not belong to a valid UTF-8 sequence;
// -1 when all are valid.
qsizetype firstBadUtf8(const QByteArray &b)
{
    // Returns the offset of the lead byte, even when a later byte of the sequence is the wrong
    // one. For the Windows-1252 bytes 53 E3 6F ("São"), E3 asks for two more bytes, 6F is not a
    // continuation byte, and the result is 1.
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData());
    const qsizetype n = b.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return i;
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Well-shaped sequences can still be invalid: a character written longer than needed, such
        // as E0 80 80, a surrogate, or a value above 0x10FFFF. The two-byte case needs no check,
        // since lead bytes C0 and C1 were already left out.
        if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return i;
        i += extra + 1;
    }
    return -1;
}

} // namespace

// Cuts a text holding one document after another into its root elements. Each round parses from p
// on, notes where the first root opens and closes, and continues after it. The parts carry the
// text from the root's start tag to its end tag, without declaration or comments around it.
QList<DocumentPart> splitDocuments(const QString &text)
{
    ensureInit();
    QString source = text;
    if (source.startsWith(QChar(0xFEFF)))
        source.remove(0, 1);
    if (const QString grande = campoGrandeDemais(source); !grande.isEmpty())
        throw XmlError(grande);
    const QByteArray utf8 = source.toUtf8();
    QList<DocumentPart> documents;
    qsizetype p = 0;
    for (;;) {
        // Blanks, comments and processing instructions after a document
        // belong to no document; the next one may open with its own
        // declaration.
        for (;;) {
            while (p < utf8.size() && blank(utf8.at(p)))
                ++p;
            const QByteArray resto = QByteArray::fromRawData(utf8.constData() + p, utf8.size() - p);
            qsizetype fim = -1;
            // Before the first document these are left to the parser as part of its opening.
            // Between documents they are skipped here, except an XML declaration, which opens the
            // next one.
            if (p > 0 && resto.startsWith("<!--"))
                fim = resto.indexOf("-->", 4) + 3;
            else if (p > 0 && resto.startsWith("<?") && !resto.startsWith("<?xml ") && !resto.startsWith("<?xml?"))
                fim = resto.indexOf("?>", 2) + 2;
            else
                break;
            // A missing end makes indexOf give -1, so fim is 2 for a comment and 1 for an
            // instruction; a found end gives at least 7 and 4. One test below 3 thus covers both
            // cases.
            if (fim < 3)
                throw XmlError(QStringLiteral("XML mal formado: comentário ou instrução sem fim após o documento"));
            p += fim;
        }
        if (p >= utf8.size())
            break;
        const char *part = utf8.constData() + p;
        const int size = int(utf8.size() - p);
        std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlCreateMemoryParserCtxt(part, size),
                                                                        xmlFreeParserCtxt);
        if (!ctxt)
            throw XmlError(QStringLiteral("XML mal formado: sem memória para ler o texto"));
        // The text is UTF-8 here whatever a declaration says.
        xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
        RootBounds bounds;
        bounds.data = part;
        bounds.start = ctxt->sax->startElementNs;
        bounds.end = ctxt->sax->endElementNs;
        ctxt->_private = &bounds;
        ctxt->sax->startElementNs = boundsStart;
        ctxt->sax->endElementNs = boundsEnd;
        ctxt->sax->serror = boundsError;
        ctxt->sax->error = nullptr;
        ctxt->sax->warning = nullptr;
        // The parser is given everything that is left, so it complains about whatever follows the
        // first root; boundsError ignores that, and the return value is not used. Success is
        // judged below by the bounds found.
        xmlParseDocument(ctxt.get());
        // Freeing a parser context does not free its document, so the tree is taken out here and
        // freed on every way out, refusals included.
        std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(ctxt->myDoc, xmlFreeDoc);
        ctxt->myDoc = nullptr;
        // A root that never closed leaves finish at -1, which is not above begin, so it is refused
        // here even if no error was recorded.
        if (bounds.errors.has || bounds.begin < 0 || bounds.finish <= bounds.begin)
            malformed(bounds.errors, p == 0 ? QStringLiteral("documento sem elemento raiz")
                                            : QStringLiteral("texto após o fim do documento"));
        if (doc && (doc->intSubset || doc->extSubset))
            throw XmlError(QStringLiteral("XML mal formado: declaração DOCTYPE não é aceita"));
        documents << DocumentPart{QString::fromUtf8(part + bounds.begin, bounds.finish - bounds.begin),
                                  bounds.localName, bounds.namespaceUri};
        p += bounds.finish;
    }
    if (documents.isEmpty())
        throw XmlError(QStringLiteral("XML mal formado: o texto está vazio"));
    return documents;
}

QString decodeXmlBytes(const QByteArray &bytesIn)
{
    QByteArray b = bytesIn;
    // Positions in the messages below add back the bytes removed here: bytesIn.size() - b.size()
    // is 3 after a byte order mark and 0 otherwise, so they match the file as it was given.
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    QString encoding = QStringLiteral("UTF-8");
    if (b.startsWith("<?xml")) {
        const qsizetype end = b.indexOf("?>");
        // A declaration without its end yields an empty string, so the encoding stays UTF-8 and
        // the parser reports the broken declaration later. The declaration itself is kept in the
        // text returned.
        const QString decl = QString::fromLatin1(b.left(end < 0 ? 0 : end));
        static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
        const QRegularExpressionMatch m = re.match(decl);
        if (m.hasMatch())
            encoding = m.captured(1).toUpper();
    }
    if (encoding == QLatin1String("UTF-8") || encoding == QLatin1String("UTF8")) {
        // Checked strictly because QString::fromUtf8 would quietly put replacement characters in
        // place of bad bytes, changing names and texts without anyone noticing.
        const qsizetype bad = firstBadUtf8(b);
        if (bad >= 0)
            throw XmlError(QStringLiteral("O arquivo declara a codificação UTF-8, mas contém bytes que não são UTF-8 "
                                          "(byte 0x%1 na posição %2); ele foi gravado em outra codificação, "
                                          "como Windows-1252, e não pode ser lido sem trocar caracteres.")
                               .arg(QString::number(uchar(b.at(bad)), 16).toUpper().rightJustified(2, QLatin1Char('0')))
                               .arg(bad + (bytesIn.size() - b.size())));
        return QString::fromUtf8(b);
    }
    if (encoding == QLatin1String("US-ASCII") || encoding == QLatin1String("ASCII")) {
        // ASCII has no byte above 0x7F: such a byte is text of another
        // encoding (UTF-8 "SÃO" would read as "SÃƒO").
        for (qsizetype i = 0; i < b.size(); ++i)
            if (uchar(b.at(i)) > 0x7F)
                throw XmlError(QStringLiteral("O arquivo declara a codificação %1, mas contém o byte 0x%2 na posição "
                                              "%3, que não é ASCII; ele foi gravado em outra codificação e não pode "
                                              "ser lido sem trocar caracteres.")
                                   .arg(encoding)
                                   .arg(QString::number(uchar(b.at(i)), 16).toUpper())
                                   .arg(i + (bytesIn.size() - b.size())));
        return QString::fromLatin1(b);
    }
    // Windows-1252 and ISO-8859-1 agree except from 0x80 to 0x9F, where the first has printable
    // characters such as the euro sign and the second only control codes. Reading all four names
    // the same way keeps those characters.
    if (encoding == QLatin1String("ISO-8859-1") || encoding == QLatin1String("WINDOWS-1252")
        || encoding == QLatin1String("CP1252") || encoding == QLatin1String("LATIN1"))
        return win1252::decode(b);
    throw XmlError(QStringLiteral("Codificação de caracteres não suportada no XML: %1").arg(encoding));
}

// --------------------------------------------------------------- Document

Document::Document() { create(); }
Document::~Document() { release(); }

// The tree changes hands without moving, so Elements taken from `other` stay valid and now depend
// on this Document. `other` gets a new empty tree, so it can still be used.
Document::Document(Document &&other) noexcept
    : m_doc(other.m_doc), m_pending(other.m_pending), m_saveOptions(other.m_saveOptions)
{
    other.m_doc = nullptr;
    other.m_pending = nullptr;
    other.create();
}

Document &Document::operator=(Document &&other) noexcept
{
    // Moving a Document onto itself would free the very tree it is about to take.
    if (this != &other) {
        release();
        m_doc = other.m_doc;
        m_pending = other.m_pending;
        m_saveOptions = other.m_saveOptions;
        other.m_doc = nullptr;
        other.m_pending = nullptr;
        other.create();
    }
    return *this;
}

// m_pending belongs to the document but is not linked into its tree. It holds the elements made by
// createElement until they are placed, so they are neither saved nor leaked if they never are.
void Document::create()
{
    ensureInit();
    m_doc = xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0"));
    m_doc->encoding = xmlStrdup(reinterpret_cast<const xmlChar *>("UTF-8"));
    m_pending = xmlNewDocNode(m_doc, nullptr, reinterpret_cast<const xmlChar *>("pending"), nullptr);
}

void Document::release()
{
    // The pending nodes go first: freeing a node consults its document, for instance to know
    // whether a name lives in the shared dictionary, so the document must still exist.
    if (m_pending) {
        xmlFreeNode(m_pending);
        m_pending = nullptr;
    }
    if (m_doc) {
        xmlFreeDoc(m_doc);
        m_doc = nullptr;
    }
}

void Document::clear()
{
    release();
    create();
}

namespace {

void spanStart(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI, int nbNs,
               const xmlChar **namespaces, int nbAttributes, int nbDefaulted, const xmlChar **attributes)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    SpanRecorder &r = static_cast<LoadState *>(ctxt->_private)->recorder;
    // The parser stands at the end of the start tag; its "<" is the last
    // one before (attribute values cannot hold "<").
    long pos = parserOffset(ctxt);
    while (pos > 0 && r.data[pos] != '<')
        --pos;
    // libxml2's callback comes first because it creates the node and makes it ctxt->node, the key
    // of the span. The end stays -1 until spanEnd fills it in.
    r.start(ctx, localname, prefix, URI, nbNs, namespaces, nbAttributes, nbDefaulted, attributes);
    if (ctxt->node)
        r.spans->insert(ctxt->node, {qsizetype(pos), -1});
}

void spanEnd(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    SpanRecorder &r = static_cast<LoadState *>(ctxt->_private)->recorder;
    // Called once the end tag (or "/>") was read.
    if (ctxt->node) {
        // Must be done before libxml2's callback below, which takes the element off the parser's
        // stack and makes its parent the current node.
        const auto it = r.spans->find(ctxt->node);
        if (it != r.spans->end())
            it->second = parserOffset(ctxt);
    }
    r.end(ctx, localname, prefix, URI);
}

void vigiadoStart(void *ctx, const xmlChar *localname, const xmlChar *prefix, const xmlChar *URI, int nbNs,
                  const xmlChar **namespaces, int nbAttributes, int nbDefaulted, const xmlChar **attributes)
{
    auto *ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    VigiaDaLeitura &v = static_cast<LoadState *>(ctxt->_private)->vigia;
    if (v.parada)
        return;
    // Looks on the 128th element, the 256th and so on. An exception must not pass through
    // libxml2's C frames, so it is kept in `parada`, the parser is told to stop, and parseText
    // throws it again once libxml2 has returned.
    if (++v.elementos % 128 == 0) {
        try {
            pdv::ParaSeInterrompido(QStringLiteral("A leitura do XML"));
        } catch (...) {
            // Nothing more is built: the tree so far is dropped with the parse.
            v.parada = std::current_exception();
            xmlStopParser(ctxt);
            return;
        }
    }
    v.start(ctx, localname, prefix, URI, nbNs, namespaces, nbAttributes, nbDefaulted, attributes);
}

// A text a bound refused at `posicao` (always where markup begins) that is
// not well formed before that place stays a malformed one: the part before
// it (which kept within the bounds) is parsed, and an error other than its
// end coming too soon raises XmlError as the whole text's would.
void malformadoAntes(QStringView texto, qsizetype posicao)
{
    if (posicao <= 0)
        return;
    const QByteArray prefixo = texto.first(posicao).toUtf8();
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt)
        return;
    LoadState state;
    ctxt->_private = &state;
    ctxt->sax->serror = collectError;
    ctxt->sax->error = nullptr;
    ctxt->sax->warning = nullptr;
    // The tree is thrown away; only the error left in the sink matters.
    xmlDocPtr parsed = xmlCtxtReadMemory(ctxt.get(), prefixo.constData(), int(prefixo.size()), nullptr, "UTF-8",
                                         XML_PARSE_NONET);
    if (parsed)
        xmlFreeDoc(parsed);
    // These codes only say that the text ended too soon, which the cut itself causes. For
    // "<a><b/>" the open a gives such a code and the caller goes on to its limit refusal; for
    // "<a><b></c>" the mismatched tag is a real error and is thrown as malformed.
    const int fim[] = {XML_ERR_TAG_NOT_FINISHED, XML_ERR_DOCUMENT_EMPTY, XML_ERR_DOCUMENT_END};
    if (state.sink.has && std::find(std::begin(fim), std::end(fim), state.sink.code) == std::end(fim))
        malformed(state.sink, QString());
}

// Parses the text as Document::loadFromXml says; with `spans`, where each
// element stands in `utf8`; with `limits`, bounded by them.
xmlDocPtr parseText(const QString &text, QByteArray &utf8, QHash<const xmlNode *, QPair<qsizetype, qsizetype>> *spans,
                    const xml::ParseLimits *limits = nullptr)
{
    // The steps go from cheap to costly: stop request, length, scan of the shape, conversion,
    // parse. Moving the conversion or the parse up would spend memory and time on texts that are
    // going to be refused.
    if (limits)
        pdv::ParaSeInterrompido(QStringLiteral("A leitura do XML"));
    QString source = text;
    if (source.startsWith(QChar(0xFEFF)))
        source.remove(0, 1);
    const auto grandeDemais = [&] {
        return XmlLimitError(QStringLiteral("tem mais de %1; nenhum documento fiscal desse tipo é tão grande")
                                 .arg(tamanhoDito(limits->maxBytes)));
    };
    // No character takes less than a byte in UTF-8: counted before any copy.
    const bool bytesLimitados = limits && limits->maxBytes > 0;
    // Each UTF-16 unit takes at least one byte in UTF-8, so this can refuse but not yet accept.
    // With a bound of 1000, 1001 plain letters stop here, while 600 letters "ã" pass and are
    // refused below at 1200 bytes.
    if (bytesLimitados && source.size() > limits->maxBytes)
        throw grandeDemais();
    if (const FormaRecusada r = ExameDaForma(source, limits).examina(); !r.motivo.isEmpty()) {
        if (r.limite) {
            // This throws first if the text was already malformed before the bound, so
            // XmlLimitError is kept for texts well formed up to that point.
            malformadoAntes(source, r.posicao);
            throw XmlLimitError(r.motivo);
        }
        throw XmlError(r.motivo);
    }
    if (source.trimmed().isEmpty())
        throw XmlError(QStringLiteral("XML mal formado: o texto está vazio"));
    utf8 = source.toUtf8();
    if (bytesLimitados && utf8.size() > limits->maxBytes)
        throw grandeDemais();

    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(),
                                                                    xmlFreeParserCtxt);
    if (!ctxt)
        throw XmlError(QStringLiteral("XML mal formado: sem memória para ler o texto"));
    LoadState state;
    ctxt->_private = &state;
    ctxt->sax->serror = collectError;
    ctxt->sax->error = nullptr;
    ctxt->sax->warning = nullptr;
    ctxt->vctxt.error = nullptr;
    ctxt->vctxt.warning = nullptr;
    if (spans) {
        // The recorder points into utf8, so that buffer must not change or be freed during the
        // parse; the caller keeps it, because the recorded offsets refer to it.
        state.recorder.start = ctxt->sax->startElementNs;
        state.recorder.end = ctxt->sax->endElementNs;
        state.recorder.data = utf8.constData();
        state.recorder.spans = spans;
        ctxt->sax->startElementNs = spanStart;
        ctxt->sax->endElementNs = spanEnd;
    }
    if (limits) {
        // Installed last on purpose, so it wraps whatever is there: with spans, each start tag
        // goes through vigiadoStart, then spanStart, then libxml2's own callback. The other order
        // would leave the recorder out.
        state.vigia.start = ctxt->sax->startElementNs;
        ctxt->sax->startElementNs = vigiadoStart;
    }

    xmlDocPtr parsed = xmlCtxtReadMemory(ctxt.get(), utf8.constData(), int(utf8.size()), nullptr,
                                         "UTF-8", XML_PARSE_NONET);
    // Handled before the checks below, because a parse stopped halfway is not well formed and
    // would otherwise be reported as a malformed text.
    if (state.vigia.parada) {
        if (parsed)
            xmlFreeDoc(parsed);
        std::rethrow_exception(state.vigia.parada);
    }
    const ParseErrorSink &sink = state.sink;
    // A tree alone is not enough: libxml2 still returns one for namespace errors, such as a prefix
    // that was never declared, so those flags and the recorded error are checked as well.
    const bool ok = parsed && ctxt->wellFormed && ctxt->nsWellFormed && !sink.has
        && xmlDocGetRootElement(parsed);
    // Fiscal documents never carry a DTD; refusing it keeps entity tricks
    // (external files, expansion bombs) out entirely.
    const bool hasDtd = parsed && (parsed->intSubset || parsed->extSubset);
    if (!ok || hasDtd) {
        if (parsed)
            xmlFreeDoc(parsed);
        QString detail = sink.has ? sink.message
            : hasDtd               ? QStringLiteral("declaração DOCTYPE não é aceita")
                                   : QStringLiteral("documento sem elemento raiz");
        if (sink.has && sink.line > 0)
            detail += QStringLiteral(" (linha %1, coluna %2)").arg(sink.line).arg(sink.column);
        throw XmlError(QStringLiteral("XML mal formado: %1").arg(detail));
    }
    return parsed;
}

} // namespace

void Document::loadFromXml(const QString &text)
{
    // Done before parsing, so a refused text leaves the Document empty instead of with its old
    // content, and Elements of the old tree are invalid either way.
    clear();
    QByteArray utf8;
    adopt(parseText(text, utf8, nullptr));
}

// Takes ownership of `parsed`, which the caller must not free. The old pending node is freed
// before its document, for the reason release follows the same order.
void Document::adopt(_xmlDoc *parsed)
{
    xmlNode *pendingOld = m_pending;
    xmlDocPtr oldDoc = m_doc;
    m_doc = parsed;
    m_pending = xmlNewDocNode(m_doc, nullptr, reinterpret_cast<const xmlChar *>("pending"), nullptr);
    xmlFreeNode(pendingOld);
    xmlFreeDoc(oldDoc);
}

Document Document::parse(const QString &text)
{
    Document d;
    d.loadFromXml(text);
    return d;
}

void Document::loadFromXml(const QString &text, const ParseLimits &limits)
{
    clear();
    QByteArray utf8;
    adopt(parseText(text, utf8, nullptr, &limits));
}

Document Document::parse(const QString &text, const ParseLimits &limits)
{
    Document d;
    d.loadFromXml(text, limits);
    return d;
}

Element Document::root() const { return m_doc ? Element(xmlDocGetRootElement(m_doc)) : Element(); }

void Document::setRoot(const Element &element)
{
    requireNode(element.node());
    if (element.node()->doc != m_doc)
        throw XmlError(QStringLiteral("Elemento XML de outro documento"));
    // Unlinked first, which matters in two cases. An element from inside the old root is taken out
    // before that root is freed. And setting the present root again leaves the document with no
    // root for a moment, so `old` is null and nothing is freed.
    xmlUnlinkNode(element.node());
    xmlNode *old = xmlDocSetRootElement(m_doc, element.node());
    if (old && old != element.node()) {
        xmlUnlinkNode(old);
        xmlFreeNode(old);
    }
}

Element Document::createElement(const QString &name, const QString &namespaceUri,
                                const QString &prefix)
{
    QString local = name;
    QString pfx = prefix;
    // A name such as "a:b" is split only when no prefix was given. With both, the colon stays in
    // the local name and the check below refuses it.
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    if (colon >= 0 && pfx.isEmpty()) {
        pfx = name.left(colon);
        local = name.mid(colon + 1);
    }
    const QByteArray n = toXmlBytes(local);
    if (n.isEmpty() || xmlValidateNCName(bytes(n), 0) != 0
        || (!pfx.isEmpty() && xmlValidateNCName(bytes(toXmlBytes(pfx)), 0) != 0))
        throw XmlError(QStringLiteral("Nome de elemento XML inválido: \"%1\"").arg(name));

    xmlNode *node = xmlNewDocNode(m_doc, nullptr, bytes(n), nullptr);
    if (!namespaceUri.isEmpty()) {
        // The namespace is declared on the new node itself, as it has no parent yet to take one
        // from. A null prefix makes it the default namespace.
        const QByteArray p = toXmlBytes(pfx);
        xmlNs *ns = xmlNewNs(node, bytes(toXmlBytes(namespaceUri)), p.isEmpty() ? nullptr : bytes(p));
        xmlSetNs(node, ns);
    } else if (!pfx.isEmpty()) {
        // A prefix with no namespace of its own (a writer's default prefix):
        // keep the qualified name as it was asked for.
        xmlNodeSetName(node, bytes(toXmlBytes(pfx + QLatin1Char(':') + local)));
    }
    // Parked under the pending node until setRoot or appendChild moves it into the tree.
    xmlAddChild(m_pending, node);
    return Element(node);
}

static int libxmlOptions(SaveOptions options)
{
    // libxml2 never writes the declaration; toUtf8 adds its own, so its exact form and the line
    // break after it are decided there.
    int o = XML_SAVE_NO_DECL;
    if (options & SaveNoEmptyTags)
        o |= XML_SAVE_NO_EMPTY;
    if (options & SaveIndent)
        o |= XML_SAVE_FORMAT;
    return o;
}

// A null node saves the whole document, otherwise only that node and what is below it. Line breaks
// at the end are cut, as xmlSaveDoc adds one after the root.
static QByteArray saveNode(xmlDocPtr doc, xmlNodePtr node, SaveOptions options)
{
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> buf(xmlBufferCreate(), xmlBufferFree);
    // The default scheme grows the buffer to the exact size at every write,
    // copying it each time: saving became quadratic in the document's size.
    xmlBufferSetAllocationScheme(buf.get(), XML_BUFFER_ALLOC_DOUBLEIT);
    xmlSaveCtxtPtr ctxt = xmlSaveToBuffer(buf.get(), "UTF-8", libxmlOptions(options));
    if (!ctxt)
        throw XmlError(QStringLiteral("Falha ao gravar o XML"));
    if (node)
        xmlSaveTree(ctxt, node);
    else
        xmlSaveDoc(ctxt, doc);
    // Closing flushes what is still waiting into the buffer, so the content must be read only
    // after it.
    xmlSaveClose(ctxt);
    QByteArray out(reinterpret_cast<const char *>(xmlBufferContent(buf.get())),
                   int(xmlBufferLength(buf.get())));
    while (out.endsWith('\n'))
        out.chop(1);
    return out;
}

QByteArray Document::toUtf8(SaveOptions options) const
{
    QByteArray body;
    // A Document with no root gives an empty body, so the result is the declaration alone, or
    // nothing with SaveNoDeclaration.
    if (xmlDocGetRootElement(m_doc))
        body = saveNode(m_doc, nullptr, options);
    if (options & SaveNoDeclaration)
        return body;
    QByteArray decl("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    if (options & SaveIndent)
        decl += '\n';
    return decl + body;
}

QString Document::toXml(SaveOptions options) const { return QString::fromUtf8(toUtf8(options)); }

QString Document::elementToXml(const Element &element, SaveOptions options) const
{
    requireNode(element.node());
    return QString::fromUtf8(saveNode(m_doc, element.node(), options));
}

QByteArray Document::canonicalize() const
{
    xmlChar *out = nullptr;
    // Inclusive canonical form of the whole document; the 0 leaves comments out. The output is
    // handed to XmlString before the size is checked, so it is freed on failure too.
    const int size = xmlC14NDocDumpMemory(m_doc, nullptr, XML_C14N_1_0, nullptr, 0, &out);
    XmlString owned(out);
    if (size < 0)
        throw XmlError(QStringLiteral("Falha na canonicalização do XML"));
    return QByteArray(reinterpret_cast<const char *>(out), size);
}

// Asked by libxml2 for each node: visible if walking up its parents meets the apex. A namespace
// declaration is an xmlNs, which has no parent field where a node has one, so the walk starts from
// the parent passed alongside.
static int visibleInSubtree(void *userData, xmlNodePtr node, xmlNodePtr parent)
{
    const auto *apex = static_cast<const xmlNode *>(userData);
    const xmlNode *n = (node == nullptr || node->type == XML_NAMESPACE_DECL) ? parent : node;
    for (; n; n = n->parent) {
        if (n == apex)
            return 1;
    }
    return 0;
}

// Inclusive form of one element, so namespace declarations in scope from its ancestors appear on
// it even when it does not use them. The same element under another parent can therefore give
// other bytes.
QByteArray Document::canonicalize(const Element &element) const
{
    requireNode(element.node());
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    if (!buf)
        throw XmlError(QStringLiteral("Falha na canonicalização do XML"));
    const int rc = xmlC14NExecute(m_doc, visibleInSubtree, element.node(), XML_C14N_1_0, nullptr, 0, buf);
    QByteArray out;
    if (rc >= 0)
        out = QByteArray(reinterpret_cast<const char *>(xmlOutputBufferGetContent(buf)),
                         int(xmlOutputBufferGetSize(buf)));
    // Frees the buffer, so the bytes are copied before it, and the error is thrown after it so
    // that nothing leaks.
    xmlOutputBufferClose(buf);
    if (rc < 0)
        throw XmlError(QStringLiteral("Falha na canonicalização do XML"));
    return out;
}


// ---------------------------------------------------------- parts as received

namespace {

// The exclusive form writes only the namespaces an element actually uses. standaloneText relies on
// that: a part compares equal before and after its declarations move from an ancestor onto it.
QByteArray exclusiveCanonical(xmlDocPtr doc, xmlNodePtr node)
{
    xmlOutputBufferPtr buf = xmlAllocOutputBuffer(nullptr);
    if (!buf)
        throw XmlError(QStringLiteral("Falha na canonicalização do XML"));
    const int rc = xmlC14NExecute(doc, visibleInSubtree, node, XML_C14N_EXCLUSIVE_1_0, nullptr, 0, buf);
    QByteArray out;
    if (rc >= 0)
        out = QByteArray(reinterpret_cast<const char *>(xmlOutputBufferGetContent(buf)), int(xmlOutputBufferGetSize(buf)));
    xmlOutputBufferClose(buf);
    if (rc < 0)
        throw XmlError(QStringLiteral("Falha na canonicalização do XML"));
    return out;
}

// The declaration `ns` is made on `from` or on an ancestor of it up to
// `apex`, both included.
bool declaredWithin(const xmlNs *ns, const xmlNode *from, const xmlNode *apex)
{
    // Compares pointers, not prefixes or URIs: a node's ns points at the very declaration it uses.
    // An equal declaration made further out therefore does not count as being inside.
    for (const xmlNode *n = from; n; n = n->parent) {
        for (const xmlNs *d = n->nsDef; d; d = d->next)
            if (d == ns)
                return true;
        if (n == apex)
            break;
    }
    return false;
}

QString escapedAttribute(const QString &value)
{
    QString v = value;
    // The ampersand goes first; replaced later, it would change the "&lt;" already written into
    // "&amp;lt;".
    v.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    v.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    v.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return v;
}

} // namespace

// Passes default limits rather than none, so the scan and the parse look at stop requests here
// too.
SourceDocument SourceDocument::parse(const QString &text) { return parse(text, ParseLimits{}); }

SourceDocument SourceDocument::parse(const QString &text, const ParseLimits &limits)
{
    SourceDocument d;
    // The spans are keyed by node and point into m_utf8, so the tree, the text and the spans must
    // come from the same parse and stay together.
    d.m_doc.adopt(parseText(text, d.m_utf8, &d.m_spans, &limits));
    return d;
}

QString SourceDocument::sourceText(const Element &element) const
{
    requireNode(element.node());
    // In "<r><a>1</a></r>" the span of a is 3 to 11, and those 8 bytes are returned. An element
    // added after the parse has no span and is refused.
    const auto it = m_spans.constFind(element.node());
    const QString nome = qualifiedName(element.node());
    if (it == m_spans.constEnd() || element.node()->doc != m_doc.handle())
        throw XmlError(QStringLiteral("O elemento %1 não é do texto lido").arg(nome));
    const qsizetype inicio = it->first;
    const qsizetype fim = it->second;
    const QByteArray marca = '<' + nome.toUtf8();
    // Guards against an offset that does not fit the text: the bytes must open with "<" and the
    // element's name and end with ">". Anything else raises an error instead of returning a wrong
    // piece.
    if (inicio < 0 || fim <= inicio || fim > m_utf8.size() || m_utf8.at(fim - 1) != '>'
        || m_utf8.mid(inicio, marca.size()) != marca)
        throw XmlError(QStringLiteral("O texto do elemento %1 não foi encontrado como foi recebido").arg(nome));
    return QString::fromUtf8(m_utf8.constData() + inicio, fim - inicio);
}

QString SourceDocument::standaloneText(const Element &element, const QString &defaultNamespaceAround) const
{
    // The part as received can use prefixes declared on ancestors, which are lost when it is cut
    // out. The steps are: collect those declarations, adjust for the default namespace of the
    // place it will go to, insert them in the start tag, then parse the result and compare it with
    // the original.
    QString text = sourceText(element);
    xmlNodePtr apex = element.node();
    const QString nome = qualifiedName(apex);

    // Prefix (null: the default namespace) and URI of each declaration the
    // part's names take from outside it, in the order first met.
    QList<QPair<QByteArray, QString>> needed;
    bool allInNamespaces = true;
    const auto need = [&](const xmlNs *ns, const xmlNode *at) {
        if (!ns || (ns->prefix && xmlStrEqual(ns->prefix, reinterpret_cast<const xmlChar *>("xml"))))
            return;
        // Declared inside the part, so the text already carries it.
        if (declaredWithin(ns, at, apex))
            return;
        const QByteArray prefix = ns->prefix ? QByteArray(reinterpret_cast<const char *>(ns->prefix)) : QByteArray();
        // One entry per prefix is enough, because at the apex a prefix can stand for only one
        // outer declaration. Null and empty compare equal as QByteArray, hence the separate isNull
        // test.
        for (const auto &n : needed)
            if (n.first.isNull() == prefix.isNull() && n.first == prefix)
                return;
        needed << qMakePair(prefix, fromXml(ns->href));
    };
    for (xmlNodePtr n = apex; n;) {
        if (n->type == XML_ELEMENT_NODE) {
            allInNamespaces = allInNamespaces && n->ns;
            need(n->ns, n);
            for (xmlAttrPtr a = n->properties; a; a = a->next)
                need(a->ns, n);
        }
        // Depth first through the part only.
        if (n->type == XML_ELEMENT_NODE && n->children) {
            n = n->children;
            continue;
        }
        // With no children left to enter, climbs until some node has a next sibling. Stopping at
        // the apex keeps the walk from going on to the elements that follow the part.
        while (n != apex && !n->next)
            n = n->parent;
        n = n == apex ? nullptr : n->next;
    }
    if (!defaultNamespaceAround.isEmpty()) {
        if (allInNamespaces) {
            // The surrounding text already provides this default namespace, so declaring it again
            // would only add to the received text.
            needed.removeIf([&](const QPair<QByteArray, QString> &n) {
                return n.first.isNull() && n.second == defaultNamespaceAround;
            });
        } else {
            // An element in no namespace would fall into the surrounding default one. If nothing
            // declares a default for the part, a null prefix with an empty URI is added, so "<a>"
            // becomes "<a xmlns="">".
            bool declaresDefault = false;
            for (const xmlNs *d = apex->nsDef; d; d = d->next)
                declaresDefault = declaresDefault || !d->prefix;
            // An undeclared default (xmlns="") is none.
            const xmlNs *inScope = xmlSearchNs(apex->doc, apex, nullptr);
            if (!declaresDefault && (!inScope || !inScope->href || !*inScope->href))
                needed << qMakePair(QByteArray(), QString());
        }
    }

    if (!needed.isEmpty()) {
        QString declarations;
        for (const auto &n : needed)
            declarations += (n.first.isNull() ? QStringLiteral(" xmlns=\"")
                                              : QStringLiteral(" xmlns:") + QString::fromUtf8(n.first) + QStringLiteral("=\""))
                + escapedAttribute(n.second) + QLatin1Char('"');
        // Inserted right after the name: for "<p:a x="1">" the name has 3 characters, so position
        // 4 gives "<p:a xmlns:p="..." x="1">". Everything else keeps the characters received.
        text.insert(1 + nome.size(), declarations);
    }

    // The text taken reads back as the element it was taken for.
    const bool around = !defaultNamespaceAround.isEmpty();
    Document check;
    try {
        check.loadFromXml(around ? QStringLiteral("<x xmlns=\"%1\">").arg(escapedAttribute(defaultNamespaceAround)) + text
                                       + QStringLiteral("</x>")
                                 : text);
    } catch (const XmlError &e) {
        throw XmlError(QStringLiteral("O texto do elemento %1 não pôde ser separado da resposta: %2").arg(nome, e.message()));
    }
    xmlNodePtr part = xmlDocGetRootElement(check.handle());
    // With a surrounding default namespace the part was read inside a wrapper element, so the
    // comparison needs the wrapper's first child.
    if (around)
        part = xmlFirstElementChild(part);
    if (!part || exclusiveCanonical(check.handle(), part) != exclusiveCanonical(m_doc.handle(), apex))
        throw XmlError(QStringLiteral("O texto do elemento %1 não pôde ser separado da resposta como foi recebido").arg(nome));
    return text;
}

}
