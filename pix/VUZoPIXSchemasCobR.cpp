/*
 * Clears, tests for emptiness and converts to and from JSON the recurring charge, its payment
 * attempts, the query parameters and the recurrence solicitation. Writing turns enums and dates
 * into text, then hands the same JSON object to the nested parts; reading goes the other way.
 * Reading fills the fields directly, so the checks in the setters apply to values a caller sets
 * and not to values received. Clear and IsEmpty must agree on the same defaults, since a cleared
 * record has to count as empty: a new field belongs in both, and in the write and read pair.
 */
#include "pix/VUZoPIXSchemasCobR.h"

#include "pix/VUZoPIXUtil.h"

using namespace pixjson;

namespace {

// The Checar functions report a problem as text, and empty text means the value passed. Here that
// text becomes an exception.
void checar(const QString &erro)
{
    if (!erro.isEmpty())
        throw EVUZoPixException(erro);
}

// Shared by the setters of idRec and idSolicRec. A failed check throws before the caller assigns,
// so the field keeps its former value. Empty text skips the check, which lets a caller erase an
// identifier even when bacen is on.
QString idChecado(const QString &v, bool bacen, QString (*checagem)(const QString &))
{
    const QString t = PixTrim(v);
    if (!t.isEmpty() && bacen)
        checar(checagem(t));
    return t;
}

} // namespace

// ---- tentativa

void TVUZoPIXCobRTentativa::AssignSchema(const TVUZoPIXSchema &s)
{
    // For a schema of another type the cast gives null and the call changes nothing, without an
    // error.
    if (auto p = dynamic_cast<const TVUZoPIXCobRTentativa *>(&s))
        *this = *p;
}

void TVUZoPIXCobRTentativa::Clear()
{
    fendToEndId.clear();
    ftipo = ttcNENHUM;
    fstatus = steNENHUM;
    fdataLiquidacao = QDate();
    frejeicao.Clear();
    fatualizacao.Clear();
}

bool TVUZoPIXCobRTentativa::IsEmpty() const
{
    // One field that differs from what Clear sets is enough to make the attempt count as filled.
    return fendToEndId.isEmpty() && ftipo == ttcNENHUM && fstatus == steNENHUM && !fdataLiquidacao.isValid()
        && frejeicao.Vazia() && fatualizacao.Vazia();
}

void TVUZoPIXCobRTentativa::setendToEndId(const QString &v)
{
    // Unlike the identifiers that go through idChecado, this value is not trimmed, and an empty
    // one is handed to the check too.
    if (fIsBacen)
        checar(ChecarEndToEnd(v));
    fendToEndId = v;
}

void TVUZoPIXCobRTentativa::DoWriteToJSon(TVUZoJSON &j) const
{
    // The final false leaves a member out when its text is empty, so unset fields do not appear in
    // the JSON.
    addString(j, "endToEndId", fendToEndId, false);
    addString(j, "tipo", TipoTentativaCobrancaParaTexto(ftipo), false);
    addString(j, "status", StatusTentativaCobrancaParaTexto(fstatus), false);
    addString(j, "dataLiquidacao", PixData(fdataLiquidacao), false);
    frejeicao().WriteToJSon(j);
    fatualizacao().WriteToJSon(j);
}

void TVUZoPIXCobRTentativa::DoReadFromJSon(const TVUZoJSON &j)
{
    // Start from the defaults, so that nothing of an attempt read earlier into this object
    // survives.
    Clear();
    fendToEndId = getString(j, "endToEndId");
    ftipo = TextoParaTipoTentativaCobranca(getString(j, "tipo"));
    fstatus = TextoParaStatusTentativaCobranca(getString(j, "status"));
    // The member is parsed as a date-time and reduced to its day.
    fdataLiquidacao = getDateTime(j, "dataLiquidacao").date();
    frejeicao.Ler(j);
    fatualizacao.Ler(j);
}

// ---- cobr

