/*
 * Implements the due-date charge: its calendar, its amount rules and the requested, revised,
 * generated and complete forms, converted to and from JSON and, for the requested and revised
 * forms, loaded from INI text. Derived forms call their base first and then handle their own
 * fields, so the base members are in place before the additions. LerCamposIni reads the keys that
 * the two INI sections have in common, and each LoadFromIni adds what is particular to its form.
 * INI values go through setters, while JSON values mostly go straight into the fields.
 */
#include "pix/VUZoPIXSchemasCobV.h"

#include "pix/VUZoPIXUtil.h"

using namespace pixjson;

namespace {

// Raises the message returned by a Checar function; empty text means the value passed.
void checar(const QString &erro)
{
    if (!erro.isEmpty())
        throw EVUZoPixException(erro);
}

// A date-time of the INI input: ISO as the API writes it, or the Brazilian
// "dd/MM/yyyy HH:mm:ss" (time optional). An empty value is no date; anything
// else is refused rather than read as some other date.
QDateTime dataHoraIni(const pdv::ini::IniFile &ini, const QString &sec, const QString &key)
{
    // Surrounding spaces are dropped first, so a value made of spaces counts as no date.
    const QString t = ini.value(sec, key).trimmed();
    if (t.isEmpty())
        return QDateTime();
    // The fifth character tells the formats apart: in "2024-03-15" it is a hyphen, in "15/03/2024"
    // it is the digit 3. The size test must come first, because at(4) may not be called on a
    // shorter text.
    if (t.size() >= 10 && t.at(4) == u'-')
        return PixLerDataHora(t);
    // fromString needs the whole text to match, so each format covers one shape. "15/03/2024
    // 10:30" fails the first and matches the second, and "15/03/2024" reaches the third and gets
    // midnight. "31/02/2024" matches none and ends in the exception.
    for (const char *formato : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy"}) {
        const QDateTime v = QDateTime::fromString(t, QString::fromLatin1(formato));
        if (v.isValid())
            return v;
    }
    // Both values are filled in by a single arg call, so a "%1" or "%2" inside the typed text is
    // not taken as a placeholder.
    throw EVUZoPixException(QStringLiteral("Data inválida em %1: %2").arg(key, t));
}

} // namespace

// ---- calendario

void TVUZoPIXCalendarioCobVBase::Clear()
{
    fcriacao = QDateTime();
    fdataDeVencimento = QDate();
    fvalidadeAposVencimento = 0;
}

bool TVUZoPIXCalendarioCobVBase::IsEmpty() const
{
    // A validity of 0 counts as unset here, although it is written once the calendar has some
    // other content.
    return !fcriacao.isValid() && !fdataDeVencimento.isValid() && fvalidadeAposVencimento == 0;
}

void TVUZoPIXCalendarioCobVBase::setcriacao(const QDateTime &v)
{
    fcriacao = v;
    // The time is cut to midnight on a valid value: 14:20 on the 15th becomes 00:00 on the 15th.
    // An invalid one stays invalid and still means "no date".
    if (fcriacao.isValid())
        fcriacao.setTime(QTime(0, 0));
}

void TVUZoPIXCalendarioCobVBase::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "criacao", PixDataHoraComFuso(fcriacao), false);
    addString(j, "dataDeVencimento", PixData(fdataDeVencimento), false);
    // Zero is a real value and is sent, which is why the last argument forces it out. A negative
    // number leaves the member out: 0 gives "validadeAposVencimento": 0, and -1 gives nothing.
    if (fvalidadeAposVencimento >= 0)
        addInt(j, "validadeAposVencimento", fvalidadeAposVencimento, true);
}

void TVUZoPIXCalendarioCobVBase::DoReadFromJSon(const TVUZoJSON &j)
{
    // Assigned without the setter, so the time of day received is kept.
    fcriacao = getDateTime(j, "criacao");
    fdataDeVencimento = getDateTime(j, "dataDeVencimento").date();
    fvalidadeAposVencimento = getInt32(j, "validadeAposVencimento");
}

