// Endpoints of recurrences, recurring charges and webhook registrations.
#include "pix/engine/VUZoPIXEndPoints.h"

#include "pix/VUZoPIXUtil.h"

namespace {

QString txt(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

void exigirPSP(TVUZoPSP *psp)
{
    if (!psp)
        throw EVUZoPixException(QStringLiteral("Componente VUZoPSP não atribuido"));
}

void aplicarBacen(TVUZoPSP *psp, std::initializer_list<TVUZoPIXSchema *> registros)
{
    for (TVUZoPIXSchema *s : registros)
        s->setIsBacen(psp && psp->IsBacen());
}

} // namespace

// ---- rec

TVUZoPixEndPointRec::TVUZoPixEndPointRec(TVUZoPSP *AOwner) : TVUZoPixEndPoint(AOwner, QStringLiteral("/rec"))
{
    exigirPSP(AOwner);
    aplicarBacen(AOwner, {&fRecorrenciaSolicitada, &fRecorrenciaRevisada, &fRecorrenciaGerada, &fRecorrenciaCompleta,
                          &fRecorrenciasConsultadas});
}

void TVUZoPixEndPointRec::Clear()
{
    TVUZoPixEndPoint::Clear();
    fRecorrenciaSolicitada.Clear();
    fRecorrenciaRevisada.Clear();
    fRecorrenciaGerada.Clear();
    fRecorrenciaCompleta.Clear();
    fRecorrenciasConsultadas.Clear();
}

bool TVUZoPixEndPointRec::CriarRecorrencia()
{
    RegistrarLog(QStringLiteral("CriarRecorrencia"));
    ChecarObjeto(fRecorrenciaSolicitada, QStringLiteral("RecorrenciaSolicitada"));
    Requisicao r;
    r.Method = QStringLiteral("POST");
    r.Corpo = &fRecorrenciaSolicitada;
    r.CodigoSucesso = 201;
    r.Resposta = &fRecorrenciaGerada;
    return Executar(r);
}

bool TVUZoPixEndPointRec::RevisarRecorrencia(const QString &aIdRec)
{
    RegistrarLog(QStringLiteral("RevisarRecorrencia(idRec: %1)").arg(aIdRec));
    ChecarParametro(aIdRec, QStringLiteral("idRec"));
    ChecarObjeto(fRecorrenciaRevisada, QStringLiteral("RecorrenciaRevisada"));
    Requisicao r;
    r.Method = QStringLiteral("PATCH");
    r.PathParams << PixTrim(aIdRec);
    r.Corpo = &fRecorrenciaRevisada;
    r.Resposta = &fRecorrenciaGerada;
    return Executar(r);
}

bool TVUZoPixEndPointRec::ConsultarRecorrencia(const QString &aIdRec, const QString &aTxId)
{
    RegistrarLog(QStringLiteral("ConsultarRecorrencia(%1)").arg(aIdRec));
    ChecarParametro(aIdRec, QStringLiteral("idRec"));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    r.PathParams << PixTrim(aIdRec);
    if (!PixTrim(aTxId).isEmpty())
        r.Query.append({QStringLiteral("txid"), PixTrim(aTxId)});
    r.Resposta = &fRecorrenciaCompleta;
    return Executar(r);
}

bool TVUZoPixEndPointRec::ConsultarRecorrencias(const QDateTime &aInicio, const QDateTime &aFim, const QString &aCpfCnpj,
                                                bool aLocationPresente, TVUZoPIXStatusRecorrencia aStatus,
                                                const QString &aConvenio, int aPagAtual, int aItensPorPagina)
{
    RegistrarLog(QStringLiteral("ConsultarRecorrencias(%1, %2, %3, %4, %5, %6, %7, %8)")
                     .arg(PixDataHoraSemFuso(aInicio), PixDataHoraSemFuso(aFim), aCpfCnpj, txt(aLocationPresente),
                          StatusRecorrenciaParaTexto(aStatus), aConvenio)
                     .arg(aPagAtual)
                     .arg(aItensPorPagina));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    AdicionarPeriodo(r.Query, aInicio, aFim);
    AdicionarDocumento(r.Query, aCpfCnpj);
    r.Query.append({QStringLiteral("locationPresente"), txt(aLocationPresente)});
    if (aStatus != strNENHUM)
        r.Query.append({QStringLiteral("status"), StatusRecorrenciaParaTexto(aStatus)});
    AdicionarPaginacao(r.Query, aPagAtual, aItensPorPagina);
    r.Resposta = &fRecorrenciasConsultadas;
    return Executar(r);
}

// ---- solicrec

TVUZoPixEndPointSolicRec::TVUZoPixEndPointSolicRec(TVUZoPSP *AOwner)
    : TVUZoPixEndPoint(AOwner, QStringLiteral("/solicrec"))
{
    exigirPSP(AOwner);
    aplicarBacen(AOwner, {&fSolicitacaoSolicitada, &fSolicitacaoRevisada, &fSolicitacaoGerada, &fSolicitacaoCompleta});
}

void TVUZoPixEndPointSolicRec::Clear()
{
    TVUZoPixEndPoint::Clear();
    fSolicitacaoSolicitada.Clear();
    fSolicitacaoRevisada.Clear();
    fSolicitacaoGerada.Clear();
    fSolicitacaoCompleta.Clear();
}

bool TVUZoPixEndPointSolicRec::CriarSolicitacaoConfirmacao()
{
    RegistrarLog(QStringLiteral("CriarSolicitacaoConfirmacao"));
    ChecarObjeto(fSolicitacaoSolicitada, QStringLiteral("SolicitacaoSolicitada"));
    Requisicao r;
    r.Method = QStringLiteral("POST");
    r.Corpo = &fSolicitacaoSolicitada;
    r.CodigoSucesso = 201;
    r.Resposta = &fSolicitacaoGerada;
    return Executar(r);
}

bool TVUZoPixEndPointSolicRec::RevisarSolicitacao(const QString &aIdSolicRec)
{
    RegistrarLog(QStringLiteral("RevisarSolicitacao(idSolicRec: %1)").arg(aIdSolicRec));
    ChecarParametro(aIdSolicRec, QStringLiteral("idSolicRec"));
    ChecarObjeto(fSolicitacaoRevisada, QStringLiteral("SolicitacaoRevisada"));
    Requisicao r;
    r.Method = QStringLiteral("PATCH");
    r.PathParams << PixTrim(aIdSolicRec);
    r.Corpo = &fSolicitacaoRevisada;
    r.CodigoSucesso = 201;
    r.Resposta = &fSolicitacaoGerada;
    return Executar(r);
}

bool TVUZoPixEndPointSolicRec::ConsultarSolicitacao(const QString &aIdSolicRec)
{
    RegistrarLog(QStringLiteral("ConsultarSolicitacao(%1)").arg(aIdSolicRec));
    ChecarParametro(aIdSolicRec, QStringLiteral("idSolicRec"));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    r.PathParams << PixTrim(aIdSolicRec);
    r.Resposta = &fSolicitacaoCompleta;
    return Executar(r);
}

// ---- locrec

TVUZoPixEndPointLocRec::TVUZoPixEndPointLocRec(TVUZoPSP *AOwner) : TVUZoPixEndPoint(AOwner, QStringLiteral("/locrec"))
{
    exigirPSP(AOwner);
    aplicarBacen(AOwner, {&fLocationGerada, &fLocationCompleta, &fLocationsConsultadas});
}

void TVUZoPixEndPointLocRec::Clear()
{
    TVUZoPixEndPoint::Clear();
    fLocationGerada.Clear();
    fLocationCompleta.Clear();
    fLocationsConsultadas.Clear();
}

bool TVUZoPixEndPointLocRec::CriarLocation()
{
    RegistrarLog(QStringLiteral("CriarLocation"));
    Requisicao r;
    r.Method = QStringLiteral("POST");
    r.CodigoSucesso = 201;
    r.Resposta = &fLocationGerada;
    return Executar(r);
}

bool TVUZoPixEndPointLocRec::DesvincularLocation(qint64 aId)
{
    RegistrarLog(QStringLiteral("DesvincularLocation(Id: %1)").arg(aId));
    if (aId == 0)
        Disparar(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("Id")));
    Requisicao r;
    r.Method = QStringLiteral("DELETE");
    r.PathParams << QString::number(aId) << QStringLiteral("idRec");
    r.Resposta = &fLocationCompleta;
    return Executar(r);
}

