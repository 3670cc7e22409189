#pragma once
// Text logs on the station's disk and audit rows in the database. None of
// them stops the caller's work when the trace cannot be written.

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>

namespace pdv::db {
class Database;
}

// Appends one line (CRLF, Windows-1252) to a file; with bSobrescrever the
// file is replaced. Folders are created; Windows paths are mapped; a failure
// loses the line quietly, except that a folder that cannot be written is
// told once (AvisaPastaLogSemGravacao).
void GravaLinhaArquivo(const QString &arquivo, const QString &linha, bool bSobrescrever = false);

// Tells the user, once per run, that the logs cannot be written to `pasta`
// (the log lines themselves are lost quietly).
void AvisaPastaLogSemGravacao(const QString &pasta);
// Start of a run (tests): the notice may come again.
void ReiniciaAvisoPastaLog();

// Daily error log (c:\temp\Log\LogErro_<stamp>.txt), then the attention
// window with the same texts.
void GravaLogErro(const QString &tela, const QString &sMensagem, const QString &sMensagem2 = QString(),
                  bool bFechaAuto = false, int iFonte = 10);

// Operation log of the run: "PAF" + ddmmyyyy of the login + ".TXT".
QString NomeArquivoLogOperacao(const QDate &dataLogin);
// Fixed at login for the rest of the run (a run past midnight keeps it).
extern QString sArquivoLogOperacao;
// Where the operation log is written: a bare name (the usual case) lives in
// the program folder, whatever the current folder of the process is.
QString CaminhoArquivoLogOperacao();
// "ddmmyyyyhhnn" + seven blanks + the event, into sArquivoLogOperacao.
void GravaLogOperacao(const QString &evento);

// What the audit rows record about the session. Filled by the login and the
// central data module; the databases are the register's and the shop
// server's connections (one database when OFFLINE). The rows name the
// station by RetornaNomeComputador, read at each row like every other
// record of the station, and the program by the application title.
struct ContextoAuditoria {
    pdv::db::Database *bancoCaixa = nullptr;
    pdv::db::Database *bancoServidor = nullptr;
    int iCodUsuario = 0;
    int iCodCaixa = 0;
    int iCodEmpresa = 0;
    QString sVersao;
    // Record concerned by a release (iLibCod... of the special password window).
    int iLibCodCliente = 0, iLibCodFornecedor = 0, iLibCodReceber = 0, iLibCodPagar = 0,
        iLibCodOrcamento = 0, iLibCodVenda = 0, iLibCodNF = 0, iLibCodProduto = 0,
        iLibCodCredDeb = 0, iLibCodVendedor = 0, iLibCodOS = 0;
    int iLibUsuarioAutorizou = 0;
};
ContextoAuditoria &Auditoria();

// The program's date and time (dDataHoraAtual); tests may fix it.
QDateTime DataHoraAtualLogs();
void DefineRelogioLogs(std::function<QDateTime()> relogio);

// USUARIO_LOG row ("Entrou"/"Saiu", screen); user 0 = the logged-in user.
// Silent on failure.
void RegistraLogUsuario(const QString &evento, const QString &tela, int codUsuario = 0);

// ORCAMENTO_REG_ENTREGA row with the next ORDEM of the budget. On failure
// shows "Erro ao Registrar Log do Orçamento".
void RegistraLogOrcamento(int codOrcamento, int codImpressao, int codAcao, const QString &motivo);

// SP_INSERT_LIBERACAO in the server database; the new CODIGO, 0 on failure
// (the failure goes to the error log file without a message).
int RegistraLiberacao(int codAutorizacao, const QString &observacao, int codUsuarioAutorizou);
