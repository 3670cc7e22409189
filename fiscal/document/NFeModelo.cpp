#include "fiscal/document/NFeModelo.h"

TNFe::TNFe()
{
    infNFe.Versao = 0;
    // Issuer and recipient are Brazilian unless the caller says otherwise.
    Emit.EnderEmit.cPais = 1058;
    Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    Dest.EnderDest.cPais = 1058;
    Dest.EnderDest.xPais = QStringLiteral("BRASIL");
}
