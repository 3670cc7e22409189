#pragma once
// In-memory events about an existing NF-e/NFC-e (cancellation, correction
// letter, manifestations, EPEC, the IBS/CBS declarations...) and the
// authority's answers to them. The envEvento writer (EventoNFe.h) turns a
// batch into XML; the answer reader (EventoRetorno.h) fills these objects.
// Every object starts with empty texts, zeros and date-time 0 (no date).

#include "fiscal/document/DFeEnums.h"
#include "fiscal/document/NFeConversao.h"
#include "fiscal/document/NFeModelo.h"
#include "fiscal/document/NFeServicos.h"
#include "fiscal/document/Signature.h"
#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"

#include <QByteArray>
#include <QString>

// Recipient block of an EPEC.
class TDestinatario {
public:
    QString UF;
    QString CNPJCPF;
    QString idEstrangeiro;
    QString IE;
};

// One item of an extension request.
class TitemPedidoCollectionItem {
public:
    int numItem = 0;
    Currency qtdeItem;
};
using TitemPedidoCollection = TColecao<TitemPedidoCollectionItem>;

// One payment of a financial reconciliation. As in the document's payments,
// indPag starts as "not informed" and tBand as the unset brand, so that an
// untouched field is left out instead of being sent as the first code.
class TdetPagCollectionItem {
public:
    TnfeIndicadorPagamento indPag{TnfeIndicadorPagamento::ipNenhum};
    TnfeFormaPagamento tPag{};
    QString xPag;
    Currency vPag;
    TDateTime dPag = 0;
    QString CNPJPag;
    QString UFPag;
    QString CNPJIF;
    TnfeBandeiraCartao tBand{tBandNaoInformado};
    QString cAut;
    QString CNPJReceb;
    QString UFReceb;
};
using TdetPagCollection = TColecao<TdetPagCollectionItem>;

// Presumed credit of IBS or CBS on one item.
class TgIBSgCBS {
public:
    TcCredPres cCredPres{TcCredPres::cpNenhum};
    double pCredPres = 0;
    double vCredPres = 0;
};

class TgCredPresCollectionItem {
public:
    int nItem = 0;
    double vBC = 0;
    TgIBSgCBS gIBS;
    TgIBSgCBS gCBS;
};
using TgCredPresCollection = TColecao<TgCredPresCollectionItem>;

class TgControleEstoque {
public:
    double qConsumo = 0;
    QString uConsumo;
};

class TgConsumoCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoque gControleEstoque;
    TDFeReferenciado DFeReferenciado;
};
using TgConsumoCollection = TColecao<TgConsumoCollectionItem>;

class TgControleEstoqueZFM {
public:
    double qtde = 0;
    QString unidade;
};

class TgConsumoZFMCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueZFM gControleEstoque;
};
using TgConsumoZFMCollection = TColecao<TgConsumoZFMCollectionItem>;

class TgControleEstoquePerecimento {
public:
    double qPerecimento = 0;
    QString uPerecimento;
};

class TgPerecimentoCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoquePerecimento gControleEstoque;
};
using TgPerecimentoCollection = TColecao<TgPerecimentoCollectionItem>;

class TgControleEstoquePerecimentoForn {
public:
    double qPerecimento = 0;
    QString uPerecimento;
    double vIBS = 0;
    double vCBS = 0;
};

class TgPerecimentoFornCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoquePerecimentoForn gControleEstoque;
};
using TgPerecimentoFornCollection = TColecao<TgPerecimentoFornCollectionItem>;

class TgControleEstoqueItemNaoFornecido {
public:
    double qNaoFornecida = 0;
    QString uNaoFornecida;
};

class TgItemNaoFornecidoCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueItemNaoFornecido gControleEstoque;
};
using TgItemNaoFornecidoCollection = TColecao<TgItemNaoFornecidoCollectionItem>;

class TgControleEstoqueImobilizacao {
public:
    double qImobilizado = 0;
    QString uImobilizado;
};

class TgImobilizacaoCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueImobilizacao gControleEstoque;
};
using TgImobilizacaoCollection = TColecao<TgImobilizacaoCollectionItem>;

class TgControleEstoqueComb {
public:
    double qComb = 0;
    QString uComb;
};

class TgConsumoCombCollectionItem {
public:
    int nItem = 0;
    double vIBS = 0;
    double vCBS = 0;
    TgControleEstoqueComb gControleEstoque;
};
using TgConsumoCombCollection = TColecao<TgConsumoCombCollectionItem>;

class TgCreditoCollectionItem {
public:
    int nItem = 0;
    double vCredIBS = 0;
    double vCredCBS = 0;
};
using TgCreditoCollection = TColecao<TgCreditoCollectionItem>;

