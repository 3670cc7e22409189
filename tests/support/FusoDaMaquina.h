#pragma once
// The machine's clock zone for the length of a test: TZ set (and the C
// library told) on construction, put back as it was on destruction. Fiscal
// instants must not move with it.

#include <QByteArray>
#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <ctime>

class FusoDaMaquina {
public:
    explicit FusoDaMaquina(const char *tz) : m_tinha(qEnvironmentVariableIsSet("TZ")), m_antes(qgetenv("TZ"))
    {
        qputenv("TZ", tz);
        tzset();
    }
    ~FusoDaMaquina()
    {
        if (m_tinha)
            qputenv("TZ", m_antes);
        else
            qunsetenv("TZ");
        tzset();
    }
    FusoDaMaquina(const FusoDaMaquina &) = delete;
    FusoDaMaquina &operator=(const FusoDaMaquina &) = delete;

private:
    bool m_tinha;
    QByteArray m_antes;
};

// The text of the first element `nome` of an XML text ("" when none).
inline QString TextoDoElemento(const QString &xml, const QString &nome)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    return re.match(xml).captured(1);
}

// "2026-03-10T14:21:14-03:00" as the instant it names; invalid without an
// offset.
inline QDateTime InstanteComFuso(const QString &texto)
{
    static const QRegularExpression forma(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d$"));
    return forma.match(texto).hasMatch() ? QDateTime::fromString(texto, Qt::ISODate) : QDateTime();
}

// The text is a date-time written with the offset `fuso` that names a real
// instant between `antes` and `depois` (a second each side for the clock's
// rounding).
inline ::testing::AssertionResult InstanteRealNoFuso(const QString &texto, const QString &fuso, const QDateTime &antes,
                                                     const QDateTime &depois)
{
    const QDateTime instante = InstanteComFuso(texto);
    if (!instante.isValid() || !texto.endsWith(fuso))
        return ::testing::AssertionFailure() << "\"" << texto.toStdString() << "\" não é uma data-hora com o fuso "
                                             << fuso.toStdString();
    if (instante < antes.addSecs(-1) || instante > depois.addSecs(1))
        return ::testing::AssertionFailure() << "\"" << texto.toStdString() << "\" (UTC "
                                             << instante.toUTC().toString(Qt::ISODate).toStdString()
                                             << ") fora do intervalo real " << antes.toString(Qt::ISODate).toStdString()
                                             << " a " << depois.toString(Qt::ISODate).toStdString();
    return ::testing::AssertionSuccess();
}
