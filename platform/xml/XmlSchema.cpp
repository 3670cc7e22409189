/*
 * Validates XML against XSD files through libxml2 and reports the findings in Portuguese. The text
 * path parses its input into a temporary tree, while the document path hands over the tree it is
 * given; both first take the schema from loadSchema and end in validateLoaded. Compiled schemas
 * sit in one process-wide cache under a mutex, which owns them, so callers use the pointer and
 * never free it. Errors from libxml2 arrive through a callback that translates each one and adds
 * it to a list. The two bool functions wrap the fuller results into a flag and one message.
 */
#include "platform/xml/XmlSchema.h"
#include "platform/xml/XmlDom.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <memory>
#include <mutex>

namespace xml {

namespace {

// Holds a raw pointer that copying or erasing an entry does not free, so whoever drops an entry
// must call xmlSchemaFree first. The time and size are those of the file at load and decide
// whether the entry still counts.
struct CachedSchema {
    xmlSchemaPtr schema = nullptr;
    QDateTime modified;
    qint64 size = -1;
};

// Guards g_cache. loadSchema holds it through the parse as well, so two threads asking for the
// same new file compile it once and the second finds it ready.
std::mutex g_cacheMutex;
// Keyed by absolute path, so a relative and an absolute name of one file share an entry.
QHash<QString, CachedSchema> g_cache;

// Structured error callback for both phases: userData must be a QList<SchemaIssue>, loadIssues
// while a schema compiles and result.issues while a document is checked. From 200 entries on,
// further errors are dropped, which bounds the report without stopping the validation.
void collectIssue(void *userData, xmlErrorPtr error)
{
    auto *issues = static_cast<QList<SchemaIssue> *>(userData);
    if (!error || issues->size() >= 200)
        return;
    SchemaIssue issue;
    issue.line = error->line;
    issue.message = translateSchemaMessage(QString::fromUtf8(error->message ? error->message : "").trimmed());
    issues->append(issue);
}

void silentError(void *, const char *, ...) {}

// Lets unique_ptr release a parsed tree with xmlFreeDoc, which frees the nodes too.
struct DocFree {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};

// A parsed schema for the file, from the cache when the file is unchanged.
xmlSchemaPtr loadSchema(const QString &schemaFile, QList<SchemaIssue> &issues)
{
    const QFileInfo fi(schemaFile);
    if (schemaFile.isEmpty() || !fi.isFile()) {
        issues.append({0, QStringLiteral("Arquivo de schema não encontrado: %1").arg(schemaFile)});
        return nullptr;
    }
    const QString key = fi.absoluteFilePath();
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto it = g_cache.find(key);
    if (it != g_cache.end()) {
        // Time and size must both match: a file replaced by another of equal size but a different
        // date is compiled again.
        if (it->modified == fi.lastModified() && it->size == fi.size())
            return it->schema;
        // Freed before the erase, since the entry holds the last pointer to it. If the new parse
        // then fails, the path simply has no entry.
        xmlSchemaFree(it->schema);
        g_cache.erase(it);
    }
    QList<SchemaIssue> loadIssues;
    const QByteArray path = QFile::encodeName(key);
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(path.constData());
    xmlSchemaPtr schema = nullptr;
    if (pctx) {
        xmlSchemaSetParserStructuredErrors(pctx, collectIssue, &loadIssues);
        // The XML parser under the schema parser reports through the generic
        // handler; keep that off the console.
        xmlGenericErrorFunc oldFunc = xmlGenericError;
        // Function and context are saved as a pair and put back together after the parse, so other
        // users of libxml2 keep their own handler.
        void *oldCtx = xmlGenericErrorContext;
        xmlSetGenericErrorFunc(nullptr, silentError);
        schema = xmlSchemaParse(pctx);
        xmlSetGenericErrorFunc(oldCtx, oldFunc);
        xmlSchemaFreeParserCtxt(pctx);
    }
    if (!schema) {
        QStringList details;
        for (const SchemaIssue &i : loadIssues)
            details << i.message;
        issues.append({0, QStringLiteral("Erro ao carregar o schema %1: %2")
                              .arg(schemaFile, details.isEmpty() ? QStringLiteral("arquivo inválido")
                                                                 : details.join(QStringLiteral("; ")))});
        return nullptr;
    }
    g_cache.insert(key, CachedSchema{schema, fi.lastModified(), fi.size()});
    return schema;
}

void validateLoaded(xmlSchemaPtr schema, xmlDocPtr doc, SchemaResult &result)
{
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
    if (!vctx) {
        result.issues.append({0, QStringLiteral("Memória insuficiente para validar o XML")});
        return;
    }
    xmlSchemaSetValidStructuredErrors(vctx, collectIssue, &result.issues);
    const int rc = xmlSchemaValidateDoc(vctx, doc);
    xmlSchemaFreeValidCtxt(vctx);
    // Both signs must agree: a zero return code and no collected issue. A non-zero code with
    // nothing collected, as on an internal error, gets a generic issue so that an invalid result
    // always explains itself.
    result.valid = rc == 0 && result.issues.isEmpty();
    if (!result.valid && result.issues.isEmpty())
        result.issues.append({0, QStringLiteral("Falha interna na validação do XML")});
}

} // namespace

QString SchemaIssue::text() const
{
    return line > 0 ? QStringLiteral("Linha %1: %2").arg(line).arg(message) : message;
}

QString SchemaResult::message() const
{
    QStringList lines;
    for (const SchemaIssue &i : issues)
        lines << i.text();
    return lines.join(QLatin1Char('\n'));
}

// Applies each rule in turn to the whole message, so one message may be changed by several.
// "Element '{urn:x}a': This element is not expected. Expected is ( {urn:x}b )." becomes "Elemento
// 'a': Este elemento não é esperado. Esperado: ( b ).". Wording that no rule matches stays as
// libxml2 wrote it.
QString translateSchemaMessage(const QString &msg)
{
    struct Rule {
        QRegularExpression re;
        QString to;
    };
    // Built once, on first use, so the patterns are not constructed again for each error.
    static const QList<Rule> rules = [] {
        QList<Rule> r;
        auto add = [&r](const char *from, const char *to) {
            r.append({QRegularExpression(QString::fromUtf8(from)), QString::fromUtf8(to)});
        };
        // Drops namespace URIs in braces. The scheme and colon are required, so a value set such
        // as {'1', '2'} is kept for the set rule below.
        add(R"(\{[A-Za-z][A-Za-z0-9+.-]*:[^}]*\})", "");
        add(R"(^Element ')", "Elemento '");
        add(R"(^Attribute ')", "Atributo '");
        // The longer forms must come before the plain "not expected" rule, which would otherwise
        // translate their first sentence and leave the "Expected is" part in English.
        add(R"(This element is not expected\. Expected is one of \()", "Este elemento não é esperado. Esperado um de: (");
        add(R"(This element is not expected\. Expected is \()", "Este elemento não é esperado. Esperado: (");
        add(R"(This element is not expected\.)", "Este elemento não é esperado.");
        add(R"(Missing child element\(s\)\. Expected is one of \()", "Faltam elementos filhos. Esperado um de: (");
        add(R"(Missing child element\(s\)\. Expected is \()", "Faltam elementos filhos. Esperado: (");
        add(R"(\[facet '([^']*)'\])", "[faceta '\\1']");
        add(R"(The value '(.*)' is not accepted by the pattern '(.*)'\.)", "O valor '\\1' não é aceito pelo padrão '\\2'.");
        add(R"(The value '(.*)' is not an element of the set \{(.*)\}\.)", "O valor '\\1' não pertence ao conjunto {\\2}.");
        // The captured numbers are carried over: lengths '61' and '60' give "O valor tem 61
        // caracteres; o máximo permitido é 60."
        add(R"(The value has a length of '(\d+)'; this exceeds the allowed maximum length of '(\d+)'\.)",
            "O valor tem \\1 caracteres; o máximo permitido é \\2.");
        add(R"(The value has a length of '(\d+)'; this underruns the allowed minimum length of '(\d+)'\.)",
            "O valor tem \\1 caracteres; o mínimo permitido é \\2.");
        add(R"(The value has a length of '(\d+)'; this differs from the allowed length of '(\d+)'\.)",
            "O valor tem \\1 caracteres; o tamanho exigido é \\2.");
        add(R"('(.*)' is not a valid value of the atomic type '(.*)'\.)", "'\\1' não é um valor válido do tipo '\\2'.");
        add(R"('(.*)' is not a valid value of the local atomic type\.)", "'\\1' não é um valor válido do tipo local.");
        add(R"('(.*)' is not a valid value of the union type '(.*)'\.)", "'\\1' não é um valor válido do tipo '\\2'.");
        add(R"('(.*)' is not a valid value of the local union type\.)", "'\\1' não é um valor válido do tipo local.");
        add(R"(The attribute '(.*)' is required but missing\.)", "O atributo '\\1' é obrigatório e não foi informado.");
        add(R"(The attribute '(.*)' is not allowed\.)", "O atributo '\\1' não é permitido.");
        add(R"(The attribute is not allowed\.)", "O atributo não é permitido.");
        add(R"(No matching global declaration available for the validation root\.)",
            "Nenhuma declaração global do schema corresponde ao elemento raiz.");
        add(R"(Element content is not allowed, because the content type is a simple type definition\.)",
            "Elementos filhos não são permitidos: o conteúdo deve ser um valor simples.");
        add(R"(Character content other than whitespace is not allowed because the content type is 'element-only'\.)",
            "Texto não é permitido aqui: o conteúdo deve ser só de elementos.");
        add(R"(Element content is not allowed, because the type definition is simple\.)",
            "Elementos filhos não são permitidos: o conteúdo deve ser um valor simples.");
        add(R"(The value '(.*)' is greater than the maximum value allowed \('(.*)'\)\.)",
            "O valor '\\1' é maior que o máximo permitido ('\\2').");
        add(R"(The value '(.*)' is less than the minimum value allowed \('(.*)'\)\.)",
            "O valor '\\1' é menor que o mínimo permitido ('\\2').");
        add(R"(The value '(.*)' has more digits than are allowed \('(.*)'\)\.)",
            "O valor '\\1' tem mais dígitos que o permitido ('\\2').");
        add(R"(The value '(.*)' has more fractional digits than are allowed \('(.*)'\)\.)",
            "O valor '\\1' tem mais casas decimais que o permitido ('\\2').");
        add(R"(Duplicate key-sequence \[(.*)\] in unique identity-constraint '(.*)'\.)",
            "Valor repetido [\\1] na restrição de unicidade '\\2'.");
        return r;
    }();
    QString out = msg;
    for (const Rule &r : rules)
        out.replace(r.re, r.to);
    return out;
}

// The schema is loaded first, so a missing schema is reported even when the XML is malformed too.
SchemaResult validateXmlSchema(const QString &xmlText, const QString &schemaFile)
{
    SchemaResult result;
    xmlSchemaPtr schema = loadSchema(schemaFile, result.issues);
    if (!schema)
        return result;

    QByteArray utf8 = xmlText.toUtf8();
    if (utf8.startsWith("\xEF\xBB\xBF"))
        utf8.remove(0, 3);
    xmlParserCtxtPtr pctx = xmlNewParserCtxt();
    if (!pctx) {
        result.issues.append({0, QStringLiteral("Memória insuficiente para validar o XML")});
        return result;
    }
    // The explicit "UTF-8" overrides the encoding the text declares, which no longer applies once
    // a QString has been converted. NONET forbids network access, and the two NO flags silence
    // printing while the error stays readable in the context.
    std::unique_ptr<xmlDoc, DocFree> doc(xmlCtxtReadMemory(
        pctx, utf8.constData(), int(utf8.size()), nullptr, "UTF-8",
        XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        SchemaIssue first{0, QStringLiteral("texto vazio ou inválido")};
        if (xmlErrorPtr e = xmlCtxtGetLastError(pctx); e && e->message)
            first = {e->line, QString::fromUtf8(e->message).trimmed()};
        xmlFreeParserCtxt(pctx);
        result.issues.append({0, QStringLiteral("XML mal formado: %1").arg(first.text())});
        return result;
    }
    xmlFreeParserCtxt(pctx);
    validateLoaded(schema, doc.get(), result);
    return result;
}

SchemaResult validateDocumentSchema(const Document &doc, const QString &schemaFile)
{
    SchemaResult result;
    xmlSchemaPtr schema = loadSchema(schemaFile, result.issues);
    if (!schema)
        return result;
    // Covers a document with no tree as well as one whose tree has no root element.
    if (!doc.handle() || !xmlDocGetRootElement(doc.handle())) {
        result.issues.append({0, QStringLiteral("XML mal formado: documento vazio")});
        return result;
    }
    validateLoaded(schema, doc.handle(), result);
    return result;
}

// `message` may be null. When given it is always overwritten, and emptied on success, so no
// earlier text survives.
bool validateDocument(const Document &doc, const QString &schemaFile, QString *message)
{
    const SchemaResult r = validateDocumentSchema(doc, schemaFile);
    if (message)
        *message = r.valid ? QString() : r.message();
    return r.valid;
}

bool validateXml(const QString &xmlText, const QString &schemaFile, QString *message)
{
    const SchemaResult r = validateXmlSchema(xmlText, schemaFile);
    if (message)
        *message = r.valid ? QString() : r.message();
    return r.valid;
}

void clearSchemaCache()
{
    // Each schema is freed before the table is emptied, because clear() would only discard the
    // pointers. Later validations compile their schemas again.
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    for (const CachedSchema &c : std::as_const(g_cache))
        xmlSchemaFree(c.schema);
    g_cache.clear();
}

}
