/*
 * Implements how recurrence records are cleared, tested for emptiness, checked and moved to and
 * from JSON. Setters check or trim a value before storing it, while the DoReadFromJSon methods
 * fill the fields directly, so the length rules do not apply to text that arrives in JSON.
 * Enumerations travel as text through a pair of converters, one per direction, and nested parts
 * are handled through Escrever, Ler and Vazia. TVUZoPIXRecCompleta and TVUZoPIXRecSolicitadaBase
 * run the base version of each step first and then add what they hold themselves.
 */
#include "pix/VUZoPIXSchemasRec.h"

#include "pix/VUZoPIXSchemasCobR.h"
#include "pix/VUZoPIXUtil.h"

using namespace pixjson;

// Counts QString characters (UTF-16 units) and nothing else, so "ABCDEFGHIJK" passes as an
// 11-character CPF. Punctuation counts too: "000.000.000-00" has 14 characters and is refused as a
// CPF. An empty text has size 0 and is also refused, so the setters built on this check cannot
// blank a field; Clear does that.
void PixChecarTamanhoCampo(const QString &valor, const QString &campo, int tamanho)
{
    if (valor.size() != tamanho)
        throw EVUZoPixException(QStringLiteral("Campo %1 deve conter %2 caracteres").arg(campo).arg(tamanho));
}

// ---- participante

void TVUZoPIXRecParticipante::Assign(const TVUZoPIXRecParticipante *Source)
{
    // Clearing comes before the null test, so a null Source leaves this participant empty rather
    // than unchanged. Source must be a different object, because the fields of this one are
    // already gone when the copying starts.
    Clear();
    if (!Source)
        return;
    fcpf = Source->fcpf;
    fcnpj = Source->fcnpj;
    fnome = Source->fnome;
    fconvenio = Source->fconvenio;
    fcodMun = Source->fcodMun;
    fispbParticipante = Source->fispbParticipante;
    fagencia = Source->fagencia;
    fconta = Source->fconta;
    ftipoConta = Source->ftipoConta;
}

void TVUZoPIXRecParticipante::Clear()
{
    fcpf.clear(); fcnpj.clear(); fnome.clear(); fconvenio.clear(); fcodMun.clear();
    fispbParticipante.clear(); fagencia.clear(); fconta.clear();
    ftipoConta = ptcNENHUM;
}

bool TVUZoPIXRecParticipante::IsEmpty() const
{
    // One filled field, even just the account type, makes the participant non-empty. A new field
    // belongs here as well as in Clear, Assign and both JSON methods; otherwise a participant
    // holding only that field would count as empty and its owner would skip it when writing.
    return fcpf.isEmpty() && fcnpj.isEmpty() && fnome.isEmpty() && fconvenio.isEmpty() && fcodMun.isEmpty()
        && fispbParticipante.isEmpty() && fagencia.isEmpty() && fconta.isEmpty() && ftipoConta == ptcNENHUM;
}

void TVUZoPIXRecParticipante::setcpf(const QString &v)
{
    // The check throws before the assignment is reached, which is what keeps the old CPF when,
    // say, a 10-character text is passed.
    PixChecarTamanhoCampo(v, QStringLiteral("CPF"), 11);
    fcpf = v;
}

void TVUZoPIXRecParticipante::setcnpj(const QString &v)
{
    PixChecarTamanhoCampo(v, QStringLiteral("CNPJ"), 14);
    fcnpj = v;
}

void TVUZoPIXRecParticipante::setcodMun(const QString &v)
{
    PixChecarTamanhoCampo(v, QStringLiteral("CodMun"), 7);
    fcodMun = v;
}

void TVUZoPIXRecParticipante::setispbParticipante(const QString &v)
{
    PixChecarTamanhoCampo(v, QStringLiteral("IspbParticipante"), 8);
    fispbParticipante = v;
}

