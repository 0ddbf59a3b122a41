/*
 * Holds the notes in memory and answers link resolution, backlinks, search and tag counts from
 * them. Building turns each text into lines, property tags, fenced line numbers and a folded copy;
 * the constructor then sorts the notes by kind and fills the key and path maps, whose values are
 * positions in the sorted list. Backlinks resolve each link through the key map, just as a direct
 * lookup does. Tags and links are read with fenced lines and inline code left out, whereas the
 * word search looks at those as well.
 */
#include "core/NoteIndex.h"

#include <algorithm>

#include "core/CanonicalPath.h"
#include "core/Frontmatter.h"
#include "core/MarkdownBlocks.h"
#include "core/Text.h"
#include "core/TextFold.h"
#include "core/WikiLinks.h"

QString toRaw(NoteKind kind) {
  switch (kind) {
    case NoteKind::page:
      return QStringLiteral("page");
    case NoteKind::project:
      return QStringLiteral("project");
    case NoteKind::subpage:
      return QStringLiteral("subpage");
    case NoteKind::daily:
      return QStringLiteral("daily");
    case NoteKind::file:
      return QStringLiteral("file");
  }
  return {};
}

template <>
std::optional<NoteKind> fromRaw<NoteKind>(const QString& raw) {
  // Goes through toRaw, so the two directions cannot disagree. A new kind must be added to this
  // list as well, or its string gives nullopt.
  for (NoteKind k :
       {NoteKind::page, NoteKind::project, NoteKind::subpage, NoteKind::daily, NoteKind::file})
    if (toRaw(k) == raw) return k;
  return std::nullopt;
}

size_t qHash(const NoteSource& s, size_t seed) {
  return qHashMulti(seed, s.id, s.url, s.title, int(s.kind), s.aliases, s.detail);
}

namespace {

// Spaces and tabs only: the index trims nothing else.
QStringView trimBlanks(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && Text::isBlank(s[b])) ++b;
  while (e > b && Text::isBlank(s[e - 1])) --e;
  return s.mid(b, e - b);
}

// The note-name key. ASCII names, the common case, are keyed without the full Unicode
// fold, which gives the same result for them.
QString nameKey(const QString& name) {
  if (!TextFold::isAscii(name)) return WikiLinks::key(name);
  QString key = trimBlanks(name).toString();
  for (QChar& c : key)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  return key;
}

bool hasFenceRun(const QString& text) {
  return text.contains(QLatin1String("```")) || text.contains(QLatin1String("~~~"));
}

QSet<int> fencedLines(const QStringList& lines, bool mayHaveFence) {
  if (!mayHaveFence) return {};
  return MarkdownBlocks::fencedLineIndices(lines);
}

// The line with inline code blanked by spaces; unchanged without a backtick.
QString withoutInlineCode(const QString& line) {
  if (!line.contains(u'`')) return line;
  QString out = line;
  const QList<TextRange> ranges = MarkdownBlocks::inlineCodeRanges(line);
  // Each range is replaced by as many spaces as it had characters, so a link or tag range found in
  // the blanked line also fits the raw line that a hit carries.
  for (auto it = ranges.crbegin(); it != ranges.crend(); ++it)
    out.replace(it->location, it->length, QString(it->length, u' '));
  return out;
}

// Calls fn(index, text) for each line outside fenced code that holds `needle`, with its
// inline code blanked (the needle is tested again after blanking by the caller's parser).
// Same lines as linkLines(), filtered by the cheap test first.
template <typename Fn>
bool forEachLinkLine(const IndexedNote& note, QStringView needle, Fn fn) {
  const QStringList& lines = note.lines;
  for (int i = 0; i < lines.size(); ++i) {
    if (!lines[i].contains(needle)) continue;
    if (!note.codeLines.isEmpty() && note.codeLines.contains(i)) continue;
    // A false from fn ends the walk and is passed on; the tag search uses this to stop once it has
    // enough hits.
    if (!fn(i, withoutInlineCode(lines[i]))) return false;
  }
  return true;
}

