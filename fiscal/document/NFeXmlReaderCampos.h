#pragma once
// Short typed look-ups of the NF-e reader: each reads the one child of a
// group by its name in the NF-e namespace, whatever its prefix (given twice
// it is an error). An absent group or child reads as "", 0 or the zero date,
// which is what resets a field whose element is missing; a text that is not
// a value of its kind, or a code the layout does not list, raises and names
// the field.

#include "fiscal/document/NFeProc.h"
#include "fiscal/document/VUZoException.h"
#include "fiscal/document/XmlReaderBase.h"
#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"
#include "platform/base/Format.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

namespace leitura_nfe {

using T = TVUZoTipoCampo;

inline const QString &NamespaceNFe()
{
    static const QString ns = QString::fromLatin1(kNamespaceNFe);
    return ns;
}

inline const QString &NamespaceAssinatura()
{
    static const QString ns = QStringLiteral("http://www.w3.org/2000/09/xmldsig#");
    return ns;
}

// A field or group the layout allows once: a second one makes the text
// ambiguous (which one was meant, which one was signed), so it is an error
// naming it. Lists are read with filhos.
inline xml::Element filho(const xml::Element &pai, const char *nome)
{
    return FilhoUnico(pai, QString::fromLatin1(nome), NamespaceNFe());
}

inline xml::Element unico(const xml::Element &pai, const char *nome, const QString &ns = NamespaceNFe())
{
    return FilhoUnico(pai, QString::fromLatin1(nome), ns);
}

// The first of a list where only the first is read.
inline xml::Element primeiro(const xml::Element &pai, const char *nome)
{
    return pai.findNs(QString::fromLatin1(nome), NamespaceNFe());
}

inline QList<xml::Element> filhos(const xml::Element &pai, const char *nome)
{
    return pai.findAllNs(QString::fromLatin1(nome), NamespaceNFe());
}

// A group the layout requires: absent, or present only in another namespace
// (where this reader never looks), the document is refused naming it.
inline xml::Element obrigatorio(const xml::Element &pai, const char *nome)
{
    const xml::Element e = filho(pai, nome);
    if (!e.isNull())
        return e;
    const QString campo = pai.localName() + QLatin1Char('/') + QString::fromLatin1(nome);
    const xml::Element outro = pai.findAnyNs(QString::fromLatin1(nome));
    if (!outro.isNull())
        throw EVUZoException(
            QStringLiteral("Arquivo xml incorreto: o grupo obrigatório %1 está %2, e não no namespace da NF-e (%3).")
                .arg(campo,
                     outro.namespaceUri().isEmpty() ? QStringLiteral("sem namespace")
                                                    : QStringLiteral("no namespace ") + outro.namespaceUri(),
                     NamespaceNFe()));
    throw EVUZoException(QStringLiteral("Arquivo xml incorreto: falta o grupo obrigatório %1.").arg(campo));
}

// The one group of a choice (PISAliq or PISNT or ...): with two, one would
// be read as the value and the other silently dropped.
inline xml::Element umDosGrupos(const xml::Element &pai, std::initializer_list<const char *> nomes)
{
    xml::Element achado;
    QStringList presentes;
    for (const char *nome : nomes)
        for (const xml::Element &e : filhos(pai, nome)) {
            presentes << QString::fromLatin1(nome);
            if (achado.isNull())
                achado = e;
        }
    if (presentes.size() > 1)
        throw EVUZoException(QStringLiteral("Arquivo xml incorreto: o elemento %1 contém %2 grupos (%3); só um é aceito.")
                                 .arg(pai.localName())
                                 .arg(presentes.size())
                                 .arg(presentes.join(QStringLiteral(", "))));
    return achado;
}

inline TVUZoConteudo conteudo(const xml::Element &pai, const char *nome, T tipo)
{
    return ObterConteudoTag(filho(pai, nome), tipo);
}

inline QString texto(const xml::Element &pai, const char *nome)
{
    return conteudo(pai, nome, T::tcStr).toString();
}

inline QString esp(const xml::Element &pai, const char *nome)
{
    return conteudo(pai, nome, T::tcEsp).toString();
}

inline int inteiro(const xml::Element &pai, const char *nome)
{
    return conteudo(pai, nome, T::tcInt).toInt();
}

// A status code (cStat) as written, three digits; absent or empty reads as
// 0 (no status). "0100" is no code of the layout and is refused, never
// taken for 100.
inline int codigoSituacao(const xml::Element &pai, const char *nome = "cStat")
{
    const xml::Element campo = filho(pai, nome);
    const QString t = campo.isNull() ? QString() : campo.text();
    if (t.isEmpty())
        return 0;
    int codigo = 0;
    if (!CodigoSituacaoExato(t, codigo))
        throw EConvertError(QStringLiteral("Valor inválido no campo %1: \"%2\" não é um código de situação de 3 dígitos")
                                .arg(NomeDoCampo(campo), t.left(60)));
    return codigo;
}

// An integer code turned back into its decimal text ("04" gives "4").
inline QString inteiroTexto(const xml::Element &pai, const char *nome)
{
    return conteudo(pai, nome, T::tcInt).toString();
}

inline Currency moeda(const xml::Element &pai, const char *nome, T tipo = T::tcDe2)
{
    return conteudo(pai, nome, tipo).toCurrency();
}

inline double decimal(const xml::Element &pai, const char *nome, T tipo = T::tcDe2)
{
    return conteudo(pai, nome, tipo).toDouble();
}

inline TDateTime data(const xml::Element &pai, const char *nome, T tipo = T::tcDat)
{
    return conteudo(pai, nome, tipo).toDateTime();
}

[[noreturn]] inline void codigoDesconhecido(const xml::Element &campo, const QString &codigo)
{
    throw EVUZoException(QStringLiteral("Valor inválido no campo %1: \"%2\" não é um código do leiaute")
                             .arg(NomeDoCampo(campo), codigo));
}

// A converter with an ok flag applied to the code `codigo` of the element
// `campo`. An absent element gives the list's value for "" (or its first
// value), as the layout's defaults; a code the list does not know raises,
// and so does an element left empty where the list has no "" code.
template <typename E>
E converteCampo(const xml::Element &campo, const QString &codigo, E (*conversor)(bool &, const QString &))
{
    bool ok = false;
    const E valor = conversor(ok, codigo);
    if (!ok && (!codigo.isEmpty() || !campo.isNull()))
        codigoDesconhecido(campo, codigo);
    return valor;
}

// The code of the child `nome` through a converter with an ok flag.
template <typename E>
E codigo(const xml::Element &pai, const char *nome, E (*conversor)(bool &, const QString &))
{
    const xml::Element campo = filho(pai, nome);
    return converteCampo(campo, ObterConteudoTag(campo, T::tcStr).toString(), conversor);
}

} // namespace leitura_nfe
