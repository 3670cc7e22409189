/*
 * Keeps the loyalty balance as a sum of movements in CLIENTE_FIDELIDADE and turns it into customer
 * credit. A purchase adds a positive movement, a redemption a negative one, and
 * BuscaClienteFidelidade adds up the active ones. Reads go through Leitura, which gives each its
 * own short transaction; the writes for purchases, cancellations and new customers open a
 * transaction of their own as well, while ResgataFidelidade works on one kept in the data module.
 * User, company and till come from the program's globals, so these must be set before a write.
 */
#include "customers_products/rules/Fidelidade.h"

#include "core/data/CreditoCliente.h"
#include "core/data/UDM.h"
#include "core/data/untFuncoesBanco.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "platform/base/Rounding.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

using pdv::db::Query;

namespace {

// The result is held in `r` until the commit has gone through, so a failed commit reaches the
// caller as an error and not as an answer. `f` must return a value. The quiet rollback lets the
// first error be the one that is rethrown.
template <typename F>
auto Leitura(F f)
{
    pdv::db::Transaction tr(&DM->IBDatabase);
    ReiniciaLeitura(tr);
    try {
        auto r = f(tr);
        tr.commit();
        return r;
    } catch (...) {
        tr.rollbackQuietly();
        throw;
    }
}

} // namespace

// When there is no such programme, `p` keeps what it held before the call.
bool LeProgramaFidelidade(int codPrograma, ProgramaFidelidade &p)
{
    return Leitura([&](pdv::db::Transaction &tr) {
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("select * from  PROGRAMA_FIDELIDADE where cod_fid = :cod_fid"));
        q.paramByName(QStringLiteral("cod_fid")).setInteger(codPrograma);
        q.open();
        if (q.isEmpty())
            return false;
        p.codigo = codPrograma;
        p.nome = q.fieldByName(QStringLiteral("NOME_FID")).asString();
        p.informacao = q.fieldByName(QStringLiteral("INFORMACAO_FID")).asString();
        p.valorResgate = q.fieldByName(QStringLiteral("VALOR_RESGATE_FID")).asCurrency();
        p.valorBonus = q.fieldByName(QStringLiteral("VALOR_BONUS_CREDITO")).asCurrency();
        // The type is stored as text; an empty or non-numeric one becomes 0, for which
        // BonusResgate gives no bonus.
        p.tipoBonus = q.fieldByName(QStringLiteral("TIPO_BONUS_CREDITO")).asString().trimmed().toInt();
        return true;
    });
}

// Switches the movements off instead of deleting them: BuscaClienteFidelidade adds up 'S' rows, so
// the sale's value leaves the balance. Redemption movements are inserted without COD_VENDA, with
// COD_CREDITO instead.
void CancelaFidelidadeVenda(int codVenda)
{
    pdv::db::Transaction tr(&DM->IBDatabase);
    try {
        // Inside the try, unlike in the other writes here, so that a failure to start is also
        // swallowed and does not stop the caller.
        tr.startTransaction();
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("update CLIENTE_FIDELIDADE set ATIVO_LANC = 'N' where COD_VENDA = :COD_VENDA"));
        q.paramByName(QStringLiteral("COD_VENDA")).setInteger(codVenda);
        q.execSQL();
        tr.commit();
    } catch (const std::exception &) {
        tr.rollbackQuietly();
    }
}

bool BuscaClienteFidelidade(const QString &digitos, ClienteFidelidade &c)
{
    // Cleared first, so that a search that finds nobody does not leave the previous customer's
    // name and balance behind.
    c = ClienteFidelidade();
    if (digitos.isEmpty())
        return false;
    return Leitura([&](pdv::db::Transaction &tr) {
        Query q(&DM->IBDatabase, &tr);
        // The test for active movements stands in the join, not in the WHERE, so a customer with
        // no active movement is still found, with a balance of 0. When several customers share the
        // number, the lowest code is taken.
        q.setSQL(QStringLiteral("SELECT FIRST 1 C.COD_CLI, C.NOME_CLI, COALESCE(SUM(CF.VALOR), 0) SALDO FROM CLIENTE C "
                                "LEFT JOIN CLIENTE_FIDELIDADE CF ON C.COD_CLI = CF.COD_CLI AND CF.ATIVO_LANC = 'S' "
                                "WHERE C.WHATSAPP_MENSAGENS = :WHATSAPP_MENSAGENS GROUP BY C.COD_CLI, C.NOME_CLI "
                                "ORDER BY C.COD_CLI"));
        q.paramByName(QStringLiteral("WHATSAPP_MENSAGENS")).setString(digitos);
        q.open();
        if (q.isEmpty() || q.fieldByName(QStringLiteral("COD_CLI")).asInteger() < 1)
            return false;
        c.codigo = q.fieldByName(QStringLiteral("COD_CLI")).asInteger();
        c.nome = q.fieldByName(QStringLiteral("NOME_CLI")).asString();
        c.saldo = q.fieldByName(QStringLiteral("SALDO")).asCurrency();
        return true;
    });
}

