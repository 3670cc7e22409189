/*
 * Declares the data model of a PIX recurrence as classes that own their fields and can clear,
 * test, write and read themselves as JSON. A container keeps its nested objects in TVUZoPIXParte
 * members, each given the JSON name of its part, and passes Clear, Vazia, Escrever and Ler down to
 * them. Callers fill a nested part through the reference its getter returns, and plain values
 * through setters, some of which cut or check the value first. TVUZoPIXRecBase gathers what
 * proposals, full records and request bodies share; the latter two differ in how they hold the
 * location. The query classes pair a set of filters with a list of results.
 */
#pragma once
// Recurrence ("rec", automatic PIX) records: the payer's authorisation for a
// receiver to charge periodically, with its contract, value rules,
// calendar, participants, activation journey, closing and status history;
// and the queries of recurrences and of their locations.
//
// Most nested parts are created on first use: the getter creates the part,
// writing skips a part that does not exist or is empty, reading creates
// every part it reads.

#include "pix/VUZoPIXSchemaPartes.h"
#include "pix/VUZoPIXSchemasConsulta.h"

// The name alone is enough here because the members of TVUZoPIXRecCompleta that need the complete
// type are defined in the .cpp. An inline body that used the solicitation would need its full
// definition in this header.
class TVUZoPIXSolicitacaoRecCompleta;

