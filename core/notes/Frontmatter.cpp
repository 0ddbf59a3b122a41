/*
 * Reads and edits the block of "key: value" lines between two "---" lines at the start of a note.
 * For reading, lineCount() finds the block and parse() turns its lines into entries, on which
 * value(), tags() and merging() build. For editing, extent() finds the lines of one key and
 * setting() or removing() replaces or drops those, so comments and unknown lines stay.
 * tagsOfUtf8() is a second reader for tags that works on bytes; a change to the rules of parse()
 * or tags() has to be made there as well.
 */
#include "core/notes/Frontmatter.h"

#include "core/text/Text.h"

namespace Frontmatter {
namespace {

const QString kDelimiter = QStringLiteral("---");

bool keysEqual(const QString& a, const QString& b) {
  // Lowering both sides makes "Tags" and "tags" the same key for lookups and edits.
  return Text::equalCanonical(Text::lower(a), Text::lower(b));
}

bool isDelimiter(const QString& line) {
  // The first test refuses an indented "---", which trimming alone would let through; blanks or a
  // "\r" after the dashes are fine.
  return line.startsWith(kDelimiter) && Text::trimmedWithLineBreaks(line) == kDelimiter;
}

bool isListItemLine(const QString& line) {
  const QString t = Text::trimmedWithLineBreaks(line);
  // A bare "-" is an empty item. The line is trimmed first, so items may be indented or stand
  // flush with their key.
  return t.startsWith(QStringLiteral("- ")) || t == u'-';
}

struct KeyValue {
  QString key;
  QString raw;
};

std::optional<KeyValue> keyValue(QString line) {
  if (line.endsWith(u'\r')) line.chop(1);
  // Indented lines, comments and list items are never keys.
  if (line.isEmpty() || Text::isWhitespace(line[0].unicode()) || line[0] == u'#' ||
      line[0] == u'-') {
    return std::nullopt;
  }
  const qsizetype colon = line.indexOf(u':');
  if (colon < 0) return std::nullopt;
  const QString key = Text::trimmed(QStringView(line).left(colon));
  if (key.isEmpty()) return std::nullopt;
  // "time:12" or "http://x" is no key line.
  if (colon + 1 < line.size() && line[colon + 1] != u' ' && line[colon + 1] != u'\t') {
    return std::nullopt;
  }
  return KeyValue{key, Text::trimmed(QStringView(line).mid(colon + 1))};
}

// Undoes quoteIfNeeded(): "a \"b\"" in double quotes comes back as a "b". Single quotes are only
// taken off, and text whose first and last characters differ is returned unchanged.
QString unquote(const QString& s) {
  if (s.size() < 2 || s.front() != s.back()) return s;
  if (s.front() == u'"')
    return s.mid(1, s.size() - 2).replace(QStringLiteral("\\\""), QStringLiteral("\""));
  if (s.front() == u'\'') return s.mid(1, s.size() - 2);
  return s;
}

// Splits the inside of "[...]" at commas, keeping a quoted item whole: the writer wraps an
// item holding a comma in double quotes, so "Müller, Hans" must come back as one item. A
// quote counts as closing only where a comma or the end of the list follows it.
QList<QStringView> splitInlineList(QStringView inner) {
  // Traced for "Müller, Hans", b with its quotes: the quote at 0 is closed by the one at 13, since
  // a comma follows at 14. The first piece is therefore [0, 14) and the next starts at 15. Pieces
  // keep their quotes and blanks for the caller to remove.
  QList<QStringView> pieces;
  const qsizetype n = inner.size();
  qsizetype start = 0;
  while (true) {
    qsizetype p = start;
    while (p < n && Text::isWhitespace(inner[p].unicode())) ++p;
    qsizetype end = -1;
    if (p < n && (inner[p] == u'"' || inner[p] == u'\'')) {
      for (qsizetype j = p + 1; j < n && end < 0; ++j) {
        if (inner[j] != inner[p]) continue;
        qsizetype k = j + 1;
        while (k < n && Text::isWhitespace(inner[k].unicode())) ++k;
        if (k == n || inner[k] == u',') end = k;
      }
    }
    // Reached for an unquoted item and for a quote that never closes; both end at the next comma,
    // so a stray quote cannot swallow the rest of the list.
    if (end < 0) {
      end = inner.indexOf(u',', start);
      if (end < 0) end = n;
    }
    pieces.append(inner.mid(start, end - start));
    // After a trailing comma, start equals n and one more empty piece is added before the loop
    // ends here; parseValue() drops it.
    if (end >= n) break;
    start = end + 1;
  }
  return pieces;
}

Value parseValue(const QString& raw) {
  if (raw.startsWith(u'[') && raw.endsWith(u']') && raw.size() >= 2) {
    QStringList items;
    for (const QStringView piece : splitInlineList(QStringView(raw).mid(1, raw.size() - 2))) {
      const QString item = unquote(Text::trimmed(piece));
      // "[a, , b]" gives two items, and "[]" an empty list.
      if (!item.isEmpty()) items.append(item);
    }
    return Value::list(items);
  }
  return Value::text(unquote(raw));
}

QString quoteIfNeeded(const QString& v) {
  // Characters that would give an unquoted value another meaning when they come first. Inside a
  // value only ": ", " #" and a final ":" matter, so "a-b" stays bare while "-b" is quoted.
  static const QString kSpecialFirst = QStringLiteral("[{#&*!|>'\"%@`-?");
  const bool needed = v.contains(QStringLiteral(": ")) || v.contains(QStringLiteral(" #")) ||
                      v.endsWith(u':') || (!v.isEmpty() && kSpecialFirst.contains(v.front())) ||
                      v != Text::trimmed(v);
  if (!needed) return v;
  return u'"' + QString(v).replace(u'"', QStringLiteral("\\\"")) + u'"';
}

// A line break inside a key or value would end its line early and could close the block
// ("\n---\n") or start a key of its own, so each one (CRLF counted once) is written as a space.
QString oneLine(const QString& s) {
  if (!s.contains(u'\n') && !s.contains(u'\r')) return s;
  QString result = s;
  // Must come before the single replacements, or a CRLF would turn into two spaces.
  result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  result.replace(u'\r', u' ');
  result.replace(u'\n', u' ');
  return result;
}

QStringList serialize(const QString& rawKey, const Value& value, bool block) {
  const QString key = oneLine(rawKey);
  if (!value.isList()) {
    if (value.string().isEmpty()) return {key + u':'};
    return {key + QStringLiteral(": ") + quoteIfNeeded(oneLine(value.string()))};
  }
  // An empty list leaves only "key:" in this form, which parse() reads back as empty text; items()
  // is empty either way.
  if (block) {
    QStringList lines{key + u':'};
    for (const QString& item : value.items())
      lines.append(QStringLiteral("  - ") + quoteIfNeeded(oneLine(item)));
    return lines;
  }
  QStringList items;
  for (const QString& raw : value.items()) {
    const QString item = oneLine(raw);
    items.append(item.contains(u',') ? u'"' + item + u'"' : quoteIfNeeded(item));
  }
  return {key + QStringLiteral(": [") + items.join(QStringLiteral(", ")) + u']'};
}

struct Extent {
  qsizetype first = 0;
  qsizetype end = 0;  // one past the last line
};

// The lines one key occupies: its key line and, for an empty value, the list items below.
std::optional<Extent> extent(const QString& key, const QStringList& lines, int headCount) {
  // Index 0 and headCount - 1 are the delimiter lines and are never searched. The first matching
  // key wins, as in value().
  for (qsizetype i = 1; i < headCount - 1; ++i) {
    const std::optional<KeyValue> kv = keyValue(lines[i]);
    if (!kv || !keysEqual(kv->key, key)) continue;
    qsizetype end = i + 1;
    // The same rule as in parse(): a key with a value on its own line owns no items below it.
    // Otherwise an edit would remove lines that reading does not count as part of the key.
    if (kv->raw.isEmpty()) {
      while (end < headCount - 1 && isListItemLine(lines[end])) ++end;
    }
    return Extent{i, end};
  }
  return std::nullopt;
}

}  // namespace

Value Value::text(const QString& text) {
  Value v;
  v.m_text = text;
  return v;
}

Value Value::list(const QStringList& items) {
  Value v;
  v.m_kind = Kind::list;
  v.m_items = items;
  return v;
}

// Lets callers treat both kinds alike: a text is a list of one, an empty text a list of none.
QStringList Value::items() const {
  if (m_kind == Kind::list) return m_items;
  if (m_text.isEmpty()) return {};
  return {m_text};
}

// Counts both delimiter lines, so the lines between them have the indexes 1 to count - 2. For
// "---", "a: 1", "---" the result is 3 and the only key line is 1. Zero means there is no block.
int lineCount(const QStringList& lines) {
  if (lines.size() < 2 || !isDelimiter(lines[0])) return 0;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (isDelimiter(lines[i])) return int(i + 1);
  }
  return 0;  // an opening line without a closing line is no frontmatter
}

