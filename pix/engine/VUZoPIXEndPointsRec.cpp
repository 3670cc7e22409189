// Endpoints of recurrences, recurring charges and webhook registrations.
#include "pix/engine/VUZoPIXEndPoints.h"

#include "pix/VUZoPIXUtil.h"

namespace {

// The same two words go into the log lines and into the locationPresente query value, so changing
// them changes the request as well as the log.
QString txt(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

// ---- rec

TVUZoPixEndPointRec::TVUZoPixEndPointRec(TVUZoPSP *AOwner) : TVUZoPixEndPoint(AOwner, QStringLiteral("/rec"))
{
    // Comes first in the body, so the check on the owner is made before the schema objects are set
    // up.
    ExigirPSP();
    // The members already exist when the constructor body runs, so their addresses can be handed
    // over here. The same five objects are emptied in Clear(); a new schema object belongs in both
    // lists.
    AplicarBacen({&fRecorrenciaSolicitada, &fRecorrenciaRevisada, &fRecorrenciaGerada, &fRecorrenciaCompleta,
                          &fRecorrenciasConsultadas});
}

// TVUZoPSP::Clear() calls this for an endpoint that has been created, and GerarToken() goes
// through there too. A request body therefore has to be filled after such a call, not before it.
void TVUZoPixEndPointRec::Clear()
{
    TVUZoPixEndPoint::Clear();
    fRecorrenciaSolicitada.Clear();
    fRecorrenciaRevisada.Clear();
    fRecorrenciaGerada.Clear();
    fRecorrenciaCompleta.Clear();
    fRecorrenciasConsultadas.Clear();
}

// The caller fills fRecorrenciaSolicitada first. The answer lands in fRecorrenciaGerada, which
// RevisarRecorrencia() also writes, so read it before the next of these two calls.
bool TVUZoPixEndPointRec::CriarRecorrencia()
{
    RegistrarLog(QStringLiteral("CriarRecorrencia"));
    ChecarObjeto(fRecorrenciaSolicitada, QStringLiteral("RecorrenciaSolicitada"));
    // Designated initializers must keep the order in which Requisicao declares its fields, and a
    // field left out takes its default. 201 is named here because a creation is answered with
    // Created.
    return Executar({.Method = QStringLiteral("POST"),
                     .Corpo = &fRecorrenciaSolicitada,
                     .CodigoSucesso = 201,
                     .Resposta = &fRecorrenciaGerada});
}

// Sends the changes held in fRecorrenciaRevisada to /rec/{idRec}. CodigoSucesso is not set, so the
// default of Requisicao decides what counts as success, unlike the 201 of the creation.
bool TVUZoPixEndPointRec::RevisarRecorrencia(const QString &aIdRec)
{
    RegistrarLog(QStringLiteral("RevisarRecorrencia(idRec: %1)").arg(aIdRec));
    // The id is checked as it was given and trimmed further down, where it becomes a path segment.
    ChecarParametro(aIdRec, QStringLiteral("idRec"));
    ChecarObjeto(fRecorrenciaRevisada, QStringLiteral("RecorrenciaRevisada"));
    return Executar({.Method = QStringLiteral("PATCH"),
                     .PathParams = {PixTrim(aIdRec)},
                     .Corpo = &fRecorrenciaRevisada,
                     .Resposta = &fRecorrenciaGerada});
}

// The answer goes into fRecorrenciaCompleta, apart from fRecorrenciaGerada, so a query leaves the
// result of an earlier creation or revision in place.
bool TVUZoPixEndPointRec::ConsultarRecorrencia(const QString &aIdRec, const QString &aTxId)
{
    RegistrarLog(QStringLiteral("ConsultarRecorrencia(%1)").arg(aIdRec));
    ChecarParametro(aIdRec, QStringLiteral("idRec"));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    r.PathParams << PixTrim(aIdRec);
    // A blank aTxId means no filter and leaves the parameter out. With idRec "R1" and aTxId " abc
    // " the request is /rec/R1?txid=abc; with aTxId "  " it is /rec/R1.
    if (!PixTrim(aTxId).isEmpty())
        r.Query.append({QStringLiteral("txid"), PixTrim(aTxId)});
    r.Resposta = &fRecorrenciaCompleta;
    return Executar(r);
}

bool TVUZoPixEndPointRec::ConsultarRecorrencias(const QDateTime &aInicio, const QDateTime &aFim, const QString &aCpfCnpj,
                                                bool aLocationPresente, TVUZoPIXStatusRecorrencia aStatus,
                                                const QString &aConvenio, int aPagAtual, int aItensPorPagina)
{
    // The six texts fill %1 to %6 in one call. Each numeric arg() then takes the lowest marker
    // still left, %7 for the page and %8 for the page size, so the order of the calls matters.
    RegistrarLog(QStringLiteral("ConsultarRecorrencias(%1, %2, %3, %4, %5, %6, %7, %8)")
                     .arg(PixDataHoraSemFuso(aInicio), PixDataHoraSemFuso(aFim), aCpfCnpj, txt(aLocationPresente),
                          StatusRecorrenciaParaTexto(aStatus), aConvenio)
                     .arg(aPagAtual)
                     .arg(aItensPorPagina));
    // Built field by field rather than in one initializer, because some query parameters depend on
    // the arguments.
    Requisicao r;
    r.Method = QStringLiteral("GET");
    AdicionarPeriodo(r.Query, aInicio, aFim);
    AdicionarDocumento(r.Query, aCpfCnpj);
    // A bool has no "not given" state, so this filter goes out in both cases: false is sent as
    // "false", not left out.
    r.Query.append({QStringLiteral("locationPresente"), txt(aLocationPresente)});
    // strNENHUM stands for no status filter; sending its text would ask for a status instead of
    // leaving the choice open.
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
    ExigirPSP();
    // These are the four objects that Clear() empties; keep the two lists in step.
    AplicarBacen({&fSolicitacaoSolicitada, &fSolicitacaoRevisada, &fSolicitacaoGerada, &fSolicitacaoCompleta});
}

// Empties the base part first and then both request bodies and both answers, so nothing of an
// earlier request is left for the next one.
void TVUZoPixEndPointSolicRec::Clear()
{
    TVUZoPixEndPoint::Clear();
    fSolicitacaoSolicitada.Clear();
    fSolicitacaoRevisada.Clear();
    fSolicitacaoGerada.Clear();
    fSolicitacaoCompleta.Clear();
}

// Needs fSolicitacaoSolicitada filled beforehand. The result goes into fSolicitacaoGerada, which
// RevisarSolicitacao() overwrites later.
bool TVUZoPixEndPointSolicRec::CriarSolicitacaoConfirmacao()
{
    RegistrarLog(QStringLiteral("CriarSolicitacaoConfirmacao"));
    ChecarObjeto(fSolicitacaoSolicitada, QStringLiteral("SolicitacaoSolicitada"));
    return Executar({.Method = QStringLiteral("POST"),
                     .Corpo = &fSolicitacaoSolicitada,
                     .CodigoSucesso = 201,
                     .Resposta = &fSolicitacaoGerada});
}

// This PATCH names 201 as its success code, while RevisarRecorrencia() and RevisarCobranca() keep
// the default. Take care when copying one of them from another.
bool TVUZoPixEndPointSolicRec::RevisarSolicitacao(const QString &aIdSolicRec)
{
    RegistrarLog(QStringLiteral("RevisarSolicitacao(idSolicRec: %1)").arg(aIdSolicRec));
    ChecarParametro(aIdSolicRec, QStringLiteral("idSolicRec"));
    ChecarObjeto(fSolicitacaoRevisada, QStringLiteral("SolicitacaoRevisada"));
    return Executar({.Method = QStringLiteral("PATCH"),
                     .PathParams = {PixTrim(aIdSolicRec)},
                     .Corpo = &fSolicitacaoRevisada,
                     .CodigoSucesso = 201,
                     .Resposta = &fSolicitacaoGerada});
}

// Fills fSolicitacaoCompleta and leaves fSolicitacaoGerada alone, so the record created earlier
// can still be compared with the one read.
bool TVUZoPixEndPointSolicRec::ConsultarSolicitacao(const QString &aIdSolicRec)
{
    RegistrarLog(QStringLiteral("ConsultarSolicitacao(%1)").arg(aIdSolicRec));
    ChecarParametro(aIdSolicRec, QStringLiteral("idSolicRec"));
    return Executar({.Method = QStringLiteral("GET"),
                     .PathParams = {PixTrim(aIdSolicRec)},
                     .Resposta = &fSolicitacaoCompleta});
}

// ---- locrec

TVUZoPixEndPointLocRec::TVUZoPixEndPointLocRec(TVUZoPSP *AOwner) : TVUZoPixEndPoint(AOwner, QStringLiteral("/locrec"))
{
    ExigirPSP();
    // There is no request object in this list: creating a location sends no body, and the other
    // calls carry their input in the path or the query.
    AplicarBacen({&fLocationGerada, &fLocationCompleta, &fLocationsConsultadas});
}

void TVUZoPixEndPointLocRec::Clear()
{
    TVUZoPixEndPoint::Clear();
    fLocationGerada.Clear();
    fLocationCompleta.Clear();
    fLocationsConsultadas.Clear();
}

// A POST without a body, so there is nothing to check before sending. The answer in
// fLocationGerada carries what was created.
bool TVUZoPixEndPointLocRec::CriarLocation()
{
    RegistrarLog(QStringLiteral("CriarLocation"));
    return Executar({.Method = QStringLiteral("POST"), .CodigoSucesso = 201, .Resposta = &fLocationGerada});
}

// The link is addressed as a sub-resource: "idRec" is a fixed path segment, not a placeholder for
// a value. For aId 42 the request is DELETE /locrec/42/idRec.
bool TVUZoPixEndPointLocRec::DesvincularLocation(qint64 aId)
{
    RegistrarLog(QStringLiteral("DesvincularLocation(Id: %1)").arg(aId));
    // Zero stands for an id that was not given, and it is stopped before it can become the path
    // segment "0".
    if (aId == 0)
        Disparar(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("Id")));
    // The DELETE expects an answer record, and it shares fLocationCompleta with
    // ConsultarLocation(), whose last result it replaces. The webhook deletions differ: they
    // expect 204 and read nothing.
    return Executar({.Method = QStringLiteral("DELETE"),
                     .PathParams = {QString::number(aId), QStringLiteral("idRec")},
                     .Resposta = &fLocationCompleta});
}

// Reads one location by number into fLocationCompleta; the list query below uses an object of its
// own.
bool TVUZoPixEndPointLocRec::ConsultarLocation(qint64 aId)
{
    RegistrarLog(QStringLiteral("ConsultarLocation(%1)").arg(aId));
    if (aId == 0)
        Disparar(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("Id")));
    return Executar({.Method = QStringLiteral("GET"),
                     .PathParams = {QString::number(aId)},
                     .Resposta = &fLocationCompleta});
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
    // A blank agreement is left out of the query altogether; otherwise it goes out without its
    // outer spaces.
    if (!aConvenio.trimmed().isEmpty())
        r.Query.append({QStringLiteral("convenio"), aConvenio.trimmed()});
    AdicionarPaginacao(r.Query, aPagAtual, aItensPorPagina);
    r.Resposta = &fLocationsConsultadas;
    return Executar(r);
}

