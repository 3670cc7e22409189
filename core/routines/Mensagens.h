#pragma once
// Shared message routines: attention window, warning box, Yes/No question,
// debug trace and the queued pop-up notice. Everything goes through the
// prompt service (platform/ui/PromptService.h) so tests can answer them.

#include <QString>

// Windows button codes kept by the callers.
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// A line in the error log, a beep, then the attention window (modal). Falls
// back to MensagemAviso when the window is not available or fails. Never
// throws.
void MensagemAtencao(const QString &sMensagem, const QString &sMensagem2 = QString(),
                     bool bFechaAuto = false, int iFonte = 10);
// MensagemAtencao without its line in the error log, for a caller that
// wrote its own (GravaLogErro).
void MostraAtencaoSemLog(const QString &sMensagem, const QString &sMensagem2 = QString(),
                         bool bFechaAuto = false, int iFonte = 10);

// Beep, then a modal warning box with the application title; only the first
// text is shown (the other two arguments are ignored).
void MensagemAviso(const QString &sMensagem, const QString &sMensagem2 = QString(), int iIgnorado = 0);

// A success told in the same box with the information icon.
void MensagemInformacao(const QString &sMensagem);

// Beep, then a Yes/No box. Empty title -> application title. "Não" is the
// default button unless bPadraoSim. Returns 6 (Sim) or 7 (Não).
int Pergunta(const QString &sPergunta, const QString &sTitulo = QString(), bool bPadraoSim = false);

// Shows the text through MensagemAtencao only when derereririv.ini
// [ConfiguracaoLocal] DEBUG is "S".
void MensagemDebug(const QString &sMensagem);

// Queues a pop-up notice with module "SISTEMA"; returns at once.
void AdicionaMensagemSistema(const QString &sTitulo, const QString &sMensagem);

// Forget the remembered DEBUG value (start of a new run; used by tests).
void ReiniciaMensagemDebug();
