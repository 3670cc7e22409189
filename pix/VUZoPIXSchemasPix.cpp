/*
 * Implements received payments, their refunds, the withdrawal and change records and the parts of
 * an amount, with JSON in both directions. Setters that check their input do so before storing it,
 * so an exception leaves the old value in place; most read methods assign the fields directly and
 * skip those checks. Absence is marked by a value in the field itself: -1 for a withdrawal amount
 * or provider, zero for other amounts, an invalid QDateTime for times. Containers pass Clear,
 * IsEmpty, reading and writing on to their parts.
 */
#include "pix/VUZoPIXSchemasPix.h"

#include "pix/VUZoPIXUtil.h"

using namespace pixjson;

// Gives a printable time in both cases, so members that must be present never carry an empty time.
// An invalid value becomes 30/12/1899 00:00 with UTC given explicitly, so the result does not
// shift with the machine's time zone.
QString PixDataHoraOuZero(const QDateTime &value)
{
    if (value.isValid())
        return PixDataHoraComFuso(value);
    return PixDataHoraComFuso(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC));
}

namespace {

// Changes target only when the member holds text. A missing or empty member leaves the former time
// in place, so reading does not by itself reset it.
void lerDataHora(const TVUZoJSON &j, const char *name, QDateTime &target)
{
    const QString text = getString(j, name);
    if (!text.isEmpty())
        target = PixLerDataHora(text);
}

// Turns the result of the Checar functions, where an empty text means "no error", into an
// exception carrying their message.
void checar(const QString &erro)
{
    if (!erro.isEmpty())
        throw EVUZoPixException(erro);
}

} // namespace

// ---- TVUZoPIXSaqueTroco

TVUZoPIXSaqueTroco::TVUZoPIXSaqueTroco(const QString &ObjectName, const QString &prestadorStr)
    : TVUZoPIXSchema(ObjectName), fprestadorStr(prestadorStr)
{
}

TVUZoPIXSaqueTroco &TVUZoPIXSaqueTroco::operator=(const TVUZoPIXSaqueTroco &o)
{
    // fprestadorStr is left out on purpose of the copied fields: it belongs to the owner, not to
    // the data. Assigning a charge's record to the saque of a received payment must keep
    // "prestadorDeServicoDeSaque" as the name used there. A new data field has to be added to this
    // list by hand.
    TVUZoPIXSchema::operator=(o);
    fvalor = o.fvalor;
    fmodalidadeAlteracao = o.fmodalidadeAlteracao;
    fmodalidadeAgente = o.fmodalidadeAgente;
    fprestadorDoServicoDeSaque = o.fprestadorDoServicoDeSaque;
    return *this;
}

void TVUZoPIXSaqueTroco::Clear()
{
    // -1 and not zero, because zero is a valid amount here and is written.
    fvalor = Currency::fromInt(-1);
    fmodalidadeAlteracao = false;
    fmodalidadeAgente = maNENHUM;
    fprestadorDoServicoDeSaque = -1;
}

void TVUZoPIXSaqueTroco::setprestadorDoServicoDeSaque(int v)
{
    // Runs before the assignment, so a refused number leaves the former provider in place. As
    // ChecarISPB sees every value passed in, Clear assigns its -1 straight to the field.
    checar(ChecarISPB(v));
    fprestadorDoServicoDeSaque = v;
}

void TVUZoPIXSaqueTroco::DoWriteToJSon(TVUZoJSON &j) const
{
    // Currency() is zero, so an amount of 0.00 is written and just the negative "absent" mark is
    // held back.
    if (fvalor >= Currency())
        addAmount(j, "valor", fvalor);
    // The flag travels as a number, 1 or 0, and reading takes nothing but 1 as true.
    addInt(j, "modalidadeAlteracao", fmodalidadeAlteracao ? 1 : 0, true);
    addString(j, "modalidadeAgente", ModalidadeAgenteParaTexto(fmodalidadeAgente), false);
    // The provider goes out as eight digits padded with zeros: 1234 becomes "00001234" and 0
    // becomes "00000000". Only a negative number counts as absent.
    if (fprestadorDoServicoDeSaque >= 0)
        addString(j, fprestadorStr.toUtf8().constData(),
                  QStringLiteral("%1").arg(fprestadorDoServicoDeSaque, 8, 10, QLatin1Char('0')), true);
}