// ---- descontos

void TVUZoPIXDescontoDataFixa::AssignSchema(const TVUZoPIXSchema &s)
{
    // A schema of another type is ignored and this discount stays as it was.
    if (auto p = dynamic_cast<const TVUZoPIXDescontoDataFixa *>(&s))
        *this = *p;
}

void TVUZoPIXDescontoDataFixa::Clear()
{
    fdata = QDate();
    fvalorPerc = Currency();
}

void TVUZoPIXDescontoDataFixa::DoWriteToJSon(TVUZoJSON &j) const
{
    // The date member is written even when its text is empty, unlike the optional texts of the
    // other records.
    addString(j, "data", PixData(fdata), true);
    addAmount(j, "valorPerc", fvalorPerc);
}

void TVUZoPIXDescontoDataFixa::DoReadFromJSon(const TVUZoJSON &j)
{
    fdata = getDateTime(j, "data").date();
    fvalorPerc = getAmount(j, "valorPerc");
}

int TVUZoPIXDescontosDataFixa::Add(std::unique_ptr<TVUZoPIXDescontoDataFixa> item)
{
    // Tested before the base adds, so a refused item leaves the list unchanged. With two items a
    // third is accepted and Count becomes 3; the next call throws, and the item passed in is
    // destroyed because this function owns it.
    if (Count() >= 3)
        throw EVUZoPixException(QStringLiteral("Limite de descontoDataFixa atingido (3)"));
    return TVUZoPIXSchemaArrayOf::Add(std::move(item));
}

bool TVUZoPIXDescontosDataFixa::TemDescontoPreenchido() const
{
    // Stops at the first item that has both a date and a value; items with just one of them do not
    // count.
    for (int i = 0; i < Count(); ++i)
        if (!(*this)[i].IsEmpty())
            return true;
    return false;
}

void TVUZoPIXDesconto::Clear()
{
    fmodalidade = pdmNenhum;
    fvalorPerc = Currency();
    fdescontosDataFixa.Clear();
}

bool TVUZoPIXDesconto::IsEmpty() const
{
    return fvalorPerc.isZero() && fmodalidade == pdmNenhum && fdescontosDataFixa.IsEmpty();
}

void TVUZoPIXDesconto::DoWriteToJSon(TVUZoJSON &j) const
{
    // Without a modality nothing is written, even when a value or dated discounts are present.
    if (fmodalidade == pdmNenhum)
        return;
    addInt(j, "modalidade", int(fmodalidade), true);
    // The order of the enum decides the shape. Ordinals 1 and 2 (fixed value, percentage) use the
    // list of dated discounts, and 3 to 6 (per day) use a single "valorPerc". New modalities must
    // respect this split.
    if (int(fmodalidade) >= pdmValorDiaCorrido)
        addAmount(j, "valorPerc", fvalorPerc);
    else if (fdescontosDataFixa.TemDescontoPreenchido())
        fdescontosDataFixa.WriteToJSon(j);
}

void TVUZoPIXDesconto::DoReadFromJSon(const TVUZoJSON &j)
{
    fmodalidade = TVUZoPIXDescontoModalidade(getInt32(j, "modalidade"));
    // The same split as in writing: above pdmPercentual, which is 2, means 3 or more. An unknown
    // ordinal such as 9 is kept and takes the single-value branch.
    if (int(fmodalidade) > pdmPercentual)
        fvalorPerc = getAmount(j, "valorPerc");
    else
        fdescontosDataFixa.ReadFromJSon(j);
}

// ---- valor

void TVUZoPIXCobVValor::Clear()
{
    foriginal = Currency();
    fabatimento.Clear();
    fdesconto.Clear();
    fjuros.Clear();
    fmulta.Clear();
}

bool TVUZoPIXCobVValor::IsEmpty() const
{
    // Filled as soon as the original amount or one of the four rules is filled.
    return foriginal.isZero() && fabatimento.IsEmpty() && fdesconto.IsEmpty() && fjuros.IsEmpty()
        && fmulta.IsEmpty();
}

