/*
 * Books customer credits and debits through SP_LANCAR_CREDITO_CLIENTE and derives the balances in
 * CLIENTE_CRED from the movements in CLIENTE_CRED_LOG. Balances are not adjusted by the new
 * amount: the customer's rows are deleted and summed again from the log, in the same transaction
 * as the movement, so both are committed or rolled back together. A setting in CONFIGGERAL decides
 * whether there is one balance per company or one per customer, and it is read again at each
 * rebuild or comparison. A recalculation for one customer first compares the stored rows with the
 * log and writes only when they differ.
 */
#include "core/data/CreditoCliente.h"

#include "core/data/SuporteEmail.h"
#include "core/data/UDM.h"
#include "core/routines/Estacao.h"
#include "core/routines/Globais.h"
#include "core/routines/Logs.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Format.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/ExceptionGuard.h"


namespace {

// "N" in CONFIGGERAL: balances per company.
bool CreditosPorEmpresa(pdv::db::Database *banco, pdv::db::Transaction *tr)
{
    pdv::db::Query q(banco, tr);
    q.setSQL(QStringLiteral("SELECT FIRST 1 UNIFICAR_CREDITOS_CLI FROM CONFIGGERAL"));
    q.open();
    // A missing configuration row, or a value other than "N", means one unified balance per
    // customer.
    const bool porEmpresa = !q.isEmpty() && q.field(0).asString().trimmed() == QLatin1String("N");
    q.close();
    return porEmpresa;
}

// The balance rows the credit log gives a customer (0: every customer), as
// (COD_CLI, COD_EMP, VR_CREDITO): per company, or one per customer.
QString SaldosDoLog(bool porEmpresa)
{
    // With credit 50.00 and debit 20.00 in company 1 and credit 10.00 in company 2, customer 7
    // gets the rows (7, 1, 30.00) and (7, 2, 10.00) here, but the single row (7, 0, 40.00) from
    // the unified query below. Movements without a company are grouped under company 0. The join
    // leaves out movements whose customer is no longer in CLIENTE.
    if (porEmpresa)
        return QStringLiteral(
            "SELECT L.COD_CLI, COALESCE(L.COD_EMP, 0), SUM(IIF(L.TIPO = 'C', L.VALOR, -L.VALOR)) "
            "FROM CLIENTE_CRED_LOG L JOIN CLIENTE C ON C.COD_CLI = L.COD_CLI "
            "WHERE (L.COD_CLI = :CODCLI OR 0 = :CODCLI) AND L.TIPO IN ('C', 'D') "
            "GROUP BY L.COD_CLI, COALESCE(L.COD_EMP, 0)");
    // Credits minus debits; NULL when the customer has no movement.
    return QStringLiteral(
        "SELECT C.COD_CLI, 0, (SELECT SUM(IIF(L.TIPO = 'C', L.VALOR, -L.VALOR)) FROM CLIENTE_CRED_LOG L "
        "WHERE L.COD_CLI = C.COD_CLI AND L.TIPO IN ('C', 'D')) "
        "FROM CLIENTE C WHERE (C.COD_CLI = :CODCLI OR 0 = :CODCLI)");
}

// Deletes and re-inserts the balance rows of one customer (0: all) inside
// the caller's transaction.
void ReconstroiSaldos(pdv::db::Database *banco, pdv::db::Transaction *tr, int iCodCli)
{
    const bool porEmpresa = CreditosPorEmpresa(banco, tr);
    pdv::db::Query q(banco, tr);
    // The delete has to come first: it removes rows left in the other shape after the setting
    // changes, and the NOT EXISTS further down must see only the rows just rebuilt.
    q.setSQL(QStringLiteral("DELETE FROM CLIENTE_CRED WHERE (COD_CLI = :CODCLI OR 0 = :CODCLI)"));
    q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
    q.execSQL();

    q.setSQL(QStringLiteral("INSERT INTO CLIENTE_CRED (COD_CLI, COD_EMP, VR_CREDITO) ") + SaldosDoLog(porEmpresa));
    q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
    q.execSQL();
    // A customer without movements keeps an empty row, as the balance
    // screens expect one per customer asked about.
    q.setSQL(QStringLiteral("INSERT INTO CLIENTE_CRED (COD_CLI, COD_EMP, VR_CREDITO) "
                            "SELECT C.COD_CLI, 0, NULL FROM CLIENTE C "
                            "WHERE (C.COD_CLI = :CODCLI OR 0 = :CODCLI) "
                            "AND NOT EXISTS (SELECT 1 FROM CLIENTE_CRED CC WHERE CC.COD_CLI = C.COD_CLI)"));
    q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
    q.execSQL();
}

// True when one customer's balance rows are already those its credit log
// gives: then nothing is rewritten (the balance is asked at every closing,
// and a rewrite of the same rows costs the cashier's disk a commit). Read
// in a read-only run of its own.
bool SaldosEmDia(pdv::db::Database *banco, int iCodCli)
{
    pdv::db::Transaction tr(banco);
    tr.startReadOnly();
    const bool porEmpresa = CreditosPorEmpresa(banco, &tr);
    pdv::db::Query q(banco, &tr);
    // Turns each row into text such as "7|0|-", so that two result sets can be compared as lists.
    // NULL becomes "-" and stays distinct from a zero balance, which arises when credits and
    // debits cancel out. Sorting makes the order in which the database returns the rows
    // irrelevant.
    const auto linhas = [&](const QString &sql) {
        q.setSQL(sql);
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.open();
        QStringList r;
        for (; !q.eof(); q.next())
            r << QStringLiteral("%1|%2|%3")
                     .arg(q.field(0).asInteger())
                     .arg(q.field(1).asInteger())
                     .arg(q.field(2).isNull() ? QStringLiteral("-") : QString::number(q.field(2).asCurrency().raw()));
        q.close();
        r.sort();
        return r;
    };
    QStringList devidas = linhas(SaldosDoLog(porEmpresa));
    // Only the per-company query can come back empty for an existing customer, since the unified
    // one returns a row with NULL. The expected list then gets the same empty row that
    // ReconstroiSaldos would insert; without it, a customer with no movements would be rewritten
    // at each call. For a code not in CLIENTE the list stays empty.
    if (devidas.isEmpty()) {
        q.setSQL(QStringLiteral("SELECT COUNT(*) FROM CLIENTE WHERE COD_CLI = :CODCLI"));
        q.paramByName(QStringLiteral("CODCLI")).setInteger(iCodCli);
        q.open();
        if (q.field(0).asInteger() > 0)
            devidas << QStringLiteral("%1|0|-").arg(iCodCli);
        q.close();
    }
    const QStringList gravadas =
        linhas(QStringLiteral("SELECT COD_CLI, COD_EMP, VR_CREDITO FROM CLIENTE_CRED WHERE COD_CLI = :CODCLI"));
    tr.commit();
    return devidas == gravadas;
}

// Swallows a failure of the log itself, so that reporting an error cannot raise another one in the
// caller.
void RegistraFalha(const QString &origem, const QString &texto)
{
    try {
        ExceptionGuard::errorLog().write(origem, texto, DataHoraAtualLogs());
    } catch (...) {
    }
}

} // namespace