void TVUZoPIXSaqueTroco::setvalor(Currency v)
{
    // Below zero means "no value" inside the record; an amount given as
    // negative must not silently vanish from the body.
    if (v < Currency())
        throw EVUZoPixException(QStringLiteral("Valor negativo em %1: %2").arg(fpObjectName, ValorPixComoTexto(v)));
    fvalor = v;
}

void TVUZoPIXSaqueTroco::DoReadFromJSon(const TVUZoJSON &j)
{
    // An absent value stays absent; it is not an amount of 0.
    if (member(j, "valor"))
        setvalor(getAmount(j, "valor"));
    fmodalidadeAlteracao = getInt(j, "modalidadeAlteracao") == 1;
    fmodalidadeAgente = TextoParaModalidadeAgente(getString(j, "modalidadeAgente"));
    bool ok = false;
    // toInt works in base 10, so the padding is dropped: "00001234" gives 1234. Text that is empty
    // or not a number sets ok to false, and the field falls back to -1.
    const int p = getString(j, fprestadorStr.toUtf8().constData()).trimmed().toInt(&ok);
    fprestadorDoServicoDeSaque = ok ? p : -1;
}

// ---- TVUZoPIXComponentesValor

TVUZoPIXComponentesValor::TVUZoPIXComponentesValor(const QString &ObjectName) : TVUZoPIXSchema(ObjectName) {}

// The parts do not all return to zero: saque and troco go back to -1 amounts, the others to zero.
void TVUZoPIXComponentesValor::Clear()
{
    foriginal.Clear();
    fsaque.Clear();
    ftroco.Clear();
    fjuros.Clear();
    fmulta.Clear();
    fabatimento.Clear();
    fdesconto.Clear();
}

bool TVUZoPIXComponentesValor::IsEmpty() const
{
    return foriginal.IsEmpty() && fsaque.IsEmpty() && ftroco.IsEmpty() && fjuros.IsEmpty()
        && fmulta.IsEmpty() && fabatimento.IsEmpty() && fdesconto.IsEmpty();
}

void TVUZoPIXComponentesValor::DoWriteToJSon(TVUZoJSON &j) const
{
    // Each part is given the same JSON object and uses the name it got in the header, so the seven
    // calls need no names here.
    foriginal.WriteToJSon(j);
    fsaque.WriteToJSon(j);
    ftroco.WriteToJSon(j);
    fjuros.WriteToJSon(j);
    fmulta.WriteToJSon(j);
    fabatimento.WriteToJSon(j);
    fdesconto.WriteToJSon(j);
}

void TVUZoPIXComponentesValor::DoReadFromJSon(const TVUZoJSON &j)
{
    // Some providers send "original" as a bare amount instead of an object.
    if (isObject(j, "original"))
        foriginal.ReadFromJSon(j);
    else
        foriginal.setvalor(getAmount(j, "original"));
    fsaque.ReadFromJSon(j);
    ftroco.ReadFromJSon(j);
    fjuros.ReadFromJSon(j);
    fmulta.ReadFromJSon(j);
    fabatimento.ReadFromJSon(j);
    fdesconto.ReadFromJSon(j);
}

// ---- TVUZoPIXHorario

void TVUZoPIXHorario::DoWriteToJSon(TVUZoJSON &j) const
{
    // Both times are written even if one is unset. With only solicitacao known, liquidacao goes
    // out as the 1899 zero time.
    addString(j, "solicitacao", PixDataHoraOuZero(fsolicitacao), true);
    addString(j, "liquidacao", PixDataHoraOuZero(fliquidacao), true);
}

