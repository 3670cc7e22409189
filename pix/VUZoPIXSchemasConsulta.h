/*
 * Declares the records for period queries: the parameters sent back with a result, the paging
 * inside them, the result lists, and the problem record with its violations. Each result class
 * pairs one parameters record with one array and passes reads and writes on to both, parameters
 * first. The accessors of nested records return references to the owner's own members, so callers
 * fill them in place and must not keep them longer than the owner.
 */
#pragma once
// Period queries with their paging, the lists they return, and the problem
// record of a refused request.

#include "pix/VUZoPIXSchemasCob.h"

// Four plain counters without checks, with 0 standing for "not set" in each. Clear and IsEmpty
// both depend on that, so a page number of 0 cannot be told from a missing one.
class TVUZoPIXPaginacao : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXPaginacao(const QString &ObjectName = QStringLiteral("paginacao")) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXPaginacao &s) { *this = s; }
    void Clear() override { itensPorPagina = paginaAtual = quantidadeDePaginas = quantidadeTotalDeItens = 0; }
    bool IsEmpty() const override
    {
        // A single non-zero counter makes the record non-empty: paginaAtual 0 with itensPorPagina
        // 100 is not empty.
        return itensPorPagina == 0 && paginaAtual == 0 && quantidadeDePaginas == 0 && quantidadeTotalDeItens == 0;
    }
    int itensPorPagina = 0, paginaAtual = 0, quantidadeDePaginas = 0, quantidadeTotalDeItens = 0;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// Filter of a charge query. The period, status and locationPresente are open fields, while CPF and
// CNPJ are private because their setters reduce them to digits and check them.
class TVUZoPIXParametrosConsultaCob : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXParametrosConsultaCob(const QString &ObjectName = QStringLiteral("parametros"))
        : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXParametrosConsultaCob &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;
    QDateTime inicio, fim;
    bool locationPresente = false;
    QString status;
    QString cpf() const { return fcpf; }
    // Raises EVUZoPixException for a number that fails the CPF check; text without digits clears
    // the field.
    void setcpf(const QString &v);
    QString cnpj() const { return fcnpj; }
    void setcnpj(const QString &v);
    // Gives write access to the member itself, so changes made through it show in IsEmpty and in
    // the JSON of this query.
    TVUZoPIXPaginacao &paginacao() { return fpaginacao; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString fcpf, fcnpj;
    TVUZoPIXPaginacao fpaginacao;
};

// Result of a charge query: the parameters and the charges found. It counts as empty only when
// both parts are.
class TVUZoPIXCobsConsultadas : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXCobsConsultadas(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXCobsConsultadas &s) { *this = s; }
    void Clear() override { fparametros.Clear(); fcobs.Clear(); }
    bool IsEmpty() const override { return fparametros.IsEmpty() && fcobs.IsEmpty(); }
    TVUZoPIXParametrosConsultaCob &parametros() { return fparametros; }
    TVUZoPIXCobCompletaArray &cobs() { return fcobs; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override { fparametros.WriteToJSon(j); fcobs.WriteToJSon(j); }
    // Both parts get the same JSON object, and each picks out its own member by the name it was
    // built with.
    void DoReadFromJSon(const TVUZoJSON &j) override { fparametros.ReadFromJSon(j); fcobs.ReadFromJSon(j); }

private:
    TVUZoPIXParametrosConsultaCob fparametros;
    TVUZoPIXCobCompletaArray fcobs;
};

// Never empty: always written, even with nothing set.
class TVUZoPIXParametrosConsultaPix : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXParametrosConsultaPix(const QString &ObjectName = QStringLiteral("parametros"))
        : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXParametrosConsultaPix &s) { *this = s; }
    void Clear() override;
    // Both start invalid, which means "not set"; nothing here checks that inicio comes before fim.
    QDateTime inicio, fim;
    bool txIdPresente = false, devolucaoPresente = false;
    QString txid() const { return ftxid; }
    // Trims the text, and with fIsBacen on raises EVUZoPixException for a malformed txid. Empty
    // text is accepted and clears the filter.
    void settxid(const QString &v);
    QString cpf() const { return fcpf; }
    void setcpf(const QString &v);
    QString cnpj() const { return fcnpj; }
    void setcnpj(const QString &v);
    TVUZoPIXPaginacao &paginacao() { return fpaginacao; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    QString ftxid, fcpf, fcnpj;
    TVUZoPIXPaginacao fpaginacao;
};

// Result of a payment query, built like TVUZoPIXCobsConsultadas but without an IsEmpty of its own,
// since its parameters are always written.
class TVUZoPIXConsultados : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXConsultados(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXConsultados &s) { *this = s; }
    void Clear() override { fparametros.Clear(); fpix.Clear(); }
    TVUZoPIXParametrosConsultaPix &parametros() { return fparametros; }
    TVUZoPIXArray &pix() { return fpix; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override { fparametros.WriteToJSon(j); fpix.WriteToJSon(j); }
    void DoReadFromJSon(const TVUZoJSON &j) override { fparametros.ReadFromJSon(j); fpix.ReadFromJSon(j); }

private:
    TVUZoPIXParametrosConsultaPix fparametros;
    TVUZoPIXArray fpix;
};

// One violation inside a problem record: three free texts, none of them checked.
class TVUZoPIXViolacao : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXViolacao(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXViolacao &s) { *this = s; }
    void AssignSchema(const TVUZoPIXSchema &s) override
    {
        // The pointer form of dynamic_cast gives null for another schema type, so such a source is
        // ignored and this record stays unchanged instead of raising.
        if (auto p = dynamic_cast<const TVUZoPIXViolacao *>(&s))
            Assign(*p);
    }
    void Clear() override { razao.clear(); propriedade.clear(); valor.clear(); }
    bool IsEmpty() const override { return razao.isEmpty() && propriedade.isEmpty() && valor.isEmpty(); }
    QString razao, propriedade, valor;

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;
};

// Fixes the element type and the default array name "violacoes", under which TVUZoPIXProblema
// holds its list.
class TVUZoPIXViolacoes : public TVUZoPIXSchemaArrayOf<TVUZoPIXViolacao> {
public:
    explicit TVUZoPIXViolacoes(const QString &ArrayName = QStringLiteral("violacoes")) : TVUZoPIXSchemaArrayOf(ArrayName) {}
};

// Holds the answer to a refused request. Its fields are stored and read without checks, so a
// malformed reply can still be shown to the user.
class TVUZoPIXProblema : public TVUZoPIXSchema {
public:
    explicit TVUZoPIXProblema(const QString &ObjectName = QString()) : TVUZoPIXSchema(ObjectName) {}
    void Assign(const TVUZoPIXProblema &s) { *this = s; }
    void Clear() override;
    bool IsEmpty() const override;
    QString type_uri, title;
    // 0 means that no status was given; IsEmpty relies on it.
    int status = 0;
    QString detail, correlationId;
    TVUZoPIXViolacoes &violacoes() { return fviolacoes; }

protected:
    void DoWriteToJSon(TVUZoJSON &j) const override;
    void DoReadFromJSon(const TVUZoJSON &j) override;

private:
    TVUZoPIXViolacoes fviolacoes;
};
