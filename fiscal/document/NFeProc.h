#pragma once
// The authorization protocol of a document and the authorized-document
// envelope nfeProc: the signed NFe followed by protNFe, built from the exact
// texts (the signed document is never re-serialized, or its signature would
// no longer hold).

#include "fiscal/document/DFeEnums.h"
#include "fiscal/document/XmlGerador.h"

#include <QDateTime>
#include <QString>

inline constexpr const char *kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

class TProcNFe {
public:
    TGerador Gerador;
    QString PathNFe;
    QString PathRetConsReciNFe;
    QString PathRetConsSitNFe;
    TVUZoTipoAmbiente tpAmb = TVUZoTipoAmbiente::taProducao;
    QString verAplic;
    QString chNFe;
    // With the UTC offset it was read with, when read from a document.
    QDateTime dhRecbto;
    QString nProt;
    QString digVal;
    int cStat = 0;
    QString xMotivo;
    QString Versao;
    int cMsg = 0;
    QString xMsg;
    // Id attribute of infProt, as the authority wrote it.
    QString Id;
    QString XML_NFe;  // signed document text
    QString XML_prot; // protNFe text

    // Builds the envelope into Gerador.ArquivoFormatoXML. With both texts
    // empty they are first built from the files and fields. True when the
    // envelope was written; a missing part, an NFe that cannot be cut from
    // XML_NFe, or a protocol of another key (or of another digest, when
    // both carry one) is an alert, gives false and leaves no output.
    bool GerarXML();

private:
    bool LerProtocolo(const QString &protocolo, QString &chave, QString &digest);
    bool ProtocoloDoDocumento(const QString &documento, const QString &chaveProtocolo, const QString &digestProtocolo);
};

// Empties a document's protocol data (the document is no longer authorized).
void LimparProtocolo(TProcNFe &p);

// UTC offset ("-03:00") of a state (by abbreviation) for date-times the
// authority stamps; Brazil has kept no daylight saving since 2019. Empty
// for an unknown state.
QString OffsetUTCdaUF(const QString &uf);
// State abbreviation of an IBGE state code ("35" -> "SP"); empty when unknown.
QString UFdoCodigoIBGE(int codigo);
