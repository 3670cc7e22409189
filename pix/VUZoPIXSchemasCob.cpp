/*
 * Moves charge data between the in-memory records, the provider's JSON and the shop's INI
 * settings, and checks the values a caller sets. Each record writes and reads its own members in
 * DoWriteToJSon and DoReadFromJSon and hands nested records to their WriteToJSon and ReadFromJSon;
 * a derived charge also calls its parent's version, so a charge is built up layer by layer. Checks
 * sit in the setters, which throw before storing, while JSON reading assigns the fields directly.
 * A field added to a record has to be added to Clear, IsEmpty, the writer and the reader together.
 */
#include "pix/VUZoPIXSchemasCob.h"

#include "pix/VUZoPIXUtil.h"
#include "platform/base/DocumentChecks.h"

using namespace pixjson;

namespace {

// Bridges two error styles: the Checar functions return a message, empty when the value passes,
// while the setters report by exception. Called before storing, so a refused value leaves the
// field as it was.
void checar(const QString &erro)
{
    if (!erro.isEmpty())
        throw EVUZoPixException(erro);
}

} // namespace

// ---- calendario

void TVUZoPIXCalendarioCobBase::Clear()
{
    fcriacao = QDateTime();
    fapresentacao = QDateTime();
    fdataDeVencimento = QDate();
    fexpiracao = 0;
}

// One filled field is enough: an expiry of 3600 with no dates already makes the calendar
// non-empty.
bool TVUZoPIXCalendarioCobBase::IsEmpty() const
{
    return !fcriacao.isValid() && !fapresentacao.isValid() && !fdataDeVencimento.isValid() && fexpiracao == 0;
}

void TVUZoPIXCalendarioCobBase::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "criacao", PixDataHoraComFuso(fcriacao), false);
    addString(j, "apresentacao", PixDataHoraComFuso(fapresentacao), false);
    addString(j, "dataDeVencimento", PixData(fdataDeVencimento), false);
    addInt(j, "expiracao", fexpiracao, false);
}

void TVUZoPIXCalendarioCobBase::DoReadFromJSon(const TVUZoJSON &j)
{
    fcriacao = getDateTime(j, "criacao");
    fapresentacao = getDateTime(j, "apresentacao");
    // Only the day is kept. If the date-time comes back invalid, its date() is invalid too, which
    // IsEmpty takes as unset.
    fdataDeVencimento = getDateTime(j, "dataDeVencimento").date();
    fexpiracao = getInt32(j, "expiracao");
}

// ---- devedor / recebedor

void TVUZoPIXDevedorRecebedorBase::Clear()
{
    fcnpj.clear(); fcpf.clear(); fnome.clear(); fnomeFantasia.clear(); femail.clear();
    flogradouro.clear(); fcidade.clear(); fcep.clear(); fuf.clear();
}

bool TVUZoPIXDevedorRecebedorBase::IsEmpty() const
{
    return fcnpj.isEmpty() && fcpf.isEmpty() && fnome.isEmpty() && fnomeFantasia.isEmpty()
        && femail.isEmpty() && flogradouro.isEmpty() && fcidade.isEmpty() && fcep.isEmpty() && fuf.isEmpty();
}

// Stores the digits alone, while the error quotes the text as given. A value without digits, such
// as "-", skips the check and clears the field.
void TVUZoPIXDevedorRecebedorBase::setcnpj(const QString &v)
{
    const QString d = SomenteDigitos(v);
    if (!d.isEmpty() && !CnpjValido(d))
        throw EVUZoPixException(QStringLiteral("CNPJ inválido: %1").arg(v));
    fcnpj = d;
}

// Same steps as setcnpj. LerCamposIni relies on the empty case: a missing devedorCPF key clears
// the field instead of raising.
void TVUZoPIXDevedorRecebedorBase::setcpf(const QString &v)
{
    const QString d = SomenteDigitos(v);
    if (!d.isEmpty() && !CpfValido(d))
        throw EVUZoPixException(QStringLiteral("CPF inválido: %1").arg(v));
    fcpf = d;
}

void TVUZoPIXDevedorRecebedorBase::setemail(const QString &v)
{
    const QString t = v.trimmed();
    if (!t.isEmpty() && !EmailsValidos(t))
        throw EVUZoPixException(QStringLiteral("E-mail inválido: %1").arg(v));
    femail = t;
}