void TVUZoPIXCobVValor::DoWriteToJSon(TVUZoJSON &j) const
{
    addAmount(j, "original", foriginal);
    // Each rule writes itself under its own member name. Rebate and fine are of the same class and
    // differ by the name given to them in the header.
    fabatimento.WriteToJSon(j);
    fdesconto.WriteToJSon(j);
    fjuros.WriteToJSon(j);
    fmulta.WriteToJSon(j);
}

void TVUZoPIXCobVValor::DoReadFromJSon(const TVUZoJSON &j)
{
    foriginal = getAmount(j, "original");
    fabatimento.ReadFromJSon(j);
    fdesconto.ReadFromJSon(j);
    fjuros.ReadFromJSon(j);
    fmulta.ReadFromJSon(j);
}

// ---- cobv solicitada / revisada

void TVUZoPIXCobVSolicitada::Clear()
{
    TVUZoPIXCobBaseCopiaCola::Clear();
    fcalendario.Clear();
    fdevedor.Clear();
    floc.Clear();
    fvalor.Clear();
}

bool TVUZoPIXCobVSolicitada::IsEmpty() const
{
    return TVUZoPIXCobBaseCopiaCola::IsEmpty() && fcalendario.IsEmpty() && fdevedor.IsEmpty() && floc.IsEmpty()
        && fvalor.IsEmpty();
}

void TVUZoPIXCobVSolicitada::DoWriteToJSon(TVUZoJSON &j) const
{
    // The base writes its own members, among them the key and the message, into the same JSON
    // object.
    TVUZoPIXCobBaseCopiaCola::DoWriteToJSon(j);
    fcalendario.WriteToJSon(j);
    fdevedor.WriteToJSon(j);
    floc.WriteToJSon(j);
    fvalor.WriteToJSon(j);
}

void TVUZoPIXCobVSolicitada::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXCobBaseCopiaCola::DoReadFromJSon(j);
    fcalendario.ReadFromJSon(j);
    fdevedor.ReadFromJSon(j);
    floc.ReadFromJSon(j);
    fvalor.ReadFromJSon(j);
}

// Reads the keys shared by both sections; the caller chooses the section. The setters run whether
// or not a key is present, so loading replaces earlier values. Fields are set one after another:
// if a date is refused, the exception leaves those before it already changed.
void TVUZoPIXCobVSolicitada::LerCamposIni(const pdv::ini::IniFile &ini, const QString &sec)
{
    // Through the setters: the key is checked, the message cut. A revision
    // usually carries no key, and no key is no key rather than a bad one.
    const QString chave = ini.value(sec, QStringLiteral("chave"));
    if (chave.isEmpty())
        fchave.clear();
    else
        setchave(chave);
    setsolicitacaoPagador(ini.value(sec, QStringLiteral("solicitacaoPagador")));

    // The date has to come before the bias. setcriacao replaces the whole date-time, so in the
    // opposite order the offset just applied would be lost.
    fcalendario.setcriacao(dataHoraIni(ini, sec, QStringLiteral("criacao")));
    fcalendario.setcriacao_Bias(pixini::getInt(ini, sec, QStringLiteral("criacaoBias"), 0));
    fcalendario.setdataDeVencimento(dataHoraIni(ini, sec, QStringLiteral("dataDeVencimento")).date());
    fcalendario.setvalidadeAposVencimento(pixini::getInt(ini, sec, QStringLiteral("validadeAposVencimento"), 0));

    fvalor.setoriginal(pixini::getAmount(ini, sec, QStringLiteral("valorOriginal"), Currency()));
    // The count passed is one more than the last ordinal: pvmPercentual is 2, so 3 covers 0 to 2.
    // By the same rule interest passes 9 and discount 7. Adding a modality at the end of an enum
    // means changing the constant used here.
    fvalor.multa().setmodalidade(TVUZoPIXValoresModalidade(
        pixini::getOrdinal(ini, sec, QStringLiteral("multaModalidade"), pvmPercentual + 1, pvmNenhum)));
    fvalor.multa().setvalorPerc(pixini::getAmount(ini, sec, QStringLiteral("multaValorPercentual"), Currency()));
    fvalor.juros().setmodalidade(TVUZoPIXJurosModalidade(
        pixini::getOrdinal(ini, sec, QStringLiteral("jurosModalidade"), pjmPercentualAnoDiasUteis + 1, pjmNenhum)));
    fvalor.juros().setvalorPerc(pixini::getAmount(ini, sec, QStringLiteral("jurosValorPercentual"), Currency()));
    fvalor.abatimento().setmodalidade(TVUZoPIXValoresModalidade(
        pixini::getOrdinal(ini, sec, QStringLiteral("abatimentoModalidade"), pvmPercentual + 1, pvmNenhum)));
    fvalor.abatimento().setvalorPerc(
        pixini::getAmount(ini, sec, QStringLiteral("abatimentoValorPercentual"), Currency()));
    fvalor.desconto().setmodalidade(TVUZoPIXDescontoModalidade(pixini::getOrdinal(
        ini, sec, QStringLiteral("descontoModalidade"), pdmPercentualDiaUtil + 1, pdmNenhum)));
    fvalor.desconto().setvalorPerc(
        pixini::getAmount(ini, sec, QStringLiteral("descontoValorPercentual"), Currency()));
    fdevedor.setcpf(ini.value(sec, QStringLiteral("devedorCPF")));
    fdevedor.setcnpj(ini.value(sec, QStringLiteral("devedorCNPJ")));
    fdevedor.setnome(ini.value(sec, QStringLiteral("devedorNome")));
}

