/*
 * Declares a received payment with its refunds and amount parts, and the smaller records these are
 * built from. A TVUZoPIX owns its components and its refunds by value, and a refund extends the
 * requested refund with id, status and times. Copying goes through Assign, which is plain
 * assignment, and the array elements also accept a base-class source through AssignSchema. Setters
 * may check, cut or refuse a value; the protected read methods mostly fill the fields directly.
 */
#pragma once
// Received PIX payments ("pix") and refunds ("devolucoes"), and the
// withdrawal/change record shared with the charge amount.

#include "pix/VUZoPIXSchema.h"

// Withdrawal ("saque") or change ("troco"). The provider member is named by
// the owner: "prestadorDoServicoDeSaque" in a charge, "prestadorDeServicoDeSaque"
// in a received payment.
class TVUZoPIXSaqueTroco : public TVUZoPIXSchema {
public:
    // The second name is the JSON key for the provider. It is fixed at construction, as no setter
    // exists and assignment leaves it alone.
    TVUZoPIXSaqueTroco(const QString &ObjectName = QStringLiteral("saque"),
                       const QString &prestadorStr = QStringLiteral("prestadorDoServicoDeSaque"));
    // Declared because the class has its own assignment. Unlike that assignment, a
    // copy-constructed record also takes over the provider key of its source.
    TVUZoPIXSaqueTroco(const TVUZoPIXSaqueTroco &) = default;
    TVUZoPIXSaqueTroco &operator=(const TVUZoPIXSaqueTroco &o);
    void Assign(const TVUZoPIXSaqueTroco &s) { *this = s; }
    void Clear() override;
    // Only the agent type decides: a record with an amount or a provider but with maNENHUM still
    // counts as empty. Set modalidadeAgente whenever the record is meant to be used.
    bool IsEmpty() const override { return fmodalidadeAgente == maNENHUM; }

    // Below zero (-1 after Clear) when absent; absent is not written.
    Currency valor() const { return fvalor; }
    // A negative amount raises EVUZoPixException.
    void setvalor(Currency v);
    bool modalidadeAlteracao() const { return fmodalidadeAlteracao; }
    void setmodalidadeAlteracao(bool v) { fmodalidadeAlteracao = v; }
    TVUZoPIXModalidadeAgente modalidadeAgente() const { return fmodalidadeAgente; }
    void setmodalidadeAgente(TVUZoPIXModalidadeAgente v) { fmodalidadeAgente = v; }
    int prestadorDoServicoDeSaque() const { return fprestadorDoServicoDeSaque; }
    // Raises EVUZoPixException when ChecarISPB refuses the number, and then keeps the former one.
    void setprestadorDoServicoDeSaque(int v);

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fprestadorStr;
    // Starts at the same -1 that Clear assigns, so a new record and a cleared one behave alike.
    Currency fvalor = Currency::fromInt(-1);
    bool fmodalidadeAlteracao = false;
    TVUZoPIXModalidadeAgente fmodalidadeAgente = maNENHUM;
    // -1 means "no provider". 0 is a real number, written as "00000000", so it cannot serve as the
    // mark.
    int fprestadorDoServicoDeSaque = -1;
};

// Wraps a single amount in an object of its own, as in "juros": {"valor": "1.50"}. Here zero means
// empty, unlike TVUZoPIXSaqueTroco, where absence is below zero.
class TVUZoPIXValor : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXValor(const QString &ObjectName = QStringLiteral("original")) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXValor &s) { *this = s; }
    void Clear() override { fvalor = Currency(); }
    bool IsEmpty() const override { return fvalor.isZero(); }
    Currency valor() const { return fvalor; }
    void setvalor(Currency v) { fvalor = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override { pixjson::addAmount(j, "valor", fvalor); }
    void DoReadFromJSon(const TVUZoJSON &j) override { fvalor = pixjson::getAmount(j, "valor"); }

private:
    Currency fvalor;
};

