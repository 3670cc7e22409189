/*
 * Checks date helpers that turn Qt dates and times into day numbers, doubles counted from
 * 30/12/1899, and back, and that step, compare, format and read dates in Brazilian style. DT
 * builds many of the inputs and expected values. Strict readers raise EConvertError on bad text,
 * while the Def forms hand back the caller's default; day numbers out of range give invalid Qt
 * values.
 */
#include "platform/base/DateUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Parts left out are zero, so DT(2026, 12, 12) is local midnight; n is the minute, as in the
// format masks.
QDateTime DT(int y, int m, int d, int h = 0, int n = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

TEST(DateUtils, DayNumbersBothWays)
{
    struct Case {
        QDateTime value;
        double day;
    };
    // The fraction is the time of day and runs forward even below zero: -1.25 is day -1, 29/12,
    // plus a quarter day, 06:00. Quarter and half days are exact in binary, so the loop can
    // compare with plain equality.
    const Case cases[] = {
        {DT(1899, 12, 30), 0},
        {DT(1899, 12, 31), 1},
        {DT(1900, 1, 1, 12), 2.5},
        {DT(1899, 12, 29, 6), -1.25},     // Delphi: whole part back, fraction forward
        {DT(1899, 12, 28, 18), -2.75},
        {DT(2000, 1, 1), 36526},
        {DT(2026, 12, 12, 18), 46368.75},
        {DT(2024, 2, 29), 45351},
        {DT(1, 1, 1), -693593},
        {DT(9999, 12, 31), 2958465},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ToTDateTime(c.value), c.day) << c.value.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(ToQDateTime(c.day), c.value) << c.day;
        // trunc matches that split: -1.25 gives -1, the right date, where floor would give the day
        // before.
        EXPECT_EQ(ToTDateTime(c.value.date()), std::trunc(c.day));
        EXPECT_EQ(ToQDate(c.day), c.value.date()) << c.day;
    }
}

TEST(DateUtils, DayNumbersKeepMillisecondsAndRoundToThem)
{
    // 123 ms is no exact binary fraction of a day, so the way back has to round to the nearest
    // millisecond; cutting off could lose one.
    const QDateTime t = DT(2026, 12, 12, 4, 26, 0, 123);
    EXPECT_EQ(ToQDateTime(ToTDateTime(t)), t);
    const QDateTime before = DT(1850, 6, 1, 23, 59, 59, 999);
    EXPECT_EQ(ToQDateTime(ToTDateTime(before)), before);
    // A hair below midnight is midnight of the next day, either side of zero.
    EXPECT_EQ(ToQDateTime(0.99999999999), DT(1899, 12, 31));
    // The number is rounded as a whole before it is split, so -1.99999999999 becomes -2, which is
    // 28/12. Splitting first would give 29/12 plus nearly a full day.
    EXPECT_EQ(ToQDateTime(-1.99999999999), DT(1899, 12, 28));
    EXPECT_EQ(ToQDateTime(46368.5 + 0.4 / 86400000), DT(2026, 12, 12, 12));
}

TEST(DateUtils, OutOfRangeAndInvalid)
{
    // 2958466 and -693594 are one day past 31/12/9999 and one day before 01/01/0001. Both < and >
    // are false for NaN, so a range check has to be written to catch it.
    for (double v : {std::nan(""), double(INFINITY), 2958466.0, -693594.0, 1e300}) {
        EXPECT_FALSE(ToQDateTime(v).isValid()) << v;
        EXPECT_FALSE(ToQDate(v).isValid()) << v;
    }
    // An invalid date becomes 0, the same number as 30/12/1899, so the two cannot be told apart
    // afterwards.
    EXPECT_EQ(ToTDateTime(QDateTime()), 0);
    EXPECT_EQ(ToTDateTime(QDate()), 0);
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", QDateTime()), "30/12/1899 00:00");
}

TEST(DateUtils, DayOfWeekStartsOnSunday)
{
    // Qt itself numbers Monday 1 to Sunday 7, so the values here are shifted by one and Sunday
    // wraps to 1.
    EXPECT_EQ(DayOfWeek(QDate(2026, 12, 13)), 1); // Sunday
    EXPECT_EQ(DayOfWeek(QDate(2026, 12, 14)), 2);
    EXPECT_EQ(DayOfWeek(QDate(2026, 12, 12)), 7); // Saturday
}

