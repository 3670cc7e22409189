/*
 * Writes the text logs and the database audit rows, and holds the audit context and the clock they
 * share. Text lines go to a file through GravaLinhaArquivo or to the guard's error log, and a
 * failed write leads to a single notice when the folder is the cause. The row writers take their
 * database and session fields from Auditoria(), work in a transaction of their own and roll it
 * back on failure. With the database pointers still null no row is written, so the context has to
 * be filled first.
 */
#include "core/routines/Logs.h"

#include "core/routines/Estacao.h"
#include "core/routines/Mensagens.h"
#include "core/routines/untFuncoes.h"
#include "platform/base/Win1252.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/paths/AppPaths.h"
#include "platform/paths/WindowsPaths.h"
#include "platform/ui/ExceptionGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

QString sArquivoLogOperacao;

namespace {

std::function<QDateTime()> &Relogio()
{
    // Built on first use, so the clock can be asked for even during static initialization. It
    // starts empty, which means the machine's clock.
    static std::function<QDateTime()> r;
    return r;
}

// The limit counts QString characters; shorter text passes unchanged.
QString Corta(const QString &texto, int tamanho) { return texto.left(tamanho); }

bool g_avisouPastaLog = false;

// The folder of a log that could not be written, when the folder itself is
// the cause (missing and not creatable, or not writable).
bool PastaSemGravacao(const QString &pasta)
{
    // False for a writable folder, so a failure that concerns just the file raises no notice about
    // the folder.
    return !QFileInfo(pasta).isDir() || ::access(QFile::encodeName(pasta).constData(), W_OK | X_OK) != 0;
}

} // namespace

void AvisaPastaLogSemGravacao(const QString &pasta)
{
    // Told once per run: every later line would bring the message back.
    if (g_avisouPastaLog)
        return;
    // Set before the message, so a log write that fails while it is being shown cannot bring up
    // another.
    g_avisouPastaLog = true;
    MensagemAtencao(QStringLiteral("Não foi possível gravar os registros (logs) do PDV na pasta:\r") +
                    QDir::toNativeSeparators(pasta) +
                    QStringLiteral("\rVerifique se a pasta existe e se pode ser gravada. Este aviso não se repete "
                                   "até o PDV ser aberto de novo."));
}

void ReiniciaAvisoPastaLog()
{
    g_avisouPastaLog = false;
}

QDateTime DataHoraAtualLogs()
{
    const auto &r = Relogio();
    // Calling an empty std::function would throw, so it is tested first. Installing an empty one
    // through DefineRelogioLogs therefore brings back the machine's clock.
    return r ? r() : QDateTime::currentDateTime();
}

void DefineRelogioLogs(std::function<QDateTime()> relogio) { Relogio() = std::move(relogio); }

ContextoAuditoria &Auditoria()
{
    // One object for the whole run at a fixed address; Globais.cpp binds references to its fields,
    // so it must stay in place and be changed only by assignment.
    static ContextoAuditoria c;
    return c;
}

void GravaLinhaArquivo(const QString &arquivo, const QString &linha, bool bSobrescrever)
{
    // A blank name means there is no log to write.
    if (arquivo.trimmed().isEmpty())
        return;
    try {
        const QString caminho = pdv::paths::mapPath(arquivo);
        const QString pasta = QFileInfo(caminho).absolutePath();
        QDir().mkpath(pasta); // a failure shows up at the open below
        QFile f(caminho);
        // Append is used only when the file exists and may be kept. Otherwise Truncate creates a
        // missing file or empties the old one.
        const QIODevice::OpenMode modo = (f.exists() && !bSobrescrever)
                                             ? QIODevice::WriteOnly | QIODevice::Append
                                             : QIODevice::WriteOnly | QIODevice::Truncate;
        if (!f.open(modo)) {
            // Other reasons for a failed open, such as a file that is itself read-only, lose the
            // line without a notice.
            if (PastaSemGravacao(pasta))
                AvisaPastaLogSemGravacao(pasta);
            return;
        }
        f.write(win1252::encode(linha + QLatin1String("\r\n")));
    } catch (...) {
        // A lost log line must never become a second failure.
    }
}

