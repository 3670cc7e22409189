/*
 * Stores and reads the rows of the PIX table, where CONFIRMADO tells the kind: "N" a charge, "S" a
 * payment, "D" a refund. A charge is followed by its TxID and its ENCERRADA mark, while payments
 * and refunds are recognised by their E2E id, so that recording one twice adds no second row.
 * Writes go through Escrita, one transaction per call; reads go through Leitura, and the ones that
 * return rows share Le.
 */
#include "pix/screens/TabelaPix.h"

#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "sale/data/LeituraBanco.h"

#include <stdexcept>
#include <type_traits>

using pdv::db::Query;
using pdv::db::Transaction;

namespace {

pdv::db::Database &Banco()
{
    // DM must be set before any function here touches the database; the exception passes through
    // to the caller.
    if (!DM)
        throw std::runtime_error("Banco de dados do caixa não conectado");
    return DM->IBDatabase;
}

// Adds one row of the kind given by confirmado. ENCERRADA and DATA_HORA are not written here
// although CobrancasPixAbertas filters on both, so the table itself has to supply them.
void Insere(Transaction &tr, const RegistroPix &r, const char *confirmado)
{
    Query q(&Banco(), &tr);
    q.setSQL(QStringLiteral(
        "INSERT INTO PIX (COD_VEN, COD_RECEBIMENTO, COD_CREDITO, COD_FORMA, COD_USU, COMPUTADOR, "
        "PIX_ID_TRANSACAO, PIX_QRCODE, PIX_ID_E2E, PIX_VALOR, PIX_VALOR_RECEBIDO, CONFIRMADO, ORIGEM) "
        "VALUES (:COD_VEN, :COD_RECEBIMENTO, :COD_CREDITO, :COD_FORMA, :COD_USU, :COMPUTADOR, "
        ":ID_TRANSACAO, :QRCODE, :ID_E2E, :VALOR, :VALOR_RECEBIDO, :CONFIRMADO, :ORIGEM)"));
    // A code of 0 or less means "not linked" and is stored as NULL rather than as a number.
    const auto inteiro = [&](const char *nome, int v) {
        if (v > 0)
            q.paramByName(QString::fromLatin1(nome)).setInteger(v);
        else
            q.paramByName(QString::fromLatin1(nome)).setNull();
    };
    inteiro("COD_VEN", r.iCodVen);
    inteiro("COD_RECEBIMENTO", r.iCodRecebimento);
    inteiro("COD_CREDITO", r.iCodCredito);
    q.paramByName(QStringLiteral("COD_FORMA")).setInteger(r.iCodForma);
    q.paramByName(QStringLiteral("COD_USU")).setInteger(iCodUsuario);
    // Cut to 100 characters exactly as CobrancasPixAbertas cuts it; a different length there would
    // stop a long name from matching its own rows.
    q.paramByName(QStringLiteral("COMPUTADOR")).setString(RetornaNomeComputador().left(100));
    q.paramByName(QStringLiteral("ID_TRANSACAO")).setString(r.sTxID.left(255));
    q.paramByName(QStringLiteral("QRCODE")).setString(r.sQRCode.left(1000));
    q.paramByName(QStringLiteral("ID_E2E")).setString(r.sE2E.left(255));
    q.paramByName(QStringLiteral("VALOR")).setCurrency(r.cValor);
    q.paramByName(QStringLiteral("VALOR_RECEBIDO")).setCurrency(r.cValorRecebido);
    q.paramByName(QStringLiteral("CONFIRMADO")).setString(QString::fromLatin1(confirmado));
    q.paramByName(QStringLiteral("ORIGEM")).setString(QStringLiteral("A"));
    q.execSQL();
}

void Encerra(Transaction &tr, const QString &txid)
{
    Query q(&Banco(), &tr);
    // The CONFIRMADO test keeps payment and refund rows with the same TxID untouched. It closes
    // the charge whether its mark was "N" or "D".
    q.setSQL(QStringLiteral("UPDATE PIX SET ENCERRADA = 'S' WHERE PIX_ID_TRANSACAO = :TXID AND CONFIRMADO = 'N'"));
    q.paramByName(QStringLiteral("TXID")).setString(txid);
    q.execSQL();
}

// A row of that kind for the payment already.
bool Existe(Transaction &tr, const QString &e2e, const char *confirmado)
{
    Query q(&Banco(), &tr);
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM PIX WHERE PIX_ID_E2E = :E2E AND CONFIRMADO = :CONFIRMADO"));
    // Cut as Insere cuts it, so a long id still finds its row. Two payments with the same id count
    // as one, which means each needs its own sE2E.
    q.paramByName(QStringLiteral("E2E")).setString(e2e.left(255));
    q.paramByName(QStringLiteral("CONFIRMADO")).setString(QString::fromLatin1(confirmado));
    q.open();
    return q.field(0).asInteger() > 0;
}

// Runs the work in a transaction of its own, rolled back on any error.
template <typename F>
auto Escrita(F &&trabalho)
{
    Transaction tr(&Banco());
    tr.startTransaction();
    try {
        // A void result cannot be kept in a variable, so work that returns nothing needs a branch
        // of its own.
        if constexpr (std::is_void_v<decltype(trabalho(tr))>) {
            trabalho(tr);
            tr.commit();
        } else {
            // The result is held until the commit succeeds; if the commit throws, the caller gets
            // the error and not a value for work that was undone.
            auto r = trabalho(tr);
            tr.commit();
            return r;
        }
    } catch (...) {
        // The rollback comes before the rethrow, and the caller receives the original exception.
        tr.rollbackQuietly();
        throw;
    }
}

// Opens the query itself, so the SQL and its parameters must be set beforehand. An empty result
// gives an empty list.
QList<RegistroPix> Le(Query &q)
{
    QList<RegistroPix> r;
    q.open();
    while (!q.eof()) {
        RegistroPix p;
        p.iOrdem = q.fieldByName(QStringLiteral("ORDEM")).asInteger();
        p.iCodVen = q.fieldByName(QStringLiteral("COD_VEN")).asInteger();
        p.iCodRecebimento = q.fieldByName(QStringLiteral("COD_RECEBIMENTO")).asInteger();
        p.iCodCredito = q.fieldByName(QStringLiteral("COD_CREDITO")).asInteger();
        p.iCodForma = q.fieldByName(QStringLiteral("COD_FORMA")).asInteger();
        p.sTxID = q.fieldByName(QStringLiteral("PIX_ID_TRANSACAO")).asString();
        p.sQRCode = q.fieldByName(QStringLiteral("PIX_QRCODE")).asString();
        p.sE2E = q.fieldByName(QStringLiteral("PIX_ID_E2E")).asString();
        p.cValor = q.fieldByName(QStringLiteral("PIX_VALOR")).asCurrency();
        p.cValorRecebido = q.fieldByName(QStringLiteral("PIX_VALOR_RECEBIDO")).asCurrency();
        p.sConfirmado = q.fieldByName(QStringLiteral("CONFIRMADO")).asString();
        p.sComputador = q.fieldByName(QStringLiteral("COMPUTADOR")).asString();
        // Trimmed so that blanks around the mark do not disturb a comparison with a single letter.
        p.sEncerrada = q.fieldByName(QStringLiteral("ENCERRADA")).asString().trimmed();
        p.dDataHora = q.fieldByName(QStringLiteral("DATA_HORA")).asDateTime();
        r << p;
        q.next();
    }
    return r;
}

} // namespace

