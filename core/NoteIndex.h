#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "core/TextEdit.h"

// The kind of a note; the declaration order is the order of the index.
enum class NoteKind { page, project, subpage, daily, file };

QString toRaw(NoteKind kind);
template <typename E>
std::optional<E> fromRaw(const QString& raw);
// Exactly the five raw texts.
template <>
std::optional<NoteKind> fromRaw<NoteKind>(const QString& raw);

// One collected note.
struct NoteSource {
  QString id;
  QString url;  // absolute path of the note's Markdown file
  QString title;
  NoteKind kind = NoteKind::file;
  QStringList aliases;  // further lookup names, in priority order
  QString detail;       // short German subtitle shown beside the title

  bool operator==(const NoteSource&) const = default;
};
size_t qHash(const NoteSource& source, size_t seed = 0);

// One note as the index holds it.
struct IndexedNote {
  NoteSource source;
  QStringList lines;         // split at line feeds only; a carriage return stays
  QStringList propertyTags;  // the frontmatter tags, in their order
  QSet<int> codeLines;       // lines of fenced code blocks

  IndexedNote() = default;
  // Derives the fenced lines from the lines.
  IndexedNote(NoteSource source, QStringList lines, QStringList propertyTags);

  const QString& id() const { return source.id; }
  const QString& title() const { return source.title; }

  // The lines that can carry links and tags: fenced lines left out, inline code blanked
  // with spaces so that every offset still fits the raw line.
  QList<std::pair<int, QString>> linkLines() const;
  // The frontmatter line that starts with "tags:" (any case), else 0.
  int tagsLineIndex() const;

  // Equality covers the four stored fields; the search cache below follows from them.
  bool operator==(const IndexedNote& other) const;

 private:
  friend class NoteIndex;
  // The whole text folded for search, line feeds kept, so its lines match `lines`.
  QString m_folded;
};
size_t qHash(const IndexedNote& note, size_t seed = 0);

// One search or backlink hit.
struct NoteHit {
  IndexedNote note;
  int lineIndex = 0;
  QString line;                    // the raw line
  std::optional<TextRange> range;  // absent for a match in the frontmatter tags
  bool operator==(const NoteHit&) const = default;
};

struct TagCount {
  QString name;
  int count = 0;
  bool operator==(const TagCount&) const = default;
};

// The immutable index of every note: built in one pass, replaced whole on each rebuild.
// Pure and safe to read from any thread.
class NoteIndex {
 public:
  NoteIndex() = default;
  // Notes in any order; sorted by kind, stable within a kind.
  explicit NoteIndex(QList<IndexedNote> notes);
  // Pairs of a collected note and its text.
  static NoteIndex build(const QList<std::pair<NoteSource, QString>>& notes);
  static const NoteIndex& empty();

  const QList<IndexedNote>& notes() const { return m_notes; }

  // A link target: trimmed, ".md" dropped, then by name, then by the last "/" piece.
  std::optional<IndexedNote> resolve(const QString& target) const;
  std::optional<IndexedNote> note(const QString& url) const;  // by canonical path
  std::optional<IndexedNote> noteWithId(const QString& id) const;

  // One hit per line of another note that links to this one.
  QList<NoteHit> backlinks(const IndexedNote& target) const;
  // "#tag" searches tags; anything else searches lines holding every word.
  QList<NoteHit> search(const QString& query, int limit) const;
  // Tags by count, most used first, equal counts by name.
  QList<TagCount> allTags() const;

 private:
  int resolvePosition(const QString& target) const;

  QList<IndexedNote> m_notes;
  QHash<QString, int> m_byKey;
  QHash<QString, int> m_byPath;
};