// Builds the HTML text that goes into both the failure notice and the message box. It shows type
// and justification as the caller gave them, before the trimming and cutting done for the
// procedure's parameters.
QString ResumoLancamentoCredito(int iCodCli, const QString &sTipo, const QString &sJustificativa, Currency cValor,
                                const QDateTime &momento)
{
    const QString fim = QStringLiteral("<br>\r");
    QString r = QStringLiteral("<b>LANCAMENTO DE CREDITO/DEBITO ") + momento.date().toString(QStringLiteral("dd/MM/yyyy")) +
                QStringLiteral("</b><br>");
    r += QStringLiteral("CodCli: ") + QString::number(iCodCli) + fim;
    r += QStringLiteral("CodUsu: ") + QString::number(iCodUsuario) + fim;
    r += QStringLiteral("CodCaixa: ") + QString::number(iCodCaixa) + fim;
    r += QStringLiteral("Tipo: ") + sTipo + fim;
    r += QStringLiteral("Justificativa: ") + sJustificativa + fim;
    r += QStringLiteral("Valor: ") + CurrToStr(cValor) + fim;
    r += QStringLiteral("Data: ") + momento.date().toString(QStringLiteral("dd/MM/yyyy")) + fim;
    r += QStringLiteral("Hora: ") + momento.time().toString(QStringLiteral("hh:mm:ss")) + fim;
    r += QStringLiteral("Sistema: <b>VIZ_IZOR</b><br>") + fim;
    return r;
}

// Works in the caller's transaction and neither commits nor rolls back. When it throws, the
// movement and the rebuilt balances may already be pending there, so the caller must roll back.
int LancaCreditoDebitoClienteEm(pdv::db::Database *banco, pdv::db::Transaction &tr, int iCodCli, int iCodTroca,
                                const QString &sTipo, const QString &sJustificativa, Currency cValor,
                                const QString &sCheque, int iCodForma)
{
    const QDateTime agora = DataHoraAtual();
    pdv::db::Query q(banco, &tr);
    q.setSQL(QStringLiteral(
        "SELECT * FROM SP_LANCAR_CREDITO_CLIENTE(:Data, :CodCli, :CodCaixa, :CodEmp, :Tipo, :Justificativa, "
        ":Valor, :CodUsu, :Computador, :CodTroca, :Cheque, :CodForma)"));
    q.paramByName(QStringLiteral("Data")).setDate(agora.date());
    q.paramByName(QStringLiteral("CodCli")).setInteger(iCodCli);
    q.paramByName(QStringLiteral("CodCaixa")).setInteger(iCodCaixa);
    q.paramByName(QStringLiteral("CodEmp")).setInteger(iCodEmpresa);
    q.paramByName(QStringLiteral("Tipo")).setString(sTipo.trimmed().toUpper());
    q.paramByName(QStringLiteral("Justificativa")).setString(sJustificativa.left(255));
    q.paramByName(QStringLiteral("Valor")).setCurrency(cValor);
    q.paramByName(QStringLiteral("CodUsu")).setInteger(iCodUsuario);
    q.paramByName(QStringLiteral("Computador")).setString(RetornaNomeComputador().left(100));
    q.paramByName(QStringLiteral("CodTroca")).setInteger(iCodTroca);
    // A blank cheque is passed as NULL; other text is converted to an integer code.
    if (sCheque.trimmed().isEmpty())
        q.paramByName(QStringLiteral("Cheque")).setNull();
    else
        q.paramByName(QStringLiteral("Cheque")).setInteger(StrParaInteiroEstrito(sCheque.trimmed()));
    q.paramByName(QStringLiteral("CodForma")).setInteger(iCodForma);
    q.open();
    const int codigo = q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("CODIGO")).asInteger();
    q.close();
    // The balance rows follow the movement in the shape the setting asks for.
    ReconstroiSaldos(banco, &tr, iCodCli);
    // No row returned counts as code 0 and fails as well, so a caller that gets a value back
    // always has a positive code.
    if (codigo <= 0)
        throw std::runtime_error("O lançamento não devolveu o código");
    return codigo;
}

