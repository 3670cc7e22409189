/*
 * Turns period queries for charges and payments, their paging and the problem record into JSON and
 * back, and checks taxpayer numbers as they are set. The setters keep the digits of a CPF or CNPJ
 * and raise EVUZoPixException when the check fails, while the read methods store what arrives
 * without that check. Nested records, paging and the violations list, are handed the same JSON
 * object after the owner's own members.
 */
#include "pix/VUZoPIXSchemasConsulta.h"

#include "pix/VUZoPIXUtil.h"
#include "platform/base/DocumentChecks.h"

using namespace pixjson;

namespace {

// An empty result skips the check, so passing an empty text, or one without digits, clears the
// field instead of raising. The exception quotes v as the caller gave it, not the reduced digits.
QString cpfValidado(const QString &v)
{
    const QString d = SomenteDigitos(v);
    if (!d.isEmpty() && !CpfValido(d))
        throw EVUZoPixException(QStringLiteral("CPF inválido: %1").arg(v));
    return d;
}

// Follows the same rules as cpfValidado, with the CNPJ check: no digits means "not set", and
// anything else must pass.
QString cnpjValidado(const QString &v)
{
    const QString d = SomenteDigitos(v);
    if (!d.isEmpty() && !CnpjValido(d))
        throw EVUZoPixException(QStringLiteral("CNPJ inválido: %1").arg(v));
    return d;
}

} // namespace

void TVUZoPIXPaginacao::DoWriteToJSon(TVUZoJSON &j) const
{
    addInt(j, "itensPorPagina", itensPorPagina, true);
    addInt(j, "paginaAtual", paginaAtual, true);
    addInt(j, "quantidadeDePaginas", quantidadeDePaginas, true);
    addInt(j, "quantidadeTotalDeItens", quantidadeTotalDeItens, true);
}

void TVUZoPIXPaginacao::DoReadFromJSon(const TVUZoJSON &j)
{
    itensPorPagina = getInt32(j, "itensPorPagina");
    paginaAtual = getInt32(j, "paginaAtual");
    quantidadeDePaginas = getInt32(j, "quantidadeDePaginas");
    quantidadeTotalDeItens = getInt32(j, "quantidadeTotalDeItens");
}

// ---- cob query

void TVUZoPIXParametrosConsultaCob::Clear()
{
    // A default QDateTime is invalid, which is how IsEmpty tells that a limit of the period was
    // never set.
    inicio = fim = QDateTime();
    locationPresente = false;
    status.clear();
    fcpf.clear();
    fcnpj.clear();
    fpaginacao.Clear();
}

bool TVUZoPIXParametrosConsultaCob::IsEmpty() const
{
    // locationPresente takes no part in the test, so a query with just that flag set still counts
    // as empty. One valid limit of the period is enough to make it non-empty.
    return fcpf.isEmpty() && fcnpj.isEmpty() && status.isEmpty() && !inicio.isValid() && !fim.isValid()
        && fpaginacao.IsEmpty();
}

// The check runs before the assignment, so a refused number leaves the former one in place.
// Setting a CPF does not clear the CNPJ, nor the other way round.
void TVUZoPIXParametrosConsultaCob::setcpf(const QString &v) { fcpf = cpfValidado(v); }
void TVUZoPIXParametrosConsultaCob::setcnpj(const QString &v) { fcnpj = cnpjValidado(v); }

void TVUZoPIXParametrosConsultaCob::DoWriteToJSon(TVUZoJSON &j) const
{
    // The period limits have no 1899 fallback here, unlike the payment times, which go through
    // PixDataHoraOuZero.
    addString(j, "inicio", PixDataHoraSemFuso(inicio), true);
    addString(j, "fim", PixDataHoraSemFuso(fim), true);
    addString(j, "cpf", fcpf, false);
    addString(j, "cnpj", fcnpj, false);
    addBool(j, "locationPresente", locationPresente);
    addString(j, "status", status, true);
    fpaginacao.WriteToJSon(j);
}

void TVUZoPIXParametrosConsultaCob::DoReadFromJSon(const TVUZoJSON &j)
{
    inicio = getDateTime(j, "inicio");
    fim = getDateTime(j, "fim");
    // Assigned straight to the field, not through setcpf, so a number in a reply is kept as
    // received and cannot raise the CPF exception.
    fcpf = getString(j, "cpf");
    fcnpj = getString(j, "cnpj");
    locationPresente = getBool(j, "locationPresente");
    status = getString(j, "status");
    fpaginacao.ReadFromJSon(j);
}

