#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QByteArrayView>
#include <optional>
#include <vector>

#include "core/text/TextEdit.h"

// Wiki links ("[[Target#Heading|Alias]]") and hashtags in a note's text, and the one key by
// which note names are compared everywhere. Knows nothing of code: callers that must ignore
// code pass only the text outside it. Ranges count UTF-16 code units.
namespace WikiLinks {

struct Link {
  TextRange range;        // from the first "[" to the last "]"
  QString target;         // trimmed; a heading after "#" is not part of it
  TextRange targetRange;  // as written, before trimming
  std::optional<QString> alias;
  std::optional<TextRange> aliasRange;  // kept even when the alias trims to nothing

  const QString& label() const { return alias ? *alias : target; }
  bool operator==(const Link&) const = default;
};

struct Tag {
  TextRange range;  // from "#" to the end of the name as kept
  QString name;     // case as written, without "#"
  bool operator==(const Tag&) const = default;
};

// Tag names under these prefixes (or equal to them without the "/") belong to the system.
inline constexpr QStringView reservedTagPrefixes[] = {u"page/", u"cu/"};

QList<Link> links(const QString& text);
QList<Tag> tags(const QString& text);
// The names `tags` finds in one line of UTF-8 text, as views into it, appended to `names`
// (which the caller reuses from line to line): the index scans every note's tags without
// making a string of each line.
void tagNames(QByteArrayView utf8Line, std::vector<QByteArrayView>& names);
// Cheap tests that scans of many lines make first: false when `links` or `tags` surely
// finds nothing in the text (no "[[", or no "#" before a character a name can start with).
bool mayHoldLink(QStringView text);
bool mayHoldTag(QStringView text);
// The text with every link replaced by its label.
QString displayText(const QString& text);
// Note names denote the same note exactly when their keys are equal: trimmed, and folded
// case- and diacritic-insensitively without a locale.
QString key(const QString& name);

}  // namespace WikiLinks
