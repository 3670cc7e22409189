/*
 * Opens the cash drawer by sending a short pulse through the register's receipt printer.
 * AbreGavetaMotivo does the work and turns each failure into a text for the operator; AbreGaveta
 * takes the same path and drops that text.
 */
#include "core/data/Gaveta.h"

#include "core/data/Impressora.h"
#include "core/data/UDM.h"
#include "core/routines/Globais.h"

#include <QByteArray>

QString AbreGavetaMotivo(int iModo)
{
    if (iModo != 4)
        return QStringLiteral("Nenhuma gaveta configurada para este caixa.\r"
                              "No cadastro do caixa, informe a gaveta ligada à impressora do caixa (gaveta 4).");
    if (!DM)
        return QStringLiteral("A gaveta não pode ser aberta: o banco de dados não está conectado.");
    try {
        const QString sNome =
            DM->RetornaStringTabela(QStringLiteral("NFCE_IMPRESSORA"), QStringLiteral("CAIXA"), QStringLiteral("COD_CAI"),
                                    iCodCaixa, {{QStringLiteral("COD_EMP"), iCodEmpresa}})
                .trimmed();
        if (sNome.isEmpty())
            return QStringLiteral("A gaveta abre pela impressora do caixa, que não está informada no cadastro do caixa.");
        // A backslash or a colon marks a path or a port, so such a name stops here and only a bare
        // name gets the prefix below.
        if (sNome.contains(QLatin1Char('\\')) || sNome.contains(QLatin1Char(':')))
            return QStringLiteral("A impressora do caixa [") + sNome +
                   QStringLiteral("] não é uma impressora deste computador: a gaveta não pode ser aberta por ela.");
        // The size is passed because the pulse holds a NUL: all 5 bytes go out, where a plain C
        // string would end after the first 2.
        EnviaBytesImpressora(QStringLiteral("\\\\localhost\\") + sNome, QByteArray(BYTES_GAVETA, sizeof BYTES_GAVETA));
        return QString();
    } catch (const std::exception &e) {
        return QStringLiteral("A gaveta não abriu:\r") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("A gaveta não abriu.");
    }
}

void AbreGaveta(int iModo)
{
    // A drawer that does not open must never stop the sale.
    AbreGavetaMotivo(iModo);
}