TEST(DateUtils, Increments)
{
    EXPECT_EQ(IncDay(QDate(2026, 12, 31)), QDate(2027, 1, 1));
    EXPECT_EQ(IncDay(QDate(2026, 3, 1), -1), QDate(2026, 2, 28));
    EXPECT_EQ(IncDay(DT(2026, 12, 31, 10, 30), 2), DT(2027, 1, 2, 10, 30));
    EXPECT_EQ(IncDay(TDateTime(1.5), 2), 3.5);
    // A day missing from the target month becomes that month's last day, so adding a month and
    // taking it off again need not return to the start: 31/01 goes to 28/02, then to 28/01.
    EXPECT_EQ(IncMonth(QDate(2026, 1, 31)), QDate(2026, 2, 28));
    EXPECT_EQ(IncMonth(QDate(2024, 1, 31)), QDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(QDate(2026, 11, 15), 3), QDate(2027, 2, 15));
    EXPECT_EQ(IncMonth(DT(2026, 3, 31, 8), -1), DT(2026, 2, 28, 8));
    EXPECT_EQ(IncHour(DT(2026, 12, 31, 23), 2), DT(2027, 1, 1, 1));
    EXPECT_EQ(IncMinute(DT(2026, 12, 12, 23, 59), 1), DT(2026, 12, 13));
    EXPECT_EQ(IncSecond(DT(2026, 12, 12), -1), DT(2026, 12, 11, 23, 59, 59));
}

TEST(DateUtils, BetweenCountsWholeUnits)
{
    EXPECT_EQ(DaysBetween(QDate(2026, 1, 1), QDate(2026, 3, 1)), 59);
    EXPECT_EQ(DaysBetween(QDate(2026, 3, 1), QDate(2026, 1, 1)), 59);
    // Elapsed time counts, not midnights crossed: two hours across midnight are 0 days.
    EXPECT_EQ(DaysBetween(DT(2026, 1, 1, 23), DT(2026, 1, 2, 1)), 0);
    EXPECT_EQ(DaysBetween(DT(2026, 1, 1, 10), DT(2026, 1, 3, 9, 59, 59)), 1);
    EXPECT_EQ(DaysBetween(DT(2026, 1, 3, 10), DT(2026, 1, 1, 10)), 2);
    EXPECT_EQ(DaysBetween(TDateTime(1.0), TDateTime(2.0)), 1);
    EXPECT_EQ(DaysBetween(TDateTime(1.0), TDateTime(1.9999)), 0);
    // Subtracting the numbers would give 1.5, because the fraction of a negative number runs
    // forward; the real gap is exactly one day.
    EXPECT_EQ(DaysBetween(TDateTime(-1.25), TDateTime(0.25)), 1); // 29/12 06:00 to 30/12 06:00
    EXPECT_EQ(HoursBetween(DT(2026, 1, 1, 10, 30), DT(2026, 1, 1, 12, 29)), 1);
    EXPECT_EQ(MinutesBetween(DT(2026, 1, 1, 23, 59, 30), DT(2026, 1, 2, 0, 1, 29)), 1);
    EXPECT_EQ(SecondsBetween(DT(2026, 1, 1, 0, 0, 1, 999), DT(2026, 1, 1)), 1);
}

TEST(DateUtils, StartAndEndOfTheDay)
{
    EXPECT_EQ(StartOfTheDay(DT(2026, 12, 12, 15, 3, 4, 5)), DT(2026, 12, 12));
    // The end is the day's last millisecond, not the next midnight, so it keeps the same date.
    EXPECT_EQ(EndOfTheDay(DT(2026, 12, 12, 15)), DT(2026, 12, 12, 23, 59, 59, 999));
    EXPECT_EQ(StartOfTheDay(QDate(2026, 2, 28)), DT(2026, 2, 28));
    EXPECT_EQ(EndOfTheDay(QDate(2026, 2, 28)), DT(2026, 2, 28, 23, 59, 59, 999));
}

