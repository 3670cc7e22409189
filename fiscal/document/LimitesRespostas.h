#pragma once
// What an answer of the authority may hold before it is read, one row per
// kind of answer: bytes, elements, depth, attributes per element and in
// all, namespace declarations, characters of one text (an element's text,
// an attribute's value, a comment), and the parts it carries that are read
// one by one. Each bound stands where the largest answer an authority sends
// never reaches (the margin over it is said beside each row), so that
// whatever passes is read in well under 2 s and 128 MB on a station
// (bench/fiscal/bench_leitura_respostas measures the worst of each shape),
// and what does not is refused before it is parsed, saying which bound it
// passed. The SOAP envelope around an answer is held to its row, with room
// for the envelope's own bytes (Envelope()); the transport takes no more.

#include "platform/xml/XmlDom.h"

#include <QString>

struct LimitesDaResposta {
    const char *oque; // how a refusal names it: "a consulta"
    qsizetype bytes;
    qsizetype elementos;
    int profundidade;
    int atributosPorElemento;
    qsizetype atributos;
    qsizetype namespaces;
    qsizetype texto;
    // Protocols, events or documents it carries, each read on its own.
    qsizetype partes;

    xml::ParseLimits Parse() const;
    // The SOAP envelope that carries it: a few elements more, well inside
    // the margins, and its own bytes.
    xml::ParseLimits Envelope() const;
    // The most the transport takes of the answer's envelope.
    qsizetype BytesDoEnvelope() const;
    // A refusal's words: "<oque>: <reason>."
    QString Recusa(const QString &motivo) const;
};

namespace limites_resposta {

constexpr qsizetype KB = 1024;
constexpr qsizetype MB = 1024 * KB;

// The largest each authority sends, and the margin over it:
// - the synchronous authorization of one NFC-e (retEnviNFe with its
//   protNFe): 1 to 5 KB, 15 to 40 elements and attributes (the protocol
//   signed by the authority the most), 2 to 10 namespace declarations;
//   the bounds are 25 to 200 times that;
// - the receipt query (retConsReciNFe): at most 50 protocols of a batch,
//   each as above: about 250 KB, 2,000 elements, 500 attributes, 100
//   declarations; 8 to 10 times that;
// - the consultation (retConsSitNFe): the protocol and every event of the
//   note, each signed (about 8 KB and 60 elements), an NF-e's corrections
//   and the reform's events of up to 990 items included: some hundreds of
//   KB and thousands of elements; 10 times that and more;
// - the event batch (retEnvEvento): at most 20 answers, each signed: about
//   80 KB, 500 elements, 300 attributes, 60 declarations; 10 times that;
// - the distribution (retDistDFeInt): at most 50 packed documents of at
//   most 500 KB each (the authority takes no larger), in base64: a few MB
//   (no document packs to more than its size, 670 KB in base64); about 70
//   elements and 100 attributes;
// - a distributed document: at most 500 KB, about 20,000 elements, 1,000
//   attributes, its longest text 5,000 characters (infCpl).
// Its longest text is a few KB (a certificate in base64, 5,000 characters
// of additional information): 64 K characters is 10 times that.
//
//                                   oque                              bytes elementos prof atr/el atributos  ns    texto partes
inline constexpr LimitesDaResposta Autorizacao{"a resposta da autorização",      1 * MB,   2000, 32,  32,    1000,  200, 64 * KB,   1};
inline constexpr LimitesDaResposta Recibo{"a resposta do recibo",                2 * MB,  20000, 32,  32,    5000, 1000, 64 * KB,  50};
inline constexpr LimitesDaResposta Consulta{"a resposta da consulta",            4 * MB,  50000, 32,  32,   50000, 2000, 64 * KB, 100};
inline constexpr LimitesDaResposta Evento{"a resposta do evento",                1 * MB,  10000, 32,  32,    5000, 1000, 64 * KB,  20};
inline constexpr LimitesDaResposta Distribuicao{"a resposta da distribuição",   8 * MB,   5000, 32,  32,    5000,  200,  1 * MB,  50};
inline constexpr LimitesDaResposta Documento{"o documento distribuído",          4 * MB, 100000, 32,  32,   20000, 1000, 64 * KB,   1};
// Status, voiding, register and CSC answers: a few KB each.
inline constexpr LimitesDaResposta Outras{"a resposta",                         1 * MB,  10000, 32,  32,   10000, 1000, 64 * KB,   1};

// The documents of one distribution in all, unpacked (50 of at most
// 500 KB, about 20,000 elements each, come near the first and stay under
// the others).
constexpr qsizetype DocumentosBytes = 25 * MB;
constexpr qsizetype DocumentosElementos = 1000000;
constexpr qsizetype DocumentosAtributos = 1000000;

} // namespace limites_resposta
