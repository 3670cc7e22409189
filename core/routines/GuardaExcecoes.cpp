#include "core/GuardaExcecoes.h"

#include "core/Mensagens.h"
#include "platform/ui/ExceptionGuard.h"

void InstalaGuardaExcecoes()
{
    ExceptionGuard::setMessageHook([](const QString &message) { MensagemAtencao(message); });
}