// The fixed conditions of use of a correction letter (CC-e).
extern const QString kCondicaoUsoCCe;

// Details of one event; which fields an event type uses is given by the
// writer's layouts.
class TDetEvento {
public:
    QString versao;
    QString descEvento;
    QString xCorrecao;
    // Assigning an empty text stores the fixed CC-e conditions instead.
    const QString &xCondUso() const { return m_xCondUso; }
    void SetxCondUso(const QString &valor)
    {
        m_xCondUso = valor;
        if (m_xCondUso.isEmpty())
            m_xCondUso = kCondicaoUsoCCe;
    }
    QString nProt;
    QString xJust;
    int cOrgaoAutor = 0;
    TnfeTipoAutor tpAutor{};
    QString verAplic;
    TDateTime dhEmi = 0;
    TTipoNFe tpNF{};
    QString IE;
    TDestinatario dest;
    Currency vNF;
    Currency vICMS;
    Currency vST;
    TitemPedidoCollection itemPedido;
    QString idPedidoCancelado;
    QString chNFeRef;
    TDateTime dhEntrega = 0;
    QString nDoc;
    QString xNome;
    double latGPS = 0;
    double longGPS = 0;
    QString hashComprovante;
    TDateTime dhHashComprovante = 0;
    QString nProtEvento;
    TautXMLCollection autXML;
    TAutorizacao tpAutorizacao{};
    TDateTime dhTentativaEntrega = 0;
    int nTentativa = 0;
    TtpMotivo tpMotivo{};
    QString xJustMotivo;
    QString hashTentativaEntrega;
    TDateTime dhHashTentativaEntrega = 0;
    QString UF;
    TdetPagCollection detPag;
    QString tpEventoAut;
    TgCredPresCollection gCredPres;
    TgConsumoCollection gConsumo;
    TgConsumoZFMCollection gConsumoZFM;
    TgPerecimentoCollection gPerecimento;
    TgPerecimentoFornCollection gPerecimentoForn;
    TgItemNaoFornecidoCollection gItemNaoFornecido;
    TgImobilizacaoCollection gImobilizacao;
    TgConsumoCombCollection gConsumoComb;
    TgCreditoCollection gCredito;
    TIndAceitacao indAceitacao{};
    TDateTime dPrevEntrega = 0;

private:
    QString m_xCondUso;
};

// One event request.
class TInfEvento {
public:
    QString id;
    // The stored code, or, while it is 0, the state code in the key's first
    // two characters (0 when they are not a number).
    int cOrgao() const;
    void SetcOrgao(int valor) { m_cOrgao = valor; }
    TVUZoTipoAmbiente tpAmb{};
    QString CNPJ;
    QString chNFe;
    TDateTime dhEvento = 0;
    // The UTC offset dhEvento was read with.
    TFusoLido FusodhEvento;
    TVUZoTipoEvento tpEvento{};
    int nSeqEvento = 0;
    QString versaoEvento;
    TDetEvento detEvento;

    // descEvento text of the type; empty for types without one.
    QString DescEvento() const;
    // Six-digit code of the type ("110111").
    QString TipoEvento() const;
    // Display name of a type on printed reports; "Não Definido" when none.
    static QString DescricaoTipoEvento(TVUZoTipoEvento tpEvento);

private:
    int m_cOrgao = 0;
};

// Answer of the authority to one event.
class TRetchNFePendCollectionItem {
public:
    QString ChavePend;
};
using TRetchNFePendCollection = TColecao<TRetchNFePendCollectionItem>;

class TRetInfEvento {
public:
    QString Id;
    QString NomeArquivo;
    TVUZoTipoAmbiente tpAmb{};
    QString verAplic;
    int cOrgao = 0;
    // 135, 136 and 155 mean registered.
    int cStat = 0;
    QString xMotivo;
    QString chNFe;
    TVUZoTipoEvento tpEvento{};
    // The type's code as written; empty when the answer left it out.
    QString codigoEvento;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest;
    QString emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento = 0;
    QString nProt;
    TRetchNFePendCollection chNFePend;
    // UTF-8 text of the answer's infEvento as read.
    QByteArray XML;
};

class TInfEventoCollectionItem {
public:
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
    QString XML;
};
// At most 20 per batch for the authority; the writer alerts above that.
using TInfEventoCollection = TColecaoAdd<TInfEventoCollectionItem>;

class TRetInfEventoCollectionItem {
public:
    TRetInfEvento RetInfEvento;
};
using TRetInfEventoCollection = TColecao<TRetInfEventoCollectionItem>;
