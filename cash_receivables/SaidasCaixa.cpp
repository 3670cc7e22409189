/*
 * Routes the register screens' WhatsApp, e-mail, report display and PDF through four process-wide
 * function slots. Each public call checks its slot at that moment: a filled one takes the whole
 * call, an empty one leaves it to the matching default in this namespace. A Define call overwrites
 * the slot, so the last one wins and passing an empty function brings the default back.
 */
#include "cash_receivables/SaidasCaixa.h"

#include "core/Impressora.h"
#include "core/Modulos.h"
#include "platform/paths/AppPaths.h"
#include "platform/print/Printers.h"
#include "reports_messaging/udmWhatsapp.h"

#include <QDir>
#include <QFileInfo>

namespace caixa {

namespace {

// The static is built on first use, so a Define call made during another file's static
// initialisation still finds a constructed slot.
EnvioWhatsappFn &FnWhatsapp()
{
    static EnvioWhatsappFn fn;
    return fn;
}
EnvioEmailFn &FnEmail()
{
    static EnvioEmailFn fn;
    return fn;
}
ExibeRelatorioFn &FnExibe()
{
    static ExibeRelatorioFn fn;
    return fn;
}
SalvaPdfFn &FnPdf()
{
    static SalvaPdfFn fn;
    return fn;
}

QString WhatsappPadrao(const QString &sToken, const QString &sNome, const QString &sNumeros, const QString &sMensagem,
                       const QString &sArquivo)
{
    // The cast gives null both when dmWhatsapp is null and when it is another type; either way the
    // call is only recorded and the answer is empty.
    if (auto *api = dynamic_cast<TdmWhatsappApi *>(dmWhatsapp))
        return api->Enviar(sToken, sNome, sNumeros, sMensagem, sArquivo, QDateTime(), false);
    ChamadasModulos().registra(QStringLiteral("Enviar"), {sToken, sNome, sNumeros, sMensagem, sArquivo});
    return QString();
}

bool EmailPadrao(const EmailCaixa &e)
{
    ChamadasModulos().registra(QStringLiteral("EnviarEmail"), {e.para, e.assunto, e.corpo, e.anexo});
    // False because nothing was sent.
    return false;
}

void ExibePadrao(const pdv::print::RenderedDocument &documento, const QString &sNome)
{
    SaidaImpressao saida;
    saida.visualizar = true;
    saida.titulo = sNome;
    EnviaDocumento(documento, saida);
}

QString PdfPadrao(const pdv::print::RenderedDocument &documento, const QString &sNome)
{
    QString caminho = sNome;
    // Only a bare name equals its own fileName(): "caixa" becomes Temp/CAIXA.PDF and "caixa.pdf"
    // gets no second extension. A name with a folder is used as given, and its folder is not
    // created here.
    if (QFileInfo(sNome).fileName() == sNome) {
        const QString pasta = AppPaths::programFolder() + QStringLiteral("/Temp");
        QDir().mkpath(pasta);
        QString nome = sNome.toUpper();
        if (!nome.endsWith(QLatin1String(".PDF")))
            nome += QStringLiteral(".PDF");
        caminho = pasta + QLatin1Char('/') + nome;
    }
    pdv::print::PdfOptions opcoes;
    opcoes.title = QFileInfo(caminho).completeBaseName();
    QString erro;
    // A failed export leaves by exception, so a returned path means the export reported success.
    if (!pdv::print::exportPdf(documento, caminho, opcoes, &erro))
        throw ErroImpressao(erro);
    return caminho;
}

} // namespace

void DefineEnvioWhatsappCaixa(EnvioWhatsappFn fn) { FnWhatsapp() = std::move(fn); }
void DefineEnvioEmailCaixa(EnvioEmailFn fn) { FnEmail() = std::move(fn); }
void DefineExibeRelatorioCaixa(ExibeRelatorioFn fn) { FnExibe() = std::move(fn); }
void DefineSalvaPdfCaixa(SalvaPdfFn fn) { FnPdf() = std::move(fn); }

QString EnviaWhatsappCaixa(const QString &sToken, const QString &sNome, const QString &sNumeros,
                           const QString &sMensagem, const QString &sArquivo)
{
    return FnWhatsapp() ? FnWhatsapp()(sToken, sNome, sNumeros, sMensagem, sArquivo)
                        : WhatsappPadrao(sToken, sNome, sNumeros, sMensagem, sArquivo);
}

bool EnviaEmailCaixa(const EmailCaixa &email) { return FnEmail() ? FnEmail()(email) : EmailPadrao(email); }

void ExibeRelatorioCaixa(const pdv::print::RenderedDocument &documento, const QString &sNome)
{
    if (FnExibe())
        FnExibe()(documento, sNome);
    else
        ExibePadrao(documento, sNome);
}

QString SalvaPdfCaixa(const pdv::print::RenderedDocument &documento, const QString &sNome)
{
    return FnPdf() ? FnPdf()(documento, sNome) : PdfPadrao(documento, sNome);
}

} // namespace caixa
