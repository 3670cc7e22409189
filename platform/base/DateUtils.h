#pragma once
// Dates as the settings, the database and the reports write them:
// Delphi-style day numbers, Delphi-style date-time masks and Brazilian date text ("12/12/2026", "04:26:00").
// Date-times are wall-clock values: no time-zone conversion happens here.

#include "platform/base/Format.h" // EConvertError

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Days since 1899-12-30 00:00 with the time of day as the fraction; 0 means
// "no date". Before that day the whole part counts back and the fraction
// still adds the time: -1.25 is 29/12/1899 06:00.
using TDateTime = double;

// An invalid (null) date or date-time gives 0.
TDateTime ToTDateTime(const QDateTime &value);
TDateTime ToTDateTime(const QDate &value);
// Rounded to the millisecond. NaN, infinities and values outside the years
// 1..9999 give an invalid QDateTime / QDate.
QDateTime ToQDateTime(TDateTime value);
QDate ToQDate(TDateTime value);

// Delphi's weekday number: 1 = Sunday ... 7 = Saturday.
int DayOfWeek(const QDate &date);

QDate IncDay(const QDate &date, int days = 1);
QDateTime IncDay(const QDateTime &value, int days = 1);
TDateTime IncDay(TDateTime value, int days = 1);
// The day is kept, or the month's last day when it has fewer: 31/01 + 1 = 28/02.
QDate IncMonth(const QDate &date, int months = 1);
QDateTime IncMonth(const QDateTime &value, int months = 1);
QDateTime IncHour(const QDateTime &value, int64_t hours = 1);
QDateTime IncMinute(const QDateTime &value, int64_t minutes = 1);
QDateTime IncSecond(const QDateTime &value, int64_t seconds = 1);

// Whole units between two moments, always >= 0, part units dropped: from
// 01/01 23:00 to 02/01 01:00 is 0 days.
int64_t DaysBetween(const QDate &a, const QDate &b);
int64_t DaysBetween(const QDateTime &a, const QDateTime &b);
int64_t DaysBetween(TDateTime a, TDateTime b);
int64_t HoursBetween(const QDateTime &a, const QDateTime &b);
int64_t MinutesBetween(const QDateTime &a, const QDateTime &b);
int64_t SecondsBetween(const QDateTime &a, const QDateTime &b);

// 00:00:00.000 and 23:59:59.999 of the day.
QDateTime StartOfTheDay(const QDate &date);
QDateTime StartOfTheDay(const QDateTime &value);
QDateTime EndOfTheDay(const QDate &date);
QDateTime EndOfTheDay(const QDateTime &value);

// Delphi date-time masks (letters in either case; a run of the same
// character is one field):
//   d dd  day          ddd dddd  "sáb" "sábado"   ddddd dd/mm/yyyy
//   dddddd  "sábado, 12 de dezembro de 2026"
//   m mm  month        mmm mmmm  "dez" "dezembro"
//   yy yyyy  year      h hh  hour    n nn  minute (m or mm right after an
//   h field is the minute too)   s ss  second   z zzz  millisecond
//   t  hh:nn   tt  hh:nn:ss   c  dd/mm/yyyy and hh:nn:ss unless midnight
//   / and : the separators   "text" or 'text' copied as it stands
// Any other character is copied. An invalid value formats as 30/12/1899.
QString FormatDateTime(const QString &mask, const QDateTime &value);
QString FormatDateTime(const QString &mask, const QDate &value);
QString FormatDateTime(const QString &mask, TDateTime value);

QString DateToStr(const QDate &date);           // "12/12/2026"
QString DateToStr(const QDateTime &value);
QString TimeToStr(const QTime &time);           // "04:26:00"
QString TimeToStr(const QDateTime &value);
QString DateTimeToStr(const QDateTime &value);  // "12/12/2026 04:26:00"; no time at midnight

// Brazilian date text: d/m/yyyy or d/m/yy (years 00..99 fall within the 50
// years around today: in 2026 "75" is 2075 and "76" is 1976) or d/m (this
// year); blanks around. Anything else raises EConvertError
// "'<text>' não é uma data válida". The empty mask "  /  /    " is invalid.
QDate StrToDate(const QString &text);
QDate StrToDateDef(const QString &text, const QDate &defaultValue);
bool TryStrToDate(const QString &text, QDate &value);
// hh:nn, hh:nn:ss or hh:nn:ss.zzz ("'<text>' não é uma hora válida").
QTime StrToTime(const QString &text);
QTime StrToTimeDef(const QString &text, const QTime &defaultValue);
bool TryStrToTime(const QString &text, QTime &value);
// A date, optionally followed by a time ("'<text>' não é uma data e hora válida").
QDateTime StrToDateTime(const QString &text);
QDateTime StrToDateTimeDef(const QString &text, const QDateTime &defaultValue);
bool TryStrToDateTime(const QString &text, QDateTime &value);