int lineCountOf(const QString& text) {
  // Spares notes without a block from being split into lines.
  if (!text.startsWith(kDelimiter)) return 0;
  return lineCount(Text::splitLines(text));
}

Split split(const QString& text) {
  const int n = lineCountOf(text);
  if (n == 0) return {QString(), text};
  qsizetype pos = 0;
  for (int line = 0; line < n; ++line) {
    const qsizetype lineFeed = text.indexOf(u'\n', pos);
    // The closing line is the last one and has no line feed, so the whole text is the block and
    // the body is empty.
    if (lineFeed < 0) return {text, QString()};
    pos = lineFeed + 1;
  }
  // The line feed of the closing line goes to the first part; the two parts joined give the text
  // again.
  return {text.left(pos), text.mid(pos)};
}

QList<Entry> parse(const QString& text) {
  const QStringList lines = Text::splitLines(text);
  const int n = lineCount(lines);
  QList<Entry> entries;
  qsizetype i = 1;
  // Without a block n is 0 and the loop does not run. Lines that are no key, such as comments, are
  // passed over one at a time.
  while (i < n - 1) {
    const std::optional<KeyValue> kv = keyValue(lines[i]);
    if (!kv) {
      ++i;
      continue;
    }
    if (!kv->raw.isEmpty()) {
      entries.append({kv->key, parseValue(kv->raw)});
      ++i;
      continue;
    }
    QStringList items;
    qsizetype j = i + 1;
    while (j < n - 1 && isListItemLine(lines[j])) {
      // Trimming brings the dash to the front, mid(1) drops it, and the rest is trimmed and
      // unquoted as an inline item would be.
      items.append(unquote(Text::trimmed(Text::trimmedWithLineBreaks(lines[j]).mid(1))));
      ++j;
    }
    if (items.isEmpty()) {
      // A key without value or items still yields an entry, so value() can tell an empty key from
      // a missing one.
      entries.append({kv->key, Value::text(QString())});
      ++i;
    } else {
      entries.append({kv->key, Value::list(items)});
      // Continues after the items just taken, at the next possible key.
      i = j;
    }
  }
  return entries;
}