void TVUZoPIXDevedorRecebedorBase::setcep(const QString &v)
{
    const QString d = SomenteDigitos(v);
    // Pads on the left, so "1310100" becomes "01310100". The true argument also cuts a longer
    // value to its first 8 digits: "123456789" is stored as "12345678". Empty has to stay empty,
    // or it would turn into "00000000" and count as content.
    fcep = d.isEmpty() ? d : d.rightJustified(8, u'0', true);
}

void TVUZoPIXDevedorRecebedorBase::setuf(const QString &v)
{
    // Normalised before the check, so " sp " is tested and stored as "SP".
    const QString t = v.trimmed().toUpper();
    if (!t.isEmpty() && !UFValida(t))
        throw EVUZoPixException(QStringLiteral("UF inválida: %1").arg(v));
    fuf = t;
}

void TVUZoPIXDevedorRecebedorBase::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "cnpj", fcnpj, false);
    addString(j, "cpf", fcpf, false);
    addString(j, "nome", fnome, false);
    addString(j, "nomeFantasia", fnomeFantasia, false);
    addString(j, "email", femail, false);
    addString(j, "logradouro", flogradouro, false);
    addString(j, "cidade", fcidade, false);
    addString(j, "cep", fcep, false);
    addString(j, "uf", fuf, false);
}

// No setter runs here: no document check, no length cut, no upper-casing. An answer with an
// incomplete or unusual document therefore loads without an exception.
void TVUZoPIXDevedorRecebedorBase::DoReadFromJSon(const TVUZoJSON &j)
{
    fcnpj = getString(j, "cnpj");
    fcpf = getString(j, "cpf");
    fnome = getString(j, "nome");
    fnomeFantasia = getString(j, "nomeFantasia");
    femail = getString(j, "email");
    flogradouro = getString(j, "logradouro");
    fcidade = getString(j, "cidade");
    fcep = getString(j, "cep");
    fuf = getString(j, "uf");
}

// ---- loc

void TVUZoPIXLocationBase::Clear()
{
    fid = 0;
    ftipoCob = tcoNenhuma;
    fcriacao = QDateTime();
    ftxId.clear();
    flocation.clear();
    fidRec.clear();
}

// Compares with the same values Clear assigns; if the two drift apart, a cleared location would
// still count as filled.
bool TVUZoPIXLocationBase::IsEmpty() const
{
    return fid == 0 && ftipoCob == tcoNenhuma && !fcriacao.isValid() && ftxId.isEmpty()
        && flocation.isEmpty() && fidRec.isEmpty();
}

void TVUZoPIXLocationBase::DoWriteToJSon(TVUZoJSON &j) const
{
    addInt(j, "id", fid, false);
    addString(j, "tipoCob", TipoCobrancaParaTexto(ftipoCob), false);
    addString(j, "criacao", PixDataHoraComFuso(fcriacao), false);
    addString(j, "txid", ftxId, false);
    addString(j, "location", flocation, false);
    addString(j, "idRec", fidRec, false);
}

void TVUZoPIXLocationBase::DoReadFromJSon(const TVUZoJSON &j)
{
    fid = getInt(j, "id");
    ftipoCob = TextoParaTipoCobranca(getString(j, "tipoCob"));
    fcriacao = getDateTime(j, "criacao");
    ftxId = getString(j, "txid");
    flocation = getString(j, "location");
    fidRec = getString(j, "idRec");
}

// The check depends on fIsBacen at the moment of the call, so that flag has to be set before the
// id. With it on, a 20-character id raises and the old id stays; with it off the same id is
// stored. An empty value clears the id in both cases. ChecarTxId takes the longest length first,
// then the shortest.
void TVUZoPIXLocationCompleta::settxId(const QString &v)
{
    const QString t = PixTrim(v);
    if (!t.isEmpty() && fIsBacen)
        checar(ChecarTxId(t, 35, 26));
    ftxId = t;
}

// With another kind of schema the cast gives null, and this record stays unchanged without an
// error.
void TVUZoPIXRecLocation::AssignSchema(const TVUZoPIXSchema &s)
{
    if (auto p = dynamic_cast<const TVUZoPIXRecLocation *>(&s))
        *this = *p;
}

// Works like the txid setter above, except that the format rule lies wholly in ChecarIdRec. An
// empty value clears the id unchecked.
void TVUZoPIXRecLocation::setidRec(const QString &v)
{
    const QString t = PixTrim(v);
    if (!t.isEmpty() && fIsBacen)
        checar(ChecarIdRec(t));
    fidRec = t;
}

// ---- infoAdicionais

void TVUZoPIXInfoAdicional::AssignSchema(const TVUZoPIXSchema &s)
{
    if (auto p = dynamic_cast<const TVUZoPIXInfoAdicional *>(&s))
        Assign(*p);
}