void TVUZoPIXCobRBase::AssignSchema(const TVUZoPIXSchema &s)
{
    // The cast is to the common base, so one form of the charge can be assigned from another, such
    // as a revised one from a complete one. The qualified operator copies what this level and its
    // bases hold.
    if (auto p = dynamic_cast<const TVUZoPIXCobRBase *>(&s))
        TVUZoPIXCobRBase::operator=(*p);
}

void TVUZoPIXCobRBase::Clear()
{
    fidRec.clear();
    ftxId.clear();
    fpoliticaRetentativa = rttNENHUM;
    fstatus = srcNENHUM;
    finfoAdicional.clear();
    // The one flag whose default is true; IsEmpty relies on the same value.
    fajusteDiaUtil = true;
    fdevedor.Clear();
    frecebedor.Clear();
    fcalendario.Clear();
    fvalor.Clear();
    fencerramento.Clear();
    fatualizacao.Clear();
    ftentativas.Clear();
    fpix.Clear();
}

bool TVUZoPIXCobRBase::IsEmpty() const
{
    // fajusteDiaUtil stands here without negation because true is its default. A charge where just
    // this flag was set to false is therefore not empty.
    return fidRec.isEmpty() && ftxId.isEmpty() && finfoAdicional.isEmpty() && fajusteDiaUtil
        && fpoliticaRetentativa == rttNENHUM && fstatus == srcNENHUM && fdevedor.Vazia() && frecebedor.Vazia()
        && fcalendario.Vazia() && fvalor.Vazia() && fencerramento.Vazia() && fatualizacao.Vazia()
        && ftentativas.Vazia() && fpix.Vazia();
}

void TVUZoPIXCobRBase::setidRec(const QString &v) { fidRec = idChecado(v, fIsBacen, ChecarIdRec); }

void TVUZoPIXCobRBase::settxId(const QString &v)
{
    // The length is judged after trimming: 26 characters with a space on each side count as 26,
    // not 28. The steps of idChecado are repeated because ChecarTxId also takes the limits, 35 at
    // most and 26 at least, and so does not fit the one-argument function pointer.
    const QString t = PixTrim(v);
    if (!t.isEmpty() && fIsBacen)
        checar(ChecarTxId(t, 35, 26));
    ftxId = t;
}

void TVUZoPIXCobRBase::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "idRec", fidRec, false);
    addString(j, "txid", ftxId, false);
    addString(j, "politicaRetentativa", RetentativaParaTexto(fpoliticaRetentativa), false);
    addString(j, "status", StatusRegistroCobrancaParaTexto(fstatus), false);
    addString(j, "infoAdicional", finfoAdicional, false);
    // Written without condition, because on reading a missing member leaves the flag as it is,
    // which is not the same as false.
    addBool(j, "ajusteDiaUtil", fajusteDiaUtil);
    fdevedor().WriteToJSon(j);
    frecebedor().WriteToJSon(j);
    fcalendario().WriteToJSon(j);
    fvalor().WriteToJSon(j);
    fencerramento().WriteToJSon(j);
    fatualizacao().WriteToJSon(j);
    ftentativas().WriteToJSon(j);
    fpix().WriteToJSon(j);
}

void TVUZoPIXCobRBase::DoReadFromJSon(const TVUZoJSON &j)
{
    fidRec = getString(j, "idRec");
    ftxId = getString(j, "txid");
    // An answer that does not say keeps the default.
    if (member(j, "ajusteDiaUtil"))
        fajusteDiaUtil = getBool(j, "ajusteDiaUtil");
    fpoliticaRetentativa = TextoParaRetentativa(getString(j, "politicaRetentativa"));
    fstatus = TextoParaStatusRegistroCobranca(getString(j, "status"));
    finfoAdicional = getString(j, "infoAdicional");
    fdevedor.Ler(j);
    frecebedor.Ler(j);
    fcalendario.Ler(j);
    fvalor.Ler(j);
    fencerramento.Ler(j);
    fatualizacao.Ler(j);
    ftentativas.Ler(j);
    fpix.Ler(j);
}

