/*
 * Converts between Qt dates, Delphi day numbers and Brazilian text, and measures spans between
 * moments. Day numbers are read through decode, which rounds to the millisecond and checks the
 * range before a Qt value or a span is built. Formatting goes through DateTimeWriter, which walks
 * the mask and calls itself for the fields that stand for a whole mask. Reading uses small
 * scanners that move a shared index forward; the TryStrTo functions demand that the whole text is
 * used, and the raising and defaulting variants build on them.
 */
#include "platform/base/DateUtils.h"

#include <cmath>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
// 1899-12-30 and the Delphi range 0001-01-01 .. 9999-12-31 as day numbers.
constexpr int64_t JulianDayZero = 2415019;
constexpr int64_t MinDay = -693593;
constexpr int64_t MaxDay = 2958465;

// Day number 0 as a date; it also stands in for an invalid date when formatting.
const QDate &dayZero()
{
    static const QDate d(1899, 12, 30);
    return d;
}

const char16_t *const kLongMonths[12] = {
    u"janeiro", u"fevereiro", u"março", u"abril", u"maio", u"junho",
    u"julho", u"agosto", u"setembro", u"outubro", u"novembro", u"dezembro"};
const char16_t *const kShortMonths[12] = {
    u"jan", u"fev", u"mar", u"abr", u"mai", u"jun",
    u"jul", u"ago", u"set", u"out", u"nov", u"dez"};
// Sunday first, as Delphi's day numbers.
const char16_t *const kLongDays[7] = {
    u"domingo", u"segunda-feira", u"terça-feira", u"quarta-feira",
    u"quinta-feira", u"sexta-feira", u"sábado"};
const char16_t *const kShortDays[7] = {u"dom", u"seg", u"ter", u"qua", u"qui", u"sex", u"sáb"};

const QString kShortDateFormat = QStringLiteral("dd/mm/yyyy");
// The quotes around 'de' keep its d from being read as a day field.
const QString kLongDateFormat = QStringLiteral("dddd, d 'de' mmmm 'de' yyyy");
const QString kShortTimeFormat = QStringLiteral("hh:nn");
const QString kLongTimeFormat = QStringLiteral("hh:nn:ss");

// Day number and milliseconds of the day; false when out of range.
bool decode(TDateTime value, int64_t &day, int64_t &ms)
{
    // The limits are one day wide of the range because a valid first day with a time lies below
    // MinDay, such as -693593.25. They also keep the cast to int64_t within range; the exact check
    // on the whole day comes at the end.
    if (!std::isfinite(value) || value < double(MinDay) - 1 || value > double(MaxDay) + 1)
        return false;
    const double whole = std::trunc(value);
    day = int64_t(whole);
    // The fraction's size is the time of day on both sides of zero: -1.25 gives day -1 and
    // 21600000 ms, which is 06:00.
    ms = std::llround(std::fabs(value - whole) * double(MSecsPerDay));
    // Rounding can reach a full day, which is no valid time: 1.9999999999 gives 86400000 ms and
    // becomes day 2 at 0 ms.
    if (ms >= MSecsPerDay) {
        ms -= MSecsPerDay;
        day += value < 0 ? -1 : 1;
    }
    return day >= MinDay && day <= MaxDay;
}

// Wall-clock milliseconds since day zero, for the "between" functions.
int64_t wallMs(const QDateTime &v)
{
    // An invalid value counts as day zero, so a span to it is measured from 30/12/1899.
    if (!v.isValid())
        return 0;
    // Built from the date and time fields, so each calendar day counts as 24 hours even where the
    // local clock changes.
    return (v.date().toJulianDay() - JulianDayZero) * MSecsPerDay + v.time().msecsSinceStartOfDay();
}

int64_t wallMs(TDateTime v)
{
    int64_t day = 0, ms = 0;
    if (!decode(v, day, ms))
        return 0;
    // The time is added for negative days too: -1.25 is -86400000 + 21600000 = -64800000.
    return day * MSecsPerDay + ms;
}

