#include "core/routines/Mensagens.h"

#include "core/routines/Logs.h"
#include "core/routines/dmPopUp.h"
#include "core/routines/untFuncoes.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/PromptService.h"

#include <QApplication>
#include <QWidget>

namespace {

// DEBUG of derereririv.ini, read once per run. A missing or empty key is
// remembered too: the trace runs for every item of a sale, and reading the
// file again each time cost more than the rest of the item's tax look-up.
QString g_debug;
bool g_debugLido = false;

QString tituloAplicacao()
{
    return QApplication::applicationDisplayName();
}

} // namespace

namespace {

void CaixaSimples(const QString &sMensagem, bool informacao)
{
    PromptService &prompt = PromptService::current();
    prompt.beep();
    PromptRequest r;
    r.kind = PromptKind::Aviso;
    r.titulo = tituloAplicacao();
    r.texto = sMensagem;
    r.padrao = PromptButton::Ok;
    r.informacao = informacao;
    prompt.ask(r);
}

} // namespace

void MensagemAviso(const QString &sMensagem, const QString &, int)
{
    CaixaSimples(sMensagem, false);
}

void MensagemInformacao(const QString &sMensagem)
{
    CaixaSimples(sMensagem, true);
}

void MensagemAtencao(const QString &sMensagem, const QString &sMensagem2, bool bFechaAuto, int iFonte)
{
    // Every error the user is shown is in the error log too: support reads
    // there what the cashier saw.
    try {
        const QWidget *janela = QApplication::activeWindow();
        const QString tela = janela && !janela->windowTitle().isEmpty() ? janela->windowTitle()
                                                                         : QStringLiteral("Atenção");
        ExceptionGuard::errorLog().write(tela, sMensagem, DataHoraAtualLogs());
    } catch (...) {
        // A lost log line must never hide the message itself.
    }
    MostraAtencaoSemLog(sMensagem, sMensagem2, bFechaAuto, iFonte);
}

void MostraAtencaoSemLog(const QString &sMensagem, const QString &sMensagem2, bool bFechaAuto, int iFonte)
{
    try {
        PromptService &prompt = PromptService::current();
        prompt.beep();
        PromptRequest r;
        r.kind = PromptKind::Atencao;
        r.titulo = QStringLiteral("Atenção");
        r.texto = sMensagem;
        r.texto2 = sMensagem2.isEmpty() ? sMensagem : sMensagem2;
        r.fechaAuto = bFechaAuto;
        r.fonte = iFonte;
        r.padrao = PromptButton::Ok;
        prompt.ask(r);
        return;
    } catch (...) {
        // No attention window yet, or it failed: the plain box still tells
        // the user.
    }
    try {
        MensagemAviso(sMensagem);
    } catch (...) {
        // Never raise from the message routine itself.
    }
}

int Pergunta(const QString &sPergunta, const QString &sTitulo, bool bPadraoSim)
{
    PromptService &prompt = PromptService::current();
    prompt.beep();
    PromptRequest r;
    r.kind = PromptKind::Pergunta;
    r.titulo = sTitulo.isEmpty() ? tituloAplicacao() : sTitulo;
    r.texto = sPergunta;
    r.padrao = bPadraoSim ? PromptButton::Sim : PromptButton::Nao;
    const PromptAnswer a = prompt.ask(r);
    return a.botao == PromptButton::Sim ? IDYES : IDNO;
}

void MensagemDebug(const QString &sMensagem)
{
    if (!g_debugLido) {
        g_debug = LeValorIni(QStringLiteral("derereririv.ini"), QStringLiteral("ConfiguracaoLocal"),
                             QStringLiteral("DEBUG"))
                      .trimmed();
        g_debugLido = true;
    }
    if (g_debug == QLatin1String("S"))
        MensagemAtencao(sMensagem);
}

void ReiniciaMensagemDebug()
{
    g_debug.clear();
    g_debugLido = false;
}

void AdicionaMensagemSistema(const QString &sTitulo, const QString &sMensagem)
{
    // The module is created at start-up; a notice raised before that has
    // nowhere to go and nobody reads the list, so it is dropped.
    if (dmPopUp)
        dmPopUp->AdicionaMensagem(QStringLiteral("SISTEMA"), sTitulo, sMensagem);
}