// ---- consulta

void TVUZoPIXCobRConsultaParametros::Clear()
{
    // A default-built QDateTime is invalid, and that is what IsEmpty takes as "no date".
    finicio = ffim = QDateTime();
    fidRec.clear();
    fcpf.clear();
    fcnpj.clear();
    fstatus = srcNENHUM;
    frecebedor.Clear();
    fpaginacao.Clear();
}

bool TVUZoPIXCobRConsultaParametros::IsEmpty() const
{
    return !finicio.isValid() && !ffim.isValid() && fidRec.isEmpty() && fcpf.isEmpty() && fcnpj.isEmpty()
        && fstatus == srcNENHUM && frecebedor.Vazia() && fpaginacao.Vazia();
}

void TVUZoPIXCobRConsultaParametros::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "inicio", PixDataHoraSemFusoOuZero(finicio), true);
    addString(j, "fim", PixDataHoraSemFusoOuZero(ffim), true);
    addString(j, "idRec", fidRec, false);
    addString(j, "cpf", fcpf, false);
    addString(j, "cnpj", fcnpj, false);
    addString(j, "status", StatusRegistroCobrancaParaTexto(fstatus), false);
    frecebedor().WriteToJSon(j);
    fpaginacao().WriteToJSon(j);
}

void TVUZoPIXCobRConsultaParametros::DoReadFromJSon(const TVUZoJSON &j)
{
    // Read with the counterpart of the zone-less format used for writing; the two must change
    // together.
    finicio = PixLerDataHoraSemFuso(getString(j, "inicio"));
    ffim = PixLerDataHoraSemFuso(getString(j, "fim"));
    fidRec = getString(j, "idRec");
    fcpf = getString(j, "cpf");
    fcnpj = getString(j, "cnpj");
    fstatus = TextoParaStatusRegistroCobranca(getString(j, "status"));
    frecebedor.Ler(j);
    fpaginacao.Ler(j);
}

// ---- solicitação de recorrência

void TVUZoPIXSolicitacaoRecBase::Clear()
{
    fidRec.clear();
    fidSolicRec.clear();
    fstatus = ssrNENHUM;
    fatualizacao.Clear();
    fcalendario.Clear();
    fdestinatario.Clear();
    frecPayload.Clear();
}

bool TVUZoPIXSolicitacaoRecBase::IsEmpty() const
{
    return fidRec.isEmpty() && fidSolicRec.isEmpty() && fstatus == ssrNENHUM && fatualizacao.Vazia()
        && fcalendario.Vazia() && fdestinatario.Vazia() && frecPayload.Vazia();
}

void TVUZoPIXSolicitacaoRecBase::setidRec(const QString &v) { fidRec = idChecado(v, fIsBacen, ChecarIdRec); }

void TVUZoPIXSolicitacaoRecBase::setidSolicRec(const QString &v)
{
    // The same path as idRec, with the check that belongs to solicitation identifiers.
    fidSolicRec = idChecado(v, fIsBacen, ChecarIdSolicRec);
}

void TVUZoPIXSolicitacaoRecBase::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "idRec", fidRec, false);
    addString(j, "idSolicRec", fidSolicRec, false);
    addString(j, "status", StatusSolicitacaoRecorrenciaParaTexto(fstatus), false);
    // The parts are written and read through their holders, each under the member name given to it
    // in the header.
    fatualizacao.Escrever(j);
    fcalendario.Escrever(j);
    fdestinatario.Escrever(j);
    frecPayload.Escrever(j);
}

void TVUZoPIXSolicitacaoRecBase::DoReadFromJSon(const TVUZoJSON &j)
{
    fidRec = getString(j, "idRec");
    fidSolicRec = getString(j, "idSolicRec");
    fstatus = TextoParaStatusSolicitacaoRecorrencia(getString(j, "status"));
    fatualizacao.Ler(j);
    fcalendario.Ler(j);
    fdestinatario.Ler(j);
    frecPayload.Ler(j);
}
