#pragma once
// What the NF-e layout lets the authority's messages hold, checked before
// they are read: the authorization protocol (protNFe), the answers to a
// send, a receipt query, a consultation and a status query, the events and
// their answers, and the voiding with its answer. Each field and attribute
// is matched against its schema type (MensagensLeiauteTabela.cpp, generated
// by tools/gerar_leiaute_mensagens.py from the official schemas); a reader
// never turns a value the layout forbids into another value.

#include "platform/xml/XmlDom.h"

namespace leiaute_mensagens {

struct TipoMensagem {
    const char *expressao; // every facet of the type in one expression
    bool colapsa;          // blanks collapsed first (types of xs:token)
    const char *descricao;
};

// A field by its path from the message's root ("retEvento/infEvento/nProt");
// the details of one event type under "detEvento@<type>". Any of its types
// (-1: none) may match.
struct CampoMensagem {
    const char *caminho;
    int tipos[3];
};

extern const TipoMensagem kTipos[];
extern const int kQuantidadeTipos;
extern const CampoMensagem kCampos[];
extern const int kQuantidadeCampos;

} // namespace leiaute_mensagens

// Checks a message from its root element (protNFe, retEvento, ProcInutNFe,
// ...): a message inside it that is a root of its own (the protNFe of a
// consultation, the evento of a procEventoNFe) is checked by its own rules.
// Every element must be in the NF-e namespace, but for the signature
// (ConferirNamespaces); names the table does not have are left to the
// reader. Raises EConvertError "Conteúdo inválido no campo
// retEvento/infEvento/nProt: ..." naming the field, its value and what the
// layout asks for.
void ConferirLeiauteMensagem(const xml::Element &raiz);
