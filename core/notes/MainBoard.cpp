/*
 * Reads a notes board from Markdown text and rewrites that text to add, tick off or take out
 * entries. parse() splits it into a preamble and "## " sections and collects their marked lines as
 * entries; the Board and Section queries then filter those without parsing again. The functions
 * that change the text do not use a Board: they take the text whole and return a new one. Line
 * numbers go stale with an edit, so toggleDone() and extractEntry() also want the expected line
 * and give nothing when it differs.
 */
#include "core/notes/MainBoard.h"

#include <QSet>
#include <algorithm>

#include "core/notes/Frontmatter.h"
#include "core/notes/MarkdownBlocks.h"
#include "core/text/Text.h"

namespace MainBoard {
namespace {

QString foldedName(const QString& name) { return Text::lower(Text::trimmed(name)); }

bool sameName(const QString& a, const QString& b) {
  return Text::equalCanonical(foldedName(a), foldedName(b));
}

// The trimmed name of a "## " line, or nothing; ignores frontmatter and fences.
std::optional<QString> headingName(const QString& line) {
  // The space matters: "### " lines fail here, so deeper headings stay inside their section.
  if (!line.startsWith(QStringLiteral("## "))) return std::nullopt;
  QString name = Text::trimmed(QStringView(line).mid(3));
  if (name.isEmpty()) return std::nullopt;
  return name;
}

// Heading lines of a board: not in the frontmatter, not fenced.
bool isHeading(int index, const QStringList& lines, int frontmatter, const QSet<int>& fenced) {
  return index >= frontmatter && !fenced.contains(index) && headingName(lines.at(index));
}

QString withoutMarker(const QString& line) {
  return Text::trimmed(LineMarkers::setting(std::nullopt, line));
}

QString leadingBlanks(const QString& line) { return line.left(indentWidth(line)); }

QString joinedWithFinalLineFeed(const QStringList& lines) {
  QString text = Text::joinLines(lines);
  if (!text.endsWith(u'\n')) text += u'\n';
  return text;
}

// Index after the last non-blank line of [from, to), or `from` when all are blank.
int afterLastContent(const QStringList& lines, int from, int to) {
  for (int i = to - 1; i >= from; --i) {
    if (!Text::isBlankLine(lines.at(i))) return i + 1;
  }
  return from;
}

bool holds(const QStringList& lines, int index, const QString& expecting) {
  return index >= 0 && index < lines.size() && Text::equalCanonical(lines.at(index), expecting);
}

// Collects marked lines as entries in one pass. A line deeper than the current anchor belongs to
// it, whatever its own marker or depth: below "→ a", a tab and "? b" become the sub line "b" and
// no entry of their own. Accordion headers are tested before that, so one nested in an entry takes
// over from it.
QList<Entry> parseEntries(const QStringList& lines, LineRange range, const QSet<int>& code) {
  // The line that owns deeper-indented lines below it; width -1 when there is none.
  struct Anchor {
    int width = -1;
    qsizetype entry = -1;  // index into the result, or -1 for an accordion header
    explicit operator bool() const { return width >= 0; }
    void reset() { *this = Anchor{}; }
  };
  QList<Entry> entries;
  Anchor anchor;
  for (int i = range.start; i < range.end; ++i) {
    // Fenced code and blank lines cut the tie, so a deeper marked line after them can become an
    // entry itself.
    if (code.contains(i)) {
      anchor.reset();
      continue;
    }
    const QString& line = lines.at(i);
    const int w = indentWidth(line);
    if (Text::isBlankLine(QStringView(line).mid(w))) {
      anchor.reset();
      continue;
    }
    if (isAccordionHeader(line)) {
      anchor = Anchor{w, -1};
      continue;
    }
    if (anchor && w > anchor.width) {
      // Deeper lines below an accordion header are passed over: they become neither entries nor
      // sub lines.
      if (anchor.entry >= 0) {
        const QString sub = withoutMarker(line);
        if (!sub.isEmpty()) entries[anchor.entry].subLines << sub;
      }
      continue;
    }
    anchor.reset();
    const auto marker = LineMarkers::marker(line);
    const auto role = marker ? LineMarkers::role(marker->glyph) : std::nullopt;
    // An unmarked line sets no anchor, so deeper marked lines under it can still be entries.
    if (!role) continue;
    const QString text = withoutMarker(line);
    if (text.isEmpty()) continue;
    entries << Entry{i, line, w, *role, text, {}};
    anchor = Anchor{w, entries.size() - 1};
  }
  return entries;
}

}  // namespace

// --- Reading ---------------------------------------------------------------------

int indentWidth(const QString& line) { return int(Text::leadingBlankCount(line)); }

bool isAccordionHeader(const QString& line) {
  const int i = indentWidth(line);
  if (i >= line.size()) return false;
  const QChar c = line.at(i);
  if (c != u'▸' && c != u'▾') return false;
  return i + 1 == line.size() || line.at(i + 1) == u' ';
}

Board parse(const QString& text) {
  Board board;
  board.lines = Text::splitLines(text);
  const QStringList& lines = board.lines;
  const int count = static_cast<int>(lines.size());
  const int frontmatter = Frontmatter::lineCount(lines);
  const QSet<int> code = MarkdownBlocks::fencedLineIndices(lines);

  QList<int> headings;
  for (int i = 0; i < count; ++i) {
    if (isHeading(i, lines, frontmatter, code)) headings << i;
  }

  const LineRange preambleRange{std::min(frontmatter, count),
                                headings.isEmpty() ? count : headings.first()};
  if (!preambleRange.isEmpty()) {
    QList<Entry> entries = parseEntries(lines, preambleRange, code);
    // A preamble without entries gets no section, whereas a heading gets one even when nothing is
    // below it.
    if (!entries.isEmpty()) board.sections << Section{{}, std::nullopt, preambleRange, entries};
  }
  for (qsizetype k = 0; k < headings.size(); ++k) {
    const int h = headings.at(k);
    const int end = k + 1 < headings.size() ? headings.at(k + 1) : count;
    board.sections << Section{*headingName(lines.at(h)), h, LineRange{h, end},
                              parseEntries(lines, LineRange{h + 1, end}, code)};
  }
  return board;
}

QList<Entry> Board::allEntries() const {
  QList<Entry> result;
  for (const Section& s : sections) result += s.entries;
  return result;
}

std::optional<Section> Board::preamble() const {
  for (const Section& s : sections) {
    if (!s.headingIndex) return s;
  }
  return std::nullopt;
}

// Takes the whole preamble, completed entries included, but only the important entries of the
// named sections, and returns them in line order.
QList<Entry> Board::surfaced() const {
  QList<Entry> result;
  QSet<int> seen;
  auto add = [&](const Entry& e) {
    if (seen.contains(e.lineIndex)) return;
    seen.insert(e.lineIndex);
    result << e;
  };
  if (const auto first = preamble()) {
    for (const Entry& e : first->entries) add(e);
  }
  for (const Section& s : sections) {
    if (!s.headingIndex) continue;
    for (const Entry& e : s.entries) {
      if (e.role == MarkerRole::important) add(e);
    }
  }
  std::stable_sort(result.begin(), result.end(),
                   [](const Entry& a, const Entry& b) { return a.lineIndex < b.lineIndex; });
  return result;
}

std::optional<Section> Board::section(const QString& name) const {
  for (const Section& s : sections) {
    // The heading test keeps the unnamed preamble from answering to an empty name. With duplicate
    // headings the first one wins.
    if (s.headingIndex && sameName(s.name, name)) return s;
  }
  return std::nullopt;
}

QList<Section> Board::otherSections() const {
  QList<Section> result;
  for (const Section& s : sections) {
    if (s.headingIndex && !sameName(s.name, privateName) && !sameName(s.name, workName)) {
      result << s;
    }
  }
  return result;
}

// Important entries come first; within both groups the line order stays.
QList<Entry> Section::open() const {
  QList<Entry> important;
  QList<Entry> others;
  for (const Entry& e : entries) {
    if (e.isCompleted()) continue;
    (e.role == MarkerRole::important ? important : others) << e;
  }
  return important + others;
}

QList<Entry> Section::completed() const {
  QList<Entry> result;
  for (const Entry& e : entries) {
    if (e.isCompleted()) result << e;
  }
  return result;
}

// --- Editing ---------------------------------------------------------------------

std::optional<QString> toggleDone(const QString& text, int lineIndex, const QString& expecting,
                                  const MarkerSet& set) {
  QStringList lines = Text::splitLines(text);
  if (!holds(lines, lineIndex, expecting)) return std::nullopt;
  QString& line = lines[lineIndex];
  const auto marker = LineMarkers::marker(line);
  const auto role = marker ? LineMarkers::role(marker->glyph) : std::nullopt;
  // This default covers open and unmarked lines alike. The role before ticking is not remembered:
  // done goes back to a bullet, resolved to a question.
  QString glyph = set.done;
  if (role == MarkerRole::done) {
    glyph = set.bullet;
  } else if (role == MarkerRole::resolved) {
    glyph = set.question;
  }
  line = LineMarkers::setting(glyph, line);
  return Text::joinLines(lines);
}

std::optional<QString> formatBody(const QString& typed, const QString& bullet) {
  const QString t = Text::trimmedWithLineBreaks(typed);
  if (t.isEmpty()) return std::nullopt;
  // Text that already starts with a known marker keeps it, so typing "? why" adds a question and
  // not a bullet.
  if (LineMarkers::marker(t)) return t;
  const QString prefix = bullet + u' ';
  // Tested before the bare ">": otherwise "> buy" would keep its space and come out with two
  // behind the bullet.
  if (t.startsWith(QStringLiteral("> "))) return prefix + t.mid(2);
  if (t.startsWith(u'>')) return prefix + t.mid(1);
  if (t.startsWith(QStringLiteral("- "))) return prefix + t.mid(2);
  return prefix + t;
}

QString appendBlock(const QStringList& block, const QString& text) {
  if (block.isEmpty()) return text;
  QStringList lines = Text::splitLines(text);
  const int at = afterLastContent(lines, 0, static_cast<int>(lines.size()));
  for (qsizetype k = 0; k < block.size(); ++k) lines.insert(at + k, block.at(k));
  return joinedWithFinalLineFeed(lines);
}

QString insertBlockIntoPreamble(const QStringList& block, const QString& text) {
  if (block.isEmpty()) return text;
  QStringList lines = Text::splitLines(text);
  const int count = static_cast<int>(lines.size());
  const int s = std::min(Frontmatter::lineCount(lines), count);
  const QSet<int> fenced = MarkdownBlocks::fencedLineIndices(lines);
  int e = count;
  for (int i = s; i < count; ++i) {
    if (isHeading(i, lines, s, fenced)) {
      e = i;
      break;
    }
  }
  int at = s;
  QString indent;
  if (s != e) {
    int j = -1;
    for (int i = e - 1; i >= s; --i) {
      if (!fenced.contains(i) && LineMarkers::marker(lines.at(i))) {
        j = i;
        break;
      }
    }
    // The block goes directly below the last marked line outside fences and takes over its
    // indentation, so after a line of tab and "→ a" the new lines start with a tab too.
    if (j >= 0) {
      at = j + 1;
      indent = leadingBlanks(lines.at(j));
    } else {
      at = afterLastContent(lines, s, e);
    }
  }
  for (qsizetype k = 0; k < block.size(); ++k) lines.insert(at + k, indent + block.at(k));
  return joinedWithFinalLineFeed(lines);
}

QString addToPreamble(const QString& typed, const QString& text, const MarkerSet& set) {
  const auto line = formatBody(typed, set.bullet);
  if (!line) return text;
  return insertBlockIntoPreamble({*line}, text);
}

// Cuts out the entry with the deeper lines right below it, up to the first blank line or one no
// deeper than the entry, and shifts the block to the left margin. With b = 1, a line indented by
// two tabs keeps one, so the nesting below the entry survives.
std::optional<Extracted> extractEntry(const QString& text, int lineIndex,
                                      const QString& expecting) {
  QStringList lines = Text::splitLines(text);
  if (!holds(lines, lineIndex, expecting)) return std::nullopt;
  const int b = indentWidth(expecting);
  int end = lineIndex + 1;
  while (end < lines.size() && !Text::isBlankLine(lines.at(end)) &&
         indentWidth(lines.at(end)) > b) {
    ++end;
  }
  Extracted result;
  for (int i = lineIndex; i < end; ++i) {
    const QString& line = lines.at(i);
    result.block << line.mid(std::min(indentWidth(line), b));
  }
  lines.remove(lineIndex, end - lineIndex);
  // The cut can bring two blank lines together, one from above the entry and one from below; one
  // of them goes.
  if (lineIndex > 0 && lineIndex < lines.size() && Text::isBlankLine(lines.at(lineIndex - 1)) &&
      Text::isBlankLine(lines.at(lineIndex))) {
    lines.removeAt(lineIndex);
  }
  result.text = Text::joinLines(lines);
  return result;
}

std::optional<int> headingIndex(const QString& name, const QStringList& lines) {
  const QString wanted = foldedName(name);
  for (int i = 0; i < lines.size(); ++i) {
    const auto found = headingName(lines.at(i));
    if (found && Text::equalCanonical(Text::lower(*found), wanted)) return i;
  }
  return std::nullopt;
}

QString ensureSection(const QString& name, const QString& text) {
  QStringList lines = Text::splitLines(text);
  if (headingIndex(name, lines)) return text;
  const QString heading = QStringLiteral("## ") + Text::trimmed(name);
  if (text.isEmpty()) return heading + u'\n';
  // The section called privateName goes near the top: below the frontmatter, and below a "# "
  // title with the blank lines after it. Others are appended at the end.
  if (sameName(name, privateName)) {
    int p = std::min(Frontmatter::lineCount(lines), static_cast<int>(lines.size()));
    if (p < lines.size() && lines.at(p).startsWith(QStringLiteral("# "))) {
      ++p;
      while (p < lines.size() && Text::isBlankLine(lines.at(p))) ++p;
    }
    lines.insert(p, heading);
    return joinedWithFinalLineFeed(lines);
  }
  QString result = text;
  // The two steps put at least one blank line before the heading: "a" becomes "a\n\n", and a text
  // already ending that way stays as it is.
  if (!result.endsWith(u'\n')) result += u'\n';
  if (!result.endsWith(QStringLiteral("\n\n"))) result += u'\n';
  return result + heading + u'\n';
}

QString insertBlock(const QStringList& block, const QString& section, const QString& text) {
  if (block.isEmpty()) return text;
  // The heading is looked up in the extended text, because adding a section can move the lines.
  QStringList lines = Text::splitLines(ensureSection(section, text));
  const auto h = headingIndex(section, lines);
  // Reached for a blank name, since "## " alone is no heading. The original text comes back,
  // without what ensureSection() added.
  if (!h) return text;
  const int count = static_cast<int>(lines.size());
  int e = count;
  for (int i = *h + 1; i < count; ++i) {
    if (headingName(lines.at(i))) {
      e = i;
      break;
    }
  }
  // Blank lines before the next heading stay below the block. With the heading at 0, an entry at
  // 1, a blank line at 2 and the next heading at 3, at is 2.
  const int at = afterLastContent(lines, *h + 1, e);
  for (qsizetype k = 0; k < block.size(); ++k) lines.insert(at + k, block.at(k));
  return joinedWithFinalLineFeed(lines);
}

QString addTask(const QString& typed, const QString& section, const QString& text,
                const MarkerSet& set) {
  const auto line = formatBody(typed, set.bullet);
  if (!line) return text;
  return insertBlock({*line}, section, text);
}

}  // namespace MainBoard
