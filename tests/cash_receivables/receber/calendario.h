#pragma once
// An independent calendar for due dates on a customer's fixed day: walks
// the days after the sale one by one and takes each day that is the
// customer's day of its month (that day, or the month's last day where the
// month is shorter). Nothing of the program's own date rules is used.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

inline QList<QDate> VencimentosPeloCalendario(const QDate &venda, int dia, int n)
{
    QList<QDate> r;
    for (QDate d = venda.addDays(1); r.size() < n; d = d.addDays(1))
        if (d.day() == std::min(dia, d.daysInMonth()))
            r << d;
    return r;
}

inline QString DatasISO(const QList<QDate> &datas)
{
    QStringList r;
    for (const QDate &d : datas)
        r << d.toString(Qt::ISODate);
    return r.join(QLatin1Char(' '));
}
