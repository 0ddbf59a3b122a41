#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/notes/Frontmatter.h"
#include "core/notes/MarkdownBlocks.h"

// What a note page derives from the editor's text and shows in its meta line: the open and
// done counts of the note's board entries, the last edit time, the properties and headings.
namespace NoteMeta {

// The wording of the meta line: counts in a sentence (column), "2 von 5 erledigt" beside the
// progress bar (paper), or only when it was saved (notebook).
enum class Style { sentence, progress, saved };

// One reading of a note's whole text, frontmatter included.
struct Digest {
  int open = 0;  // entries not completed
  int done = 0;  // done and resolved entries
  QList<Frontmatter::Entry> properties;
  QList<MarkdownBlocks::Heading> headings;
  bool operator==(const Digest&) const = default;
};
Digest digest(const QString& text);

// "gerade eben" under a minute (a moment in the future included), else the German short
// relative wording of the largest whole unit ("vor 5 Min."); none without a date.
std::optional<QString> relative(const std::optional<QDateTime>& date, const QDateTime& now);

// The meta line's parts joined with " · "; empty when there are none.
QString text(Style style, const std::optional<QString>& subtitle, int open, int done,
             const std::optional<QDateTime>& lastEdited, const QDateTime& now);

// The file's modification time; none when it cannot be read.
std::optional<QDateTime> modificationDate(const QString& path);

}  // namespace NoteMeta
