/*
 * Opens a register period in the database and prepares what the opening screen and the opening
 * message show. BuscaCaixaAbertura supplies the description and the float to propose;
 * GravaAberturaCaixa then writes the period and its deposit together and publishes the new id in
 * iIdCaixa. Both work on the data module's shared transaction, restart it first and leave it
 * either committed or rolled back. EnviaSmsAbertura comes after a successful opening and has no
 * say in its result.
 */
#include "cash_receivables/register/AberturaCaixa.h"

#include "cash_receivables/register/ComumCaixa.h"
#include "core/data/Modulos.h"
#include "core/data/UDM.h"
#include "platform/base/DateUtils.h"
#include "platform/db/Query.h"

using pdv::db::Query;

namespace caixa {

DadosCaixaAbertura BuscaCaixaAbertura()
{
    DadosCaixaAbertura d;
    pdv::db::Transaction &tr = DM->IBTransaction;
    // The transaction belongs to the data module, not to this function, so both ways out below
    // must end it: the commit on success, the rollback before the error is passed on.
    ReiniciaTransacao(tr);
    try {
        Query q(&DM->IBDatabase, &tr);
        q.setSQL(QStringLiteral("SELECT DESC_CAI FROM CAIXA WHERE COD_CAI = :CODCAI AND COD_EMP = :CODEMP"));
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.open();
        d.cadastrado = !q.isEmpty();
        d.descricao = q.fieldByName(QStringLiteral("DESC_CAI")).asString();
        q.close();
        // An unregistered register skips the float look-up, so fundoFixo stays false and the fund
        // stays at its default.
        if (d.cadastrado && Parametro(QStringLiteral("CAIXA_ABRE_FUNDO_ANTERIOR")) == QLatin1String("S")) {
            q.setSQL(QStringLiteral("SELECT FIRST 1 VR_FUNDO_CAIXA FROM ABRE_FECHA_CAIXA\n"
                                    "WHERE COD_CAI = :CODCAI AND COD_EMP = :CODEMP\nORDER BY CODIGO DESC"));
            q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
            q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
            q.open();
            const Currency fundo = q.fieldByName(QStringLiteral("VR_FUNDO_CAIXA")).asCurrency();
            // Just the newest period counts. If it left 150,00, that becomes the fixed float; if
            // it left 0, nothing is fixed, even when an older period had left 150,00.
            if (fundo > Currency()) {
                d.fundo = fundo;
                d.fundoFixo = true;
            }
        }
        tr.commit();
    } catch (...) {
        tr.rollbackQuietly();
        throw;
    }
    return d;
}

int GravaAberturaCaixa(const QDateTime &abertura, Currency suprimento)
{
    pdv::db::Transaction &tr = DM->IBTransaction;
    ReiniciaTransacao(tr);
    try {
        Query q(&DM->IBDatabase, &tr);
        // The id is drawn first and kept: the period found again by date
        // would not be this one when the typed date is not today.
        q.setSQL(QStringLiteral("SELECT GEN_ID(GNT_COD_ABRE_FECHA_CAIXA, 1) AS CODIGO FROM RDB$DATABASE"));
        q.open();
        const int id = q.fieldByName(QStringLiteral("CODIGO")).asInteger();
        q.close();

        q.setSQL(QStringLiteral("INSERT INTO ABRE_FECHA_CAIXA (CODIGO, COD_EMP, COD_CAI, COD_USU, DATA_ABRE, HORA_ABRE, "
                                "VR_SUPRIMENTO) VALUES(:CODIGO, :CODEMP, :CODCAI, :CODUSU, :DATAABRE, :HORAABRE, "
                                ":SUPRIMENTO)"));
        q.paramByName(QStringLiteral("CODIGO")).setInteger(id);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
        q.paramByName(QStringLiteral("DATAABRE")).setDate(abertura.date());
        q.paramByName(QStringLiteral("HORAABRE")).setTime(abertura.time());
        q.paramByName(QStringLiteral("SUPRIMENTO")).setCurrency(suprimento);
        q.execSQL();

        // The deposit repeats the amount stored in VR_SUPRIMENTO and carries the period's id in
        // COD_ID_CAIXA. ConferenciaCaixa::Carrega sums this table, so the opening float enters the
        // register total through this row; the two inserts have to keep the same amount, user,
        // register and company.
        q.setSQL(QStringLiteral("INSERT INTO SUPRIMENTOS_ECF (CODIGO, DATA_HORA, COD_CAI, COD_EMP, VALOR, FORMA_PAGAMENTO, "
                                "COD_USU, MOTIVO, TIPO_LANC, COD_ID_CAIXA) VALUES (GEN_ID(GNT_COD_SUPRIMENTOS_ECF, 1), "
                                ":DATAHORA, :CODCAI, :CODEMP, :VALOR, :FP, :CODUSU, :MOTIVO, 'A', :IDCAIXA)"));
        q.paramByName(QStringLiteral("DATAHORA")).setDateTime(abertura);
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("VALOR")).setCurrency(suprimento);
        q.paramByName(QStringLiteral("FP")).setString(FORMA_DINHEIRO);
        q.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
        q.paramByName(QStringLiteral("MOTIVO")).setString(QStringLiteral("Abertura de Caixa ID_CAIXA [") +
                                                         QString::number(id) + QLatin1Char(']'));
        q.paramByName(QStringLiteral("IDCAIXA")).setInteger(id);
        q.execSQL();
        tr.commit();

        // Set after the commit, so that a failed insert leaves the program on the period id it had
        // before.
        iIdCaixa = id;
        if (TDM::MostraIdCaixa)
            TDM::MostraIdCaixa(id);
        return id;
    } catch (...) {
        tr.rollbackQuietly();
        throw;
    }
}

QString TextoSmsAbertura(const QDateTime &abertura, Currency suprimento)
{
    return QStringLiteral("Abertura de Caixa [") + QString::number(iCodCaixa) + QStringLiteral("]#####Data: ") +
           DateToStr(abertura.date()) + QLatin1Char(' ') + abertura.time().toString(QStringLiteral("HH:mm")) +
           QStringLiteral("#####Usu: ") + sNomeUsuario + QStringLiteral("#####Supr. R$: ") + Valor2(suprimento);
}

// Meant to be called once GravaAberturaCaixa has returned, since the text states the opening as a
// fact.
void EnviaSmsAbertura(const QDateTime &abertura, Currency suprimento)
{
    try {
        const QString numeros = Parametro(QStringLiteral("EVENTO_SMS_ABRE_CAIXA"));
        // With no numbers configured, or without the message module, there is nothing to send and
        // the text is not even built.
        if (numeros.isEmpty() || !dmSms)
            return;
        int lote = 0;
        dmSms->InsereSmsMysql(sNomeFantasia, sNomeFantasia, numeros, TextoSmsAbertura(abertura, suprimento), lote,
                              QString(), false, QDateTime());
    } catch (...) {
        // The period is open; a message that did not go out changes nothing.
    }
}

} // namespace caixa