void TVUZoPIXRecParticipante::DoWriteToJSon(TVUZoJSON &j) const
{
    // The false marks the field as optional. TVUZoPIXLocRecConsultaParametros passes true for
    // "inicio" and "fim", which must appear even when unset.
    addString(j, "cpf", fcpf, false);
    addString(j, "cnpj", fcnpj, false);
    addString(j, "nome", fnome, false);
    addString(j, "convenio", fconvenio, false);
    addString(j, "codMun", fcodMun, false);
    addString(j, "ispbParticipante", fispbParticipante, false);
    addString(j, "agencia", fagencia, false);
    addString(j, "conta", fconta, false);
    addString(j, "tipoConta", TipoContaParaTexto(ftipoConta), false);
}

void TVUZoPIXRecParticipante::DoReadFromJSon(const TVUZoJSON &j)
{
    // Assigns the fields instead of calling the setters: a CPF of the wrong length does not raise
    // an exception here, and a name of 200 characters is not cut to 140.
    fcpf = getString(j, "cpf");
    fcnpj = getString(j, "cnpj");
    fnome = getString(j, "nome");
    fconvenio = getString(j, "convenio");
    fcodMun = getString(j, "codMun");
    fispbParticipante = getString(j, "ispbParticipante");
    fagencia = getString(j, "agencia");
    fconta = getString(j, "conta");
    ftipoConta = TextoParaTipoConta(getString(j, "tipoConta"));
}

// ---- calendario

void TVUZoPIXCalendarioRecBase::Clear()
{
    fperiodicidade = perNENHUM;
    fdataInicial = fdataFinal = QDate();
    fdataExpiracaoSolicitacao = QDateTime();
}

bool TVUZoPIXCalendarioRecBase::IsEmpty() const
{
    // A default-constructed QDate or QDateTime is invalid, so validity doubles as the "was set"
    // test, and Clear returns to exactly that state.
    return fperiodicidade == perNENHUM && !fdataInicial.isValid() && !fdataFinal.isValid()
        && !fdataExpiracaoSolicitacao.isValid();
}

void TVUZoPIXCalendarioRecBase::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "periodicidade", PeriodicidadeParaTexto(fperiodicidade), false);
    addString(j, "dataInicial", PixData(fdataInicial), false);
    addString(j, "dataFinal", PixData(fdataFinal), false);
    // Unlike the two dates above, this value has a time of day. It goes out through the converter
    // without time zone, and DoReadFromJSon uses the matching reader; the two must be changed
    // together.
    addString(j, "dataExpiracaoSolicitacao", PixDataHoraSemFuso(fdataExpiracaoSolicitacao), false);
}

void TVUZoPIXCalendarioRecBase::DoReadFromJSon(const TVUZoJSON &j)
{
    fperiodicidade = TextoParaPeriodicidade(getString(j, "periodicidade"));
    // Only the date half of the parsed value is kept: 10 March 14:30 becomes 10 March.
    fdataInicial = getDateTime(j, "dataInicial").date();
    fdataFinal = getDateTime(j, "dataFinal").date();
    fdataExpiracaoSolicitacao = PixLerDataHoraSemFuso(getString(j, "dataExpiracaoSolicitacao"));
}

// ---- parts

void TVUZoPIXRecVinculo::Clear()
{
    fcontrato.clear();
    fobjeto.clear();
    fdevedor.Clear();
}

void TVUZoPIXRecVinculo::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "contrato", fcontrato, false);
    addString(j, "objeto", fobjeto, false);
    fdevedor.Escrever(j);
}

void TVUZoPIXRecVinculo::DoReadFromJSon(const TVUZoJSON &j)
{
    fcontrato = getString(j, "contrato");
    fobjeto = getString(j, "objeto");
    fdevedor.Ler(j);
}

void TVUZoPIXRecValor::DoWriteToJSon(TVUZoJSON &j) const
{
    // Zero stands for "not given". With valorRec at 0 and valorMinimoRecebedor at 25.00 only the
    // minimum is written, and an explicit zero amount cannot be sent.
    if (!fvalorRec.isZero())
        addAmount(j, "valorRec", fvalorRec);
    if (!fvalorMinimoRecebedor.isZero())
        addAmount(j, "valorMinimoRecebedor", fvalorMinimoRecebedor);
}

