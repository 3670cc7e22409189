#pragma once
// Reads the XML of one NF-e (model 55) or NFC-e (model 65), layouts 2.00 to
// 4.00 with the IBS/CBS/IS groups, back into a TNFe. Accepts a bare NFe and
// the authorized envelope (nfeProc, also named procNFe) with its protocol,
// which goes into TNFe::procNFe; elements are those of the NF-e namespace,
// whatever their prefix. What was read is kept to be written back: the UTC
// offsets of the times, the item numbers, infProt/@Id.
//
// The reader checks what it reports. infNFe holds only what the layout
// allows (NFeLeiaute.h); the key of the Id is that of the document's own
// data (state, month of emission, issuer, model, series, number, emission
// type, code, check digit); an envelope is read, protocol and all, only when
// the NF-e's signature holds for the document as it stands and the protocol
// names its key, its environment and its digest (digVal).
//
// Failures are exceptions and leave the document filled up to that point,
// never with a protocol that did not pass: std::runtime_error for a missing
// target, empty text, another root or namespace, an envelope without its
// NF-e or protocol, a missing or second infNFe, a missing Id or versao, or a
// signature that does not refer to the infNFe read; xml::XmlError for
// malformed text; EVUZoException for a code the layout does not list, a key
// or an authorization that does not agree with the document (naming what);
// EConvertError for a value that is not a number or date of its kind (each
// message names the field and the value).

#include "fiscal/document/NFeModelo.h"
#include "fiscal/document/XmlReaderBase.h"

class TNFeXmlReader : public TVUZoXmlReader {
public:
    // The document is the caller's (the note owns it); it is never freed here.
    explicit TNFeXmlReader(TNFe *AOwner) : NFe(AOwner) {}

    TNFe *NFe = nullptr;

    // Reads Arquivo into NFe; true whenever it returns. The document is not
    // reset first: groups present overwrite, absent groups keep their values
    // and most lists are appended to.
    bool LerXml() override;

private:
    // Frame, identification and parties.
    void LerProtNFe(const xml::Element &infProt);
    void LerIde(const xml::Element &ide);
    void LerNFref(const xml::Element &nfRef);
    void LerEmit(const xml::Element &emitente);
    void LerAvulsa(const xml::Element &avulsa);
    void LerDest(const xml::Element &dest);
    void LerRetirada(const xml::Element &retirada);
    void LerEntrega(const xml::Element &entrega);
    void LerAutXML(const xml::Element &autXML);
    void LerAgropecuario(const xml::Element &agropecuario);
    void LerInfNFeSupl(const xml::Element &infNFeSupl);

    // Items and products.
    void LerDet(const xml::Element &det);
    void LerProd(const xml::Element &prod, TProd &Prod);
    void LerDI(const xml::Element &di, TDICollectionItem &DI);
    void LerVeicProd(const xml::Element &veicProd, TveicProd &veic);
    void LerComb(const xml::Element &comb, TComb &Comb);

    // Item taxes.
    void LerImposto(const xml::Element &imposto, TImposto &Imposto);
    void LerICMS(const xml::Element &icms, TICMS &ICMS);
    void LerICMSUFDest(const xml::Element &icmsUFDest, TICMSUFDest &dest);
    void LerIPI(const xml::Element &ipi, TIPI &IPI);
    void LerII(const xml::Element &ii, TII &II);
    void LerPIS(const xml::Element &pis, TPIS &PIS);
    void LerPISST(const xml::Element &pisST, TPISST &PISST);
    void LerCOFINS(const xml::Element &cofins, TCOFINS &COFINS);
    void LerCOFINSST(const xml::Element &cofinsST, TCOFINSST &COFINSST);
    void LerISSQN(const xml::Element &issqn, TISSQN &ISSQN);

    // IBS, CBS and IS.
    void LerIS(const xml::Element &is, TgIS &ISel);
    void LerIBSCBS(const xml::Element &ibsCbs, TIBSCBS &IBSCBS);
    void LerGIBSCBS(const xml::Element &g, TgIBSCBS &gIBSCBS);
    void LerGIBSCBSMono(const xml::Element &g, TgIBSCBSMono &mono);
    void LerISTot(const xml::Element &isTot);
    void LerIBSCBSTot(const xml::Element &tot);

    // Totals, transport, billing, payments and the smaller groups.
    void LerTotal(const xml::Element &total);
    void LerTransp(const xml::Element &transp);
    void LerCobrEPag(const xml::Element &infNFe);
    void LerDetPag(const xml::Element &detPag);
    void LerInfIntermed(const xml::Element &infIntermed);
    void LerInfAdic(const xml::Element &infAdic);
    void LerExporta(const xml::Element &exporta);
    void LerCompra(const xml::Element &compra);
    void LerCana(const xml::Element &cana);
    void LerInfRespTec(const xml::Element &infRespTec);

    // The key of the Id against the document's data, and an envelope's
    // protocol against the document it wraps.
    void ConferirChave(const xml::Element &ide);
    // NFe holds infNFe, infNFeSupl and its signature, in that order, and no
    // signature sits inside them.
    void ConferirQuadroNFe(const xml::Element &nfe);
    void ConferirAutorizacao(const xml::Element &infProt, const xml::Element &assinatura);
    QString TextoSemProtocolo() const;

    // Layout gates on infNFe@versao.
    bool DesdeVersao(double versao) const { return NFe->infNFe.Versao >= versao; }
};
