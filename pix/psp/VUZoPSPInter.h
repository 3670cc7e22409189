#pragma once
// Inter: the standard API; the client id, secret and scopes go in the
// token request's form.

#include "pix/engine/VUZoPIXPSPCertificate.h"
#include "pix/psp/VUZoPSPComum.h"

class TVUZoPSPInter : public TVUZoPSPCertificate, public TVUZoPSPComEnderecos {
public:
    // Addresses: "producao", "sandbox".
    TVUZoPSPInter();

    QString ObterURLAmbiente(TVUZoPixCDAmbiente Ambiente) override;
    void Autenticar() override;

private:
    QString Host(TVUZoPixCDAmbiente Ambiente) const;
};
