/*
 * Declares the records as classes over TVUZoPIXSchema, whose public WriteToJSon and ReadFromJSon
 * are the way in, as the Do methods are protected. A caller fills the plain fields through setters
 * and the nested records through accessors that return references. Charges are gathered in an
 * array, which the query result pairs with the parameters of the query. The forms of a charge, and
 * those of a solicitation, share one base that holds the fields and the JSON mapping, so a change
 * there reaches every form.
 */
#pragma once
// Recurring charges ("cobr") issued under a recurrence, with their payment
// attempts and histories, and recurrence solicitations ("solicrec") that
// propose a recurrence to a payer. Nested parts are created on first use,
// as in the recurrence records.

#include "pix/VUZoPIXSchemasRec.h"

// The amount of a recurring charge is a single value, without the fine, interest, rebate and
// discount rules that a due-date charge carries.
class TVUZoPIXCobRValor : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXCobRValor(const QString &ObjectName = QStringLiteral("valor")) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { foriginal = Currency(); }
    // Zero stands for "not set", so an amount of 0.00 cannot be told apart from no amount.
    bool IsEmpty() const override { return foriginal.isZero(); }
    Currency original() const { return foriginal; }
    void setoriginal(Currency v) { foriginal = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override { pixjson::addAmount(j, "original", foriginal); }
    void DoReadFromJSon(const TVUZoJSON &j) override { foriginal = pixjson::getAmount(j, "original"); }

private:
    Currency foriginal;
};