// ---- pix query

void TVUZoPIXParametrosConsultaPix::Clear()
{
    inicio = fim = QDateTime();
    txIdPresente = devolucaoPresente = false;
    ftxid.clear();
    fcpf.clear();
    fcnpj.clear();
    fpaginacao.Clear();
}

void TVUZoPIXParametrosConsultaPix::settxid(const QString &v)
{
    const QString t = PixTrim(v);
    // The format is checked just for non-empty text with fIsBacen on; otherwise the trimmed text
    // is accepted as it is. The lower limit of 1 allows a short txid as a search filter, where
    // TVUZoPIX::settxid passes 26.
    if (!t.isEmpty() && fIsBacen) {
        const QString erro = ChecarTxId(t, 35, 1);
        if (!erro.isEmpty())
            throw EVUZoPixException(erro);
    }
    // Reached only when the check passed or was skipped, so ftxid keeps its former value after an
    // exception.
    ftxid = t;
}

void TVUZoPIXParametrosConsultaPix::setcpf(const QString &v) { fcpf = cpfValidado(v); }
void TVUZoPIXParametrosConsultaPix::setcnpj(const QString &v) { fcnpj = cnpjValidado(v); }

void TVUZoPIXParametrosConsultaPix::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "inicio", PixDataHoraSemFuso(inicio), true);
    addString(j, "fim", PixDataHoraSemFuso(fim), true);
    addString(j, "txid", ftxid, false);
    addBool(j, "txIdPresente", txIdPresente);
    addBool(j, "devolucaoPresente", devolucaoPresente);
    addString(j, "cpf", fcpf, false);
    addString(j, "cnpj", fcnpj, false);
    fpaginacao.WriteToJSon(j);
}

void TVUZoPIXParametrosConsultaPix::DoReadFromJSon(const TVUZoJSON &j)
{
    inicio = getDateTime(j, "inicio");
    fim = getDateTime(j, "fim");
    // Bypasses settxid, so the txid of a reply is neither trimmed nor checked.
    ftxid = getString(j, "txid");
    txIdPresente = getBool(j, "txIdPresente");
    devolucaoPresente = getBool(j, "devolucaoPresente");
    fcpf = getString(j, "cpf");
    fcnpj = getString(j, "cnpj");
    fpaginacao.ReadFromJSon(j);
}

// ---- problem

void TVUZoPIXViolacao::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "razao", razao, false);
    addString(j, "propriedade", propriedade, false);
    addString(j, "valor", valor, false);
}

void TVUZoPIXViolacao::DoReadFromJSon(const TVUZoJSON &j)
{
    razao = getString(j, "razao");
    propriedade = getString(j, "propriedade");
    valor = getString(j, "valor");
}

void TVUZoPIXProblema::Clear()
{
    type_uri.clear();
    title.clear();
    status = 0;
    detail.clear();
    correlationId.clear();
    fviolacoes.Clear();
}

bool TVUZoPIXProblema::IsEmpty() const
{
    // A status of 0 stands for "not set", so it must stay in step with the value that Clear
    // assigns.
    return type_uri.isEmpty() && title.isEmpty() && status == 0 && detail.isEmpty() && correlationId.isEmpty()
        && fviolacoes.IsEmpty();
}

void TVUZoPIXProblema::DoWriteToJSon(TVUZoJSON &j) const
{
    // The member is called "type" in JSON and type_uri in the class; the read method uses the same
    // pair.
    addString(j, "type", type_uri, true);
    addString(j, "title", title, true);
    addInt(j, "status", status, true);
    addString(j, "detail", detail, false);
    addString(j, "correlationId", correlationId, false);
    fviolacoes.WriteToJSon(j);
}

void TVUZoPIXProblema::DoReadFromJSon(const TVUZoJSON &j)
{
    type_uri = getString(j, "type");
    title = getString(j, "title");
    status = getInt32(j, "status");
    detail = getString(j, "detail");
    correlationId = getString(j, "correlationId");
    fviolacoes.ReadFromJSon(j);
}