// ---- cobr

TVUZoPixEndPointCobR::TVUZoPixEndPointCobR(TVUZoPSP *AOwner) : TVUZoPixEndPoint(AOwner, QStringLiteral("/cobr"))
{
    ExigirPSP();
    // The same five objects are emptied in Clear(), two request bodies and three answers.
    AplicarBacen({&fCobRSolicitada, &fCobRRevisada, &fCobRGerada, &fCobRCompleta, &fCobsRConsultadas});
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

// TxId is not checked here but passed as given to the inherited Criar(), together with the body
// and the answer object. The log line says CriarCobrancaRecorrente, so search the log for that
// name.
bool TVUZoPixEndPointCobR::CriarCobranca(const QString &TxId)
{
    RegistrarLog(QStringLiteral("CriarCobrancaRecorrente(txid: %1)").arg(TxId));
    ChecarObjeto(fCobRSolicitada, QStringLiteral("CobRSolicitada"));
    return Criar(TxId, fCobRSolicitada, fCobRGerada);
}

// Sends fCobRRevisada to /cobr/{txid} and puts the answer in fCobRGerada, over the one left by
// CriarCobranca().
bool TVUZoPixEndPointCobR::RevisarCobranca(const QString &TxId)
{
    RegistrarLog(QStringLiteral("RevisarCobrancaRecorrente(txId: %1)").arg(TxId));
    ChecarParametro(TxId, QStringLiteral("txid"));
    ChecarObjeto(fCobRRevisada, QStringLiteral("CobRRevisada"));
    return Executar({.Method = QStringLiteral("PATCH"),
                     .PathParams = {PixTrim(TxId)},
                     .Corpo = &fCobRRevisada,
                     .Resposta = &fCobRGerada});
}

bool TVUZoPixEndPointCobR::ConsultarCobranca(const QString &TxId)
{
    RegistrarLog(QStringLiteral("ConsultarCobrancaRecorrente(txId: %1)").arg(TxId));
    ChecarParametro(TxId, QStringLiteral("txid"));
    return Executar({.Method = QStringLiteral("GET"), .PathParams = {PixTrim(TxId)}, .Resposta = &fCobRCompleta});
}

// All input travels in the path: txid, the fixed segment "retentativa" and the date, as in
// /cobr/{txid}/retentativa/{data}. There is no body. The answer replaces what ConsultarCobranca()
// last left in fCobRCompleta.
bool TVUZoPixEndPointCobR::SolicitarRetentativa(const QString &TxId, const QDate &aDataLiquidacao)
{
    RegistrarLog(QStringLiteral("SolicitarRetentativa(txId: %1; data: %2)").arg(TxId, PixData(aDataLiquidacao)));
    ChecarParametro(TxId, QStringLiteral("txid"));
    // A default-constructed QDate is invalid too, so a date that was not given is caught here,
    // before its text becomes the last path segment.
    if (!aDataLiquidacao.isValid())
        Disparar(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(QStringLiteral("DataLiquidacao")));
    return Executar({.Method = QStringLiteral("POST"),
                     .PathParams = {PixTrim(TxId), QStringLiteral("retentativa"), PixData(aDataLiquidacao)},
                     .CodigoSucesso = 201,
                     .Resposta = &fCobRCompleta});
}

// The period and the paging are handed over in each call; idRec, agreement and status are optional
// and leave no trace in the query when blank or srcNENHUM. The page found replaces the earlier one
// in fCobsRConsultadas.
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
    // Tested after trimming, so an id made of spaces counts as not given instead of asking for an
    // empty idRec.
    if (!PixTrim(idRec).isEmpty())
        r.Query.append({QStringLiteral("idRec"), PixTrim(idRec)});
    AdicionarDocumento(r.Query, aCpfCnpj);
    if (!aConvenio.trimmed().isEmpty())
        r.Query.append({QStringLiteral("convenio"), aConvenio.trimmed()});
    // srcNENHUM is the "any status" value and must not reach the query as text.
    if (aStatus != srcNENHUM)
        r.Query.append({QStringLiteral("status"), StatusRegistroCobrancaParaTexto(aStatus)});
    AdicionarPaginacao(r.Query, aPagAtual, aItensPorPagina);
    r.Resposta = &fCobsRConsultadas;
    return Executar(r);
}

