/*
 * Arranges charges as two inheritance branches over a common base that holds key, payer message
 * and additional data. The request branch adds calendar, debtor, location and amount, then a
 * status for revisions; the answer branch adds the copy-and-paste text, then ids, revision and
 * status, and last the pix list. Sub-records are members reached through reference getters, so
 * callers fill them in place before the charge is written. Assign copies by static type, while
 * AssignSchema accepts a base reference and acts only when the real type matches.
 */
#pragma once
// Immediate charge ("cob") records: the body that creates or revises a
// charge and the charge the provider answers with, plus the sub-records the
// other charge kinds reuse (calendar, debtor, location, additional data,
// amount with withdrawal and change).

#include "pix/VUZoPIXSchema.h"
#include "pix/VUZoPIXSchemasPix.h"

// One class serves several charge kinds, so a given charge may fill only part of it. Unset means
// an invalid date or an expiry of zero.
class TVUZoPIXCalendarioCobBase : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXCalendarioCobBase(const QString &ObjectName = QStringLiteral("calendario"))
        : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXCalendarioCobBase &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;

    QDateTime criacao() const { return fcriacao; }
    void setcriacao(const QDateTime &v) { fcriacao = v; }
    // The bias is not stored on its own: it is read from the date-time and applied to it. Set the
    // date-time first, then the bias, because a later setcriacao replaces both.
    int criacao_Bias() const { return PixBiasDe(fcriacao); }
    void setcriacao_Bias(int bias) { fcriacao = PixComBias(fcriacao, bias); }
    QDateTime apresentacao() const { return fapresentacao; }
    void setapresentacao(const QDateTime &v) { fapresentacao = v; }
    int apresentacao_Bias() const { return PixBiasDe(fapresentacao); }
    void setapresentacao_Bias(int bias) { fapresentacao = PixComBias(fapresentacao, bias); }
    QDate dataDeVencimento() const { return fdataDeVencimento; }
    void setdataDeVencimento(const QDate &v) { fdataDeVencimento = v; }
    int expiracao() const { return fexpiracao; }
    // Stored as given, with no range check; zero is the unset value.
    void setexpiracao(int v) { fexpiracao = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QDateTime fcriacao;
    QDateTime fapresentacao;
    QDate fdataDeVencimento;
    int fexpiracao = 0;
};
// Behaves exactly like its base, as do the two calendars below, and keeps "calendario" as the
// default name. The separate types let each charge kind declare its own calendar.
class TVUZoPIXCalendarioCobSolicitada : public TVUZoPIXCalendarioCobBase {
public:
    using TVUZoPIXCalendarioCobBase::TVUZoPIXCalendarioCobBase;
};
class TVUZoPIXCalendarioCobGerada : public TVUZoPIXCalendarioCobBase {
public:
    using TVUZoPIXCalendarioCobBase::TVUZoPIXCalendarioCobBase;
};
class TVUZoPIXCalendarioCobR : public TVUZoPIXCalendarioCobBase {
public:
    using TVUZoPIXCalendarioCobBase::TVUZoPIXCalendarioCobBase;
};

// Debtor or receiver. The setters refuse an invalid CPF, CNPJ, e-mail or
// state code with EVUZoPixException and keep the previous value.
class TVUZoPIXDevedorRecebedorBase : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXDevedorRecebedorBase(const QString &ObjectName = QStringLiteral("devedor"))
        : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXDevedorRecebedorBase &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;

    QString cnpj() const { return fcnpj; }
    void setcnpj(const QString &v);
    QString cpf() const { return fcpf; }
    void setcpf(const QString &v);
    QString nome() const { return fnome; }
    // A longer name is cut to 200 characters without an error, unlike the checked fields, which
    // throw. The trade name, street and city setters do the same.
    void setnome(const QString &v) { fnome = v.left(200); }
    QString nomeFantasia() const { return fnomeFantasia; }
    void setnomeFantasia(const QString &v) { fnomeFantasia = v.left(200); }
    QString email() const { return femail; }
    void setemail(const QString &v);
    QString logradouro() const { return flogradouro; }
    void setlogradouro(const QString &v) { flogradouro = v.left(200); }
    QString cidade() const { return fcidade; }
    void setcidade(const QString &v) { fcidade = v.left(200); }
    QString cep() const { return fcep; }
    void setcep(const QString &v);
    QString uf() const { return fuf; }
    void setuf(const QString &v);

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    // Values set through the setters are normalised: digits alone for documents and postcode,
    // upper case for the state. After a JSON read they hold what getString returned, so do not
    // count on that form.
    QString fcnpj, fcpf, fnome, fnomeFantasia, femail, flogradouro, fcidade, fcep, fuf;
};
class TVUZoPIXDevedor : public TVUZoPIXDevedorRecebedorBase {
public:
    using TVUZoPIXDevedorRecebedorBase::TVUZoPIXDevedorRecebedorBase;
};
class TVUZoPIXDadosDevedor : public TVUZoPIXDevedor {
public:
    using TVUZoPIXDevedor::TVUZoPIXDevedor;
};
// Declares its own constructor because the inherited ones default the name to "devedor", and the
// receiver would then be written under the debtor's name.
class TVUZoPIXDadosRecebedor : public TVUZoPIXDevedor {
public:
    explicit TVUZoPIXDadosRecebedor(const QString &ObjectName = QStringLiteral("recebedor")) : TVUZoPIXDevedor(ObjectName) {}
};

