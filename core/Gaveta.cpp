/*
 * Sends the drawer command to the register's configured printer, only in mode 4 and with the data
 * module present.
 */
#include "core/Gaveta.h"

#include "core/Globais.h"
#include "core/Impressora.h"
#include "core/UDM.h"

#include <QByteArray>

void AbreGaveta(int iModo)
{
    if (iModo != 4 || !DM)
        return;
    try {
        const QString sNome =
            DM->RetornaStringTabela(QStringLiteral("NFCE_IMPRESSORA"), QStringLiteral("CAIXA"), QStringLiteral("COD_CAI"),
                                    iCodCaixa, {{QStringLiteral("COD_EMP"), iCodEmpresa}})
                .trimmed();
        if (sNome.isEmpty() || sNome.contains(QLatin1Char('\\')) || sNome.contains(QLatin1Char(':')))
            return;
        EnviaBytesImpressora(QStringLiteral("\\\\localhost\\") + sNome, QByteArray(BYTES_GAVETA, sizeof BYTES_GAVETA));
    } catch (...) {
        // A drawer that does not open must never stop the sale.
    }
}