TEST(DateUtils, FormatDateTimeMasks)
{
    // Day and month are both 12 here, so their order is settled by the 5/3 case below the table.
    const QDateTime t = DT(2026, 12, 12, 4, 26, 7, 45); // a Saturday
    struct Case {
        const char *mask;
        const char *expected;
    };
    // The length of a letter run picks the form, case does not matter, and quoted text is copied.
    // An m is the minute when the last field before it was an hour, even across a colon.
    const Case cases[] = {
        {"dd/mm/yyyy", "12/12/2026"},
        {"hh:nn:ss", "04:26:07"},
        {"yyyy-mm-dd", "2026-12-12"},
        {"dd/mm/yy", "12/12/26"},
        {"ddmmyyyy", "12122026"},
        {"hhnnss", "042607"},
        {"hhmmss", "042607"},                    // m right after h is the minute
        {"hh:mm:ss", "04:26:07"},
        {"ddmmyyyyhhnn", "121220260426"},
        {"yyyymmddhhnnss", "20261212042607"},
        {"mmddyyyynnss", "121220262607"},
        {"hh:nn:ss:zzz", "04:26:07:045"},
        {"hhnnsszzz", "042607045"},
        {"dd/mm/yy hh:nn:ss:zzz", "12/12/26 04:26:07:045"},
        {"dd/mm hh:nn:ss:zzz", "12/12 04:26:07:045"},
        {"dd/mm/yy h:nn:ss", "12/12/26 4:26:07"},
        {"h:m:s.z", "4:26:7.45"},
        {"yyyy-mm", "2026-12"},
        {"yyyy", "2026"},
        {"YYYY-MM-DD hh:nn:ss", "2026-12-12 04:26:07"},
        {"yyyy-mm-dd\"T\"hh:nn:ss", "2026-12-12T04:26:07"},
        {"yyyy-mm-dd'T'hh:nn:ss", "2026-12-12T04:26:07"},
        {" mmmm ", " dezembro "},
        {"mmm", "dez"},
        {"ddd", "sáb"},
        {"dddd", "sábado"},
        {"dddd, d \"de\" mmmm \"de\" yyyy", "sábado, 12 de dezembro de 2026"},
        {"ddddd", "12/12/2026"},
        {"dddddd", "sábado, 12 de dezembro de 2026"},
        {"t", "04:26"},
        {"tt", "04:26:07"},
        {"c", "12/12/2026 04:26:07"},
        {"hh dd mm", "04 12 12"},                // a day field in between: month again
        {"hh \"h\" nn", "04 h 26"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.mask), t), QString::fromUtf8(c.expected)) << c.mask;

    EXPECT_EQ(FormatDateTime("d/m/yy", QDate(2026, 3, 5)), "5/3/26");
    EXPECT_EQ(FormatDateTime("mmmm", QDate(2026, 3, 5)), QString::fromUtf8("março"));
    EXPECT_EQ(FormatDateTime("dddd", QDate(2026, 3, 4)), QString::fromUtf8("quarta-feira"));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd", QDate(33, 1, 2)), "0033-01-02");
    EXPECT_EQ(FormatDateTime("c", DT(2026, 12, 12)), "12/12/2026");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", TDateTime(46368.75)), "12/12/2026 18:00");
}

TEST(DateUtils, BrazilianDateAndTimeText)
{
    EXPECT_EQ(DateToStr(QDate(2026, 12, 12)), "12/12/2026");
    EXPECT_EQ(DateToStr(QDate(2026, 1, 5)), "05/01/2026");
    EXPECT_EQ(DateToStr(DT(2026, 1, 5, 10)), "05/01/2026");
    EXPECT_EQ(TimeToStr(QTime(4, 26)), "04:26:00");
    EXPECT_EQ(TimeToStr(DT(2026, 1, 5, 23, 5, 9)), "23:05:09");
    EXPECT_EQ(DateTimeToStr(DT(2026, 12, 12, 4, 26)), "12/12/2026 04:26:00");
    // Midnight is left out of the text, and StrToDateTime reads a bare date as midnight, so the
    // text still leads back to the same value.
    EXPECT_EQ(DateTimeToStr(DT(2026, 12, 12)), "12/12/2026");
}

