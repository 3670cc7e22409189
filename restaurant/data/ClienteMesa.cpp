/*
 * Saves a customer from a quick entry form and looks customers up by CPF or code. The save updates
 * the row when the record already has a code; otherwise it inserts one with the company's defaults
 * and a newly assigned code. Both paths share one routine that binds the form's columns, so the
 * two SQL texts must keep the same parameter names. The queries run in the caller's transaction
 * and nothing here commits, so the caller decides whether the work stays.
 */
#include "restaurant/data/ClienteMesa.h"

#include "core/data/untFuncoesBanco.h"
#include "platform/db/Query.h"

using pdv::db::Query;
using pdv::db::Transaction;

namespace {

// Blank text is stored as NULL, so clearing a field on the form also clears the column of an
// existing customer.
void TextoOuNulo(Query &q, const char *nome, const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        q.paramByName(QString::fromLatin1(nome)).setNull();
    else
        q.paramByName(QString::fromLatin1(nome)).setString(t);
}

// An empty input mask leaves only spaces and the hyphen, so "     -   " counts as blank. The test
// works on a copy; a filled CEP is stored with its hyphen.
bool CepVazio(const QString &cep)
{
    return QString(cep).remove(QLatin1Char('-')).trimmed().isEmpty();
}

// The columns the quick form shows, the same for a new and an existing customer.
void Comuns(Query &q, const ClienteRapido &c)
{
    // The form has a single name, which fills both the name and the trade name.
    q.paramByName(QStringLiteral("NOMECLI")).setString(c.nome.trimmed());
    q.paramByName(QStringLiteral("NF")).setString(c.nome.trimmed());
    TextoOuNulo(q, "ENDRESCLI", c.endereco);
    TextoOuNulo(q, "COMPRESCLI", c.referencia);
    TextoOuNulo(q, "BAIRESCLI", c.bairro);
    // Trimmed before the cut, so leading spaces do not use up the 30 characters kept.
    TextoOuNulo(q, "CIDRESCLI", c.cidade.trimmed().left(30));
    TextoOuNulo(q, "ESTRESCLI", c.estado);
    if (CepVazio(c.cep))
        q.paramByName(QStringLiteral("CEPRESCLI")).setNull();
    else
        q.paramByName(QStringLiteral("CEPRESCLI")).setString(c.cep);
    // The phone is bound as given, neither trimmed nor turned into NULL.
    q.paramByName(QStringLiteral("TELRESCLI")).setString(c.telefone);
    // Blank is tested first because toInt would turn it into 0 instead of NULL.
    if (c.ibge.trimmed().isEmpty())
        q.paramByName(QStringLiteral("IBGE")).setNull();
    else
        q.paramByName(QStringLiteral("IBGE")).setInteger(c.ibge.trimmed().toInt());
    q.paramByName(QStringLiteral("NUMRES")).setString(c.numero.trimmed());
    TextoOuNulo(q, "EMAIL", c.email);
    if (c.nascimento.isValid())
        q.paramByName(QStringLiteral("NASCIMENTOCLI")).setDate(c.nascimento);
    else
        q.paramByName(QStringLiteral("NASCIMENTOCLI")).setNull();
}

} // namespace