int64_t spanMs(int64_t a, int64_t b) { return a > b ? a - b : b - a; }

// ---- FormatDateTime -----------------------------------------------------------

class DateTimeWriter {
public:
    // Both values must be valid, since the month and weekday index the name tables. The functions
    // that create a writer replace invalid ones first.
    DateTimeWriter(const QDate &d, const QTime &t) : m_date(d), m_time(t) {}

    // Meant for one call per writer: m_out is not cleared, so a second run would add to the first
    // text.
    QString run(QStringView mask)
    {
        append(mask, 0);
        return m_out;
    }

private:
    // The digits are a minimum width: 7 with 2 gives "07", while 12 with 1 still gives "12".
    void number(int value, int digits) { m_out += QString::number(value).rightJustified(digits, u'0'); }

    // Writes one mask to m_out. The fields ddddd, t and c call it again with a fixed mask, and
    // depth bounds that nesting.
    void append(QStringView f, int depth)
    {
        // Last letter handled outside quotes, needed to tell minutes from months. Separators and
        // quoted text leave it alone, so the m in "hh:mm" still follows an h.
        QChar lastToken = u' ';
        qsizetype i = 0;
        while (i < f.size()) {
            const QChar starter = f[i++];
            qsizetype count = 1;
            auto takeRun = [&] {
                // Compares with the character as typed, so a change of case ends the run: "yyYY"
                // is two fields of two digits.
                while (i < f.size() && f[i] == starter) {
                    ++i;
                    ++count;
                }
            };
            QChar token = starter.toUpper();
            if (token.unicode() >= u'A' && token.unicode() <= u'Z') {
                // In "hh:mm dd/mm" the first mm follows H and becomes minutes; the second follows
                // D and stays the month. Since N is then stored as the last letter, a further mm
                // straight after the minutes is a month again.
                if (token == u'M' && lastToken == u'H')
                    token = u'N';
                lastToken = token;
            }
            switch (token.unicode()) {
            case u'Y':
                takeRun();
                if (count <= 2)
                    number(m_date.year() % 100, 2);
                else
                    number(m_date.year(), 4);
                break;
            case u'M':
                takeRun();
                if (count <= 2)
                    number(m_date.month(), int(count));
                else if (count == 3)
                    m_out += QStringView(kShortMonths[m_date.month() - 1]);
                else
                    m_out += QStringView(kLongMonths[m_date.month() - 1]);
                break;
            case u'D':
                takeRun();
                // One or two letters set the width, three and four choose a name, five the short
                // date, and six or more the long one. DayOfWeek starts at 1, hence the - 1 on the
                // table index.
                if (count <= 2)
                    number(m_date.day(), int(count));
                else if (count == 3)
                    m_out += QStringView(kShortDays[DayOfWeek(m_date) - 1]);
                else if (count == 4)
                    m_out += QStringView(kLongDays[DayOfWeek(m_date) - 1]);
                else if (depth < 2)
                    append(count == 5 ? kShortDateFormat : kLongDateFormat, depth + 1);
                break;
            case u'H':
                takeRun();
                number(m_time.hour(), int(std::min<qsizetype>(count, 2)));
                break;
            case u'N':
                takeRun();
                number(m_time.minute(), int(std::min<qsizetype>(count, 2)));
                break;
            case u'S':
                takeRun();
                number(m_time.second(), int(std::min<qsizetype>(count, 2)));
                break;
            case u'Z':
                takeRun();
                // Plain milliseconds padded to the run's length: 7 ms is "7" with z and "007" with
                // zzz.
                number(m_time.msec(), int(std::min<qsizetype>(count, 3)));
                break;
            case u'T':
                takeRun();
                if (depth < 2)
                    append(count == 1 ? kShortTimeFormat : kLongTimeFormat, depth + 1);
                break;
            case u'C':
                takeRun();
                if (depth < 2) {
                    append(kShortDateFormat, depth + 1);
                    // Tested to the millisecond, so 00:00:00.001 still prints its time, as
                    // 00:00:00.
                    if (m_time.msecsSinceStartOfDay() != 0) {
                        m_out += u' ';
                        append(kLongTimeFormat, depth + 1);
                    }
                }
                break;
            case u'/':
                m_out += u'/';
                break;
            case u':':
                m_out += u':';
                break;
            case u'"':
            case u'\'': {
                // Only the same kind of quote closes the text, so the other kind can appear
                // inside. Without a closing quote the rest of the mask is copied.
                const qsizetype start = i;
                while (i < f.size() && f[i] != starter)
                    ++i;
                m_out += f.sliced(start, i - start);
                if (i < f.size())
                    ++i;
                break;
            }
            default:
                // Copies the character as typed, not the upper-case token.
                m_out += starter;
                break;
            }
        }
    }