// A key matches its own tag and the tags below it: "projekt" matches "projekt/3" but not
// "projekte", because the character after the prefix must be a slash. The size comparison comes
// first so that at() is not read past the end.
bool tagMatches(const QString& tagKey, const QString& key) {
  return tagKey.size() >= key.size() && tagKey.startsWith(key) &&
         (tagKey.size() == key.size() || tagKey.at(key.size()) == u'/');
}

// Start and end in the raw line of the folded match [from, from + length).
TextRange rawRange(const QList<qsizetype>& origins, qsizetype from, qsizetype length) {
  // origins[i] is the raw position of folded character i, and the entry after the match gives its
  // end, so the list must reach one past the match. With origins 0, 1, 2, 2, 3, 4 and a match at 0
  // of length 3, last moves from 3 to 4, and the range is 0 to 3 in the raw line.
  qsizetype last = from + length;
  // A match that ends inside the expansion of one character takes the whole character.
  while (last > from && last < origins.size() - 1 && origins[last] == origins[last - 1]) ++last;
  const qsizetype start = origins[from];
  return {start, origins[last] - start};
}

int compareCodePoints(const QString& a, const QString& b) {
  // QString compares UTF-16 units, which puts surrogate pairs before U+E000 to U+FFFF. Converting
  // to UCS-4 first gives true code point order.
  const QList<uint> x = a.toUcs4(), y = b.toUcs4();
  const auto r = std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end());
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

IndexedNote::IndexedNote(NoteSource source, QStringList lines, QStringList propertyTags)
    : source(std::move(source)), lines(std::move(lines)), propertyTags(std::move(propertyTags)) {
  // The parameter of the same name has been moved from by now, so the body must read the member
  // through this.
  const QString text = Text::joinLines(this->lines);
  codeLines = fencedLines(this->lines, hasFenceRun(text));
  m_folded = TextFold::fold(text);
}

// The folded text is left out: it follows from the lines, and may still be null in a note
// assembled field by field.
bool IndexedNote::operator==(const IndexedNote& other) const {
  return source == other.source && lines == other.lines && propertyTags == other.propertyTags &&
         codeLines == other.codeLines;
}

size_t qHash(const IndexedNote& note, size_t seed) {
  size_t h = qHashMulti(seed, note.source, note.lines, note.propertyTags);
  // The set has no fixed order, so its hash must not depend on the order of iteration, or equal
  // notes could hash differently.
  return qHashRangeCommutative(note.codeLines.begin(), note.codeLines.end(), h);
}

QList<std::pair<int, QString>> IndexedNote::linkLines() const {
  QList<std::pair<int, QString>> out;
  out.reserve(lines.size());
  for (int i = 0; i < lines.size(); ++i) {
    if (codeLines.contains(i)) continue;
    out.append({i, withoutInlineCode(lines[i])});
  }
  return out;
}

int IndexedNote::tagsLineIndex() const {
  const int n = Frontmatter::lineCount(lines);
  for (int i = 0; i < n && i < lines.size(); ++i)
    if (Text::lower(lines[i]).startsWith(QLatin1String("tags:"))) return i;
  // Without a tags line, a hit points at the first line of the note.
  return 0;
}

NoteIndex::NoteIndex(QList<IndexedNote> notes) {
  // This order settles clashes, as the maps below keep the first note for a key: of two notes with
  // the same title, the one with the lower NoteKind value wins, and within a kind the one given
  // first. It must come before the maps are filled, since they store positions.
  std::stable_sort(notes.begin(), notes.end(), [](const IndexedNote& a, const IndexedNote& b) {
    return int(a.source.kind) < int(b.source.kind);
  });
  m_notes = std::move(notes);
  // Notes assembled field by field carry no search text yet.
  for (IndexedNote& n : m_notes)
    if (n.m_folded.isNull()) n.m_folded = TextFold::fold(Text::joinLines(n.lines));
  m_byKey.reserve(m_notes.size() * 3);
  m_byPath.reserve(m_notes.size());
  // Titles first, then aliases: a title always beats an alias.
  for (int i = 0; i < m_notes.size(); ++i) {
    const QString key = nameKey(m_notes[i].source.title);
    if (!key.isEmpty() && !m_byKey.contains(key)) m_byKey.insert(key, i);
  }
  for (int i = 0; i < m_notes.size(); ++i) {
    for (const QString& alias : m_notes[i].source.aliases) {
      const QString key = nameKey(alias);
      if (!key.isEmpty() && !m_byKey.contains(key)) m_byKey.insert(key, i);
    }
  }
  for (int i = 0; i < m_notes.size(); ++i) {
    // note() puts its argument through the same call, so both sides of the lookup have the same
    // form.
    const QString path = LibraryMigration::canonical(m_notes[i].source.url);
    if (!m_byPath.contains(path)) m_byPath.insert(path, i);
  }
}

