#include "core/data/USqlCommand.h"

#include "core/data/UDM.h"
#include "core/routines/Mensagens.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>

std::vector<ComandoSql> aComandosSql;
QString sRodapeEmail;

namespace {
std::function<std::vector<ComandoSql>()> g_listaTeste;
}

void DefineComandosSqlTeste(std::function<std::vector<ComandoSql>()> lista)
{
    g_listaTeste = std::move(lista);
}

bool MontaComandosSql()
{
    aComandosSql.clear();
    if (g_listaTeste) {
        aComandosSql = g_listaTeste();
        aComandosSql.push_back({});
        return true;
    }
    aComandosSql.push_back({QStringLiteral("update Caixa set cod_emp = 1 where cod_emp = 1"), QStringLiteral("Teste")});
    aComandosSql.push_back({QStringLiteral("ALTER TABLE CONTA_CLIENTE ADD QTD_PESSOA INTEGER DEFAULT 0;"),
                            QStringLiteral("CONTA_CLIENTE")});
    // Product codes drawn from a sequence (two stations never draw the same
    // code). Both entries may run again on a database that has them.
    aComandosSql.push_back({QStringLiteral("EXECUTE BLOCK AS BEGIN IF (NOT EXISTS (SELECT 1 FROM RDB$GENERATORS WHERE "
                                           "RDB$GENERATOR_NAME = 'GNT_COD_PRODUTO')) THEN EXECUTE STATEMENT 'CREATE "
                                           "SEQUENCE GNT_COD_PRODUTO'; END"),
                            QStringLiteral("GNT_COD_PRODUTO")});
    aComandosSql.push_back(
        {QStringLiteral("EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE OR ALTER PROCEDURE SP_PROXIMO_COD_PRODUTO "
                        "RETURNS (COD_PRO INTEGER) AS DECLARE VARIABLE MAIOR INTEGER; BEGIN COD_PRO = NEXT VALUE FOR "
                        "GNT_COD_PRODUTO; SELECT MAX(P.COD_PRO) FROM PRODUTO P WHERE P.COD_PRO >= :COD_PRO INTO "
                        ":MAIOR; IF (MAIOR >= COD_PRO) THEN COD_PRO = GEN_ID(GNT_COD_PRODUTO, MAIOR + 1 - COD_PRO); "
                        "SUSPEND; END'; END"),
         QStringLiteral("SP_PROXIMO_COD_PRODUTO")});
    // The list always ends with an empty slot; empty entries are skipped.
    aComandosSql.push_back({});
    return true;
}

namespace {

void Mostra(QLabel *lbl, const QString &texto)
{
    if (lbl)
        lbl->setText(texto);
}

// Lets the login dialog paint between commands; clicks and keys wait, so a
// second press of the login button cannot start another upgrade meanwhile.
void Repinta(QLabel *lbl)
{
    if (lbl)
        lbl->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}

bool AtualizaBancoDados(QLabel *lblMensagem, QProgressBar *ggProgress)
{
    using namespace pdv::db;
    MontaComandosSql();
    Mostra(lblMensagem, QStringLiteral("Banco Atualizado"));

    Transaction &tr = DM->IBTransaction;
    Query q(&DM->IBDatabase, &tr);
    ReiniciaTransacao(tr);
    q.setSQL(QStringLiteral("SELECT COMANDOSQL_PAF FROM CONFIGGERAL"));
    q.open();
    const int inicio = q.fieldByName(QStringLiteral("COMANDOSQL_PAF")).asInteger(); // NULL counts as 0
    q.close();

    const int n = int(aComandosSql.size());
    if (n - inicio <= 0)
        return true;

    if (ggProgress) {
        ggProgress->setMinimum(0);
        ggProgress->setMaximum(n - inicio);
        ggProgress->setValue(0);
        ggProgress->show();
    }

    for (int i = inicio; i < n; ++i) {
        const ComandoSql &cmd = aComandosSql[size_t(i)];
        if (!cmd.sql.isEmpty()) {
            try {
                q.setSQL(cmd.sql);
                Mostra(lblMensagem, cmd.modulo);
                Repinta(lblMensagem);
                tr.ensureStarted();
                q.execSQL();
                tr.commit();
                q.setSQL(QStringLiteral("update CONFIGGERAL set COMANDOSQL_PAF = :PROXIMO"));
                q.paramByName(QStringLiteral("PROXIMO")).setInteger(i + 1);
                Mostra(lblMensagem, cmd.modulo);
                tr.ensureStarted();
                q.execSQL();
                tr.commit();
            } catch (const std::exception &) {
                try {
                    if (tr.inTransaction())
                        tr.rollback();
                } catch (...) {
                }
                MensagemAtencao(QStringLiteral("Modulo ") + cmd.modulo + QStringLiteral(" pode conter erros!") +
                                QLatin1Char('\r') + QStringLiteral("Avise à ") + sRodapeEmail + QLatin1Char('\r') +
                                QLatin1Char('\r') + QStringLiteral("Comando [") + QString::number(i) +
                                QStringLiteral("][") + cmd.sql + QStringLiteral("] não executado"));
            }
            Repinta(lblMensagem);
        }
        if (ggProgress)
            ggProgress->setValue(ggProgress->value() + 1);
    }

    if (ggProgress)
        ggProgress->hide();
    q.close();
    return true;
}