void TVUZoPIXRecValor::DoReadFromJSon(const TVUZoJSON &j)
{
    fvalorRec = getAmount(j, "valorRec");
    fvalorMinimoRecebedor = getAmount(j, "valorMinimoRecebedor");
}

void TVUZoPIXRecRejeicao::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "codigo", CodRejeicaoParaTexto(fcodigo), false);
    addString(j, "descricao", fdescricao, false);
}

void TVUZoPIXRecRejeicao::DoReadFromJSon(const TVUZoJSON &j)
{
    fcodigo = TextoParaCodRejeicao(getString(j, "codigo"));
    fdescricao = getString(j, "descricao");
}

void TVUZoPIXRecCancelamento::Clear()
{
    fcodigo = cclNENHUM;
    fdescricao.clear();
    fsolicitante = sttNENHUM;
}

void TVUZoPIXRecCancelamento::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "codigo", CodCancelamentoParaTexto(fcodigo), false);
    addString(j, "descricao", fdescricao, false);
    addString(j, "solicitante", SolicitanteParaTexto(fsolicitante), false);
}

void TVUZoPIXRecCancelamento::DoReadFromJSon(const TVUZoJSON &j)
{
    fcodigo = TextoParaCodCancelamento(getString(j, "codigo"));
    fdescricao = getString(j, "descricao");
    fsolicitante = TextoParaSolicitante(getString(j, "solicitante"));
}

void TVUZoPIXRecDadosQR::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "jornada", JornadaParaTexto(fjornada), false);
    addString(j, "pixCopiaECola", fpixCopiaECola, false);
}

void TVUZoPIXRecDadosQR::DoReadFromJSon(const TVUZoJSON &j)
{
    fjornada = TextoParaJornada(getString(j, "jornada"));
    fpixCopiaECola = getString(j, "pixCopiaECola");
}

void TVUZoPIXRecAtivacao::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "tipoJornada", JornadaParaTexto(ftipoJornada), false);
    fdadosJornada.Escrever(j);
}

void TVUZoPIXRecAtivacao::DoReadFromJSon(const TVUZoJSON &j)
{
    ftipoJornada = TextoParaJornada(getString(j, "tipoJornada"));
    fdadosJornada.Ler(j);
}

// ---- recorrência

void TVUZoPIXRecBase::AssignSchema(const TVUZoPIXSchema &s)
{
    // A source of another type makes the cast yield null, and this object stays unchanged without
    // an error. The qualified assignment copies only the members of TVUZoPIXRecBase and its own
    // base, so a derived class needs its own override to have further members copied, as
    // TVUZoPIXRecCompleta does.
    if (auto p = dynamic_cast<const TVUZoPIXRecBase *>(&s))
        TVUZoPIXRecBase::operator=(*p);
}

void TVUZoPIXRecBase::Clear()
{
    fidRec.clear();
    fstatus = strNENHUM;
    fpoliticaRetentativa = rttNENHUM;
    fvalor.Clear();
    fdadosQR.Clear();
    fvinculo.Clear();
    fpagador.Clear();
    frecebedor.Clear();
    fativacao.Clear();
    fcalendario.Clear();
    fencerramento.Clear();
    fatualizacao.Clear();
}

bool TVUZoPIXRecBase::IsEmpty() const
{
    // Must cover the same members as Clear. A part left out here would let a recurrence that holds
    // only that part pass as empty.
    return fidRec.isEmpty() && fstatus == strNENHUM && fpoliticaRetentativa == rttNENHUM && fvalor.Vazia()
        && fdadosQR.Vazia() && fvinculo.Vazia() && fpagador.Vazia() && frecebedor.Vazia() && fativacao.Vazia()
        && fcalendario.Vazia() && fencerramento.Vazia() && fatualizacao.Vazia();
}