// Carries the ids of both charge and recurrence locations. This level stores them unchecked; a
// derived class overrides the setter of the id it has to check.
class TVUZoPIXLocationBase : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXLocationBase(const QString &ObjectName = QStringLiteral("loc")) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXLocationBase &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;

    qint64 id() const { return fid; }
    void setid(qint64 v) { fid = v; }
    TVUZoPIXTipoCobranca tipoCob() const { return ftipoCob; }
    void settipoCob(TVUZoPIXTipoCobranca v) { ftipoCob = v; }
    QDateTime criacao() const { return fcriacao; }
    void setcriacao(const QDateTime &v) { fcriacao = v; }
    int criacao_Bias() const { return PixBiasDe(fcriacao); }
    void setcriacao_Bias(int bias) { fcriacao = PixComBias(fcriacao, bias); }
    QString txId() const { return ftxId; }
    // Virtual so that a derived location checks the id even when the caller holds a reference to
    // this base.
    virtual void settxId(const QString &v) { ftxId = v; }
    QString location() const { return flocation; }
    void setlocation(const QString &v) { flocation = v; }
    QString idRec() const { return fidRec; }
    virtual void setidRec(const QString &v) { fidRec = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

    // Protected because the overriding setters in derived classes store ftxId and fidRec
    // themselves.
    qint64 fid = 0;
    TVUZoPIXTipoCobranca ftipoCob = tcoNenhuma;
    QDateTime fcriacao;
    QString ftxId, flocation, fidRec;
};
// Inherits both unchecked id setters, so a request can carry a txid of any length in its location.
class TVUZoPIXLocationCobSolicitada : public TVUZoPIXLocationBase {
public:
    using TVUZoPIXLocationBase::TVUZoPIXLocationBase;
};
class TVUZoPIXLocationCompleta : public TVUZoPIXLocationBase {
public:
    using TVUZoPIXLocationBase::TVUZoPIXLocationBase;
    // Trimmed; checked as a charge txid (26 to 35) when IsBacen.
    void settxId(const QString &v) override;
};
// Checks idRec and leaves the txid to the unchecked base setter, the reverse of
// TVUZoPIXLocationCompleta.
class TVUZoPIXRecLocation : public TVUZoPIXLocationBase {
public:
    using TVUZoPIXLocationBase::TVUZoPIXLocationBase;
    void AssignSchema(const TVUZoPIXSchema &s) override;
    // Checks the id only when it is not empty and IsBacen is on, so set that flag first.
    void setidRec(const QString &v) override;
};
// Unlike TVUZoPIXRecLocation, it keeps the base setters and stores idRec without a check.
class TVUZoPIXRecLocationGerada : public TVUZoPIXLocationBase {
public:
    using TVUZoPIXLocationBase::TVUZoPIXLocationBase;
};
class TVUZoPIXRecLocationArray : public TVUZoPIXSchemaArrayOf<TVUZoPIXRecLocation> {
public:
    using TVUZoPIXSchemaArrayOf::TVUZoPIXSchemaArrayOf;
};

class TVUZoPIXInfoAdicional : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXInfoAdicional(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXInfoAdicional &s) { *this = s; }
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override { fnome.clear(); fvalor.clear(); }
    bool IsEmpty() const override { return fnome.isEmpty() && fvalor.isEmpty(); }
    QString nome() const { return fnome; }
    // Trimmed before the cut, so leading blanks do not use up the 50 characters. setvalor only
    // cuts, at 200, and keeps surrounding blanks.
    void setnome(const QString &v) { fnome = v.trimmed().left(50); }
    QString valor() const { return fvalor; }
    void setvalor(const QString &v) { fvalor = v.left(200); }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fnome, fvalor;
};

// The cap of 50 lives in the Add override, which takes ownership of the item passed in.
class TVUZoPIXInfoAdicionalArray : public TVUZoPIXSchemaArrayOf<TVUZoPIXInfoAdicional> {
public:
    explicit TVUZoPIXInfoAdicionalArray(const QString &ArrayName = QStringLiteral("infoAdicionais"))
        : TVUZoPIXSchemaArrayOf(ArrayName) {}
    // The 51st item raises "Limite de infoAdicionais atingido (50)".
    int Add(std::unique_ptr<TVUZoPIXInfoAdicional> item) override;
    // First item whose nome matches, ignoring case; nullptr when none.
    TVUZoPIXInfoAdicional *Find(const QString &ANome) const;
};