void GravaCobrancaPix(const RegistroPix &r)
{
    Escrita([&](Transaction &tr) { Insere(tr, r, "N"); });
}

// Returns true only when this call added the payment; a repeated E2E id gives false and no new
// row. The charge is closed in both cases when bEncerra is set, in the same transaction as the
// insert.
bool GravaPagamentoPix(const RegistroPix &r, bool bEncerra)
{
    return Escrita([&](Transaction &tr) {
        const bool novo = !Existe(tr, r.sE2E, "S");
        if (novo)
            Insere(tr, r, "S");
        if (bEncerra)
            Encerra(tr, r.sTxID);
        return novo;
    });
}

void GravaDevolucaoPix(const RegistroPix &pago)
{
    Escrita([&](Transaction &tr) {
        if (!Existe(tr, pago.sE2E, "D")) {
            RegistroPix d = pago;
            // A payment of 50.00 gives a refund row with value 50.00 and received -50.00, so the
            // received amounts of the two rows add up to zero.
            d.cValor = pago.cValorRecebido;
            d.cValorRecebido = -pago.cValorRecebido;
            Insere(tr, d, "D");
        }
        Encerra(tr, pago.sTxID);
    });
}

void MarcaDevolucaoPix(const QString &sTxID)
{
    Escrita([&](Transaction &tr) {
        Query q(&Banco(), &tr);
        // Only a charge still marked "N" changes, so one already closed is not reopened. The "D"
        // mark keeps it among the open charges, where a late payment can still be found.
        q.setSQL(QStringLiteral("UPDATE PIX SET ENCERRADA = 'D' WHERE PIX_ID_TRANSACAO = :TXID AND CONFIRMADO = 'N' "
                                "AND ENCERRADA = 'N'"));
        q.paramByName(QStringLiteral("TXID")).setString(sTxID);
        q.execSQL();
    });
}