void TVUZoPIXInfoAdicional::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "nome", fnome, true);
    addString(j, "valor", fvalor, true);
}

void TVUZoPIXInfoAdicional::DoReadFromJSon(const TVUZoJSON &j)
{
    fnome = getString(j, "nome");
    fvalor = getString(j, "valor");
}

int TVUZoPIXInfoAdicionalArray::Add(std::unique_ptr<TVUZoPIXInfoAdicional> item)
{
    // Tested before the insert, so the list is intact when this throws: with 49 items the new one
    // becomes the 50th, with 50 it is refused. A refused item belongs to this call and is
    // destroyed with it.
    if (Count() >= 50)
        throw EVUZoPixException(QStringLiteral("Limite de infoAdicionais atingido (50)"));
    return TVUZoPIXSchemaArrayOf::Add(std::move(item));
}

// Searches in list order. setnome stores names trimmed and cut to 50 characters, while ANome is
// compared as given, so pass it in that form. The list keeps ownership of the item returned.
TVUZoPIXInfoAdicional *TVUZoPIXInfoAdicionalArray::Find(const QString &ANome) const
{
    for (int i = 0; i < Count(); ++i)
        if ((*this)[i].nome().compare(ANome, Qt::CaseInsensitive) == 0)
            return &(*this)[i];
    return nullptr;
}

// ---- valor

void TVUZoPIXRetirada::DoWriteToJSon(TVUZoJSON &j) const
{
    // A charge carries a withdrawal or change, never both.
    if (!fsaque.IsEmpty())
        fsaque.WriteToJSon(j);
    else
        ftroco.WriteToJSon(j);
}

// Both names are tried, since only the answer tells which one is present. If both came filled, a
// later write would emit the withdrawal alone.
void TVUZoPIXRetirada::DoReadFromJSon(const TVUZoJSON &j)
{
    fsaque.ReadFromJSon(j);
    ftroco.ReadFromJSon(j);
}

void TVUZoPIXCobValor::DoWriteToJSon(TVUZoJSON &j) const
{
    addAmount(j, "original", foriginal);
    // Goes out as the number 1 when set and is left out otherwise. The reader mirrors this by
    // taking exactly 1 as true, so 0 or 2 reads as false.
    if (fmodalidadeAlteracao)
        addInt(j, "modalidadeAlteracao", 1, true);
    fretirada.WriteToJSon(j);
}

void TVUZoPIXCobValor::DoReadFromJSon(const TVUZoJSON &j)
{
    foriginal = getAmount(j, "original");
    fmodalidadeAlteracao = getInt(j, "modalidadeAlteracao") == 1;
    fretirada.ReadFromJSon(j);
}

// ---- cob

void TVUZoPIXCobBase::Clear()
{
    fchave.clear();
    fsolicitacaoPagador.clear();
    finfoAdicionais.Clear();
}

bool TVUZoPIXCobBase::IsEmpty() const
{
    return fchave.isEmpty() && fsolicitacaoPagador.isEmpty() && finfoAdicionais.IsEmpty();
}

void TVUZoPIXCobBase::setchave(const QString &v)
{
    // Setting the key the charge already holds skips the check. Keys loaded from INI or JSON were
    // stored unchecked, so writing chave() back to the same charge cannot raise. An empty value
    // does not take this shortcut.
    if (v == fchave && !v.isEmpty())
        return;
    checar(ChecarChavePix(v));
    fchave = v;
}

void TVUZoPIXCobBase::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "chave", fchave, false);
    addString(j, "solicitacaoPagador", fsolicitacaoPagador, false);
    finfoAdicionais.WriteToJSon(j);
}

void TVUZoPIXCobBase::DoReadFromJSon(const TVUZoJSON &j)
{
    fchave = getString(j, "chave");
    fsolicitacaoPagador = getString(j, "solicitacaoPagador");
    finfoAdicionais.ReadFromJSon(j);
}

