#include "core/text/Dates.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <QTimeZone>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <cstdlib>
#include <ctime>

namespace Dates {

namespace {

icu::UnicodeString toIcu(const QString& s) {
  return icu::UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size()));
}

QString fromIcu(const icu::UnicodeString& s) {
  return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

std::unique_ptr<icu::SimpleDateFormat> makeFormat(const QString& pattern, const char* locale) {
  UErrorCode err = U_ZERO_ERROR;
  const icu::Locale loc(locale);
  auto fmt = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), loc, err);
  if (U_FAILURE(err)) return nullptr;
  // Always Gregorian, whatever the locale prefers.
  auto* cal = new icu::GregorianCalendar(icu::TimeZone::createDefault(), loc, err);
  if (U_FAILURE(err)) {
    delete cal;
    return nullptr;
  }
  fmt->adoptCalendar(cal);
  fmt->setLenient(false);
  // Text stays strict, but the calendar takes a day whose midnight the zone skips (a clock
  // change at 00:00) to its first moment instead of failing; the round trip in parse()
  // still rejects fields out of range.
  fmt->setCalendarLenient(true);
  return fmt;
}

// Bumped when the time zone changes, so that cached formatters are rebuilt with it.
std::atomic<int> zoneGeneration{0};

// Building a formatter loads locale data and costs far more than using one (the note index
// reads hundreds of daily-note names per rebuild). ICU formatters must not be shared
// between threads, so each thread keeps the few it used last.
icu::SimpleDateFormat* cachedFormat(const QString& pattern, const char* locale) {
  struct Entry {
    QString pattern;
    std::string locale;
    int generation;
    std::unique_ptr<icu::SimpleDateFormat> format;
  };
  thread_local std::vector<Entry> cache;
  const int generation = zoneGeneration.load(std::memory_order_acquire);
  for (Entry& e : cache) {
    if (e.pattern != pattern || e.locale != locale) continue;
    if (e.generation != generation) {
      e.format = makeFormat(pattern, locale);
      e.generation = generation;
    }
    return e.format.get();
  }
  if (cache.size() >= 8) cache.erase(cache.begin());
  cache.push_back({pattern, locale, generation, makeFormat(pattern, locale)});
  return cache.back().format.get();
}

}  // namespace

QString format(const QDateTime& moment, const QString& pattern, const char* locale) {
  icu::SimpleDateFormat* fmt = cachedFormat(pattern, locale);
  if (!fmt || !moment.isValid()) return {};
  icu::UnicodeString out;
  fmt->format(UDate(moment.toMSecsSinceEpoch()), out);
  return fromIcu(out);
}

QString format(const QDate& day, const QString& pattern, const char* locale) {
  return format(startOfDay(day).addSecs(12 * 3600), pattern, locale);
}

std::optional<QDateTime> parse(const QString& text, const QString& pattern, const char* locale) {
  icu::SimpleDateFormat* fmt = cachedFormat(pattern, locale);
  if (!fmt || text.isEmpty()) return std::nullopt;
  const icu::UnicodeString src = toIcu(text);
  icu::ParsePosition pos(0);
  const UDate d = fmt->parse(src, pos);
  if (pos.getErrorIndex() >= 0 || pos.getIndex() != src.length()) return std::nullopt;
  const QDateTime result = QDateTime::fromMSecsSinceEpoch(qint64(d));
  if (format(result, pattern, locale) != text) return std::nullopt;
  return result;
}

std::optional<QDate> parseDay(const QString& text, const QString& pattern, const char* locale) {
  auto moment = parse(text, pattern, locale);
  if (!moment) return std::nullopt;
  return moment->date();
}

QString relative(const QDateTime& moment, const QDateTime& now, const char* locale) {
  if (!moment.isValid() || !now.isValid()) return {};
  const bool past = moment <= now;
  const QDateTime from = past ? moment : now;
  const QDateTime to = past ? now : moment;
  // Whole calendar months first, so "vor 1 Monat" starts on the same day of the next month.
  int months =
      (to.date().year() - from.date().year()) * 12 + to.date().month() - from.date().month();
  if (months > 0 && from.addMonths(months) > to) --months;
  const qint64 secs = from.secsTo(to);
  double amount = 0;
  URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
  if (months >= 12) {
    amount = months / 12, unit = UDAT_REL_UNIT_YEAR;
  } else if (months >= 1) {
    amount = months, unit = UDAT_REL_UNIT_MONTH;
  } else if (secs >= 7 * 86400) {
    amount = double(secs / (7 * 86400)), unit = UDAT_REL_UNIT_WEEK;
  } else if (secs >= 86400) {
    amount = double(secs / 86400), unit = UDAT_REL_UNIT_DAY;
  } else if (secs >= 3600) {
    amount = double(secs / 3600), unit = UDAT_REL_UNIT_HOUR;
  } else if (secs >= 60) {
    amount = double(secs / 60), unit = UDAT_REL_UNIT_MINUTE;
  } else {
    amount = double(secs);
  }
  UErrorCode err = U_ZERO_ERROR;
  icu::RelativeDateTimeFormatter fmt(icu::Locale(locale), nullptr, UDAT_STYLE_SHORT,
                                     UDISPCTX_CAPITALIZATION_NONE, err);
  if (U_FAILURE(err)) return {};
  icu::UnicodeString out;
  fmt.formatNumeric(past ? -amount : amount, unit, out, err);
  if (U_FAILURE(err)) return {};
  return fromIcu(out);
}

QDateTime startOfDay(const QDateTime& moment) { return moment.date().startOfDay(); }
QDateTime startOfDay(const QDate& day) { return day.startOfDay(); }

void setTimeZone(const QByteArray& ianaId) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  if (ianaId.isEmpty())
    unsetenv("TZ");
  else
    setenv("TZ", ianaId.constData(), 1);
  tzset();
  if (ianaId.isEmpty())
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
  else
    icu::TimeZone::adoptDefault(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(ianaId.constData())));
  zoneGeneration.fetch_add(1, std::memory_order_release);
}

}  // namespace Dates
