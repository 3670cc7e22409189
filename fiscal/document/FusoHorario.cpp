/*
 * Converts UTC offsets between text and seconds, and uses them to read a real instant on the clock
 * of that offset. FormatarFuso and FusoEmSegundos are the two directions, while FusoDaLoja gives
 * nothing for a bad text, so it can be told from a zero offset. DefinirDataHoraFiscal joins them,
 * storing the value and its offset together.
 */
#include "fiscal/document/FusoHorario.h"

#include <QRegularExpression>

#include <cstdlib>

QString FormatarFuso(int segundos)
{
    // The sign is written apart, so the minutes come from the absolute value: -10800 gives 180,
    // then "-03:00".
    const int minutos = std::abs(segundos) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(segundos < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutos / 60, 2, 10, QLatin1Char('0'))
        .arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

int FusoEmSegundos(const QString &fuso)
{
    if (fuso.size() != 6 || fuso[3] != QLatin1Char(':') || (fuso[0] != QLatin1Char('+') && fuso[0] != QLatin1Char('-')))
        return 0;
    bool okH = false, okM = false;
    const int h = fuso.mid(1, 2).toInt(&okH);
    const int m = fuso.mid(4, 2).toInt(&okM);
    if (!okH || !okM)
        return 0;
    const int s = (h * 60 + m) * 60;
    return fuso[0] == QLatin1Char('-') ? -s : s;
}

std::optional<int> FusoDaLoja(const QString &texto)
{
    static const QRegularExpression re(QStringLiteral("^([+-])(\\d{1,2}):?(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(texto.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int horas = m.captured(2).toInt();
    const bool menos = m.captured(1) == QLatin1String("-");
    // The range is not symmetric: "+12:00" gives 43200, "-11:00" gives -39600, and "-12:00" gives
    // nothing.
    if (m.captured(3) != QLatin1String("00") || (menos && horas > 11) || (!menos && horas > 12))
        return std::nullopt;
    return (menos ? -horas : horas) * 3600;
}

QDateTime RelogioNoFuso(const QDateTime &instante, const QString &fuso)
{
    const QDateTime utc = (instante.isValid() ? instante : QDateTime::currentDateTimeUtc()).toUTC();
    const QDateTime relogio = utc.addSecs(FusoEmSegundos(fuso.trimmed()));
    return QDateTime(relogio.date(), relogio.time());
}

void DefinirDataHoraFiscal(TDateTime &campo, TFusoLido &fusoDoCampo, const QString &fuso, const QDateTime &instante)
{
    // Whole seconds: the layout writes none below, and the kept offset
    // must meet the very value the writer finds.
    QDateTime relogio = RelogioNoFuso(instante, fuso);
    relogio.setTime(QTime(relogio.time().hour(), relogio.time().minute(), relogio.time().second()));
    campo = ToTDateTime(relogio);
    // TFusoLido::Para compares for equality, so the offset is kept with the value just stored,
    // after the cut to whole seconds.
    fusoDoCampo.Guardar(campo, FormatarFuso(FusoEmSegundos(fuso.trimmed())));
}
