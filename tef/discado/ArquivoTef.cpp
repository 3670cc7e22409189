/*
 * Turns the bytes of an exchange file into fields, receipt lines and a verdict, and builds the
 * bytes of requests and of the local receipt texts. Reading and writing share one fixed layout, so
 * the parser cuts each line by position instead of searching for separators. Callers must look at
 * the verdict first, because the output structure is filled even when the file turns out
 * incomplete or invalid.
 */
#include "tef/discado/ArquivoTef.h"

#include "platform/base/Currency.h"
#include "platform/base/Format.h"
#include "platform/base/Win1252.h"

namespace tef {

namespace {

// Tests positions de up to but not including ate; a line too short fails the test, so no length
// check is needed first.
bool Digitos(const QString &s, int de, int ate)
{
    for (int i = de; i < ate; ++i)
        if (i >= s.size() || !s.at(i).isDigit())
            return false;
    return true;
}

// "029-001 = "texto"": the text between the quotes; an unquoted value as it is.
QString SemAspas(const QString &valor)
{
    // A lone quote both starts and ends its text; the length test returns it unchanged.
    if (valor.size() >= 2 && valor.startsWith(QLatin1Char('"')) && valor.endsWith(QLatin1Char('"')))
        return valor.mid(1, valor.size() - 2);
    return valor;
}

} // namespace

LeituraTef LeArquivoTef(const QByteArray &bytes, ArquivoTef &arquivo)
{
    arquivo = ArquivoTef();
    QString texto = win1252::decode(bytes);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    bool fim = false;
    int restantes = 0; // receipt lines still counted by field 028
    QString ilegivel;
    for (int i = 0; i < linhas.size() && !fim; ++i) {
        const QString &linha = linhas.at(i);
        if (linha.isEmpty())
            continue;
        if (!Digitos(linha, 0, 3) || linha.size() < 7 || linha.at(3) != QLatin1Char('-') || !Digitos(linha, 4, 7)) {
            if (ilegivel.isEmpty())
                ilegivel = QStringLiteral("linha %1: %2").arg(i + 1).arg(linha.left(40));
            continue;
        }
        const int codigo = linha.left(3).toInt();
        const int indice = linha.mid(4, 3).toInt();
        // "029-001" takes seven characters and " = " three more, so the value starts at 10; a
        // shorter line gives an empty value.
        const QString valor = linha.mid(10);
        arquivo.linhas << linha;
        if (codigo == FIM) {
            fim = true;
            continue;
        }
        // After an unreadable line the scan goes on only to find the end line, which decides
        // between Invalida and Incompleta.
        if (!ilegivel.isEmpty())
            continue;
        // With "028-000 = 3" the next three non-empty lines are used up here, whatever their code,
        // unless the end line comes first.
        if (restantes > 0) {
            // Lines within the count: receipt lines, the others skipped.
            --restantes;
            if (codigo == LINHA_COMPROVANTE)
                arquivo.comprovante << SemAspas(valor);
            continue;
        }
        if (codigo == QTD_LINHAS) {
            // A count that is negative or not a number becomes 0, and the following lines are read
            // as ordinary fields.
            restantes = qMax(0, valor.trimmed().toInt());
        }
        if (indice == 0 && !arquivo.campos.contains(codigo))
            arquivo.campos.insert(codigo, valor);
    }
    if (!fim)
        return LeituraTef::Incompleta;
    if (!ilegivel.isEmpty()) {
        arquivo.erro = ilegivel;
        return LeituraTef::Invalida;
    }
    return LeituraTef::Completa;
}

MontaArquivoTef &MontaArquivoTef::campo(int codigo, const QString &valor, int indice)
{
    // campo(3, "4980") gives "003-000 = 4980". The value goes in last, so a percent sign in it is
    // not taken for a placeholder.
    m_linhas << QStringLiteral("%1-%2 = %3")
                    .arg(codigo, 3, 10, QLatin1Char('0'))
                    .arg(indice, 3, 10, QLatin1Char('0'))
                    .arg(valor);
    return *this;
}

QByteArray MontaArquivoTef::bytes() const
{
    QString texto;
    for (const QString &l : m_linhas)
        texto += l + QStringLiteral("\r\n");
    texto += QStringLiteral("999-999 = 0\r\n");
    return win1252::encode(texto);
}

QByteArray TextoComprovante(const QStringList &linhas)
{
    QString texto;
    for (const QString &l : linhas)
        texto += l + QStringLiteral("\r\n");
    texto += QStringLiteral("\r\n");
    return win1252::encode(texto);
}

QStringList LinhasComprovante(const QByteArray &texto)
{
    QString t = win1252::decode(texto);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList linhas = t.split(QLatin1Char('\n'));
    // The text after the last line end is not a line.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

QString ValorCentavosFormatado(const QString &centavos)
{
    bool ok = false;
    const qint64 c = centavos.trimmed().toLongLong(&ok);
    if (!ok)
        return centavos;
    return FormatFloat(QStringLiteral("#,##0.00"), Currency::fromScaled(c, 2));
}

} // namespace tef