// One attempt to collect a charge, with its kind, status, settlement day, rejection and update
// history. It is the element type of TVUZoPIXCobRHistoricoTentativas.
class TVUZoPIXCobRTentativa : public TVUZoPIXSchema {
public:
    // The name is empty by default because attempts are elements of an array rather than named
    // members.
    explicit TVUZoPIXCobRTentativa(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override;
    bool IsEmpty() const override;
    QString endToEndId() const { return fendToEndId; }
    // Checked (32 letters and digits) when IsBacen.
    void setendToEndId(const QString &v);
    TVUZoPIXTipoTentativaCobranca tipo() const { return ftipo; }
    void settipo(TVUZoPIXTipoTentativaCobranca v) { ftipo = v; }
    TVUZoPIXStatusTentativaCobranca status() const { return fstatus; }
    void setstatus(TVUZoPIXStatusTentativaCobranca v) { fstatus = v; }
    QDate dataLiquidacao() const { return fdataLiquidacao; }
    // An invalid QDate means there is no settlement day; it is also what Clear leaves.
    void setdataLiquidacao(const QDate &v) { fdataLiquidacao = v; }
    // Hands out the nested record itself, so changes made through the reference belong to this
    // attempt. As parts are created on first use, asking for one merely to look at it may create
    // it.
    TVUZoPIXRecRejeicao &rejeicao() { return frejeicao(); }
    TVUZoPIXCobRHistoricoTentativaAtualizacao &atualizacao() { return fatualizacao(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fendToEndId;
    // The initial values match those set by Clear, so a new attempt is empty without a call to
    // Clear.
    TVUZoPIXTipoTentativaCobranca ftipo = ttcNENHUM;
    TVUZoPIXStatusTentativaCobranca fstatus = steNENHUM;
    QDate fdataLiquidacao;
    // The text given to the holder is the JSON member name of the part. Changing it changes the
    // data exchanged, not just a label.
    TVUZoPIXParte<TVUZoPIXRecRejeicao> frejeicao{QStringLiteral("rejeicao")};
    TVUZoPIXParte<TVUZoPIXCobRHistoricoTentativaAtualizacao> fatualizacao{QStringLiteral("atualizacao")};
};

// Supplies the member name "tentativas", so the list can be held as a nested part of the charge
// like any single record.
class TVUZoPIXCobRHistoricoTentativas : public TVUZoPIXSchemaArrayOf<TVUZoPIXCobRTentativa> {
public:
    explicit TVUZoPIXCobRHistoricoTentativas(const QString &ArrayName = QStringLiteral("tentativas"))
        : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// "ajusteDiaUtil" (move a due date off a non-working day) is always
// written; it is true after Clear.
class TVUZoPIXCobRBase : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXCobRBase(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override;
    bool IsEmpty() const override;

    QString idRec() const { return fidRec; }
    // Trimmed; checked when IsBacen.
    void setidRec(const QString &v);
    QString txId() const { return ftxId; }
    // Trimmed; checked as a charge txid (26 to 35) when IsBacen.
    void settxId(const QString &v);
    TVUZoPIXRetentativa politicaRetentativa() const { return fpoliticaRetentativa; }
    void setpoliticaRetentativa(TVUZoPIXRetentativa v) { fpoliticaRetentativa = v; }
    TVUZoPIXStatusRegistroCobranca status() const { return fstatus; }
    void setstatus(TVUZoPIXStatusRegistroCobranca v) { fstatus = v; }
    QString infoAdicional() const { return finfoAdicional; }
    // Longer text is cut without an error: of 150 characters the first 140 are kept. The limit
    // belongs to this setter; reading from JSON stores the text as it comes.
    void setinfoAdicional(const QString &v) { finfoAdicional = v.left(140); }
    bool ajusteDiaUtil() const { return fajusteDiaUtil; }
    void setajusteDiaUtil(bool v) { fajusteDiaUtil = v; }
    // The accessors of the nested parts are not const, since they allow changes and may create the
    // part. Code that holds a const charge can read the plain fields but not these.
    TVUZoPIXDadosDevedor &devedor() { return fdevedor(); }
    TVUZoPIXCobRRecebedor &recebedor() { return frecebedor(); }
    TVUZoPIXCalendarioCobR &calendario() { return fcalendario(); }
    TVUZoPIXCobRValor &valor() { return fvalor(); }
    TVUZoPIXRecEncerramento &encerramento() { return fencerramento(); }
    TVUZoPIXCobRHistoricoAtualizacao &atualizacao() { return fatualizacao(); }
    TVUZoPIXCobRHistoricoTentativas &tentativas() { return ftentativas(); }
    // Uses the general Pix list type, the same one a complete due-date charge holds.
    TVUZoPIXArray &pix() { return fpix(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fidRec, ftxId;
    TVUZoPIXRetentativa fpoliticaRetentativa = rttNENHUM;
    TVUZoPIXStatusRegistroCobranca fstatus = srcNENHUM;
    QString finfoAdicional;
    // Must start as true, as after Clear: IsEmpty expects it, and with false a newly built charge
    // would already count as filled.
    bool fajusteDiaUtil = true;
    TVUZoPIXParte<TVUZoPIXDadosDevedor> fdevedor{QStringLiteral("devedor")};
    TVUZoPIXParte<TVUZoPIXCobRRecebedor> frecebedor{QStringLiteral("recebedor")};
    TVUZoPIXParte<TVUZoPIXCalendarioCobR> fcalendario{QStringLiteral("calendario")};
    TVUZoPIXParte<TVUZoPIXCobRValor> fvalor{QStringLiteral("valor")};
    TVUZoPIXParte<TVUZoPIXRecEncerramento> fencerramento{QStringLiteral("encerramento")};
    // Although the accessor has the same name as the one in an attempt, this is a different
    // history type, for the charge as a whole.
    TVUZoPIXParte<TVUZoPIXCobRHistoricoAtualizacao> fatualizacao{QStringLiteral("atualizacao")};
    TVUZoPIXParte<TVUZoPIXCobRHistoricoTentativas> ftentativas{QStringLiteral("tentativas")};
    TVUZoPIXParte<TVUZoPIXArray> fpix{QStringLiteral("pix")};
};

// This type and the three that follow add no members to the base. They let a signature say which
// form of the charge it takes, while AssignSchema in the base still copies between them.
class TVUZoPIXCobRSolicitada : public TVUZoPIXCobRBase {
public:
    using TVUZoPIXCobRBase::TVUZoPIXCobRBase;
};
class TVUZoPIXCobRGerada : public TVUZoPIXCobRBase {
public:
    using TVUZoPIXCobRBase::TVUZoPIXCobRBase;
};
class TVUZoPIXCobRRevisada : public TVUZoPIXCobRBase {
public:
    using TVUZoPIXCobRBase::TVUZoPIXCobRBase;
};
class TVUZoPIXCobRCompleta : public TVUZoPIXCobRBase {
public:
    using TVUZoPIXCobRBase::TVUZoPIXCobRBase;
};
// List of complete charges, as a query returns them.
class TVUZoPIXCobRCompletaArray : public TVUZoPIXSchemaArrayOf<TVUZoPIXCobRCompleta> {
public:
    // "cobsr" is also the name that TVUZoPIXCobsRConsultadas passes for its list, so the two
    // should stay equal.
    explicit TVUZoPIXCobRCompletaArray(const QString &ArrayName = QStringLiteral("cobsr")) : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// Once not empty, "inicio" and "fim" are always written (zero date-time
// when unset); the texts are not checked.
class TVUZoPIXCobRConsultaParametros : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXCobRConsultaParametros(const QString &ObjectName = QStringLiteral("parametros"))
        : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;
    QDateTime inicio() const { return finicio; }
    // No order between start and end is enforced here; an invalid value means the limit was not
    // set.
    void setinicio(const QDateTime &v) { finicio = v; }
    QDateTime fim() const { return ffim; }
    void setfim(const QDateTime &v) { ffim = v; }
    QString idRec() const { return fidRec; }
    // Stored exactly as given, whereas setidRec of a charge trims the text and may check it.
    void setidRec(const QString &v) { fidRec = v; }
    QString cpf() const { return fcpf; }
    void setcpf(const QString &v) { fcpf = v; }
    QString cnpj() const { return fcnpj; }
    void setcnpj(const QString &v) { fcnpj = v; }
    TVUZoPIXStatusRegistroCobranca status() const { return fstatus; }
    void setstatus(TVUZoPIXStatusRegistroCobranca v) { fstatus = v; }
    // The receiver type here is the one of recurrence solicitations, not the TVUZoPIXCobRRecebedor
    // used inside a charge.
    TVUZoPIXRecSolicRecebedor &recebedor() { return frecebedor(); }
    TVUZoPIXPaginacao &paginacao() { return fpaginacao(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QDateTime finicio, ffim;
    QString fidRec, fcpf, fcnpj;
    // srcNENHUM means that no status is given, and the member is then left out of the JSON.
    TVUZoPIXStatusRegistroCobranca fstatus = srcNENHUM;
    TVUZoPIXParte<TVUZoPIXRecSolicRecebedor> frecebedor{QStringLiteral("recebedor")};
    TVUZoPIXParte<TVUZoPIXPaginacao> fpaginacao{QStringLiteral("paginacao")};
};

// Result of a query: the parameters and the charges found. The base template handles both, and
// this class fixes the two types and the list name.
class TVUZoPIXCobsRConsultadas
    : public TVUZoPIXResultadoConsulta<TVUZoPIXCobRConsultaParametros, TVUZoPIXCobRCompletaArray> {
public:
    explicit TVUZoPIXCobsRConsultadas(const QString &ObjectName = QString())
        : TVUZoPIXResultadoConsulta(ObjectName, QStringLiteral("cobsr")) {}
    // Another name for lista() of the base; both give the same list, not a copy.
    TVUZoPIXCobRCompletaArray &cobsr() { return lista(); }
};

// The update history is written as "atualizacoes" here (a recurrence writes
// "atualizacao").
class TVUZoPIXSolicitacaoRecBase : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXSolicitacaoRecBase(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;
    QString idRec() const { return fidRec; }
    // Trimmed; checked when IsBacen, with the same check as the idRec of a charge.
    void setidRec(const QString &v);
    QString idSolicRec() const { return fidSolicRec; }
    // Trimmed; checked (29 characters beginning "SC") when IsBacen.
    void setidSolicRec(const QString &v);
    TVUZoPIXStatusSolicitacaoRecorrencia status() const { return fstatus; }
    void setstatus(TVUZoPIXStatusSolicitacaoRecorrencia v) { fstatus = v; }
    // The accessor is singular while the JSON member is plural; the name that counts is the one
    // given to the holder below.
    TVUZoPIXRecHistoricoAtualizacao &atualizacao() { return fatualizacao(); }
    TVUZoPIXCalendarioRecSolic &calendario() { return fcalendario(); }
    TVUZoPIXRecDestinatario &destinatario() { return fdestinatario(); }
    TVUZoPIXRecPayload &recPayload() { return frecPayload(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fidRec, fidSolicRec;
    // ssrNENHUM is what both Clear and IsEmpty take as "no status".
    TVUZoPIXStatusSolicitacaoRecorrencia fstatus = ssrNENHUM;
    TVUZoPIXParte<TVUZoPIXRecHistoricoAtualizacao> fatualizacao{QStringLiteral("atualizacoes")};
    TVUZoPIXParte<TVUZoPIXCalendarioRecSolic> fcalendario{QStringLiteral("calendario")};
    TVUZoPIXParte<TVUZoPIXRecDestinatario> fdestinatario{QStringLiteral("destinatario")};
    TVUZoPIXParte<TVUZoPIXRecPayload> frecPayload{QStringLiteral("recPayload")};
};

// Like the forms of the charge, this type and the two after it add nothing to their base and
// differ just in name.
class TVUZoPIXSolicitacaoRecCompleta : public TVUZoPIXSolicitacaoRecBase {
public:
    using TVUZoPIXSolicitacaoRecBase::TVUZoPIXSolicitacaoRecBase;
};
class TVUZoPIXSolicitacaoRecSolicitada : public TVUZoPIXSolicitacaoRecBase {
public:
    using TVUZoPIXSolicitacaoRecBase::TVUZoPIXSolicitacaoRecBase;
};
class TVUZoPIXSolicitacaoRecRevisada : public TVUZoPIXSolicitacaoRecBase {
public:
    using TVUZoPIXSolicitacaoRecBase::TVUZoPIXSolicitacaoRecBase;
};