// A party of a recurrence. The setters of the fixed-length identifiers
// refuse any other length ("Campo %s deve conter %d caracteres") and keep
// the previous value; Clear, Assign and reading do not check.
class TVUZoPIXRecParticipante : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRecParticipante(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    // Clears, then copies every field of Source when it is given.
    virtual void Assign(const TVUZoPIXRecParticipante *Source);
    // The way to blank a checked identifier, since its setter refuses an empty text.
    void Clear() override;
    bool IsEmpty() const override;

    QString cpf() const { return fcpf; }
    void setcpf(const QString &v);
    QString cnpj() const { return fcnpj; }
    // Independent of the CPF: setting one does not clear the other, and both are written when both
    // are filled. To turn a person into a company, call Clear first and fill the fields again.
    void setcnpj(const QString &v);
    QString nome() const { return fnome; }
    // Longer text is cut without an error, so a name of 150 characters keeps its first 140. The
    // other setters here that use left() behave the same way, while the identifiers with a fixed
    // length raise an exception instead.
    void setnome(const QString &v) { fnome = v.left(140); }
    QString convenio() const { return fconvenio; }
    void setconvenio(const QString &v) { fconvenio = v.left(60); }
    QString codMun() const { return fcodMun; }
    void setcodMun(const QString &v);
    QString ispbParticipante() const { return fispbParticipante; }
    void setispbParticipante(const QString &v);
    QString agencia() const { return fagencia; }
    // Keeps the first four characters: "12345" is stored as "1234". A shorter value is kept as
    // given, without padding.
    void setagencia(const QString &v) { fagencia = v.left(4); }
    QString conta() const { return fconta; }
    void setconta(const QString &v) { fconta = v.left(20); }
    TVUZoPIXTipoConta tipoConta() const { return ftipoConta; }
    void settipoConta(TVUZoPIXTipoConta v) { ftipoConta = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    // Replaces every field, including those whose key is absent, so nothing from before the read
    // is merged in.
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fcpf, fcnpj, fnome, fconvenio, fcodMun, fispbParticipante, fagencia, fconta;
    // ptcNENHUM means no account type was given; IsEmpty relies on this starting value to see a
    // new participant as empty.
    TVUZoPIXTipoConta ftipoConta = ptcNENHUM;
};

// This class and the participant classes after it add no fields or rules. They fix the default
// JSON name and give each role its own C++ type, so a debtor cannot be passed by mistake where a
// payer is expected.
class TVUZoPIXRecDevedor : public TVUZoPIXRecParticipante {
public:
    explicit TVUZoPIXRecDevedor(const QString &ObjectName = QStringLiteral("devedor")) : TVUZoPIXRecParticipante(ObjectName) {}
};
class TVUZoPIXRecRecebedor : public TVUZoPIXRecParticipante {
public:
    explicit TVUZoPIXRecRecebedor(const QString &ObjectName = QStringLiteral("recebedor")) : TVUZoPIXRecParticipante(ObjectName) {}
};
// Has the same JSON name as TVUZoPIXRecRecebedor but is a separate type; the two query parameter
// classes below use it for their receiver filter.
class TVUZoPIXRecSolicRecebedor : public TVUZoPIXRecParticipante {
public:
    explicit TVUZoPIXRecSolicRecebedor(const QString &ObjectName = QStringLiteral("recebedor"))
        : TVUZoPIXRecParticipante(ObjectName) {}
};
class TVUZoPIXRecPagador : public TVUZoPIXRecParticipante {
public:
    explicit TVUZoPIXRecPagador(const QString &ObjectName = QStringLiteral("pagador")) : TVUZoPIXRecParticipante(ObjectName) {}
};
class TVUZoPIXRecDestinatario : public TVUZoPIXRecParticipante {
public:
    explicit TVUZoPIXRecDestinatario(const QString &ObjectName = QStringLiteral("destinatario"))
        : TVUZoPIXRecParticipante(ObjectName) {}
};
class TVUZoPIXCobRRecebedor : public TVUZoPIXRecParticipante {
public:
    explicit TVUZoPIXCobRRecebedor(const QString &ObjectName = QStringLiteral("recebedor"))
        : TVUZoPIXRecParticipante(ObjectName) {}
};

// Holds how often the recurrence charges, the period it covers and the moment the solicitation
// expires. The setters do not compare the dates, so an end before the start is stored as given,
// and an invalid date means "not set".
class TVUZoPIXCalendarioRecBase : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXCalendarioRecBase(const QString &ObjectName = QStringLiteral("calendario"))
        : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;
    TVUZoPIXPeriodicidade periodicidade() const { return fperiodicidade; }
    void setperiodicidade(TVUZoPIXPeriodicidade v) { fperiodicidade = v; }
    // A plain date without time of day, so no time zone can shift it to the day before or after;
    // only the expiry below has a time.
    QDate dataInicial() const { return fdataInicial; }
    void setdataInicial(const QDate &v) { fdataInicial = v; }
    QDate dataFinal() const { return fdataFinal; }
    void setdataFinal(const QDate &v) { fdataFinal = v; }
    QDateTime dataExpiracaoSolicitacao() const { return fdataExpiracaoSolicitacao; }
    void setdataExpiracaoSolicitacao(const QDateTime &v) { fdataExpiracaoSolicitacao = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TVUZoPIXPeriodicidade fperiodicidade = perNENHUM;
    QDate fdataInicial, fdataFinal;
    QDateTime fdataExpiracaoSolicitacao;
};
// Adds nothing to the base, and an object built without a name is still called "calendario". Being
// a distinct type from TVUZoPIXCalendarioRecSolic, it lets either gain fields later without
// touching the other.
class TVUZoPIXCalendarioRec : public TVUZoPIXCalendarioRecBase {
public:
    using TVUZoPIXCalendarioRecBase::TVUZoPIXCalendarioRecBase;
};
class TVUZoPIXCalendarioRecSolic : public TVUZoPIXCalendarioRecBase {
public:
    using TVUZoPIXCalendarioRecBase::TVUZoPIXCalendarioRecBase;
};

// One status update of a history: "status" then "data" (wall-clock time).
template <typename TStatus, QString (*ParaTexto)(TStatus), TStatus (*DeTexto)(const QString &)>
class TVUZoPIXAtualizacaoBase : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXAtualizacaoBase(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    // The cast succeeds only for the same combination of status type and converters. An update of
    // a charge passed to an update of a recurrence is therefore ignored, and this object keeps its
    // values.
    void AssignSchema(const TVUZoPIXSchema &s) override
    {
        if (auto p = dynamic_cast<const TVUZoPIXAtualizacaoBase *>(&s))
            *this = *p;
    }
    void Clear() override
    {
        // The template does not know the names of the enumeration's values, so it takes 0 as "no
        // status". An enumeration used with it must keep its "none" value at 0, or a cleared
        // update would show a real status.
        fstatus = TStatus(0);
        fdata = QDateTime();
    }
    // Either field is enough to count: an update with a date but status 0 is not empty.
    bool IsEmpty() const override { return int(fstatus) == 0 && !fdata.isValid(); }
    TStatus status() const { return fstatus; }
    void setstatus(TStatus v) { fstatus = v; }
    QDateTime data() const { return fdata; }
    void setdata(const QDateTime &v) { fdata = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override
    {
        // ParaTexto is a template argument, so the converter is fixed at compile time and no
        // function pointer is stored in the object.
        pixjson::addString(j, "status", ParaTexto(fstatus), false);
        pixjson::addString(j, "data", PixDataHoraSemFuso(fdata), false);
    }
    void DoReadFromJSon(const TVUZoJSON &j) override
    {
        // Reads the time with the counterpart of the converter used for writing. No zone is
        // applied, so the value must not be treated as UTC without knowing where the text came
        // from.
        fdata = PixLerDataHoraSemFuso(pixjson::getString(j, "data"));
        fstatus = DeTexto(pixjson::getString(j, "status"));
    }

private:
    TStatus fstatus = TStatus(0);
    QDateTime fdata;
};

// Binds the template to the recurrence status and its two converters. A converter for another
// enumeration does not match the template parameters and fails to compile, so status types cannot
// be mixed.
class TVUZoPIXRecAtualizacao
    : public TVUZoPIXAtualizacaoBase<TVUZoPIXStatusRecorrencia, StatusRecorrenciaParaTexto, TextoParaStatusRecorrencia> {
public:
    using TVUZoPIXAtualizacaoBase::TVUZoPIXAtualizacaoBase;
};
// The same update for a charge, with its own status enumeration; the class after it does this for
// a single charge attempt.
class TVUZoPIXCobRAtualizacao
    : public TVUZoPIXAtualizacaoBase<TVUZoPIXStatusRegistroCobranca, StatusRegistroCobrancaParaTexto,
                                     TextoParaStatusRegistroCobranca> {
public:
    using TVUZoPIXAtualizacaoBase::TVUZoPIXAtualizacaoBase;
};
class TVUZoPIXCobRTentativaAtualizacao
    : public TVUZoPIXAtualizacaoBase<TVUZoPIXStatusTentativaCobranca, StatusTentativaCobrancaParaTexto,
                                     TextoParaStatusTentativaCobranca> {
public:
    using TVUZoPIXAtualizacaoBase::TVUZoPIXAtualizacaoBase;
};

// The array name is the owner's: "atualizacao" in a recurrence,
// "atualizacoes" in a solicitation.
class TVUZoPIXRecHistoricoAtualizacao : public TVUZoPIXSchemaArrayOf<TVUZoPIXRecAtualizacao> {
public:
    // The default suits a recurrence; an owner that uses the plural key has to pass its name here.
    explicit TVUZoPIXRecHistoricoAtualizacao(const QString &ArrayName = QStringLiteral("atualizacao"))
        : TVUZoPIXSchemaArrayOf(ArrayName) {}
};
class TVUZoPIXCobRHistoricoAtualizacao : public TVUZoPIXSchemaArrayOf<TVUZoPIXCobRAtualizacao> {
public:
    explicit TVUZoPIXCobRHistoricoAtualizacao(const QString &ArrayName = QStringLiteral("atualizacao"))
        : TVUZoPIXSchemaArrayOf(ArrayName) {}
};
class TVUZoPIXCobRHistoricoTentativaAtualizacao : public TVUZoPIXSchemaArrayOf<TVUZoPIXCobRTentativaAtualizacao> {
public:
    // Shares the default array name with the two histories above but holds attempt updates, so the
    // element type and not the name tells them apart.
    explicit TVUZoPIXCobRHistoricoTentativaAtualizacao(const QString &ArrayName = QStringLiteral("atualizacao"))
        : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// ---- parts of a recurrence

class TVUZoPIXRecVinculo : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRecVinculo(const QString &ObjectName = QStringLiteral("vinculo")) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    // Counts the debtor through Vazia rather than through the getter, because the getter would
    // create the part just by asking.
    bool IsEmpty() const override { return fcontrato.isEmpty() && fobjeto.isEmpty() && fdevedor.Vazia(); }
    QString contrato() const { return fcontrato; }
    // Cut at 35 characters without an error. Two contract numbers that differ only after the 35th
    // character become equal here, so callers that need the full number must check its length
    // first.
    void setcontrato(const QString &v) { fcontrato = v.left(35); }
    QString objeto() const { return fobjeto; }
    void setobjeto(const QString &v) { fobjeto = v.left(35); }
    // Not const, because the first call creates the debtor. The reference leads to the part
    // itself, so changes made through it belong to this object.
    TVUZoPIXRecDevedor &devedor() { return fdevedor(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fcontrato, fobjeto;
    // The text in braces is the key the part has in the JSON; changing it changes the format
    // exchanged, not just a label.
    TVUZoPIXParte<TVUZoPIXRecDevedor> fdevedor{QStringLiteral("devedor")};
};

// Holds a fixed amount and a minimum set by the receiver, each optional. Nothing here stops both
// from being filled or compares them; in that case both are written.
class TVUZoPIXRecValor : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRecValor(const QString &ObjectName = QStringLiteral("valor")) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { fvalorRec = fvalorMinimoRecebedor = Currency(); }
    // Zero is the "not given" state of both amounts, so a value part with two zeros is empty and
    // its owner leaves it out.
    bool IsEmpty() const override { return fvalorRec.isZero() && fvalorMinimoRecebedor.isZero(); }
    Currency valorRec() const { return fvalorRec; }
    // Takes any amount, negative ones included; the caller is responsible for the range.
    void setvalorRec(Currency v) { fvalorRec = v; }
    Currency valorMinimoRecebedor() const { return fvalorMinimoRecebedor; }
    void setvalorMinimoRecebedor(Currency v) { fvalorMinimoRecebedor = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    Currency fvalorRec, fvalorMinimoRecebedor;
};

class TVUZoPIXRecRejeicao : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRecRejeicao(const QString &ObjectName = QStringLiteral("rejeicao")) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override
    {
        fcodigo = crjNENHUM;
        fdescricao.clear();
    }
    bool IsEmpty() const override { return fcodigo == crjNENHUM && fdescricao.isEmpty(); }
    TVUZoPIXCodRejeicao codigo() const { return fcodigo; }
    void setcodigo(TVUZoPIXCodRejeicao v) { fcodigo = v; }
    QString descricao() const { return fdescricao; }
    // Cut at 105 characters without an error: a description of 120 loses its last 15.
    void setdescricao(const QString &v) { fdescricao = v.left(105); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TVUZoPIXCodRejeicao fcodigo = crjNENHUM;
    QString fdescricao;
};

// Like a rejection, but it also records who asked for the cancellation. The requester alone is
// enough to make the part non-empty and have it written.
class TVUZoPIXRecCancelamento : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRecCancelamento(const QString &ObjectName = QStringLiteral("cancelamento"))
        : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override
    {
        return fcodigo == cclNENHUM && fdescricao.isEmpty() && fsolicitante == sttNENHUM;
    }
    TVUZoPIXCodCancelamento codigo() const { return fcodigo; }
    void setcodigo(TVUZoPIXCodCancelamento v) { fcodigo = v; }
    QString descricao() const { return fdescricao; }
    void setdescricao(const QString &v) { fdescricao = v.left(105); }
    TVUZoPIXSolicitante solicitante() const { return fsolicitante; }
    void setsolicitante(TVUZoPIXSolicitante v) { fsolicitante = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TVUZoPIXCodCancelamento fcodigo = cclNENHUM;
    QString fdescricao;
    TVUZoPIXSolicitante fsolicitante = sttNENHUM;
};

// Groups the two ways a recurrence can end. They are separate parts and filling one does not clear
// the other, so the caller must fill only the one that applies.
class TVUZoPIXRecEncerramento : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRecEncerramento(const QString &ObjectName = QStringLiteral("encerramento"))
        : TVUZoPIXSchema(ObjectName) {}
    void Clear() override
    {
        frejeicao.Clear();
        fcancelamento.Clear();
    }
    // Merely calling rejeicao() or cancelamento() creates an empty part, which still counts as
    // empty here, so looking at the closing does not cause it to be written.
    bool IsEmpty() const override { return frejeicao.Vazia() && fcancelamento.Vazia(); }
    TVUZoPIXRecRejeicao &rejeicao() { return frejeicao(); }
    TVUZoPIXRecCancelamento &cancelamento() { return fcancelamento(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override
    {
        frejeicao.Escrever(j);
        fcancelamento.Escrever(j);
    }
    void DoReadFromJSon(const TVUZoJSON &j) override
    {
        frejeicao.Ler(j);
        fcancelamento.Ler(j);
    }

private:
    TVUZoPIXParte<TVUZoPIXRecRejeicao> frejeicao{QStringLiteral("rejeicao")};
    TVUZoPIXParte<TVUZoPIXRecCancelamento> fcancelamento{QStringLiteral("cancelamento")};
};

class TVUZoPIXRecDadosJornada : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRecDadosJornada(const QString &ObjectName = QStringLiteral("dadosJornada"))
        : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { ftxid.clear(); }
    bool IsEmpty() const override { return ftxid.isEmpty(); }
    QString txid() const { return ftxid; }
    // Stored as given: the id is neither trimmed nor checked for length, unlike idRec in the
    // recurrence.
    void settxid(const QString &v) { ftxid = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override { pixjson::addString(j, "txid", ftxid, false); }
    void DoReadFromJSon(const TVUZoJSON &j) override { ftxid = pixjson::getString(j, "txid"); }

private:
    QString ftxid;
};

class TVUZoPIXRecDadosQR : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRecDadosQR(const QString &ObjectName = QStringLiteral("dadosQR")) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override
    {
        fjornada = jorNENHUM;
        fpixCopiaECola.clear();
    }
    bool IsEmpty() const override { return fjornada == jorNENHUM && fpixCopiaECola.isEmpty(); }
    TVUZoPIXJornada jornada() const { return fjornada; }
    void setjornada(TVUZoPIXJornada v) { fjornada = v; }
    QString pixCopiaECola() const { return fpixCopiaECola; }
    // Kept at full length, without the cut used for descriptions: a PIX copy-and-paste code ends
    // in a checksum, so a shortened one would be refused when paid.
    void setpixCopiaECola(const QString &v) { fpixCopiaECola = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TVUZoPIXJornada fjornada = jorNENHUM;
    QString fpixCopiaECola;
};

// States through which journey the payer activated the recurrence, with the data of that journey.
// The type uses the same enumeration as jornada in TVUZoPIXRecDadosQR, but the two fields are
// stored apart and nothing keeps them equal.
class TVUZoPIXRecAtivacao : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRecAtivacao(const QString &ObjectName = QStringLiteral("ativacao")) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override
    {
        ftipoJornada = jorNENHUM;
        fdadosJornada.Clear();
    }
    // A journey type without further data is enough to have the activation written, in which case
    // "dadosJornada" is left out.
    bool IsEmpty() const override { return ftipoJornada == jorNENHUM && fdadosJornada.Vazia(); }
    TVUZoPIXJornada tipoJornada() const { return ftipoJornada; }
    void settipoJornada(TVUZoPIXJornada v) { ftipoJornada = v; }
    TVUZoPIXRecDadosJornada &dadosJornada() { return fdadosJornada(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TVUZoPIXJornada ftipoJornada = jorNENHUM;
    TVUZoPIXParte<TVUZoPIXRecDadosJornada> fdadosJornada{QStringLiteral("dadosJornada")};
};

// ---- the recurrence

class TVUZoPIXRecBase : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRecBase(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override;
    // A recurrence with only its id is already non-empty; one whose parts were touched but never
    // filled is still empty.
    bool IsEmpty() const override;

    QString idRec() const { return fidRec; }
    // Trimmed; checked (29 characters, "RN" or "RR" first) when IsBacen.
    void setidRec(const QString &v);
    TVUZoPIXStatusRecorrencia status() const { return fstatus; }
    // Any status can be set from any other; the order of states is not enforced here, and the
    // history in atualizacao() is not extended by this call.
    void setstatus(TVUZoPIXStatusRecorrencia v) { fstatus = v; }
    TVUZoPIXRetentativa politicaRetentativa() const { return fpoliticaRetentativa; }
    void setpoliticaRetentativa(TVUZoPIXRetentativa v) { fpoliticaRetentativa = v; }
    // This getter and those after it are not const because they may create their part. Code that
    // holds a const recurrence therefore cannot reach the parts and has to work on a copy or
    // through the JSON methods.
    TVUZoPIXRecValor &valor() { return fvalor(); }
    TVUZoPIXRecDadosQR &dadosQR() { return fdadosQR(); }
    TVUZoPIXRecVinculo &vinculo() { return fvinculo(); }
    TVUZoPIXRecPagador &pagador() { return fpagador(); }
    TVUZoPIXRecRecebedor &recebedor() { return frecebedor(); }
    TVUZoPIXRecAtivacao &ativacao() { return fativacao(); }
    TVUZoPIXCalendarioRec &calendario() { return fcalendario(); }
    TVUZoPIXRecEncerramento &encerramento() { return fencerramento(); }
    TVUZoPIXRecHistoricoAtualizacao &atualizacao() { return fatualizacao(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fidRec;
    TVUZoPIXStatusRecorrencia fstatus = strNENHUM;
    TVUZoPIXRetentativa fpoliticaRetentativa = rttNENHUM;
    // Adding a part takes more than a member and a getter: Clear, IsEmpty, DoWriteToJSon and
    // DoReadFromJSon in the .cpp list the parts one by one. One forgotten in Clear would carry old
    // data into a reused object; one forgotten in DoWriteToJSon would vanish from the output.
    TVUZoPIXParte<TVUZoPIXRecValor> fvalor{QStringLiteral("valor")};
    TVUZoPIXParte<TVUZoPIXRecDadosQR> fdadosQR{QStringLiteral("dadosQR")};
    TVUZoPIXParte<TVUZoPIXRecVinculo> fvinculo{QStringLiteral("vinculo")};
    TVUZoPIXParte<TVUZoPIXRecPagador> fpagador{QStringLiteral("pagador")};
    TVUZoPIXParte<TVUZoPIXRecRecebedor> frecebedor{QStringLiteral("recebedor")};
    TVUZoPIXParte<TVUZoPIXRecAtivacao> fativacao{QStringLiteral("ativacao")};
    TVUZoPIXParte<TVUZoPIXCalendarioRec> fcalendario{QStringLiteral("calendario")};
    TVUZoPIXParte<TVUZoPIXRecEncerramento> fencerramento{QStringLiteral("encerramento")};
    TVUZoPIXParte<TVUZoPIXRecHistoricoAtualizacao> fatualizacao{QStringLiteral("atualizacao")};
};

// The recurrence proposed inside a solicitation.
class TVUZoPIXRecPayload : public TVUZoPIXRecBase {
public:
    explicit TVUZoPIXRecPayload(const QString &ObjectName = QStringLiteral("recPayload")) : TVUZoPIXRecBase(ObjectName) {}
};

// Reading fills "loc" and "solicitacao" only into parts that already exist:
// a caller that wants them touches loc() or solicitacao() first.
class TVUZoPIXRecCompleta : public TVUZoPIXRecBase {
public:
    explicit TVUZoPIXRecCompleta(const QString &ObjectName = QString());
    // The copy operations and the destructor are declared by hand only so that the .cpp can
    // default them there, where the solicitation type is complete. They still copy and destroy
    // member by member.
    TVUZoPIXRecCompleta(const TVUZoPIXRecCompleta &o);
    TVUZoPIXRecCompleta &operator=(const TVUZoPIXRecCompleta &o);
    ~TVUZoPIXRecCompleta() override;
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override;
    bool IsEmpty() const override;
    // Calling this before a read is what makes the read fill the location; called only afterwards,
    // it gives an empty one.
    TVUZoPIXRecLocation &loc() { return floc(); }
    TVUZoPIXSolicitacaoRecCompleta &solicitacao();

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    // A nested location object, while TVUZoPIXRecSolicitadaBase has a number under the same key.
    // The two classes are therefore not interchangeable when reading: a request's JSON does not
    // fit here.
    TVUZoPIXParte<TVUZoPIXRecLocation> floc{QStringLiteral("loc")};
    TVUZoPIXParte<TVUZoPIXSolicitacaoRecCompleta> fsolicitacao{QStringLiteral("solicitacao")};
};
// Same content and behaviour as TVUZoPIXRecCompleta, including the rule that the location and
// solicitation parts must exist before a read.
class TVUZoPIXRecGerada : public TVUZoPIXRecCompleta {
public:
    using TVUZoPIXRecCompleta::TVUZoPIXRecCompleta;
};
class TVUZoPIXRecCompletaLista : public TVUZoPIXSchemaArrayOf<TVUZoPIXRecCompleta> {
public:
    explicit TVUZoPIXRecCompletaLista(const QString &ArrayName = QStringLiteral("recs")) : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// A request body: the location is given by its id ("loc", omitted when 0).
class TVUZoPIXRecSolicitadaBase : public TVUZoPIXRecBase {
public:
    explicit TVUZoPIXRecSolicitadaBase(const QString &ObjectName = QString()) : TVUZoPIXRecBase(ObjectName) {}
    void Clear() override;
    // A body with nothing but a location id, say 42, counts as filled and is written.
    bool IsEmpty() const override { return TVUZoPIXRecBase::IsEmpty() && floc == 0; }
    qint64 loc() const { return floc; }
    // Zero means "no location" and is also the value after Clear, so setting 0 withdraws an id set
    // earlier. Negative ids are not refused.
    void setloc(qint64 v) { floc = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    qint64 floc = 0;
};
// Adds nothing to the base; it and TVUZoPIXRecRevisada exist as separate types so that calls can
// tell a creation request from a revision.
class TVUZoPIXRecSolicitada : public TVUZoPIXRecSolicitadaBase {
public:
    using TVUZoPIXRecSolicitadaBase::TVUZoPIXRecSolicitadaBase;
};
class TVUZoPIXRecRevisada : public TVUZoPIXRecSolicitadaBase {
public:
    using TVUZoPIXRecSolicitadaBase::TVUZoPIXRecSolicitadaBase;
};

// ---- queries

class TVUZoPIXRecConsultaParametros : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRecConsultaParametros(const QString &ObjectName = QStringLiteral("parametros"))
        : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;
    QDateTime inicio() const { return finicio; }
    // Stored without comparing it with fim, so the caller must keep the start before the end.
    void setinicio(const QDateTime &v) { finicio = v; }
    QDateTime fim() const { return ffim; }
    void setfim(const QDateTime &v) { ffim = v; }
    bool locationPresente() const { return flocationPresente; }
    // Works as a one-way filter: true is sent, while false is the same as not filtering and leaves
    // the key out.
    void setlocationPresente(bool v) { flocationPresente = v; }
    QString cpf() const { return fcpf; }
    // 11 characters, else "Campo CPF deve conter 11 caracteres".
    void setcpf(const QString &v);
    QString cnpj() const { return fcnpj; }
    // Needs exactly 14 characters. As in a participant, it does not clear the CPF filter, so
    // setting both sends both.
    void setcnpj(const QString &v);
    TVUZoPIXRecSolicRecebedor &recebedor() { return frecebedor(); }
    TVUZoPIXPaginacao &paginacao() { return fpaginacao(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QDateTime finicio, ffim;
    bool flocationPresente = false;
    QString fcpf, fcnpj;
    TVUZoPIXParte<TVUZoPIXRecSolicRecebedor> frecebedor{QStringLiteral("recebedor")};
    TVUZoPIXParte<TVUZoPIXPaginacao> fpaginacao{QStringLiteral("paginacao")};
};

// Ties the recurrence filters to the list of complete recurrences. The name passed to the base is
// the key of the result array.
class TVUZoPIXRecsConsultadas
    : public TVUZoPIXResultadoConsulta<TVUZoPIXRecConsultaParametros, TVUZoPIXRecCompletaLista> {
public:
    explicit TVUZoPIXRecsConsultadas(const QString &ObjectName = QString())
        : TVUZoPIXResultadoConsulta(ObjectName, QStringLiteral("recs")) {}
    // Just a readable name for the list of the base class; both give access to the same object.
    TVUZoPIXRecCompletaLista &recs() { return lista(); }
};

// Once not empty, "inicio", "fim" (zero date-time when unset) and
// "idRecPresente" are always written.
class TVUZoPIXLocRecConsultaParametros : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXLocRecConsultaParametros(const QString &ObjectName = QStringLiteral("parametros"))
        : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    // Decides whether the fixed keys appear at all: with no dates, the flag false and both parts
    // empty, the object counts as empty.
    bool IsEmpty() const override;
    QDateTime inicio() const { return finicio; }
    void setinicio(const QDateTime &v) { finicio = v; }
    QDateTime fim() const { return ffim; }
    void setfim(const QDateTime &v) { ffim = v; }
    bool idRecPresente() const { return fidRecPresente; }
    // Unlike locationPresente in the other query, false is sent too, so it is a real answer and
    // not the same as leaving the filter out.
    void setidRecPresente(bool v) { fidRecPresente = v; }
    TVUZoPIXRecSolicRecebedor &recebedor() { return frecebedor(); }
    TVUZoPIXPaginacao &paginacao() { return fpaginacao(); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QDateTime finicio, ffim;
    bool fidRecPresente = false;
    TVUZoPIXParte<TVUZoPIXRecSolicRecebedor> frecebedor{QStringLiteral("recebedor")};
    TVUZoPIXParte<TVUZoPIXPaginacao> fpaginacao{QStringLiteral("paginacao")};
};

// The counterpart for locations: the filters above with a list of recurrence locations under the
// key "loc".
class TVUZoPIXRecLocConsultadas
    : public TVUZoPIXResultadoConsulta<TVUZoPIXLocRecConsultaParametros, TVUZoPIXRecLocationArray> {
public:
    explicit TVUZoPIXRecLocConsultadas(const QString &ObjectName = QString())
        : TVUZoPIXResultadoConsulta(ObjectName, QStringLiteral("loc")) {}
    TVUZoPIXRecLocationArray &loc() { return lista(); }
};

// "Campo %s deve conter %d caracteres" unless the text has that length.
void PixChecarTamanhoCampo(const QString &valor, const QString &campo, int tamanho);
