#pragma once
// The two outside services of the NFC-e emission, behind small interfaces so
// that the emission runs and is tested without a network or a printer.
//
// Authority (IAutorizadorNFCe): the adapter onto the NF-e component's web
// services implements two calls; it answers for the state and environment
// the component is configured with (DM->NFCe(), set up by ConfiguraNFCe).
//   - Autoriza(xml, chave): sends ONE signed NFC-e synchronously (batch "1",
//     not zipped) and returns what happened, never raising for a network
//     failure. An authority answer is `Respondida` with its cStat and
//     xMotivo (100 or 150: authorized, with nProt, dhRecbto and the protNFe
//     text exactly as received). A request that never left the station
//     (no route, connection refused, name not resolved, TLS failure before
//     sending) is `NaoAlcancada`. A request that left but got no answer
//     (time-out while waiting, connection cut) is `SemResposta`: the note
//     may be authorized, so the emission queries before anything else.
//     `antesDeSair` (when set) is called once, on the thread of the call,
//     right before the first byte of the note can leave the station; when it
//     raises, nothing is sent and the answer is `NaoAlcancada`. A call that
//     never got that far is `NaoAlcancada` whatever the transport said.
//   - Consulta(chave): the situation of a 44-digit key, in the same form
//     (cStat 100 authorized with its protocol; 217 not in the authority's
//     database; 101 cancelled, with the registered cancellation's nProt,
//     its registration time and its procEventoNFe in `xml` when the
//     answer carries it).
//   - Cancela(chave, nProt, xJust, chaveSubstituta): the cancellation event
//     of an authorized NFC-e: by substitution (110112), naming the key of
//     the document that replaced it, or the plain one (110111) when no key
//     is given. 135 or 155: registered, with the event's nProt and the
//     registered event (procEventoNFe) in `xml`.
//   - Inutiliza(cnpj, ano, serie, numero, xJust): voids one number of the
//     series: 102 voided (563: the same range voided before), with nProt
//     and the record (ProcInutNFe) in `xml`.
// Until the program installs its adapter every call is `NaoAlcancada`
// ("Serviço de envio da NFC-e não instalado"), so nothing is reported as
// sent: send mode "A" and "C" emit in contingency, mode "N" logs the error.
//
// Printer (IImpressoraDANFCe): prints the DANFC-e of a filled document (an
// authorized one carries procNFe; a contingency one its tpEmis 9 and
// dhCont) with the register's DANFC-e settings, or writes it as PDF and
// returns the file. Failures raise an exception with a Portuguese message.
// Until the DANFC-e printer is installed, a stand-in records the calls.
#include "core/data/ConfiguraNFCe.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TNFe;

struct RespostaSefaz {
    enum class Tipo { Respondida, NaoAlcancada, SemResposta };
    Tipo tipo = Tipo::NaoAlcancada;
    int cStat = 0;
    QString xMotivo;
    QString nProt;
    QDateTime dhRecbto;
    QString xmlProtocolo; // the protNFe element as received
    QString xml;          // an event's or a voiding's record as kept
    QString erro;         // the communication failure (not Respondida)
    // Not Respondida, and yet an answer came: one that could not be taken
    // (about another document, unreadable, a fault); `erro` says why. Not
    // the authority's silence.
    bool respostaRecusada = false;

    bool respondida() const { return tipo == Tipo::Respondida; }
    bool autorizada() const { return respondida() && (cStat == 100 || cStat == 150); }
    // "Not in the authority's database": the key was never authorized.
    bool naoConsta() const { return respondida() && cStat == 217; }
    bool cancelada() const { return respondida() && (cStat == 101 || cStat == 151 || cStat == 155); }
    bool denegada() const { return respondida() && (cStat == 110 || (cStat >= 301 && cStat <= 303)); }
};

class IAutorizadorNFCe {
public:
    virtual ~IAutorizadorNFCe() = default;
    virtual RespostaSefaz Autoriza(const QString &xmlAssinado, const QString &chave,
                                   const std::function<void()> &antesDeSair) = 0;
    virtual RespostaSefaz Consulta(const QString &chave) = 0;
    // Until an authority offers them: NaoAlcancada.
    virtual RespostaSefaz Cancela(const QString &chave, const QString &nProt, const QString &xJust,
                                  const QString &chaveSubstituta);
    virtual RespostaSefaz Inutiliza(const QString &cnpj, int ano, int serie, int numero, const QString &xJust);
};

class IImpressoraDANFCe {
public:
    virtual ~IImpressoraDANFCe() = default;
    virtual void Imprime(const TNFe &nfe, const TDANFCeConfig &config) = 0;
    // The PDF file: config.PathPDF + key + "-nfe.pdf".
    virtual QString ImprimePDF(const TNFe &nfe, const TDANFCeConfig &config) = 0;
};

// The installed services (an empty pointer puts the default back).
void DefineAutorizadorNFCe(std::shared_ptr<IAutorizadorNFCe> autorizador);
IAutorizadorNFCe &AutorizadorNFCe();
void DefineImpressoraDANFCe(std::shared_ptr<IImpressoraDANFCe> impressora);
IImpressoraDANFCe &ImpressoraDANFCe();

// Calls the default printer received, one "Imprime(<key>|<copies>)" or
// "ImprimePDF(<key>)" line each.
QStringList &ImpressoesRegistradas();
