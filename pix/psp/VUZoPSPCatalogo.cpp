/*
 * Turns a stored provider name into an id, an id back into its name, and an id into a new adapter.
 * The names sit in a table indexed by the id, so table, enum and the switch in PixCriarPSP must
 * change together.
 */
#include "pix/psp/VUZoPSPCatalogo.h"

#include "pix/psp/VUZoPSPBancoDoBrasil.h"
#include "pix/psp/VUZoPSPBradesco.h"
#include "pix/psp/VUZoPSPGerenciaNet.h"
#include "pix/psp/VUZoPSPInter.h"
#include "pix/psp/VUZoPSPItau.h"
#include "pix/psp/VUZoPSPPagSeguro.h"
#include "pix/psp/VUZoPSPPixPDV.h"
#include "pix/psp/VUZoPSPSantander.h"
#include "pix/psp/VUZoPSPShipay.h"
#include "pix/psp/VUZoPSPSicoob.h"
#include "pix/psp/VUZoPSPSicredi.h"

namespace {

// The order is that of TVUZoPSPId from 0 on: index 2 is "Itau", as pspItau is 2. An entry out of
// place would silently select another provider.
const char *const kNomes[] = {"Shipay", "BancoDoBrasil", "Itau",        "Santander", "Sicredi", "Sicoob",
                              "PagSeguro", "GerenciaNet", "Bradesco", "PixPdv",    "Inter"};

} // namespace

TVUZoPSPId PixPSPIdPorNome(const QString &nome)
{
    for (int i = pspShipay; i <= pspInter; ++i)
        if (nome == QLatin1String(kNomes[i]))
            return TVUZoPSPId(i);
    return pspNenhum;
}

QString PixNomeDoPSP(TVUZoPSPId id)
{
    // The range test keeps pspNenhum (-1) and stray values from indexing outside the table.
    return id >= pspShipay && id <= pspInter ? QString::fromLatin1(kNomes[id]) : QStringLiteral("Nenhum");
}

std::unique_ptr<TVUZoPSP> PixCriarPSP(TVUZoPSPId id)
{
    // The caller owns the adapter, whose addresses are still empty and must be configured before
    // use.
    switch (id) {
    case pspShipay:
        return std::make_unique<TVUZoPSPShipay>();
    case pspBancoDoBrasil:
        return std::make_unique<TVUZoPSPBancoDoBrasil>();
    case pspItau:
        return std::make_unique<TVUZoPSPItau>();
    case pspSantander:
        return std::make_unique<TVUZoPSPSantander>();
    case pspSicredi:
        return std::make_unique<TVUZoPSPSicredi>();
    case pspSicoob:
        return std::make_unique<TVUZoPSPSicoob>();
    case pspPagSeguro:
        return std::make_unique<TVUZoPSPPagSeguro>();
    case pspGerenciaNet:
        return std::make_unique<TVUZoPSPGerenciaNet>();
    case pspBradesco:
        return std::make_unique<TVUZoPSPBradesco>();
    case pspPixPDV:
        return std::make_unique<TVUZoPSPPixPDV>();
    case pspInter:
        return std::make_unique<TVUZoPSPInter>();
    default:
        // Reached for pspNenhum and for any value outside the enum, so callers must test the
        // result.
        return nullptr;
    }
}
