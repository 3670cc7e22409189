/*
 * The records are data holders: callers use public fields directly and reach nested records
 * through reference accessors, while the JSON conversion sits in protected overrides. The name
 * given to a constructor is the JSON key of a nested record, so the nested classes default to the
 * service's key and the top-level ones to an empty name. What counts as empty is decided class by
 * class, and for interest, fine and discount it follows the same modality test as the writer.
 * Summary and statement are thin wrappers that leave all their work to one typed array.
 */
#pragma once
// Records of the PixPDV service's own QR-code API: dynamic QR codes, QR
// charges with payer, interest, fine and discount, QR status, refunds,
// summaries, balance, withdrawal and statement. Amounts are JSON numbers;
// a few dates travel as "dd/mm/yyyy".

#include "pix/VUZoPIXSchemasCobV.h"

// Runs from 0 to 15 without gaps, which the range test and the search loop of the two conversions
// rely on. pqsNone stands both for "no status" and for a text that was not recognised.
enum TPixPDVQrStatusTipo {
    pqsNone, pqsApproved, pqsCreated, pqsRefunded, pqsRejected, pqsCanceling, pqsCanceled, pqsPartial, pqsExpired,
    pqsTimeOut, pqsOverFilled, pqsUnfinished, pqsError, pqsFatalError, pqsAuthorized, pqsCaptured
};
// Gives the service's upper-case word, such as "FATAL_ERROR" for pqsFatalError, and an empty text
// for pqsNone.
QString PixPDVQrStatusTipoToString(TPixPDVQrStatusTipo s);
// Trimmed and compared in upper case; any other text is pqsNone.
TPixPDVQrStatusTipo StringToPixPDVQrStatusTipo(const QString &s);

