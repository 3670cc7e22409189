#include "pix/VUZoPIXBRCode.h"

#include "pix/VUZoPIXException.h"
#include "pix/VUZoPIXUtil.h"
#include "platform/base/DocumentChecks.h"

#include <algorithm>
#include <optional>

namespace {

// U+00C0..U+00FF folded to one plain character each.
const char kLatin1Fold[] = "AAAAAAACEEEEIIIIDNOOOOOx0UUUUYbBaaaaaaaceeeeiiiionooooo/0uuuuyby";

enum : int {
    idPayloadFormat = 0,
    idPointOfInitiation = 1,
    idCards = 14,
    idMerchantAccount = 26,
    idMerchantAccountOther = 27,
    idCategoryCode = 52,
    idCurrency = 53,
    idAmount = 54,
    idCountry = 58,
    idName = 59,
    idCity = 60,
    idPostalCode = 61,
    idAdditionalData = 62,
    idCRC = 63,
    idUnreserved = 80,
};

const QString kGui = QStringLiteral("br.gov.bcb.pix");
// Field 54 holds at most 13 characters ("9999999999.99").
constexpr int kTamanhoValor = 13;
// Field 62-05 holds at most 25 characters.
constexpr int kTamanhoTxId = 25;
const QString kOther = QStringLiteral("br.com.other");

bool twoDigits(const QString &s, int &value)
{
    if (s.size() != 2 || !s.at(0).isDigit() || !s.at(1).isDigit()
        || s.at(0).unicode() > u'9' || s.at(1).unicode() > u'9')
        return false;
    value = (s.at(0).unicode() - u'0') * 10 + (s.at(1).unicode() - u'0');
    return true;
}

QString pad(int value, int width)
{
    if (value < 0)
        return QLatin1Char('-') + pad(-value, width - 1);
    QString s = QString::number(value);
    if (s.size() < width)
        s.prepend(QString(width - s.size(), u'0'));
    return s;
}

// Ids and lengths of the elements: always two digits (0 to 99).
void appendDoisDigitos(QString &out, int value)
{
    out.append(QChar(u'0' + value / 10)).append(QChar(u'0' + value % 10));
}

// The element "IILLvalue" of a value trimmed as PixTrim does and cut to 99
// characters; nothing for a value that is blank.
void appendElemento(QString &out, int id, QStringView value)
{
    qsizetype first = 0, last = value.size() - 1;
    while (first <= last && value.at(first).unicode() <= 0x20)
        ++first;
    while (last >= first && value.at(last).unicode() <= 0x20)
        --last;
    const qsizetype n = std::min<qsizetype>(last - first + 1, 99);
    if (n <= 0)
        return;
    appendDoisDigitos(out, id);
    appendDoisDigitos(out, int(n));
    out.append(value.mid(first, n));
}

int toInt(const QString &s)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? v : 0;
}

void checarId(int id)
{
    if (id < 0 || id > 99)
        throw EVUZoPixException(QStringLiteral("O ID máximo para EMV é 99"));
}

} // namespace

