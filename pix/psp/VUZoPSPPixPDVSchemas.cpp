/*
 * Converts the PixPDV API records to and from JSON, field by field, with the pixjson helpers and a
 * few local ones for amounts, doubles and dates. A record that holds others passes its own JSON
 * object on to their WriteToJSon and ReadFromJSon, so a charge or a status fills its children in
 * the same pass. Readers and writers mirror each other, and a key changed on one side has to
 * change on the other. In the discount and the summary item a value read first, the modality or
 * the status, decides which fields follow.
 */
#include "pix/psp/VUZoPSPPixPDVSchemas.h"

#include "pix/psp/VUZoPSPComum.h"
#include "platform/base/DocumentChecks.h"
#include "platform/base/Format.h"

using namespace pixjson;

namespace {

// Indexed by the ordinal of TPixPDVQrStatusTipo, so the order must follow the enum: pqsExpired is
// 8 and kStatus[8] is "EXPIRED". A new status needs its text at the same position.
const char *const kStatus[] = {"",        "APPROVED", "CREATED",    "REFUNDED",   "REJECTED", "CANCELING",
                               "CANCELED", "PARTIAL", "EXPIRED",    "TIMEOUT",    "OVERFILLED", "UNFINISHED",
                               "ERROR",   "FATAL_ERROR", "AUTHORIZED", "CAPTURED"};

// Upper-case MM is the month in Qt formats: 5 March 2024 gives "05/03/2024".
QString dataBr(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

// A zero amount leaves no key unless writeZero is set; the dynamic QR code sets it for its value,
// the charge does not.
void addNumero(TVUZoJSON &j, const char *nome, Currency v, bool writeZero)
{
    if (!v.isZero() || writeZero)
        j[nome] = PixNumeroJSON(v);
}

// Zero means "not given": the key is left out, and getDouble turns the missing key back into 0.
void addDouble(TVUZoJSON &j, const char *nome, double v)
{
    if (v != 0)
        j[nome] = v;
}

// A JSON number is taken as it is; any other type, such as a text, goes through getAmount and so
// keeps only the precision of Currency.
double getDouble(const TVUZoJSON &j, const char *nome)
{
    const TVUZoJSON *m = member(j, nome);
    if (!m)
        return 0;
    return m->is_number() ? m->get<double>() : getAmount(j, nome).toDouble();
}

// Serves both day-only keys such as "vencimento" and the timestamps "emissao" and "validade";
// callers that need just the day take date() of the result.
QDateTime lerData(const TVUZoJSON &j, const char *nome) { return PixLerDataPorPosicao(getString(j, nome)); }

// An invalid date leaves the key out instead of writing an empty text.
void addDataHoraZ(TVUZoJSON &j, const char *nome, const QDateTime &v)
{
    if (v.isValid())
        j[nome] = v.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")).toStdString();
}

} // namespace

// The range test protects the table lookup: a value such as 16, cast from elsewhere, gives a null
// QString and does not read past kStatus.
QString PixPDVQrStatusTipoToString(TPixPDVQrStatusTipo s)
{
    return s >= pqsNone && s <= pqsCaptured ? QString::fromLatin1(kStatus[s]) : QString();
}

TPixPDVQrStatusTipo StringToPixPDVQrStatusTipo(const QString &s)
{
    const QString t = s.trimmed().toUpper();
    if (t.isEmpty())
        return pqsNone;
    // Starts after pqsNone, whose empty text was dealt with above. For example, " expired "
    // becomes "EXPIRED", matches at i = 8 and returns pqsExpired.
    for (int i = pqsApproved; i <= pqsCaptured; ++i)
        if (t == QLatin1String(kStatus[i]))
            return TPixPDVQrStatusTipo(i);
    return pqsNone;
}

void TPixPDVError::DoWriteToJSon(TVUZoJSON &j) const
{
    // Zero and negative codes leave the key out; the description is written independently of the
    // code.
    if (Code > 0)
        addInt(j, "code", Code, true);
    addString(j, "description", Description, false);
}

void TPixPDVError::DoReadFromJSon(const TVUZoJSON &j)
{
    Code = getInt32(j, "code");
    Description = getString(j, "description");
}

void TPixPDVStatusTokenDados::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "cnpj", Cnpj, true);
    addString(j, "nome", Nome, true);
    addString(j, "fantasia", Fantasia, true);
}

