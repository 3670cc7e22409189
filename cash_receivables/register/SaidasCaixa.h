#pragma once
// What the register screens hand to the messaging area: the closing's
// WhatsApp and e-mail, and the output of the register-control report (the
// shared output dialog, or a PDF written without asking).

#include "platform/print/RenderedDocument.h"

#include <QString>

namespace caixa {

// WhatsApp through the program's client: token, sender name, comma list of
// numbers, text ("#####" line breaks), file to attach ("" for none). The
// service's answer text.
QString EnviaWhatsappCaixa(const QString &sToken, const QString &sNome, const QString &sNumeros,
                           const QString &sMensagem, const QString &sArquivo);

// E-mail sent through the company's account without user interaction; the
// company's signature is added. True when it went out.
struct EmailCaixa {
    QString para;
    QString assunto;
    QString corpo;   // HTML ("<br>" line breaks)
    QString anexo;   // full path, "" for none
};
bool EnviaEmailCaixa(const EmailCaixa &email);

// The output dialog for a report the user asked for (preview, print, PDF,
// e-mail at his choice).
void ExibeRelatorioCaixa(const pdv::print::RenderedDocument &documento, const QString &sNome);

// Writes the report as a PDF without asking, in the program folder's "Temp"
// folder under the output dialog's name rules. The full path; raises
// ErroImpressao when it cannot be written.
QString SalvaPdfCaixa(const pdv::print::RenderedDocument &documento, const QString &sNome);

} // namespace caixa
