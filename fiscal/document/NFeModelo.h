/*
 * Gathers what one fiscal document holds into a single TNFe tree. The TNFe constructor presets
 * only the version and the two countries; the caller then fills the groups directly and the lists
 * through New or Add. Apart from that constructor the classes are plain records without logic, so
 * agreement between fields, such as a total and its parts, rests with the code that fills them.
 * Optional groups carry no presence flag, so a reader has to judge from their fields whether they
 * are in use. Enumerations written with {} start at numeric value 0.
 */
#pragma once
// In-memory NF-e/NFC-e of layout 4.00. Property names are the layout's element
// names. Nested groups exist from construction and are never replaced, so the
// sale code and the writer fill them without creating anything; lists own
// their items. A TDateTime of 0 means "no date".

#include "platform/base/Currency.h"
#include "platform/base/DateUtils.h"
#include "fiscal/document/DFeEnums.h"
#include "fiscal/document/FusoHorario.h"
#include "fiscal/document/NFeConversao.h"
#include "fiscal/document/NFeModeloColecao.h"
#include "fiscal/document/NFeModeloItens.h"
#include "fiscal/document/NFeModeloReforma.h"
#include "fiscal/document/NFeModeloTotais.h"
#include "fiscal/document/NFeProc.h"
#include "fiscal/document/Signature.h"

#include <QString>

class TinfNFe {
public:
    QString ID;
    double Versao{0};
};

class TRefNF {
public:
    int cUF{0};
    QString AAMM;
    QString CNPJ;
    int modelo{0};
    int serie{0};
    int nNF{0};
};

class TRefNFP {
public:
    int cUF{0};
    QString AAMM;
    QString CNPJCPF;
    QString IE;
    QString modelo;
    int serie{0};
    int nNF{0};
};

class TRefECF {
public:
    TnfeECFModRef modelo{};
    QString nECF;
    QString nCOO;
};

// Holds the different kinds of reference side by side and marks none as the one in use. Code that
// reads an entry must find the filled member itself, and code that reuses an entry for another
// kind must empty the previous one.
class TNFrefCollectionItem {
public:
    QString refNFe;
    QString refNFeSig;
    QString refCTe;
    TRefNF RefNF;
    TRefECF RefECF;
    TRefNFP RefNFP;
};

using TNFrefCollection = TColecao<TNFrefCollectionItem>;

class TgCompraGov {
public:
    TtpEnteGov tpEnteGov{};
    double pRedutor{0};
    TtpOperGov tpOperGov{};
};

class TgPagAntecipadoCollectionItem {
public:
    QString refNFe;
};

using TgPagAntecipadoCollection = TColecao<TgPagAntecipadoCollectionItem>;

class TIde {
public:
    int cUF{0};
    int cNF{0};
    QString natOp;
    TnfeIndicadorPagamento indPag{};
    int modelo{0};
    int serie{0};
    int nNF{0};
    TDateTime dEmi{0};
    TDateTime dSaiEnt{0};
    TDateTime hSaiEnt{0};
    TTipoNFe tpNF{};
    TnfeDestinoOperacao idDest{};
    int cMunFG{0};
    TNFrefCollection NFref;
    TVUZoTipoImpressao tpImp{};
    TVUZoTipoEmissao tpEmis{};
    int cDV{0};
    TVUZoTipoAmbiente tpAmb{};
    TnfeFinalidadeNFe finNFe{};
    TnfeConsumidorFinal indFinal{};
    TnfePresencaComprador indPres{};
    TindIntermed indIntermed{};
    TVUZoProcessoEmissao procEmi{};
    QString verProc;
    TDateTime dhCont{0};
    QString xJust;
    TDateTime dPrevEntrega{0};
    int cMunFGIBS{0};
    TtpNFDebito tpNFDebito{};
    TtpNFCredito tpNFCredito{};
    TgCompraGov gCompraGov;
    TgPagAntecipadoCollection gPagAntecipado;
    // The UTC offsets dhEmi, dhSaiEnt and dhCont were read with.
    TFusoLido FusodhEmi;
    TFusoLido FusodhSaiEnt;
    TFusoLido FusodhCont;
};

class TenderEmit {
public:
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun{0};
    QString xMun;
    QString UF;
    int CEP{0};
    int cPais{0};
    QString xPais;
    QString fone;
};

// Same fields as TenderEmit but an unrelated type, so an address is carried between issuer and
// recipient field by field, and a field added to one does not appear in the other.
class TEnderDest {
public:
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun{0};
    QString xMun;
    QString UF;
    int CEP{0};
    // For the recipient this 0 lasts only until the TNFe constructor body stores 1058 and BRASIL.
    // A foreign recipient needs both cPais and xPais overwritten.
    int cPais{0};
    QString xPais;
    QString fone;
};

// Issuer; CRT starts at crtRegimeNormal, not its first value.
class TEmit {
public:
    QString CNPJCPF;
    QString xNome;
    QString xFant;
    TenderEmit EnderEmit;
    QString IE;
    QString IEST;
    QString IM;
    QString CNAE;
    TnfeCRT CRT{TnfeCRT::crtRegimeNormal};
};