void TPixPDVStatusTokenDados::DoReadFromJSon(const TVUZoJSON &j)
{
    Cnpj = getString(j, "cnpj");
    Nome = getString(j, "nome");
    Fantasia = getString(j, "fantasia");
}

// ---- dynamic QR

bool TPixPDVQrDinamico::IsEmpty() const
{
    // A field added to the class must be added here too, or a record holding only that field would
    // count as empty.
    return Valor.isZero() && tarifaValor == 0 && tarifaPercentual == 0 && Minutos == 0 && Mensagem.isEmpty() && !Imagem;
}

void TPixPDVQrDinamico::DoWriteToJSon(TVUZoJSON &j) const
{
    // Written even when zero, so a code with Valor 0 and Minutos 15 still carries both "valor" and
    // "minutos".
    addNumero(j, "valor", Valor, true);
    addDouble(j, "tarifaValor", tarifaValor);
    addDouble(j, "tarifaPercentual", tarifaPercentual);
    addInt(j, "minutos", Minutos, false);
    addString(j, "mensagem", Mensagem, false);
    if (Imagem)
        addBool(j, "imagem", true);
}

void TPixPDVQrDinamico::DoReadFromJSon(const TVUZoJSON &j)
{
    Valor = getAmount(j, "valor");
    tarifaValor = getDouble(j, "tarifaValor");
    tarifaPercentual = getDouble(j, "tarifaPercentual");
    Minutos = getInt32(j, "minutos");
    Mensagem = getString(j, "mensagem");
    Imagem = getBool(j, "imagem");
}

// ---- payer, interest, fine, discount

void TPixPDVPagador::Clear()
{
    // The base resets the inherited debtor fields; district and phone exist only in this class and
    // are cleared here.
    TVUZoPIXDevedorRecebedorBase::Clear();
    Bairro.clear();
    Telefone.clear();
}

bool TPixPDVPagador::IsEmpty() const
{
    return TVUZoPIXDevedorRecebedorBase::IsEmpty() && Bairro.isEmpty() && Telefone.isEmpty();
}

void TPixPDVPagador::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "nome", nome(), false);
    addString(j, "fantasia", nomeFantasia(), false);
    // One key serves both documents: the CNPJ wins when both are set, and the CPF is used only
    // when the CNPJ is empty.
    addString(j, "cpf_cnpj", cnpj().isEmpty() ? cpf() : cnpj(), false);
    addString(j, "endereco", logradouro(), false);
    addString(j, "bairro", Bairro, false);
    addString(j, "cidade", cidade(), false);
    addString(j, "estado", uf(), false);
    addString(j, "cep", cep(), false);
    addString(j, "email", email(), false);
    addString(j, "telefone", Telefone, false);
}

void TPixPDVPagador::DoReadFromJSon(const TVUZoJSON &j)
{
    setnome(getString(j, "nome"));
    setnomeFantasia(getString(j, "fantasia"));
    // Reduced to digits before the length is tested: a CPF has 11 digits but 14 characters with
    // its punctuation, and would otherwise be taken for a CNPJ. An empty document ends up in
    // setcpf.
    const QString doc = SomenteDigitos(getString(j, "cpf_cnpj"));
    if (doc.size() > 11)
        setcnpj(doc);
    else
        setcpf(doc);
    setlogradouro(getString(j, "endereco"));
    Bairro = getString(j, "bairro");
    setcidade(getString(j, "cidade"));
    setuf(getString(j, "estado"));
    setcep(getString(j, "cep"));
    setemail(getString(j, "email"));
    Telefone = getString(j, "telefone");
}

