#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/text/TextEdit.h"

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

  // The canonical key of `pathKeyOf` as the collector found it, so that the index need not
  // resolve every path again. Used only while `pathKeyOf` equals `url`; not part of the
  // value.
  QString pathKey = {};
  QString pathKeyOf = {};

  // The canonical path key of `url`: the kept one when it fits, else resolved now.
  QString canonicalPath() const;

  bool operator==(const NoteSource& o) const {
    return id == o.id && url == o.url && title == o.title && kind == o.kind &&
           aliases == o.aliases && detail == o.detail;
  }
};
size_t qHash(const NoteSource& source, size_t seed = 0);

// The lines of a note: its text split at line feeds only, a carriage return staying at the
// end of its line. Reads like a const QStringList. The index keeps the text whole, as UTF-8
// (half the size of UTF-16 for most notes, and the form files arrive in), and makes a line's
// UTF-16 form, or the list, only when someone asks for it: the list costs one string per
// line and the index is rebuilt after every edit. Copies share the text and the list.
class NoteLines {
 public:
  NoteLines();                   // no lines at all
  NoteLines(QStringList lines);  // implicit: assigning a list replaces the lines
  NoteLines(std::initializer_list<QString> lines) : NoteLines(QStringList(lines)) {}
  static NoteLines fromText(const QString& text);
  // Text that is valid UTF-8 already, kept as it is.
  static NoteLines fromUtf8(QByteArray text);

  qsizetype size() const;
  qsizetype count() const { return size(); }
  bool isEmpty() const { return size() == 0; }
  // Line i, made from the text without making the list; empty outside the lines.
  QString line(qsizetype i) const;
  // Line i as it is kept, without converting it.
  QByteArrayView utf8Line(qsizetype i) const;
  // The text the lines were split from.
  QString text() const;
  const QByteArray& utf8() const;

  // Made on first use, then kept; safe from any thread.
  const QStringList& list() const;
  operator const QStringList&() const { return list(); }
  const QString& at(qsizetype i) const { return list().at(i); }
  const QString& operator[](qsizetype i) const { return list().at(i); }
  QString value(qsizetype i) const { return list().value(i); }
  const QString& first() const { return list().first(); }
  const QString& last() const { return list().last(); }
  QStringList::const_iterator begin() const { return list().cbegin(); }
  QStringList::const_iterator end() const { return list().cend(); }
  QStringList mid(qsizetype pos, qsizetype length = -1) const { return list().mid(pos, length); }
  bool contains(QStringView line) const { return list().contains(line); }
  template <typename Separator>
  QString join(const Separator& separator) const {
    return list().join(separator);
  }

  bool operator==(const NoteLines& other) const;
  friend bool operator==(const NoteLines& a, const QStringList& b) { return a.list() == b; }

 private:
  friend class NoteIndex;
  friend struct IndexedNote;
  struct Shared;
  std::shared_ptr<Shared> m;
};
size_t qHash(const NoteLines& lines, size_t seed = 0);

// One note as the index holds it.
struct IndexedNote {
  NoteSource source;
  NoteLines lines;
  QStringList propertyTags;  // the frontmatter tags, in their order
  QSet<int> codeLines;       // lines of fenced code blocks

  IndexedNote() = default;
  // Derives the fenced lines from the lines.
  IndexedNote(NoteSource source, NoteLines lines, QStringList propertyTags);
  // The form the index build uses: lines, tags and fenced lines from the text.
  static IndexedNote fromText(NoteSource source, const QString& text);
  // The same from text that is valid UTF-8.
  static IndexedNote fromUtf8(NoteSource source, QByteArray text);

  const QString& id() const { return source.id; }
  const QString& title() const { return source.title; }

  // The lines that can carry links and tags: fenced lines left out, inline code blanked
  // with spaces so that every offset still fits the raw line.
  QList<std::pair<int, QString>> linkLines() const;
  // The frontmatter line that starts with "tags:" (any case), else 0.
  int tagsLineIndex() const;

  bool operator==(const IndexedNote& other) const = default;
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
  // The collected notes with their files read, the way a rebuild makes the index: a text
  // in `unsavedTexts` (by canonical path) stands for its file, and a file that cannot be
  // read counts as empty. Reading and the work of each note run on several threads; the
  // result is the same as the one-thread build.
  // With `previous`, the index this one replaces, a note keeps what `previous` read and
  // parsed while its file is unchanged (same canonical path, size, modification time in
  // nanoseconds, inode and device) or its unsaved text is the one `previous` indexed; only
  // the others are read and parsed. The result is the index a full build gives.
  // With `ahead`, the read-ahead the walk that collected `sources` fed, notes it has read
  // are taken from it, the others read here; the result is the same.
  class ReadAhead;
  static NoteIndex fromFiles(const QList<NoteSource>& sources,
                             const QHash<QString, QString>& unsavedTexts = {},
                             const NoteIndex* previous = nullptr, ReadAhead* ahead = nullptr);
  static const NoteIndex& empty();