std::optional<Value> value(const QString& key, const QString& text) {
  for (const Entry& entry : parse(text)) {
    // Of duplicate keys the first one counts.
    if (keysEqual(entry.key, key)) return entry.value;
  }
  return std::nullopt;
}

QStringList tags(const QString& text) {
  const std::optional<Value> v = value(QStringLiteral("tags"), text);
  if (!v) return {};
  QStringList names;
  if (v->isList()) {
    names = v->items();
  } else {
    QString current;
    // A plain text value separates names by spaces, commas or both: "a, b" gives "a" and "b",
    // because empty pieces between separators are not added.
    for (const QChar c : v->string()) {
      if (c == u' ' || c == u',') {
        if (!current.isEmpty()) names.append(current);
        current.clear();
      } else {
        current.append(c);
      }
    }
    if (!current.isEmpty()) names.append(current);
  }
  QStringList result;
  for (QString name : names) {
    // Just one "#" is removed, so "##x" becomes "#x" and a lone "#" disappears.
    if (name.startsWith(u'#')) name.remove(0, 1);
    if (!name.isEmpty() && !isSystemTag(name)) result.append(name);
  }
  return result;
}

namespace {

// The block's lines read from UTF-8 where they hold no whitespace or line break beyond
// ASCII: the rules above, with tab and space the only whitespace and "\n", "\v", "\f" and
// "\r" the only line breaks. Other characters are never any of the marks looked for.
bool isBlankByte(char c) { return c == ' ' || c == '\t'; }
bool isBreakByte(char c) { return c >= '\n' && c <= '\r'; }

QByteArrayView trimmedBytes(QByteArrayView s, bool breaksToo = false) {
  auto drop = [&](char c) { return isBlankByte(c) || (breaksToo && isBreakByte(c)); };
  while (!s.isEmpty() && drop(s.front())) s = s.sliced(1);
  while (!s.isEmpty() && drop(s.back())) s.chop(1);
  return s;
}

struct KeyValueBytes {
  QByteArrayView key;
  QByteArrayView raw;
};

// Same steps as the string version. Searching bytes for ":" or "#" is sound in UTF-8, since every
// byte of a longer sequence is 0x80 or above.
std::optional<KeyValueBytes> keyValue(QByteArrayView line) {
  if (line.endsWith('\r')) line.chop(1);
  if (line.isEmpty() || isBlankByte(line[0]) || line[0] == '#' || line[0] == '-')
    return std::nullopt;
  const qsizetype colon = line.indexOf(':');
  if (colon < 0) return std::nullopt;
  const QByteArrayView key = trimmedBytes(line.first(colon));
  if (key.isEmpty()) return std::nullopt;
  if (colon + 1 < line.size() && !isBlankByte(line[colon + 1])) return std::nullopt;
  return KeyValueBytes{key, trimmedBytes(line.sliced(colon + 1))};
}

bool isListItemLine(QByteArrayView line) {
  const QByteArrayView t = trimmedBytes(line, true);
  return t.startsWith("- ") || t == "-";
}

// unquote() on bytes; `escaped` tells that a double-quoted text's "\"" still need undoing.
QByteArrayView unquote(QByteArrayView s, bool* escaped) {
  *escaped = false;
  if (s.size() < 2 || s.front() != s.back()) return s;
  // A view cannot drop characters from its middle, so the flag puts off the replacement until a
  // string is made.
  if (s.front() == '"') *escaped = true;
  if (s.front() == '"' || s.front() == '\'') return s.sliced(1, s.size() - 2);
  return s;
}

// A key beyond ASCII is compared as a string.
bool isTagsKey(QByteArrayView key) {
  for (const char c : key)
    if (uchar(c) >= 0x80) return keysEqual(QString::fromUtf8(key), QStringLiteral("tags"));
  return key.compare("tags", Qt::CaseInsensitive) == 0;
}

// tags() of a block whose lines hold no whitespace beyond ASCII, the closing line included.
QStringList tagsOfPlainBlock(const std::vector<QByteArrayView>& lines) {
  struct Name {
    QByteArrayView bytes;
    bool escaped;
  };
  // Kept between calls to reuse its memory. The views in it point into the caller's text, so
  // leftovers of an earlier call must be cleared before use.
  thread_local std::vector<Name> names;
  names.clear();
  const qsizetype n = qsizetype(lines.size());
  for (qsizetype i = 1; i < n - 1;) {
    const std::optional<KeyValueBytes> kv = keyValue(lines[size_t(i)]);
    if (!kv) {
      ++i;
      continue;
    }
    const bool isTags = isTagsKey(kv->key);
    if (!kv->raw.isEmpty()) {
      // Other keys are passed over without looking at their values.
      if (!isTags) {
        ++i;
        continue;
      }
      const QByteArrayView raw = kv->raw;
      if (raw.startsWith('[') && raw.endsWith(']') && raw.size() >= 2) {
        const QByteArrayView inner = raw.sliced(1, raw.size() - 2);
        const qsizetype size = inner.size();
        qsizetype start = 0;
        // The blank test is the only difference: here it knows space and tab, which is enough
        // because the caller has ruled out wider whitespace.
        while (true) {  // as splitInlineList
          qsizetype p = start;
          while (p < size && isBlankByte(inner[p])) ++p;
          qsizetype end = -1;
          if (p < size && (inner[p] == '"' || inner[p] == '\'')) {
            for (qsizetype j = p + 1; j < size && end < 0; ++j) {
              if (inner[j] != inner[p]) continue;
              qsizetype k = j + 1;
              while (k < size && isBlankByte(inner[k])) ++k;
              if (k == size || inner[k] == ',') end = k;
            }
          }
          if (end < 0) {
            end = inner.indexOf(',', start);
            if (end < 0) end = size;
          }
          bool escaped = false;
          const QByteArrayView item = unquote(trimmedBytes(inner.sliced(start, end - start)), &escaped);
          if (!item.isEmpty()) names.push_back({item, escaped});
          if (end >= size) break;
          start = end + 1;
        }
      } else {
        bool escaped = false;
        const QByteArrayView text = unquote(raw, &escaped);
        qsizetype start = 0;
        // Runs one step past the end so that the last name is added too. For "a, b", k = 1 adds
        // "a", k = 2 only moves the start to 3, and k = 4, the size, adds "b".
        for (qsizetype k = 0; k <= text.size(); ++k) {
          if (k < text.size() && text[k] != ' ' && text[k] != ',') continue;
          if (k > start) names.push_back({text.sliced(start, k - start), escaped});
          start = k + 1;
        }
      }
      // Stops at the first tags key, even if it gave no names, because value() also takes the
      // first.
      break;
    }
    qsizetype j = i + 1;
    while (j < n - 1 && isListItemLine(lines[size_t(j)])) {
      if (isTags) {
        bool escaped = false;
        const QByteArrayView item =
            unquote(trimmedBytes(trimmedBytes(lines[size_t(j)], true).sliced(1)), &escaped);
        names.push_back({item, escaped});
      }
      ++j;
    }
    // An empty tags key ends the search as well; a later duplicate is not consulted.
    if (isTags) break;
    i = j > i + 1 ? j : i + 1;
  }
  QStringList result;
  // Only names that are kept become strings. The "#" goes first, then the escapes, and
  // isSystemTag() sees the finished name.
  for (Name name : names) {
    if (name.bytes.startsWith('#')) name.bytes = name.bytes.sliced(1);
    if (name.bytes.isEmpty()) continue;
    QString text = QString::fromUtf8(name.bytes);
    if (name.escaped) text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
    if (!isSystemTag(text)) result.append(text);
  }
  return result;
}

// Whether the UTF-8 text holds no whitespace or line break beyond ASCII.
bool plainSpacing(QByteArrayView s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    const uchar b = uchar(s[i]);
    if (b < 0x80) continue;
    // A sequence that is not well-formed goes the string's way too.
    const int more = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : -1;
    if (more < 0 || i + more >= s.size()) return false;
    // The mask keeps the payload bits of the lead byte: 0x1f, 0x0f or 0x07 for one, two or three
    // following bytes. The bytes C2 A0 give 2, then 2 << 6 | 0x20 = U+00A0.
    char32_t code = b & (0x3f >> more);
    for (int k = 1; k <= more; ++k) {
      if ((uchar(s[i + k]) & 0xc0) != 0x80) return false;
      code = (code << 6) | (uchar(s[i + k]) & 0x3f);
    }
    if (Text::isWhitespaceOrLineBreak(code)) return false;
    i += more;
  }
  return true;
}

