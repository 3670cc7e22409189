/*
 * Decides what the session's user may do and whether the session's register can be used, and
 * records cash taken out of or put into that register. Acesso and DireitoAcesso look at the user's
 * group first: a super group passes at once, while other groups need a rights row for the
 * function. Both share the query QAcesso and the transaction IBTransAcesso with RegistraAcesso, so
 * a result must be read before the next step reuses the query. VerificaCaixaAberto leaves its
 * answer in iIdCaixa, which VerificaSituacaoCaixa acts on and GravaMovimento stamps on each cash
 * row, so the register check has to come before a movement.
 */
#include "core/data/Direitos.h"

#include "core/data/untFuncoesBanco.h"
#include "core/routines/Estacao.h"
#include "core/routines/Mensagens.h"
#include "platform/db/DbError.h"

using pdv::db::Query;
using pdv::db::Transaction;

namespace {


// Rights column by access type; "C" reads INSERIR (only the row's presence counts).
QString ColunaDireito(const QString &tipo)
{
    if (tipo == QLatin1String("A"))
        return QStringLiteral("G.ALTERAR");
    if (tipo == QLatin1String("E"))
        return QStringLiteral("G.EXCLUIR");
    if (tipo == QLatin1String("F"))
        return QStringLiteral("G.FECHAR");
    // Any letter without a branch of its own also lands here, so a new access type is judged by
    // INSERIR until it gets one.
    return QStringLiteral("G.INSERIR");
}

// Reads the SUPER_GRUPO flag of the user's group through the caller's query. That query comes back
// closed, ready for the caller's next statement. The value is trimmed so that blank padding cannot
// spoil the comparison with "S" or "N".
QString SuperGrupo(Query &q)
{
    q.close();
    q.setSQL(QStringLiteral("SELECT G.SUPER_GRUPO \nFROM USUARIO U \nINNER JOIN GRUPO_USUARIO G ON (U.COD_GRUPO = "
                            "G.COD_GRUPO) \nWHERE U.COD_USU = :CODUSU"));
    q.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
    q.open();
    const QString r = q.fieldByName(QStringLiteral("SUPER_GRUPO")).asString().trimmed();
    q.close();
    return r;
}

} // namespace

// True when the user may use Funcao (matched against FUNCOES.ITEM_MENU) in the way TipoAcesso
// names. A super group is let through and logged for every type. Another group is logged only when
// its column holds "S"; refusals and plain "C" checks leave no row in REGISTRO_LOG. Database
// errors are rethrown, so a failure is never mistaken for a refusal.
bool TDM::Acesso(const QString &Funcao, const QString &TipoAcesso, int iCodigo)
{
    ReiniciaTransacao(IBTransAcesso);
    try {
        bool permitido = false;
        if (SuperGrupo(QAcesso) == QLatin1String("S")) {
            RegistraAcesso(Funcao, TipoAcesso, QStringLiteral("S"), iCodigo);
            permitido = true;
        } else {
            // A column name cannot be a bound parameter, so it is joined into the text.
            // ColunaDireito returns one of four fixed names, never the caller's string.
            QAcesso.setSQL(QStringLiteral("SELECT ") + ColunaDireito(TipoAcesso) +
                           QStringLiteral(" ACESSO \nFROM USUARIO U \nINNER JOIN FUNCOES_GRUPO_USUARIO G ON "
                                          "(U.COD_GRUPO = G.COD_GRUPO) \nINNER JOIN FUNCOES F ON (G.COD_FUNCAO = "
                                          "F.COD_FUNCAO) \nWHERE U.COD_USU = :CODUSU\n AND F.ITEM_MENU = :FUNCAO"));
            QAcesso.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
            QAcesso.paramByName(QStringLiteral("FUNCAO")).setString(Funcao);
            QAcesso.open();
            if (!QAcesso.isEmpty()) {
                // For "C" the row is enough: a group with INSERIR "N" still passes, whereas "A"
                // with ALTERAR "N" is refused.
                if (TipoAcesso == QLatin1String("C")) {
                    permitido = true;
                } else if (QAcesso.fieldByName(QStringLiteral("ACESSO")).asString().trimmed() ==
                           QLatin1String("S")) {
                    // ACESSO has been read by now; RegistraAcesso needs the same query for its
                    // INSERT.
                    QAcesso.close();
                    RegistraAcesso(Funcao, TipoAcesso, QStringLiteral("N"), iCodigo);
                    permitido = true;
                }
            }
        }
        // Ends the read and makes the log row permanent. The answer is returned only after this,
        // so access that has to be logged is not granted if the commit fails.
        IBTransAcesso.commit();
        QAcesso.close();
        return permitido;
    } catch (...) {
        QAcesso.close();
        // The error may come when no transaction is active, hence the test before the rollback.
        if (IBTransAcesso.inTransaction())
            IBTransAcesso.rollback();
        throw;
    }
}

