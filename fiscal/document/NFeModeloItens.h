/*
 * Describes the lines of a sale: TDetCollectionItem joins the product in Prod with its taxes in
 * Imposto. Repeating details such as import declarations, lots and weapons are lists inside the
 * product, and a declaration in turn owns its additions. Adding a line constructs the whole tree
 * at once, with the vehicle, fuel and tax groups present even for goods that use none of them. The
 * tax records keep fields for alternative ways of taxing side by side, and nothing here chooses
 * between them or calculates an amount from base and rate.
 */
#pragma once
// Items of a document: product with its optional groups and the classic taxes.

#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"
#include "fiscal/document/DFeEnums.h"
#include "fiscal/document/NFeConversao.h"
#include "fiscal/document/NFeModeloColecao.h"
#include "fiscal/document/NFeModeloReforma.h"

#include <QString>

class TNVECollectionItem {
public:
    QString NVE;
};

using TNVECollection = TColecao<TNVECollectionItem>;

class TAdiCollectionItem {
public:
    int nAdicao{0};
    int nSeqAdi{0};
    QString cFabricante;
    Currency vDescDI;
    QString nDraw;
};

using TAdiCollection = TColecao<TAdiCollectionItem>;

// Owns its adi list, so it can be neither copied nor moved. The enclosing list keeps its items
// behind pointers, which lets it grow without relocating them.
class TDICollectionItem {
public:
    QString nDi;
    TDateTime dDi{0};
    QString xLocDesemb;
    QString UFDesemb;
    TDateTime dDesemb{0};
    TnfeTipoViaTransp tpViaTransp{};
    Currency vAFRMM;
    TnfeTipoIntermedio tpIntermedio{};
    QString CNPJ;
    QString UFTerceiro;
    QString cExportador;
    TAdiCollection adi;
};

using TDICollection = TColecao<TDICollectionItem>;

class TdetExportCollectionItem {
public:
    QString nDraw;
    QString nRE;
    QString chNFe;
    Currency qExport;
};

using TdetExportCollection = TColecao<TdetExportCollectionItem>;

class TRastroCollectionItem {
public:
    QString nLote;
    Currency qLote;
    TDateTime dFab{0};
    TDateTime dVal{0};
    QString cAgreg;
};

using TRastroCollection = TColecao<TRastroCollectionItem>;

// Repeats the lot fields of TRastroCollectionItem. The two lists are independent, so a lot
// recorded here does not appear in rastro.
class TMedCollectionItem {
public:
    QString cProdANVISA;
    QString xMotivoIsencao;
    QString nLote;
    Currency qLote;
    TDateTime dFab{0};
    TDateTime dVal{0};
    Currency vPMC;
};

using TMedCollection = TColecao<TMedCollectionItem>;

class TArmaCollectionItem {
public:
    TnfeTipoArma tpArma{};
    QString nSerie;
    QString nCano;
    QString descr;
};

using TArmaCollection = TColecao<TArmaCollectionItem>;

class TCredPresumidoCollectionItem {
public:
    QString cCredPresumido;
    // Rate and amount are double, unlike the Currency fields of TICMS, so values carried between
    // the two records change number type.
    double pCredPresumido{0};
    double vCredPresumido{0};
};

using TCredPresumidoCollection = TColecao<TCredPresumidoCollectionItem>;

// Present in each TProd, whether or not the item is a vehicle. The text fields keep the caller's
// formatting, including leading zeros; int fields such as tpVeic do not, so a writer that needs a
// fixed width has to pad them.
class TveicProd {
public:
    TnfeTipoOperacao tpOP{};
    QString chassi;
    QString cCor;
    QString xCor;
    QString pot;
    QString Cilin;
    QString pesoL;
    QString pesoB;
    QString nSerie;
    QString tpComb;
    QString nMotor;
    QString CMT;
    QString dist;
    int anoMod{0};
    int anoFab{0};
    QString tpPint;
    int tpVeic{0};
    int espVeic{0};
    QString VIN;
    TnfeCondicaoVeiculo condVeic{};
    QString cMod;
    QString cCorDENATRAN;
    int lota{0};
    int tpRest{0};
};

class TCIDE {
public:
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCIDE;
};

class TICMSComb {
public:
    Currency vBCICMS;
    Currency vICMS;
    Currency vBCICMSST;
    Currency vICMSST;
};

class TICMSInter {
public:
    Currency vBCICMSSTDest;
    Currency vICMSSTDest;
};

class TICMSCons {
public:
    Currency vBCICMSSTCons;
    Currency vICMSSTCons;
    QString UFcons;
};

