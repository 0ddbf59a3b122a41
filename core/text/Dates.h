#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// UTS #35 date patterns through ICU: Gregorian calendar, the process's time zone and an
// explicit locale such as "de_DE" or "en_US_POSIX".
namespace Dates {

inline constexpr const char* posix = "en_US_POSIX";
inline constexpr const char* german = "de_DE";

QString format(const QDateTime& moment, const QString& pattern, const char* locale);
QString format(const QDate& day, const QString& pattern, const char* locale);

// Strict parse: the whole text must be consumed, fields must be valid (no month 13,
// no 30 February) and formatting the result again must give the same text.
std::optional<QDateTime> parse(const QString& text, const QString& pattern, const char* locale);
std::optional<QDate> parseDay(const QString& text, const QString& pattern, const char* locale);

// How far `moment` lies before or after `now`, in the locale's short numeric wording of the
// largest whole unit: years, months, weeks, days, hours, minutes, seconds ("vor 5 Min.",
// "vor 2 Std.", "in 3 Tagen"). Years and months are counted in the local calendar.
QString relative(const QDateTime& moment, const QDateTime& now, const char* locale);

// Local midnight that starts the day of `moment` (system time zone).
QDateTime startOfDay(const QDateTime& moment);
QDateTime startOfDay(const QDate& day);

// The system time zone ICU and Qt use. Tests switch it with setTimeZone.
void setTimeZone(const QByteArray& ianaId);

}  // namespace Dates