// Adds one row to REGISTRO_LOG. Called from Acesso it joins the transaction already running there,
// and Acesso's commit covers it. The texts are cut to fixed lengths before binding, so a Funcao of
// 25 characters is logged by its first 20.
void TDM::RegistraAcesso(const QString &Funcao, const QString &TipoAcesso, const QString &SuperUsuario, int iCodigo)
{
    IBTransAcesso.ensureStarted();
    // The helper supplies the COD_LOG value and the lambda does the insert with it. The lambda
    // sets up the whole statement itself, so it does not depend on what QAcesso held before.
    GravaComProximoCodigo(IBTransAcesso, QStringLiteral("REGISTRO_LOG"), QStringLiteral("COD_LOG"), {},
                          [&](int codigo) {
                              QAcesso.close();
                              QAcesso.setSQL(QStringLiteral(
                                  "INSERT INTO REGISTRO_LOG(COD_LOG, COD_USUARIO, DATA_HORA, COMPUTADOR, "
                                  "TIPO_ACESSO, FUNCAO, SUPER_GRUPO, CODIGO) VALUES (:COD_LOG, :COD_USUARIO, "
                                  ":DATA_HORA, :COMPUTADOR, :TIPO_ACESSO, :FUNCAO, :SUPER_GRUPO, :CODIGO);"));
                              QAcesso.paramByName(QStringLiteral("COD_LOG")).setInteger(codigo);
                              QAcesso.paramByName(QStringLiteral("COD_USUARIO")).setInteger(iCodUsuario);
                              QAcesso.paramByName(QStringLiteral("DATA_HORA")).setDateTime(DataHoraAtual());
                              QAcesso.paramByName(QStringLiteral("COMPUTADOR")).setString(RetornaNomeComputador().left(100));
                              QAcesso.paramByName(QStringLiteral("TIPO_ACESSO")).setString(TipoAcesso.left(1));
                              QAcesso.paramByName(QStringLiteral("FUNCAO")).setString(Funcao.left(20));
                              QAcesso.paramByName(QStringLiteral("SUPER_GRUPO")).setString(SuperUsuario);
                              QAcesso.paramByName(QStringLiteral("CODIGO")).setInteger(iCodigo);
                              QAcesso.execSQL();
                          });
}

// The same rights tables as Acesso, but the function is looked up by its number written as text
// (iProcesso 12 looks for ITEM_MENU '12') and nothing is logged.
bool TDM::DireitoAcesso(int iProcesso, const QString &sTipoAcesso)
{
    ReiniciaTransacao(IBTransAcesso);
    try {
        bool permitido = true;
        if (SuperGrupo(QAcesso) == QLatin1String("N")) {
            permitido = false;
            // "F" is refused to an ordinary group without a query, although Acesso does read the
            // FECHAR column for it.
            if (sTipoAcesso != QLatin1String("F")) {
                QAcesso.setSQL(QStringLiteral("SELECT ") + ColunaDireito(sTipoAcesso) +
                               QStringLiteral(" ACESSO FROM USUARIO U INNER JOIN FUNCOES_GRUPO_USUARIO G ON "
                                              "(U.COD_GRUPO = G.COD_GRUPO) INNER JOIN FUNCOES F ON (G.COD_FUNCAO = "
                                              "F.COD_FUNCAO) WHERE U.COD_USU = :CODUSU AND F.ITEM_MENU = :FUNCAO"));
                QAcesso.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
                QAcesso.paramByName(QStringLiteral("FUNCAO")).setString(QString::number(iProcesso));
                QAcesso.open();
                if (!QAcesso.isEmpty())
                    permitido = sTipoAcesso == QLatin1String("C") ||
                                QAcesso.fieldByName(QStringLiteral("ACESSO")).asString().trimmed() == QLatin1String("S");
            }
        }
        IBTransAcesso.commit();
        QAcesso.close();
        return permitido;
    } catch (...) {
        QAcesso.close();
        if (IBTransAcesso.inTransaction())
            IBTransAcesso.rollback();
        throw;
    }
}