bool TVUZoPixEndPointLocRec::ConsultarLocation(qint64 aId)
{
    RegistrarLog(QStringLiteral("ConsultarLocation(%1)").arg(aId));
    if (aId == 0)
        Disparar(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("Id")));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    r.PathParams << QString::number(aId);
    r.Resposta = &fLocationCompleta;
    return Executar(r);
}

bool TVUZoPixEndPointLocRec::ConsultarLocations(const QDateTime &aInicio, const QDateTime &aFim, bool idRecPresente,
                                                const QString &aConvenio, int aPagAtual, int aItensPorPagina)
{
    RegistrarLog(QStringLiteral("ConsultarLocations(%1, %2, %3, %4, %5, %6)")
                     .arg(PixDataHoraSemFuso(aInicio), PixDataHoraSemFuso(aFim), txt(idRecPresente), aConvenio)
                     .arg(aPagAtual)
                     .arg(aItensPorPagina));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    AdicionarPeriodo(r.Query, aInicio, aFim);
    if (!aConvenio.trimmed().isEmpty())
        r.Query.append({QStringLiteral("convenio"), aConvenio.trimmed()});
    AdicionarPaginacao(r.Query, aPagAtual, aItensPorPagina);
    r.Resposta = &fLocationsConsultadas;
    return Executar(r);
}