TEST(DateUtils, StrToDateReadsBrazilianDates)
{
    const int thisYear = QDate::currentDate().year();
    struct Case {
        const char *text;
        QDate expected;
    };
    // Day comes first, so 1/2/2026 is 1 February. A missing year is the current one, and a
    // four-digit year such as 0001 is taken as written.
    const Case cases[] = {
        {"12/12/2026", QDate(2026, 12, 12)},
        {"1/2/2026", QDate(2026, 2, 1)},
        {"  05/03/2026  ", QDate(2026, 3, 5)},
        {"29/02/2024", QDate(2024, 2, 29)},
        {"31/12/0001", QDate(1, 12, 31)},
        {"12/12/26", QDate(2026, 12, 12)},
        {"5/3", QDate(thisYear, 3, 5)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StrToDate(QString::fromUtf8(c.text)), c.expected) << c.text;
        // The default is an invalid date, so falling back to it cannot pass for a correct read.
        EXPECT_EQ(StrToDateDef(QString::fromUtf8(c.text), QDate()), c.expected) << c.text;
    }
    // Two-digit years fall in the 50 years either side of now.
    const int pivot = thisYear - 50;
    // With 2026 as the current year the pivot is 1976: 76 reads as 1976, and 75 as 2075, which is
    // pivot + 99. Padding keeps years such as 05 at two digits.
    EXPECT_EQ(StrToDate(QStringLiteral("01/01/%1").arg(pivot % 100, 2, 10, QLatin1Char('0'))).year(), pivot);
    EXPECT_EQ(StrToDate(QStringLiteral("01/01/%1").arg((pivot - 1) % 100, 2, 10, QLatin1Char('0'))).year(),
              pivot + 99);

    // The date must exist, not just have the right shape: 29/02/2026 fails as 2026 is no leap
    // year. Text after the date, even a time, is refused.
    const char *const bad[] = {
        "", "  /  /    ", "31/02/2026", "29/02/2026", "12-12-2026", "12.12.2026", "12/12/2026 10:00",
        "12/13/2026", "0/1/2026", "1/0/2026", "12/12/20266", "a", "12/12/", "12//2026", "/12/2026",
        "12/12/2026x", "00/00/0000", "12/12/0000",
    };
    for (const char *text : bad) {
        EXPECT_THROW(StrToDate(QString::fromUtf8(text)), EConvertError) << text;
        EXPECT_EQ(StrToDateDef(QString::fromUtf8(text), QDate(2000, 1, 1)), QDate(2000, 1, 1)) << text;
    }
    try {
        StrToDate("31/02/2026");
        // Reached only when nothing was thrown; without it a missing exception would pass
        // unnoticed.
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("'31/02/2026' não é uma data válida"));
    }
}

TEST(DateUtils, StrToTimeAndDateTime)
{
    EXPECT_EQ(StrToTime("04:26"), QTime(4, 26));
    EXPECT_EQ(StrToTime(" 4:26:07 "), QTime(4, 26, 7));
    EXPECT_EQ(StrToTime("23:59:59.045"), QTime(23, 59, 59, 45));
    EXPECT_EQ(StrToTime("00:00:00"), QTime(0, 0));
    // Hours stop at 23 and minutes are required. Seconds may be left out, though not after a
    // trailing colon, and four digits of milliseconds are too many.
    for (const char *bad : {"", "24:00", "12:60", "12:00:60", "12", "  :  :  ", "4:26pm", "12:00:00.1234", "12:00:"}) {
        EXPECT_THROW(StrToTime(QString::fromUtf8(bad)), EConvertError) << bad;
        EXPECT_EQ(StrToTimeDef(QString::fromUtf8(bad), QTime(1, 2)), QTime(1, 2)) << bad;
    }
    EXPECT_EQ(StrToDateTime("12/12/2026 04:26:00"), DT(2026, 12, 12, 4, 26));
    EXPECT_EQ(StrToDateTime("12/12/2026"), DT(2026, 12, 12));
    EXPECT_EQ(StrToDateTime(" 12/12/2026   04:26 "), DT(2026, 12, 12, 4, 26));
    // The date is required, and a blank must separate it from the time.
    for (const char *bad : {"12/12/202604:26", "12/12/2026 25:00", "04:26", "12/12/2026 x"})
        EXPECT_THROW(StrToDateTime(QString::fromUtf8(bad)), EConvertError) << bad;
    EXPECT_EQ(StrToDateTimeDef("x", DT(2000, 1, 1)), DT(2000, 1, 1));
    try {
        StrToTime("25:00");
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("'25:00' não é uma hora válida"));
    }
}

}