// Breaks a payment's amount into its parts. Nothing here adds the parts up or compares them with
// the payment's total; the caller keeps them consistent.
class TVUZoPIXComponentesValor : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXComponentesValor(const QString &ObjectName = QStringLiteral("componentesValor"));
    void Assign(const TVUZoPIXComponentesValor &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;

    TVUZoPIXValor &original() { return foriginal; }
    TVUZoPIXSaqueTroco &saque() { return fsaque; }
    TVUZoPIXSaqueTroco &troco() { return ftroco; }
    TVUZoPIXValor &juros() { return fjuros; }
    TVUZoPIXValor &multa() { return fmulta; }
    TVUZoPIXValor &abatimento() { return fabatimento; }
    TVUZoPIXValor &desconto() { return fdesconto; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TVUZoPIXValor foriginal{QStringLiteral("original")};
    // Both records override the default provider key, since a received payment spells it
    // "prestadorDe..." and a charge "prestadorDo...". The member names given here are also the
    // JSON names, so changing one changes the format.
    TVUZoPIXSaqueTroco fsaque{QStringLiteral("saque"), QStringLiteral("prestadorDeServicoDeSaque")};
    TVUZoPIXSaqueTroco ftroco{QStringLiteral("troco"), QStringLiteral("prestadorDeServicoDeSaque")};
    TVUZoPIXValor fjuros{QStringLiteral("juros")};
    TVUZoPIXValor fmulta{QStringLiteral("multa")};
    TVUZoPIXValor fabatimento{QStringLiteral("abatimento")};
    TVUZoPIXValor fdesconto{QStringLiteral("desconto")};
};

// Times of request and settlement of a refund. An invalid QDateTime means "not known", and one
// valid time makes the record non-empty.
class TVUZoPIXHorario : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXHorario(const QString &ObjectName = QStringLiteral("horario")) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXHorario &s) { *this = s; }
    void Clear() override { fsolicitacao = QDateTime(); fliquidacao = QDateTime(); }
    bool IsEmpty() const override { return !fsolicitacao.isValid() && !fliquidacao.isValid(); }

    QDateTime solicitacao() const { return fsolicitacao; }
    void setsolicitacao(const QDateTime &v) { fsolicitacao = v; }
    int solicitacao_Bias() const { return PixBiasDe(fsolicitacao); }
    // Works on the time already stored, so set the time first and the bias after it; a later
    // setsolicitacao replaces the whole value, bias included.
    void setsolicitacao_Bias(int bias) { fsolicitacao = PixComBias(fsolicitacao, bias); }
    QDateTime liquidacao() const { return fliquidacao; }
    void setliquidacao(const QDateTime &v) { fliquidacao = v; }
    int liquidacao_Bias() const { return PixBiasDe(fliquidacao); }
    void setliquidacao_Bias(int bias) { fliquidacao = PixComBias(fliquidacao, bias); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QDateTime fsolicitacao;
    QDateTime fliquidacao;
};

// What a caller sends to ask for a refund, and the base of the refund that comes back. Zero in the
// amount and ndNENHUMA in the nature mean "not given".
class TVUZoPIXDevolucaoSolicitada : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXDevolucaoSolicitada(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXDevolucaoSolicitada &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;

    Currency valor() const { return fvalor; }
    void setvalor(Currency v) { fvalor = v; }
    TVUZoPIXNaturezaDevolucao natureza() const { return fnatureza; }
    void setnatureza(TVUZoPIXNaturezaDevolucao v) { fnatureza = v; }
    QString descricao() const { return fdescricao; }
    // Longer text is cut without an error: of 150 characters the first 140 are kept.
    void setdescricao(const QString &v) { fdescricao = v.left(140); }

    // Section "DevolucaoSolicitada" of INI text or of an INI file (see
    // pixini::carregar): "descricao", "naturezaDevolucao" (the ordinal of
    // TVUZoPIXNaturezaDevolucao) and "valor". Always returns false.
    bool LoadFromIni(const QString &aIniStr);

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

    QString fdescricao;
    TVUZoPIXNaturezaDevolucao fnatureza = ndNENHUMA;
    Currency fvalor;
};

