/*
 * Turns a row of answer limits into the parser's bounds; partes is not among them, so whoever
 * reads the parts must apply it.
 */
#include "fiscal/document/LimitesRespostas.h"

xml::ParseLimits LimitesDaResposta::Parse() const
{
    xml::ParseLimits l;
    l.maxBytes = bytes;
    l.maxElements = elementos;
    l.maxDepth = profundidade;
    l.maxAttributesPerElement = atributosPorElemento;
    l.maxAttributes = atributos;
    l.maxNamespaces = namespaces;
    l.maxText = texto;
    return l;
}

xml::ParseLimits LimitesDaResposta::Envelope() const
{
    xml::ParseLimits l = Parse();
    l.maxBytes = BytesDoEnvelope();
    return l;
}

qsizetype LimitesDaResposta::BytesDoEnvelope() const
{
    // One extra MB leaves room for the envelope: a 4 MB consultation row allows 5 MB.
    return bytes + limites_resposta::MB;
}

QString LimitesDaResposta::Recusa(const QString &motivo) const
{
    return QStringLiteral("%1: %2.").arg(QString::fromUtf8(oque), motivo);
}