class TAvulsa {
public:
    QString CNPJ;
    QString xOrgao;
    QString matr;
    QString xAgente;
    QString fone;
    QString UF;
    QString nDAR;
    TDateTime dEmi{0};
    Currency vDAR;
    QString repEmi;
    TDateTime dPag{0};
};

class TDest {
public:
    QString CNPJCPF;
    QString idEstrangeiro;
    QString xNome;
    TEnderDest EnderDest;
    TindIEDest indIEDest{};
    QString IE;
    QString ISUF;
    QString IM;
    QString Email;
};

class TRetirada {
public:
    QString CNPJCPF;
    QString xNome;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun{0};
    QString xMun;
    QString UF;
    int CEP{0};
    // Unlike Emit and Dest, this address is not touched by the TNFe constructor, so the country
    // stays 0 with an empty name until the caller fills it. TEntrega behaves the same.
    int cPais{0};
    QString xPais;
    QString fone;
    QString Email;
    QString IE;
};

class TEntrega {
public:
    QString CNPJCPF;
    QString xNome;
    QString xLgr;
    QString nro;
    QString xCpl;
    QString xBairro;
    int cMun{0};
    QString xMun;
    QString UF;
    int CEP{0};
    int cPais{0};
    QString xPais;
    QString fone;
    QString Email;
    QString IE;
};

class TautXMLCollectionItem {
public:
    QString CNPJCPF;
};

using TautXMLCollection = TColecaoAdd<TautXMLCollectionItem>;

class TdefensivoCollectionItem {
public:
    QString nReceituario;
    QString CPFRespTec;
};

using TdefensivoCollection = TColecao<TdefensivoCollectionItem>;

class TguiaTransito {
public:
    QString UFGuia;
    TtpGuia tpGuia{TtpGuia::tpgNenhum};
    QString serieGuia;
    QString nGuia;
};

class Tagropecuario {
public:
    TdefensivoCollection defensivo;
    TguiaTransito guiaTransito;
};

class TobsContCollectionItem {
public:
    QString xCampo;
    QString xTexto;
};

using TobsContCollection = TColecao<TobsContCollectionItem>;

// Same shape as TobsContCollectionItem but a separate type, so the compiler rejects an entry of
// one list where the other is expected.
class TobsFiscoCollectionItem {
public:
    QString xCampo;
    QString xTexto;
};

using TobsFiscoCollection = TColecao<TobsFiscoCollectionItem>;

class TprocRefCollectionItem {
public:
    QString nProc;
    // Starts at value 0, which IndProcToDescStr turns into "SEFAZ", so an entry whose origin was
    // never set reads like a real SEFAZ process.
    TnfeIndicadorProcesso indProc{};
    TtpAto tpAto{};
};

using TprocRefCollection = TColecao<TprocRefCollectionItem>;

class TInfAdic {
public:
    QString infAdFisco;
    QString infCpl;
    TobsContCollection obsCont;
    TobsFiscoCollection obsFisco;
    TprocRefCollection procRef;
};

class TinfIntermed {
public:
    QString CNPJ;
    QString idCadIntTran;
};

class TExporta {
public:
    QString UFembarq;
    QString xLocEmbarq;
    QString UFSaidaPais;
    QString xLocExporta;
    QString xLocDespacho;
};

class TCompra {
public:
    QString xNEmp;
    QString xPed;
    QString xCont;
};

class TinfRespTec {
public:
    QString CNPJ;
    QString xContato;
    QString email;
    QString fone;
    int idCSRT{0};
    QString hashCSRT;
};

class TinfNFeSupl {
public:
    QString qrCode;
    QString urlChave;
};

class TForDiaCollectionItem {
public:
    int dia{0};
    Currency qtde;
};

using TForDiaCollection = TColecao<TForDiaCollectionItem>;

class TDeducCollectionItem {
public:
    QString xDed;
    Currency vDed;
};

using TDeducCollection = TColecao<TDeducCollectionItem>;

class Tcana {
public:
    QString safra;
    QString ref;
    TForDiaCollection fordia;
    // Double, while the daily quantities in fordia are Currency, so summing days into a total
    // crosses from one number type to the other.
    double qTotMes{0};
    double qTotAnt{0};
    double qTotGer{0};
    TDeducCollection deduc;
    Currency vFor;
    Currency vTotDed;
    Currency vLiqFor;
};

// One document. Not copyable: it owns its lists (and the note owns it).
class TNFe {
public:
    TNFe();
    // The TColecao members could not be copied anyway. Declaring these two also suppresses the
    // implicit moves, so a TNFe stays where it was created and is passed by reference or pointer.
    TNFe(const TNFe &) = delete;
    TNFe &operator=(const TNFe &) = delete;

    TinfNFe infNFe;
    TIde Ide;
    TEmit Emit;
    TAvulsa Avulsa;
    TDest Dest;
    TRetirada Retirada;
    TEntrega Entrega;
    TautXMLCollection autXML;
    TDetCollection Det;
    TTotal Total;
    TTransp Transp;
    TCobr Cobr;
    TpagCollection pag;
    TinfIntermed infIntermed;
    TInfAdic InfAdic;
    TExporta exporta;
    TCompra compra;
    Tcana cana;
    TinfNFeSupl infNFeSupl;
    TSignature signature;
    TProcNFe procNFe;
    TinfRespTec infRespTec;
    Tagropecuario agropecuario;
};
