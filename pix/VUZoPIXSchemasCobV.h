#pragma once
// Due-date charge ("cobv") records: a charge with a due date, a validity
// after it, and an amount made of the original value with fine, interest,
// rebate and discount rules. They share the key, message, debtor, receiver
// and location records of the immediate charge.

#include "pix/VUZoPIXSchemasConsulta.h"

// Modalities travel as their ordinal in the integer member "modalidade".
// Reading keeps whatever integer came, so the types are plain ints.
enum TVUZoPIXValoresModalidade : int { pvmNenhum, pvmValorFixo, pvmPercentual };
enum TVUZoPIXJurosModalidade : int {
    pjmNenhum, pjmValorDiasCorridos, pjmPercentualDiaDiasCorridos, pjmPercentualMesDiasCorridos,
    pjmPercentualAnoDiasCorridos, pjmValorDiasUteis, pjmPercentualDiaDiasUteis, pjmPercentualMesDiasUteis,
    pjmPercentualAnoDiasUteis
};
enum TVUZoPIXDescontoModalidade : int {
    pdmNenhum, pdmValorFixo, pdmPercentual, pdmValorDiaCorrido, pdmValorDiaUtil, pdmPercentualDiaCorrido,
    pdmPercentualDiaUtil
};

class TVUZoPIXCalendarioCobVBase : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXCalendarioCobVBase(const QString &ObjectName = QStringLiteral("calendario"))
        : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;

    QDateTime criacao() const { return fcriacao; }
    // Keeps the date only (midnight of that day, same zone).
    void setcriacao(const QDateTime &v);
    int criacao_Bias() const { return PixBiasDe(fcriacao); }
    void setcriacao_Bias(int bias) { fcriacao = PixComBias(fcriacao, bias); }
    QDate dataDeVencimento() const { return fdataDeVencimento; }
    void setdataDeVencimento(const QDate &v) { fdataDeVencimento = v; }
    // Days the charge can still be paid after the due date; written when 0 or more.
    int validadeAposVencimento() const { return fvalidadeAposVencimento; }
    void setvalidadeAposVencimento(int v) { fvalidadeAposVencimento = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QDateTime fcriacao;
    QDate fdataDeVencimento;
    int fvalidadeAposVencimento = 0;
};
class TVUZoPIXCalendarioCobVSolicitada : public TVUZoPIXCalendarioCobVBase {
public:
    using TVUZoPIXCalendarioCobVBase::TVUZoPIXCalendarioCobVBase;
};
class TVUZoPIXCalendarioCobVGerada : public TVUZoPIXCalendarioCobVSolicitada {
public:
    using TVUZoPIXCalendarioCobVSolicitada::TVUZoPIXCalendarioCobVSolicitada;
};

