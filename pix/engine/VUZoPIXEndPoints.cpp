/*
 * Sends the requests for immediate charges, received payments with their refunds, and due-date
 * charges, and reads the answers into records. An operation logs its call, checks its arguments,
 * describes the request in a Requisicao and hands it to Executar, the one place that talks to the
 * PSP adapter. The caller fills a request record first, then calls the operation, then reads the
 * answer record, or Problema when the call returned false. Each run of Executar that gets as far
 * as Clear empties all records of that endpoint object, request records included, so they must be
 * filled again for the next call.
 */
#include "pix/engine/VUZoPIXEndPoints.h"

#include "pix/VUZoPIXUtil.h"
#include "platform/base/DocumentChecks.h"

namespace {

// Serves the log lines and also the locationPresente query value, so changing these words changes
// the request itself.
QString txt(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

QString dataLog(const QDateTime &v) { return PixDataHoraSemFuso(v); }

} // namespace

// ---- base

TVUZoPixEndPoint::TVUZoPixEndPoint(TVUZoPSP *AOwner, const QString &AEndPoint)
    : fPSP(AOwner), fpEndPoint(AEndPoint)
{
}

// Without a PSP this answers false instead of failing, so code that needs one has to call
// ExigirPSP itself.
bool TVUZoPixEndPoint::IsBacen() const { return fPSP && fPSP->IsBacen(); }

void TVUZoPixEndPoint::ExigirPSP() const
{
    if (!fPSP)
        throw EVUZoPixException(QStringLiteral("Componente VUZoPSP não atribuido"));
}

void TVUZoPixEndPoint::AplicarBacen(std::initializer_list<TVUZoPIXSchema *> registros) const
{
    for (TVUZoPIXSchema *s : registros)
        s->setIsBacen(IsBacen());
}

void TVUZoPixEndPoint::RegistrarLog(const QString &ALinha, int aNivelLog)
{
    if (fPSP)
        fPSP->RegistrarLog(ALinha, aNivelLog);
}

// The adapter gets the error first. The throw after it covers the case where DispararExcecao
// returns or there is no PSP: the method is declared noreturn, and the checks rely on it to stop
// the operation before a request goes out.
void TVUZoPixEndPoint::Disparar(const QString &mensagem)
{
    if (fPSP)
        fPSP->DispararExcecao(EVUZoPixException(mensagem));
    throw EVUZoPixException(mensagem);
}

void TVUZoPixEndPoint::ChecarParametro(const QString &valor, const QString &nome)
{
    if (PixTrim(valor).isEmpty())
        Disparar(QStringLiteral("Parâmetros %1 inválido ou não informado").arg(nome));
}

void TVUZoPixEndPoint::ChecarObjeto(const TVUZoPIXSchema &objeto, const QString &nome)
{
    if (objeto.IsEmpty())
        Disparar(QStringLiteral("Objeto %1 não preenchido").arg(nome));
}

// The count of digits picks the filter. "123.456.789-09" leaves 11 digits and goes out as
// cpf=12345678909, while 12 or more are checked as a CNPJ. The error message quotes the text as
// the caller gave it, the query carries digits only.
void TVUZoPixEndPoint::AdicionarDocumento(QList<QPair<QString, QString>> &query, const QString &CpfCnpj)
{
    const QString doc = SomenteDigitos(CpfCnpj);
    // An empty document means no filter, not an error; the list operations default to it.
    if (doc.isEmpty())
        return;
    if (doc.size() > 11) {
        if (!CnpjValido(doc))
            Disparar(QStringLiteral("CNPJ inválido: %1").arg(CpfCnpj));
        query.append({QStringLiteral("cnpj"), doc});
    } else {
        if (!CpfValido(doc))
            Disparar(QStringLiteral("CPF inválido: %1").arg(CpfCnpj));
        query.append({QStringLiteral("cpf"), doc});
    }
}

void TVUZoPixEndPoint::AdicionarPeriodo(QList<QPair<QString, QString>> &query, const QDateTime &Inicio, const QDateTime &Fim)
{
    query.append({QStringLiteral("inicio"), PixDataHoraSemFuso(Inicio)});
    query.append({QStringLiteral("fim"), PixDataHoraSemFuso(Fim)});
}

// Values of zero or below are left out. With the usual defaults, page 0 and 100 items, only
// paginacao.itensPorPagina=100 is sent.
void TVUZoPixEndPoint::AdicionarPaginacao(QList<QPair<QString, QString>> &query, int PagAtual, int ItensPorPagina)
{
    if (PagAtual > 0)
        query.append({QStringLiteral("paginacao.paginaAtual"), QString::number(PagAtual)});
    if (ItensPorPagina > 0)
        query.append({QStringLiteral("paginacao.itensPorPagina"), QString::number(ItensPorPagina)});
}

void TVUZoPixEndPoint::GerarCopiaECola(TVUZoPIXCobBaseCopiaCola &cob, const QString &location)
{
    TVUZoPixCD *cd = fPSP ? fPSP->VUZoPixCD() : nullptr;
    // A text sent by the provider is kept. Building one locally needs the QR code component, a
    // location, and the receiver's name and city; if one is missing, the field stays empty and no
    // error is raised.
    if (!cob.pixCopiaECola().isEmpty() || !cd || location.trimmed().isEmpty() || cd->Recebedor().Nome().isEmpty()
        || cd->Recebedor().Cidade().isEmpty())
        return;
    try {
        cob.setpixCopiaECola(cd->GerarQRCodeDinamico(location));
    } catch (const EVUZoPixException &) {
        // Without the text the charge still exists; the caller can build it later.
    }
}

// Returns true only when the status equals CodigoSucesso exactly: a 200 where 201 is expected
// takes the error path and returns false. Checks that fail before this call leave the records and
// Problema as they were, because Clear has not run yet.
bool TVUZoPixEndPoint::Executar(const Requisicao &r)
{
    ExigirPSP();
    fPSP->PrepararHTTP();
    // The order of the list is the order in the path: e2eid, "devolucao" and idDevolucao become
    // /pix/{e2eid}/devolucao/{idDevolucao}.
    for (const QString &p : r.PathParams)
        fPSP->URLPathParams().append(p);
    for (const auto &q : r.Query)
        fPSP->URLQueryParams().SetValue(q.first, q.second);
    // The body must be turned into bytes here, because Corpo points to a record of this same
    // object that Clear empties a few lines below. AjustarCorpo runs before the bytes are stored
    // in the HTTP document, so what it changes in them is what gets sent.
    if (r.Corpo || r.ComCorpo) {
        QByteArray corpo = r.Corpo ? r.Corpo->AsJSON().toUtf8() : QByteArray();
        fPSP->AjustarCorpo(r.Method, fpEndPoint, corpo);
        fPSP->Http().Document = corpo;
        fPSP->Http().MimeType = "application/json";
    }
    // Virtual call, so the derived class empties its own records too. It has to come before the
    // exchange: afterwards it would wipe the answer or the problem just read.
    Clear();

    int codigo = 0;
    QByteArray resposta;
    fPSP->AcessarEndPoint(r.Method, fpEndPoint, codigo, resposta);
    if (codigo != r.CodigoSucesso) {
        fPSP->TratarRetornoComErro(codigo, resposta, fProblema);
        return false;
    }
    // A blank answer with the success code still counts as success; the answer record then stays
    // empty from Clear.
    if (r.Resposta && !resposta.trimmed().isEmpty()) {
        try {
            r.Resposta->setAsJSON(QString::fromUtf8(resposta));
        } catch (const EVUZoPixException &e) {
            fPSP->DispararExcecao(e);
        }
    }
    return true;
}

bool TVUZoPixEndPoint::Criar(const QString &TxId, const TVUZoPIXSchema &corpo, TVUZoPIXSchema &resposta)
{
    const QString txid = PixTrim(TxId);
    Requisicao r;
    // The txid is trimmed before the choice, so one made of spaces gives a POST without a path
    // parameter, just like an empty one.
    r.Method = txid.isEmpty() ? QStringLiteral("POST") : QStringLiteral("PUT");
    if (!txid.isEmpty())
        r.PathParams << txid;
    r.Corpo = &corpo;
    r.CodigoSucesso = 201;
    r.Resposta = &resposta;
    return Executar(r);
}

// ---- cob

TVUZoPixEndPointCob::TVUZoPixEndPointCob(TVUZoPSP *AOwner) : TVUZoPixEndPoint(AOwner, QStringLiteral("/cob"))
{
    // The base constructor accepts a null PSP, so each endpoint refuses it here. Otherwise IsBacen
    // would answer false and the records would quietly take the other layout.
    ExigirPSP();
    AplicarBacen({&fCobCompleta, &fCobRevisada, &fCobsConsultadas, &fCobSolicitada, &fCobGerada});
}

// A record added to this class must be emptied here as well, or data from an earlier call survives
// into the next one.
void TVUZoPixEndPointCob::Clear()
{
    TVUZoPixEndPoint::Clear();
    fCobCompleta.Clear();
    fCobRevisada.Clear();
    fCobsConsultadas.Clear();
    fCobSolicitada.Clear();
    fCobGerada.Clear();
}

bool TVUZoPixEndPointCob::CriarCobrancaImediata(const QString &TxId)
{
    RegistrarLog(QStringLiteral("CriarCobrancaImediata( %1 )").arg(TxId));
    ChecarObjeto(fCobSolicitada, QStringLiteral("CobSolicitada"));
    if (!Criar(TxId, fCobSolicitada, fCobGerada))
        return false;
    // The location is taken from the charge itself, or from its loc record when that is empty. The
    // result of GerarCopiaECola does not matter to the return value, since the charge already
    // exists at the provider.
    GerarCopiaECola(fCobGerada, fCobGerada.location().isEmpty() ? fCobGerada.loc().location() : fCobGerada.location());
    return true;
}

bool TVUZoPixEndPointCob::RevisarCobrancaImediata(const QString &TxId)
{
    RegistrarLog(QStringLiteral("RevisarCobrancaImediata( %1 )").arg(TxId));
    ChecarParametro(TxId, QStringLiteral("txid"));
    ChecarObjeto(fCobRevisada, QStringLiteral("CobRevisada"));
    // CodigoSucesso is not named, so it keeps its default of 200. The answer goes to the record
    // that creation also uses and replaces what was there.
    return Executar({.Method = QStringLiteral("PATCH"),
                     .PathParams = {PixTrim(TxId)},
                     .Corpo = &fCobRevisada,
                     .Resposta = &fCobGerada});
}

bool TVUZoPixEndPointCob::ConsultarCobrancaImediata(const QString &TxId, int Revisao)
{
    RegistrarLog(QStringLiteral("ConsultarCobrancaImediata( %1, %2 )").arg(TxId).arg(Revisao));
    ChecarParametro(TxId, QStringLiteral("txid"));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    r.PathParams << PixTrim(TxId);
    // Revision 0 means that none was asked for, and the parameter is left out.
    if (Revisao != 0)
        r.Query.append({QStringLiteral("revisao"), QString::number(Revisao)});
    r.Resposta = &fCobCompleta;
    return Executar(r);
}

bool TVUZoPixEndPointCob::ConsultarCobrancas(const QDateTime &Inicio, const QDateTime &Fim, const QString &CpfCnpj,
                                             bool LocationPresente, TVUZoPIXStatusCobranca AStatus, int PagAtual,
                                             int ItensPorPagina)
{
    // The first arg call fills %1 to %5 in one pass; the two numbers then take %6 and %7. A new
    // text argument must shift the numbered places accordingly.
    RegistrarLog(QStringLiteral("ConsultarCobrancas( %1, %2, %3, %4, %5, %6, %7 )")
                     .arg(dataLog(Inicio), dataLog(Fim), CpfCnpj, txt(LocationPresente), StatusCobrancaParaTexto(AStatus))
                     .arg(PagAtual)
                     .arg(ItensPorPagina));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    AdicionarPeriodo(r.Query, Inicio, Fim);
    AdicionarDocumento(r.Query, CpfCnpj);
    // Sent even when false, unlike the status, which is left out for stcNENHUM.
    r.Query.append({QStringLiteral("locationPresente"), txt(LocationPresente)});
    if (AStatus != stcNENHUM)
        r.Query.append({QStringLiteral("status"), StatusCobrancaParaTexto(AStatus)});
    AdicionarPaginacao(r.Query, PagAtual, ItensPorPagina);
    r.Resposta = &fCobsConsultadas;
    return Executar(r);
}

// ---- pix

TVUZoPixEndPointPix::TVUZoPixEndPointPix(TVUZoPSP *AOwner) : TVUZoPixEndPoint(AOwner, QStringLiteral("/pix"))
{
    ExigirPSP();
    AplicarBacen({&fPix, &fPixConsultados, &fDevolucao, &fDevolucaoSolicitada});
}

void TVUZoPixEndPointPix::Clear()
{
    TVUZoPixEndPoint::Clear();
    fPix.Clear();
    fPixConsultados.Clear();
    fDevolucao.Clear();
    fDevolucaoSolicitada.Clear();
}

bool TVUZoPixEndPointPix::ConsultarPix(const QString &e2eid)
{
    RegistrarLog(QStringLiteral("ConsultarPix( %1 )").arg(e2eid));
    ChecarParametro(e2eid, QStringLiteral("e2eid"));
    // The format of the id is checked only under the central-bank layout; other providers get it
    // trimmed but otherwise as given. ChecarEndToEnd returns the error text, and an empty text
    // means the id passed.
    if (IsBacen()) {
        const QString erro = ChecarEndToEnd(PixTrim(e2eid));
        if (!erro.isEmpty())
            Disparar(erro);
    }
    return Executar({.Method = QStringLiteral("GET"), .PathParams = {PixTrim(e2eid)}, .Resposta = &fPix});
}

bool TVUZoPixEndPointPix::ConsultarPixRecebidos(const QDateTime &Inicio, const QDateTime &Fim, const QString &TxId,
                                                const QString &CpfCnpj, int PagAtual, int ItensPorPagina)
{
    RegistrarLog(QStringLiteral("ConsultarPixRecebidos( %1, %2, %3, %4, %5, %6 )")
                     .arg(dataLog(Inicio), dataLog(Fim), TxId, CpfCnpj)
                     .arg(PagAtual)
                     .arg(ItensPorPagina));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    AdicionarPeriodo(r.Query, Inicio, Fim);
    const QString txid = PixTrim(TxId);
    // The two parameters travel together: txIdPresente is sent only with a txid, so without one
    // the list is not narrowed by it.
    if (!txid.isEmpty()) {
        r.Query.append({QStringLiteral("txid"), txid});
        r.Query.append({QStringLiteral("txIdPresente"), QStringLiteral("true")});
    }
    AdicionarDocumento(r.Query, CpfCnpj);
    AdicionarPaginacao(r.Query, PagAtual, ItensPorPagina);
    r.Resposta = &fPixConsultados;
    return Executar(r);
}

bool TVUZoPixEndPointPix::SolicitarDevolucaoPix(const QString &e2eid, const QString &idDevolucao)
{
    RegistrarLog(QStringLiteral("SolicitarDevolucaoPix( %1, %2 )").arg(e2eid, idDevolucao));
    ChecarParametro(e2eid, QStringLiteral("e2eid"));
    // Only the central-bank layout demands the refund id at this point.
    if (IsBacen())
        ChecarParametro(idDevolucao, QStringLiteral("idDevolucao"));
    ChecarObjeto(fDevolucaoSolicitada, QStringLiteral("DevolucaoSolicitada"));
    // The refund order expects 201, while the query for the same path below keeps the default 200.
    // Both answers land in Devolucao, so the later call replaces the earlier result.
    return Executar({.Method = QStringLiteral("PUT"),
                     .PathParams = {PixTrim(e2eid), QStringLiteral("devolucao"), PixTrim(idDevolucao)},
                     .Corpo = &fDevolucaoSolicitada,
                     .CodigoSucesso = 201,
                     .Resposta = &fDevolucao});
}

bool TVUZoPixEndPointPix::ConsultarDevolucaoPix(const QString &e2eid, const QString &idDevolucao)
{
    RegistrarLog(QStringLiteral("ConsultarDevolucaoPix( %1, %2 )").arg(e2eid, idDevolucao));
    ChecarParametro(e2eid, QStringLiteral("e2eid"));
    if (IsBacen())
        ChecarParametro(idDevolucao, QStringLiteral("idDevolucao"));
    return Executar({.Method = QStringLiteral("GET"),
                     .PathParams = {PixTrim(e2eid), QStringLiteral("devolucao"), PixTrim(idDevolucao)},
                     .Resposta = &fDevolucao});
}

// ---- cobv

TVUZoPixEndPointCobV::TVUZoPixEndPointCobV(TVUZoPSP *AOwner) : TVUZoPixEndPoint(AOwner, QStringLiteral("/cobv"))
{
    ExigirPSP();
    AplicarBacen({&fCobVSolicitada, &fCobVRevisada, &fCobVGerada, &fCobVCompleta, &fCobsVConsultadas});
}

void TVUZoPixEndPointCobV::Clear()
{
    TVUZoPixEndPoint::Clear();
    fCobVSolicitada.Clear();
    fCobVRevisada.Clear();
    fCobVGerada.Clear();
    fCobVCompleta.Clear();
    fCobsVConsultadas.Clear();
}

bool TVUZoPixEndPointCobV::CriarCobranca(const QString &TxId)
{
    RegistrarLog(QStringLiteral("CriarCobrancaVencimento( %1 )").arg(TxId));
    // A txid is required here, so the request is built directly instead of through Criar, which
    // would turn a blank one into a POST.
    ChecarParametro(TxId, QStringLiteral("txid"));
    ChecarObjeto(fCobVSolicitada, QStringLiteral("CobVSolicitada"));
    Requisicao r;
    r.Method = QStringLiteral("PUT");
    r.PathParams << PixTrim(TxId);
    r.Corpo = &fCobVSolicitada;
    r.CodigoSucesso = 201;
    r.Resposta = &fCobVGerada;
    if (!Executar(r))
        return false;
    // Only the loc record supplies the location for these charges; there is no second source as
    // with immediate ones.
    GerarCopiaECola(fCobVGerada, fCobVGerada.loc().location());
    return true;
}

bool TVUZoPixEndPointCobV::RevisarCobranca(const QString &TxId)
{
    RegistrarLog(QStringLiteral("RevisarCobranca(%1)").arg(TxId));
    ChecarParametro(TxId, QStringLiteral("txid"));
    ChecarObjeto(fCobVRevisada, QStringLiteral("CobVRevisada"));
    return Executar({.Method = QStringLiteral("PATCH"),
                     .PathParams = {PixTrim(TxId)},
                     .Corpo = &fCobVRevisada,
                     .Resposta = &fCobVGerada});
}

bool TVUZoPixEndPointCobV::ConsultarCobranca(const QString &TxId, int Revisao)
{
    RegistrarLog(QStringLiteral("ConsultarCobrancaVencimento( %1, %2 )").arg(TxId).arg(Revisao));
    ChecarParametro(TxId, QStringLiteral("txid"));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    r.PathParams << PixTrim(TxId);
    if (Revisao != 0)
        r.Query.append({QStringLiteral("revisao"), QString::number(Revisao)});
    r.Resposta = &fCobVCompleta;
    return Executar(r);
}

bool TVUZoPixEndPointCobV::ConsultarCobrancas(const QDateTime &aInicio, const QDateTime &aFim, const QString &aCpfCnpj,
                                              bool aLocationPresente, TVUZoPIXStatusCobranca aStatus, int aPagAtual,
                                              int aItensPorPagina)
{
    RegistrarLog(QStringLiteral("ConsultarCobrancas(%1, %2, %3, %4, %5, %6, %7)")
                     .arg(dataLog(aInicio), dataLog(aFim), aCpfCnpj, txt(aLocationPresente), StatusCobrancaParaTexto(aStatus))
                     .arg(aPagAtual)
                     .arg(aItensPorPagina));
    Requisicao r;
    r.Method = QStringLiteral("GET");
    // AdicionarDocumento can throw while the query is being built. Nothing has been sent or
    // emptied by then, so the previous results remain readable.
    AdicionarPeriodo(r.Query, aInicio, aFim);
    AdicionarDocumento(r.Query, aCpfCnpj);
    r.Query.append({QStringLiteral("locationPresente"), txt(aLocationPresente)});
    if (aStatus != stcNENHUM)
        r.Query.append({QStringLiteral("status"), StatusCobrancaParaTexto(aStatus)});
    AdicionarPaginacao(r.Query, aPagAtual, aItensPorPagina);
    r.Resposta = &fCobsVConsultadas;
    return Executar(r);
}
