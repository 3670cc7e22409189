/*
 * Groups what closes a document: tax totals in TTotal, freight in TTransp, billing in TCobr and
 * payments in TpagCollection. TTotal puts the classic totals in Currency next to the reform totals
 * in double. Transport and billing pair single records with lists of volumes, trailers and
 * instalments, and the payment list also holds the change. The four parts do not refer to each
 * other, so nothing here notices payments or instalments that differ from the document total.
 */
#pragma once
// Totals, transport, billing and payments of a document. Nothing here is
// computed: every total is what the caller stores.

#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"
#include "fiscal/document/DFeEnums.h"
#include "fiscal/document/NFeConversao.h"
#include "fiscal/document/NFeModeloColecao.h"
#include "fiscal/document/NFeModeloReforma.h"

#include <QString>

class TICMSTot {
public:
    Currency vBC;
    Currency vICMS;
    Currency vICMSDeson;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
    Currency vFCP;
    Currency vBCST;
    // The item counterpart is vICMSST in TICMS; the total uses the shorter name.
    Currency vST;
    Currency vFCPST;
    Currency vFCPSTRet;
    Currency vProd;
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vII;
    Currency vIPI;
    Currency vIPIDevol;
    Currency vPIS;
    Currency vCOFINS;
    Currency vOutro;
    Currency vNF;
    Currency vTotTrib;
    Currency vICMSMono;
    Currency vICMSMonoReten;
    Currency vICMSMonoRet;
    Currency qBCMono;
    Currency qBCMonoReten;
    Currency qBCMonoRet;
};

// cRegTrib starts at its first value, RTISSMicroempresaMunicipal (RTISSNenhum is the last).
class TISSQNtot {
public:
    Currency vServ;
    Currency vBC;
    Currency vISS;
    Currency vPIS;
    Currency vCOFINS;
    TDateTime dCompet{0};
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    Currency vISSRet;
    TRegTribISSQN cRegTrib{};
};

class TretTrib {
public:
    Currency vRetPIS;
    Currency vRetCOFINS;
    Currency vRetCSLL;
    Currency vBCIRRF;
    Currency vIRRF;
    Currency vBCRetPrev;
    Currency vRetPrev;
};

class TTotal {
public:
    TICMSTot ICMSTot;
    TISSQNtot ISSQNtot;
    TretTrib retTrib;
    TISTot ISTot;
    TIBSCBSTot IBSCBSTot;
    // A double of its own beside the Currency ICMSTot.vNF; storing one leaves the other unchanged.
    double vNFTot{0};
};

class TTransporta {
public:
    QString CNPJCPF;
    QString xNome;
    QString IE;
    QString xEnder;
    QString xMun;
    QString UF;
};

class TretTransp {
public:
    Currency vServ;
    Currency vBCRet;
    Currency pICMSRet;
    Currency vICMSRet;
    QString CFOP;
    int cMunFG{0};
};

class TveicTransp {
public:
    QString placa;
    QString UF;
    QString RNTC;
};

class TLacresCollectionItem {
public:
    QString nLacre;
};

using TLacresCollection = TColecao<TLacresCollectionItem>;

class TVolCollectionItem {
public:
    int qVol{0};
    QString esp;
    QString marca;
    QString nVol;
    Currency pesoL;
    Currency pesoB;
    // Each volume owns its seals: deleting the volume from Vol frees them, and because of this
    // list a volume cannot be copied.
    TLacresCollection Lacres;
};

using TVolCollection = TColecao<TVolCollectionItem>;

// Same fields as TveicTransp, which exists once per document, while these are added to a list.
class TReboqueCollectionItem {
public:
    QString placa;
    QString UF;
    QString RNTC;
};

using TReboqueCollection = TColecao<TReboqueCollectionItem>;

class TTransp {
public:
    TnfeModalidadeFrete modFrete{};
    TTransporta Transporta;
    TretTransp retTransp;
    TveicTransp veicTransp;
    TVolCollection Vol;
    TReboqueCollection Reboque;
    QString vagao;
    QString balsa;
};

class TFat {
public:
    QString nFat;
    Currency vOrig;
    Currency vDesc;
    Currency vLiq;
};

class TDupCollectionItem {
public:
    QString nDup;
    TDateTime dVenc{0};
    Currency vDup;
};

using TDupCollection = TColecao<TDupCollectionItem>;

class TCobr {
public:
    TFat Fat;
    // Neither the number nor the sum of the instalments is compared with Fat: adding two of 50.00
    // leaves vLiq as it was stored.
    TDupCollection Dup;
};

// One payment. indPag starts at ipNenhum and tBand at the unset marker 255 (no brand).
class TpagCollectionItem {
public:
    TnfeIndicadorPagamento indPag{TnfeIndicadorPagamento::ipNenhum};
    // Starts at value 0, which FormaPagamentoToDescricao shows as "Dinheiro", so a payment whose
    // form was never set looks like cash.
    TnfeFormaPagamento tPag{};
    // FormaPagamentoToDescricao uses this text only when tPag is fpOutro.
    QString xPag;
    Currency vPag;
    TtpIntegra tpIntegra{};
    QString CNPJ;
    TnfeBandeiraCartao tBand{tBandNaoInformado};
    QString cAut;
    TDateTime dPag{0};
    QString CNPJPag;
    QString UFPag;
    QString CNPJReceb;
    QString idTermPag;
};

// The payments of a document and the change given; Clear keeps vTroco.
class TpagCollection : public TColecaoAdd<TpagCollectionItem> {
public:
    // Belongs to the list and not to a payment, so code that clears and refills the payments must
    // reset it as well.
    Currency vTroco;
};