// Adds to the items already in the list; call Clear first to load a charge afresh.
void TVUZoPIXCobBase::LerInfoAdicionaisIni(const pdv::ini::IniFile &ini)
{
    const QStringList secoes = ini.sections();
    for (int n = 1;; ++n) {
        // Padded to three digits: 1 gives infoAdicionais001 and 12 gives infoAdicionais012. With
        // 001, 002 and 004 present, the loop ends at 003 and 004 is not read.
        const QString sec = QStringLiteral("infoAdicionais%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!secoes.contains(sec, Qt::CaseInsensitive))
            break;
        TVUZoPIXInfoAdicional &item = finfoAdicionais.New();
        item.setnome(ini.value(sec, QStringLiteral("nome")));
        item.setvalor(ini.value(sec, QStringLiteral("valor")));
    }
}

// Shared by the new and the revised charge, which pass different section names. Only fields with a
// key here are touched: the location and the debtor's e-mail and address keep what they held.
void TVUZoPIXCobSolicitada::LerCamposIni(const pdv::ini::IniFile &ini, const QString &sec)
{
    // Key and message come from the shop's own configuration: kept as written.
    fchave = ini.value(sec, QStringLiteral("chave"));
    fsolicitacaoPagador = ini.value(sec, QStringLiteral("solicitacaoPagador"));
    // A missing key gives 3600, not the 0 that Clear leaves.
    fcalendario.setexpiracao(pixini::getInt(ini, sec, QStringLiteral("expiracao"), 3600));
    fvalor.setoriginal(pixini::getAmount(ini, sec, QStringLiteral("valorOriginal"), Currency()));
    fvalor.setmodalidadeAlteracao(pixini::getBool(ini, sec, QStringLiteral("modalidadeAlteracao"), false));
    // These setters can throw, and by then key, message, expiry and amount have been replaced
    // while the additional data has not been read.
    fdevedor.setcpf(ini.value(sec, QStringLiteral("devedorCPF")));
    fdevedor.setcnpj(ini.value(sec, QStringLiteral("devedorCNPJ")));
    fdevedor.setnome(ini.value(sec, QStringLiteral("devedorNome")));
}

bool TVUZoPIXCobSolicitada::LoadFromIni(const QString &aIni)
{
    const pdv::ini::IniFile ini = pixini::carregar(aIni);
    LerCamposIni(ini, QStringLiteral("CobSolicitada"));
    LerInfoAdicionaisIni(ini);
    return false;
}

void TVUZoPIXCobSolicitada::Clear()
{
    TVUZoPIXCobBase::Clear();
    fcalendario.Clear();
    fdevedor.Clear();
    floc.Clear();
    fvalor.Clear();
}

bool TVUZoPIXCobSolicitada::IsEmpty() const
{
    return TVUZoPIXCobBase::IsEmpty() && fcalendario.IsEmpty() && fdevedor.IsEmpty() && floc.IsEmpty()
        && fvalor.IsEmpty();
}

// Nested records go through WriteToJSon, which puts each under its own name. The parent is called
// through DoWriteToJSon instead, so its members land in this same object.
void TVUZoPIXCobSolicitada::DoWriteToJSon(TVUZoJSON &j) const
{
    fcalendario.WriteToJSon(j);
    fdevedor.WriteToJSon(j);
    floc.WriteToJSon(j);
    fvalor.WriteToJSon(j);
    TVUZoPIXCobBase::DoWriteToJSon(j);
}

void TVUZoPIXCobSolicitada::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXCobBase::DoReadFromJSon(j);
    fcalendario.ReadFromJSon(j);
    fdevedor.ReadFromJSon(j);
    floc.ReadFromJSon(j);
    fvalor.ReadFromJSon(j);
}

void TVUZoPIXCobRevisada::Clear()
{
    TVUZoPIXCobSolicitada::Clear();
    fstatus = stcNENHUM;
}

// A status alone is content; otherwise a revision that changes nothing else would be taken as
// empty.
bool TVUZoPIXCobRevisada::IsEmpty() const
{
    return TVUZoPIXCobSolicitada::IsEmpty() && fstatus == stcNENHUM;
}

void TVUZoPIXCobRevisada::DoWriteToJSon(TVUZoJSON &j) const
{
    TVUZoPIXCobSolicitada::DoWriteToJSon(j);
    addString(j, "status", StatusCobrancaParaTexto(fstatus), false);
}

void TVUZoPIXCobRevisada::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXCobSolicitada::DoReadFromJSon(j);
    fstatus = TextoParaStatusCobranca(getString(j, "status"));
}

bool TVUZoPIXCobRevisada::LoadFromIni(const QString &aIni)
{
    const QString sec = QStringLiteral("CobRevisada");
    const pdv::ini::IniFile ini = pixini::carregar(aIni);
    LerCamposIni(ini, sec);
    // The INI holds the enum's ordinal, where JSON holds its text, so reordering
    // TVUZoPIXStatusCobranca would change what existing INI files mean. The limit is one past
    // stcREMOVIDA_PELO_PSP and has to move if a value is added after it.
    fstatus = TVUZoPIXStatusCobranca(
        pixini::getOrdinal(ini, sec, QStringLiteral("status"), stcREMOVIDA_PELO_PSP + 1, stcNENHUM));
    LerInfoAdicionaisIni(ini);
    return false;
}