// ---- cobr

TVUZoPixEndPointCobR::TVUZoPixEndPointCobR(TVUZoPSP *AOwner) : TVUZoPixEndPoint(AOwner, QStringLiteral("/cobr"))
{
    exigirPSP(AOwner);
    aplicarBacen(AOwner, {&fCobRSolicitada, &fCobRRevisada, &fCobRGerada, &fCobRCompleta, &fCobsRConsultadas});
}

void TVUZoPixEndPointCobR::Clear()
{
    TVUZoPixEndPoint::Clear();
    fCobRSolicitada.Clear();
    fCobRRevisada.Clear();
    fCobRGerada.Clear();
    fCobRCompleta.Clear();
    fCobsRConsultadas.Clear();
}

bool TVUZoPixEndPointCobR::CriarCobranca(const QString &TxId)
{
    RegistrarLog(QStringLiteral("CriarCobrancaRecorrente(txid: %1)").arg(TxId));
    ChecarObjeto(fCobRSolicitada, QStringLiteral("CobRSolicitada"));
    const QString txid = PixTrim(TxId);
    Requisicao r;
    r.Method = txid.isEmpty() ? QStringLiteral("POST") : QStringLiteral("PUT");
    if (!txid.isEmpty())
        r.PathParams << txid;
    r.Corpo = &fCobRSolicitada;
    r.CodigoSucesso = 201;
    r.Resposta = &fCobRGerada;
    return Executar(r);
}

bool TVUZoPixEndPointCobR::RevisarCobranca(const QString &TxId)
{
    RegistrarLog(QStringLiteral("RevisarCobrancaRecorrente(txId: %1)").arg(TxId));
    ChecarParametro(TxId, QStringLiteral("txid"));
    ChecarObjeto(fCobRRevisada, QStringLiteral("CobRRevisada"));
    Requisicao r;
    r.Method = QStringLiteral("PATCH");
    r.PathParams << PixTrim(TxId);
    r.Corpo = &fCobRRevisada;
    r.Resposta = &fCobRGerada;
    return Executar(r);
}

bool TVUZoPixEndPointCobR::ConsultarCobranca(const QString &TxId)
{
    RegistrarLog(QStringLiteral("ConsultarCobrancaRecorrente(txId: %1)").arg(TxId));
    ChecarParametro(TxId, QStringLiteral("txid"));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    r.PathParams << PixTrim(TxId);
    r.Resposta = &fCobRCompleta;
    return Executar(r);
}

