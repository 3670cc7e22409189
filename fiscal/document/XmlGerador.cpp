/*
 * Builds XML as plain text and collects alert lines beside it. A field value is trimmed, checked
 * for presence and size, reported through the alert format if a check fails, and then escaped and
 * appended. An alert never stops the output, so the caller has to look at the list. Buffer and
 * list only grow here and keep their content from call to call.
 */
#include "fiscal/document/XmlGerador.h"

#include "platform/xml/XmlDom.h"

QString EscaparTextoXml(const QString &texto)
{
    QString out = xml::sanitizeXmlText(texto);
    // The ampersand goes first: done later, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

QString FormatarAlerta(const QString &formato, const QString &ID, const QString &TAG,
                       const QString &descricao, const QString &alerta)
{
    QString linha = formato;
    linha.replace(QLatin1String("%TAG%"), TAG);
    linha.replace(QLatin1String("%ID%"), ID);
    linha.replace(QLatin1String("%MSG%"), alerta);
    linha.replace(QLatin1String("%DESCRICAO%"), descricao.trimmed());
    return linha;
}

void TGerador::wAlerta(const QString &ID, const QString &TAG, const QString &descricao,
                       const QString &alerta)
{
    if (!alerta.trimmed().isEmpty())
        ListaDeAlertas << FormatarAlerta(FormatoAlerta, ID, TAG, descricao, alerta);
}

void TGerador::wCampoStr(const QString &ID, const QString &TAG, int minimo, int maximo,
                         int ocorrencias, const QString &valor, const QString &descricao)
{
    if (ocorrencias < 0)
        return;
    const QString conteudo = valor.trimmed();
    const bool vazio = conteudo.isEmpty();
    QString alerta;
    if (ocorrencias == 1 && vazio && minimo > 0)
        alerta = QStringLiteral("Nenhum valor informado");
    if (conteudo.size() < minimo && alerta.isEmpty() && conteudo.size() > 1)
        alerta = QStringLiteral("Tamanho menor que o mínimo permitido");
    if (maximo >= 0 && conteudo.size() > maximo)
        alerta = QStringLiteral("Tamanho maior que o máximo permitido");
    // The message quotes the value as it was passed, with its outer blanks, though the sizes were
    // measured on the trimmed text.
    if (!alerta.isEmpty() && !alerta.contains(QLatin1String("Nenhum valor informado")) && !vazio)
        alerta += QStringLiteral(" [") + valor + QLatin1Char(']');
    wAlerta(ID, TAG, descricao, alerta);
    // A mandatory field is written even when empty, as <TAG></TAG>; an optional one is left out.
    if (ocorrencias == 1 || !vazio)
        ArquivoFormatoXML += QLatin1Char('<') + TAG + QLatin1Char('>') + EscaparTextoXml(conteudo)
            + QStringLiteral("</") + TAG + QLatin1Char('>');
}
