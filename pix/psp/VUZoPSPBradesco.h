#pragma once
// Bradesco: its own token paths per API version, Basic credentials on the
// token request, and creations answered with 200 where the API says 201.

#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPComum.h"

enum TVUZoBradescoAPIVersao { braVersao1, braVersao2 };

class TVUZoPSPBradesco : public TVUZoPSPCertificate, public TVUZoPSPComEnderecos {
public:
    // Addresses: "producao", "homologacao" (version 1 tests), "sandbox" (version 2 tests).
    TVUZoPSPBradesco();

    TVUZoBradescoAPIVersao APIVersao() const { return fAPIVersao; }
    void setAPIVersao(TVUZoBradescoAPIVersao v) { fAPIVersao = v; }

    QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) override;
    void Autenticar() override;

private:
    QString Host(TVUZoPixCDAmbiente Ambiente) const;
    TVUZoBradescoAPIVersao fAPIVersao = braVersao1;
};
