/*
 * Routes messages of the exception guard to the shared attention window.
 */
#include "core/routines/GuardaExcecoes.h"

#include "core/routines/Mensagens.h"
#include "platform/ui/ExceptionGuard.h"

void InstalaGuardaExcecoes()
{
    ExceptionGuard::setMessageHook([](const QString &message) { MensagemAtencao(message); });
}
