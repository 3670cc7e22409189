/*
 * Rewrites the promotion prices held in PRODUTO from the PROMOCOES rows in force and, when asked,
 * moves the programmed prices into the regular ones. AtualizaPromocoes does both through
 * EmTransacao, which restarts the caller's transaction, runs the steps and commits or rolls back.
 * The programmed prices start after the promotions are committed, so a failure in them leaves the
 * new promotions in place.
 */
#include "customers_products/rules/AtualizaPromocao.h"

#include "core/data/UDM.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

using pdv::db::Query;

namespace {

// Calling an empty std::function throws, so a run without a progress receiver has to be tested for
// here.
void Status(const std::function<void(const QString &)> &status, const QString &texto)
{
    if (status)
        status(texto);
}

// The commit is inside the try, so a failed commit is handled like a failed step. The rollback is
// skipped when the transaction is no longer active, and the first error goes on to the caller.
template <typename F>
void EmTransacao(pdv::db::Transaction &tr, F passos)
{
    ReiniciaTransacao(tr);
    try {
        passos();
        tr.commit();
    } catch (...) {
        if (tr.inTransaction())
            tr.rollback();
        throw;
    }
}

} // namespace

// `data` is compared with the end of a promotion and `agora`, with its time, with the start: one
// that begins at 14:00 today is not applied by a run at 10:00. On an error the exception replaces
// the result and the closing empty status is not sent.
ResultadoPromocoes AtualizaPromocoes(pdv::db::Database &banco, pdv::db::Transaction &tr, const QDate &data,
                                     const QDateTime &agora, int codEmpresa, bool precosProgramados,
                                     const std::function<void(const QString &)> &status)
{
    ResultadoPromocoes r;
    EmTransacao(tr, [&] {
        Status(status, QStringLiteral("Zerando as promoções... Aguarde!"));
        Query limpa(&banco, &tr);
        limpa.setSQL(QStringLiteral(
            "UPDATE PRODUTO SET PROMOCAO_PRO = 0, PROMOCAO_ATACADO_PRO = 0, PROMOCAO_PRAZO_PRO = 0, "
            "PROMOCAO_PRAZO_ATACADO_PRO = 0 WHERE (PROMOCAO_PRO > 0) or (PROMOCAO_ATACADO_PRO > 0) or "
            "(PROMOCAO_PRAZO_PRO > 0) or (PROMOCAO_PRAZO_ATACADO_PRO > 0)"));
        // Must come before the new prices are written, or it would wipe them. Products with no
        // promotion price above 0 are not updated.
        limpa.execSQL();

        Status(status, QStringLiteral("Incluindo as Promoções... Aguarde!"));
        Query promocoes(&banco, &tr);
        promocoes.setSQL(QStringLiteral("SELECT * FROM PROMOCOES WHERE (DATA_TERMINO >= :TERMINO) AND "
                                        "(DATA_INICIO <= :INICIO) AND (COD_EMP IS NULL OR COD_EMP = :CODEMP) "
                                        "ORDER BY DATA_TERMINO DESC"));
        promocoes.paramByName(QStringLiteral("TERMINO")).setDate(data);
        promocoes.paramByName(QStringLiteral("INICIO")).setDateTime(agora);
        promocoes.paramByName(QStringLiteral("CODEMP")).setInteger(codEmpresa);
        promocoes.open();
        Query grava(&banco, &tr);
        grava.setSQL(QStringLiteral(
            "UPDATE PRODUTO SET PROMOCAO_PRO = :PROMOCAO, PROMOCAO_ATACADO_PRO = :PROMOCAO_ATACADO, "
            "PROMOCAO_PRAZO_PRO = :PROMOCAO_PRAZO, PROMOCAO_PRAZO_ATACADO_PRO = :PROMOCAO_PRAZO_ATACADO, "
            "DATA_TERMINO_PROMOCAO = :DATA_TERMINO WHERE COD_PRO = :CODPRO"));
        // Each row overwrites what an earlier one wrote for the same product. With promotions
        // ending on the 30th and the 10th, the 30th is written first and the 10th replaces it, so
        // the sort order decides the price kept.
        for (; !promocoes.eof(); promocoes.next()) {
            // A null value writes 0.
            auto valor = [&](const char *coluna) { return promocoes.fieldByName(QString::fromLatin1(coluna)).asCurrency(); };
            grava.paramByName(QStringLiteral("PROMOCAO")).setCurrency(valor("VALOR_PROMOCAO"));
            grava.paramByName(QStringLiteral("PROMOCAO_ATACADO")).setCurrency(valor("VALOR_PROMOCAO_ATACADO"));
            grava.paramByName(QStringLiteral("PROMOCAO_PRAZO")).setCurrency(valor("VALOR_PROMOCAO_PRAZO"));
            grava.paramByName(QStringLiteral("PROMOCAO_PRAZO_ATACADO"))
                .setCurrency(valor("VALOR_PROMOCAO_PRAZO_ATACADO"));
            grava.paramByName(QStringLiteral("DATA_TERMINO"))
                .setValue(promocoes.fieldByName(QStringLiteral("DATA_TERMINO")).value());
            grava.paramByName(QStringLiteral("CODPRO")).setValue(promocoes.fieldByName(QStringLiteral("COD_PRO")).value());
            grava.execSQL();
            // Counts PROMOCOES rows, not products: two promotions of one product count as 2.
            ++r.aplicadas;
        }
        promocoes.close();
    });
    if (precosProgramados) {
        Status(status, QStringLiteral("Atualizando os preços programados... Aguarde!"));
        EmTransacao(tr, [&] {
            Query q(&banco, &tr);
            q.setSQL(QStringLiteral("UPDATE PRODUTO SET VALOR_PRO = PRECO_PROGRAMADO WHERE PRECO_PROGRAMADO > 0"));
            q.execSQL();
            // Has to follow the copy: a programmed price of 12.50 is now in VALOR_PRO, and
            // clearing it first would lose it. Once at 0, it is not applied again by the next run.
            q.setSQL(QStringLiteral("UPDATE PRODUTO SET PRECO_PROGRAMADO = 0 WHERE PRECO_PROGRAMADO > 0"));
            q.execSQL();
        });
    }
    Status(status, QString());
    return r;
}