void TPixPDVJuros::DoWriteToJSon(TVUZoJSON &j) const
{
    if (int(modalidade()) == 0)
        return;
    addInt(j, "tipo", int(modalidade()), true);
    // Assigned directly, so once a modality is chosen a value of zero is written too.
    j["valor"] = PixNumeroJSON(valorPerc());
}

void TPixPDVJuros::DoReadFromJSon(const TVUZoJSON &j)
{
    // "tipo" is the enum's ordinal in both directions, so renumbering TVUZoPIXJurosModalidade
    // would change what goes over the wire.
    setmodalidade(TVUZoPIXJurosModalidade(getInt32(j, "tipo")));
    setvalorPerc(getAmount(j, "valor"));
}

void TPixPDVMulta::DoWriteToJSon(TVUZoJSON &j) const
{
    if (int(modalidade()) == 0)
        return;
    addInt(j, "tipo", int(modalidade()), true);
    j["valor"] = PixNumeroJSON(valorPerc());
}

void TPixPDVMulta::DoReadFromJSon(const TVUZoJSON &j)
{
    // The fine uses a different modality enum from the interest, so the same "tipo" number need
    // not mean the same in both.
    setmodalidade(TVUZoPIXValoresModalidade(getInt32(j, "tipo")));
    setvalorPerc(getAmount(j, "valor"));
}

void TPixPDVDesconto::DoWriteToJSon(TVUZoJSON &j) const
{
    if (modalidade() == pdmNenhum)
        return;
    addInt(j, "tipo", int(modalidade()), true);
    // The cast is needed to call descontosDataFixa() from a const method; the list is only counted
    // and read here, so writing does not change the discount.
    auto &datas = const_cast<TPixPDVDesconto *>(this)->descontosDataFixa();
    // Modalities above pdmPercentual end here with "tipo" and the discount's own value, without
    // "data". The two dated ones go on to the list: only its first entry is sent, and an empty
    // list leaves "tipo" alone.
    if (int(modalidade()) > pdmPercentual) {
        j["valor"] = PixNumeroJSON(valorPerc());
        return;
    }
    if (datas.Count() == 0)
        return;
    j["valor"] = PixNumeroJSON(datas[0].valorPerc());
    addString(j, "data", dataBr(datas[0].data()), false);
}

void TPixPDVDesconto::DoReadFromJSon(const TVUZoJSON &j)
{
    setmodalidade(TVUZoPIXDescontoModalidade(getInt32(j, "tipo")));
    // Set for every modality, because the dated entry below copies its value from here.
    setvalorPerc(getAmount(j, "valor"));
    if (modalidade() != pdmValorFixo && modalidade() != pdmPercentual)
        return;
    // The dated entry the date and value belong to.
    TVUZoPIXDescontoDataFixa &d = descontosDataFixa().Count() > 0 ? descontosDataFixa()[0] : descontosDataFixa().New();
    // An existing first entry is reused, so reading again into a filled discount does not pile up
    // entries. DoWriteToJSon takes value and date from that same entry.
    d.setvalorPerc(valorPerc());
    d.setdata(lerData(j, "data").date());
}

// ---- QR charge

void TPixPDVQrCobranca::Clear()
{
    Documento.clear();
    Expira = 0;
    Mensagem.clear();
    Valor = Currency();
    tarifaValor = tarifaPercentual = 0;
    Imagem = false;
    Vencimento = QDate();
    fPagador.Clear();
    fJuros.Clear();
    fMulta.Clear();
    fDesconto.Clear();
}

bool TPixPDVQrCobranca::IsEmpty() const
{
    // Interest, fine and discount count by their modality alone, so a value set without one does
    // not make the charge non-empty.
    return Documento.isEmpty() && Expira == 0 && Mensagem.isEmpty() && Valor.isZero() && tarifaValor == 0
        && tarifaPercentual == 0 && !Imagem && !Vencimento.isValid() && fPagador.IsEmpty() && fJuros.IsEmpty()
        && fMulta.IsEmpty() && fDesconto.IsEmpty();
}