NoteIndex NoteIndex::build(const QList<std::pair<NoteSource, QString>>& notes) {
  QList<IndexedNote> indexed;
  indexed.reserve(notes.size());
  for (const auto& [source, text] : notes) {
    IndexedNote note;
    note.source = source;
    note.lines = Text::splitLines(text);
    // Only the block's own lines matter to the tags, so the parser sees just those.
    const int head = Frontmatter::lineCount(note.lines);
    if (head > 0) note.propertyTags = Frontmatter::tags(Text::joinLines(note.lines.mid(0, head)));
    note.codeLines = fencedLines(note.lines, hasFenceRun(text));
    note.m_folded = TextFold::fold(text);
    indexed.append(std::move(note));
  }
  return NoteIndex(std::move(indexed));
}

const NoteIndex& NoteIndex::empty() {
  static const NoteIndex index;
  return index;
}

// Tries the whole target without its ".md" first, then only its last path piece:
// "Projekte/Plan.md" is looked up as "Projekte/Plan" and then as "Plan". The size test skips the
// second lookup when it would repeat the first. An empty target gives -1, because empty keys are
// not put in the map.
int NoteIndex::resolvePosition(const QString& target) const {
  QString t = trimBlanks(target).toString();
  if (t.endsWith(QLatin1String(".md"), Qt::CaseInsensitive)) t.chop(3);
  if (const auto it = m_byKey.constFind(nameKey(t)); it != m_byKey.cend()) return *it;
  const QStringList pieces = t.split(u'/', Qt::SkipEmptyParts);
  if (!pieces.isEmpty() && pieces.last().size() < t.size()) {
    if (const auto it = m_byKey.constFind(nameKey(pieces.last())); it != m_byKey.cend()) return *it;
  }
  return -1;
}

std::optional<IndexedNote> NoteIndex::resolve(const QString& target) const {
  const int pos = resolvePosition(target);
  if (pos < 0) return std::nullopt;
  return m_notes[pos];
}

std::optional<IndexedNote> NoteIndex::note(const QString& url) const {
  const auto it = m_byPath.constFind(LibraryMigration::canonical(url));
  if (it == m_byPath.cend()) return std::nullopt;
  return m_notes[*it];
}

std::optional<IndexedNote> NoteIndex::noteWithId(const QString& id) const {
  // Ids have no map, so this walks the notes and takes the first match.
  for (const IndexedNote& n : m_notes)
    if (n.source.id == id) return n;
  return std::nullopt;
}

QList<NoteHit> NoteIndex::backlinks(const IndexedNote& target) const {
  QList<NoteHit> hits;
  const QString& targetId = target.source.id;
  for (const IndexedNote& note : m_notes) {
    if (note.source.id == targetId) continue;
    forEachLinkLine(note, u"[[", [&](int index, const QString& text) {
      if (!text.contains(QLatin1String("[["))) return true;
      for (const WikiLinks::Link& link : WikiLinks::links(text)) {
        // Links are resolved, not compared as text, so one written with an alias or a path counts
        // too. If two notes share a title, the link counts only for the one that resolution picks.
        const int pos = resolvePosition(link.target);
        if (pos >= 0 && m_notes[pos].source.id == targetId) {
          hits.append({note, index, note.lines[index], link.range});
          // One hit per line is enough, however many of its links lead to the target.
          break;
        }
      }
      return true;
    });
  }
  return hits;
}

