#pragma once
// The BR Code: the text inside a PIX QR code and the copy-and-paste text of
// a charge. EMV merchant-presented TLV elements (two-digit id, two-digit
// length, value) with nested templates and a CRC-16 at the end.
//
// Every value is kept in printable ASCII: accented letters are folded to
// plain ones and anything else outside ASCII becomes a blank, so the CRC
// computed here is the one a banking app computes over the QR code's bytes.

#include "pix/VUZoPIXEnums.h"
#include "platform/base/Currency.h"

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

#include <utility>

// Accented Latin letters to plain ones, other characters outside printable
// ASCII (but BS, LF, CR) to blanks; one character in, one character out.
QString PixTextoASCII(const QString &text);

class TVUZoTLV {
public:
    TVUZoTLV() = default;
    void Clear();
    void Assign(const TVUZoTLV &source);

    int T() const { return fT; }
    void setT(int t) { fT = t; }
    int L() const { return int(fV.size()); }
    QString V() const { return fV; }
    // At most the first 99 characters are kept.
    void setV(const QString &v);
    // "IILLvalue". Writing a malformed text clears the element and raises
    // "String TLV inválida".
    QString AsString() const;
    void setAsString(const QString &text);

private:
    int fT = 0;
    QString fV;
};

class TVUZoEMVList {
public:
    TVUZoEMVList() = default;
    virtual ~TVUZoEMVList() = default;

    // Serialize in ascending id order (empty values skipped) / parse.
    virtual QString AsString() const;
    virtual void setAsString(const QString &text);

    virtual void Clear();
    bool IsEmpty() const { return fItems.isEmpty(); }
    // An id above 99 raises "O ID máximo para EMV é 99"; a missing id reads
    // as empty.
    QString Value(int id) const;
    // An empty value removes the id; 100 characters or more raise
    // "O tamanho máximo para conteúdo EMV é 99".
    void SetValue(int id, const QString &value);
    void Assign(const TVUZoEMVList &source) { fItems = source.fItems; }

protected:
    friend class TVUZoBRCode; // fills its templates' generated ids

    // By ascending id. A code has about a dozen elements: kept in the
    // object, a code is made without a memory allocation per element.
    // Generation rebuilds the template ids and the CRC on a const code.
    using Itens = QVarLengthArray<std::pair<int, QString>, 12>;
    mutable Itens fItems;
    // Where the id is, or would go.
    Itens::iterator Posicao(int id) const;
    QString Serializa(qsizetype reserva) const;
    // The value of an id, empty when there is none.
    QStringView Valor(int id) const;
    // SetValue for a text made here of values already folded (templates,
    // the CRC): the same limits, without folding it again.
    void PoeGerado(int id, const QString &value) const;
};

class TVUZoBRCode : public TVUZoEMVList {
public:
    TVUZoBRCode();
    ~TVUZoBRCode() override = default;

    // Read: generate the payload with its CRC. Write: parse a payload (the
    // CRC and mandatory fields are not verified).
    QString AsString() const override;
    void setAsString(const QString &text) override;
    // The payload as the bytes to put in a QR code: plain ASCII, no BOM.
    QByteArray AsQRCodeBytes() const;

    void Clear() override;
    virtual void AddDefaultValues();
    void Assign(const TVUZoBRCode &source);

    bool IgnoreErrors() const { return fIgnoreErrors; }
    void setIgnoreErrors(bool v) { fIgnoreErrors = v; }

    int PayloadFormatIndicator() const;
    void setPayloadFormatIndicator(int v);
    int PointOfInformationMethod() const;
    void setPointOfInformationMethod(int v);
    QString MerchantAccountInformationCards() const;
    void setMerchantAccountInformationCards(const QString &v);
    int MerchantCategoryCode() const;
    void setMerchantCategoryCode(int v);
    int TransactionCurrency() const;
    void setTransactionCurrency(int v);
    Currency TransactionAmount() const;
    // 0 or less removes field 54; an amount longer than its 13 characters
    // is refused.
    void setTransactionAmount(Currency v);
    QString CountryCode() const;
    void setCountryCode(const QString &v);
    QString MerchantName() const;
    void setMerchantName(const QString &v);
    QString MerchantCity() const;
    void setMerchantCity(const QString &v);
    QString PostalCode() const;
    void setPostalCode(const QString &v);
    QString TxId() const;
    // Checked by the variant (a failure is reported); field 62-05 never
    // holds more than 25 characters: a longer txid is refused even with
    // IgnoreErrors. A dynamic code always carries "***" there.
    void setTxId(const QString &v);
    QString CRC16() const;

    TVUZoEMVList &MerchantAccountInformation() { return fMerchantAccountInformation; }
    TVUZoEMVList &MerchantAccountOtherInformation() { return fMerchantAccountOtherInformation; }
    TVUZoEMVList &AdditionalDataField() { return fAdditionalDataField; }
    TVUZoEMVList &UnreservedTemplates() { return fUnreservedTemplates; }

protected:
    // Raises the message unless IgnoreErrors is set.
    void Reportar(const QString &message) const;
    virtual QString ChecarTxIdDoQRCode(const QString &txid) const;
    // What field 62-05 holds for a checked txid.
    virtual QString TxIdDoCampo(const QString &txid) const;
    // Mandatory fields of the variant, checked first at generation.
    virtual void ChecarCamposDaVariante() const {}
    // Called when template 26 would not fit in 99 characters; may shorten a
    // free-text field of the template. Returns true when it did.
    virtual bool EncurtarTemplate26(TVUZoEMVList &, qsizetype) const { return false; }

    bool fIgnoreErrors = false;
    // The templates are rebuilt into ids 26, 27, 62 and 80 at generation.
    mutable TVUZoEMVList fMerchantAccountInformation;
    mutable TVUZoEMVList fMerchantAccountOtherInformation;
    mutable TVUZoEMVList fAdditionalDataField;
    mutable TVUZoEMVList fUnreservedTemplates;
};

class TVUZoPIXQRCodeEstatico : public TVUZoBRCode {
public:
    TVUZoPIXQRCodeEstatico();

    QString PixKey() const;
    // An unknown kind of key reports "Chave Inválida: %s"; the trimmed key is
    // stored anyway.
    void setPixKey(const QString &v);
    TVUZoPIXTipoChave PixKeyType() const;
    QString AdditionalInfo() const;
    void setAdditionalInfo(const QString &v);
    int pss() const;
    void setpss(int v);

protected:
    QString ChecarTxIdDoQRCode(const QString &txid) const override;
    void ChecarCamposDaVariante() const override;
    bool EncurtarTemplate26(TVUZoEMVList &templ, qsizetype excesso) const override;
};

class TVUZoPIXQRCodeDinamico : public TVUZoBRCode {
public:
    TVUZoPIXQRCodeDinamico();
    void AddDefaultValues() override;

    QString URL() const;
    // Trimmed, with a leading "https://" removed.
    void setURL(const QString &v);

protected:
    QString ChecarTxIdDoQRCode(const QString &txid) const override;
    QString TxIdDoCampo(const QString &txid) const override;
    void ChecarCamposDaVariante() const override;
};
