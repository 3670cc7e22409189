/*
 * Hooks the SMS module and the e-mail form into the program, building the form from each request's
 * tag and fields.
 */
#include "reports_messaging/Mensageria.h"

#include "core/routines/Telas.h"
#include "reports_messaging/UFrmSendEmail.h"
#include "reports_messaging/udmSms.h"

void InstalaMensageria()
{
    InstalaSms();
    RegistraTela(Telas::SendEmail, [](QWidget *pai, const PedidoTela &pedido) {
        return CriaFrmSendEmail(pai, pedido.tag, pedido.campos);
    });
}
