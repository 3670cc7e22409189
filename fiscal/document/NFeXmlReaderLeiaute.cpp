/*
 * Checks the content of an infNFe element against the layout tables kTipos and kCampos and throws
 * at the first thing that does not fit. ConferirLeiauteNFe checks the attributes of infNFe, then
 * the item numbers, then walks the tree group by group, looking each element up by its path. The
 * tables are turned into regular expressions and hashes on first use and shared by the calls that
 * follow. Structure errors leave as EVUZoException, bad values as EConvertError. Only what is
 * present is judged: absent fields are not reported here.
 */
#include "fiscal/document/NFeLeiaute.h"

#include "fiscal/document/NFeProc.h"
#include "fiscal/document/VUZoException.h"
#include "fiscal/document/XmlReaderBase.h"
#include "platform/base/Format.h"

#include <libxml/tree.h>

#include <QHash>
#include <QList>
#include <QRegularExpression>

using namespace leiaute_nfe;

namespace {

// The description completes the error message ("que pede ..."), so it reaches the user along with
// the refused text.
struct TipoCompilado {
    QRegularExpression padrao;
    QString descricao;
};

// A field with grupo false and no tipos is known to the layout but its text is accepted as it
// comes. The pointers lead into the static hash of TiposCompilados, which is not changed after it
// is built, so they stay valid.
struct CampoCompilado {
    bool grupo = false;
    // Either may match; none: a text that is not checked.
    QList<const TipoCompilado *> tipos;
};

// By path from infNFe.
using TabelaLeiaute = QHash<QString, CampoCompilado>;

const QHash<QString, TipoCompilado> &TiposCompilados()
{
    static const QHash<QString, TipoCompilado> tipos = [] {
        QHash<QString, TipoCompilado> r;
        for (int i = 0; i < kQuantidadeTipos; ++i) {
            // A schema pattern matches the whole text.
            QRegularExpression re(QStringLiteral("\\A(?:%1)\\z").arg(QString::fromUtf8(kTipos[i].padrao)));
            // Compiles the pattern now, since the same expressions are matched again for each
            // field of each document.
            re.optimize();
            r.insert(QString::fromLatin1(kTipos[i].nome), {re, QString::fromUtf8(kTipos[i].descricao)});
        }
        return r;
    }();
    return tipos;
}

TabelaLeiaute montar(bool v400)
{
    TabelaLeiaute t;
    const auto &tipos = TiposCompilados();
    for (int i = 0; i < kQuantidadeCampos; ++i) {
        const char *tipo = v400 ? kCampos[i].tipo400 : kCampos[i].tipo310;
        // No type in this layout means the field does not exist there. It stays out of the table,
        // so inside total/ it is refused and elsewhere it passes as an unknown element.
        if (!tipo)
            continue;
        CampoCompilado c;
        const QString nomes = QString::fromLatin1(tipo);
        // "*" alone marks a group. Otherwise "A|B" lists two types, and an empty text lists none.
        c.grupo = nomes == QLatin1String("*");
        // Each name listed in kCampos must be the name of an entry in kTipos, because the entry
        // found is used directly.
        if (!c.grupo)
            for (const QString &nome : nomes.split(QLatin1Char('|'), Qt::SkipEmptyParts))
                c.tipos << &tipos.find(nome).value();
        t.insert(QString::fromLatin1(kCampos[i].caminho), c);
    }
    return t;
}

const TabelaLeiaute &Tabela(double versao)
{
    static const TabelaLeiaute v310 = montar(false);
    static const TabelaLeiaute v400 = montar(true);
    // Both tables are built on the first call, whichever version is asked for. A version below
    // 4.00 gets the 3.10 table.
    return versao >= 4.00 ? v400 : v310;
}

// Keeps a quoted value to one line of at most 60 characters: a text of 61 becomes its first 57
// plus three dots.
QString textoCurto(QString texto)
{
    texto = texto.simplified();
    return texto.size() > 60 ? texto.left(57) + QStringLiteral("...") : texto;
}

[[noreturn]] void incorreto(const QString &detalhe)
{
    throw EVUZoException(QStringLiteral("Arquivo xml incorreto: ") + detalhe);
}

bool temElementos(xmlNodePtr no)
{
    for (xmlNodePtr c = no->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

// The attributes the layout gives an element inside infNFe.
bool atributoPrevisto(const QString &elemento, const xmlAttr *a)
{
    // A prefixed attribute is refused whatever its name. Namespace declarations do not come
    // through here: libxml2 keeps them apart from the properties list.
    if (a->ns)
        return false;
    const QString nome = QString::fromUtf8(reinterpret_cast<const char *>(a->name));
    if (elemento == QLatin1String("infNFe"))
        return nome == QLatin1String("Id") || nome == QLatin1String("versao");
    if (elemento == QLatin1String("det"))
        return nome == QLatin1String("nItem");
    if (elemento == QLatin1String("obsCont") || elemento == QLatin1String("obsFisco"))
        return nome == QLatin1String("xCampo");
    if (elemento == QLatin1String("forDia"))
        return nome == QLatin1String("dia");
    return false;
}

// Names the first attribute that is not expected, with its prefix if it has one, so the user can
// find it in the XML.
void conferirAtributos(const xml::Element &e)
{
    for (const xmlAttr *a = e.node()->properties; a; a = a->next) {
        if (atributoPrevisto(e.localName(), a))
            continue;
        QString nome = QString::fromUtf8(reinterpret_cast<const char *>(a->name));
        if (a->ns && a->ns->prefix)
            nome = QString::fromUtf8(reinterpret_cast<const char *>(a->ns->prefix)) + QLatin1Char(':') + nome;
        incorreto(QStringLiteral("o elemento %1 tem o atributo %2, que o leiaute não prevê.").arg(NomeDoCampo(e), nome));
    }
}

// Calls itself for each subgroup with the path extended by one name: from an empty path to
// "total", then "total/ICMSTot". That path is the key into the table, so it has to be built just
// as kCampos writes it, without infNFe in front.
void conferirGrupo(const TabelaLeiaute &tabela, xmlNodePtr grupo, const QString &caminho)
{
    const QString ns = QString::fromLatin1(kNamespaceNFe);
    for (xmlNodePtr c = grupo->children; c; c = c->next) {
        // Blank text, such as the indentation between elements, passes. CDATA counts as text too.
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            // The text of a group would be read nowhere.
            const QString texto = QString::fromUtf8(reinterpret_cast<const char *>(c->content)).trimmed();
            if (!texto.isEmpty())
                incorreto(QStringLiteral("o grupo %1 contém o texto solto \"%2\", que o leiaute não prevê.")
                              .arg(NomeDoCampo(xml::Element(grupo)), textoCurto(texto)));
            continue;
        }
        if (c->type != XML_ELEMENT_NODE)
            continue;
        const xml::Element e(c);
        const QString campo = caminho.isEmpty() ? e.localName() : caminho + QLatin1Char('/') + e.localName();
        const bool daNFe = e.namespaceUri() == ns;
        const auto previsto = tabela.constFind(campo);
        // The totals are what the receipt states and the authorization
        // vouches for: nothing in them may go unread.
        if (campo.startsWith(QLatin1String("total/")) && (!daNFe || previsto == tabela.constEnd()))
            incorreto(QStringLiteral("o elemento %1 não é previsto pelo leiaute nos totais.").arg(NomeDoCampo(e)));
        // An element of another namespace is skipped whole, with its attributes and children. The
        // check on the totals must stay above this line, or a foreign element inside total/ would
        // pass.
        if (!daNFe)
            continue;
        conferirAtributos(e);
        // A group with its own text but no field (a group emptied into text)
        // is checked for loose text as any other.
        const bool grupoFilho = temElementos(c) || (previsto != tabela.constEnd() && previsto->grupo);
        // One matching type is enough, but the message quotes the description of the first. Child
        // elements are refused before the text is read, so a field cannot hide markup behind a
        // text that matches.
        if (previsto != tabela.constEnd() && !previsto->tipos.isEmpty()) {
            const QString esperado = previsto->tipos.first()->descricao;
            if (temElementos(c))
                incorreto(QStringLiteral("o campo %1 contém elementos; o leiaute pede %2.").arg(NomeDoCampo(e), esperado));
            const QString texto = e.text();
            bool confere = false;
            for (const TipoCompilado *t : previsto->tipos)
                confere = confere || t->padrao.match(texto).hasMatch();
            if (!confere)
                throw EConvertError(QStringLiteral("Valor inválido no campo %1: \"%2\" não é permitido pelo leiaute, "
                                                   "que pede %3")
                                        .arg(NomeDoCampo(e), textoCurto(texto), esperado));
        }
        // Unknown elements with children are walked too, so attributes and loose text are checked
        // below them as well.
        if (grupoFilho)
            conferirGrupo(tabela, c, campo);
    }
}

// Items numbered as the layout has them: 1 to 990, each number once, in
// increasing order (gaps are allowed).
void conferirItens(const xml::Element &infNFe)
{
    // Starts below the lowest valid number, so the first item is never taken for a repeated one.
    int anterior = 0;
    int posicao = 0;
    for (const xml::Element &det : infNFe.findAllNs(QStringLiteral("det"), QString::fromLatin1(kNamespaceNFe))) {
        // Counts the det elements from 1, to point at an item that has no number of its own to
        // quote.
        ++posicao;
        if (!det.hasAttribute(QStringLiteral("nItem")))
            incorreto(QStringLiteral("o %1º item (det) não tem o atributo nItem.").arg(posicao));
        const QString texto = det.attribute(QStringLiteral("nItem"));
        // Refuses "01", "+1" and " 1", which toInt would accept. Three digits allow up to 999, so
        // the limit of 990 is tested separately; a text that does not match becomes 0 and fails
        // the same test.
        static const QRegularExpression numero(QStringLiteral("\\A[1-9][0-9]{0,2}\\z"));
        const int n = numero.match(texto).hasMatch() ? texto.toInt() : 0;
        if (n < 1 || n > 990)
            throw EConvertError(
                QStringLiteral("Valor inválido no campo det/@nItem: \"%1\" não é um número de item de 1 a 990")
                    .arg(textoCurto(texto)));
        // Comparing with the previous item is enough because the order must increase: 1, 2, 5
        // passes, 1, 5, 5 is a repeated number, and 1, 5, 2 stops at the order check below.
        if (n == anterior)
            throw EConvertError(QStringLiteral("Valor inválido no campo det/@nItem: o número %1 está em mais de um item")
                                    .arg(n));
        if (n < anterior)
            throw EConvertError(QStringLiteral("Valor inválido no campo det/@nItem: o item %1 vem depois do item %2; "
                                               "os itens vão em ordem crescente")
                                    .arg(n)
                                    .arg(anterior));
        anterior = n;
    }
}

} // namespace

// A null element returns without any check. The attributes of infNFe are checked here because
// conferirGrupo looks only at those of the children it visits.
void ConferirLeiauteNFe(const xml::Element &infNFe, double versao)
{
    if (infNFe.isNull())
        return;
    conferirAtributos(infNFe);
    conferirItens(infNFe);
    conferirGrupo(Tabela(versao), infNFe.node(), QString());
}