void TVUZoPIXHorario::DoReadFromJSon(const TVUZoJSON &j)
{
    lerDataHora(j, "solicitacao", fsolicitacao);
    lerDataHora(j, "liquidacao", fliquidacao);
}

// ---- TVUZoPIXDevolucaoSolicitada

void TVUZoPIXDevolucaoSolicitada::Clear()
{
    fdescricao.clear();
    fnatureza = ndNENHUMA;
    fvalor = Currency();
}

bool TVUZoPIXDevolucaoSolicitada::IsEmpty() const
{
    // All three fields must be at their defaults; an amount alone makes the request non-empty.
    return fdescricao.isEmpty() && fnatureza == ndNENHUMA && fvalor.isZero();
}

bool TVUZoPIXDevolucaoSolicitada::LoadFromIni(const QString &aIniStr)
{
    const QString sec = QStringLiteral("DevolucaoSolicitada");
    const pdv::ini::IniFile ini = pixini::carregar(aIniStr);
    fdescricao = ini.value(sec, QStringLiteral("descricao"));
    // The ordinal is limited by ndRETIRADA + 1, one past the last accepted value, with ndNENHUMA
    // as the default. A value added to the enumeration after ndRETIRADA needs this limit raised.
    fnatureza = TVUZoPIXNaturezaDevolucao(
        pixini::getOrdinal(ini, sec, QStringLiteral("naturezaDevolucao"), ndRETIRADA + 1, ndNENHUMA));
    fvalor = pixini::getAmount(ini, sec, QStringLiteral("valor"), Currency());
    return false;
}

void TVUZoPIXDevolucaoSolicitada::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "descricao", fdescricao, false);
    addString(j, "natureza", NaturezaDevolucaoParaTexto(fnatureza), false);
    // Zero means "no amount given" for a refund, so the member is left out. TVUZoPIX writes its
    // amount even when it is zero.
    if (!fvalor.isZero())
        addAmount(j, "valor", fvalor);
}

void TVUZoPIXDevolucaoSolicitada::DoReadFromJSon(const TVUZoJSON &j)
{
    fdescricao = getString(j, "descricao");
    fnatureza = TextoParaNaturezaDevolucao(getString(j, "natureza"));
    fvalor = getAmount(j, "valor");
}

// ---- TVUZoPIXDevolucao

void TVUZoPIXDevolucao::AssignSchema(const TVUZoPIXSchema &s)
{
    // A schema of another type gives a null pointer and is ignored, leaving this refund unchanged.
    if (auto p = dynamic_cast<const TVUZoPIXDevolucao *>(&s))
        Assign(*p);
}

void TVUZoPIXDevolucao::Clear()
{
    // The base class resets description, nature and amount; without this call a reused refund
    // would keep them from its former contents.
    TVUZoPIXDevolucaoSolicitada::Clear();
    fid.clear();
    fmotivo.clear();
    frtrId.clear();
    fstatus = stdNENHUM;
    fhorario.Clear();
}

bool TVUZoPIXDevolucao::IsEmpty() const
{
    return TVUZoPIXDevolucaoSolicitada::IsEmpty() && fid.isEmpty() && fmotivo.isEmpty()
        && frtrId.isEmpty() && fstatus == stdNENHUM && fhorario.IsEmpty();
}

void TVUZoPIXDevolucao::setid(const QString &v)
{
    const QString t = PixTrim(v);
    // Refund ids are checked with a lower limit of 1, so short ones pass. Empty text clears the id
    // without a check, and with fIsBacen off any text is taken.
    if (!t.isEmpty() && fIsBacen)
        checar(ChecarTxId(t, 35, 1));
    fid = t;
}

