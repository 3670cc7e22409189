#pragma once
// The emission's outside services as the program runs them: the authority
// reached through an NF-e component's web services (sending and query by
// key) and the DANFC-e printed by the component's receipt printer. The
// start-up installs both on the central data module's component and
// printer (InstalaEmissaoNFCe); tests that want no network keep the
// stand-ins of ServicosNFCe.h.
//
// How an authorization call is told back (RespostaSefaz):
//   - the authority's answer was read: Respondida with its cStat and
//     xMotivo; an authorization carries nProt, dhRecbto and the protNFe
//     text exactly as received, and only when the protocol went into the
//     note (its key and digest); an authorization for another content of
//     the key is no answer for this note (SemResposta);
//   - the request never left the station (connection refused, name not
//     found, secure connection or certificate refused before sending, or a
//     failure before the send): NaoAlcancada;
//   - it left without a final answer (time-out, connection cut, an HTTP
//     error or unreadable answer, a batch still in processing when the
//     receipt queries ran out): SemResposta, so the emission asks by key
//     before anything is sent again.
#include "sale/data/ServicosNFCe.h"

#include <functional>

class TVUZoNFe;
class TVUZoNFeDANFCEFR;

class AutorizadorComponente : public IAutorizadorNFCe {
public:
    // The component is looked up at each call (the program's belongs to the
    // central data module, made after the start-up installs this).
    explicit AutorizadorComponente(std::function<TVUZoNFe &()> componente);

    // Sends the signed note alone, synchronously. The component's loaded
    // note of that key is the one sent (it receives the protocol); without
    // one, the text is loaded in place of the loaded notes.
    RespostaSefaz Autoriza(const QString &xmlAssinado, const QString &chave,
                           const std::function<void()> &antesDeSair) override;
    // The situation of the key at the authority of its state.
    RespostaSefaz Consulta(const QString &chave) override;
    // The cancellation event and the voiding of one number, through the
    // component's event and voiding services; an answer the component
    // refuses as not about what was asked is no answer.
    RespostaSefaz Cancela(const QString &chave, const QString &nProt, const QString &xJust,
                          const QString &chaveSubstituta) override;
    RespostaSefaz Inutiliza(const QString &cnpj, int ano, int serie, int numero, const QString &xJust) override;

private:
    std::function<TVUZoNFe &()> m_componente;
};

class ImpressoraComponente : public IImpressoraDANFCe {
public:
    explicit ImpressoraComponente(std::function<TVUZoNFeDANFCEFR &()> impressora);

    // The printer takes the settings given, then prints (or previews).
    void Imprime(const TNFe &nfe, const TDANFCeConfig &config) override;
    QString ImprimePDF(const TNFe &nfe, const TDANFCeConfig &config) override;

private:
    std::function<TVUZoNFeDANFCEFR &()> m_impressora;
};
