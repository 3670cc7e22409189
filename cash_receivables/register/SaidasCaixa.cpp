/*
 * Passes the register's messages and reports on to the messaging client, the e-mail form and the
 * shared output dialog, filling in the arguments the register screens do not choose. The two
 * report functions make the same call and differ in one flag, which decides between showing the
 * dialog and writing the PDF without asking.
 */
#include "cash_receivables/register/SaidasCaixa.h"

#include "core/data/Modulos.h"
#include "reports_messaging/UEnviarRelatorioReport.h"
#include "reports_messaging/UFrmSendEmail.h"

#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace caixa {

QString EnviaWhatsappCaixa(const QString &sToken, const QString &sNome, const QString &sNumeros,
                           const QString &sMensagem, const QString &sArquivo)
{
    if (!dmWhatsapp)
        return QString();
    return dmWhatsapp->Enviar(sToken, sNome, sNumeros, sMensagem, sArquivo, QDateTime(), false);
}

bool EnviaEmailCaixa(const EmailCaixa &email)
{
    // Tag 1: the form sends without showing itself or any message.
    TFrmSendEmail form;
    form.Tag = 1;
    form.edtPara->setText(email.para.trimmed());
    form.edtAssunto->setText(email.assunto);
    // setPlainText replaces the whole body, so it must come before AssinaturaEmail; in the other
    // order it would wipe any signature already placed in the memo.
    form.MemoMensagem->setPlainText(email.corpo);
    if (!email.anexo.isEmpty())
        form.IncluirArquivo(email.anexo);
    form.AssinaturaEmail();
    form.CarregaConfiguracoes();
    return form.EnviarEmail();
}

void ExibeRelatorioCaixa(const pdv::print::RenderedDocument &documento, const QString &sNome)
{
    bool enviou = false;
    QString nome = sNome;
    ExibeRelatorioReport(documento, sNome, enviou, nome, QString(), QString(), false, false, false, 1);
}

QString SalvaPdfCaixa(const pdv::print::RenderedDocument &documento, const QString &sNome)
{
    bool enviou = false;
    QString nome = sNome;
    ExibeRelatorioReport(documento, sNome, enviou, nome, QString(), QString(), false, true, false, 1);
    return nome;
}

} // namespace caixa
