/*
 * Finds the due dates in note texts and builds the sorted due list from them. collect asks dueDate
 * about notes that open with "---", dueDate walks the keys and hands text values to parseDate, and
 * the days left are then counted from the given day. Notes without a readable date drop out on the
 * way.
 */
#include "core/board/DueItems.h"

#include <algorithm>

#include "core/board/CodePointOrder.h"
#include "core/notes/Frontmatter.h"
#include "core/text/Dates.h"
#include "core/text/Text.h"

namespace DueItems {

const QStringList& keys() {
  static const QStringList k{QStringLiteral("fällig"), QStringLiteral("faellig"),
                             QStringLiteral("due")};
  return k;
}

std::optional<QDateTime> parseDate(const QString& text) {
  QString t = Text::trimmedWithLineBreaks(text);
  const auto isQuote = [](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); };
  qsizetype start = 0;
  qsizetype end = t.size();
  while (start < end && isQuote(t[start])) ++start;
  while (end > start && isQuote(t[end - 1])) --end;
  // Quotes go one by one from both ends and need not match. Blanks inside them stay, so a quoted
  // date with a leading blank has 11 characters and fits no pattern.
  t = t.mid(start, end - start);
  static const QString patterns[] = {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yyyy")};
  for (const QString& pattern : patterns) {
    // Both patterns have 10 characters, so "2024-5-1" with its 8 is turned down before parsing.
    if (t.size() != pattern.size()) continue;
    if (const std::optional<QDate> day = Dates::parseDay(t, pattern, Dates::posix))
      return Dates::startOfDay(*day);
  }
  return std::nullopt;
}

std::optional<QDateTime> dueDate(const QString& noteText) {
  for (const QString& key : keys()) {
    const std::optional<Frontmatter::Value> value = Frontmatter::value(key, noteText);
    // A list or an unreadable date does not end the search; the next key still gets its turn.
    if (!value || value->isList()) continue;
    if (std::optional<QDateTime> date = parseDate(value->string())) return date;
  }
  return std::nullopt;
}

QList<DueItem> collect(const QList<Note>& notes, const QDateTime& today,
                       std::optional<qint64> withinDays) {
  const QDate day = today.date();
  struct Keyed {
    DueItem item;
    QString key;
  };
  std::vector<Keyed> items;
  for (const Note& note : notes) {
    if (!note.text.startsWith(QLatin1String("---"))) continue;
    const std::optional<QDateTime> due = dueDate(note.text);
    if (!due) continue;
    const qint64 left = day.isValid() && due->date().isValid() ? day.daysTo(due->date()) : 0;
    // With a window of 7, a note with 8 days left drops out while 7 and -3 stay; without a window
    // nothing drops out here.
    if (withinDays && left > *withinDays) continue;
    items.push_back({DueItem{note.id, note.title, *due, left}, CodePointOrder::key(note.title)});
  }
  std::stable_sort(items.begin(), items.end(), [](const Keyed& a, const Keyed& b) {
    if (a.item.daysLeft != b.item.daysLeft) return a.item.daysLeft < b.item.daysLeft;
    return CodePointOrder::less(a.key, b.key);
  });
  QList<DueItem> out;
  out.reserve(qsizetype(items.size()));
  for (Keyed& k : items) out.append(std::move(k.item));
  return out;
}

}  // namespace DueItems
