/*
 * Reads and writes the records behind a sale on credit: sale type and customer, instalments,
 * cheques, card vouchers and the customer's credit for an overpayment. Most functions pass a
 * callback to Le for reading or Grava for writing, which supply the query and its transaction;
 * BuscaParcelasDevidas instead drives the server connection's transaction itself. Instalments come
 * from GeraParcelasVenda, which reads the sale type and the settings first and then replaces the
 * stored rows in one write. For cards, BuscaBandeira settles the fee and the days that
 * GravaVoucherCartao later copies into its rows. Company, till and user codes are globals that
 * must be set before anything is recorded.
 */
#include "cash_receivables/data/DadosCrediario.h"

#include "cash_receivables/data/TransacaoReceber.h"
#include "core/data/CreditoCliente.h"
#include "core/data/UDM.h"
#include "core/data/untFuncoesBanco.h"
#include "core/routines/Globais.h"
#include "core/routines/untFuncoes.h"
#include "core/screens/UConsNovo.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

using pdv::db::Query;
using pdv::db::ResultSetPtr;
using pdv::db::Transaction;
using receber::Grava;
using receber::Le;

namespace {

// Opens the query and returns its result set. The callers pass on this pointer, not the query,
// which belongs to the Le callback.
ResultSetPtr Linhas(Query &q)
{
    q.open();
    return q.resultSet();
}

// Returns the trimmed text of a flag, not a yes or no: each caller compares it with the letter it
// needs. Trimming matters for fixed-width columns, where the value can arrive padded with blanks.
QString Sim(const pdv::db::Field &f)
{
    return f.asString().trimmed();
}

} // namespace

// ---- Sale type and credit customer ------------------------------------------------

std::optional<TipoVendaCrediario> BuscaTipoVendaCrediario(int iCodTipoVenda)
{
    return Le([&](Query &q) -> std::optional<TipoVendaCrediario> {
        q.setSQL(QStringLiteral("SELECT * FROM TIPO_VENDA WHERE COD_TPV = :CODTPV"));
        q.paramByName(QStringLiteral("CODTPV")).setInteger(iCodTipoVenda);
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        TipoVendaCrediario t;
        t.iCodigo = iCodTipoVenda;
        t.sNome = q.fieldByName(QStringLiteral("NOME_TPV")).asString();
        // The two flags default in opposite ways: the term price table is used unless the column
        // says 'N', while a down payment exists only if its column says 'S'.
        t.bTabelaPrazo = Sim(q.fieldByName(QStringLiteral("TABELA_PRECO_TPV"))) != QLatin1String("N");
        t.plano.iQtdParcelas = q.fieldByName(QStringLiteral("QTDPARCELAS_TPV")).asInteger();
        t.plano.iDiasPrimeira = q.fieldByName(QStringLiteral("DIASPRIPARC_TPV")).asInteger();
        t.plano.iDiasEntre = q.fieldByName(QStringLiteral("DIASENTREPARC_TPV")).asInteger();
        t.plano.bPossuiEntrada = Sim(q.fieldByName(QStringLiteral("POSSUI_ENTRADA"))) == QLatin1String("S");
        t.plano.cPercEntrada = q.fieldByName(QStringLiteral("PERC_ENTRADA")).asCurrency();
        t.iClassificacao = q.fieldByName(QStringLiteral("CODIGO_CLASSIFICACAO")).asInteger();
        return t;
    });
}

// Returns nothing for a customer who is unknown, inactive or of a credit type other than PR and
// PC. A blocked customer is still returned, with bBloqueado set, so refusing the sale is left to
// the caller.
std::optional<ClienteCrediario> BuscaClienteCrediario(int iCodCli)
{
    return Le([&](Query &q) -> std::optional<ClienteCrediario> {
        // The agreement is optional: a customer without one is still a customer.
        q.setSQL(QStringLiteral(
            "SELECT C.COD_CLI, C.LIMITE_CLI, C.BLOQUEADO_CLI, C.NOME_CLI, C.ATRAZO_MAXIMO_CLI, O.NOME_CON, "
            "C.OBS_VENDA, C.TIPO_CREDITO_CLI, C.CONTROLAR_LIMITE, O.DESCONTO_CON FROM CLIENTE C LEFT JOIN CONVENIO O "
            "ON (C.COD_CON = O.COD_CON) WHERE C.COD_CLI = :CODCLI AND C.ATIVO_CLI = 'S' AND C.TIPO_CREDITO_CLI IN "
            "('PR', 'PC')"));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        ClienteCrediario c;
        c.iCodigo = iCodCli;
        c.sNome = q.fieldByName(QStringLiteral("NOME_CLI")).asString().trimmed();
        c.sConvenio = q.fieldByName(QStringLiteral("NOME_CON")).asString();
        c.sObsVenda = q.fieldByName(QStringLiteral("OBS_VENDA")).asString();
        c.sTipoCredito = Sim(q.fieldByName(QStringLiteral("TIPO_CREDITO_CLI")));
        c.cLimite = q.fieldByName(QStringLiteral("LIMITE_CLI")).asCurrency();
        c.cDescontoConvenio = q.fieldByName(QStringLiteral("DESCONTO_CON")).asCurrency();
        c.bBloqueado = Sim(q.fieldByName(QStringLiteral("BLOQUEADO_CLI"))) == QLatin1String("S");
        c.bControlarLimite = Sim(q.fieldByName(QStringLiteral("CONTROLAR_LIMITE"))) == QLatin1String("S");
        c.iAtrasoMaximo = q.fieldByName(QStringLiteral("ATRAZO_MAXIMO_CLI")).asInteger();
        return c;
    });
}