void GravaLogErro(const QString &tela, const QString &sMensagem, const QString &sMensagem2, bool bFechaAuto,
                  int iFonte)
{
    try {
        ErrorLog &log = ExceptionGuard::errorLog();
        // The folder is examined only after the write reports failure, so a working log costs no
        // extra check.
        if (!log.write(tela, sMensagem, DataHoraAtualLogs()) && PastaSemGravacao(log.folder()))
            AvisaPastaLogSemGravacao(log.folder());
    } catch (...) {
    }
    // Stands outside the try, so the user still sees the message when the log throws.
    MostraAtencaoSemLog(sMensagem, sMensagem2, bFechaAuto, iFonte);
}

QString NomeArquivoLogOperacao(const QDate &dataLogin)
{
    // Day and month are zero-padded, so the name has a fixed form: "PAF", eight digits, ".TXT". An
    // invalid date formats as empty text and would give "PAF.TXT".
    return QStringLiteral("PAF") + dataLogin.toString(QStringLiteral("ddMMyyyy")) + QStringLiteral(".TXT");
}

QString CaminhoArquivoLogOperacao()
{
    // A line logged before the login has set a name fixes it from the current date, and later
    // calls keep that name even past midnight.
    if (sArquivoLogOperacao.isEmpty())
        sArquivoLogOperacao = NomeArquivoLogOperacao(DataHoraAtualLogs().date());
    const QString &nome = sArquivoLogOperacao;
    // A separator or a drive colon marks a name that already carries a place, so it is returned
    // untouched. GravaLinhaArquivo maps Windows paths afterwards.
    if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1Char('\\')) || nome.contains(QLatin1Char(':')))
        return nome;
    return AppPaths::programFolder() + QLatin1Char('/') + nome;
}

void GravaLogOperacao(const QString &evento)
{
    // In Qt's format MM is the month and mm the minutes, and hh without AM/PM runs to 23: an event
    // at 14:05 has a stamp ending in 1405.
    GravaLinhaArquivo(CaminhoArquivoLogOperacao(),
                      DataHoraAtualLogs().toString(QStringLiteral("ddMMyyyyhhmm")) + QStringLiteral("       ") + evento);
}

void RegistraLogUsuario(const QString &evento, const QString &tela, int codUsuario)
{
    const ContextoAuditoria &c = Auditoria();
    if (!c.bancoCaixa)
        return;
    // A transaction of its own: the audit row must not commit or roll back
    // the work the caller has open.
    pdv::db::Transaction tr(c.bancoCaixa);
    try {
        // The register's database may still be closed here. Opening it inside the try keeps a
        // failed connection as silent as a failed insert.
        if (!c.bancoCaixa->connected())
            c.bancoCaixa->open();
        tr.startTransaction();
        pdv::db::Query q(c.bancoCaixa, &tr);
        q.setSQL(QStringLiteral(
            "INSERT INTO USUARIO_LOG (COD_USU, DATA_HORA, COMPUTADOR, APLICACAO, EVENTO, TELA, COD_CAIXA, COD_EMP) "
            "VALUES (:COD_USU, :DATA_HORA, :COMPUTADOR, :APLICACAO, :EVENTO, :TELA, :COD_CAIXA, :COD_EMP)"));
        // Passing 0 takes the user of the session; any other code is recorded as given.
        q.paramByName(QStringLiteral("COD_USU")).setInteger(codUsuario == 0 ? c.iCodUsuario : codUsuario);
        q.paramByName(QStringLiteral("DATA_HORA")).setDateTime(DataHoraAtualLogs());
        q.paramByName(QStringLiteral("COMPUTADOR")).setString(Corta(RetornaNomeComputador(), 100));
        q.paramByName(QStringLiteral("APLICACAO")).setString(Corta(PdvApplication::title(), 100));
        q.paramByName(QStringLiteral("EVENTO")).setString(Corta(evento, 255));
        q.paramByName(QStringLiteral("TELA")).setString(Corta(tela, 100));
        q.paramByName(QStringLiteral("COD_CAIXA")).setInteger(c.iCodCaixa);
        q.paramByName(QStringLiteral("COD_EMP")).setInteger(c.iCodEmpresa);
        q.execSQL();
        tr.commit();
    } catch (...) {
        // The rollback can throw too, for instance on a lost connection, so it has its own try.
        try {
            if (tr.inTransaction())
                tr.rollback();
        } catch (...) {
        }
    }
}