bool isDelimiter(QByteArrayView line) {
  if (!line.startsWith("---")) return false;
  const QByteArrayView rest = line.sliced(3);
  // Wider whitespace after the dashes is left to the string version, so both readers agree on
  // where a block ends.
  if (!plainSpacing(rest)) return isDelimiter(QString::fromUtf8(line));
  return trimmedBytes(rest, true).isEmpty();
}

}  // namespace

// Walks the text line by line and stops at the closing delimiter, so the body of the note is not
// read. A block whose spacing is plain goes to tagsOfPlainBlock(); any other is converted and
// handed to tags().
QStringList tagsOfUtf8(QByteArrayView text) {
  if (!text.startsWith("---")) return {};
  thread_local std::vector<QByteArrayView> lines;
  lines.clear();
  bool closed = false, plain = true;
  // "<=" lets a text ending in a line feed produce its last, empty line, as splitting would; from
  // then becomes size + 1 and ends the loop.
  for (qsizetype from = 0; from <= text.size() && !closed;) {
    qsizetype end = text.indexOf('\n', from);
    if (end < 0) end = text.size();
    const QByteArrayView line = text.sliced(from, end - from);
    if (lines.empty() && !isDelimiter(line)) return {};
    closed = !lines.empty() && isDelimiter(line);
    plain = plain && plainSpacing(line);
    lines.push_back(line);
    from = end + 1;
  }
  // An opening line that is never closed makes no block, as in lineCount().
  if (!closed) return {};
  if (!plain) {
    const QByteArrayView last = lines.back();
    // The pointer difference is the length up to the end of the closing line, so only the block is
    // converted to UTF-16.
    return tags(QString::fromUtf8(text.first(last.data() + last.size() - text.data())));
  }
  return tagsOfPlainBlock(lines);
}

