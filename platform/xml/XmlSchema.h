#pragma once
// XSD validation with libxml2. A schema file is parsed once and kept (it is
// parsed again when the file changes): the NF-e schema takes far longer to
// load than a note takes to validate.
//
// Errors come back one per line, in Portuguese, with the line number of the
// validated text: "Linha 3: Elemento 'tpAmb': [faceta 'enumeration'] O valor
// '3' não pertence ao conjunto {'1', '2'}."

#include <QString>
#include <QStringList>

namespace xml {

struct SchemaIssue {
    int line = 0;        // line of the validated text, 0 when unknown
    QString message;     // Portuguese, without the "Linha n: " prefix
    QString text() const; // "Linha n: message" (or only the message when line is 0)
};

struct SchemaResult {
    bool valid = false;
    QList<SchemaIssue> issues;
    // The issues as text, one per line ("\n").
    QString message() const;
};

// Validates the text against the schema file. A missing or broken schema,
// and text that is not well formed, give an invalid result whose message
// says so ("Arquivo de schema não encontrado: ...", "Erro ao carregar o
// schema ...", "XML mal formado ..."). Never raises.
SchemaResult validateXmlSchema(const QString &xmlText, const QString &schemaFile);

// Shorthand: true when valid; otherwise *message receives the issues.
bool validateXml(const QString &xmlText, const QString &schemaFile, QString *message = nullptr);

// The same for a document already in memory: no text is parsed again. The
// lines are those of the text the document was parsed from.
class Document;
SchemaResult validateDocumentSchema(const Document &doc, const QString &schemaFile);
bool validateDocument(const Document &doc, const QString &schemaFile, QString *message = nullptr);

// Translates one libxml2 schema message into Portuguese (unknown phrases are
// kept as they are) and drops namespace URIs from element names.
QString translateSchemaMessage(const QString &libxmlMessage);

// Forgets every cached schema.
void clearSchemaCache();

}