// Can hold a withdrawal and a change at once, but writes just one: saque wins when both have
// content. Fill one and leave the other empty.
class TVUZoPIXRetirada : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXRetirada(const QString &ObjectName = QStringLiteral("retirada")) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXRetirada &s) { *this = s; }
    void Clear() override { fsaque.Clear(); ftroco.Clear(); }
    bool IsEmpty() const override { return fsaque.IsEmpty() && ftroco.IsEmpty(); }
    TVUZoPIXSaqueTroco &saque() { return fsaque; }
    TVUZoPIXSaqueTroco &troco() { return ftroco; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    // The two members differ only in the first name, which tells withdrawal from change in the
    // JSON; the second name is the same for both.
    TVUZoPIXSaqueTroco fsaque{QStringLiteral("saque"), QStringLiteral("prestadorDoServicoDeSaque")};
    TVUZoPIXSaqueTroco ftroco{QStringLiteral("troco"), QStringLiteral("prestadorDoServicoDeSaque")};
};

class TVUZoPIXCobValor : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXCobValor(const QString &ObjectName = QStringLiteral("valor")) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXCobValor &s) { *this = s; }
    void Clear() override { foriginal = Currency(); fmodalidadeAlteracao = false; fretirada.Clear(); }
    bool IsEmpty() const override { return foriginal.isZero() && fretirada.IsEmpty(); }
    Currency original() const { return foriginal; }
    void setoriginal(Currency v) { foriginal = v; }
    bool modalidadeAlteracao() const { return fmodalidadeAlteracao; }
    void setmodalidadeAlteracao(bool v) { fmodalidadeAlteracao = v; }
    // Gives access to the stored part, so filling it is enough to make the amount non-empty even
    // while original is zero.
    TVUZoPIXRetirada &retirada() { return fretirada; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    Currency foriginal;
    // Travels as the number 1 in JSON but is read as a boolean from the INI.
    bool fmodalidadeAlteracao = false;
    TVUZoPIXRetirada fretirada;
};

// Common root of the request and answer branches. It declares no Assign; the concrete charges
// below each declare one for their own type.
class TVUZoPIXCobBase : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXCobBase(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;

    QString chave() const { return fchave; }
    // Any key of an unknown kind raises "Chave Inválida: %s".
    void setchave(const QString &v);
    QString solicitacaoPagador() const { return fsolicitacaoPagador; }
    // Cut without an error: a text of 150 characters loses its last ten. JSON and INI loading
    // store the text directly and do not pass through here.
    void setsolicitacaoPagador(const QString &v) { fsolicitacaoPagador = v.left(140); }
    TVUZoPIXInfoAdicionalArray &infoAdicionais() { return finfoAdicionais; }

    // aIni: INI text or the name of an INI file (see pixini::carregar). The
    // result carries nothing: always false. Here it reads nothing.
    virtual bool LoadFromIni(const QString &aIni)
    {
        (void)aIni;
        return false;
    }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
    // Adds an item for each section infoAdicionais001, infoAdicionais002, ...
    // up to the first one missing.
    void LerInfoAdicionaisIni(const pdv::ini::IniFile &ini);

    // Protected so that INI loading in a derived class can store key and message without their
    // setters.
    QString fchave;
    QString fsolicitacaoPagador;
    TVUZoPIXInfoAdicionalArray finfoAdicionais;
};