// Lists the customer's open instalments, earliest due date first: unpaid, not deactivated and not
// refinanced. It reads through the server connection, not through Le, so it has to restart, close
// and commit the transaction itself.
QList<ParcelaDevida> BuscaParcelasDevidas(int iCodCli)
{
    Transaction &tr = DM->IBTRServer;
    // The transaction is shared through DM, so it is restarted before the query is built on it and
    // this read does not go on from an earlier one.
    ReiniciaLeitura(tr);
    Query q(&DM->IBDatabaseServer, &tr);
    q.setSQL(QStringLiteral("SELECT COD_CTR, VALOR_CTR, VENCTO_CTR FROM CONTAS_RECEBER WHERE COD_CLI = :CODCLI AND "
                            "DTPAGTO_CTR IS NULL AND DESATIVADO = 'N' AND REFINANCIADO = 'N' ORDER BY VENCTO_CTR"));
    q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
    q.open();
    QList<ParcelaDevida> r;
    // Amounts and dates are copied into plain values here, so the list stays usable after the
    // query is closed and the transaction committed.
    for (; !q.eof(); q.next())
        r.append({q.fieldByName(QStringLiteral("VALOR_CTR")).asCurrency(),
                  q.fieldByName(QStringLiteral("VENCTO_CTR")).asDate()});
    q.close();
    tr.commit();
    return r;
}

// An unknown customer gives an empty ClienteCupom and not an error, so the caller has to look at
// the fields to tell.
ClienteCupom BuscaClienteCupom(int iCodCli)
{
    return Le([&](Query &q) {
        ClienteCupom c;
        q.setSQL(QStringLiteral("SELECT NOME_CLI, ENDRES_CLI, CNPJ_CLI, BAIRES_CLI, CIDRES_CLI, ESTRES_CLI, DOC_CLI, "
                                "FJ_CLI, CPF_CLI FROM CLIENTE WHERE COD_CLI = :COD"));
        q.paramByName(QStringLiteral("COD")).setInteger(iCodCli);
        q.open();
        if (q.isEmpty())
            return c;
        auto f = [&](const char *n) { return q.fieldByName(QString::fromLatin1(n)).asString().trimmed(); };
        c.sNome = f("NOME_CLI");
        // Street, district, city and state end up as one line, for example "Rua A, 10 - Centro -
        // Campinas-SP".
        c.sEndereco = f("ENDRES_CLI") + QStringLiteral(" - ") + f("BAIRES_CLI") + QStringLiteral(" - ") +
                      f("CIDRES_CLI") + QLatin1Char('-') + f("ESTRES_CLI");
        // A number goes on the receipt only if it passes validation; otherwise the field stays
        // empty. The CPF is tested second, so it replaces the CNPJ when a customer has both and
        // both are valid.
        if (ValidaCNPJ(f("CNPJ_CLI")))
            c.sCpfCnpj = f("CNPJ_CLI");
        if (ValidaCPF(f("CPF_CLI")))
            c.sCpfCnpj = f("CPF_CLI");
        return c;
    });
}