  const QList<IndexedNote>& notes() const { return m_notes; }

  // A link target: trimmed, ".md" dropped, then by name, then by the last "/" piece.
  std::optional<IndexedNote> resolve(const QString& target) const;
  std::optional<IndexedNote> note(const QString& url) const;  // by canonical path
  std::optional<IndexedNote> noteWithId(const QString& id) const;

  // One hit per line of another note that links to this one; read from a table the build
  // makes, so a query parses only the lines it returns.
  QList<NoteHit> backlinks(const IndexedNote& target) const;
  // "#tag" searches tags; anything else searches lines holding every word.
  QList<NoteHit> search(const QString& query, int limit) const;
  // Tags by count, most used first, equal counts by name.
  QList<TagCount> allTags() const;

 private:
  // A place where a note links to another: a line and the position its link target
  // resolves to.
  struct LinkSpot {
    int line;
    int target;
    bool operator==(const LinkSpot&) const = default;
  };
  // A link target as written, found without the link parser: `length` units from `start`
  // in the note's text. A line whose inline code could change its targets has `length`
  // -1: the link parser reads it.
  struct LinkRef {
    int line;
    int start;
    int length;
  };
  // Where a note's text came from, so that a rebuild can tell whether it changed.
  struct TextOrigin {
    enum class From : quint8 { given, file, unsaved } from = From::given;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const TextOrigin&) const = default;
  };
  // What a note's text gives the index, whatever the other notes are; shared by the
  // rebuilds for which the note stays unchanged.
  struct Parsed {
    TextOrigin origin;
    std::vector<LinkRef> refs;  // in text order
  };
  using ParsedPtr = std::shared_ptr<const Parsed>;
  using LinkSpots = std::shared_ptr<const std::vector<LinkSpot>>;

  struct Prepared;
  static Prepared prepare(IndexedNote note, TextOrigin origin);
  // How a build reads its files: where texts go, and the points it reads them at.
  struct Reading;
  // The file at `path` read and prepared, with no source yet.
  static Prepared readNote(const QString& path, const Reading& reading);
  static Prepared reuse(const NoteSource& source, const IndexedNote& note, ParsedPtr parsed);
  void assemble(std::vector<Prepared> prepared, const NoteIndex* previous = nullptr);
  bool sameNamesAndPlaces(const std::vector<Prepared>& prepared, const std::vector<int>& order,
                          const NoteIndex& previous) const;
  // The note whose title or alias has this name key, -1 when none.
  int keyPosition(QStringView key) const;
  int resolvePosition(QStringView target) const;
  // The same with `key` as room for the keys it looks up.
  int resolvePosition(QStringView target, QString& key) const;
  LinkSpots resolveRefs(int note) const;
  void makeBacklinkTable();

  QList<IndexedNote> m_notes;
  struct KeyTable;
  std::shared_ptr<const KeyTable> m_byKey;
  QHash<QString, int> m_byPath;
  QHash<QString, int> m_byId;                      // the first note of each id
  std::vector<ParsedPtr> m_parsed;  // per note
  // Per note, in text order; shared with the previous index while unchanged.
  std::vector<LinkSpots> m_linkSpots;
  // The lines that may link to each note: for note t, the entries from starts[t] up to
  // starts[t + 1], in index order.
  struct Backlink {
    int note;
    int line;
  };
  struct BacklinkTable {
    std::vector<int> starts;
    std::vector<Backlink> entries;
  };
  std::shared_ptr<const BacklinkTable> m_backlinks;
};

// Notes read ahead of a first build while the walk still lists folders: the walk hands
// over the files of each folder as soon as it has listed it, idle shared helper threads
// read and parse them meanwhile, and NoteIndex::fromFiles takes what they made
// instead of reading those files again (or reads a file itself where no thread has begun
// it). Worth it only where most files are to be read, so not for a rebuild.
class NoteIndex::ReadAhead {
 public:
  // For at most `most` files.
  explicit ReadAhead(qsizetype most);
  // Threads still reading finish on their own; what they read is dropped with the last.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // A file found, by the path it is collected under, on the walking thread, in walk order;
  // reading begins at `publish`. Past `most` files, or after `finish`, no file is taken.
  void add(const QString& path);
  // The files added since the last call are handed to the threads.
  void publish();
  // No more files come; threads end once they have nothing left to begin.
  void finish();
  // The files its threads have read so far.
  qsizetype filesRead() const;

 private:
  friend class NoteIndex;
  struct State;
  std::shared_ptr<State> m;
};