// ---- webhook

TVUZoPixEndPointWebhook::TVUZoPixEndPointWebhook(TVUZoPSP *AOwner) : TVUZoPixEndPoint(AOwner, QStringLiteral("/webhook"))
{
    // One request body and two answers, one for a single registration and one for a list; Clear()
    // empties the same three.
    AplicarBacen({&fWebhookSolicitado, &fWebhookConsultado, &fWebhooksConsultados});
}

void TVUZoPixEndPointWebhook::Clear()
{
    TVUZoPixEndPoint::Clear();
    fWebhookSolicitado.Clear();
    fWebhookConsultado.Clear();
    fWebhooksConsultados.Clear();
}

// The registration is addressed by the Pix key in the path, and its content comes from
// fWebhookSolicitado. No answer object is given, so the return value is what tells the outcome.
bool TVUZoPixEndPointWebhook::ConfigurarWebhook(const QString &aChave)
{
    RegistrarLog(QStringLiteral("ConfigurarWebhook(aChave: %1)").arg(aChave));
    ChecarParametro(aChave, QStringLiteral("Chave"));
    ChecarObjeto(fWebhookSolicitado, QStringLiteral("WebhookSolicitado"));
    // The key is percent-encoded when the URL is built, so the "+" that begins a phone key goes
    // out as "%2B".
    return Executar({.Method = QStringLiteral("PUT"), .PathParams = {PixTrim(aChave)}, .Corpo = &fWebhookSolicitado});
}