QString PixTextoASCII(const QString &text)
{
    // Most values are plain ASCII already: keep them, without a copy.
    const auto simples = [](char16_t u) { return (u >= 0x20 && u < 0x7F) || u == 0x08 || u == 0x0A || u == 0x0D; };
    if (std::all_of(text.cbegin(), text.cend(), [&](QChar c) { return simples(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x20 && u < 0x7F) || u == 0x08 || u == 0x0A || u == 0x0D)
            out.append(c);
        else if (u >= 0xC0 && u <= 0xFF)
            out.append(QLatin1Char(kLatin1Fold[u - 0xC0]));
        else if (u > 0xFF && !c.isSurrogate()) {
            // Letters of other Latin blocks: their base letter when there is one.
            const QString base = QString(c).normalized(QString::NormalizationForm_D);
            const QChar first = base.isEmpty() ? QChar() : base.at(0);
            out.append(first.unicode() >= 0x20 && first.unicode() < 0x7F ? first : QChar(u' '));
        } else
            out.append(u' ');
    }
    return out;
}

// ---- TVUZoTLV

void TVUZoTLV::Clear()
{
    fT = 0;
    fV.clear();
}

void TVUZoTLV::Assign(const TVUZoTLV &source)
{
    fT = source.fT;
    fV = source.fV;
}

void TVUZoTLV::setV(const QString &v)
{
    if (v != fV)
        fV = v.left(99);
}

QString TVUZoTLV::AsString() const
{
    return pad(fT, 2) + pad(L(), 2) + fV;
}

void TVUZoTLV::setAsString(const QString &text)
{
    Clear();
    int id = 0;
    int len = 0;
    const QString value = text.mid(4);
    if (!twoDigits(text.left(2), id) || !twoDigits(text.mid(2, 2), len) || len != value.size())
        throw EVUZoPixException(QStringLiteral("String TLV inválida"));
    fT = id;
    fV = value;
}

// ---- TVUZoEMVList

QString TVUZoEMVList::AsString() const
{
    qsizetype tamanho = 0;
    for (const auto &item : fItems)
        tamanho += 4 + item.second.size();
    QString out;
    out.reserve(tamanho + 8); // room for the CRC element
    for (const auto &[id, raw] : fItems)
        appendElemento(out, id, raw);
    return out;
}

void TVUZoEMVList::setAsString(const QString &text)
{
    Clear();
    const QString t = PixTrim(text);
    qsizetype pos = 0;
    while (pos < t.size()) {
        int id = 0;
        int len = 0;
        // A length that runs past the end is a text cut short: reading the
        // rest as the value would give a wrong amount or key.
        if (!twoDigits(t.mid(pos, 2), id) || !twoDigits(t.mid(pos + 2, 2), len) || len < 1
            || pos + 4 + len > t.size())
            throw EVUZoPixException(QStringLiteral("String EMV inválida"));
        SetValue(id, t.mid(pos + 4, len));
        pos += len + 4;
    }
}

TVUZoEMVList::Itens::iterator TVUZoEMVList::Posicao(int id) const
{
    return std::lower_bound(fItems.begin(), fItems.end(), id,
                            [](const std::pair<int, QString> &item, int chave) { return item.first < chave; });
}

void TVUZoEMVList::Clear()
{
    fItems.clear();
}

QString TVUZoEMVList::Value(int id) const
{
    checarId(id);
    const auto it = Posicao(id);
    return it != fItems.end() && it->first == id ? it->second : QString();
}

void TVUZoEMVList::SetValue(int id, const QString &value)
{
    checarId(id);
    if (value.size() >= 100)
        throw EVUZoPixException(QStringLiteral("O tamanho máximo para conteúdo EMV é 99"));
    const auto it = Posicao(id);
    const bool existe = it != fItems.end() && it->first == id;
    if (value.isEmpty()) {
        if (existe)
            fItems.erase(it);
    } else if (existe)
        it->second = PixTextoASCII(value);
    else
        fItems.insert(it, {id, PixTextoASCII(value)});
}

// ---- TVUZoBRCode

TVUZoBRCode::TVUZoBRCode()
{
    Clear();
}

void TVUZoBRCode::Clear()
{
    TVUZoEMVList::Clear();
    fMerchantAccountInformation.Clear();
    fMerchantAccountOtherInformation.Clear();
    fAdditionalDataField.Clear();
    fUnreservedTemplates.Clear();
    AddDefaultValues();
}

void TVUZoBRCode::AddDefaultValues()
{
    setPayloadFormatIndicator(1);
    setMerchantCategoryCode(0);
    setTransactionCurrency(986);
    setCountryCode(QStringLiteral("BR"));
    setTxId(QStringLiteral("***"));
}

void TVUZoBRCode::Assign(const TVUZoBRCode &source)
{
    TVUZoEMVList::Assign(source);
    fIgnoreErrors = source.fIgnoreErrors;
    fMerchantAccountInformation.Assign(source.fMerchantAccountInformation);
    fMerchantAccountOtherInformation.Assign(source.fMerchantAccountOtherInformation);
    fAdditionalDataField.Assign(source.fAdditionalDataField);
    fUnreservedTemplates.Assign(source.fUnreservedTemplates);
}

void TVUZoBRCode::Reportar(const QString &message) const
{
    if (!fIgnoreErrors)
        throw EVUZoPixException(message);
}

QString TVUZoBRCode::ChecarTxIdDoQRCode(const QString &) const
{
    return QString();
}

int TVUZoBRCode::PayloadFormatIndicator() const { return toInt(Value(idPayloadFormat)); }
void TVUZoBRCode::setPayloadFormatIndicator(int v) { SetValue(idPayloadFormat, pad(v & 0xFF, 2)); }
int TVUZoBRCode::PointOfInformationMethod() const { return toInt(Value(idPointOfInitiation)); }
void TVUZoBRCode::setPointOfInformationMethod(int v) { SetValue(idPointOfInitiation, pad(v & 0xFF, 2)); }
QString TVUZoBRCode::MerchantAccountInformationCards() const { return Value(idCards); }
void TVUZoBRCode::setMerchantAccountInformationCards(const QString &v) { SetValue(idCards, v.left(14)); }
int TVUZoBRCode::MerchantCategoryCode() const { return toInt(Value(idCategoryCode)); }

void TVUZoBRCode::setMerchantCategoryCode(int v)
{
    if ((v >= 1 && v <= 99) || v > 9999 || v < 0)
        throw EVUZoPixException(QStringLiteral("MCC fora da Faixa, 0100-9999"));
    SetValue(idCategoryCode, pad(v, 4));
}

int TVUZoBRCode::TransactionCurrency() const { return toInt(Value(idCurrency)); }
void TVUZoBRCode::setTransactionCurrency(int v) { SetValue(idCurrency, pad(v, 3)); }

static Currency ValorDoCampo54(const QString &valor);

Currency TVUZoBRCode::TransactionAmount() const
{
    // No field: the payer chooses the amount.
    const QString t = Value(idAmount);
    return t.isEmpty() ? Currency() : ValorDoCampo54(t);
}

void TVUZoBRCode::setTransactionAmount(Currency v)
{
    const QString texto = v > Currency() ? ValorPixComoTexto(v) : QString();
    // Cutting the amount would charge another value.
    if (texto.size() > kTamanhoValor)
        throw EVUZoPixException(QStringLiteral("Valor %1 não cabe no BR Code: o campo do valor tem no máximo %2 caracteres")
                                    .arg(texto)
                                    .arg(kTamanhoValor));
    SetValue(idAmount, texto);
}

QString TVUZoBRCode::CountryCode() const { return Value(idCountry); }

void TVUZoBRCode::setCountryCode(const QString &v)
{
    SetValue(idCountry, v.leftJustified(2, u' ', true).toUpper());
}

QString TVUZoBRCode::MerchantName() const { return Value(idName); }
// Trimmed again after folding: a name of characters that all fold to blanks
// is no name, and generation must report it instead of leaving 59 out.
void TVUZoBRCode::setMerchantName(const QString &v) { SetValue(idName, PixTrim(PixTextoASCII(PixTrim(v).left(25)))); }
QString TVUZoBRCode::MerchantCity() const { return Value(idCity); }
void TVUZoBRCode::setMerchantCity(const QString &v) { SetValue(idCity, PixTrim(PixTextoASCII(PixTrim(v).left(15)))); }
QString TVUZoBRCode::PostalCode() const { return Value(idPostalCode); }
void TVUZoBRCode::setPostalCode(const QString &v) { SetValue(idPostalCode, SomenteDigitos(v)); }
QString TVUZoBRCode::TxId() const { return fAdditionalDataField.Value(5); }

void TVUZoBRCode::setTxId(const QString &v)
{
    QString t = PixTrim(v);
    if (t.isEmpty())
        t = QStringLiteral("***");
    if (t != QStringLiteral("***")) {
        const QString erro = ChecarTxIdDoQRCode(t);
        if (!erro.isEmpty())
            Reportar(erro);
    }
    const QString campo = TxIdDoCampo(t);
    // Whatever IgnoreErrors says: a longer 62-05 makes a code that banking
    // apps refuse.
    if (campo.size() > kTamanhoTxId)
        throw EVUZoPixException(QStringLiteral("Chave TxId excede %1 Caracteres").arg(kTamanhoTxId));
    fAdditionalDataField.SetValue(5, campo);
}

QString TVUZoBRCode::TxIdDoCampo(const QString &txid) const
{
    return txid;
}

QString TVUZoBRCode::CRC16() const { return Value(idCRC); }

QString TVUZoBRCode::AsString() const
{
    ChecarCamposDaVariante();
    const QString obrigatorio = QStringLiteral("Campo obrigatório, não informado: %1");
    if (PayloadFormatIndicator() == 0)
        Reportar(obrigatorio.arg(QStringLiteral("PayloadFormatIndicator")));
    if (Value(idCategoryCode).isEmpty())
        Reportar(obrigatorio.arg(QStringLiteral("MerchantCategoryCode")));
    if (TransactionCurrency() == 0)
        Reportar(obrigatorio.arg(QStringLiteral("TransactionCurrency")));
    // Serialization drops values that are blank after trimming.
    if (PixTrim(CountryCode()).isEmpty())
        Reportar(obrigatorio.arg(QStringLiteral("CountryCode")));
    if (PixTrim(MerchantName()).isEmpty())
        Reportar(obrigatorio.arg(QStringLiteral("MerchantName")));
    if (PixTrim(MerchantCity()).isEmpty())
        Reportar(obrigatorio.arg(QStringLiteral("MerchantCity")));

    auto &self = const_cast<TVUZoBRCode &>(*this);
    if (!fMerchantAccountInformation.IsEmpty()) {
        fMerchantAccountInformation.SetValue(0, kGui);
        QString templ = fMerchantAccountInformation.AsString();
        // A long description must not stop the charge: give up the excess
        // of the free text rather than refuse the whole code.
        if (templ.size() >= 100 && EncurtarTemplate26(fMerchantAccountInformation, templ.size() - 99))
            templ = fMerchantAccountInformation.AsString();
        self.SetValue(idMerchantAccount, templ);
    } else
        self.SetValue(idMerchantAccount, QString());
    if (!fMerchantAccountOtherInformation.IsEmpty()) {
        fMerchantAccountOtherInformation.SetValue(0, kOther);
        self.SetValue(idMerchantAccountOther, fMerchantAccountOtherInformation.AsString());
    } else
        self.SetValue(idMerchantAccountOther, QString());
    self.SetValue(idAdditionalData, fAdditionalDataField.IsEmpty() ? QString() : fAdditionalDataField.AsString());
    if (!fUnreservedTemplates.IsEmpty()) {
        fUnreservedTemplates.SetValue(0, kOther);
        self.SetValue(idUnreserved, fUnreservedTemplates.AsString());
    } else
        self.SetValue(idUnreserved, QString());

    self.SetValue(idCRC, QString());
    QString payload = TVUZoEMVList::AsString();
    payload.append(QLatin1String("6304"));
    const QString crc = CalcularCRC16PIX(payload);
    self.SetValue(idCRC, crc);
    return payload.append(crc);
}

// Field 54 as a payload carries it: digits, one dot and two decimals (the
// "0.00" form the code is made with), above zero, in at most 13
// characters. Anything else is refused naming the field: read leniently,
// "1.2.3" or "1.234.567,89" would be another amount, and ".50" or "10."
// an amount the code does not state.
static Currency ValorDoCampo54(const QString &valor)
{
    if (valor.size() > kTamanhoValor)
        throw EVUZoPixException(QStringLiteral("String EMV inválida: o campo 54 (valor) tem %1 caracteres, no máximo %2")
                                    .arg(valor.size())
                                    .arg(kTamanhoValor));
    const qsizetype ponto = valor.size() - 3;
    bool ok = ponto >= 1 && valor.at(ponto) == u'.';
    for (qsizetype i = 0; ok && i < valor.size(); ++i)
        ok = i == ponto || (valor.at(i) >= u'0' && valor.at(i) <= u'9');
    const std::optional<Currency> v = ok ? Currency::parse(valor) : std::nullopt;
    if (!v || *v <= Currency())
        throw EVUZoPixException(QStringLiteral("String EMV inválida: o campo 54 (valor) \"%1\" não é um valor no formato "
                                               "0.00 (dígitos, um ponto e duas casas decimais)")
                                    .arg(valor));
    return *v;
}

void TVUZoBRCode::setAsString(const QString &text)
{
    TVUZoEMVList::setAsString(text);
    if (!Value(idAmount).isEmpty())
        ValorDoCampo54(Value(idAmount));
    const std::pair<int, TVUZoEMVList *> templates[] = {
        {idMerchantAccount, &fMerchantAccountInformation},
        {idMerchantAccountOther, &fMerchantAccountOtherInformation},
        {idAdditionalData, &fAdditionalDataField},
        {idUnreserved, &fUnreservedTemplates},
    };
    for (const auto &[id, list] : templates) {
        list->Clear();
        const QString value = Value(id);
        if (!value.isEmpty())
            list->setAsString(value);
    }
}

QByteArray TVUZoBRCode::AsQRCodeBytes() const
{
    // Every value is ASCII already; no byte-order mark, which banking apps
    // would read as part of the payload.
    return AsString().toLatin1();
}

// ---- static code

// The base has set the defaults, which this variant keeps.
TVUZoPIXQRCodeEstatico::TVUZoPIXQRCodeEstatico() = default;

QString TVUZoPIXQRCodeEstatico::PixKey() const { return fMerchantAccountInformation.Value(1); }

void TVUZoPIXQRCodeEstatico::setPixKey(const QString &v)
{
    if (TipoDaChavePix(v) == tchNenhuma)
        Reportar(QStringLiteral("Chave Inválida: %1").arg(v));
    fMerchantAccountInformation.SetValue(1, PixTrim(v));
}

TVUZoPIXTipoChave TVUZoPIXQRCodeEstatico::PixKeyType() const { return TipoDaChavePix(PixKey()); }
QString TVUZoPIXQRCodeEstatico::AdditionalInfo() const { return fMerchantAccountInformation.Value(2); }
void TVUZoPIXQRCodeEstatico::setAdditionalInfo(const QString &v) { fMerchantAccountInformation.SetValue(2, PixTrim(v)); }
int TVUZoPIXQRCodeEstatico::pss() const { return toInt(fMerchantAccountInformation.Value(3)); }

void TVUZoPIXQRCodeEstatico::setpss(int v)
{
    if (v <= 0) {
        fMerchantAccountInformation.SetValue(3, QString());
        return;
    }
    const QString erro = ChecarISPB(v);
    if (!erro.isEmpty())
        Reportar(erro);
    fMerchantAccountInformation.SetValue(3, pad(v, 8));
}

QString TVUZoPIXQRCodeEstatico::ChecarTxIdDoQRCode(const QString &txid) const
{
    return ChecarTxId(txid, 25, 0);
}

void TVUZoPIXQRCodeEstatico::ChecarCamposDaVariante() const
{
    if (PixKey().isEmpty())
        Reportar(QStringLiteral("Campo obrigatório, não informado: %1").arg(QStringLiteral("PixKey")));
}

bool TVUZoPIXQRCodeEstatico::EncurtarTemplate26(TVUZoEMVList &templ, qsizetype excesso) const
{
    const QString info = PixTrim(templ.Value(2));
    // The element header "02LL" goes too when nothing of the text is left.
    if (info.size() > excesso) {
        templ.SetValue(2, PixTrim(info.left(info.size() - excesso)));
        return true;
    }
    return false;
}

// ---- dynamic code

// The base has set its defaults (its constructor cannot reach this
// variant's): only this variant's own is missing.
TVUZoPIXQRCodeDinamico::TVUZoPIXQRCodeDinamico()
{
    setPointOfInformationMethod(12);
}

void TVUZoPIXQRCodeDinamico::AddDefaultValues()
{
    TVUZoBRCode::AddDefaultValues();
    setPointOfInformationMethod(12);
}

QString TVUZoPIXQRCodeDinamico::URL() const { return fMerchantAccountInformation.Value(25); }

void TVUZoPIXQRCodeDinamico::setURL(const QString &v)
{
    QString t = PixTrim(v);
    if (t.startsWith(QStringLiteral("https://")))
        t = t.mid(8);
    fMerchantAccountInformation.SetValue(25, t);
}

QString TVUZoPIXQRCodeDinamico::ChecarTxIdDoQRCode(const QString &txid) const
{
    return ChecarTxId(txid, 35, 26);
}

// The charge's txid travels in the location URL; a dynamic code's 62-05 is
// always "***".
QString TVUZoPIXQRCodeDinamico::TxIdDoCampo(const QString &) const
{
    return QStringLiteral("***");
}

void TVUZoPIXQRCodeDinamico::ChecarCamposDaVariante() const
{
    if (URL().isEmpty())
        Reportar(QStringLiteral("Campo obrigatório, não informado: %1").arg(QStringLiteral("URL")));
}