// A refund as reported inside a payment. It overrides Clear, IsEmpty and both JSON methods, each
// calling the base version first, so a field added to the base needs no change here.
class TVUZoPIXDevolucao : public TVUZoPIXDevolucaoSolicitada {
public:
    explicit TVUZoPIXDevolucao(const QString &ObjectName = QString()) : TVUZoPIXDevolucaoSolicitada(ObjectName) {}
    void Assign(const TVUZoPIXDevolucao &s) { *this = s; }
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override;
    bool IsEmpty() const override;

    QString id() const { return fid; }
    // Trims the id and, with fIsBacen on, raises EVUZoPixException if it is malformed.
    void setid(const QString &v);
    QString rtrId() const { return frtrId; }
    void setrtrId(const QString &v) { frtrId = v; }
    QString motivo() const { return fmotivo; }
    void setmotivo(const QString &v) { fmotivo = v.left(140); }
    TVUZoPIXStatusDevolucao status() const { return fstatus; }
    void setstatus(TVUZoPIXStatusDevolucao v) { fstatus = v; }
    TVUZoPIXHorario &horario() { return fhorario; }
    // The const form lets a refund reached through a const reference be read; the other one
    // returns the member for changes in place.
    const TVUZoPIXHorario &horario() const { return fhorario; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fid;
    QString fmotivo;
    QString frtrId;
    TVUZoPIXStatusDevolucao fstatus = stdNENHUM;
    TVUZoPIXHorario fhorario;
};

// List of refunds under the default name "devolucoes", the one a payment uses for its own list.
class TVUZoPIXDevolucoes : public TVUZoPIXSchemaArrayOf<TVUZoPIXDevolucao> {
public:
    explicit TVUZoPIXDevolucoes(const QString &ArrayName = QStringLiteral("devolucoes"))
        : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// One received payment. It is empty only when all its fields, its components and its refund list
// are, so a single refund is enough to have it treated as filled.
class TVUZoPIX : public TVUZoPIXSchema {
public:
    explicit TVUZoPIX(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIX &s) { *this = s; }
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override;
    bool IsEmpty() const override;

    QString endToEndId() const { return fendToEndId; }
    void setendToEndId(const QString &v);
    QString txid() const { return ftxid; }
    // Takes "***" as "no txid" and clears the field; other text is trimmed and checked when
    // fIsBacen is on.
    void settxid(const QString &v);
    Currency valor() const { return fvalor; }
    void setvalor(Currency v) { fvalor = v; }
    TVUZoPIXComponentesValor &componentesValor() { return fcomponentesValor; }
    QString chave() const { return fchave; }
    // Raises EVUZoPixException when ChecarChavePix returns an error; the accepted key is stored as
    // given, without trimming.
    void setchave(const QString &v);
    QDateTime horario() const { return fhorario; }
    void sethorario(const QDateTime &v) { fhorario = v; }
    int horario_Bias() const { return PixBiasDe(fhorario); }
    // Needs the time to be set beforehand, as the bias is applied to the stored value and not
    // remembered on its own.
    void sethorario_Bias(int bias) { fhorario = PixComBias(fhorario, bias); }
    QString infoPagador() const { return finfoPagador; }
    // Cut to 140 characters when set by the caller; text read from JSON is kept at its full
    // length.
    void setinfoPagador(const QString &v) { finfoPagador = v.left(140); }
    TVUZoPIXDevolucoes &devolucoes() { return fdevolucoes; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fendToEndId;
    QString ftxid;
    Currency fvalor;
    TVUZoPIXComponentesValor fcomponentesValor;
    QString fchave;
    QDateTime fhorario;
    QString finfoPagador;
    TVUZoPIXDevolucoes fdevolucoes;
};

// The list used by TVUZoPIXConsultados, found in JSON under "pix" unless another name is given.
class TVUZoPIXArray : public TVUZoPIXSchemaArrayOf<TVUZoPIX> {
public:
    explicit TVUZoPIXArray(const QString &ArrayName = QStringLiteral("pix")) : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// The zero date-time of the API records, 30/12/1899 00:00 UTC, written for
// a time that is always written but was never set.
QString PixDataHoraOuZero(const QDateTime &value);
