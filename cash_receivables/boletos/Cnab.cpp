/*
 * Builds one fixed-width record in memory and hands it over only once each column has been filled.
 * The field methods bring a value to the exact width and pass it to coloca, which checks the
 * range, marks the columns and writes the text; texto comes last and looks for gaps. Data that
 * does not fit throws ErroBoleto, a wrong layout std::logic_error.
 */
#include "cash_receivables/boletos/Cnab.h"

#include "cash_receivables/boletos/CodigoBarras.h"

#include <stdexcept>

namespace boletos {

QString TextoCnab(const QString &texto)
{
    // Decomposing splits an accented letter into the letter and its mark, and the loop drops the
    // mark: São becomes SAO.
    const QString decomposto = texto.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(decomposto.size());
    for (QChar c : decomposto) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const char16_t u = c.unicode();
        r += (u >= 0x20 && u < 0x7F) ? c.toUpper() : QLatin1Char(' ');
    }
    return r;
}

RegistroCnab::RegistroCnab(int tamanho) : m_linha(tamanho, QLatin1Char(' ')), m_preenchido(tamanho, false) {}

void RegistroCnab::coloca(int inicio, int fim, const QString &conteudo)
{
    // The content must match the width exactly; otherwise replace would change the line's length
    // and move the later columns.
    if (inicio < 1 || fim > m_linha.size() || fim < inicio || conteudo.size() != fim - inicio + 1)
        throw std::logic_error(QStringLiteral("campo %1-%2 fora do registro").arg(inicio).arg(fim).toStdString());
    for (int i = inicio - 1; i < fim; ++i) {
        if (m_preenchido[i])
            throw std::logic_error(QStringLiteral("coluna %1 preenchida duas vezes").arg(i + 1).toStdString());
        m_preenchido[i] = true;
    }
    m_linha.replace(inicio - 1, conteudo.size(), conteudo);
}

RegistroCnab &RegistroCnab::alfa(int inicio, int fim, const QString &texto)
{
    const int largura = fim - inicio + 1;
    // Converted before the cut, so that accent marks take up no columns.
    coloca(inicio, fim, TextoCnab(texto).left(largura).leftJustified(largura, QLatin1Char(' ')));
    return *this;
}

RegistroCnab &RegistroCnab::num(int inicio, int fim, const QString &digitos, const QString &campo)
{
    coloca(inicio, fim, Zeros(digitos, fim - inicio + 1, campo));
    return *this;
}

RegistroCnab &RegistroCnab::num(int inicio, int fim, qint64 numero, const QString &campo)
{
    coloca(inicio, fim, Zeros(numero, fim - inicio + 1, campo));
    return *this;
}

RegistroCnab &RegistroCnab::valor(int inicio, int fim, Currency v, const QString &campo, int decimais)
{
    if (v.isNegative())
        throw ErroBoleto(QStringLiteral("%1 negativo").arg(campo));
    return num(inicio, fim, v.toScaled(decimais), campo);
}

RegistroCnab &RegistroCnab::data(int inicio, int fim, const QDate &d, const QString &formato)
{
    const int largura = fim - inicio + 1;
    // An empty number becomes all zeros and is never too wide, so the blank field name cannot
    // reach a message.
    if (!d.isValid())
        return num(inicio, fim, QString(), QString());
    const QString f = !formato.isEmpty() ? formato : largura == 6 ? QStringLiteral("ddMMyy") : QStringLiteral("ddMMyyyy");
    coloca(inicio, fim, d.toString(f));
    return *this;
}

QString RegistroCnab::texto() const
{
    // The flags are needed because a column left out looks the same in the line as one filled by
    // brancos.
    for (int i = 0; i < m_preenchido.size(); ++i)
        if (!m_preenchido[i])
            throw std::logic_error(QStringLiteral("coluna %1 do registro sem campo").arg(i + 1).toStdString());
    return m_linha;
}

} // namespace boletos
