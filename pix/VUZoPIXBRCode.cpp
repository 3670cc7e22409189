#include "pix/VUZoPIXBRCode.h"

#include "pix/VUZoPIXException.h"
#include "pix/VUZoPIXUtil.h"
#include "platform/base/Crc16.h"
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
    char16_t digitos[10];
    int n = 0;
    do {
        digitos[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    const int zeros = std::max(width - n, 0);
    QString s(zeros + n, Qt::Uninitialized);
    char16_t *p = reinterpret_cast<char16_t *>(s.data());
    std::fill_n(p, zeros, u'0');
    std::reverse_copy(digitos, digitos + n, p + zeros);
    return s;
}

// True when the text has nothing but blanks and control characters, as
// PixTrim would leave it empty.
bool EmBranco(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() <= 0x20; });
}

// Printable ASCII, BS, LF and CR: what a code keeps as it is.
inline bool Simples(char16_t u)
{
    return (u >= 0x20 && u < 0x7F) || u == 0x08 || u == 0x0A || u == 0x0D;
}

// The value of an element as PixTrim leaves it, cut to 99 characters;
// empty for a blank value.
QStringView ValorDoElemento(QStringView value)
{
    qsizetype first = 0, last = value.size() - 1;
    while (first <= last && value.at(first).unicode() <= 0x20)
        ++first;
    while (last >= first && value.at(last).unicode() <= 0x20)
        --last;
    return value.mid(first, std::min<qsizetype>(last - first + 1, 99));
}

// Ids and lengths of the elements: always two digits (0 to 99).
char16_t *EscreveDoisDigitos(char16_t *p, int value)
{
    *p++ = char16_t(u'0' + value / 10);
    *p++ = char16_t(u'0' + value % 10);
    return p;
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
    const char16_t *u16 = reinterpret_cast<const char16_t *>(text.constData());
    // Printable ASCII, checked without a branch per character.
    unsigned fora = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        fora |= unsigned(char16_t(u16[i] - 0x20) >= 0x5F);
    if (fora == 0 || std::all_of(u16, u16 + text.size(), Simples))
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (Simples(u))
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
    return Serializa(0);
}