// Gives the code back after the commit, so the caller gets it for a customer that is already
// stored. On an error the insert is undone and the exception goes on.
int CadastraClienteFidelidade(const QString &digitos, const QString &nome)
{
    // " maria " is stored as "MARIA"; a name of blanks is replaced by the digits. Either is cut to
    // 60 characters.
    const QString n = (nome.trimmed().isEmpty() ? digitos : nome.trimmed().toUpper()).left(60);
    pdv::db::Transaction tr(&DM->IBDatabase);
    tr.startTransaction();
    try {
        Query q(&DM->IBDatabase, &tr);
        // The insert runs inside the callback because the new code is known only there; code and
        // row are handled in the same transaction.
        const int codigo = GravaComProximoCodigo(tr, QStringLiteral("CLIENTE"), QStringLiteral("COD_CLI"), {}, [&](int cod) {
            q.setSQL(QStringLiteral(
                "INSERT INTO CLIENTE (COD_CLI, FJ_CLI, NOME_CLI, NOME_FANTASIA, COD_CLA, COD_CON, ATIVO_CLI, "
                "DATACADASTRO_CLI, IMP_SALDO_PENDENTE_CLI, TIPO_CREDITO_CLI, CONTROLAR_LIMITE, BLOQUEADO_CLI, "
                "CODIGO_IBGE, PERMITE_NFE, TELA, NOME_COMPUTADOR, WHATSAPP_MENSAGENS, COD_EMP_CLI, COD_USU_CLI) "
                "VALUES (:COD_CLI, 'F', :NOME_CLI, :NOME_CLI, 1, 1, 'S', :DATACADASTRO_CLI, 'N', 'PC', 'N', 'N', "
                "5208707, 'S', 'FIDELIDADE', :COMPUTADOR, :WHATSAPP_MENSAGENS, :COD_EMP, :COD_USU_CLI)"));
            q.paramByName(QStringLiteral("COD_CLI")).setInteger(cod);
            q.paramByName(QStringLiteral("NOME_CLI")).setString(n);
            q.paramByName(QStringLiteral("DATACADASTRO_CLI")).setDate(DataHoraAtual().date());
            q.paramByName(QStringLiteral("COMPUTADOR")).setString(RetornaNomeComputador().left(100));
            q.paramByName(QStringLiteral("WHATSAPP_MENSAGENS")).setString(digitos);
            q.paramByName(QStringLiteral("COD_EMP")).setInteger(iCodEmpresa);
            q.paramByName(QStringLiteral("COD_USU_CLI")).setInteger(iCodUsuario);
            q.execSQL();
        });
        tr.commit();
        return codigo;
    } catch (...) {
        tr.rollbackQuietly();
        throw;
    }
}

// Stores the value as an active movement, so it counts in the balance the next time the customer
// is looked up. The sale's code is what CancelaFidelidadeVenda later finds it by.
void GravaCompraFidelidade(int codCliente, int codPrograma, int codVenda, Currency valor)
{
    pdv::db::Transaction tr(&DM->IBDatabase);
    tr.startTransaction();
    try {
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("INSERT INTO CLIENTE_FIDELIDADE (COD_USU, COD_CLI, COD_FID, COD_VENDA, VALOR, "
                                "ATIVO_LANC, DATA_HORA) VALUES (:COD_USU, :COD_CLI, :COD_FID, :COD_VENDA, :VALOR, 'S', "
                                ":DATA_HORA)"));
        q.paramByName(QStringLiteral("COD_USU")).setInteger(iCodUsuario);
        q.paramByName(QStringLiteral("COD_CLI")).setInteger(codCliente);
        q.paramByName(QStringLiteral("COD_FID")).setInteger(codPrograma);
        q.paramByName(QStringLiteral("COD_VENDA")).setInteger(codVenda);
        q.paramByName(QStringLiteral("VALOR")).setCurrency(valor);
        q.paramByName(QStringLiteral("DATA_HORA")).setDateTime(DataHoraAtual());
        q.execSQL();
        tr.commit();
    } catch (...) {
        tr.rollbackQuietly();
        throw;
    }
}

// For type 2, a redemption value of 150.00 with a bonus of 5 gives 150 * 5 / 100 = 7.50, rounded
// to cents. Types other than 1 and 2 give 0, which ResgataFidelidade takes as nothing to redeem.
Currency BonusResgate(const ProgramaFidelidade &p)
{
    if (p.tipoBonus == 1)
        return p.valorBonus;
    if (p.tipoBonus == 2)
        return RoundTo(p.valorResgate * p.valorBonus / Currency::fromInt(100), -2);
    return Currency();
}