void TPixPDVQrCobranca::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "documento", Documento, false);
    addInt(j, "expira", Expira, false);
    addString(j, "mensagem", Mensagem, false);
    addNumero(j, "valor", Valor, false);
    addDouble(j, "tarifaValor", tarifaValor);
    addDouble(j, "tarifaPercentual", tarifaPercentual);
    if (Imagem)
        addBool(j, "imagem", true);
    if (Vencimento.isValid())
        addString(j, "vencimento", dataBr(Vencimento), true);
    // The payer is always there, empty or not.
    j["pagador"] = TVUZoJSON::object();
    // Has to come after the empty "pagador" object is set, which would otherwise replace the
    // payer's data. The other children share j in the same way, under their own names.
    fPagador.WriteToJSon(j);
    fJuros.WriteToJSon(j);
    fMulta.WriteToJSon(j);
    fDesconto.WriteToJSon(j);
}

void TPixPDVQrCobranca::DoReadFromJSon(const TVUZoJSON &j)
{
    Documento = getString(j, "documento");
    Expira = getInt32(j, "expira");
    Mensagem = getString(j, "mensagem");
    Valor = getAmount(j, "valor");
    tarifaValor = getDouble(j, "tarifaValor");
    tarifaPercentual = getDouble(j, "tarifaPercentual");
    Imagem = getBool(j, "imagem");
    // Only the day is kept. If no valid date results, writing leaves "vencimento" out again.
    Vencimento = lerData(j, "vencimento").date();
    fPagador.ReadFromJSon(j);
    fJuros.ReadFromJSon(j);
    fMulta.ReadFromJSon(j);
    fDesconto.ReadFromJSon(j);
}

// ---- answers

void TPixPDVQrGerado::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "qrcodeId", QrCodeId, false);
    addString(j, "qrcode", QrCode, false);
    addString(j, "qrcodeBase64", QrCodeBase64, false);
    addString(j, "url", Url, false);
}

void TPixPDVQrGerado::DoReadFromJSon(const TVUZoJSON &j)
{
    QrCodeId = getString(j, "qrcodeId");
    QrCode = getString(j, "qrcode");
    QrCodeBase64 = getString(j, "qrcodeBase64");
    Url = getString(j, "url");
}

void TPixPDVQrStatusSender::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "nome", Nome, false);
    addString(j, "cpf_cnpj", Cpf_Cnpj, false);
    // Only the day is sent, so the time in Data does not survive a write followed by a read.
    if (Data.isValid())
        addString(j, "data", dataBr(Data.date()), true);
    // Stricter than addNumero: negative amounts are left out as well as zero.
    if (Valor > Currency())
        j["valor"] = PixNumeroJSON(Valor);
}

void TPixPDVQrStatusSender::DoReadFromJSon(const TVUZoJSON &j)
{
    Nome = getString(j, "nome");
    Cpf_Cnpj = getString(j, "cpf_cnpj");
    Data = lerData(j, "data");
    Valor = getAmount(j, "valor");
}

void TPixPDVQrStatus::Clear()
{
    EndToEndId.clear();
    IdentificadorId.clear();
    valor = taxa = 0;
    tipo.clear();
    e2eId.clear();
    Status = pqsNone;
    emissao = validade = QDateTime();
    fSender.Clear();
}

bool TPixPDVQrStatus::IsEmpty() const
{
    return EndToEndId.isEmpty() && IdentificadorId.isEmpty() && valor == 0 && taxa == 0 && tipo.isEmpty()
        && e2eId.isEmpty() && Status == pqsNone && !emissao.isValid() && !validade.isValid() && fSender.IsEmpty();
}

void TPixPDVQrStatus::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "endToEndId", EndToEndId, false);
    addString(j, "identificadorId", IdentificadorId, false);
    addDouble(j, "valor", valor);
    addDouble(j, "taxa", taxa);
    addString(j, "tipo", tipo, false);
    addString(j, "e2eId", e2eId, false);
    addString(j, "status", PixPDVQrStatusTipoToString(Status), false);
    addDataHoraZ(j, "emissao", emissao);
    addDataHoraZ(j, "validade", validade);
    fSender.WriteToJSon(j);
}