void TVUZoPIXCobBaseCopiaCola::Clear()
{
    TVUZoPIXCobBase::Clear();
    fpixCopiaECola.clear();
}

bool TVUZoPIXCobBaseCopiaCola::IsEmpty() const
{
    return TVUZoPIXCobBase::IsEmpty() && fpixCopiaECola.isEmpty();
}

void TVUZoPIXCobBaseCopiaCola::DoWriteToJSon(TVUZoJSON &j) const
{
    TVUZoPIXCobBase::DoWriteToJSon(j);
    addString(j, "pixCopiaECola", fpixCopiaECola, false);
}

void TVUZoPIXCobBaseCopiaCola::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXCobBase::DoReadFromJSon(j);
    fpixCopiaECola = getString(j, "pixCopiaECola");
}

void TVUZoPIXCobGerada::Clear()
{
    TVUZoPIXCobBaseCopiaCola::Clear();
    fcalendario.Clear();
    fdevedor.Clear();
    floc.Clear();
    fvalor.Clear();
    ftxId.clear();
    frevisao = 0;
    flocation.clear();
    fstatus = stcNENHUM;
}

bool TVUZoPIXCobGerada::IsEmpty() const
{
    return TVUZoPIXCobBaseCopiaCola::IsEmpty() && fcalendario.IsEmpty() && fdevedor.IsEmpty()
        && floc.IsEmpty() && fvalor.IsEmpty() && ftxId.isEmpty() && frevisao == 0 && flocation.isEmpty()
        && fstatus == stcNENHUM;
}

// Same rule as the location's setter, applied to the charge's own id. The txid inside floc is a
// separate field and is not changed here.
void TVUZoPIXCobGerada::settxId(const QString &v)
{
    const QString t = PixTrim(v);
    if (!t.isEmpty() && fIsBacen)
        checar(ChecarTxId(t, 35, 26));
    ftxId = t;
}

void TVUZoPIXCobGerada::DoWriteToJSon(TVUZoJSON &j) const
{
    TVUZoPIXCobBaseCopiaCola::DoWriteToJSon(j);
    fcalendario.WriteToJSon(j);
    fdevedor.WriteToJSon(j);
    floc.WriteToJSon(j);
    fvalor.WriteToJSon(j);
    addString(j, "txid", ftxId, false);
    addInt(j, "revisao", frevisao, false);
    addString(j, "location", flocation, false);
    addString(j, "status", StatusCobrancaParaTexto(fstatus), false);
}

// The txid and the revision are assigned directly, so neither the id check nor the clamp in
// setrevisao applies to a provider's answer.
void TVUZoPIXCobGerada::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXCobBaseCopiaCola::DoReadFromJSon(j);
    fcalendario.ReadFromJSon(j);
    fdevedor.ReadFromJSon(j);
    floc.ReadFromJSon(j);
    fvalor.ReadFromJSon(j);
    ftxId = getString(j, "txid");
    frevisao = getInt32(j, "revisao");
    flocation = getString(j, "location");
    fstatus = TextoParaStatusCobranca(getString(j, "status"));
}

// Lets code that holds only a TVUZoPIXSchema reference copy a complete charge. Any other type is
// ignored, even a plain TVUZoPIXCobGerada.
void TVUZoPIXCobCompleta::AssignSchema(const TVUZoPIXSchema &s)
{
    if (auto p = dynamic_cast<const TVUZoPIXCobCompleta *>(&s))
        Assign(*p);
}

void TVUZoPIXCobCompleta::Clear()
{
    TVUZoPIXCobGerada::Clear();
    fpix.Clear();
}

bool TVUZoPIXCobCompleta::IsEmpty() const
{
    return TVUZoPIXCobGerada::IsEmpty() && fpix.IsEmpty();
}

void TVUZoPIXCobCompleta::DoWriteToJSon(TVUZoJSON &j) const
{
    TVUZoPIXCobGerada::DoWriteToJSon(j);
    fpix.WriteToJSon(j);
}

// The parent fills the charge's own members first, then the list is read from the same JSON
// object.
void TVUZoPIXCobCompleta::DoReadFromJSon(const TVUZoJSON &j)
{
    TVUZoPIXCobGerada::DoReadFromJSon(j);
    fpix.ReadFromJSon(j);
}