// Looks for the newest unclosed period of this register and company. The result is its CODIGO when
// usable, 0 when none is open or the check failed, -1 when it dates from another day and is not to
// be used, and -2 when another user opened it. Only positive values are period ids.
int TDM::VerificaCaixaAberto(int idConsulta)
{
    int resultado = 0;
    // With idConsulta 0 the check runs in IBTCaixa, with 1 it joins IBTransaction. Any other value
    // keeps the transaction the query had last, which is IBTCaixa after a GravaMovimento.
    Transaction *tr = qIDCaixa.transaction();
    try {
        if (idConsulta == 0) {
            ReiniciaTransacao(IBTCaixa);
            tr = &IBTCaixa;
        } else if (idConsulta == 1) {
            tr = &IBTransaction;
            tr->ensureStarted();
        }
        tr->ensureStarted();
        qIDCaixa.close();
        qIDCaixa.setTransaction(tr);
        qIDCaixa.setSQL(QStringLiteral("SELECT CODIGO, DATA_ABRE, COD_USU FROM ABRE_FECHA_CAIXA \nWHERE\nCOD_CAI = "
                                       ":CODCAI AND COD_EMP = :CODEMP AND DATA_FECHA IS NULL\nORDER BY CODIGO DESC"));
        qIDCaixa.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        qIDCaixa.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        qIDCaixa.open();
        // Everything needed is copied out here because the query is closed before the decisions
        // below, one of which may wait for the user's answer.
        const bool vazio = qIDCaixa.isEmpty();
        const int codUsu = vazio ? 0 : qIDCaixa.fieldByName(QStringLiteral("COD_USU")).asInteger();
        const int codigo = vazio ? 0 : qIDCaixa.fieldByName(QStringLiteral("CODIGO")).asInteger();
        const QDate dataAbre = vazio ? QDate() : qIDCaixa.fieldByName(QStringLiteral("DATA_ABRE")).value().asDate();
        qIDCaixa.close();
        // Ownership is tested before the date, so another user's period gives -2 even if it is
        // from an earlier day. For user 5 and a row with COD_USU 7, iCodUsuarioCaixa becomes 7,
        // which VerificaSituacaoCaixa uses for its message. An empty result has codUsu 0 and falls
        // through to the next test.
        if (codUsu != iCodUsuario && codUsu != 0) {
            resultado = -2;
            iCodUsuarioCaixa = codUsu;
        } else if (vazio) {
            resultado = 0;
        } else if (dataAbre == DataHoraAtual().date()) {
            // A period opened today is used without asking. An older one needs USAR_CAIXA_ANTERIOR
            // "S" for the company and then the user's yes.
            resultado = codigo;
        } else if (RetornaStringTabela(QStringLiteral("USAR_CAIXA_ANTERIOR"), QStringLiteral("PARAMETROS"),
                                       QStringLiteral("COD_EMP"), iCodEmpresa) != QLatin1String("S")) {
            resultado = -1;
        } else {
            resultado = Pergunta(QStringLiteral("Caixa Aberto do dia [") + dataAbre.toString(QStringLiteral("dd/MM/yyyy")) +
                                 QStringLiteral("]\r deseja usa-lo?")) == IDYES
                            ? codigo
                            : -1;
        }
        // Only the transaction restarted here is committed. With idConsulta 1 the work in
        // IBTransaction belongs to the caller and stays open.
        if (idConsulta == 0 && IBTCaixa.inTransaction())
            IBTCaixa.commit();
    } catch (const std::exception &e) {
        qIDCaixa.close();
        resultado = 0;
        MensagemAtencao(QStringLiteral("Erro ao verificar se o caixa está aberto\r") + QString::fromUtf8(e.what()),
                        QString(), false, 10);
    }
    // The shared id is overwritten on every path, failures included, and the screen hook is told
    // the same value if one is set.
    iIdCaixa = resultado;
    if (MostraIdCaixa)
        MostraIdCaixa(resultado);
    return resultado;
}

// True when the user can go on. Users not marked as register operators pass without a check, and a
// positive iIdCaixa from an earlier check is accepted without asking the database again.
bool TDM::VerificaSituacaoCaixa()
{
    const QString operador = RetornaStringTabela(QStringLiteral("OPERADOR_CAIXA"), QStringLiteral("USUARIO"),
                                                 QStringLiteral("COD_USU"), iCodUsuario);
    if (operador != QLatin1String("S") || iIdCaixa > 0)
        return true;
    iIdCaixa = VerificaCaixaAberto(0);
    if (iIdCaixa == -2) {
        sUsuarioCaixa = QStringLiteral("[") + QString::number(iCodUsuarioCaixa) + QStringLiteral("-") +
                        RetornaStringTabela(QStringLiteral("NOME_USU"), QStringLiteral("USUARIO"),
                                            QStringLiteral("COD_USU"), iCodUsuarioCaixa) +
                        QStringLiteral("]");
        MensagemAtencao(QStringLiteral("Este caixa esta aberto com outro usuário ") + sUsuarioCaixa, QString(), false,
                        10);
    } else if (iIdCaixa == -1) {
        MensagemAtencao(QStringLiteral("Existe um CAIXA RETROATIVO aberto, precisa ser fechado"), QString(), false, 10);
        if (ExecutaFechamentoCaixa)
            ExecutaFechamentoCaixa();
    } else if (iIdCaixa == 0) {
        if (Pergunta(QStringLiteral("Este Caixa Não Está Aberto\r\rDeseja abrir o caixa agora?")) == IDYES &&
            ExecutaAberturaCaixa)
            ExecutaAberturaCaixa();
    }
    // iIdCaixa is read again because the opening or closing hook may have changed it. After an
    // opening the answer is true only if a positive id is there by now.
    return iIdCaixa > 0;
}