bool TVUZoPixEndPointWebhook::ConsultarWebhook(const QString &aChave)
{
    RegistrarLog(QStringLiteral("ConsultarWebhook(aChave: %1)").arg(aChave));
    ChecarParametro(aChave, QStringLiteral("Chave"));
    return Executar({.Method = QStringLiteral("GET"),
                     .PathParams = {PixTrim(aChave)},
                     .Resposta = &fWebhookConsultado});
}

// 204 means No Content, hence no answer object; fWebhookConsultado keeps what an earlier query
// left there.
bool TVUZoPixEndPointWebhook::CancelarWebhook(const QString &aChave)
{
    RegistrarLog(QStringLiteral("CancelarWebhook(aChave: %1)").arg(aChave));
    ChecarParametro(aChave, QStringLiteral("Chave"));
    return Executar({.Method = QStringLiteral("DELETE"), .PathParams = {PixTrim(aChave)}, .CodigoSucesso = 204});
}

// Uses the bare /webhook path. The absence of a key segment is what sets this list query apart
// from ConsultarWebhook().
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
    AplicarBacen({&fWebhookRecSolicitado, &fWebhookRecConsultado});
}

void TVUZoPixEndPointWebhookRec::Clear()
{
    TVUZoPixEndPoint::Clear();
    fWebhookRecSolicitado.Clear();
    fWebhookRecConsultado.Clear();
}