    QDate m_date;
    QTime m_time;
    QString m_out;
};

// ---- reading ------------------------------------------------------------------

qsizetype skipBlanks(QStringView t, qsizetype i)
{
    // Skips the plain space only; a tab stays and makes the parse fail.
    while (i < t.size() && t[i] == u' ')
        ++i;
    return i;
}

// Up to four digits, as Delphi's ScanNumber.
bool scanNumber(QStringView t, qsizetype &i, int &value, int &digits)
{
    value = 0;
    digits = 0;
    // Stopping at four digits bounds the value to 9999. A fifth digit stays in the text, where the
    // next separator or end check meets it.
    while (i < t.size() && digits < 4 && t[i].unicode() >= u'0' && t[i].unicode() <= u'9') {
        value = value * 10 + (t[i].unicode() - u'0');
        ++digits;
        ++i;
    }
    return digits > 0;
}

bool scanChar(QStringView t, qsizetype &i, QChar c)
{
    // The index moves only on a match, so callers can also use this to test for an optional part.
    if (i < t.size() && t[i] == c) {
        ++i;
        return true;
    }
    return false;
}

bool scanDate(QStringView t, qsizetype &i, QDate &out)
{
    int day = 0, month = 0, year = 0, digits = 0, yearDigits = 0;
    if (!scanNumber(t, i, day, digits) || !scanChar(t, i, u'/') || !scanNumber(t, i, month, digits))
        return false;
    if (scanChar(t, i, u'/')) {
        if (!scanNumber(t, i, year, yearDigits))
            return false;
    } else {
        // With day and month only, the current year is complete already; four digits make it skip
        // the two-digit window below.
        year = QDate::currentDate().year();
        yearDigits = 4;
    }
    if (yearDigits <= 2) {
        // Delphi's two-digit year window of 50 years.
        const int pivot = QDate::currentDate().year() - 50;
        // Puts the year in the pivot's century, then moves it up if it falls before the pivot. In
        // 2026 the pivot is 1976: 75 becomes 1975, which is too early, so 2075; 76 becomes 1976
        // and stays. Years of three or four digits are taken as written.
        year += pivot / 100 * 100;
        if (year < pivot)
            year += 100;
    }
    if (year < 1)
        return false;
    // QDate rejects days the month does not have, such as 31/02.
    const QDate d(year, month, day);
    if (!d.isValid())
        return false;
    out = d;
    return true;
}

bool scanTime(QStringView t, qsizetype &i, QTime &out)
{
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!scanNumber(t, i, hour, digits) || !scanChar(t, i, u':') || !scanNumber(t, i, minute, digits))
        return false;
    if (scanChar(t, i, u':')) {
        if (!scanNumber(t, i, second, digits))
            return false;
        // The digits after the point or comma are a count of milliseconds, not a decimal fraction:
        // "04:26:00.5" is 5 ms. They are accepted only after seconds.
        if (scanChar(t, i, u'.') || scanChar(t, i, u',')) {
            if (!scanNumber(t, i, msec, digits) || digits > 3)
                return false;
        }
    }
    if (hour > 23 || minute > 59 || second > 59)
        return false;
    out = QTime(hour, minute, second, msec);
    return out.isValid();
}

}

