/*
 * Moves a webhook registration, and the period and paging of a webhook query, between their fields
 * and JSON. Writer and reader of each class use the same keys, so a key changed in one must change
 * in the other. An unset date is an invalid QDateTime, which Clear restores and IsEmpty tests.
 */
#include "pix/VUZoPIXSchemasWebhook.h"

using namespace pixjson;

void TVUZoPIXWebhook::AssignSchema(const TVUZoPIXSchema &s)
{
    // A source of another class leaves this object unchanged.
    if (auto p = dynamic_cast<const TVUZoPIXWebhook *>(&s))
        *this = *p;
}

void TVUZoPIXWebhook::Clear()
{
    fwebhookUrl.clear();
    fchave.clear();
    fcriacao = QDateTime();
}

void TVUZoPIXWebhook::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "webhookUrl", fwebhookUrl, false);
    addString(j, "chave", fchave, false);
    addString(j, "criacao", PixDataHoraSemFuso(fcriacao), false);
}

void TVUZoPIXWebhook::DoReadFromJSon(const TVUZoJSON &j)
{
    fwebhookUrl = getString(j, "webhookUrl");
    fchave = getString(j, "chave");
    fcriacao = PixLerDataHoraSemFuso(getString(j, "criacao"));
}

void TVUZoPIXWebhookParametros::Clear()
{
    finicio = ffim = QDateTime();
    fpaginacao.Clear();
}

void TVUZoPIXWebhookParametros::DoWriteToJSon(TVUZoJSON &j) const
{
    addString(j, "inicio", PixDataHoraSemFusoOuZero(finicio), true);
    addString(j, "fim", PixDataHoraSemFusoOuZero(ffim), true);
    fpaginacao.Escrever(j);
}

void TVUZoPIXWebhookParametros::DoReadFromJSon(const TVUZoJSON &j)
{
    finicio = PixLerDataHoraSemFuso(getString(j, "inicio"));
    ffim = PixLerDataHoraSemFuso(getString(j, "fim"));
    fpaginacao.Ler(j);
}