void TVUZoPIXRecBase::setidRec(const QString &v)
{
    // Trimming comes first so that the check sees exactly the text that will be stored. A text of
    // blanks becomes empty, skips the check and clears the id.
    const QString t = PixTrim(v);
    // The flag is read at this moment, so it has to be set before the id for the check to apply;
    // an id stored earlier is not checked again here.
    if (!t.isEmpty() && fIsBacen) {
        // ChecarIdRec answers with the error text, empty when the id is accepted. Throwing at this
        // point leaves the previous fidRec in place.
        const QString erro = ChecarIdRec(t);
        if (!erro.isEmpty())
            throw EVUZoPixException(erro);
    }
    fidRec = t;
}

void TVUZoPIXRecBase::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "idRec", fidRec, false);
    addString(j, "status", StatusRecorrenciaParaTexto(fstatus), false);
    addString(j, "politicaRetentativa", RetentativaParaTexto(fpoliticaRetentativa), false);
    fvalor.Escrever(j);
    fdadosQR.Escrever(j);
    fvinculo.Escrever(j);
    fpagador.Escrever(j);
    frecebedor.Escrever(j);
    fativacao.Escrever(j);
    fcalendario.Escrever(j);
    fencerramento.Escrever(j);
    fatualizacao.Escrever(j);
}

void TVUZoPIXRecBase::DoReadFromJSon(const TVUZoJSON &j)
{
    // Stored without PixTrim or ChecarIdRec, so an id that setidRec would refuse can still come in
    // from JSON.
    fidRec = getString(j, "idRec");
    fstatus = TextoParaStatusRecorrencia(getString(j, "status"));
    fpoliticaRetentativa = TextoParaRetentativa(getString(j, "politicaRetentativa"));
    fvalor.Ler(j);
    fdadosQR.Ler(j);
    fvinculo.Ler(j);
    fpagador.Ler(j);
    frecebedor.Ler(j);
    fativacao.Ler(j);
    fcalendario.Ler(j);
    fencerramento.Ler(j);
    fatualizacao.Ler(j);
}

// These members are defined here because the header only forward-declares the solicitation type,
// while creating, copying and destroying the part that holds it needs the complete type. Moving
// them inline would break units that include only the header.
TVUZoPIXRecCompleta::TVUZoPIXRecCompleta(const QString &ObjectName) : TVUZoPIXRecBase(ObjectName) {}
TVUZoPIXRecCompleta::TVUZoPIXRecCompleta(const TVUZoPIXRecCompleta &o) = default;
TVUZoPIXRecCompleta &TVUZoPIXRecCompleta::operator=(const TVUZoPIXRecCompleta &o) = default;
TVUZoPIXRecCompleta::~TVUZoPIXRecCompleta() = default;

TVUZoPIXSolicitacaoRecCompleta &TVUZoPIXRecCompleta::solicitacao() { return fsolicitacao(); }

void TVUZoPIXRecCompleta::AssignSchema(const TVUZoPIXSchema &s)
{
    // Accepts TVUZoPIXRecCompleta and classes derived from it, such as TVUZoPIXRecGerada. A plain
    // TVUZoPIXRecBase source is ignored altogether, not copied in part.
    if (auto p = dynamic_cast<const TVUZoPIXRecCompleta *>(&s))
        *this = *p;
}

void TVUZoPIXRecCompleta::Clear()
{
    TVUZoPIXRecBase::Clear();
    floc.Clear();
    fsolicitacao.Clear();
}

bool TVUZoPIXRecCompleta::IsEmpty() const
{
    return TVUZoPIXRecBase::IsEmpty() && floc.Vazia() && fsolicitacao.Vazia();
}

void TVUZoPIXRecCompleta::DoWriteToJSon(TVUZoJSON &j) const
{
    TVUZoPIXRecBase::DoWriteToJSon(j);
    floc.Escrever(j);
    fsolicitacao.Escrever(j);
}

void TVUZoPIXRecCompleta::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXRecBase::DoReadFromJSon(j);
    // LerSeExistir differs from the Ler used for the base parts in that it does not create the
    // part, so reading into a fresh object leaves these two keys aside.
    floc.LerSeExistir(j);
    fsolicitacao.LerSeExistir(j);
}

