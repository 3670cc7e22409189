/*
 * Supplies the texts and derived values of an event request: its official description, its printed
 * name, its type code and the authority code. Both descriptions come from one constant table
 * searched by event type, where a type without an entry counts as having no description. The type
 * code comes from TpEventoToStr, and the authority code falls back on the document key. Results
 * are worked out anew at each call from the event's current fields, so changing tpEvento or chNFe
 * takes effect at once.
 */
#include "fiscal/document/EventoModelo.h"

#include "fiscal/document/DFeConversao.h"

namespace {

// One table row. Rows are found by tipo and not by position, so unlike the code tables of
// DFeEnums.cpp their order is free and gaps are allowed. The texts are read as UTF-8 and several
// carry accents, so the source must stay in that encoding.
struct DescricaoEvento {
    TVUZoTipoEvento tipo;
    const char *descricao; // descEvento
    const char *exibicao;  // printed name; nullptr: the same as descricao
};

using E = TVUZoTipoEvento;

// Types missing here have no descEvento and print as "Não Definido".
const DescricaoEvento kDescricoes[] = {
    {E::teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {E::teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {E::teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {E::teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {E::teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {E::teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {E::teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {E::teEPEC, "EPEC", nullptr},
    {E::teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {E::teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {E::teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {E::teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {E::teEPECNFe, "EPEC", nullptr},
    {E::teRegistroCTe, "CT-e Autorizado para NF-e", nullptr},
    {E::teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado", nullptr},
    {E::teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID", nullptr},
    {E::teCTeCancelado, "CT-e Cancelado", nullptr},
    {E::teMDFeCancelado, "MDF-e Cancelado", nullptr},
    {E::teVistoriaSuframa, "Vistoria SUFRAMA", nullptr},
    {E::tePedProrrog1, "Pedido de Prorrogacao", nullptr},
    {E::tePedProrrog2, "Pedido de Prorrogacao", nullptr},
    {E::teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {E::teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", nullptr},
    {E::teEventoFiscoPP1, "Evento Fisco", nullptr},
    {E::teEventoFiscoPP2, "Evento Fisco", nullptr},
    {E::teEventoFiscoCPP1, "Evento Fisco", nullptr},
    {E::teEventoFiscoCPP2, "Evento Fisco", nullptr},
    {E::teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {E::teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA", nullptr},
    {E::teCTeAutorizado, "CT-e Autorizado", nullptr},
    {E::teMDFeAutorizado, "MDF-e Autorizado", nullptr},
    {E::teMDFeAutorizado2, "MDF-e Autorizado", nullptr},
    {E::teMDFeCancelado2, "MDF-e Cancelado", nullptr},
    {E::teCancSubst, "Cancelamento por substituicao", nullptr},
    {E::teComprEntrega, "Comprovante de Entrega do CT-e", nullptr},
    {E::teComprEntregaNFe, "Comprovante de Entrega da NF-e", nullptr},
    {E::teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e", nullptr},
    {E::teAtorInteressadoNFe, "Ator interessado na NF-e", nullptr},
    {E::teInsucessoEntregaNFe, "Insucesso na Entrega da NF-e", nullptr},
    {E::teCancInsucessoEntregaNFe, "Cancelamento Insucesso na Entrega da NF-e", nullptr},
    {E::teConcFinanceira, "ECONF", nullptr},
    {E::teCancConcFinanceira, "Cancelamento Conciliação Financeira", nullptr},
    {E::teCancGenerico, "Cancelamento de Evento", "Evento de Cancelamento"},
    {E::tePagIntegLibCredPresAdq, "Informação de efetivo pagamento integral para liberar crédito presumido do adquirente", nullptr},
    {E::teImporALCZFM, "Importação em ALC/ZFM não convertida em isenção", nullptr},
    {E::tePerecPerdaRouboFurtoTranspContratFornec, "Perecimento, perda, roubo ou furto durante o transporte contratado pelo fornecedor", nullptr},
    {E::teFornecNaoRealizPagAntec, "Fornecimento não realizado com pagamento antecipado", nullptr},
    {E::teSolicApropCredPres, "Solicitação de Apropriação de crédito presumido", nullptr},
    {E::teDestItemConsPessoal, "Destinação de item para consumo pessoal", nullptr},
    {E::tePerecPerdaRouboFurtoTranspContratAqu, "Perecimento, perda, roubo ou furto durante o transporte contratado pelo adquirente", nullptr},
    {E::teAceiteDebitoApuracaoNotaCredito, "Aceite de débito na apuração por emissão de nota de crédito", nullptr},
    {E::teImobilizacaoItem, "Imobilização de Item", nullptr},
    {E::teSolicApropCredCombustivel, "Solicitação de Apropriação de Crédito de Combustível", nullptr},
    {E::teSolicApropCredBensServicos, "Solicitação de Apropriação de Crédito para bens e serviços que dependem de atividade do adquirente", nullptr},
    {E::teManifPedTransfCredIBSSucessao, "Manifestação sobre Pedido de Transferência de Crédito de IBS em Operação de Sucessão", nullptr},
    {E::teManifPedTransfCredCBSSucessao, "Manifestação sobre Pedido de Transferência de Crédito de CBS em Operação de Sucessão", nullptr},
    {E::teAtualizacaoDataPrevisaoEntrega, "Atualização da Data de Previsão de Entrega", "Não Definido"},
};

// Returns the first row of the type, or nullptr when there is none, which callers must test. The
// pointer leads into the constant table, so it stays valid and must not be freed.
const DescricaoEvento *procurar(TVUZoTipoEvento tipo)
{
    for (const DescricaoEvento &d : kDescricoes) {
        if (d.tipo == tipo)
            return &d;
    }
    return nullptr;
}

} // namespace

// SetxCondUso stores this text when given an empty one. A new TDetEvento still has empty
// conditions until that setter is called, so a correction letter needs the call even without a
// text of its own. The pieces are joined as they stand; the space ending each piece keeps the
// words apart.
const QString kCondicaoUsoCCe = QStringLiteral(
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 "
    "e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, aliquota, "
    "diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
    "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.");

// A code set through SetcOrgao wins over the key. Zero means "not set", so setting 0 again brings
// the derived code back.
int TInfEvento::cOrgao() const
{
    if (m_cOrgao != 0)
        return m_cOrgao;
    bool ok = false;
    // A key starting "3524" gives 35. An empty key or one starting with letters fails the
    // conversion and ends as 0, so 0 tells the caller that no authority is known.
    const int codigo = chNFe.left(2).toInt(&ok);
    return ok ? codigo : 0;
}

// For teCancelamento this gives "Cancelamento", not the printed "CANCELAMENTO DE NF-e". Types
// without a row, such as teNaoMapeado, give an empty text instead of a placeholder.
QString TInfEvento::DescEvento() const
{
    const DescricaoEvento *d = procurar(tpEvento);
    return d ? QString::fromUtf8(d->descricao) : QString();
}

QString TInfEvento::TipoEvento() const
{
    // Any exception from the lookup becomes an empty code, so this getter does not throw on a
    // failed lookup. Callers that need a code have to test for the empty text.
    try {
        return TpEventoToStr(tpEvento);
    } catch (...) {
        return {};
    }
}

// Static, so a report can name a type without having an event object; the parameter is the type
// used, not the member of the same name.
QString TInfEvento::DescricaoTipoEvento(TVUZoTipoEvento tpEvento)
{
    // Shares the search with DescEvento but differs on a miss: here the reader gets a visible
    // text, there an empty one.
    const DescricaoEvento *d = procurar(tpEvento);
    if (!d)
        return QStringLiteral("Não Definido");
    // Rows without a separate printed name reuse the official one: teEPEC prints "EPEC", while
    // teCCe prints "CARTA DE CORREÇÃO ELETRÔNICA" instead of "Carta de Correcao".
    return QString::fromUtf8(d->exibicao ? d->exibicao : d->descricao);
}