bool TVUZoPIXCobVSolicitada::LoadFromIni(const QString &aIni)
{
    const QString sec = QStringLiteral("CobVSolicitada");
    const pdv::ini::IniFile ini = pixini::carregar(aIni);
    // Shared fields first, then the e-mail and address of the debtor, which this section alone
    // reads.
    LerCamposIni(ini, sec);
    fdevedor.setemail(ini.value(sec, QStringLiteral("devedorEmail")));
    fdevedor.setlogradouro(ini.value(sec, QStringLiteral("devedorLogradouro")));
    fdevedor.setcidade(ini.value(sec, QStringLiteral("devedorCidade")));
    fdevedor.setuf(ini.value(sec, QStringLiteral("devedorUF")));
    fdevedor.setcep(ini.value(sec, QStringLiteral("devedorCEP")));
    LerInfoAdicionaisIni(ini);
    // The result does not tell success from failure; a date that cannot be read is reported by an
    // exception.
    return false;
}

void TVUZoPIXCobVRevisada::Clear()
{
    TVUZoPIXCobVSolicitada::Clear();
    fstatus = stcNENHUM;
}

bool TVUZoPIXCobVRevisada::IsEmpty() const
{
    // A revision that changes nothing but the status still counts as filled.
    return TVUZoPIXCobVSolicitada::IsEmpty() && fstatus == stcNENHUM;
}

void TVUZoPIXCobVRevisada::DoWriteToJSon(TVUZoJSON &j) const
{
    TVUZoPIXCobVSolicitada::DoWriteToJSon(j);
    // Left out when there is no status, so a revision can be sent without touching it.
    addString(j, "status", StatusCobrancaParaTexto(fstatus), false);
}

void TVUZoPIXCobVRevisada::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXCobVSolicitada::DoReadFromJSon(j);
    fstatus = TextoParaStatusCobranca(getString(j, "status"));
}

bool TVUZoPIXCobVRevisada::LoadFromIni(const QString &aIni)
{
    const QString sec = QStringLiteral("CobVRevisada");
    const pdv::ini::IniFile ini = pixini::carregar(aIni);
    LerCamposIni(ini, sec);
    // The count is again the last status plus one, and stcNENHUM is the fallback.
    fstatus = TVUZoPIXStatusCobranca(
        pixini::getOrdinal(ini, sec, QStringLiteral("status"), stcREMOVIDA_PELO_PSP + 1, stcNENHUM));
    LerInfoAdicionaisIni(ini);
    return false;
}

