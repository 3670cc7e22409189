/*
 * Checks the values of a message against the layout's tables, walking the XML tree and building a
 * path of element names as it goes. TabelaMensagens compiles the tables once, conferir looks up
 * each path in them, and conferirValor tests the value found there. The first value that does not
 * fit raises EConvertError, naming the field and what the layout asks for. ConferirLeiauteMensagem
 * is the way in, and checks the namespaces before the walk.
 */
#include "fiscal/document/MensagensLeiaute.h"

#include "fiscal/document/NFeProc.h"
#include "fiscal/document/XmlReaderBase.h"
#include "platform/base/Format.h"

#include <libxml/tree.h>

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>

using namespace leiaute_mensagens;

namespace {

struct Tipo {
    QRegularExpression expressao;
    bool colapsa = false;
    QString descricao;
};

struct Tabela {
    QList<Tipo> tipos;
    QHash<QString, QList<const Tipo *>> campos;
    // The first name of every path: where a path starts anew.
    QSet<QString> raizes;
};

const Tabela &TabelaMensagens()
{
    // Built on the first call and shared from then on. The lists in campos point into tipos, so
    // all types are appended before any pointer is taken, and tipos must not change afterwards.
    static const Tabela t = [] {
        Tabela r;
        r.tipos.reserve(kQuantidadeTipos);
        for (int i = 0; i < kQuantidadeTipos; ++i) {
            Tipo tipo;
            tipo.expressao = QRegularExpression(QString::fromUtf8(kTipos[i].expressao));
            tipo.expressao.optimize();
            tipo.colapsa = kTipos[i].colapsa;
            tipo.descricao = QString::fromUtf8(kTipos[i].descricao);
            r.tipos << tipo;
        }
        for (int i = 0; i < kQuantidadeCampos; ++i) {
            const QString caminho = QString::fromLatin1(kCampos[i].caminho);
            QList<const Tipo *> &tipos = r.campos[caminho];
            // Negative entries are unused slots. A path with no types is still stored, with an
            // empty list.
            for (const int n : kCampos[i].tipos)
                if (n >= 0)
                    tipos << &r.tipos[n];
            r.raizes << caminho.section(QLatin1Char('/'), 0, 0);
        }
        return r;
    }();
    return t;
}

QString textoCurto(QString texto)
{
    texto = texto.simplified();
    // A text of 61 characters or more becomes its first 57 and three dots, 60 in all.
    return texto.size() > 60 ? texto.left(57) + QStringLiteral("...") : texto;
}

// The path as the user reads it: without the event type of a detail.
QString nomeDoCampo(const QString &caminho)
{
    // Needs digits after the @, so "detEvento@110110" reads "detEvento" while an attribute path
    // such as "/@versao" stays whole.
    static const QRegularExpression tipoDoEvento(QStringLiteral("@[0-9]+"));
    return QString(caminho).remove(tipoDoEvento);
}

// One matching type is enough. The list must not be empty, because the refusal quotes the
// description of its first type.
void conferirValor(const QList<const Tipo *> &tipos, const QString &caminho, const QString &valor)
{
    for (const Tipo *t : tipos)
        if (t->expressao.match(t->colapsa ? valor.simplified() : valor).hasMatch())
            return;
    throw EConvertError(QStringLiteral("Conteúdo inválido no campo %1: \"%2\" não é permitido pelo leiaute, que pede %3")
                            .arg(nomeDoCampo(caminho), textoCurto(valor), tipos.first()->descricao));
}

bool temElementos(xmlNodePtr no)
{
    for (xmlNodePtr c = no->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

void conferir(const Tabela &t, const xml::Element &e, const QString &caminho)
{
    for (const xmlAttr *a = e.node()->properties; a; a = a->next) {
        if (a->ns)
            continue;
        const QString nome = QString::fromUtf8(reinterpret_cast<const char *>(a->name));
        const auto campo = t.campos.constFind(caminho + QStringLiteral("/@") + nome);
        if (campo != t.campos.constEnd())
            conferirValor(*campo, caminho + QStringLiteral("/@") + nome, e.attribute(nome));
    }
    const QString ns = QString::fromLatin1(kNamespaceNFe);
    // The details of an event are those of its type. Elements of another
    // namespace were refused before (ConferirNamespaces): what is left
    // there is the signature.
    const bool infEvento = caminho == QLatin1String("evento/infEvento");
    for (const xml::Element &filho : e.children()) {
        if (filho.namespaceUri() != ns)
            continue;
        const QString nome = filho.localName();
        QString sub;
        // A name that starts a path in the table starts anew wherever it is nested. If evento is
        // one, an evento inside procEventoNFe is checked as "evento/infEvento", as when it stands
        // alone.
        if (t.raizes.contains(nome))
            sub = nome;
        else if (infEvento && nome == QLatin1String("detEvento"))
            sub = caminho + QStringLiteral("/detEvento@") + e.findNs(QStringLiteral("tpEvento"), ns).trimmedText();
        else
            sub = caminho + QLatin1Char('/') + nome;
        const auto campo = t.campos.constFind(sub);
        // A path with types is a leaf: it may hold no elements, and its text is checked. Any other
        // path is a container, and the walk goes down into it.
        if (campo != t.campos.constEnd() && !campo->isEmpty()) {
            if (temElementos(filho.node()))
                throw EConvertError(QStringLiteral("Conteúdo inválido no campo %1: o campo contém elementos; o leiaute "
                                                   "pede %2")
                                        .arg(nomeDoCampo(sub), campo->first()->descricao));
            conferirValor(*campo, sub, filho.text());
            continue;
        }
        conferir(t, filho, sub);
    }
}

} // namespace

// Pass the message element itself, not its wrapper, because its local name starts the path. A null
// element is accepted without a check, so its absence is for the caller to report. Namespaces go
// first because conferir skips elements outside the NF-e namespace.
void ConferirLeiauteMensagem(const xml::Element &raiz)
{
    if (raiz.isNull())
        return;
    ConferirNamespaces(raiz, QString::fromLatin1(kNamespaceNFe));
    conferir(TabelaMensagens(), raiz, raiz.localName());
}