TDateTime ToTDateTime(const QDate &value)
{
    if (!value.isValid())
        return 0;
    // The Julian day of 30/12/1899 is subtracted, so 01/01/1900 gives 2.
    return double(value.toJulianDay() - JulianDayZero);
}

TDateTime ToTDateTime(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    const double day = double(value.date().toJulianDay() - JulianDayZero);
    const double fraction = double(value.time().msecsSinceStartOfDay()) / double(MSecsPerDay);
    // Before day zero the fraction is subtracted so that its size remains the time, as decode
    // expects: 29/12/1899 06:00 is -1 - 0.25 = -1.25.
    return day < 0 ? day - fraction : day + fraction;
}

QDateTime ToQDateTime(TDateTime value)
{
    int64_t day = 0, ms = 0;
    if (!decode(value, day, ms))
        return {};
    return QDateTime(dayZero().addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QDate ToQDate(TDateTime value)
{
    int64_t day = 0, ms = 0;
    // Uses the same rounding as ToQDateTime, so both give the same date for a value just short of
    // midnight.
    if (!decode(value, day, ms))
        return {};
    return dayZero().addDays(day);
}

// Qt counts Monday as 1 and Sunday as 7: Sunday gives 7 % 7 + 1 = 1 and Saturday 6 + 1 = 7.
int DayOfWeek(const QDate &date) { return date.dayOfWeek() % 7 + 1; }

QDate IncDay(const QDate &date, int days) { return date.addDays(days); }
QDateTime IncDay(const QDateTime &value, int days) { return value.addDays(days); }
TDateTime IncDay(TDateTime value, int days) { return value + days; }
QDate IncMonth(const QDate &date, int months) { return date.addMonths(months); }
QDateTime IncMonth(const QDateTime &value, int months) { return value.addMonths(months); }
QDateTime IncHour(const QDateTime &value, int64_t hours) { return value.addSecs(hours * 3600); }
QDateTime IncMinute(const QDateTime &value, int64_t minutes) { return value.addSecs(minutes * 60); }
QDateTime IncSecond(const QDateTime &value, int64_t seconds) { return value.addSecs(seconds); }

int64_t DaysBetween(const QDate &a, const QDate &b)
{
    // daysTo gives 0 when either date is invalid, unlike the date-time overloads, where an invalid
    // value counts as day zero.
    const int64_t d = a.daysTo(b);
    return d < 0 ? -d : d;
}

// The integer division drops the part unit: 23:00 to 01:00 the next day is 7200000 ms, which is 0
// days but 2 hours.
int64_t DaysBetween(const QDateTime &a, const QDateTime &b) { return spanMs(wallMs(a), wallMs(b)) / MSecsPerDay; }
int64_t DaysBetween(TDateTime a, TDateTime b) { return spanMs(wallMs(a), wallMs(b)) / MSecsPerDay; }
int64_t HoursBetween(const QDateTime &a, const QDateTime &b) { return spanMs(wallMs(a), wallMs(b)) / 3600000; }
int64_t MinutesBetween(const QDateTime &a, const QDateTime &b) { return spanMs(wallMs(a), wallMs(b)) / 60000; }
int64_t SecondsBetween(const QDateTime &a, const QDateTime &b) { return spanMs(wallMs(a), wallMs(b)) / 1000; }

QDateTime StartOfTheDay(const QDate &date) { return QDateTime(date, QTime(0, 0)); }
QDateTime StartOfTheDay(const QDateTime &value) { return StartOfTheDay(value.date()); }
QDateTime EndOfTheDay(const QDate &date) { return QDateTime(date, QTime(23, 59, 59, 999)); }
QDateTime EndOfTheDay(const QDateTime &value) { return EndOfTheDay(value.date()); }

QString FormatDateTime(const QString &mask, const QDateTime &value)
{
    if (!value.isValid())
        return DateTimeWriter(dayZero(), QTime(0, 0)).run(mask);
    return DateTimeWriter(value.date(), value.time()).run(mask);
}

QString FormatDateTime(const QString &mask, const QDate &value)
{
    return DateTimeWriter(value.isValid() ? value : dayZero(), QTime(0, 0)).run(mask);
}

// A number out of range becomes an invalid QDateTime and so prints as day zero.
QString FormatDateTime(const QString &mask, TDateTime value) { return FormatDateTime(mask, ToQDateTime(value)); }

QString DateToStr(const QDate &date) { return FormatDateTime(kShortDateFormat, date); }
QString DateToStr(const QDateTime &value) { return FormatDateTime(kShortDateFormat, value); }
// The mask reads only time fields; the date is there because the writer needs a valid one.
QString TimeToStr(const QTime &time) { return DateTimeWriter(dayZero(), time.isValid() ? time : QTime(0, 0)).run(kLongTimeFormat); }
QString TimeToStr(const QDateTime &value) { return FormatDateTime(kLongTimeFormat, value); }
QString DateTimeToStr(const QDateTime &value) { return FormatDateTime(QStringLiteral("c"), value); }

bool TryStrToDate(const QString &text, QDate &value)
{
    const QStringView t(text);
    qsizetype i = skipBlanks(t, 0);
    QDate d;
    // Trailing blanks are allowed, other trailing text is not. The caller's value is written only
    // on success.
    if (!scanDate(t, i, d) || skipBlanks(t, i) != t.size())
        return false;
    value = d;
    return true;
}

QDate StrToDate(const QString &text)
{
    QDate d;
    if (!TryStrToDate(text, d))
        throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(text));
    return d;
}

QDate StrToDateDef(const QString &text, const QDate &defaultValue)
{
    QDate d;
    return TryStrToDate(text, d) ? d : defaultValue;
}

bool TryStrToTime(const QString &text, QTime &value)
{
    const QStringView t(text);
    qsizetype i = skipBlanks(t, 0);
    QTime tm;
    if (!scanTime(t, i, tm) || skipBlanks(t, i) != t.size())
        return false;
    value = tm;
    return true;
}

QTime StrToTime(const QString &text)
{
    QTime t;
    if (!TryStrToTime(text, t))
        throw EConvertError(QStringLiteral("'%1' não é uma hora válida").arg(text));
    return t;
}

QTime StrToTimeDef(const QString &text, const QTime &defaultValue)
{
    QTime t;
    return TryStrToTime(text, t) ? t : defaultValue;
}

bool TryStrToDateTime(const QString &text, QDateTime &value)
{
    const QStringView t(text);
    qsizetype i = skipBlanks(t, 0);
    QDate d;
    if (!scanDate(t, i, d))
        return false;
    // Midnight stands when the text holds a date alone.
    QTime tm(0, 0);
    const qsizetype afterDate = i;
    i = skipBlanks(t, i);
    if (i < t.size()) {
        // At least one blank must part date and time. In "12/12/202604:26" the year stops after
        // four digits, so a time would follow at once; the index equal to afterDate refuses it.
        if (i == afterDate || !scanTime(t, i, tm) || skipBlanks(t, i) != t.size())
            return false;
    }
    value = QDateTime(d, tm);
    return true;
}

QDateTime StrToDateTime(const QString &text)
{
    QDateTime v;
    if (!TryStrToDateTime(text, v))
        throw EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(text));
    return v;
}

QDateTime StrToDateTimeDef(const QString &text, const QDateTime &defaultValue)
{
    QDateTime v;
    return TryStrToDateTime(text, v) ? v : defaultValue;
}