bool isSystemTag(const QString& name) {
  // An ASCII name is lowered letter by letter; most are told by their first letter.
  if (!name.isEmpty() && name[0].unicode() < 0x80) {
    // Setting bit 0x20 lowers an ASCII letter: "P" is 0x50 and becomes 0x70, "p". A name starting
    // with any other ASCII character is decided by this one test.
    const char16_t first = name[0].unicode() | 0x20;
    if (first != u'p' && first != u't') return false;
    bool ascii = true;
    for (const QChar c : name) ascii = ascii && c.unicode() < 0x80;
    // A name with characters beyond ASCII further on falls through to the full lowering below.
    if (ascii)
      return name.startsWith(QLatin1String("project/"), Qt::CaseInsensitive) ||
             name.startsWith(QLatin1String("type/"), Qt::CaseInsensitive);
  }
  const QString lowered = Text::lower(name);
  return lowered.startsWith(QStringLiteral("project/")) ||
         lowered.startsWith(QStringLiteral("type/"));
}

QString setting(const QString& key, const Value& value, const QString& text) {
  QStringList lines = Text::splitLines(text);
  const int n = lineCount(lines);
  // Without a block a new one is put before the text, which itself stays untouched, even if it is
  // empty.
  if (n == 0) {
    QStringList head{kDelimiter};
    head += serialize(key, value, false);
    head.append(kDelimiter);
    return head.join(u'\n') + u'\n' + text;
  }
  // The opening line decides the line ending for all lines written, so a CRLF block does not end
  // up mixed.
  const bool carriageReturns = lines[0].endsWith(u'\r');
  const auto written = [&](QStringList entryLines) {
    if (carriageReturns) {
      for (QString& line : entryLines) line.append(u'\r');
    }
    return entryLines;
  };
  const std::optional<Extent> found = extent(key, lines, n);
  if (!found) {
    const QStringList added = written(serialize(key, value, false));
    // n - 1 is the index of the closing line; inserting there puts a new key last in the block,
    // and adding k keeps its lines in order.
    for (qsizetype k = 0; k < added.size(); ++k) lines.insert(n - 1 + k, added[k]);
    return Text::joinLines(lines);
  }
  // Keep the file's spelling of the key, and a block list a block list.
  const QString fileKey = keyValue(lines[found->first])->key;
  // A span of two or more lines means the key had items below it, which is what asks for the block
  // form. A single text value is written on one line in either form.
  const QStringList replaced = written(serialize(fileKey, value, found->end - found->first >= 2));
  lines.remove(found->first, found->end - found->first);
  for (qsizetype k = 0; k < replaced.size(); ++k) lines.insert(found->first + k, replaced[k]);
  return Text::joinLines(lines);
}

