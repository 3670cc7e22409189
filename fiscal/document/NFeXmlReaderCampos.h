#pragma once
// Short typed look-ups of the NF-e reader: each reads the first child of a
// group by its name in the NF-e namespace, whatever its prefix. An absent
// group or child reads as "", 0 or the zero date, which is what resets a
// field whose element is missing; a text that is not a value of its kind,
// or a code the layout does not list, raises and names the field.

#include "fiscal/document/NFeProc.h"
#include "fiscal/document/VUZoException.h"
#include "fiscal/document/XmlReaderBase.h"
#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"

#include <QString>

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

inline xml::Element filho(const xml::Element &pai, const char *nome)
{
    return pai.findNs(QString::fromLatin1(nome), NamespaceNFe());
}

inline QList<xml::Element> filhos(const xml::Element &pai, const char *nome)
{
    return pai.findAllNs(QString::fromLatin1(nome), NamespaceNFe());
}

// A group the layout allows once: a second one makes the text ambiguous
// (which one was meant, which one was signed), so it is an error naming it.
inline xml::Element unico(const xml::Element &pai, const char *nome, const QString &ns = NamespaceNFe())
{
    const QList<xml::Element> achados = pai.findAllNs(QString::fromLatin1(nome), ns);
    if (achados.size() > 1)
        throw EVUZoException(QStringLiteral("Arquivo xml incorreto: o elemento %1 contém %2 elementos %3; só um é aceito.")
                                 .arg(pai.localName())
                                 .arg(achados.size())
                                 .arg(QString::fromLatin1(nome)));
    return achados.isEmpty() ? xml::Element() : achados.first();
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
