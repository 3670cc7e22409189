#include "core/data/EnvioEmail.h"

#include "platform/ui/ChamadaServico.h"

EnvioEmail EnviaEmailEsperando(const pdv::net::SmtpSettings &smtp, const pdv::net::MailMessage &mensagem)
{
    EnvioEmail r;
    try {
        // A wait ended once the server had taken the message: it went.
        ExecutaSemTravar([&] { pdv::net::sendMail(smtp, mensagem); });
        r.enviado = true;
    } catch (const EsperaInterrompida &e) {
        r.interrompido = true;
        r.erro = QStringLiteral("A espera pelo servidor de e-mail foi interrompida: o e-mail pode não ter sido "
                                "enviado. Confira com o destinatário antes de enviar de novo.");
        // Stopped once the server had the whole message: say that it may have gone.
        if (e.Causa()) {
            try {
                std::rethrow_exception(e.Causa());
            } catch (const pdv::net::MailNotConfirmed &naoConfirmado) {
                r.erro = naoConfirmado.message();
            } catch (...) {
            }
        }
    } catch (const pdv::net::MailNotConfirmed &e) {
        r.interrompido = true;
        r.erro = e.message();
    } catch (const pdv::net::NetError &e) {
        r.erro = e.message();
    } catch (const std::exception &e) {
        r.erro = QString::fromUtf8(e.what());
    }
    return r;
}
