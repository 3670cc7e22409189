/*
 * Builds the driver object that matches a configured scale model. CriaDriverBalanca maps the model
 * value to a class with a single switch, passes the TVUZoBAL on to the constructor and returns the
 * result as its common base TVUZoBALClass, so callers work with a scale without knowing the
 * concrete class. A new model needs both its class in BALDrivers.h and a case here; without the
 * case it would quietly get the base driver.
 */
#include "scales/BALDrivers.h"
#include "scales/VUZoBAL.h"

// The caller owns the returned driver, while o is only handed to its constructor and stays in
// other hands.
std::unique_ptr<TVUZoBALClass> CriaDriverBalanca(TVUZoBALModelo modelo, TVUZoBAL *o)
{
    switch (modelo) {
    case balFilizola: return std::make_unique<TVUZoBALFilizola>(o);
    case balToledo: return std::make_unique<TVUZoBALToledo>(o);
    case balToledo2090: return std::make_unique<TVUZoBALToledo2090>(o);
    case balToledo2180: return std::make_unique<TVUZoBALToledo2180>(o);
    case balUrano: return std::make_unique<TVUZoBALUrano>(o);
    case balLucasTec: return std::make_unique<TVUZoBALLucasTec>(o);
    case balMagna: return std::make_unique<TVUZoBALMagna>(o);
    case balDigitron: return std::make_unique<TVUZoBALDigitron>(o);
    case balMagellan: return std::make_unique<TVUZoBALMagellan>(o);
    case balUranoPOP: return std::make_unique<TVUZoBALUranoPOP>(o);
    case balLider: return std::make_unique<TVUZoBALLider>(o);
    case balRinnert: return std::make_unique<TVUZoBALRinnert>(o);
    case balMuller: return std::make_unique<TVUZoBALMuller>(o);
    case balSaturno: return std::make_unique<TVUZoBALSaturno>(o);
    case balAFTS: return std::make_unique<TVUZoBALAFTS>(o);
    case balLibratek: return std::make_unique<TVUZoBALLibratek>(o);
    case balMicheletti: return std::make_unique<TVUZoBALMicheletti>(o);
    case balAlfa: return std::make_unique<TVUZoBALAlfa>(o);
    case balToledo9091_8530_8540: return std::make_unique<TVUZoBALToledo9091_8530_8540>(o);
    case balWeightechWT1000: return std::make_unique<TVUZoBALWeightechWT1000>(o);
    case balMarelCG62XL: return std::make_unique<TVUZoBALMarelCG62XL>(o);
    case balWeightechWT3000_ABS: return std::make_unique<TVUZoBALWeightechWT3000_ABS>(o);
    case balToledo2090N: return std::make_unique<TVUZoBALToledo2090N>(o);
    case balToledoBCS21: return std::make_unique<TVUZoBALToledoBCS21>(o);
    case balPrecision: return std::make_unique<TVUZoBALPrecision>(o);
    case balDigitron_UL: return std::make_unique<TVUZoBALDigitron_UL>(o);
    case balLibratekWT3000IR: return std::make_unique<TVUZoBALLibratekWT3000IR>(o);
    case balToledoTi420: return std::make_unique<TVUZoBALToledoTi420>(o);
    // This class name is spelled with a lower-case "bal", unlike its neighbours.
    case balWeightechWT27R_ETH: return std::make_unique<TVUZobalWeightechWT27R_ETH>(o);
    case balCapital: return std::make_unique<TVUZoBALCapital>(o);
    case balMarte: return std::make_unique<TVUZoBALMarte>(o);
    case balLenkeLK2500: return std::make_unique<TVUZoBALLenkeLK2500>(o);
    case balWeighTRUTest: return std::make_unique<TVUZoBALWeighTRUTest>(o);
    case balUranoUDC: return std::make_unique<TVUZoBALUranoUDC>(o);
    case balSiciliano: return std::make_unique<TVUZoBALSiciliano>(o);
    case balTrentin: return std::make_unique<TVUZoBALTrentin>(o);
    case balWeightechWT3000IR_ABS: return std::make_unique<TVUZoBALWeightechWT3000IR_ABS>(o);
    // No scale, the generic scale and values without a case all get the plain base class. The
    // result is therefore never null: make_unique throws when memory runs out instead of returning
    // an empty pointer.
    case balNenhum:
    case balGenerica:
    default: return std::make_unique<TVUZoBALClass>(o);
    }
}
