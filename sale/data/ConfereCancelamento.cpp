/*
 * Settles a refused cancellation by asking the authority about the note's key: the refusal's code
 * is classified, the key is queried within a time limit, and the outcome is put on the sale's log
 * and can be worded for the cashier. The cancellation itself is not written here; the caller
 * decides from the answer returned.
 */
#include "sale/data/ConfereCancelamento.h"
#include "sale/data/EmissaoNFCe.h"
#include "sale/data/EtapasNFCe.h"
#include "sale/data/RecusasNFCe.h"

bool CancelamentoRecusadoPedeConsulta(int cStat)
{
    const RespostaCancelamento tipo = ClassificaCancelamento(cStat);
    return tipo == RespostaCancelamento::Duplicado || tipo == RespostaCancelamento::Consultar;
}

RespostaSefaz ConsultaDepoisDoCancelamento(int iCodVenda, const QString &sChave, const QString &espera,
                                          qint64 limiteMs, const QString &assunto)
{
    RespostaSefaz c;
    ChamaAutoridadeNFCe(espera, limiteMs, [&] { c = AutorizadorNFCe().Consulta(sChave); });
    QString texto;
    if (c.respondida()) {
        texto = QString::number(c.cStat) + QStringLiteral(" - ") + c.xMotivo;
        if (c.cancelada() && !c.nProt.isEmpty())
            texto += QStringLiteral(" (cancelamento registrado, protocolo ") + c.nProt + QLatin1Char(')');
    } else {
        texto = (c.respostaRecusada ? QStringLiteral("resposta recusada: ") : QStringLiteral("sem resposta: ")) + c.erro;
    }
    GravaLogNFCe(assunto + texto, iCodVenda, true);
    return c;
}

QString TextoDaConsulta(const std::optional<RespostaSefaz> &consulta)
{
    // An empty optional is a query that was not made, which reads differently from one that was
    // made and got no answer.
    if (!consulta)
        return QStringLiteral("não pôde ser feita agora");
    if (consulta->respondida())
        return QStringLiteral("respondeu %1 - %2").arg(consulta->cStat).arg(consulta->xMotivo);
    if (consulta->respostaRecusada)
        return QStringLiteral("teve uma resposta que não pôde ser usada (%1)").arg(consulta->erro);
    return QStringLiteral("não teve resposta");
}