void TPixPDVQrStatus::DoReadFromJSon(const TVUZoJSON &j)
{
    EndToEndId = getString(j, "endToEndId");
    IdentificadorId = getString(j, "identificadorId");
    valor = getDouble(j, "valor");
    taxa = getDouble(j, "taxa");
    tipo = getString(j, "tipo");
    e2eId = getString(j, "e2eId");
    // A text not found in kStatus becomes pqsNone, and its original wording is not kept.
    Status = StringToPixPDVQrStatusTipo(getString(j, "status"));
    emissao = lerData(j, "emissao");
    validade = lerData(j, "validade");
    fSender.ReadFromJSon(j);
}

// The JSON key is "refundId", without the Qr of the member's name; the reader below must use the
// same key.
void TPixPDVQrRefund::DoWriteToJSon(TVUZoJSON &j) const { addString(j, "refundId", QrRefundId, true); }
void TPixPDVQrRefund::DoReadFromJSon(const TVUZoJSON &j) { QrRefundId = getString(j, "refundId"); }

void TPixPDVQrResumoItem::AssignSchema(const TVUZoPIXSchema &s)
{
    // The pointer form of dynamic_cast gives null for another type, so a foreign schema leaves
    // this item unchanged and raises no error.
    if (auto p = dynamic_cast<const TPixPDVQrResumoItem *>(&s))
        *this = *p;
}

void TPixPDVQrResumoItem::Clear()
{
    Status = pqsNone;
    TransacaoId.clear();
    TransacaoTipo.clear();
    Expirou = QDateTime();
    Mensagem.clear();
    EndToEndId.clear();
    IdentificadorId.clear();
    fSender.Clear();
}

bool TPixPDVQrResumoItem::IsEmpty() const
{
    return Status == pqsNone && TransacaoId.isEmpty() && TransacaoTipo.isEmpty() && !Expirou.isValid()
        && Mensagem.isEmpty() && EndToEndId.isEmpty() && IdentificadorId.isEmpty() && fSender.IsEmpty();
}

void TPixPDVQrResumoItem::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "status", PixPDVQrStatusTipoToString(Status), true);
    addString(j, "transacaoId", TransacaoId, true);
    addString(j, "transacaoTipo", TransacaoTipo, true);
    // The status selects the extra keys: the expiry time for pqsExpired, message, ids and sender
    // for pqsApproved. A refunded item, for instance, writes only the three keys above.
    if (Status == pqsExpired)
        addString(j, "expirou", PixDataHoraComFuso(Expirou), true);
    if (Status == pqsApproved) {
        addString(j, "mensagem", Mensagem, true);
        addString(j, "endToEndId", EndToEndId, true);
        addString(j, "identificadorId", IdentificadorId, true);
        fSender.WriteToJSon(j);
    }
}

void TPixPDVQrResumoItem::DoReadFromJSon(const TVUZoJSON &j)
{
    // Must be read first, since the two tests below use it to decide which further keys are looked
    // at.
    Status = StringToPixPDVQrStatusTipo(getString(j, "status"));
    TransacaoId = getString(j, "transacaoId");
    TransacaoTipo = getString(j, "transacaoTipo");
    if (Status == pqsExpired)
        Expirou = getDateTime(j, "expirou");
    if (Status == pqsApproved) {
        Mensagem = getString(j, "mensagem");
        EndToEndId = getString(j, "endToEndId");
        IdentificadorId = getString(j, "identificadorId");
        fSender.ReadFromJSon(j);
    }
}

void TPixPDVSaldo::DoWriteToJSon(TVUZoJSON &j) const
{
    // Zero balances are written too, so the three keys are present even for an empty account.
    addNumero(j, "total", Total, true);
    addNumero(j, "disponivel", Disponivel, true);
    addNumero(j, "bloqueado", Bloqueado, true);
}