// The elements "IILLvalue" in ascending id order, blank values left out,
// written at once into a text with `reserva` characters more at its end.
QString TVUZoEMVList::Serializa(qsizetype reserva) const
{
    QVarLengthArray<std::pair<int, QStringView>, 16> elementos;
    qsizetype tamanho = 0;
    for (const auto &[id, raw] : fItems) {
        const QStringView v = ValorDoElemento(raw);
        if (v.isEmpty())
            continue;
        elementos.append({id, v});
        tamanho += 4 + v.size();
    }
    QString out(tamanho + reserva, Qt::Uninitialized);
    char16_t *p = reinterpret_cast<char16_t *>(out.data());
    for (const auto &[id, v] : elementos) {
        p = EscreveDoisDigitos(p, id);
        p = EscreveDoisDigitos(p, int(v.size()));
        p = std::copy(v.utf16(), v.utf16() + v.size(), p);
    }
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

QStringView TVUZoEMVList::Valor(int id) const
{
    const auto it = Posicao(id);
    return it != fItems.end() && it->first == id ? QStringView(it->second) : QStringView();
}

void TVUZoEMVList::PoeGerado(int id, const QString &value) const
{
    if (value.size() >= 100)
        throw EVUZoPixException(QStringLiteral("O tamanho máximo para conteúdo EMV é 99"));
    const auto it = Posicao(id);
    const bool existe = it != fItems.end() && it->first == id;
    if (value.isEmpty()) {
        if (existe)
            fItems.erase(it);
    } else if (existe)
        it->second = value;
    else
        fItems.insert(it, {id, value});
}

void TVUZoEMVList::SetValue(int id, const QString &value)
{
    checarId(id);
    // One character for each: the length checked there is the typed one.
    PoeGerado(id, PixTextoASCII(value));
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
    if (Valor(idPayloadFormat).toInt() == 0)
        Reportar(obrigatorio.arg(QStringLiteral("PayloadFormatIndicator")));
    if (Valor(idCategoryCode).isEmpty())
        Reportar(obrigatorio.arg(QStringLiteral("MerchantCategoryCode")));
    if (Valor(idCurrency).toInt() == 0)
        Reportar(obrigatorio.arg(QStringLiteral("TransactionCurrency")));
    // Serialization drops values that are blank after trimming.
    if (EmBranco(Valor(idCountry)))
        Reportar(obrigatorio.arg(QStringLiteral("CountryCode")));
    if (EmBranco(Valor(idName)))
        Reportar(obrigatorio.arg(QStringLiteral("MerchantName")));
    if (EmBranco(Valor(idCity)))
        Reportar(obrigatorio.arg(QStringLiteral("MerchantCity")));

    // Every value was folded to ASCII when it was set: the templates and the
    // code made of them are ASCII too and go in as they are.
    if (!fMerchantAccountInformation.IsEmpty()) {
        fMerchantAccountInformation.PoeGerado(0, kGui);
        QString templ = fMerchantAccountInformation.AsString();
        // A long description must not stop the charge: give up the excess
        // of the free text rather than refuse the whole code.
        if (templ.size() >= 100 && EncurtarTemplate26(fMerchantAccountInformation, templ.size() - 99))
            templ = fMerchantAccountInformation.AsString();
        PoeGerado(idMerchantAccount, templ);
    } else
        PoeGerado(idMerchantAccount, QString());
    if (!fMerchantAccountOtherInformation.IsEmpty()) {
        fMerchantAccountOtherInformation.PoeGerado(0, kOther);
        PoeGerado(idMerchantAccountOther, fMerchantAccountOtherInformation.AsString());
    } else
        PoeGerado(idMerchantAccountOther, QString());
    PoeGerado(idAdditionalData, fAdditionalDataField.IsEmpty() ? QString() : fAdditionalDataField.AsString());
    if (!fUnreservedTemplates.IsEmpty()) {
        fUnreservedTemplates.PoeGerado(0, kOther);
        PoeGerado(idUnreserved, fUnreservedTemplates.AsString());
    } else
        PoeGerado(idUnreserved, QString());

    PoeGerado(idCRC, QString());
    QString payload = Serializa(8);
    char16_t *p = reinterpret_cast<char16_t *>(payload.data()) + payload.size() - 8;
    p = std::copy_n(u"6304", 4, p);
    // ASCII: each unit is the byte the QR code carries.
    const uint16_t crc =
        pdv::crc16::Continua1021(0xFFFF, reinterpret_cast<const char16_t *>(payload.constData()), payload.size() - 4);
    static constexpr char16_t hex[] = u"0123456789ABCDEF";
    for (const int deslocamento : {12, 8, 4, 0})
        *p++ = hex[(crc >> deslocamento) & 0xF];
    PoeGerado(idCRC, payload.right(4));
    return payload;
}

// Field 54 in the forms EMV allows: digits, then a dot with up to two
// decimals ("10", "10.", "10.5", "10.50"), above zero, in at most 13
// characters. Anything else is refused naming the field: read leniently,
// "1.2.3" or "1.234.567,89" would be another amount, and ".50", "+10.00"
// or "1e5" an amount the code does not state in its own form.
static Currency ValorDoCampo54(const QString &valor)
{
    if (valor.size() > kTamanhoValor)
        throw EVUZoPixException(QStringLiteral("String EMV inválida: o campo 54 (valor) tem %1 caracteres, no máximo %2")
                                    .arg(valor.size())
                                    .arg(kTamanhoValor));
    const auto digito = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype inteiros = 0;
    while (inteiros < valor.size() && digito(valor.at(inteiros)))
        ++inteiros;
    bool ok = inteiros >= 1;
    if (ok && inteiros < valor.size()) {
        ok = valor.at(inteiros) == u'.' && valor.size() - inteiros - 1 <= 2;
        for (qsizetype i = inteiros + 1; ok && i < valor.size(); ++i)
            ok = digito(valor.at(i));
    }
    const std::optional<Currency> v =
        ok ? Currency::parse(valor.endsWith(u'.') ? valor.chopped(1) : valor) : std::nullopt;
    if (!v || *v <= Currency())
        throw EVUZoPixException(QStringLiteral("String EMV inválida: o campo 54 (valor) \"%1\" não é um valor acima de "
                                               "zero em dígitos, com ponto e até duas casas decimais")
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