class Tencerrante {
public:
    int nBico{0};
    int nBomba{0};
    int nTanque{0};
    Currency vEncIni;
    Currency vEncFin;
};

class TorigCombCollectionItem {
public:
    TindImport indImport{};
    int cUFOrig{0};
    // The shares of the entries in origComb are not checked against each other or against a total.
    Currency pOrig;
};

using TorigCombCollection = TColecao<TorigCombCollectionItem>;

class TComb {
public:
    int cProdANP{0};
    Currency pMixGN;
    QString descANP;
    Currency pGLP;
    Currency pGNn;
    Currency pGNi;
    Currency vPart;
    QString CODIF;
    Currency qTemp;
    QString UFcons;
    TCIDE CIDE;
    TICMSComb ICMS;
    TICMSInter ICMSInter;
    TICMSCons ICMSCons;
    Tencerrante encerrante;
    Currency pBio;
    TorigCombCollection origComb;
};

// The product of an item; indEscala starts at ieNenhum, not its first value.
class TProd {
public:
    QString cProd;
    // Not assigned by the list: after three Add calls the three items still hold 0 until the
    // caller numbers them. Delete leaves a gap, since the remaining items keep their numbers.
    int nItem{0};
    QString cEAN;
    QString cBarra;
    QString xProd;
    QString NCM;
    TNVECollection NVE;
    QString EXTIPI;
    QString CFOP;
    QString uCom;
    Currency qCom;
    // Double, unlike the Currency amounts, and vProd is not derived from it: with qCom 3 and
    // vUnCom 2.5, vProd keeps its own value until the caller stores 7.5.
    double vUnCom{0};
    Currency vProd;
    QString cEANTrib;
    QString cBarraTrib;
    QString uTrib;
    // Second set of quantity, unit and price, independent of qCom, uCom and vUnCom. Even when both
    // units are the same, the caller fills both sets.
    Currency qTrib;
    double vUnTrib{0};
    Currency vFrete;
    Currency vSeg;
    Currency vDesc;
    Currency vOutro;
    TnfeIndicadorTotal IndTot{TnfeIndicadorTotal::itSomaTotalNFe};
    TDICollection DI;
    QString xPed;
    QString nItemPed;
    TdetExportCollection detExport;
    TRastroCollection rastro;
    TveicProd veicProd;
    TMedCollection med;
    TArmaCollection arma;
    TComb comb;
    QString nRECOPI;
    QString nFCI;
    QString CEST;
    TnfeIndEscala indEscala{TnfeIndEscala::ieNenhum};
    QString CNPJFab;
    QString cBenef;
    TCredPresumidoCollection CredPresumido;
    TIndicadorEx indBemMovelUsado{};
    TTpCredPresIBSZFM tpCredPresIBSZFM{};
};

// One record for every ICMS situation; the writer picks the fields by CST/CSOSN.
class TICMS {
public:
    TOrigemMercadoria orig{};
    // CST and CSOSN both hold a value from the start and neither records which one applies, so
    // that choice must come from elsewhere, such as the CRT of the issuer.
    TCSTIcms CST{};
    TCSOSNIcms CSOSN{};
    TnfeDeterminacaoBaseIcms modBC{};
    Currency pRedBC;
    Currency vBC;
    Currency pICMS;
    Currency vICMS;
    TnfeDeterminacaoBaseIcmsST modBCST{};
    Currency pMVAST;
    Currency pRedBCST;
    Currency vBCST;
    Currency pICMSST;
    Currency vICMSST;
    QString UFST;
    Currency pBCOp;
    Currency vBCSTRet;
    Currency vICMSSTRet;
    TnfeMotivoDesoneracaoICMS motDesICMS{};
    Currency pCredSN;
    Currency vCredICMSSN;
    Currency vBCSTDest;
    Currency vICMSSTDest;
    Currency vICMSDeson;
    Currency vICMSOp;
    Currency pDif;
    Currency vICMSDif;
    Currency vBCFCP;
    Currency pFCP;
    Currency vFCP;
    Currency vBCFCPST;
    Currency pFCPST;
    Currency vFCPST;
    Currency vBCFCPSTRet;
    Currency pFCPSTRet;
    Currency vFCPSTRet;
    Currency pST;
    Currency pRedBCEfet;
    Currency vBCEfet;
    Currency pICMSEfet;
    Currency vICMSEfet;
    Currency vICMSSubstituto;
    Currency vICMSSTDeson;
    TnfeMotivoDesoneracaoICMS motDesICMSST{};
    Currency pFCPDif;
    Currency vFCPDif;
    Currency vFCPEfet;
    Currency adRemICMS;
    Currency vICMSMono;
    Currency qBCMono;
    Currency adRemICMSReten;
    Currency vICMSMonoReten;
    Currency qBCMonoReten;
    Currency pRedAdRem;
    TmotRedAdRem motRedAdRem{};
    Currency vICMSMonoOp;
    Currency vICMSMonoDif;
    Currency adRemICMSRet;
    Currency vICMSMonoRet;
    Currency qBCMonoRet;
    TIndicadorEx indDeduzDeson{TIndicadorEx::tieNenhum};
    QString cBenefRBC;
};