namespace {

// Writes one cash movement in its own transaction and returns true only once it is committed. On a
// database error it rolls back, shows the message for the kind of movement and returns false.
bool GravaMovimento(TDM &dm, bool sangria, Currency cValor, const QString &sMotivo)
{
    try {
        ReiniciaTransacao(dm.IBTCaixa);
        Query &q = dm.qIDCaixa;
        q.close();
        // VerificaCaixaAberto may have left this shared query on another transaction. Without this
        // line the insert could run outside the commit below.
        q.setTransaction(&dm.IBTCaixa);
        if (sangria) {
            q.setSQL(QStringLiteral("INSERT INTO SANGRIAS_ECF (CODIGO, DATA_HORA, COO, COD_CAI, COD_EMP, VALOR, "
                                    "COD_USU, \nMOTIVO, COD_ID_CAIXA, COMPUTADOR) \nVALUES\n(GEN_ID(GNT_COD_SANGRIAS_"
                                    "ECF, 1), :DATAHORA, :COO, :CODCAI, :CODEMP, :VALOR, :CODUSU,\n :MOTIVO, "
                                    ":ID_CAIXA, :COMPUTADOR)"));
        } else {
            q.setSQL(QStringLiteral("INSERT INTO SUPRIMENTOS_ECF (CODIGO, DATA_HORA, COO, COD_CAI, COD_EMP, \nVALOR, "
                                    "FORMA_PAGAMENTO, COD_USU, MOTIVO, COD_ID_CAIXA, COMPUTADOR) \nVALUES "
                                    "(GEN_ID(GNT_COD_SUPRIMENTOS_ECF, 1), \n:DATAHORA, :COO, :CODCAI, :CODEMP, "
                                    "\n:VALOR, :FP, :CODUSU, :MOTIVO, :ID_CAIXA, :COMPUTADOR)"));
            // Only the SUPRIMENTOS_ECF statement has the :FP parameter, so it is bound in this
            // branch; the bindings that follow exist in both statements.
            q.paramByName(QStringLiteral("FP")).setString(QStringLiteral("Dinheiro"));
        }
        q.paramByName(QStringLiteral("DATAHORA")).setDateTime(DataHoraAtual());
        q.paramByName(QStringLiteral("COO")).setInteger(0);
        q.paramByName(QStringLiteral("CODCAI")).setInteger(iCodCaixa);
        q.paramByName(QStringLiteral("CODEMP")).setInteger(iCodEmpresa);
        q.paramByName(QStringLiteral("VALOR")).setCurrency(cValor);
        q.paramByName(QStringLiteral("CODUSU")).setInteger(iCodUsuario);
        q.paramByName(QStringLiteral("MOTIVO")).setString(sMotivo);
        // Ties the movement to the period found by the last register check; the id is written as
        // it stands, without a new lookup.
        q.paramByName(QStringLiteral("ID_CAIXA")).setInteger(iIdCaixa);
        q.paramByName(QStringLiteral("COMPUTADOR")).setString(RetornaNomeComputador().left(100));
        q.execSQL();
        dm.IBTCaixa.commit();
        return true;
    } catch (const std::exception &e) {
        if (dm.IBTCaixa.inTransaction())
            dm.IBTCaixa.rollback();
        MensagemAtencao(sangria ? QStringLiteral("Erro ao Gravar a Sangria") : QStringLiteral("Erro ao Gravar o Suprimento"),
                        QString::fromUtf8(e.what()), false, 10);
        return false;
    }
}

} // namespace

bool TDM::GravaSangria(Currency cValor, const QString &sMotivo) { return GravaMovimento(*this, true, cValor, sMotivo); }

bool TDM::GravaSuprimento(Currency cValor, const QString &sMotivo)
{
    return GravaMovimento(*this, false, cValor, sMotivo);
}
