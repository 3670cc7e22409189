#pragma once
// Short typed look-ups of the NF-e reader: each reads the first child of a
// group by its exact name. An absent group or child reads as "", 0 or the
// zero date, which is what resets a field whose element is missing.

#include "fiscal/document/XmlReaderBase.h"
#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"

#include <QString>

namespace leitura_nfe {

using T = TVUZoTipoCampo;

inline xml::Element filho(const xml::Element &pai, const char *nome)
{
    return pai.find(QString::fromLatin1(nome));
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

// Converters with an ok flag: the flag is not needed here, an unknown code
// already gives the list's first value.
template <typename E>
E converte(E (*conversor)(bool &, const QString &), const QString &codigo)
{
    bool ok = false;
    return conversor(ok, codigo);
}

} // namespace leitura_nfe