// No key goes into the path, unlike /webhook and /webhookcobr: the request addresses /webhookrec
// itself.
bool TVUZoPixEndPointWebhookRec::ConfigurarWebhookRec()
{
    RegistrarLog(QStringLiteral("ConfigurarWebhookRec"));
    ChecarObjeto(fWebhookRecSolicitado, QStringLiteral("WebhookRecSolicitado"));
    return Executar({.Method = QStringLiteral("PUT"), .Corpo = &fWebhookRecSolicitado});
}

bool TVUZoPixEndPointWebhookRec::ConsultarWebhookRec()
{
    RegistrarLog(QStringLiteral("ConsultarWebhookRec"));
    return Executar({.Method = QStringLiteral("GET"), .Resposta = &fWebhookRecConsultado});
}

// Expects 204 without content and takes no argument, because /webhookrec is addressed as a whole.
bool TVUZoPixEndPointWebhookRec::CancelarWebhookRec()
{
    RegistrarLog(QStringLiteral("CancelarWebhookRec"));
    return Executar({.Method = QStringLiteral("DELETE"), .CodigoSucesso = 204});
}

// ---- webhookcobr

TVUZoPixEndPointWebhookCobR::TVUZoPixEndPointWebhookCobR(TVUZoPSP *AOwner)
    : TVUZoPixEndPoint(AOwner, QStringLiteral("/webhookcobr"))
{
    ExigirPSP();
    AplicarBacen({&fWebhookCobRSolicitado, &fWebhookCobRConsultado});
}

void TVUZoPixEndPointWebhookCobR::Clear()
{
    TVUZoPixEndPoint::Clear();
    fWebhookCobRSolicitado.Clear();
    fWebhookCobRConsultado.Clear();
}

// Gives the three calls below their path segment from the key set on the PSP, so the caller passes
// none. A blank key is reported here; as an empty segment it would address /webhookcobr/ without
// naming a key.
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
    // Fetched before the body is checked, so with both missing it is the key that gets reported.
    // No trimming is needed, as setChavePIX() stores the key trimmed.
    const QString chave = ChaveDoPSP();
    ChecarObjeto(fWebhookCobRSolicitado, QStringLiteral("WebhookCobRSolicitado"));
    return Executar({.Method = QStringLiteral("PUT"), .PathParams = {chave}, .Corpo = &fWebhookCobRSolicitado});
}

bool TVUZoPixEndPointWebhookCobR::ConsultarWebhookCobR()
{
    RegistrarLog(QStringLiteral("ConsultarWebhookCobR"));
    // ChaveDoPSP() runs while the request is being put together, so a missing key is reported
    // before Executar() is entered.
    return Executar({.Method = QStringLiteral("GET"),
                     .PathParams = {ChaveDoPSP()},
                     .Resposta = &fWebhookCobRConsultado});
}

bool TVUZoPixEndPointWebhookCobR::CancelarWebhookCobR()
{
    RegistrarLog(QStringLiteral("CancelarWebhookCobR"));
    // Success is 204 without content, as in the other two webhook deletions.
    return Executar({.Method = QStringLiteral("DELETE"), .PathParams = {ChaveDoPSP()}, .CodigoSucesso = 204});
}