void TVUZoPIXDevolucao::DoWriteToJSon(TVUZoJSON &j) const
{
    // Adds the shared refund members to the same JSON object before those that only a completed
    // refund has.
    TVUZoPIXDevolucaoSolicitada::DoWriteToJSon(j);
    addString(j, "id", fid, false);
    addString(j, "motivo", fmotivo, false);
    addString(j, "rtrId", frtrId, false);
    addString(j, "status", StatusDevolucaoParaTexto(fstatus), false);
    fhorario.WriteToJSon(j);
}

void TVUZoPIXDevolucao::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXDevolucaoSolicitada::DoReadFromJSon(j);
    fid = getString(j, "id");
    fmotivo = getString(j, "motivo");
    frtrId = getString(j, "rtrId");
    fstatus = TextoParaStatusDevolucao(getString(j, "status"));
    fhorario.ReadFromJSon(j);
}

// ---- TVUZoPIX

void TVUZoPIX::AssignSchema(const TVUZoPIXSchema &s)
{
    if (auto p = dynamic_cast<const TVUZoPIX *>(&s))
        Assign(*p);
}

void TVUZoPIX::Clear()
{
    fendToEndId.clear();
    ftxid.clear();
    fvalor = Currency();
    fcomponentesValor.Clear();
    fchave.clear();
    fhorario = QDateTime();
    finfoPagador.clear();
    fdevolucoes.Clear();
}

bool TVUZoPIX::IsEmpty() const
{
    return fendToEndId.isEmpty() && ftxid.isEmpty() && fvalor.isZero() && fchave.isEmpty()
        && !fhorario.isValid() && finfoPagador.isEmpty() && fcomponentesValor.IsEmpty()
        && fdevolucoes.IsEmpty();
}

void TVUZoPIX::setendToEndId(const QString &v)
{
    // The text is neither trimmed nor excused when empty: with fIsBacen on, even an empty id goes
    // to ChecarEndToEnd.
    if (fIsBacen)
        checar(ChecarEndToEnd(v));
    fendToEndId = v;
}

void TVUZoPIX::settxid(const QString &v)
{
    // "***" is the usual PIX placeholder for "no txid" in a QR code, so it is stored as empty. It
    // has to be caught before the check below, which would otherwise receive it as a real id.
    if (v == QStringLiteral("***")) {
        ftxid.clear();
        return;
    }
    const QString t = PixTrim(v);
    // The limits are 35 and 26 for a payment, stricter at the lower end than the 1 used for refund
    // ids and query filters.
    if (!t.isEmpty() && fIsBacen)
        checar(ChecarTxId(t, 35, 26));
    ftxid = t;
}

void TVUZoPIX::setchave(const QString &v)
{
    // The key is checked whatever fIsBacen says, unlike txid and endToEndId.
    checar(ChecarChavePix(v));
    fchave = v;
}

void TVUZoPIX::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "endToEndId", fendToEndId, true);
    addString(j, "txid", ftxid, false);
    addAmount(j, "valor", fvalor);
    fcomponentesValor.WriteToJSon(j);
    addString(j, "chave", fchave, false);
    // An unset time is written as the 1899 zero time, so the member always holds a date.
    addString(j, "horario", PixDataHoraOuZero(fhorario), true);
    addString(j, "infoPagador", finfoPagador, true);
    fdevolucoes.WriteToJSon(j);
}

void TVUZoPIX::DoReadFromJSon(const TVUZoJSON &j)
{
    fendToEndId = getString(j, "endToEndId");
    ftxid = getString(j, "txid");
    fvalor = getAmount(j, "valor");
    fchave = getString(j, "chave");
    // Keeps the present fhorario when the member is missing or empty, while the texts around it
    // are assigned in any case.
    lerDataHora(j, "horario", fhorario);
    finfoPagador = getString(j, "infoPagador");
    fdevolucoes.ReadFromJSon(j);
    fcomponentesValor.ReadFromJSon(j);
}