bool TVUZoPixEndPointCobR::SolicitarRetentativa(const QString &TxId, const QDate &aDataLiquidacao)
{
    RegistrarLog(QStringLiteral("SolicitarRetentativa(txId: %1; data: %2)").arg(TxId, PixData(aDataLiquidacao)));
    ChecarParametro(TxId, QStringLiteral("txid"));
    if (!aDataLiquidacao.isValid())
        Disparar(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("DataLiquidacao")));
    Requisicao r;
    r.Method = QStringLiteral("POST");
    r.PathParams << PixTrim(TxId) << QStringLiteral("retentativa") << PixData(aDataLiquidacao);
    r.CodigoSucesso = 201;
    r.Resposta = &fCobRCompleta;
    return Executar(r);
}

bool TVUZoPixEndPointCobR::ConsultarCobrancas(const QDateTime &aInicio, const QDateTime &aFim, const QString &idRec,
                                              const QString &aCpfCnpj, TVUZoPIXStatusRegistroCobranca aStatus,
                                              const QString &aConvenio, int aPagAtual, int aItensPorPagina)
{
    RegistrarLog(QStringLiteral("ConsultarCobrancas(%1, %2, %3, %4, %5, %6, %7, %8)")
                     .arg(PixDataHoraSemFuso(aInicio), PixDataHoraSemFuso(aFim), idRec, aCpfCnpj,
                          StatusRegistroCobrancaParaTexto(aStatus), aConvenio)
                     .arg(aPagAtual)
                     .arg(aItensPorPagina));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    AdicionarPeriodo(r.Query, aInicio, aFim);
    if (!PixTrim(idRec).isEmpty())
        r.Query.append({QStringLiteral("idRec"), PixTrim(idRec)});
    AdicionarDocumento(r.Query, aCpfCnpj);
    if (!aConvenio.trimmed().isEmpty())
        r.Query.append({QStringLiteral("convenio"), aConvenio.trimmed()});
    if (aStatus != srcNENHUM)
        r.Query.append({QStringLiteral("status"), StatusRegistroCobrancaParaTexto(aStatus)});
    AdicionarPaginacao(r.Query, aPagAtual, aItensPorPagina);
    r.Resposta = &fCobsRConsultadas;
    return Executar(r);
}

// ---- webhook

TVUZoPixEndPointWebhook::TVUZoPixEndPointWebhook(TVUZoPSP *AOwner) : TVUZoPixEndPoint(AOwner, QStringLiteral("/webhook"))
{
    aplicarBacen(AOwner, {&fWebhookSolicitado, &fWebhookConsultado, &fWebhooksConsultados});
}

void TVUZoPixEndPointWebhook::Clear()
{
    TVUZoPixEndPoint::Clear();
    fWebhookSolicitado.Clear();
    fWebhookConsultado.Clear();
    fWebhooksConsultados.Clear();
}

bool TVUZoPixEndPointWebhook::ConfigurarWebhook(const QString &aChave)
{
    RegistrarLog(QStringLiteral("ConfigurarWebhook(aChave: %1)").arg(aChave));
    ChecarParametro(aChave, QStringLiteral("Chave"));
    ChecarObjeto(fWebhookSolicitado, QStringLiteral("WebhookSolicitado"));
    Requisicao r;
    r.Method = QStringLiteral("PUT");
    r.PathParams << PixTrim(aChave);
    r.Corpo = &fWebhookSolicitado;
    return Executar(r);
}

bool TVUZoPixEndPointWebhook::ConsultarWebhook(const QString &aChave)
{
    RegistrarLog(QStringLiteral("ConsultarWebhook(aChave: %1)").arg(aChave));
    ChecarParametro(aChave, QStringLiteral("Chave"));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    r.PathParams << PixTrim(aChave);
    r.Resposta = &fWebhookConsultado;
    return Executar(r);
}

bool TVUZoPixEndPointWebhook::CancelarWebhook(const QString &aChave)
{
    RegistrarLog(QStringLiteral("CancelarWebhook(aChave: %1)").arg(aChave));
    ChecarParametro(aChave, QStringLiteral("Chave"));
    Requisicao r;
    r.Method = QStringLiteral("DELETE");
    r.PathParams << PixTrim(aChave);
    r.CodigoSucesso = 204;
    return Executar(r);
}

