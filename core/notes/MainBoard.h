#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/notes/LineMarkers.h"
#include "core/text/PlainText.h"  // the display form of entry texts, MainBoard::displayText

// A note read as a todo board: marker lines are entries, grouped into sections by
// the level-two headings, with the entries above the first heading as the
// preamble. Lines are split at line feeds only, so indices stay stable between
// reading and editing. Every edit is text in, text out; an edit addressed to one
// entry gives nothing when its line no longer holds the expected text.
namespace MainBoard {

inline const QString privateName = QStringLiteral("Privat");
inline const QString workName = QStringLiteral("Corvane");

struct Entry {
  int lineIndex = 0;  // also the entry's identity
  QString line;       // the whole line as it stands in the note
  int indent = 0;     // tabs and spaces before the marker, one each
  MarkerRole role = MarkerRole::bullet;
  QString text;          // without indentation and marker, trimmed; never empty
  QStringList subLines;  // deeper lines without marker, trimmed; never empty texts

  int id() const { return lineIndex; }
  bool isCompleted() const { return ::isCompleted(role); }
  bool operator==(const Entry&) const = default;
};

// Half-open range of line indices.
struct LineRange {
  int start = 0;
  int end = 0;
  bool isEmpty() const { return end <= start; }
  bool contains(int line) const { return start <= line && line < end; }
  bool operator==(const LineRange&) const = default;
};

struct Section {
  QString name;                     // trimmed heading name; empty for the preamble
  std::optional<int> headingIndex;  // nothing for the preamble
  LineRange lineRange;
  QList<Entry> entries;

  // Open entries, important ones first, each group in line order.
  QList<Entry> open() const;
  QList<Entry> completed() const;
  bool operator==(const Section&) const = default;
};

struct Board {
  QStringList lines;
  QList<Section> sections;

  QList<Entry> allEntries() const;
  std::optional<Section> preamble() const;
  // Every preamble entry and the important entries of headed sections, in line order.
  QList<Entry> surfaced() const;
  // Headed section by name, trimmed and case-insensitive.
  std::optional<Section> section(const QString& name) const;
  // Headed sections other than the private and the work section.
  QList<Section> otherSections() const;
  bool operator==(const Board&) const = default;
};

Board parse(const QString& text);
int indentWidth(const QString& line);
// "▸" or "▾" after the indentation, followed by a space or the line end.
bool isAccordionHeader(const QString& line);

// --- Editing ---------------------------------------------------------------------

struct Extracted {
  QString text;       // the note without the entry
  QStringList block;  // the entry and its deeper lines, shifted to the first column
  bool operator==(const Extracted&) const = default;
};

// Ticks an open line, unticks a done line to a bullet and a resolved one to a question.
std::optional<QString> toggleDone(const QString& text, int lineIndex, const QString& expecting,
                                  const MarkerSet& set);
// Typed text as one task line; nothing when it is blank.
std::optional<QString> formatBody(const QString& typed, const QString& bullet);
// The inserting operations end their result with a line feed.
QString appendBlock(const QStringList& block, const QString& text);
QString insertBlockIntoPreamble(const QStringList& block, const QString& text);
QString addToPreamble(const QString& typed, const QString& text, const MarkerSet& set);
std::optional<Extracted> extractEntry(const QString& text, int lineIndex, const QString& expecting);
std::optional<int> headingIndex(const QString& name, const QStringList& lines);
QString ensureSection(const QString& name, const QString& text);
QString insertBlock(const QStringList& block, const QString& section, const QString& text);
QString addTask(const QString& typed, const QString& section, const QString& text,
                const MarkerSet& set);

}  // namespace MainBoard
