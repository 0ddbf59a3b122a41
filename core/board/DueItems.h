#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Due dates in a note's frontmatter and the list of due notes the start page shows. A
// date is "yyyy-MM-dd" or "dd.MM.yyyy", possibly quoted; days are counted on the calendar,
// so a change of daylight saving time in between does not shift them.
struct DueItem {
  QString noteId;
  QString title;
  QDateTime date;       // local midnight that starts the due day
  qint64 daysLeft = 0;  // 0 = due today, negative = overdue

  bool overdue() const { return daysLeft < 0; }
  bool operator==(const DueItem&) const = default;
};

namespace DueItems {

// The frontmatter keys tried in this order.
const QStringList& keys();

struct Note {
  QString id;
  QString title;
  QString text;
};

std::optional<QDateTime> parseDate(const QString& text);
// The first due key whose text value reads as a date.
std::optional<QDateTime> dueDate(const QString& noteText);
// Notes that begin with "---" and have a due date within the window (overdue ones always),
// most overdue first, equal days by title in code-point order, then input order.
QList<DueItem> collect(const QList<Note>& notes, const QDateTime& today,
                       std::optional<qint64> withinDays);

}  // namespace DueItems