void TPixPDVSaldo::DoReadFromJSon(const TVUZoJSON &j)
{
    Total = getAmount(j, "total");
    Disponivel = getAmount(j, "disponivel");
    Bloqueado = getAmount(j, "bloqueado");
}

bool TPixPDVRetirada::IsEmpty() const
{
    return TransacaoId.isEmpty() && EndToEndId.isEmpty() && PspId.isEmpty() && PspNome.isEmpty() && Agencia.isEmpty()
        && Conta.isEmpty() && ContaNome.isEmpty() && ContaTipo.isEmpty();
}

void TPixPDVRetirada::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "transacaoId", TransacaoId, true);
    addString(j, "endToEndId", EndToEndId, true);
    addString(j, "pspId", PspId, true);
    addString(j, "pspNome", PspNome, true);
    // Branch and account stay texts, so leading zeros as in "0001" are kept.
    addString(j, "agencia", Agencia, true);
    addString(j, "conta", Conta, true);
    addString(j, "contaNome", ContaNome, true);
    addString(j, "contaTipo", ContaTipo, true);
}

void TPixPDVRetirada::DoReadFromJSon(const TVUZoJSON &j)
{
    TransacaoId = getString(j, "transacaoId");
    EndToEndId = getString(j, "endToEndId");
    PspId = getString(j, "pspId");
    PspNome = getString(j, "pspNome");
    Agencia = getString(j, "agencia");
    Conta = getString(j, "conta");
    ContaNome = getString(j, "contaNome");
    ContaTipo = getString(j, "contaTipo");
}

void TPixPDVExtratoItem::AssignSchema(const TVUZoPIXSchema &s)
{
    if (auto p = dynamic_cast<const TPixPDVExtratoItem *>(&s))
        *this = *p;
}

bool TPixPDVExtratoItem::IsEmpty() const
{
    return TransacaoId.isEmpty() && TransacaoTipo.isEmpty() && Descricao.isEmpty() && !Data.isValid() && Valor.isZero()
        && Tipo.isEmpty();
}

void TPixPDVExtratoItem::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "transacaoId", TransacaoId, true);
    addString(j, "transacaoTipo", TransacaoTipo, true);
    addString(j, "descricao", Descricao, true);
    // An unset date goes in as an empty text, and a set one loses its time: 31 January 2024 14:30
    // becomes "31/01/2024".
    addString(j, "data", Data.isValid() ? dataBr(Data.date()) : QString(), true);
    // The one Currency amount here that is written as text; the other records send theirs through
    // PixNumeroJSON.
    addString(j, "valor", FormatCurr(QStringLiteral("#,##0.00"), Valor), true);
    addString(j, "tipo", Tipo, true);
}

void TPixPDVExtratoItem::DoReadFromJSon(const TVUZoJSON &j)
{
    TransacaoId = getString(j, "transacaoId");
    TransacaoTipo = getString(j, "transacaoTipo");
    Descricao = getString(j, "descricao");
    Data = lerData(j, "data");
    // The raw member is fetched to see its JSON type first: texts are parsed here, while numbers
    // and a missing key go to getAmount.
    const TVUZoJSON *v = member(j, "valor");
    if (v && v->is_string()) {
        // The statement's own text form: "1.234,56".
        const QString t = QString::fromStdString(v->get<std::string>()).trimmed();
        Currency lido;
        // The dots are thousands separators and are removed before parsing: "1.234,56" becomes
        // "1234,56". An empty text skips the parsing and gives zero. A text that cannot be parsed
        // throws, when the fields before Valor are already filled and Tipo is not yet read.
        if (!t.isEmpty() && !TryStrToCurr(QString(t).remove(QLatin1Char('.')), lido))
            throw EVUZoPixException(QStringLiteral("Valor inválido no campo \"valor\": %1").arg(t));
        Valor = lido;
    } else {
        Valor = getAmount(j, "valor");
    }
    Tipo = getString(j, "tipo");
}