// A result of 0 has two meanings that `erro` tells apart: empty when there was nothing to redeem,
// filled when the launch failed.
Currency ResgataFidelidade(const ProgramaFidelidade &p, int codCliente, Currency &saldo, QString &erro)
{
    erro.clear();
    const Currency bonus = BonusResgate(p);
    // A redemption value of 0 or less must stop here: the loop below subtracts it from the balance
    // and would never end.
    if (p.tipoBonus <= 0 || p.valorResgate <= Currency() || bonus <= Currency() || saldo < p.valorResgate)
        return Currency();
    pdv::db::Transaction &tr = DM->IBTRCredDebCliente;
    // The loop works on a copy, so `saldo` still holds the old balance if something fails halfway.
    Currency restante = saldo, total;
    try {
        ReiniciaTransacao(tr);
        Query credito(&DM->IBDatabase, &tr);
        credito.setSQL(QStringLiteral(
            "SELECT * FROM SP_LANCAR_CREDITO_CLIENTE(:Data, :CodCli, :CodCaixa, :CodEmp, :Tipo, :Justificativa, "
            ":Valor, :CodUsu, :Computador, :CodTroca, :Cheque, :CodForma)"));
        Query movimento(&DM->IBDatabase, &tr);
        movimento.setSQL(QStringLiteral("INSERT INTO CLIENTE_FIDELIDADE (COD_USU, COD_CLI, COD_FID, COD_CREDITO, VALOR, "
                                        "ATIVO_LANC, DATA_HORA) VALUES (:COD_USU, :COD_CLI, :COD_FID, :COD_CREDITO, "
                                        ":VALOR, 'S', :DATA_HORA)"));
        // With a balance of 250, a redemption value of 100 and a bonus of 10, two passes run:
        // `total` ends at 20 and 50 stays in the balance. A balance exactly equal to the
        // redemption value is redeemed too.
        while (p.valorResgate <= restante) {
            credito.paramByName(QStringLiteral("Data")).setDate(DataHoraAtual().date());
            credito.paramByName(QStringLiteral("CodCli")).setInteger(codCliente);
            credito.paramByName(QStringLiteral("CodCaixa")).setInteger(iCodCaixa);
            credito.paramByName(QStringLiteral("CodEmp")).setInteger(iCodEmpresa);
            credito.paramByName(QStringLiteral("Tipo")).setString(QStringLiteral("C"));
            credito.paramByName(QStringLiteral("Justificativa"))
                .setString((QStringLiteral("Gerado atravez do Programa de Fidelidade [") + p.nome + QLatin1Char(']')).left(255));
            credito.paramByName(QStringLiteral("Valor")).setCurrency(bonus);
            credito.paramByName(QStringLiteral("CodUsu")).setInteger(iCodUsuario);
            credito.paramByName(QStringLiteral("Computador")).setString(RetornaNomeComputador().left(100));
            credito.paramByName(QStringLiteral("CodTroca")).setInteger(0);
            credito.paramByName(QStringLiteral("Cheque")).setNull();
            credito.paramByName(QStringLiteral("CodForma")).setInteger(0);
            credito.open();
            // The credit's code has to be read before the query is closed; it ties the negative
            // movement to the credit it paid for. Closing lets the next pass open the query again
            // with fresh values.
            const int codCredito = credito.fieldByName(QStringLiteral("CODIGO")).asInteger();
            credito.close();
            movimento.paramByName(QStringLiteral("COD_USU")).setInteger(iCodUsuario);
            movimento.paramByName(QStringLiteral("COD_CLI")).setInteger(codCliente);
            movimento.paramByName(QStringLiteral("COD_FID")).setInteger(p.codigo);
            movimento.paramByName(QStringLiteral("COD_CREDITO")).setInteger(codCredito);
            // Takes the redemption value from the balance, not the bonus: the customer spends 100
            // of balance to receive 10 of credit.
            movimento.paramByName(QStringLiteral("VALOR")).setCurrency(-p.valorResgate);
            movimento.paramByName(QStringLiteral("DATA_HORA")).setDateTime(DataHoraAtual());
            movimento.execSQL();
            total += bonus;
            restante -= p.valorResgate;
        }
        tr.commit();
    } catch (const std::exception &e) {
        // Undoes the credits and movements of all passes, including those that had succeeded.
        tr.rollbackQuietly();
        erro = QString::fromUtf8(e.what());
        return Currency();
    }
    // The balance rows take the shape the company's setting asks for.
    RecalculaCreditoCliente(codCliente);
    // Reached after the commit, so the caller sees the lower balance once the redemptions are
    // stored.
    saldo = restante;
    return total;
}