// Runs the booking in a transaction of the data module and commits it. Any failure caught here
// ends in a notice, a message box and the result 0, so callers test for 0 instead of catching.
int LancaCreditoDebitoCliente(int iCodCli, int iCodTroca, const QString &sTipo, const QString &sJustificativa,
                              Currency cValor, const QString &sCheque, int iCodForma)
{
    const QDateTime agora = DataHoraAtual();
    const QString resumo = ResumoLancamentoCredito(iCodCli, sTipo, sJustificativa, cValor, agora);
    QString erro;
    // Without the data module there is nothing to roll back, but the failure is still reported
    // below like the others.
    if (!DM) {
        erro = QStringLiteral("Módulo de dados não criado");
    } else {
        pdv::db::Transaction &tr = DM->IBTRCredDebCliente;
        try {
            ReiniciaTransacao(tr);
            const int codigo = LancaCreditoDebitoClienteEm(&DM->IBDatabase, tr, iCodCli, iCodTroca, sTipo,
                                                           sJustificativa, cValor, sCheque, iCodForma);
            tr.commit();
            return codigo;
        } catch (const ErroConversao &e) {
            tr.rollbackQuietly();
            erro = e.mensagem();
        } catch (const std::exception &e) {
            tr.rollbackQuietly();
            erro = QString::fromUtf8(e.what());
        }
    }
    // The notice is sent after the rollback, and its own failure is ignored so that the cashier
    // still gets the message box.
    try {
        EnviaWhatsappSistema(QString(), QStringLiteral("LANCAMENTO DE CREDITO/DEBITO PELO [") + PdvApplication::title() +
                                            QStringLiteral("]<br><br>") + resumo + QStringLiteral("<br><br>") + erro +
                                            QStringLiteral("<br><br>Empresa:") + sNomeFantasia +
                                            QLatin1Char('/') + sRazaoSocial);
    } catch (...) {
    }
    MensagemAtencao(QStringLiteral("Erro ao lançar Credito/Debito Cliente") + erro + QLatin1Char('\r') + resumo);
    return 0;
}

// Code 0 recalculates all customers and confirms on screen; a single customer is handled silently.
// Failures are written to the error log and returned as false.
bool RecalculaCreditoCliente(int iCodCli, bool)
{
    if (!DM)
        return false;
    pdv::db::Transaction &tr = DM->IBTransCli;
    try {
        // The early return leaves the shared transaction untouched, as SaldosEmDia reads in its
        // own.
        if (iCodCli > 0 && SaldosEmDia(&DM->IBDatabase, iCodCli))
            return true;
        ReiniciaTransacao(tr);
        ReconstroiSaldos(&DM->IBDatabase, &tr, iCodCli);
        // After a full run only balances other than zero keep a row, so the empty rows added by
        // the rebuild go too. A later call for one such customer finds the row missing and
        // rebuilds it.
        if (iCodCli == 0) {
            pdv::db::Query q(&DM->IBDatabase, &tr);
            q.setSQL(QStringLiteral("DELETE FROM CLIENTE_CRED WHERE VR_CREDITO = 0 OR VR_CREDITO IS NULL "));
            q.execSQL();
        }
        tr.commit();
    } catch (const std::exception &e) {
        tr.rollbackQuietly();
        RegistraFalha(QStringLiteral("RecalculaCreditoCliente"),
                      QStringLiteral("Saldo de crédito do cliente %1 não recalculado: %2")
                          .arg(iCodCli)
                          .arg(QString::fromUtf8(e.what())));
        return false;
    }
    if (iCodCli == 0)
        MensagemAtencao(QStringLiteral("Atualizado com sucesso!"));
    return true;
}

// Connects the recalculation to the hook in TDM. The lambda drops the result, so a failure reached
// through the hook shows only in the error log.
void InstalaCreditoCliente()
{
    TDM::RecalculaCreditoCliente = [](int iCodCli) { RecalculaCreditoCliente(iCodCli); };
}