void RegistraLogOrcamento(int codOrcamento, int codImpressao, int codAcao, const QString &motivo)
{
    const ContextoAuditoria &c = Auditoria();
    const QString sufixo = QStringLiteral("\r Impressão Lida: ") + QString::number(codImpressao);
    // The motive is shortened to leave room for the suffix, so the print number survives. The
    // fixed part of the suffix has 18 characters; with print 1234 it has 22, leaving 233 of the
    // 255 for the motive.
    const QString textoMotivo = motivo.left(qMax(0, 255 - int(sufixo.size()))) + sufixo;
    bool gravou = false;
    if (c.bancoCaixa) {
        // ORDEM is drawn inside the INSERT; two stations that draw the same
        // number meet the primary key, and the loser draws again.
        for (int tentativa = 0; tentativa < 3 && !gravou; ++tentativa) {
            // Each attempt gets a fresh transaction, so a retry can see the row that beat it. Any
            // exception uses up an attempt, not just a key clash.
            pdv::db::Transaction tr(c.bancoCaixa);
            try {
                tr.startTransaction();
                pdv::db::Query q(c.bancoCaixa, &tr);
                // MAX without GROUP BY yields one row even when the budget has none yet, so the
                // INSERT always has a row to store: no rows give 0 + 1 = 1, a highest ORDEM of 4
                // gives 5.
                q.setSQL(QStringLiteral(
                    "INSERT INTO ORCAMENTO_REG_ENTREGA (CODIGO, ORDEM, COD_IMPRESSAO, DATA_HORA, COD_USU, "
                    "COD_USU_AUTORIZOU, NOME_COMPUTADOR, ACAO, MOTIVO) "
                    "SELECT :CODIGO, COALESCE(MAX(ORDEM), 0) + 1, :COD_IMPRESSAO, :DATA_HORA, :COD_USU, 0, "
                    ":NOME_COMPUTADOR, :ACAO, :MOTIVO FROM ORCAMENTO_REG_ENTREGA WHERE CODIGO = :CODIGO"));
                q.paramByName(QStringLiteral("CODIGO")).setInteger(codOrcamento);
                q.paramByName(QStringLiteral("COD_IMPRESSAO")).setInteger(codImpressao);
                q.paramByName(QStringLiteral("DATA_HORA")).setDateTime(DataHoraAtualLogs());
                q.paramByName(QStringLiteral("COD_USU")).setInteger(c.iCodUsuario);
                q.paramByName(QStringLiteral("NOME_COMPUTADOR")).setString(Corta(RetornaNomeComputador(), 100));
                q.paramByName(QStringLiteral("ACAO")).setInteger(codAcao);
                q.paramByName(QStringLiteral("MOTIVO")).setString(textoMotivo);
                q.execSQL();
                tr.commit();
                // Set only after the commit, so a commit that throws counts as a failed attempt.
                gravou = true;
            } catch (...) {
                try {
                    if (tr.inTransaction())
                        tr.rollback();
                } catch (...) {
                }
            }
        }
    }
    // Reached without a row either because there is no register database or because the three
    // attempts failed; both give the same message.
    if (!gravou)
        MensagemAtencao(QStringLiteral("Erro ao Registrar Log do Orçamento"));
}

