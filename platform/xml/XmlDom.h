#pragma once
// A small DOM over libxml2 for the fiscal documents: build, read, save and
// canonicalize. Text is QString inside and UTF-8 in every saved text.
//
// Element is a non-owning handle: it stays valid while its Document lives
// and is not cleared or reloaded. Elements created and never attached are
// owned by the document too, so nothing leaks when a writer drops one.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <stdexcept>

struct _xmlNode;
struct _xmlDoc;

namespace xml {

// Raised for malformed XML and misuse; the message is Portuguese.
class XmlError : public std::runtime_error {
public:
    explicit XmlError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// What several texts read as parts of one (the documents one answer
// carries) hold in all: each parse given it adds what its text holds, and a
// text that takes the sum past a bound is refused like one past its own.
struct ParseTotals {
    qsizetype maxElements = 0;
    qsizetype maxAttributes = 0;
    qsizetype elements = 0;
    qsizetype attributes = 0;
};

// What one parse may read. The text is looked at as it came, before the
// parser builds or compares anything of it: past any bound it is refused,
// and XmlLimitError says which bound and on which line. 0 leaves that bound
// open. A parse given limits (even none) also looks, as it goes, at the
// calling thread's stop request and limit (platform/base/ParadaPedida.h):
// stopped, it builds nothing and raises pdv::TrabalhoInterrompido.
struct ParseLimits {
    qsizetype maxElements = 0;
    int maxDepth = 0;
    // Of the text as UTF-8.
    qsizetype maxBytes = 0;
    // In one start tag, namespace declarations included: the parser
    // compares each with those before it.
    int maxAttributesPerElement = 0;
    // In all, namespace declarations included.
    qsizetype maxAttributes = 0;
    qsizetype maxNamespaces = 0;
    // Characters of one run of text (its CDATA included), one attribute's
    // value, one comment or instruction.
    qsizetype maxText = 0;
    ParseTotals *totals = nullptr;
};

// A text refused by its ParseLimits: well formed or not, it holds more than
// its reader takes.
// "XML recusado: " + reason().
class XmlLimitError : public XmlError {
public:
    explicit XmlLimitError(const QString &reason);
    // Which bound, where: "tem mais de 100000 elementos (...)".
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// XML 1.0 forbids most control characters even escaped; text put into a
// document goes through this (each such character becomes a blank).
QString sanitizeXmlText(const QString &text);

// How a refusal names a run of text by where it stands: in element `pai`
// (empty when not known), after the element `anterior` that ended just
// before it (empty when none; `vazio` when it was an empty element <x/>);
// `dentro` false when no element is open there. "o texto do elemento xNome",
// "o texto depois de </chNFe>, dentro do elemento retConsSitNFe".
QString describeTextPlace(QStringView pai, QStringView anterior, bool vazio, bool dentro);

// One document of a text holding several: the exact text of its root
// element, and that element's names.
struct DocumentPart {
    QString text;
    QString localName;
    QString namespaceUri;
};

// The root elements of a text that holds one or more XML documents one after
// the other (each may have its own declaration; comments and blanks may
// stand between them), in order. The text is parsed, so markup inside
// comments or CDATA never splits it. A part that is not well formed, a
// DOCTYPE or other text between the documents raises XmlError
// "XML mal formado: ...".
QList<DocumentPart> splitDocuments(const QString &text);

// The bytes of an XML file as text, by the encoding its declaration names:
// UTF-8 when none is named (a UTF-8 byte-order mark is dropped); ISO-8859-1
// and Windows-1252 are read as Windows-1252. A file declared (or taken as)
// UTF-8 holding bytes that are not UTF-8, or declared US-ASCII holding a
// byte above 0x7F, raises XmlError naming the first bad byte and its
// position, and so does an encoding this program does not read.
QString decodeXmlBytes(const QByteArray &bytes);

class Element {
public:
    Element() = default;
    explicit Element(_xmlNode *node) : m_node(node) {}

    bool isNull() const { return m_node == nullptr; }
    explicit operator bool() const { return m_node != nullptr; }
    bool operator==(const Element &o) const { return m_node == o.m_node; }

    // "prefix:local" when the element has a prefix, else the local name.
    QString name() const;
    QString localName() const;
    QString namespaceUri() const;
    QString prefix() const;

    // The text of the element and all its descendants, CDATA included, as it
    // stands; trimmedText() without surrounding white space.
    QString text() const;
    QString trimmedText() const;
    // Replaces the content by one text node, escaped when saved.
    void setText(const QString &text);
    // Replaces the content by a CDATA section (a "]]>" inside is split so
    // that the saved text stays well formed).
    void setCData(const QString &text);

    bool hasAttribute(const QString &name) const;
    // Empty when absent.
    QString attribute(const QString &name) const;
    void setAttribute(const QString &name, const QString &value);
    // Names of the attributes in document order.
    QStringList attributeNames() const;

    // A new child element in this element's namespace (same prefix),
    // appended last.
    Element addChild(const QString &name);
    // Moves `child` (an unattached element or one from elsewhere in the same
    // document) to the end of this element's children. A null child does
    // nothing.
    void appendChild(const Element &child);