void EncerraCobrancaPix(const QString &sTxID)
{
    Escrita([&](Transaction &tr) { Encerra(tr, sTxID); });
}

// Filters by one thing only: the sale if given, else the credit, else this computer. Calling it
// with 0 and 0 therefore lists what this station left open.
QList<RegistroPix> CobrancasPixAbertas(int iCodVen, int iCodCredito, const QDate &desde)
{
    return Leitura(Banco(), [&](Query &q) {
        QString sql = QStringLiteral("SELECT * FROM PIX WHERE CONFIRMADO = 'N' AND ENCERRADA IN ('N', 'D') AND DATA_HORA >= :DESDE "
                                     "AND PIX_ID_TRANSACAO <> ''");
        if (iCodVen > 0)
            sql += QStringLiteral(" AND COD_VEN = :COD_VEN");
        else if (iCodCredito > 0)
            sql += QStringLiteral(" AND COD_CREDITO = :COD_CREDITO");
        else
            sql += QStringLiteral(" AND COMPUTADOR = :COMPUTADOR");
        q.setSQL(sql + QStringLiteral(" ORDER BY ORDEM"));
        // The whole first day counts: a date of the 7th includes rows from 00:00 of that day.
        q.paramByName(QStringLiteral("DESDE")).setDateTime(QDateTime(desde, QTime(0, 0)));
        // These tests must mirror the ones that built the SQL, because each parameter exists only
        // in its own branch.
        if (iCodVen > 0)
            q.paramByName(QStringLiteral("COD_VEN")).setInteger(iCodVen);
        else if (iCodCredito > 0)
            q.paramByName(QStringLiteral("COD_CREDITO")).setInteger(iCodCredito);
        else
            q.paramByName(QStringLiteral("COMPUTADOR")).setString(RetornaNomeComputador().left(100));
        return Le(q);
    });
}

// Lists the rows of every kind for the first positive code, in the order sale, receiving, credit;
// the TxID is used only when all three are missing.
QList<RegistroPix> PixRelacionados(int iCodVen, int iCodRecebimento, int iCodCredito, const QString &sTxID)
{
    // The column of what was paid (fixed names), or the charge itself.
    QString coluna;
    int valor = 0;
    if (iCodVen > 0) {
        coluna = QStringLiteral("COD_VEN");
        valor = iCodVen;
    } else if (iCodRecebimento > 0) {
        coluna = QStringLiteral("COD_RECEBIMENTO");
        valor = iCodRecebimento;
    } else if (iCodCredito > 0) {
        coluna = QStringLiteral("COD_CREDITO");
        valor = iCodCredito;
    }
    return Leitura(Banco(), [&](Query &q) {
        if (coluna.isEmpty()) {
            q.setSQL(QStringLiteral("SELECT * FROM PIX WHERE PIX_ID_TRANSACAO = :TXID ORDER BY ORDEM"));
            q.paramByName(QStringLiteral("TXID")).setString(sTxID);
        } else {
            // Both marks take the same name, so COD_VEN gives "COD_VEN = :COD_VEN".
            q.setSQL(QStringLiteral("SELECT * FROM PIX WHERE %1 = :%1 ORDER BY ORDEM").arg(coluna));
            q.paramByName(coluna).setInteger(valor);
        }
        return Le(q);
    });
}

VendaDoPix SituacaoVendaPix(int iCodVen)
{
    if (iCodVen <= 0)
        return VendaDoPix::Nenhuma;
    return Leitura(Banco(), [&](Query &q) {
        // As the sale screen takes a sale up: open while it has no total
        // and is not cancelled.
        q.setSQL(QStringLiteral("SELECT TOTAL_VEN, CANCELADA_VEN FROM VENDAS WHERE COD_VEN = :COD_VEN"));
        q.paramByName(QStringLiteral("COD_VEN")).setInteger(iCodVen);
        q.open();
        if (q.eof())
            return VendaDoPix::Nenhuma;
        // Tested before the total, so a cancelled sale that has one is still reported as
        // cancelled. For the rest, a total of 25.00 means closed and 0 means open.
        if (q.fieldByName(QStringLiteral("CANCELADA_VEN")).asInteger() == 1)
            return VendaDoPix::Cancelada;
        return q.fieldByName(QStringLiteral("TOTAL_VEN")).asCurrency() > Currency() ? VendaDoPix::Fechada
                                                                                    : VendaDoPix::Aberta;
    });
}