// "modalidade" (written when not none) then "valorPerc" (written when above 0).
template <typename TModalidade>
class TVUZoPIXModalidadeValorBase : public TVUZoPIXSchema {
public:
    using TVUZoPIXSchema::TVUZoPIXSchema;
    void Clear() override
    {
        fmodalidade = TModalidade(0);
        fvalorPerc = Currency();
    }
    bool IsEmpty() const override { return int(fmodalidade) == 0 && fvalorPerc.isZero(); }
    TModalidade modalidade() const { return fmodalidade; }
    void setmodalidade(TModalidade v) { fmodalidade = v; }
    // A value or a percentage, by the modality.
    Currency valorPerc() const { return fvalorPerc; }
    void setvalorPerc(Currency v) { fvalorPerc = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override
    {
        pixjson::addInt(j, "modalidade", int(fmodalidade), false);
        if (fvalorPerc > Currency())
            pixjson::addAmount(j, "valorPerc", fvalorPerc);
    }
    void DoReadFromJSon(const TVUZoJSON &j) override
    {
        fmodalidade = TModalidade(pixjson::getInt32(j, "modalidade"));
        fvalorPerc = pixjson::getAmount(j, "valorPerc");
    }

private:
    TModalidade fmodalidade = TModalidade(0);
    Currency fvalorPerc;
};

// Fine ("multa") and rebate ("abatimento").
class TVUZoPIXModalidadeValor : public TVUZoPIXModalidadeValorBase<TVUZoPIXValoresModalidade> {
public:
    explicit TVUZoPIXModalidadeValor(const QString &ObjectName = QStringLiteral("multa"))
        : TVUZoPIXModalidadeValorBase(ObjectName) {}
};
class TVUZoPIXJuros : public TVUZoPIXModalidadeValorBase<TVUZoPIXJurosModalidade> {
public:
    explicit TVUZoPIXJuros(const QString &ObjectName = QStringLiteral("juros")) : TVUZoPIXModalidadeValorBase(ObjectName) {}
};

// A discount until a date. Empty unless both the date and the value are set.
class TVUZoPIXDescontoDataFixa : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXDescontoDataFixa(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override;
    bool IsEmpty() const override { return !fdata.isValid() || fvalorPerc.isZero(); }
    QDate data() const { return fdata; }
    void setdata(const QDate &v) { fdata = v; }
    Currency valorPerc() const { return fvalorPerc; }
    void setvalorPerc(Currency v) { fvalorPerc = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QDate fdata;
    Currency fvalorPerc;
};

class TVUZoPIXDescontosDataFixa : public TVUZoPIXSchemaArrayOf<TVUZoPIXDescontoDataFixa> {
public:
    explicit TVUZoPIXDescontosDataFixa(const QString &ArrayName = QStringLiteral("descontoDataFixa"))
        : TVUZoPIXSchemaArrayOf(ArrayName) {}
    // A fourth item raises "Limite de descontoDataFixa atingido (3)"; Insert
    // does not check.
    int Add(std::unique_ptr<TVUZoPIXDescontoDataFixa> item) override;
    // Some item has a date and a value.
    bool TemDescontoPreenchido() const;
};

class TVUZoPIXDesconto : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXDesconto(const QString &ObjectName = QStringLiteral("desconto")) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;
    TVUZoPIXDescontoModalidade modalidade() const { return fmodalidade; }
    void setmodalidade(TVUZoPIXDescontoModalidade v) { fmodalidade = v; }
    Currency valorPerc() const { return fvalorPerc; }
    void setvalorPerc(Currency v) { fvalorPerc = v; }
    TVUZoPIXDescontosDataFixa &descontosDataFixa() { return fdescontosDataFixa; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TVUZoPIXDescontoModalidade fmodalidade = pdmNenhum;
    Currency fvalorPerc;
    TVUZoPIXDescontosDataFixa fdescontosDataFixa;
};

class TVUZoPIXCobVValor : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXCobVValor(const QString &ObjectName = QStringLiteral("valor")) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;
    Currency original() const { return foriginal; }
    void setoriginal(Currency v) { foriginal = v; }
    TVUZoPIXModalidadeValor &abatimento() { return fabatimento; }
    TVUZoPIXDesconto &desconto() { return fdesconto; }
    TVUZoPIXJuros &juros() { return fjuros; }
    TVUZoPIXModalidadeValor &multa() { return fmulta; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    Currency foriginal;
    TVUZoPIXModalidadeValor fabatimento{QStringLiteral("abatimento")};
    TVUZoPIXDesconto fdesconto;
    TVUZoPIXJuros fjuros;
    TVUZoPIXModalidadeValor fmulta{QStringLiteral("multa")};
};

class TVUZoPIXCobVSolicitada : public TVUZoPIXCobBaseCopiaCola {
public:
    explicit TVUZoPIXCobVSolicitada(const QString &ObjectName = QString()) : TVUZoPIXCobBaseCopiaCola(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;

    TVUZoPIXCalendarioCobVSolicitada &calendario() { return fcalendario; }
    TVUZoPIXDadosDevedor &devedor() { return fdevedor; }
    TVUZoPIXLocationCobSolicitada &loc() { return floc; }
    TVUZoPIXCobVValor &valor() { return fvalor; }

    // Section "CobVSolicitada". Always returns false.
    bool LoadFromIni(const QString &aIni) override;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
    // Key, message, calendar, amount rules and the debtor's CPF, CNPJ and name.
    void LerCamposIni(const pdv::ini::IniFile &ini, const QString &sec);

    TVUZoPIXCalendarioCobVSolicitada fcalendario;
    TVUZoPIXDadosDevedor fdevedor;
    TVUZoPIXLocationCobSolicitada floc;
    TVUZoPIXCobVValor fvalor;
};

class TVUZoPIXCobVRevisada : public TVUZoPIXCobVSolicitada {
public:
    explicit TVUZoPIXCobVRevisada(const QString &ObjectName = QString()) : TVUZoPIXCobVSolicitada(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;
    TVUZoPIXStatusCobranca status() const { return fstatus; }
    void setstatus(TVUZoPIXStatusCobranca v) { fstatus = v; }

    // Section "CobVRevisada": the debtor's CPF, CNPJ and name only, then "status".
    bool LoadFromIni(const QString &aIni) override;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TVUZoPIXStatusCobranca fstatus = stcNENHUM;
};

// Once anything is set, "txid", "revisao" and "status" are always written.
class TVUZoPIXCobVGerada : public TVUZoPIXCobBaseCopiaCola {
public:
    explicit TVUZoPIXCobVGerada(const QString &ObjectName = QString()) : TVUZoPIXCobBaseCopiaCola(ObjectName) {}
    void Clear() override;
    bool IsEmpty() const override;

    TVUZoPIXCalendarioCobVGerada &calendario() { return fcalendario; }
    TVUZoPIXDadosDevedor &devedor() { return fdevedor; }
    TVUZoPIXDadosRecebedor &recebedor() { return frecebedor; }
    TVUZoPIXLocationCompleta &loc() { return floc; }
    TVUZoPIXCobVValor &valor() { return fvalor; }
    QString txId() const { return ftxId; }
    // Trimmed; checked as a charge txid (26 to 35) when IsBacen.
    void settxId(const QString &v);
    int revisao() const { return frevisao; }
    void setrevisao(int v) { frevisao = v < 0 ? 0 : v; }
    TVUZoPIXStatusCobranca status() const { return fstatus; }
    void setstatus(TVUZoPIXStatusCobranca v) { fstatus = v; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

    TVUZoPIXCalendarioCobVGerada fcalendario;
    TVUZoPIXDadosDevedor fdevedor;
    TVUZoPIXDadosRecebedor frecebedor;
    TVUZoPIXLocationCompleta floc;
    TVUZoPIXCobVValor fvalor;
    QString ftxId;
    int frevisao = 0;
    TVUZoPIXStatusCobranca fstatus = stcNENHUM;
};

class TVUZoPIXCobVCompleta : public TVUZoPIXCobVGerada {
public:
    explicit TVUZoPIXCobVCompleta(const QString &ObjectName = QString()) : TVUZoPIXCobVGerada(ObjectName) {}
    void AssignSchema(const TVUZoPIXSchema &s) override;
    void Clear() override;
    bool IsEmpty() const override;
    TVUZoPIXArray &pix() { return fpix; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TVUZoPIXArray fpix;
};

class TVUZoPIXCobVCompletaArray : public TVUZoPIXSchemaArrayOf<TVUZoPIXCobVCompleta> {
public:
    explicit TVUZoPIXCobVCompletaArray(const QString &ArrayName = QStringLiteral("cobs"))
        : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// A period query of due-date charges: the parameters the provider applied
// and the charges it found.
class TVUZoPIXCobsVConsultadas : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXCobsVConsultadas(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Clear() override { fparametros.Clear(); fcobs.Clear(); }
    bool IsEmpty() const override { return fparametros.IsEmpty() && fcobs.IsEmpty(); }
    TVUZoPIXParametrosConsultaCob &parametros() { return fparametros; }
    TVUZoPIXCobVCompletaArray &cobs() { return fcobs; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override { fparametros.WriteToJSon(j); fcobs.WriteToJSon(j); }
    void DoReadFromJSon(const TVUZoJSON &j) override { fparametros.ReadFromJSon(j); fcobs.ReadFromJSon(j); }

private:
    TVUZoPIXParametrosConsultaCob fparametros;
    TVUZoPIXCobVCompletaArray fcobs;
};
