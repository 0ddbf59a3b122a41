/*
 * Decides how a note's frontmatter properties are shown: their symbol, label and date form, and
 * which entries appear. Keys are compared in lower case, so their spelling in the note does not
 * matter, while values are recognised as dates by their form. Nothing here changes the entries;
 * visible() returns a filtered copy.
 */
#include "core/notes/NoteProperties.h"

#include "core/text/Dates.h"
#include "core/text/Text.h"

namespace NoteProperties {

namespace {

const QString kIsoPattern = QStringLiteral("yyyy-MM-dd");

}  // namespace

const QList<Suggestion>& suggestions() {
  static const QList<Suggestion> list{
      {QStringLiteral("status"), QStringLiteral("Status")},
      {QStringLiteral("fällig"), QStringLiteral("Fällig")},
      {QStringLiteral("tags"), QStringLiteral("Tags")},
  };
  return list;
}

// Order matters: the key tests come before the list test, so a list under `tags` gets the tag
// symbol and not the general list one.
QString symbol(const QString& key, const Frontmatter::Value& value) {
  const QString k = Text::lower(key);
  if (k == QLatin1String("status")) return QStringLiteral("circle.dashed");
  if (k == QLatin1String("tags")) return QStringLiteral("tag");
  if (value.isList()) return QStringLiteral("list.bullet");
  if (date(value.string())) return QStringLiteral("calendar");
  return QStringLiteral("text.alignleft");
}

std::optional<QDate> date(const QString& text) {
  const QString t = Text::trimmed(text);
  // Requires the padded form: `2024-3-5` has 8 units and is turned away before parsing.
  if (t.size() != 10) return std::nullopt;
  return Dates::parseDay(t, kIsoPattern, Dates::posix);
}

QString iso(const QDate& day) { return Dates::format(day, kIsoPattern, Dates::posix); }

QString shortDate(const QDate& day, const QDate& today) {
  const QString pattern =
      day.year() == today.year() ? QStringLiteral("EE, d.M.") : QStringLiteral("EE, d.M.yyyy");
  return Dates::format(day, pattern, Dates::german);
}

// Spelling variants of the due date share one label. Other keys keep their own spelling apart from
// the first letter, so `dueBy` becomes `DueBy`.
QString label(const QString& key) {
  const QString k = Text::lower(key);
  if (k == QLatin1String("status")) return QStringLiteral("Status");
  if (k == QStringLiteral("fällig") || k == QLatin1String("faellig") || k == QLatin1String("due"))
    return QStringLiteral("Fällig");
  if (k == QLatin1String("tags")) return QStringLiteral("Tags");
  if (key.isEmpty()) return key;
  // The first user-perceived letter may be a surrogate pair; upper-case it whole.
  const int first = key.at(0).isHighSurrogate() && key.size() > 1 ? 2 : 1;
  return Text::upper(key.left(first)) + key.mid(first);
}

QList<Frontmatter::Entry> visible(const QList<Frontmatter::Entry>& entries, bool revealTags) {
  if (revealTags) return entries;
  QList<Frontmatter::Entry> out;
  out.reserve(entries.size());
  for (const Frontmatter::Entry& e : entries) {
    bool hide = false;
    if (Text::lower(e.key) == QLatin1String("tags")) {
      const QStringList items = e.value.items();
      // Tags are hidden only if there is at least one and each is a system tag; an empty list
      // stays visible, and a single tag of another kind keeps the whole entry.
      hide = !items.isEmpty();
      for (const QString& item : items)
        if (!Frontmatter::isSystemTag(item)) hide = false;
    }
    if (!hide) out.append(e);
  }
  return out;
}

// Goes by the key alone, so it holds even while the value is empty or no date. `datum` and `date`
// count here, though label() gives them no shared name.
bool isDateKey(const QString& key) {
  const QString k = Text::lower(key);
  return k == QStringLiteral("fällig") || k == QLatin1String("faellig") ||
         k == QLatin1String("due") || k == QLatin1String("datum") || k == QLatin1String("date");
}

}  // namespace NoteProperties
