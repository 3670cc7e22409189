#pragma once
// The providers the PIX set-up can choose, by the name a payment form
// stores and by their id.

#include "pix/engine/VUZoPIXPSP.h"

#include <memory>

// Ids of the set-up: 0 Shipay ... 10 Inter; -1 for none.
enum TVUZoPSPId {
    pspNenhum = -1, pspShipay = 0, pspBancoDoBrasil, pspItau, pspSantander, pspSicredi, pspSicoob, pspPagSeguro,
    pspGerenciaNet, pspBradesco, pspPixPDV, pspInter
};

// "Shipay", "BancoDoBrasil", "Itau", "Santander", "Sicredi", "Sicoob",
// "PagSeguro", "GerenciaNet", "Bradesco", "PixPdv", "Inter", compared
// exactly. Any other name ("Nenhum", "Ailos", empty, unknown) is pspNenhum:
// an unknown name never reaches some provider by chance.
TVUZoPSPId PixPSPIdPorNome(const QString &nome);
QString PixNomeDoPSP(TVUZoPSPId id);
// A new adapter of the provider; nullptr for pspNenhum.
std::unique_ptr<TVUZoPSP> PixCriarPSP(TVUZoPSPId id);
