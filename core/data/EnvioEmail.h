#pragma once
// An e-mail someone waits for (the attention window's "E-mail", the e-mail
// form's Enviar): sent off the screen's thread through the one wait for
// outside calls (ChamadaServico), the screen painted, Esc or the close box
// ending the wait. The screen that waits shows it (EsperaDoEmail, in the
// status window).

#include "platform/net/Smtp.h"

#include <QString>

// What became of it.
struct EnvioEmail {
    bool enviado = false;
    // The server did not answer for it (the cashier ended the wait, or the
    // server read the whole message and never confirmed it): it may have gone.
    bool interrompido = false;
    // Why it did not go, or that it may not have, in words for the user.
    QString erro;
};

EnvioEmail EnviaEmailEsperando(const pdv::net::SmtpSettings &smtp, const pdv::net::MailMessage &mensagem);