void TVUZoPIXRecSolicitadaBase::Clear()
{
    TVUZoPIXRecBase::Clear();
    floc = 0;
}

void TVUZoPIXRecSolicitadaBase::DoWriteToJSon(TVUZoJSON &j) const
{
    TVUZoPIXRecBase::DoWriteToJSon(j);
    // Here "loc" is a plain number, whereas TVUZoPIXRecCompleta writes a nested location under the
    // same key.
    addInt(j, "loc", floc, false);
}

void TVUZoPIXRecSolicitadaBase::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXRecBase::DoReadFromJSon(j);
    floc = getInt(j, "loc");
}

// ---- consultas

void TVUZoPIXRecConsultaParametros::Clear()
{
    finicio = ffim = QDateTime();
    flocationPresente = false;
    fcpf.clear();
    fcnpj.clear();
    frecebedor.Clear();
    fpaginacao.Clear();
}

bool TVUZoPIXRecConsultaParametros::IsEmpty() const
{
    return !finicio.isValid() && !ffim.isValid() && !flocationPresente && fcpf.isEmpty() && fcnpj.isEmpty()
        && frecebedor.Vazia() && fpaginacao.Vazia();
}

void TVUZoPIXRecConsultaParametros::setcpf(const QString &v)
{
    PixChecarTamanhoCampo(v, QStringLiteral("CPF"), 11);
    fcpf = v;
}

void TVUZoPIXRecConsultaParametros::setcnpj(const QString &v)
{
    PixChecarTamanhoCampo(v, QStringLiteral("CNPJ"), 14);
    fcnpj = v;
}

void TVUZoPIXRecConsultaParametros::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "inicio", PixDataHoraSemFuso(finicio), false);
    addString(j, "fim", PixDataHoraSemFuso(ffim), false);
    // Only true is written. False cannot be told from "not set" and simply leaves the key out,
    // unlike "idRecPresente" in the location query below.
    if (flocationPresente)
        addBool(j, "locationPresente", true);
    addString(j, "cpf", fcpf, false);
    addString(j, "cnpj", fcnpj, false);
    frecebedor.Escrever(j);
    fpaginacao.Escrever(j);
}

void TVUZoPIXRecConsultaParametros::DoReadFromJSon(const TVUZoJSON &j)
{
    finicio = PixLerDataHoraSemFuso(getString(j, "inicio"));
    ffim = PixLerDataHoraSemFuso(getString(j, "fim"));
    flocationPresente = getBool(j, "locationPresente");
    fcpf = getString(j, "cpf");
    fcnpj = getString(j, "cnpj");
    frecebedor.Ler(j);
    fpaginacao.Ler(j);
}

void TVUZoPIXLocRecConsultaParametros::Clear()
{
    finicio = ffim = QDateTime();
    fidRecPresente = false;
    frecebedor.Clear();
    fpaginacao.Clear();
}

bool TVUZoPIXLocRecConsultaParametros::IsEmpty() const
{
    return !finicio.isValid() && !ffim.isValid() && !fidRecPresente && frecebedor.Vazia() && fpaginacao.Vazia();
}

void TVUZoPIXLocRecConsultaParametros::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "inicio", PixDataHoraSemFusoOuZero(finicio), true);
    addString(j, "fim", PixDataHoraSemFusoOuZero(ffim), true);
    addBool(j, "idRecPresente", fidRecPresente);
    // Goes through the getter, which creates a missing part, and calls the part's own WriteToJSon
    // instead of Escrever. Writing can therefore create both parts even though this method is
    // const.
    frecebedor().WriteToJSon(j);
    fpaginacao().WriteToJSon(j);
}

void TVUZoPIXLocRecConsultaParametros::DoReadFromJSon(const TVUZoJSON &j)
{
    finicio = PixLerDataHoraSemFuso(getString(j, "inicio"));
    ffim = PixLerDataHoraSemFuso(getString(j, "fim"));
    fidRecPresente = getBool(j, "idRecPresente");
    frecebedor.Ler(j);
    fpaginacao.Ler(j);
}