// Returns the customer's code. After an insert it is also written to c.codigo, so saving the same
// record again updates that row. If the insert throws, c.codigo keeps its old value.
int GravaClienteRapido(Transaction &tr, ClienteRapido &c, int codEmpresa)
{
    Query q(tr.database(), &tr);
    if (c.codigo > 0) {
        QString sql = QStringLiteral(
            "UPDATE CLIENTE SET NOME_CLI = :NOMECLI, NOME_FANTASIA = :NF, ENDRES_CLI = :ENDRESCLI, "
            "COMPRES_CLI = :COMPRESCLI, BAIRES_CLI = :BAIRESCLI, CIDRES_CLI = :CIDRESCLI, ESTRES_CLI = :ESTRESCLI, "
            "CEPRES_CLI = :CEPRESCLI, TELRES_CLI = :TELRESCLI, CODIGO_IBGE = :IBGE, NUMRES_CLI = :NUMRES, "
            "EMAIL_CLI = :EMAIL, NASCIMENTO_CLI = :NASCIMENTOCLI");
        // A blank CPF or CNPJ is left out of the UPDATE, so the stored document survives. The same
        // tests guard the binding below and must stay in step, since a parameter can be bound only
        // if the SQL names it.
        if (!c.cpf.trimmed().isEmpty())
            sql += QStringLiteral(", CPF_CLI = :CPFCLI");
        if (!c.cnpj.trimmed().isEmpty())
            sql += QStringLiteral(", CNPJ_CLI = :CNPJCLI");
        // The WHERE goes on last, after the optional columns, and the SQL must be complete before
        // Comuns binds its parameters.
        q.setSQL(sql + QStringLiteral(" WHERE COD_CLI = :CODCLI"));
        Comuns(q, c);
        if (!c.cpf.trimmed().isEmpty())
            q.paramByName(QStringLiteral("CPFCLI")).setString(c.cpf.trimmed());
        if (!c.cnpj.trimmed().isEmpty())
            q.paramByName(QStringLiteral("CNPJCLI")).setString(c.cnpj.trimmed());
        q.paramByName(QStringLiteral("CODCLI")).setInteger(c.codigo);
        q.execSQL();
        return c.codigo;
    }
    // Company defaults of a new customer.
    int convenio = 0, credito = 0;
    {
        Query p(tr.database(), &tr);
        p.setSQL(QStringLiteral("SELECT COD_CONVENIO_PADRAO, CREDITOCLIENTE FROM PARAMETROS WHERE COD_EMP = :E"));
        p.paramByName(QStringLiteral("E")).setInteger(codEmpresa);
        p.open();
        convenio = p.field(0).asInteger();
        credito = p.field(1).asInteger();
    }
    // The position is the CREDITOCLIENTE value, so the order must not change: 0 gives "DN", 2
    // gives "CH". A value outside 0 to 5 gives an empty credit type.
    static const char *const tipos[] = {"DN", "PR", "CH", "PC", "BO", "CC"};
    const QString tipoCredito = credito >= 0 && credito <= 5 ? QString::fromLatin1(tipos[credito]) : QString();
    // Columns the form does not ask for get fixed values here, such as active 'S', wholesale 'N'
    // and zero limits. The registration date comes from the database server's clock.
    q.setSQL(QStringLiteral(
        "INSERT INTO CLIENTE (COD_CLI, FJ_CLI, NOME_CLI, NOME_FANTASIA, COD_CLA, ENDRES_CLI, COMPRES_CLI, BAIRES_CLI, "
        "CIDRES_CLI, ESTRES_CLI, CEPRES_CLI, TELRES_CLI, DOC_CLI, CNPJ_CLI, CPF_CLI, INSC_ESTADUAL, EMAIL_CONTADOR_CLI, "
        "ATIVO_CLI, DATACADASTRO_CLI, NASCIMENTO_CLI, CODIGO_IBGE, NUMRES_CLI, EMAIL_CLI, PERMITE_ATACADO_CLI, "
        "PAISRES_CLI, RENDA_CLI, LIMITE_CLI, LIMITE_CHEQUE, RENDA_CONJUGE, MENSALIDADE_VALOR, COD_CON, "
        "IMP_SALDO_PENDENTE_CLI, TIPO_CREDITO_CLI, CONTROLAR_LIMITE, BLOQUEADO_CLI, MOTIVO_BLOQUEIO_CLI, MESESSERVICO) "
        "VALUES (:CODCLI, 'F', :NOMECLI, :NF, 1, :ENDRESCLI, :COMPRESCLI, :BAIRESCLI, :CIDRESCLI, :ESTRESCLI, "
        ":CEPRESCLI, :TELRESCLI, '', :CNPJCLI, :CPFCLI, '', '', 'S', CURRENT_DATE, :NASCIMENTOCLI, :IBGE, :NUMRES, "
        ":EMAIL, 'N', '', 0, 0, 0, 0, 0, :CODCON, 'N', :TIPOCREDITO, 'N', 'N', '', '')"));
    Comuns(q, c);
    // An insert has no earlier document to preserve, so a blank CNPJ or CPF is written as empty
    // text here.
    q.paramByName(QStringLiteral("CNPJCLI")).setString(c.cnpj.trimmed());
    q.paramByName(QStringLiteral("CPFCLI")).setString(c.cpf.trimmed());
    // Zero or less means no default agreement and is stored as NULL, not as a code.
    if (convenio > 0)
        q.paramByName(QStringLiteral("CODCON")).setInteger(convenio);
    else
        q.paramByName(QStringLiteral("CODCON")).setNull();
    q.paramByName(QStringLiteral("TIPOCREDITO")).setString(tipoCredito);
    // All other parameters are bound by now; the callback only sets the code it is given and runs
    // the insert.
    c.codigo = GravaComProximoCodigo(tr, QStringLiteral("CLIENTE"), QStringLiteral("COD_CLI"), {}, [&](int codigo) {
        q.paramByName(QStringLiteral("CODCLI")).setInteger(codigo);
        q.execSQL();
    });
    return c.codigo;
}

// Returns 0 when no customer matches, which GravaClienteRapido treats as a new customer. The text
// is compared as passed, so it needs the same punctuation as the stored CPF and no surrounding
// spaces. If several rows share the CPF, the query sets no order among them.
int ClientePorCpf(Transaction &tr, const QString &cpf)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("SELECT COD_CLI FROM CLIENTE WHERE CPF_CLI = :CPF"));
    q.paramByName(QStringLiteral("CPF")).setString(cpf);
    q.open();
    return q.isEmpty() ? 0 : q.field(0).asInteger();
}

// Checks only that the row is there; a blocked or inactive customer also counts.
bool ClienteExiste(Transaction &tr, int codigo)
{
    Query q(tr.database(), &tr);
    q.setSQL(QStringLiteral("SELECT COD_CLI FROM CLIENTE WHERE COD_CLI = :C"));
    q.paramByName(QStringLiteral("C")).setInteger(codigo);
    q.open();
    return !q.isEmpty();
}