int RegistraLiberacao(int codAutorizacao, const QString &observacao, int codUsuarioAutorizou)
{
    ContextoAuditoria &c = Auditoria();
    // Stored before the database is chosen, so the context names the authorizing user even when no
    // row can be written. It stays there until LimpaContextoLiberacao.
    c.iLibUsuarioAutorizou = codUsuarioAutorizou;
    // The server's database is preferred; the register's stands in when no server connection is
    // set. With neither, the result is 0 and nothing is logged.
    pdv::db::Database *banco = c.bancoServidor ? c.bancoServidor : c.bancoCaixa;
    if (!banco)
        return 0;
    pdv::db::Transaction tr(banco);
    try {
        tr.startTransaction();
        pdv::db::Query q(banco, &tr);
        // The procedure is read with a SELECT because it hands back the new CODIGO, so the query
        // is run with open() instead of execSQL().
        q.setSQL(QStringLiteral(
            "SELECT CODIGO FROM SP_INSERT_LIBERACAO(:COD_AUTORIZACAO, :NOME_COMPUTADOR, :OBSERVACAO, :DATA_CAD, "
            ":HORA, :APLICATIVO, :VERSAO, :COD_USUARIO_LOGADO, :COD_USUARIO_AUTORIZOU, :COD_CLIENTE, "
            ":COD_FORNECEDOR, :COD_RECEBER, :COD_PAGAR, :COD_ORCAMENTO, :COD_VENDA, :COD_NF, :COD_PRODUTO, "
            ":COD_CREDDEB, :COD_VENDEDOR, :COD_OS)"));
        // Read once for both fields, so a release at midnight cannot pair the date of one day with
        // the time of the next.
        const QDateTime agora = DataHoraAtualLogs();
        q.paramByName(QStringLiteral("COD_AUTORIZACAO")).setInteger(codAutorizacao);
        q.paramByName(QStringLiteral("NOME_COMPUTADOR")).setString(Corta(RetornaNomeComputador(), 100));
        q.paramByName(QStringLiteral("OBSERVACAO")).setString(observacao);
        q.paramByName(QStringLiteral("DATA_CAD")).setDate(agora.date());
        q.paramByName(QStringLiteral("HORA")).setTime(agora.time());
        q.paramByName(QStringLiteral("APLICATIVO")).setString(Corta(PdvApplication::title(), 20));
        q.paramByName(QStringLiteral("VERSAO")).setString(Corta(c.sVersao, 20));
        q.paramByName(QStringLiteral("COD_USUARIO_LOGADO")).setInteger(c.iCodUsuario);
        q.paramByName(QStringLiteral("COD_USUARIO_AUTORIZOU")).setInteger(codUsuarioAutorizou);
        // From here on the codes are those the caller left in the context; the ones that do not
        // concern this release should be 0, so the context must be cleared between releases.
        q.paramByName(QStringLiteral("COD_CLIENTE")).setInteger(c.iLibCodCliente);
        q.paramByName(QStringLiteral("COD_FORNECEDOR")).setInteger(c.iLibCodFornecedor);
        q.paramByName(QStringLiteral("COD_RECEBER")).setInteger(c.iLibCodReceber);
        q.paramByName(QStringLiteral("COD_PAGAR")).setInteger(c.iLibCodPagar);
        q.paramByName(QStringLiteral("COD_ORCAMENTO")).setInteger(c.iLibCodOrcamento);
        q.paramByName(QStringLiteral("COD_VENDA")).setInteger(c.iLibCodVenda);
        q.paramByName(QStringLiteral("COD_NF")).setInteger(c.iLibCodNF);
        q.paramByName(QStringLiteral("COD_PRODUTO")).setInteger(c.iLibCodProduto);
        q.paramByName(QStringLiteral("COD_CREDDEB")).setInteger(c.iLibCodCredDeb);
        q.paramByName(QStringLiteral("COD_VENDEDOR")).setInteger(c.iLibCodVendedor);
        q.paramByName(QStringLiteral("COD_OS")).setInteger(c.iLibCodOS);
        q.open();
        // A procedure that returns no row gives 0, which callers cannot tell from a failure.
        const int codigo = q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("CODIGO")).asInteger();
        q.close();
        // The code is returned only after this commit, so a nonzero result means the row was
        // stored.
        tr.commit();
        return codigo;
    } catch (const std::exception &e) {
        try {
            if (tr.inTransaction())
                tr.rollback();
        } catch (...) {
        }
        // The release goes on; the missing audit row is noted for support.
        try {
            // Written directly to the error log, because GravaLogErro would also open the
            // attention window and interrupt the release. The inner try keeps a failing log from
            // reaching the caller.
            ExceptionGuard::errorLog().write(QStringLiteral("RegistraLiberacao"),
                                             QStringLiteral("Liberação %1 não registrada: %2")
                                                 .arg(codAutorizacao)
                                                 .arg(QString::fromLocal8Bit(e.what())),
                                             DataHoraAtualLogs());
        } catch (...) {
        }
        return 0;
    }
}
