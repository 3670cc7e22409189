#pragma once
// What the register screens hand to other areas: the closing's WhatsApp
// and e-mail, and the output of the register-control report (the shared
// output dialog, or a PDF written without asking). Each goes through a
// replaceable function, so the screens do not depend on how those areas
// are built and tests can catch what would go out.
//
// Defaults: WhatsApp through the program's WhatsApp client (dmWhatsapp);
// the e-mail through the e-mail form once the messaging area registers one
// (DefineEnvioEmailCaixa), until then the call is only recorded with the
// modules' stand-ins (ChamadasModulos); the report dialog previews the pages
// with their print and PDF buttons; the PDF goes to the program folder's
// "Temp" folder.

#include "platform/print/RenderedDocument.h"

#include <QString>

#include <functional>

namespace caixa {

// WhatsApp: token, sender name, comma list of numbers, text ("#####" line
// breaks), file to attach ("" for none). The service's answer text.
using EnvioWhatsappFn = std::function<QString(const QString &sToken, const QString &sNome, const QString &sNumeros,
                                              const QString &sMensagem, const QString &sArquivo)>;
void DefineEnvioWhatsappCaixa(EnvioWhatsappFn fn);
QString EnviaWhatsappCaixa(const QString &sToken, const QString &sNome, const QString &sNumeros,
                           const QString &sMensagem, const QString &sArquivo);

// E-mail sent without user interaction: the company's signature is added
// by the sender. True when it went out.
struct EmailCaixa {
    QString para;
    QString assunto;
    QString corpo;   // HTML ("<br>" line breaks)
    QString anexo;   // full path, "" for none
};
using EnvioEmailFn = std::function<bool(const EmailCaixa &email)>;
void DefineEnvioEmailCaixa(EnvioEmailFn fn);
bool EnviaEmailCaixa(const EmailCaixa &email);

// The output dialog for a report the user asked for (preview, print, PDF,
// e-mail at his choice).
using ExibeRelatorioFn = std::function<void(const pdv::print::RenderedDocument &documento, const QString &sNome)>;
void DefineExibeRelatorioCaixa(ExibeRelatorioFn fn);
void ExibeRelatorioCaixa(const pdv::print::RenderedDocument &documento, const QString &sNome);

// Writes the report as a PDF without asking: a bare name lands in the
// program folder's "Temp" folder (created when missing), upper-cased with
// ".PDF" appended. The full path; raises ErroImpressao when it cannot be
// written.
using SalvaPdfFn = std::function<QString(const pdv::print::RenderedDocument &documento, const QString &sNome)>;
void DefineSalvaPdfCaixa(SalvaPdfFn fn);
QString SalvaPdfCaixa(const pdv::print::RenderedDocument &documento, const QString &sNome);

} // namespace caixa