// ---- cobv gerada / completa

void TVUZoPIXCobVGerada::Clear()
{
    TVUZoPIXCobBaseCopiaCola::Clear();
    fcalendario.Clear();
    fdevedor.Clear();
    frecebedor.Clear();
    floc.Clear();
    fvalor.Clear();
    ftxId.clear();
    frevisao = 0;
    fstatus = stcNENHUM;
}

bool TVUZoPIXCobVGerada::IsEmpty() const
{
    // Besides the nested records, the identifier, revision and status each make the charge count
    // as filled; revision 0 is the unset value.
    return TVUZoPIXCobBaseCopiaCola::IsEmpty() && fcalendario.IsEmpty() && fdevedor.IsEmpty()
        && frecebedor.IsEmpty() && floc.IsEmpty() && fvalor.IsEmpty() && ftxId.isEmpty() && frevisao == 0
        && fstatus == stcNENHUM;
}

void TVUZoPIXCobVGerada::settxId(const QString &v)
{
    const QString t = PixTrim(v);
    // Empty text passes unchecked, so the identifier can be erased. Otherwise 26 to 35 characters
    // are required after trimming, and a failure throws before ftxId changes.
    if (!t.isEmpty() && fIsBacen)
        checar(ChecarTxId(t, 35, 26));
    ftxId = t;
}

void TVUZoPIXCobVGerada::DoWriteToJSon(TVUZoJSON &j) const
{
    TVUZoPIXCobBaseCopiaCola::DoWriteToJSon(j);
    fcalendario.WriteToJSon(j);
    fdevedor.WriteToJSon(j);
    frecebedor.WriteToJSon(j);
    floc.WriteToJSon(j);
    fvalor.WriteToJSon(j);
    // These three are forced out with true, so revision 0 appears as a number instead of being
    // left out.
    addString(j, "txid", ftxId, true);
    addInt(j, "revisao", frevisao, true);
    addString(j, "status", StatusCobrancaParaTexto(fstatus), true);
}

void TVUZoPIXCobVGerada::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXCobBaseCopiaCola::DoReadFromJSon(j);
    fcalendario.ReadFromJSon(j);
    fdevedor.ReadFromJSon(j);
    frecebedor.ReadFromJSon(j);
    floc.ReadFromJSon(j);
    fvalor.ReadFromJSon(j);
    ftxId = getString(j, "txid");
    // Stored as received; the lower limit of 0 belongs to setrevisao.
    frevisao = getInt32(j, "revisao");
    fstatus = TextoParaStatusCobranca(getString(j, "status"));
}

void TVUZoPIXCobVCompleta::AssignSchema(const TVUZoPIXSchema &s)
{
    // Accepts just a complete charge. A generated one, though it is the base class, fails the cast
    // and changes nothing.
    if (auto p = dynamic_cast<const TVUZoPIXCobVCompleta *>(&s))
        *this = *p;
}

void TVUZoPIXCobVCompleta::Clear()
{
    TVUZoPIXCobVGerada::Clear();
    fpix.Clear();
}

bool TVUZoPIXCobVCompleta::IsEmpty() const
{
    // The payments are part of the test, so a charge holding nothing but a filled list is not
    // empty.
    return TVUZoPIXCobVGerada::IsEmpty() && fpix.IsEmpty();
}

void TVUZoPIXCobVCompleta::DoWriteToJSon(TVUZoJSON &j) const
{
    TVUZoPIXCobVGerada::DoWriteToJSon(j);
    fpix.WriteToJSon(j);
}

void TVUZoPIXCobVCompleta::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXCobVGerada::DoReadFromJSon(j);
    // Read after the base, from the same JSON object, which mirrors the order of writing.
    fpix.ReadFromJSon(j);
}