void AtualizaVendaCrediario(int iCodVenda, int iCodTipoVenda, int iCodCli, const QString &sPessoa)
{
    Grava([&](Query &q, Transaction &) {
        q.setSQL(QStringLiteral("UPDATE VENDAS SET COD_TPV = :CODTPV, COD_CLI = :CODCLI, DESC_PESSOA_AUTORIZADA = "
                                ":PESSOA WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("CODTPV")).setInteger(iCodTipoVenda);
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        // A blank name is stored as NULL, which also clears a person recorded earlier. Otherwise
        // the name is trimmed first and then cut to 60 characters, so leading blanks do not use up
        // the space.
        if (sPessoa.trimmed().isEmpty())
            q.paramByName(QStringLiteral("PESSOA")).setNull();
        else
            q.paramByName(QStringLiteral("PESSOA")).setString(sPessoa.trimmed().left(60));
        q.execSQL();
    });
}

// Changes only the customer; the sale type and the authorised person stay as
// AtualizaVendaCrediario left them.
void AtualizaClienteVenda(int iCodVenda, int iCodCli)
{
    Grava([&](Query &q, Transaction &) {
        q.setSQL(QStringLiteral("UPDATE VENDAS SET COD_CLI = :CODCLI WHERE COD_VEN = :CODVEN"));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        q.execSQL();
    });
}

// ---- Instalments of a credit sale -------------------------------------------------

QString DocumentoParcela(int iCooVenda, int iCodVenda)
{
    // The receipt number identifies the sale if there is one: 123 gives "COO 123". With 0, sale 45
    // becomes "Venda 45".
    return iCooVenda > 0 ? QStringLiteral("COO ") + QString::number(iCooVenda)
                         : QStringLiteral("Venda ") + QString::number(iCodVenda);
}

// Builds the instalment plan of a sale, stores it in place of the one recorded for the same sale
// and payment form, and returns it. An unknown sale type throws before anything is deleted, so the
// earlier instalments remain.
PlanoParcelas GeraParcelasVenda(const GeracaoParcelas &g)
{
    const std::optional<TipoVendaCrediario> tipo = BuscaTipoVendaCrediario(g.iCodTipoVenda);
    if (!tipo)
        throw std::runtime_error("Tipo de Venda não Cadastrada");
    // The customer's fixed due day goes into the plan. The collection code, interest and fine come
    // from the company's settings and are copied into every row, so each instalment keeps the
    // terms in force when it was made.
    const int diaFixo = DM->RetornaIntegerTabela(QStringLiteral("MENSALIDADE_DIA_VENCIMENTO"), QStringLiteral("CLIENTE"),
                                                 QStringLiteral("COD_CLI"), g.iCodCli);
    const int cobranca = DM->RetornaIntegerTabela(QStringLiteral("CODIGO_COBRANCA"), QStringLiteral("PARAMETROS"),
                                                  QStringLiteral("COD_EMP"), iCodEmpresa);
    const Currency juros = DM->RetornaCurrencyTabela(QStringLiteral("JUROS_ATRASO"), QStringLiteral("PARAMETROS"),
                                                     QStringLiteral("COD_EMP"), iCodEmpresa);
    const Currency multa = DM->RetornaCurrencyTabela(QStringLiteral("MULTA_ATRASO"), QStringLiteral("PARAMETROS"),
                                                     QStringLiteral("COD_EMP"), iCodEmpresa);
    // The day is taken from dAgora and not from the clock again, so due dates, issue date and the
    // settlement of the down payment all rest on the same moment, even around midnight.
    const QDate hoje = g.dAgora.date();
    const PlanoParcelas plano = MontaPlanoParcelas(g.cFinanciado, tipo->plano, diaFixo, hoje);
    const QString documento = DocumentoParcela(g.iCooVenda, g.iCodVenda);

    // Deletion and inserts share one Grava call and so one transaction. Calling this again for a
    // sale replaces its instalments and does not add a second set; splitting the steps could leave
    // the sale with none.
    Grava([&](Query &q, Transaction &) {
        q.setSQL(QStringLiteral("DELETE FROM CONTAS_RECEBER WHERE COD_VENDA = :CODVENDA AND CODIGO_FORMA_PAGAMENTO = "
                                ":CODFORMAPAGAMENTO"));
        q.paramByName(QStringLiteral("CODVENDA")).setInteger(g.iCodVenda);
        q.paramByName(QStringLiteral("CODFORMAPAGAMENTO")).setInteger(g.iCodFormaPagamento);
        q.execSQL();

        // The text is set once and executed for each row. The function below therefore assigns
        // every parameter on each call, including the NULL ones.
        q.setSQL(QStringLiteral(
            "INSERT INTO CONTAS_RECEBER(COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_VENDA, COD_CLI, VENCTO_CTR, "
            "VALOR_CTR, CAIXA_EMISSAO_CTR, PARCELA_CTR, DTPAGTO_CTR, VLRPAGO_CTR, COD_COB, NUMDOCUMENTO_CTR, "
            "CODIGO_CLASSIFICACAO, DEVOLUCAO_CTR, NOSSO_NUMERO_BOLETO_PRE, CODIGO_FORMA_PAGAMENTO, CODIGO_CONTA, "
            "JUROS_ATRASO, MULTA_ATRASO, DT_BAIXA, HORA_BAIXA, COD_USU) VALUES (GEN_ID(GNT_COD_CONTAS_RECEBER, 1), "
            ":SEQ, :CODEMP, :DATACTR, :CODVENDA, :CODCLI, :VENCTOCTR, :VALORCTR, :CODCAI, :PARC, :DTPAGTOCTR, "
            ":VLRPAGOCTR, :CODCOB, :DOCUMENTO, :CODCLA, 0, :NOSSO_NUMERO, :CODFORMAPAGAMENTO, :CODIGOCONTA, "
            ":JUROSATRASO, :MULTAATRASO, :DT_BAIXA, :HORA_BAIXA, :CODUSU)"));
        const auto insere = [&](int parcela, const QDate &vencimento, Currency valor, bool paga) {
            auto p = [&](const char *n) -> pdv::db::Param & { return q.paramByName(QString::fromLatin1(n)); };
            // Each instalment gets its own COD_CTR from the generator, so the sequence starts at 1
            // in every row and the instalment number goes into PARCELA_CTR.
            p("SEQ").setInteger(1);
            p("CODEMP").setInteger(iCodEmpresa);
            p("DATACTR").setDate(hoje);
            p("CODVENDA").setInteger(g.iCodVenda);
            p("CODCLI").setInteger(g.iCodCli);
            p("VENCTOCTR").setDate(vencimento);
            p("VALORCTR").setCurrency(valor);
            p("CODCAI").setInteger(iCodCaixa);
            p("PARC").setString(QString::number(parcela));
            // A paid row is settled in full at the moment of the sale: the amount paid equals the
            // amount due, and payment and write-off carry the same day.
            if (paga) {
                p("DTPAGTOCTR").setDate(hoje);
                p("VLRPAGOCTR").setCurrency(valor);
                p("DT_BAIXA").setDate(hoje);
                p("HORA_BAIXA").setTime(g.dAgora.time());
            } else {
                // The down payment is inserted first through the same query, so its payment values
                // must be cleared here; otherwise later instalments could be stored as paid.
                for (const char *n : {"DTPAGTOCTR", "VLRPAGOCTR", "DT_BAIXA", "HORA_BAIXA"})
                    p(n).setNull();
            }
            // A code of 0 means that none is configured. It is stored as NULL, as are the
            // classification and the account below, so the row does not point to a record numbered
            // 0.
            if (cobranca > 0)
                p("CODCOB").setInteger(cobranca);
            else
                p("CODCOB").setNull();
            p("DOCUMENTO").setString(documento);
            if (tipo->iClassificacao > 0)
                p("CODCLA").setInteger(tipo->iClassificacao);
            else
                p("CODCLA").setNull();
            p("NOSSO_NUMERO").setString(QStringLiteral("0"));
            p("CODFORMAPAGAMENTO").setInteger(g.iCodFormaPagamento);
            if (g.iCodConta > 0)
                p("CODIGOCONTA").setInteger(g.iCodConta);
            else
                p("CODIGOCONTA").setNull();
            p("JUROSATRASO").setCurrency(juros);
            p("MULTAATRASO").setCurrency(multa);
            p("CODUSU").setInteger(iCodUsuario);
            q.execSQL();
        };
        // The down payment is recorded as instalment 1, due today and already paid. The others
        // take their numbers from the plan and are stored open.
        if (plano.bTemEntrada)
            insere(1, hoje, plano.cEntrada, true);
        for (const ParcelaPlano &parcela : plano.parcelas)
            insere(parcela.iParcela, parcela.dVencimento, parcela.cValor, false);
    });
    return plano;
}

// Uses the same sale and payment form filter as the deletion in GeraParcelasVenda, so instalments
// of the sale under another payment form stay.
void DeleteParcelasVenda(int iCodVenda, int iCodFormaPagamento)
{
    Grava([&](Query &q, Transaction &) {
        q.setSQL(QStringLiteral("DELETE FROM CONTAS_RECEBER WHERE COD_VENDA = :CODVENDA AND CODIGO_FORMA_PAGAMENTO = "
                                ":CODFORMAPAGAMENTO"));
        q.paramByName(QStringLiteral("CODVENDA")).setInteger(iCodVenda);
        q.paramByName(QStringLiteral("CODFORMAPAGAMENTO")).setInteger(iCodFormaPagamento);
        q.execSQL();
    });
}

ResultSetPtr BuscaParcelasVenda(int iCodVenda, int iCodFormaPagamento)
{
    return Le([&](Query &q) {
        // Rows made by GeraParcelasVenda all have sequence 1, so among them COD_CTR decides, which
        // follows the order of insertion: down payment first.
        q.setSQL(QStringLiteral(
            "SELECT COD_CTR, SEQUENCIA_CTR, COD_EMP, DATA_CTR, COD_VENDA, COD_CLI, VENCTO_CTR, VALOR_CTR, DTPAGTO_CTR, "
            "NUMDOCUMENTO_CTR, PARCELA_CTR, NOSSO_NUMERO_BOLETO_PRE FROM CONTAS_RECEBER WHERE COD_VENDA = :CODVENDA "
            "AND CODIGO_FORMA_PAGAMENTO = :codformapagamento ORDER BY SEQUENCIA_CTR, COD_CTR"));
        q.paramByName(QStringLiteral("CODVENDA")).setInteger(iCodVenda);
        q.paramByName(QStringLiteral("codformapagamento")).setInteger(iCodFormaPagamento);
        return Linhas(q);
    });
}

void ExcluiParcela(int iCodCtr, int iSeq)
{
    Grava([&](Query &q, Transaction &) {
        // Both columns are needed to name one instalment, since COD_CTR may be shared by rows that
        // differ in sequence.
        q.setSQL(QStringLiteral("DELETE FROM CONTAS_RECEBER WHERE COD_CTR = :CODCTR AND SEQUENCIA_CTR = :SEQ"));
        q.paramByName(QStringLiteral("CODCTR")).setInteger(iCodCtr);
        q.paramByName(QStringLiteral("SEQ")).setInteger(iSeq);
        q.execSQL();
    });
}

// ---- Cheques ------------------------------------------------------------------------

std::optional<ClienteCheque> BuscaClienteCheque(int iCodCli)
{
    // Unlike BuscaClienteCrediario, this filters neither by activity nor by credit type. It
    // returns the type and the blocked flag, and the caller decides whether a cheque may be taken.
    return Le([&](Query &q) -> std::optional<ClienteCheque> {
        q.setSQL(QStringLiteral("SELECT COD_CLI, NOME_CLI, TIPO_CREDITO_CLI, BLOQUEADO_CLI FROM CLIENTE WHERE COD_CLI = "
                                ":CODCLI"));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        return ClienteCheque{q.fieldByName(QStringLiteral("NOME_CLI")).asString().trimmed(),
                             Sim(q.fieldByName(QStringLiteral("TIPO_CREDITO_CLI"))),
                             Sim(q.fieldByName(QStringLiteral("BLOQUEADO_CLI"))) == QLatin1String("S")};
    });
}

QString BuscaNomeBanco(int iCodBanco)
{
    return DM->RetornaStringTabela(QStringLiteral("NOME_BAN"), QStringLiteral("BANCO"), QStringLiteral("COD_BAN"),
                                   iCodBanco);
}

// Criterion 2 searches by code, 0 finds the text anywhere in the name, and any other value finds
// names that begin with it. With criterion 2 and no text, all banks are listed by code.
ResultSetPtr PesquisaBancos(int iCriterio, const QString &sTexto)
{
    return Le([&](Query &q) {
        const QString texto = sTexto.trimmed();
        if (iCriterio == 2) {
            if (texto.isEmpty()) {
                q.setSQL(QStringLiteral("SELECT * FROM BANCO ORDER BY COD_BAN"));
            } else {
                q.setSQL(QStringLiteral("SELECT * FROM BANCO WHERE COD_BAN = :CODIGO"));
                // Only the digits of the typed text count, so "0-0-1" searches for bank 1. Text
                // that yields no number falls back to -1 and does not raise an error.
                q.paramByName(QStringLiteral("CODIGO")).setInteger(StrParaInteiroPadrao(SomenteNumeros(texto), -1));
            }
        } else {
            q.setSQL(QStringLiteral("SELECT * FROM BANCO WHERE UPPER(NOME_BAN) LIKE :PADRAO ESCAPE '\\' ORDER BY "
                                    "NOME_BAN"));
            // Dropping the first character removes the leading wildcard and turns "contains" into
            // "begins with": "%BRA%" becomes "BRA%". The text is put in upper case because the SQL
            // compares it with UPPER of the name.
            const QString padrao = PadraoContem(texto.toUpper());
            q.paramByName(QStringLiteral("PADRAO")).setString(iCriterio == 0 ? padrao : padrao.mid(1));
        }
        return Linhas(q);
    });
}

// Stores a cheque and returns the code it was given. The code is known only inside the callback,
// so it is carried out through the variable declared here.
int GravaCheque(const Cheque &c)
{
    int codigo = 0;
    Grava([&](Query &q, Transaction &tr) {
        // The helper gets the same transaction as the insert, so choosing the code and using it
        // belong together. The callback must store the code it receives and not one worked out
        // elsewhere.
        codigo = GravaComProximoCodigo(tr, QStringLiteral("CHEQUE"), QStringLiteral("COD_CHE"), {}, [&](int cod) {
            q.setSQL(QStringLiteral(
                "INSERT INTO CHEQUE(COD_CHE, COD_CLI, COD_BANCO, AGENCIA_CHE, CONTA_CHE, DG_AGENCIA_CHE, DG_CONTA_CHE, "
                "NUMERO_CHE, EMISSAO_CHE, VENCTO_CHE, VALOR_CHE, OBS_CHE, COD_EMP, COD_EMITENTE, EMITENTE_CHE, "
                "COD_VENDA, COD_CAIXA, COD_USUARIO) VALUES(:CODCHE, :CODCLI, :CODBANCO, :AGENCIACHE, :CONTACHE, "
                ":DGAGENCIACHE, :DGCONTACHE, :NUMEROCHE, :EMISSAOCHE, :VENCTOCHE, :VALORCHE, :OBSCHE, :CODEMP, "
                ":CODEMITENTE, :EMITENTE, :CODVENDA, :CODCAIXA, :CODUSU)"));
            auto p = [&](const char *n) -> pdv::db::Param & { return q.paramByName(QString::fromLatin1(n)); };
            p("CODCHE").setInteger(cod);
            p("CODCLI").setInteger(c.iCodCli);
            p("CODBANCO").setInteger(c.iCodBanco);
            p("AGENCIACHE").setString(c.sAgencia);
            p("CONTACHE").setString(c.sConta);
            p("DGAGENCIACHE").setString(c.sDgAgencia);
            p("DGCONTACHE").setString(c.sDgConta);
            p("NUMEROCHE").setString(c.sNumero);
            p("EMISSAOCHE").setDate(c.dEmissao);
            p("VENCTOCHE").setDate(c.dVencimento);
            p("VALORCHE").setCurrency(c.cValor);
            p("OBSCHE").setString(c.sObs);
            p("CODEMP").setInteger(iCodEmpresa);
            p("CODEMITENTE").setInteger(c.iCodEmitente);
            p("EMITENTE").setString(c.sEmitente.left(100));
            p("CODVENDA").setInteger(c.iCodVenda);
            p("CODCAIXA").setInteger(iCodCaixa);
            p("CODUSU").setInteger(iCodUsuario);
            q.execSQL();
        });
    });
    return codigo;
}

void ExcluiCheque(int iCodChe)
{
    Grava([&](Query &q, Transaction &) {
        q.setSQL(QStringLiteral("DELETE FROM CHEQUE WHERE COD_CHE = :CODIGO"));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodChe);
        q.execSQL();
    });
}

ResultSetPtr BuscaChequesVenda(int iCodVenda)
{
    return Le([&](Query &q) {
        // CLIENTE is joined twice, once for the customer who handed over the cheque and once for
        // its issuer. The joins are inner ones, so a cheque appears only if both customers and the
        // bank are on file.
        q.setSQL(QStringLiteral(
            "SELECT CH.COD_CHE, CH.COD_BANCO, CH.AGENCIA_CHE, CH.CONTA_CHE, CH.NUMERO_CHE, CH.EMISSAO_CHE, "
            "CH.VENCTO_CHE, CH.VALOR_CHE, CLI.NOME_CLI, EMI.NOME_CLI EMITENTE, B.NOME_BAN FROM CHEQUE CH INNER JOIN "
            "CLIENTE CLI ON (CH.COD_CLI = CLI.COD_CLI) INNER JOIN CLIENTE EMI ON (CH.COD_EMITENTE = EMI.COD_CLI) INNER "
            "JOIN BANCO B ON (CH.COD_BANCO = B.COD_BAN) WHERE COD_VENDA = :CODVENDA ORDER BY CH.COD_CHE"));
        q.paramByName(QStringLiteral("CODVENDA")).setInteger(iCodVenda);
        return Linhas(q);
    });
}

// ---- Manual card vouchers -------------------------------------------------------------

QString TextoTipoCartao(const QString &sTipo)
{
    // Only "C" reads as credit; any other value, an empty one included, reads as debit.
    // BuscaBandeira falls back in the same direction.
    return sTipo == QLatin1String("C") ? QStringLiteral("CRÉDITO") : QStringLiteral("DÉBITO");
}

bool BandeiraCartao::Aceita(const QString &sTipo) const
{
    // An empty type asks for no particular kind and fits every brand. Otherwise a brand of type
    // "A" takes both kinds, and a "D" brand accepts "D" but refuses "C".
    return sTipo.isEmpty() || sTipoCartao == QLatin1String("A") || sTipoCartao == sTipo;
}

QString BandeiraCartao::TipoTexto() const
{
    return TextoTipoCartao(sTipoLancado);
}

// Loads a card brand and settles whether it is charged as credit or debit for this payment.
// Inactive brands are returned too, with bAtivo false, so the caller has to check that.
std::optional<BandeiraCartao> BuscaBandeira(int iCodigo, const QString &sTipo)
{
    return Le([&](Query &q) -> std::optional<BandeiraCartao> {
        q.setSQL(QStringLiteral("SELECT CODIGO, DESCRICAO, TAXA_CREDITO, TAXA_DEBITO, TIPO_CARTAO, DIAS_CREDITO, "
                                "DIAS_DEBITO, ATIVO FROM BANDEIRAS_CARTAO WHERE CODIGO = :CODIGO"));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        BandeiraCartao b;
        b.iCodigo = iCodigo;
        b.sDescricao = q.fieldByName(QStringLiteral("DESCRICAO")).asString();
        b.sTipoCartao = Sim(q.fieldByName(QStringLiteral("TIPO_CARTAO")));
        b.bAtivo = Sim(q.fieldByName(QStringLiteral("ATIVO"))) == QLatin1String("S");
        // A brand of both kinds is paid as the payment was made: a credit
        // card's money comes in the credit days, at the credit fee.
        if (!sTipo.isEmpty() && b.Aceita(sTipo))
            b.sTipoLancado = sTipo;
        else
            b.sTipoLancado = b.sTipoCartao == QLatin1String("C") ? QStringLiteral("C") : QStringLiteral("D");
        // Fee and days must come from the same side. An "A" brand asked for "C" uses the credit
        // columns; asked for no type it falls to debit; a "D" brand asked for "C" also stays
        // debit, so the caller should test Aceita.
        const bool credito = b.sTipoLancado == QLatin1String("C");
        b.cTaxa = q.fieldByName(credito ? QStringLiteral("TAXA_CREDITO") : QStringLiteral("TAXA_DEBITO")).asCurrency();
        b.iDias = q.fieldByName(credito ? QStringLiteral("DIAS_CREDITO") : QStringLiteral("DIAS_DEBITO")).asInteger();
        return b;
    });
}

// Searches the active brands, by code with criterion 2 and by description otherwise. The
// administrator is joined with LEFT JOIN, so a brand without one is still listed.
ResultSetPtr PesquisaBandeiras(int iCriterio, const QString &sTexto, const QString &sTipoCartao)
{
    return Le([&](Query &q) {
        QString sql = QStringLiteral(
            "SELECT B.CODIGO, B.DESCRICAO, B.TIPO_CARTAO, B.TAXA_CREDITO, B.TAXA_DEBITO, B.DIAS_CREDITO, "
            "B.DIAS_DEBITO, B.CODIGO_TEF, B.ATIVO, A.DESCRICAO ADMINISTRADORA, CASE TRIM(B.TIPO_CARTAO) WHEN 'C' THEN "
            "'CRÉDITO' WHEN 'D' THEN 'DÉBITO' WHEN 'A' THEN 'CRÉDITO/DÉBITO' ELSE '' END CALC_TIPO FROM "
            "BANDEIRAS_CARTAO B LEFT JOIN ADMINISTRADORA_CARTAO A ON (B.CODIGO_ADMINISTRADORA = A.CODIGO) WHERE "
            "B.ATIVO = 'S' ");
        // A brand of both kinds takes this payment too.
        if (!sTipoCartao.isEmpty())
            sql += QStringLiteral(" AND (B.TIPO_CARTAO = :TIPO OR B.TIPO_CARTAO = 'A')");
        const QString texto = sTexto.trimmed();
        // These record which placeholders went into the text. The parameters can be set only after
        // setSQL, and only those that the finished text contains.
        bool codigo = false, padrao = false;
        if (iCriterio == 2) {
            if (texto.isEmpty()) {
                sql += QStringLiteral(" ORDER BY B.CODIGO");
            } else {
                sql += QStringLiteral(" AND B.CODIGO = :CODIGO");
                codigo = true;
            }
        } else {
            sql += QStringLiteral(" AND UPPER(B.DESCRICAO) LIKE :PADRAO ESCAPE '\\' ORDER BY B.DESCRICAO");
            padrao = true;
        }
        q.setSQL(sql);
        if (!sTipoCartao.isEmpty())
            q.paramByName(QStringLiteral("TIPO")).setString(sTipoCartao);
        if (codigo)
            q.paramByName(QStringLiteral("CODIGO")).setInteger(StrParaInteiroPadrao(SomenteNumeros(texto), -1));
        if (padrao) {
            const QString contem = PadraoContem(texto.toUpper());
            // As in PesquisaBancos, criterion 0 keeps the leading wildcard and the others drop it,
            // so the description must begin with the text.
            q.paramByName(QStringLiteral("PADRAO")).setString(iCriterio == 0 ? contem : contem.mid(1));
        }
        return Linhas(q);
    });
}

// Tells whether a voucher with this document number is already recorded, for any sale. A blank
// number never counts as a duplicate, so several vouchers without one can be entered.
bool DocumentoCartaoLancado(const QString &sDocumento)
{
    if (sDocumento.trimmed().isEmpty())
        return false;
    return Le([&](Query &q) {
        q.setSQL(QStringLiteral("SELECT FIRST 1 DOCUMENTO FROM CONTAS_RECEBER_ADM_CARTAO WHERE DOCUMENTO = :DOCUMENTO"));
        q.paramByName(QStringLiteral("DOCUMENTO")).setString(sDocumento);
        q.open();
        return !q.isEmpty();
    });
}

// Records a card payment as one row per instalment, all in one transaction, so a failure part way
// does not leave half a voucher. The amounts are split before writing begins, and their count sets
// the number of rows.
void GravaVoucherCartao(const VoucherCartao &v)
{
    const QList<Currency> valores = DivideEmParcelas(v.cValor, v.iParcelas, 0);
    Grava([&](Query &q, Transaction &) {
        q.setSQL(QStringLiteral(
            "INSERT INTO CONTAS_RECEBER_ADM_CARTAO ( CODIGO, CODIGO_BANDEIRA, EMISSAO, VENCIMENTO, COD_CAI, COD_EMP, "
            "COD_VEN, VALOR, VALOR_PAGO, ACRESCIMO, DESCONTO, TAXA, COD_CLI, DOCUMENTO, PARCELA) VALUES( "
            "GEN_ID(GNT_COD_CONTAS_RECEBER_ADM, 1), :BAND, :EMISSAO, :VENCTO, :CAI, :EMP, :VEN, :VALOR, 0, 0, 0, "
            ":TAXA, :CODCLI, :DOCUMENTO, :PARCELA)"));
        for (int i = 0; i < valores.size(); ++i) {
            auto p = [&](const char *n) -> pdv::db::Param & { return q.paramByName(QString::fromLatin1(n)); };
            p("BAND").setInteger(v.bandeira.iCodigo);
            p("EMISSAO").setDate(v.dEmissao);
            // Each instalment falls due one more period after the issue date. With 30 days and an
            // issue on 10 March, the first is due on 9 April and the second on 9 May. The wider
            // integer keeps the product from overflowing.
            p("VENCTO").setDate(v.dEmissao.addDays(qint64(i + 1) * v.bandeira.iDias));
            p("CAI").setInteger(iCodCaixa);
            p("EMP").setInteger(iCodEmpresa);
            p("VEN").setInteger(v.iCodVenda);
            p("VALOR").setCurrency(valores[i]);
            // The fee is copied from the brand into the row, so a later change to the brand leaves
            // recorded vouchers as they were.
            p("TAXA").setCurrency(v.bandeira.cTaxa);
            // A sale without an identified customer is allowed here: the code is stored as NULL,
            // not as 0.
            if (v.iCodCli > 0)
                p("CODCLI").setInteger(v.iCodCli);
            else
                p("CODCLI").setNull();
            p("DOCUMENTO").setString(v.sDocumento.left(30));
            p("PARCELA").setInteger(i + 1);
            q.execSQL();
        }
    });
}

void ExcluiParcelaCartao(int iCodigo)
{
    Grava([&](Query &q, Transaction &) {
        // Removes a single instalment by its own code. The others of the same voucher stay and
        // keep their numbers.
        q.setSQL(QStringLiteral("DELETE FROM CONTAS_RECEBER_ADM_CARTAO WHERE CODIGO = :CODIGO"));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
        q.execSQL();
    });
}

ResultSetPtr BuscaParcelasCartao(int iCodVenda)
{
    return Le([&](Query &q) {
        q.setSQL(QStringLiteral("SELECT C.CODIGO, C.EMISSAO, C.VENCIMENTO, C.VALOR, C.TAXA, C.PARCELA, B.DESCRICAO FROM "
                                "CONTAS_RECEBER_ADM_CARTAO C INNER JOIN BANDEIRAS_CARTAO B ON (C.CODIGO_BANDEIRA = "
                                "B.CODIGO) WHERE C.COD_VEN = :CODVEN ORDER BY C.CODIGO"));
        q.paramByName(QStringLiteral("CODVEN")).setInteger(iCodVenda);
        return Linhas(q);
    });
}

// ---- The customer's credit for an overpayment ----------------------------------------

int AjustaCreditoExcedente(int iCodCli, Currency cValor, const QString &sJustificativa, int iCodForma)
{
    // Brings the customer's credit for one overpayment to cValor by posting only the difference,
    // so it can be repeated. The justification identifies the overpayment: it must be worded the
    // same each time and differ between overpayments, or the earlier postings are not found.
    const Currency lancado = Le([&](Query &q) {
        q.setSQL(QStringLiteral("SELECT SUM(IIF(TIPO = 'C', VALOR, -VALOR)) FROM CLIENTE_CRED_LOG WHERE COD_CLI = "
                                ":CODCLI AND JUSTIFICATIVA = :JUST"));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.paramByName(QStringLiteral("JUST")).setString(sJustificativa.left(255));
        q.open();
        // SUM over no rows gives NULL, which here means that nothing has been posted yet and
        // counts as zero.
        return q.field(0).isNull() ? Currency() : q.field(0).asCurrency();
    });
    // With 10.00 already posted, a target of 15.00 posts a credit of 5.00, a target of 4.00 a
    // debit of 6.00, and 10.00 posts nothing. A target of zero takes the whole credit back.
    const Currency diferenca = cValor - lancado;
    if (diferenca.isZero())
        return 0;
    // The direction is carried by the letter and the amount is passed without its sign, matching
    // the sum above, which subtracts every entry that is not 'C'.
    const int codigo = LancaCreditoDebitoCliente(iCodCli, 0, diferenca > Currency() ? QStringLiteral("C")
                                                                                     : QStringLiteral("D"),
                                                 sJustificativa, diferenca.abs(), QString(), iCodForma);
    // Three results are possible: 0 when nothing had to change, a positive posting code, or -1
    // when the posting gave no code. Without the -1, a posting that returned 0 would look like
    // nothing to do.
    return codigo > 0 ? codigo : -1;
}