class TVUZoPIXCobSolicitada : public TVUZoPIXCobBase {
public:
    explicit TVUZoPIXCobSolicitada(const QString &ObjectName = QString()) : TVUZoPIXCobBase(ObjectName) {}
    // Not virtual: the parameter type decides what is copied. A TVUZoPIXCobRevisada passed here is
    // accepted, but its status is left behind.
    void Assign(const TVUZoPIXCobSolicitada &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;

    // Returns the member itself, so calendario().setexpiracao(600) changes this charge directly.
    // The reference must not outlive the charge; the same holds for the three getters below.
    TVUZoPIXCalendarioCobSolicitada &calendario() { return fcalendario; }
    TVUZoPIXDevedor &devedor() { return fdevedor; }
    TVUZoPIXLocationCobSolicitada &loc() { return floc; }
    TVUZoPIXCobValor &valor() { return fvalor; }

    // Section "CobSolicitada". Keys missing from the INI reset their field
    // to its default; the debtor keys go through the checking setters.
    bool LoadFromIni(const QString &aIni) override;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
    // sec selects the section, which lets the revised charge reuse the whole field list under its
    // own name. Nothing is cleared beforehand.
    void LerCamposIni(const pdv::ini::IniFile &ini, const QString &sec);

    TVUZoPIXCalendarioCobSolicitada fcalendario;
    TVUZoPIXDevedor fdevedor;
    TVUZoPIXLocationCobSolicitada floc;
    TVUZoPIXCobValor fvalor;
};

// A revision has the same body as a new charge plus a status, so it inherits the fields and the
// INI reading and adds only that one value.
class TVUZoPIXCobRevisada : public TVUZoPIXCobSolicitada {
public:
    explicit TVUZoPIXCobRevisada(const QString &ObjectName = QString()) : TVUZoPIXCobSolicitada(ObjectName) {}
    void Assign(const TVUZoPIXCobRevisada &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;
    TVUZoPIXStatusCobranca status() const { return fstatus; }
    void setstatus(TVUZoPIXStatusCobranca v) { fstatus = v; }

    // Section "CobRevisada": the keys of a new charge plus "status", the
    // ordinal of TVUZoPIXStatusCobranca.
    bool LoadFromIni(const QString &aIni) override;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    // stcNENHUM means that no status is given. Clear restores it and IsEmpty tests for it.
    TVUZoPIXStatusCobranca fstatus = stcNENHUM;
};

// Start of the answer branch. LoadFromIni is not overridden here or in the classes derived from
// it, so calling it on an answer reads nothing and returns false.
class TVUZoPIXCobBaseCopiaCola : public TVUZoPIXCobBase {
public:
    explicit TVUZoPIXCobBaseCopiaCola(const QString &ObjectName = QString()) : TVUZoPIXCobBase(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;
    QString pixCopiaECola() const { return fpixCopiaECola; }
    void setpixCopiaECola(const QString &v) { fpixCopiaECola = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

    QString fpixCopiaECola;
};

// Has sub-records like those of TVUZoPIXCobSolicitada, but the two classes share only
// TVUZoPIXCobBase, so an answer cannot be assigned to a request; copy it part by part. Its
// location is the kind that checks the txid.
class TVUZoPIXCobGerada : public TVUZoPIXCobBaseCopiaCola {
public:
    explicit TVUZoPIXCobGerada(const QString &ObjectName = QString()) : TVUZoPIXCobBaseCopiaCola(ObjectName) {}
    void Assign(const TVUZoPIXCobGerada &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;

    TVUZoPIXCalendarioCobGerada &calendario() { return fcalendario; }
    TVUZoPIXDevedor &devedor() { return fdevedor; }
    TVUZoPIXLocationCompleta &loc() { return floc; }
    TVUZoPIXCobValor &valor() { return fvalor; }
    QString txId() const { return ftxId; }
    // Trimmed; checked as a charge txid (26 to 35) when IsBacen.
    void settxId(const QString &v);
    int revisao() const { return frevisao; }
    // A negative number becomes 0, which is also the unset value IsEmpty looks for: -1 and 0 leave
    // the same state.
    void setrevisao(int v) { frevisao = v < 0 ? 0 : v; }
    QString location() const { return flocation; }
    void setlocation(const QString &v) { flocation = v; }
    TVUZoPIXStatusCobranca status() const { return fstatus; }
    void setstatus(TVUZoPIXStatusCobranca v) { fstatus = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

    TVUZoPIXCalendarioCobGerada fcalendario;
    TVUZoPIXDevedor fdevedor;
    TVUZoPIXLocationCompleta floc;
    TVUZoPIXCobValor fvalor;
    // Independent of the txid inside floc: each has its own setter and is written and read
    // separately. The same is true of flocation and the location's own address.
    QString ftxId;
    int frevisao = 0;
    QString flocation;
    TVUZoPIXStatusCobranca fstatus = stcNENHUM;
};

// Last layer of the answer branch. It overrides AssignSchema, so code that knows only the schema
// base can copy a complete charge.
class TVUZoPIXCobCompleta : public TVUZoPIXCobGerada {
public:
    explicit TVUZoPIXCobCompleta(const QString &ObjectName = QString()) : TVUZoPIXCobGerada(ObjectName) {}
    void Assign(const TVUZoPIXCobCompleta &s) { *this = s; }
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override;
    bool IsEmpty() const override;
    // Editable in place. One entry is enough to make the charge non-empty if that entry has
    // content.
    TVUZoPIXArray &pix() { return fpix; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TVUZoPIXArray fpix;
};

// Written under "cobs" unless the caller gives another name. It sets no item limit of its own,
// unlike TVUZoPIXInfoAdicionalArray.
class TVUZoPIXCobCompletaArray : public TVUZoPIXSchemaArrayOf<TVUZoPIXCobCompleta> {
public:
    explicit TVUZoPIXCobCompletaArray(const QString &ArrayName = QStringLiteral("cobs")) : TVUZoPIXSchemaArrayOf(ArrayName) {}
};