class TIPI {
public:
    QString clEnq;
    QString CNPJProd;
    QString cSelo;
    int qSelo{0};
    QString cEnq;
    TnfeCstIpi CST{};
    Currency vBC;
    Currency qUnid;
    Currency vUnid;
    Currency pIPI;
    Currency vIPI;
};

// The base is spelled vBc here and in TPISST, but vBC in TPIS and TCOFINS; the names are
// case-sensitive.
class TII {
public:
    Currency vBc;
    Currency vDespAdu;
    Currency vII;
    Currency vIOF;
};

// Holds both ways of stating the tax: a percentage on a value (vBC, pPIS) and an amount per
// quantity (qBCProd, vAliqProd). A caller that switches from one to the other has to clear the
// first pair, because nothing resets it.
class TPIS {
public:
    TCSTPis CST{};
    Currency vBC;
    Currency pPIS;
    Currency vPIS;
    Currency qBCProd;
    Currency vAliqProd;
};

class TPISST {
public:
    Currency vBc;
    Currency pPis;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vPIS;
    TIndSomaPISST indSomaPISST{};
};

class TCOFINS {
public:
    TCSTCofins CST{};
    Currency vBC;
    Currency pCOFINS;
    Currency vCOFINS;
    // Differs from qBCProd below by one letter and has no counterpart in TPIS; the two are
    // separate values.
    Currency vBCProd;
    Currency vAliqProd;
    Currency qBCProd;
};

class TCOFINSST {
public:
    Currency vBC;
    Currency pCOFINS;
    Currency qBCProd;
    Currency vAliqProd;
    Currency vCOFINS;
    TIndSomaCOFINSST indSomaCOFINSST{};
};

class TISSQN {
public:
    Currency vBC;
    Currency vAliq;
    Currency vISSQN;
    int cMunFG{0};
    QString cListServ;
    TnfeISSQNcSitTrib cSitTrib{};
    Currency vDeducao;
    Currency vOutro;
    Currency vDescIncond;
    Currency vDescCond;
    TnfeindISSRet indISSRet{};
    Currency vISSRet;
    TnfeindISS indISS{};
    QString cServico;
    int cMun{0};
    int cPais{0};
    QString nProcesso;
    TindIncentivo indIncentivo{};
};

class TICMSUFDest {
public:
    Currency vBCUFDest;
    Currency vBCFCPUFDest;
    Currency pFCPUFDest;
    Currency pICMSUFDest;
    Currency pICMSInter;
    Currency pICMSInterPart;
    Currency vFCPUFDest;
    Currency vICMSUFDest;
    Currency vICMSUFRemet;
};

class TImposto {
public:
    Currency vTotTrib;
    TICMS ICMS;
    TIPI IPI;
    TII II;
    TPIS PIS;
    TPISST PISST;
    TCOFINS COFINS;
    TCOFINSST COFINSST;
    TISSQN ISSQN;
    TICMSUFDest ICMSUFDest;
    // The amounts of this group and of IBSCBS are double, so adding them to the Currency taxes
    // above needs a conversion.
    TgIS ISel;
    TIBSCBS IBSCBS;
};

class TobsItem {
public:
    QString xCampo;
    QString xTexto;
};

class TDFeReferenciado {
public:
    QString chaveAcesso;
    int nItem{0};
};

// One line of the sale.
class TDetCollectionItem {
public:
    TProd Prod;
    TImposto Imposto;
    Currency pDevol;
    Currency vIPIDevol;
    QString infAdProd;
    // A single note held by value, unlike the obsCont list of TInfAdic: storing a second note for
    // the same line overwrites the first. The same holds for obsFisco.
    TobsItem obsCont;
    TobsItem obsFisco;
    // Stored by the caller; a later change to Prod or Imposto does not update it.
    Currency vItem;
    TDFeReferenciado DFeReferenciado;
};

using TDetCollection = TColecaoAdd<TDetCollectionItem>;