QList<NoteHit> NoteIndex::search(const QString& query, int limit) const {
  QList<NoteHit> hits;
  const QString q = trimBlanks(query).toString();
  if (q.isEmpty()) return hits;

  // "#projekt" is looked up as a tag, "#projekt offen" goes on to the word search with its # kept,
  // and a lone "#" finds nothing.
  if (q.startsWith(u'#') && !q.contains(u' ')) {
    const QString key = nameKey(q.mid(1));
    if (key.isEmpty()) return hits;
    for (const IndexedNote& note : m_notes) {
      for (const QString& tag : note.propertyTags) {
        if (tagMatches(nameKey(tag), key)) {
          const int line = note.tagsLineIndex();
          // value() gives an empty string if the note has no such line, and there is no range
          // because the tag was not located within the line.
          hits.append({note, line, note.lines.value(line), std::nullopt});
          break;
        }
      }
      const bool go = forEachLinkLine(note, u"#", [&](int index, const QString& text) {
        if (!text.contains(u'#')) return true;
        for (const WikiLinks::Tag& tag : WikiLinks::tags(text)) {
          if (!tagMatches(nameKey(tag.name), key)) continue;
          hits.append({note, index, note.lines[index], tag.range});
          return hits.size() < limit;
        }
        return true;
      });
      if (!go) return hits;
    }
    return hits;
  }

  QStringList words;
  qsizetype start = -1;
  // The loop runs one step past the end, where the end counts as a space, so that the last word is
  // closed too.
  for (qsizetype i = 0; i <= q.size(); ++i) {
    const bool space = i == q.size() || Text::isWhitespace(q.at(i).unicode());
    if (space && start >= 0) {
      words.append(TextFold::fold(QStringView(q).mid(start, i - start)));
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  if (words.isEmpty()) return hits;
  for (const IndexedNote& note : m_notes) {
    // The folded whole text rules out most notes before any line is looked at.
    bool all = true;
    for (const QString& w : words) all = all && note.m_folded.contains(w);
    if (!all) continue;
    // The folded text is walked in step with the lines, so folding must keep every line break and
    // add none; otherwise hits would name the wrong line.
    const QStringView folded(note.m_folded);
    qsizetype lineStart = 0;
    for (int i = 0; i < note.lines.size(); ++i) {
      qsizetype lineEnd = folded.indexOf(u'\n', lineStart);
      if (lineEnd < 0) lineEnd = folded.size();
      const QStringView line = folded.mid(lineStart, lineEnd - lineStart);
      lineStart = lineEnd + 1;
      bool match = true;
      // All words must stand in the same line, in whatever order, and parts of words count.
      for (const QString& w : words) match = match && line.contains(w);
      if (!match) continue;
      QList<qsizetype> origins;
      // The stored folded text has no way back to raw positions, so a matching line is folded
      // again, this time with its origins. Folding it alone must give the same text as folding it
      // within the whole, or the first word would not be found.
      const QString refolded = TextFold::fold(note.lines[i], &origins);
      const qsizetype at = refolded.indexOf(words.first());
      hits.append({note, i, note.lines[i], rawRange(origins, at, words.first().size())});
      if (hits.size() >= limit) return hits;
    }
  }
  return hits;
}

QList<TagCount> NoteIndex::allTags() const {
  QHash<QString, int> position;
  QList<TagCount> tags;
  auto count = [&](const QString& name) {
    const QString key = nameKey(name);
    const auto it = position.constFind(key);
    if (it != position.cend()) {
      ++tags[*it].count;
    } else {
      // The size before the append is the position of the new entry. Spellings with the same key
      // share the entry of the one met first: "Projekt" and then "projekt" give "Projekt" with a
      // count of 2.
      position.insert(key, int(tags.size()));
      tags.append({name, 1});
    }
  };
  for (const IndexedNote& note : m_notes) {
    for (const QString& tag : note.propertyTags) count(tag);
    forEachLinkLine(note, u"#", [&](int, const QString& text) {
      if (text.contains(u'#'))
        for (const WikiLinks::Tag& tag : WikiLinks::tags(text)) count(tag.name);
      return true;
    });
  }
  // Sorting makes the positions stored above stale, so counting must be finished by here. Equal
  // counts are ordered by NFC name, so that composed and decomposed spellings sort alike.
  std::stable_sort(tags.begin(), tags.end(), [](const TagCount& a, const TagCount& b) {
    if (a.count != b.count) return a.count > b.count;
    return compareCodePoints(Text::nfc(a.name), Text::nfc(b.name)) < 0;
  });
  return tags;
}
