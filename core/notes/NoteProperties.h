#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "core/notes/Frontmatter.h"

// What the properties editor of a note page shows of a frontmatter entry: its symbol and
// German label, the dates a text holds ("yyyy-MM-dd" only) and their short German form, the
// entries it lists (a tags entry of system tags alone stays hidden) and the keys it offers.
// Pure apart from the default "today"; dates are calendar days in the local time zone.
namespace NoteProperties {

struct Suggestion {
  QString key;    // written as is
  QString label;  // the menu item
  bool operator==(const Suggestion&) const = default;
};

// The add menu's keys in menu order: status, fällig, tags.
const QList<Suggestion>& suggestions();

// The symbol name of a property row: the key decides first ("status", "tags"), then the value.
QString symbol(const QString& key, const Frontmatter::Value& value);

// The day a text holds: exactly ten characters "yyyy-MM-dd" after trimming spaces and tabs,
// a real calendar day; anything else is none.
std::optional<QDate> date(const QString& text);
// A day as "yyyy-MM-dd" in the POSIX locale.
QString iso(const QDate& day);

// The short German form of a day: "EE, d.M." in today's year, "EE, d.M.yyyy" otherwise.
// (Named apart from the C++ keyword.)
QString shortDate(const QDate& day, const QDate& today = QDate::currentDate());

// The label of a key: the German names of status, the due keys and tags; any other key as
// written with its first character upper-cased.
QString label(const QString& key);

// The entries the properties section lists, in order: a tags entry whose items are all
// system tags is dropped unless revealed.
QList<Frontmatter::Entry> visible(const QList<Frontmatter::Entry>& entries, bool revealTags);

// Whether the key holds a date: fällig, faellig, due, datum, date in any case.
bool isDateKey(const QString& key);

}  // namespace NoteProperties