bool TVUZoPixEndPointWebhook::ConsultarWebhooks(const QDateTime &aInicio, const QDateTime &aFim, int aPagAtual,
                                                int aItensPorPagina)
{
    RegistrarLog(QStringLiteral("ConsultarWebhooks( %1, %2, %3, %4 )")
                     .arg(PixDataHoraSemFuso(aInicio), PixDataHoraSemFuso(aFim))
                     .arg(aPagAtual)
                     .arg(aItensPorPagina));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    AdicionarPeriodo(r.Query, aInicio, aFim);
    AdicionarPaginacao(r.Query, aPagAtual, aItensPorPagina);
    r.Resposta = &fWebhooksConsultados;
    return Executar(r);
}

// ---- webhookrec

TVUZoPixEndPointWebhookRec::TVUZoPixEndPointWebhookRec(TVUZoPSP *AOwner)
    : TVUZoPixEndPoint(AOwner, QStringLiteral("/webhookrec"))
{
    aplicarBacen(AOwner, {&fWebhookRecSolicitado, &fWebhookRecConsultado});
}

void TVUZoPixEndPointWebhookRec::Clear()
{
    TVUZoPixEndPoint::Clear();
    fWebhookRecSolicitado.Clear();
    fWebhookRecConsultado.Clear();
}

bool TVUZoPixEndPointWebhookRec::ConfigurarWebhookRec()
{
    RegistrarLog(QStringLiteral("ConfigurarWebhookRec"));
    ChecarObjeto(fWebhookRecSolicitado, QStringLiteral("WebhookRecSolicitado"));
    Requisicao r;
    r.Method = QStringLiteral("PUT");
    r.Corpo = &fWebhookRecSolicitado;
    return Executar(r);
}

bool TVUZoPixEndPointWebhookRec::ConsultarWebhookRec()
{
    RegistrarLog(QStringLiteral("ConsultarWebhookRec"));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    r.Resposta = &fWebhookRecConsultado;
    return Executar(r);
}

bool TVUZoPixEndPointWebhookRec::CancelarWebhookRec()
{
    RegistrarLog(QStringLiteral("CancelarWebhookRec"));
    Requisicao r;
    r.Method = QStringLiteral("DELETE");
    r.CodigoSucesso = 204;
    return Executar(r);
}

// ---- webhookcobr

TVUZoPixEndPointWebhookCobR::TVUZoPixEndPointWebhookCobR(TVUZoPSP *AOwner)
    : TVUZoPixEndPoint(AOwner, QStringLiteral("/webhookcobr"))
{
    exigirPSP(AOwner);
    aplicarBacen(AOwner, {&fWebhookCobRSolicitado, &fWebhookCobRConsultado});
}

void TVUZoPixEndPointWebhookCobR::Clear()
{
    TVUZoPixEndPoint::Clear();
    fWebhookCobRSolicitado.Clear();
    fWebhookCobRConsultado.Clear();
}

QString TVUZoPixEndPointWebhookCobR::ChaveDoPSP()
{
    const QString chave = fPSP->ChavePIX();
    if (chave.trimmed().isEmpty())
        Disparar(QStringLiteral("Chave Pix não informada"));
    return chave;
}

bool TVUZoPixEndPointWebhookCobR::ConfigurarWebhookCobR()
{
    RegistrarLog(QStringLiteral("ConfigurarWebhookCobR"));
    const QString chave = ChaveDoPSP();
    ChecarObjeto(fWebhookCobRSolicitado, QStringLiteral("WebhookCobRSolicitado"));
    Requisicao r;
    r.Method = QStringLiteral("PUT");
    r.PathParams << chave;
    r.Corpo = &fWebhookCobRSolicitado;
    return Executar(r);
}

bool TVUZoPixEndPointWebhookCobR::ConsultarWebhookCobR()
{
    RegistrarLog(QStringLiteral("ConsultarWebhookCobR"));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    r.PathParams << ChaveDoPSP();
    r.Resposta = &fWebhookCobRConsultado;
    return Executar(r);
}

bool TVUZoPixEndPointWebhookCobR::CancelarWebhookCobR()
{
    RegistrarLog(QStringLiteral("CancelarWebhookCobR"));
    Requisicao r;
    r.Method = QStringLiteral("DELETE");
    r.PathParams << ChaveDoPSP();
    r.CodigoSucesso = 204;
    return Executar(r);
}
