#pragma once
// Number-range voiding: the request inutNFe (a range of numbers of one model
// and series that will never be used) and the authority's answer retInutNFe.
// The voiding web service fills the request, signs its infInut and reads the
// answer back with TRetInutNFe.

#include "fiscal/document/DFeEnums.h"
#include "fiscal/document/Signature.h"
#include "platform/base/DateUtils.h"

#include <QString>
#include <QStringList>

class TinutNFe;

class TRetInutNFe {
public:
    QString versao;
    QString Id;
    TVUZoTipoAmbiente tpAmb{};
    QString verAplic;
    int cStat = 0;
    QString xMotivo;
    QString xJust;
    int cUF = 0;
    int ano = 0;
    QString CNPJ; // or the CPF
    int Modelo = 0;
    int Serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    TDateTime dhRecbto = 0;
    QString nProt;
    // Local names of the fields of infInut the answer gave.
    QStringList Campos;
    // Input: the answer text to read.
    QString XmlRetorno;
    // Why the last LerXml gave false.
    QString MsgErro;
    // The last LerXml read the answer and refused it: the authority's own
    // signature of it does not hold for it as it stands.
    bool Recusada = false;

    // False (never raises), saying why in MsgErro, for an empty or
    // unreadable text, one without retInutNFe/infInut in the NF-e
    // namespace, a value that does not parse or the layout does not allow
    // (MensagensLeiaute.h), an unknown code, or a range that starts after it
    // ends, or whose signature by the authority, when it has one, does not
    // hold. The answer may be retInutNFe itself, a direct child of the root
    // (ProcInutNFe) or inside a SOAP envelope's body. Beside its request
    // (ProcInutNFe), the request must be signed and verify as it stands,
    // its Id must name its own state, year, issuer, model, series and
    // range, and the answer must be about it (RespostaDeOutraInutilizacao).
    bool LerXml();
};

// Why an answer is not about that request: the other environment, another
// state, year, issuer, model, series or range, naming the field; empty
// when it is about it. A field the answer leaves out is not held against
// it, but a voiding it registers (102, 563) must give them all.
QString RespostaDeOutraInutilizacao(const TinutNFe &pedido, const TRetInutNFe &resposta);

class TinutNFe {
public:
    TinutNFe() = default;
    TinutNFe(const TinutNFe &) = delete;
    TinutNFe &operator=(const TinutNFe &) = delete;

    TVUZoTipoAmbiente tpAmb{};
    int cUF = 0;
    // Four digits or the last two; GerarXML keeps the two-digit form.
    int ano = 0;
    // CNPJ of the issuer (an alphanumeric one keeps its letters); in state 51
    // an 11-digit CPF is accepted.
    QString CNPJ;
    int modelo = 0;
    int serie = 0;
    int nNFIni = 0;
    int nNFFin = 0;
    QString xJust;
    // Id of infInut, set by GerarXML.
    QString ID;
    QString Versao;
    // Owned by the request; the request writer does not use them.
    TRetInutNFe RetInutNFe;
    TSignature signature;
    QString XML;

    // The unsigned request (no declaration, no blanks between elements).
    // Texts are escaped, so a justification with "&" or "<" stays well formed.
    // The justification is normalised first (and kept so in xJust); one the
    // layout cannot take raises EVUZoException and nothing is built.
    QString GerarXML();
};