QString removing(const QString& key, const QString& text) {
  QStringList lines = Text::splitLines(text);
  const int n = lineCount(lines);
  if (n == 0) return text;
  const std::optional<Extent> found = extent(key, lines, n);
  if (!found) return text;
  lines.remove(found->first, found->end - found->first);
  // Two lines left means only the delimiters remain, so they go as well: removing "a" from a block
  // holding just "a: 1" leaves the body alone.
  if (lineCount(lines) == 2) lines.remove(0, 2);
  return Text::joinLines(lines);
}

QString merging(const QList<Entry>& entries, const QString& text) {
  // Matches are looked up in the note as it was passed in, while the edits gather in result.
  const QList<Entry> existing = parse(text);
  QString result = text;
  for (const Entry& incoming : entries) {
    const auto match = std::find_if(existing.begin(), existing.end(),
                                    [&](const Entry& e) { return keysEqual(e.key, incoming.key); });
    if (match == existing.end()) {
      result = setting(incoming.key, incoming.value, result);
      continue;
    }
    if (Text::lower(match->key) != QStringLiteral("tags")) continue;  // the note's value wins
    const QStringList have = match->value.items();
    QStringList united = have;
    for (const QString& item : incoming.value.items()) {
      const bool known = std::any_of(united.begin(), united.end(), [&](const QString& u) {
        return Text::equalCanonical(u, item);
      });
      if (!known) united.append(item);
    }
    // When nothing new came in, the key is not rewritten and keeps its quoting and spacing.
    if (united.size() != have.size()) result = setting(match->key, Value::list(united), result);
  }
  return result;
}

}  // namespace Frontmatter