// Either a code or a description is enough to make the record non-empty, so an error that comes
// with text alone is still noticed.
class TPixPDVError : public TVUZoPIXSchema {
public:
    explicit TPixPDVError(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    // Takes this exact type, so it needs no type test, unlike AssignSchema in the item classes
    // below.
    void Assign(const TPixPDVError &s) { *this = s; }
    void Clear() override { Code = 0; Description.clear(); }
    bool IsEmpty() const override { return Code == 0 && Description.isEmpty(); }
    int Code = 0;
    QString Description;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

class TPixPDVStatusTokenDados : public TVUZoPIXSchema {
public:
    explicit TPixPDVStatusTokenDados(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TPixPDVStatusTokenDados &s) { *this = s; }
    void Clear() override { Cnpj.clear(); Nome.clear(); Fantasia.clear(); }
    // One filled text is enough to make the record count as present.
    bool IsEmpty() const override { return Cnpj.isEmpty() && Nome.isEmpty() && Fantasia.isEmpty(); }
    QString Cnpj, Nome, Fantasia;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

class TPixPDVQrDinamico : public TVUZoPIXSchema {
public:
    explicit TPixPDVQrDinamico(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TPixPDVQrDinamico &s) { *this = s; }
    // Assigning a fresh object resets the fields to their initialisers, so a new field needs no
    // line here. fpObjectName is handed on so that the record keeps its JSON name.
    void Clear() override { *this = TPixPDVQrDinamico(fpObjectName); }
    bool IsEmpty() const override;
    Currency Valor;
    // Plain doubles, not Currency. Zero means "no fee given" and is not written.
    double tarifaValor = 0, tarifaPercentual = 0;
    int Minutos = 0;
    QString Mensagem;
    bool Imagem = false;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// The debtor with district and phone, written under the service's names.
class TPixPDVPagador : public TVUZoPIXDevedorRecebedorBase {
public:
    // The default name must equal the "pagador" key that TPixPDVQrCobranca sets to an empty object
    // before the payer is written.
    explicit TPixPDVPagador(const QString &ObjectName = QStringLiteral("pagador")) : TVUZoPIXDevedorRecebedorBase(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;
    // The base class does not cover these two, which is why Clear and IsEmpty are overridden.
    QString Bairro, Telefone;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    // "cpf_cnpj" goes to the CNPJ above 11 digits, else to the CPF.
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// "tipo" (the modality's ordinal) and "valor", only with a modality.
class TPixPDVJuros : public TVUZoPIXJuros {
public:
    explicit TPixPDVJuros(const QString &ObjectName = QStringLiteral("juros")) : TVUZoPIXJuros(ObjectName) {}
    // A value without a modality counts as empty, in step with DoWriteToJSon, which then writes
    // nothing.
    bool IsEmpty() const override { return int(modalidade()) == 0; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};
// Uses the same two keys as the interest but derives from another base with its own modality enum,
// so each class casts "tipo" in its own reader.
class TPixPDVMulta : public TVUZoPIXModalidadeValor {
public:
    explicit TPixPDVMulta(const QString &ObjectName = QStringLiteral("multa")) : TVUZoPIXModalidadeValor(ObjectName) {}
    bool IsEmpty() const override { return int(modalidade()) == 0; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// "tipo"; "valor" (modality 1 and 2: the first dated entry's, with its
// "data" as "dd/mm/yyyy"; above 2: the discount's own); only with a modality.
class TPixPDVDesconto : public TVUZoPIXDesconto {
public:
    explicit TPixPDVDesconto(const QString &ObjectName = QStringLiteral("desconto")) : TVUZoPIXDesconto(ObjectName) {}
    // Dated entries still in the list do not count while the modality is pdmNenhum, and they are
    // not written either.
    bool IsEmpty() const override { return modalidade() == pdmNenhum; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// Payer, interest, fine and discount are held by value, so they live and are copied together with
// the charge.
class TPixPDVQrCobranca : public TVUZoPIXSchema {
public:
    explicit TPixPDVQrCobranca(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TPixPDVQrCobranca &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;
    QString Documento;
    int Expira = 0;
    QString Mensagem;
    Currency Valor;
    double tarifaValor = 0, tarifaPercentual = 0;
    bool Imagem = false;
    // Invalid until set, and then "vencimento" is left out of the JSON.
    QDate Vencimento;
    // Gives a reference into the charge, to be filled in place and not kept after the charge is
    // gone. This and the next three accessors are non-const, so they cannot be called on a const
    // charge.
    TPixPDVPagador &Pagador() { return fPagador; }
    TPixPDVJuros &Juros() { return fJuros; }
    TPixPDVMulta &Multa() { return fMulta; }
    TPixPDVDesconto &Desconto() { return fDesconto; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TPixPDVPagador fPagador;
    TPixPDVJuros fJuros;
    TPixPDVMulta fMulta;
    TPixPDVDesconto fDesconto;
};

class TPixPDVQrGerado : public TVUZoPIXSchema {
public:
    explicit TPixPDVQrGerado(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { QrCodeId.clear(); QrCode.clear(); QrCodeBase64.clear(); Url.clear(); }
    // An answer that holds only one of the four texts, for example just the Url, is not empty.
    bool IsEmpty() const override { return QrCodeId.isEmpty() && QrCode.isEmpty() && QrCodeBase64.isEmpty() && Url.isEmpty(); }
    QString QrCodeId, QrCode, QrCodeBase64, Url;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// Shared by TPixPDVQrStatus and TPixPDVQrResumoItem, which both keep it under "sender"; changing a
// key here changes both answers.
class TPixPDVQrStatusSender : public TVUZoPIXSchema {
public:
    explicit TPixPDVQrStatusSender(const QString &ObjectName = QStringLiteral("sender")) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { Nome.clear(); Cpf_Cnpj.clear(); Data = QDateTime(); Valor = Currency(); }
    bool IsEmpty() const override { return Nome.isEmpty() && Cpf_Cnpj.isEmpty() && !Data.isValid() && Valor.isZero(); }
    QString Nome, Cpf_Cnpj;
    // Can hold a full timestamp, though only its day is written.
    QDateTime Data;
    Currency Valor;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

class TPixPDVQrStatus : public TVUZoPIXSchema {
public:
    explicit TPixPDVQrStatus(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;
    QString EndToEndId, IdentificadorId;
    // Doubles here, while the sender's Valor is a Currency; allow for rounding when the two are
    // compared.
    double valor = 0, taxa = 0;
    // e2eId and EndToEndId have separate JSON keys, and neither is filled from the other.
    QString tipo, e2eId;
    TPixPDVQrStatusTipo Status = pqsNone;
    QDateTime emissao, validade;
    // The non-const form lets a caller fill the sender in place; the const one below serves
    // readers of a const status.
    TPixPDVQrStatusSender &Sender() { return fSender; }
    const TPixPDVQrStatusSender &Sender() const { return fSender; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TPixPDVQrStatusSender fSender;
};

class TPixPDVQrRefund : public TVUZoPIXSchema {
public:
    explicit TPixPDVQrRefund(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { QrRefundId.clear(); }
    bool IsEmpty() const override { return QrRefundId.isEmpty(); }
    QString QrRefundId;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// Status controls the JSON form and has to be set before writing: a Mensagem on an item that is
// not approved stays in memory but is not sent. IsEmpty, by contrast, looks at all fields whatever
// the status.
class TPixPDVQrResumoItem : public TVUZoPIXSchema {
public:
    explicit TPixPDVQrResumoItem(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    TPixPDVQrResumoItem(const TPixPDVQrResumoItem &) = default;
    TPixPDVQrResumoItem &operator=(const TPixPDVQrResumoItem &) = default;
    // Copies through a base reference, but only when the source really is a TPixPDVQrResumoItem.
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override;
    bool IsEmpty() const override;
    TPixPDVQrStatusTipo Status = pqsNone;
    QString TransacaoId, TransacaoTipo;
    // Only for an expired QR code.
    QDateTime Expirou;
    // Only for an approved one.
    QString Mensagem, EndToEndId, IdentificadorId;
    TPixPDVQrStatusSender &Sender() { return fSender; }
    const TPixPDVQrStatusSender &Sender() const { return fSender; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TPixPDVQrStatusSender fSender;
};
// Adds only the default key "resumo" to the generic array.
class TPixPDVQrResumoItemArray : public TVUZoPIXSchemaArrayOf<TPixPDVQrResumoItem> {
public:
    explicit TPixPDVQrResumoItemArray(const QString &ArrayName = QStringLiteral("resumo")) : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// Has no fields of its own: clearing, the empty test and both JSON directions go straight to the
// array, which receives the record's own JSON object.
class TPixPDVQrResumo : public TVUZoPIXSchema {
public:
    explicit TPixPDVQrResumo(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { fItens.Clear(); }
    bool IsEmpty() const override { return fItens.IsEmpty(); }
    TPixPDVQrResumoItemArray &Itens() { return fItens; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override { fItens.WriteToJSon(j); }
    void DoReadFromJSon(const TVUZoJSON &j) override { fItens.ReadFromJSon(j); }

private:
    TPixPDVQrResumoItemArray fItens;
};

// Carries no data, so it is empty at all times; reading ignores the JSON and writing adds nothing.
class TPixPDVQrSimulaPagar : public TVUZoPIXSchema {
public:
    explicit TPixPDVQrSimulaPagar(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override {}
    bool IsEmpty() const override { return true; }

protected:
    void DoWriteToJSon(TVUZoJSON &) const override {}
    void DoReadFromJSon(const TVUZoJSON &) override {}
};

class TPixPDVSaldo : public TVUZoPIXSchema {
public:
    explicit TPixPDVSaldo(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { Total = Disponivel = Bloqueado = Currency(); }
    // A real balance of 0, 0 and 0 cannot be told from a record that was never filled.
    bool IsEmpty() const override { return Total.isZero() && Disponivel.isZero() && Bloqueado.isZero(); }
    Currency Total, Disponivel, Bloqueado;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

class TPixPDVRetirada : public TVUZoPIXSchema {
public:
    explicit TPixPDVRetirada(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    // Resets by assigning a fresh object while keeping the JSON name, as TPixPDVQrDinamico does.
    void Clear() override { *this = TPixPDVRetirada(fpObjectName); }
    bool IsEmpty() const override;
    QString TransacaoId, EndToEndId, PspId, PspNome, Agencia, Conta, ContaNome, ContaTipo;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

class TPixPDVExtratoItem : public TVUZoPIXSchema {
public:
    explicit TPixPDVExtratoItem(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    // Same rule as in the summary item: a source of another type is ignored.
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override { *this = TPixPDVExtratoItem(fpObjectName); }
    bool IsEmpty() const override;
    QString TransacaoId, TransacaoTipo, Descricao;
    // Keeps a time if the JSON had one, but is written as a day only.
    QDateTime Data;
    // Written as "1.234,56"; read as a number or such a text.
    Currency Valor;
    // Free text, kept as received and not checked against a list of values.
    QString Tipo;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};
class TPixPDVExtratoItemArray : public TVUZoPIXSchemaArrayOf<TPixPDVExtratoItem> {
public:
    explicit TPixPDVExtratoItemArray(const QString &ArrayName = QStringLiteral("extrato")) : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// Delegates to its array just as TPixPDVQrResumo does, with "extrato" as the default key.
class TPixPDVExtrato : public TVUZoPIXSchema {
public:
    explicit TPixPDVExtrato(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { fItens.Clear(); }
    bool IsEmpty() const override { return fItens.IsEmpty(); }
    // Entries are added and read through this reference, which is valid only as long as the
    // statement itself.
    TPixPDVExtratoItemArray &Itens() { return fItens; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override { fItens.WriteToJSon(j); }
    void DoReadFromJSon(const TVUZoJSON &j) override { fItens.ReadFromJSon(j); }

private:
    TPixPDVExtratoItemArray fItens;
};