    Element parent() const;
    // Direct child elements.
    QList<Element> children() const;
    // First direct child whose qualified name is `name`; null when none.
    Element find(const QString &name) const;
    QList<Element> findAll(const QString &name) const;
    // The same by local name, whatever the namespace or prefix.
    Element findAnyNs(const QString &localName) const;
    QList<Element> findAllAnyNs(const QString &localName) const;
    // The same by local name within one namespace, whatever the prefix; an
    // empty URI matches elements in no namespace.
    Element findNs(const QString &localName, const QString &namespaceUri) const;
    QList<Element> findAllNs(const QString &localName, const QString &namespaceUri) const;

    _xmlNode *node() const { return m_node; }

private:
    _xmlNode *m_node = nullptr;
};

enum SaveOption : unsigned {
    SaveDefault = 0,
    SaveNoDeclaration = 1, // no <?xml ...?> line
    SaveNoEmptyTags = 2,   // <a></a> instead of <a/>
    SaveIndent = 4,
};
using SaveOptions = unsigned;

class Document {
public:
    Document();
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;
    Document(Document &&other) noexcept;
    Document &operator=(Document &&other) noexcept;

    // Drops the whole tree (every Element handle becomes invalid).
    void clear();
    // Replaces the tree by the parsed text. A leading BOM is ignored and the
    // text is taken as it stands whatever encoding its declaration names.
    // Malformed text raises XmlError "XML mal formado: ..." and leaves the
    // document empty. A DOCTYPE is refused; no entity expansion or network
    // access.
    void loadFromXml(const QString &text);
    static Document parse(const QString &text);
    // The same, bounded by `limits` (XmlLimitError past them).
    void loadFromXml(const QString &text, const ParseLimits &limits);
    static Document parse(const QString &text, const ParseLimits &limits);

    bool isEmpty() const { return root().isNull(); }
    Element root() const;
    // Makes `element` the root, replacing the previous one.
    void setRoot(const Element &element);

    // A new, unattached element. With a namespace URI the element carries
    // its own declaration (xmlns or xmlns:prefix); without one it has no
    // namespace and "p:name" or a prefix is kept as a plain qualified name.
    Element createElement(const QString &name, const QString &namespaceUri = {},
                          const QString &prefix = {});

    // Options toXml() uses when none are given.
    SaveOptions saveOptions() const { return m_saveOptions; }
    void setSaveOptions(SaveOptions options) { m_saveOptions = options; }

    // The document as UTF-8 text. The declaration, when written, is exactly
    // <?xml version="1.0" encoding="UTF-8"?> with the root right after it;
    // there is no trailing line break.
    QString toXml() const { return toXml(m_saveOptions); }
    QString toXml(SaveOptions options) const;
    QByteArray toUtf8(SaveOptions options) const;
    // One element and its subtree (namespaces declared on its ancestors are
    // not repeated), never with a declaration.
    QString elementToXml(const Element &element, SaveOptions options) const;

    // Canonical XML 1.0 (inclusive, without comments) of the whole document
    // or of one element's subtree (an element attached to the tree), which
    // carries the namespaces in scope.
    QByteArray canonicalize() const;
    QByteArray canonicalize(const Element &element) const;

    _xmlDoc *handle() const { return m_doc; }

private:
    friend class SourceDocument;
    void create();
    void release();
    // Takes a parsed tree as this document's.
    void adopt(_xmlDoc *parsed);

    _xmlDoc *m_doc = nullptr;
    // Parent of elements created but not yet attached; freed with the document.
    _xmlNode *m_pending = nullptr;
    SaveOptions m_saveOptions = SaveDefault;
};

// A text parsed as Document::loadFromXml parses it that still knows where
// each of its elements stands in it: a part of an answer is read from the
// tree, with the namespaces it takes from around it, and kept as the text
// received, never written again from the tree.
class SourceDocument {
public:
    SourceDocument() = default;
    // The same rules and failures as Document::loadFromXml.
    static SourceDocument parse(const QString &text);
    // The same, bounded by `limits` (XmlLimitError past them).
    static SourceDocument parse(const QString &text, const ParseLimits &limits);

    const Document &document() const { return m_doc; }
    Element root() const { return m_doc.root(); }

    // The element's markup exactly as it stands in the text, start tag to
    // end tag (an element of this document; else XmlError).
    QString sourceText(const Element &element) const;
    // The same text made to stand where its ancestors are not: the
    // namespace declarations that its names and its attributes' names take
    // from its ancestors are written into its start tag, and nothing else
    // changes. `defaultNamespaceAround` is the default namespace of the
    // place the part goes to (a protocol goes into nfeProc): an inherited
    // default namespace equal to it is left to that place. A part in no
    // namespace that would fall into that default gets xmlns="". Raises
    // XmlError when the text taken does not read back as the element.
    QString standaloneText(const Element &element, const QString &defaultNamespaceAround = {}) const;

private:
    Document m_doc;
    QByteArray m_utf8;
    QHash<const _xmlNode *, QPair<qsizetype, qsizetype>> m_spans;
};

}
