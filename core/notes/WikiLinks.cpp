#include "core/notes/WikiLinks.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>

#include "core/text/Patterns.h"
#include "core/text/Text.h"

namespace WikiLinks {
namespace {

QRegularExpression compiled(const QString& pattern) {
  QRegularExpression re(pattern);
  re.optimize();  // compile now, so that threads afterwards only read it
  return re;
}

// Not after "!" (an image embed); the heading after "#" is matched and dropped.
const QRegularExpression& linkRegex() {
  static const QRegularExpression re =
      compiled(QStringLiteral(R"((?<!!)\[\[([^\]\n|#]+)(?:#[^\]\n|]*)?(?:\|([^\]\n]+))?\]\])"));
  return re;
}

// A character a tag name starts with: a letter, a number or "_" (the Unicode categories L
// and N). Qt's character tables are the Unicode version of the pattern library's.
bool isNameStart(char32_t c) { return c == u'_' || QChar::isLetterOrNumber(c); }

// The code point at `i` and its length in units; a lone surrogate reads as U+FFFD, as the
// pattern library reads it.
char32_t codePointAt(QStringView s, qsizetype i, qsizetype* length) {
  const char16_t c = s[i].unicode();
  *length = 1;
  if (!QChar::isSurrogate(c)) return c;
  if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
    *length = 2;
    return QChar::surrogateToUcs4(c, s[i + 1].unicode());
  }
  return QChar::ReplacementCharacter;
}

char32_t codePointBefore(QStringView s, qsizetype i) {
  const char16_t c = s[i - 1].unicode();
  if (!QChar::isSurrogate(c)) return c;
  if (QChar::isLowSurrogate(c) && i >= 2 && QChar::isHighSurrogate(s[i - 2].unicode()))
    return QChar::surrogateToUcs4(s[i - 2].unicode(), c);
  return QChar::ReplacementCharacter;
}

// Spans that hold no tags: every "[[…]]" and "![[…]]" whatever its target (a heading link
// "[[#Setup]]" is no link), and every Markdown link destination, "](…)" or "](<…>)", whose
// "#" is an anchor. Found left to right, each after the end of the one before.
QList<TextRange> notTagSpans(QStringView s) {
  QList<TextRange> spans;
  const qsizetype n = s.size();
  // The first of `stop` or a line feed at or after `from`, or n.
  auto until = [&](qsizetype from, char16_t stop) {
    while (from < n && s[from] != stop && s[from] != u'\n') ++from;
    return from;
  };
  qsizetype i = 0;
  while (i + 1 < n) {
    qsizetype end = -1;
    if (s[i] == u'[' && s[i + 1] == u'[') {
      const qsizetype j = until(i + 2, u']');
      if (j + 1 < n && s[j] == u']' && s[j + 1] == u']') end = j + 2;
    } else if (s[i] == u']' && s[i + 1] == u'(') {
      if (i + 2 < n && s[i + 2] == u'<') {  // "](<…>)", else the plain form
        const qsizetype m = until(i + 3, u'>');
        if (m + 1 < n && s[m] == u'>' && s[m + 1] == u')') end = m + 2;
      }
      if (end < 0) {
        const qsizetype m = until(i + 2, u')');
        if (m < n && s[m] == u')') end = m + 1;
      }
    }
    if (end > i) {
      spans.append({i, end - i});
      i = end;
    } else {
      ++i;
    }
  }
  return spans;
}

TextRange capturedRange(const QRegularExpressionMatch& m, int group) {
  return {m.capturedStart(group), m.capturedLength(group)};
}

bool isReserved(const QString& name) {
  // Most names are told apart by their first character, without lowering the whole.
  if (!name.isEmpty() && name[0].unicode() < 0x80) {
    const char16_t first = name[0].unicode() | 0x20;
    bool may = false;
    for (const QStringView prefix : reservedTagPrefixes) may = may || prefix[0] == first;
    if (!may) return false;
  }
  const QString lowered = Text::lower(name);
  for (const QStringView prefix : reservedTagPrefixes) {
    if (lowered.startsWith(prefix) || lowered == prefix.chopped(1)) return true;
  }
  return false;
}

bool isAllNumeric(const QString& name) {
  if (!name.isEmpty() && name[0].unicode() < 0x80 && !(name[0] >= u'0' && name[0] <= u'9'))
    return false;
  for (const char32_t c : name.toUcs4()) {
    if (!Text::isNumber(c)) return false;
  }
  return true;
}

bool overlaps(TextRange a, TextRange b) { return a.location < b.end() && b.location < a.end(); }

}  // namespace

QList<Link> links(const QString& text) {
  QList<Link> result;
  QRegularExpressionMatchIterator it = linkRegex().globalMatch(Patterns::matchable(text));
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    Link link;
    link.target = Text::trimmed(m.capturedView(1));
    if (link.target.isEmpty()) continue;
    link.range = capturedRange(m, 0);
    link.targetRange = capturedRange(m, 1);
    if (m.hasCaptured(2)) {
      link.aliasRange = capturedRange(m, 2);
      QString alias = Text::trimmed(m.capturedView(2));
      if (!alias.isEmpty()) link.alias = alias;
    }
    result.append(link);
  }
  return result;
}

bool mayHoldLink(QStringView text) {
  for (qsizetype p = text.indexOf(u'['); p >= 0 && p + 1 < text.size();
       p = text.indexOf(u'[', p + 1))
    if (text[p + 1] == u'[') return true;
  return false;
}

bool mayHoldTag(QStringView text) {
  for (qsizetype p = text.indexOf(u'#'); p >= 0 && p + 1 < text.size();
       p = text.indexOf(u'#', p + 1)) {
    // A name starts with a letter, a number or "_"; any character beyond ASCII may.
    const char16_t c = text[p + 1].unicode();
    if (c >= 0x80 || c == u'_' || (c >= u'0' && c <= u'9') ||
        ((c | 0x20) >= u'a' && (c | 0x20) <= u'z'))
      return true;
  }
  return false;
}

// A hand scanner: tags are looked for in every line of every note on each index build. A
// tag is "#" not after a letter, number, "_", "/", "#" or "&" (a character entity such as
// "&#38;"), then a letter, number or "_", then any of those, "-" and "/".
QList<Tag> tags(const QString& input) {
  const QStringView text(input);
  const qsizetype n = text.size();
  QList<Tag> result;
  std::optional<QList<TextRange>> spans;  // made when the first tag needs them
  for (qsizetype p = text.indexOf(u'#'); p >= 0 && p + 1 < n; p = text.indexOf(u'#', p + 1)) {
    if (p > 0) {
      const char32_t before = codePointBefore(text, p);
      if (isNameStart(before) || before == u'/' || before == u'#' || before == u'&') continue;
    }
    qsizetype length = 0;
    if (!isNameStart(codePointAt(text, p + 1, &length))) continue;
    qsizetype end = p + 1 + length;
    while (end < n) {
      const char32_t c = codePointAt(text, end, &length);
      if (!isNameStart(c) && c != u'-' && c != u'/') break;
      end += length;
    }
    qsizetype nameEnd = end;
    while (nameEnd > p + 1 && (text[nameEnd - 1] == u'/' || text[nameEnd - 1] == u'-')) --nameEnd;
    const QString name = text.sliced(p + 1, nameEnd - p - 1).toString();
    if (name.isEmpty() || isReserved(name) || isAllNumeric(name)) continue;
    // "\#" is an escaped hash sign, written to be no tag.
    if (p > 0 && text[p - 1] == u'\\') continue;
    if (!spans) spans = notTagSpans(text);
    const TextRange whole{p, end - p};
    if (std::any_of(spans->begin(), spans->end(), [&](TextRange r) { return overlaps(whole, r); }))
      continue;
    result.append(Tag{{p, 1 + name.size()}, name});
  }
  return result;
}

namespace {

// The code point that starts at byte `i` of valid UTF-8, and its length in bytes; a byte
// that starts no well-formed sequence reads as U+FFFD, one byte long.
char32_t utf8At(QByteArrayView s, qsizetype i, qsizetype* length) {
  const uchar b = uchar(s[i]);
  *length = 1;
  if (b < 0x80) return b;
  const qsizetype need = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : -1;
  if (need < 0 || i + need >= s.size()) return QChar::ReplacementCharacter;
  char32_t c = b & (0x3f >> need);
  for (qsizetype k = 1; k <= need; ++k) {
    const uchar t = uchar(s[i + k]);
    if ((t & 0xc0) != 0x80) return QChar::ReplacementCharacter;
    c = (c << 6) | (t & 0x3f);
  }
  *length = need + 1;
  return c;
}

char32_t utf8Before(QByteArrayView s, qsizetype i) {
  qsizetype start = i - 1;
  while (start > 0 && i - start < 4 && (uchar(s[start]) & 0xc0) == 0x80) --start;
  qsizetype length = 0;
  const char32_t c = utf8At(s, start, &length);
  return start + length == i ? c : char32_t(QChar::ReplacementCharacter);
}

bool isNameStartByte(QByteArrayView s, qsizetype i, qsizetype* length) {
  const uchar b = uchar(s[i]);
  if (b < 0x80) {
    *length = 1;
    return b == '_' || (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
  }
  return isNameStart(utf8At(s, i, length));
}

// notTagSpans on UTF-8: the characters it looks for are ASCII, so the spans are the same
// ones, in bytes.
void notTagSpans(QByteArrayView s, std::vector<TextRange>& spans) {
  const qsizetype n = s.size();
  auto until = [&](qsizetype from, char stop) {
    while (from < n && s[from] != stop && s[from] != '\n') ++from;
    return from;
  };
  qsizetype i = 0;
  while (i + 1 < n) {
    qsizetype end = -1;
    if (s[i] == '[' && s[i + 1] == '[') {
      const qsizetype j = until(i + 2, ']');
      if (j + 1 < n && s[j] == ']' && s[j + 1] == ']') end = j + 2;
    } else if (s[i] == ']' && s[i + 1] == '(') {
      if (i + 2 < n && s[i + 2] == '<') {
        const qsizetype m = until(i + 3, '>');
        if (m + 1 < n && s[m] == '>' && s[m + 1] == ')') end = m + 2;
      }
      if (end < 0) {
        const qsizetype m = until(i + 2, ')');
        if (m < n && s[m] == ')') end = m + 1;
      }
    }
    if (end > i) {
      spans.push_back({i, end - i});
      i = end;
    } else {
      ++i;
    }
  }
}

bool isAsciiBytes(QByteArrayView s) {
  for (const char c : s)
    if (uchar(c) >= 0x80) return false;
  return true;
}

bool isReserved(QByteArrayView name) {
  const uchar first = uchar(name[0]);
  if (first < 0x80) {
    bool may = false;
    for (const QStringView prefix : reservedTagPrefixes)
      may = may || prefix[0].unicode() == char16_t(first | 0x20);
    if (!may) return false;
  } else {
    // A first letter that lowers to a letter beyond ASCII starts no prefix.
    qsizetype length = 0;
    if (QChar::toLower(utf8At(name, 0, &length)) >= 0x80) return false;
  }
  if (!isAsciiBytes(name)) return isReserved(QString::fromUtf8(name));
  // ASCII lowers to ASCII, letter by letter.
  auto lowerStartsWith = [&](QStringView prefix) {
    if (name.size() < prefix.size()) return false;
    for (qsizetype k = 0; k < prefix.size(); ++k) {
      const char c = name[k];
      if (char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c) != prefix[k]) return false;
    }
    return true;
  };
  for (const QStringView prefix : reservedTagPrefixes) {
    if (lowerStartsWith(prefix)) return true;
    if (name.size() == prefix.size() - 1 && lowerStartsWith(prefix.chopped(1))) return true;
  }
  return false;
}

bool isAllNumeric(QByteArrayView name) {
  if (uchar(name[0]) < 0x80 && !(name[0] >= '0' && name[0] <= '9')) return false;
  for (qsizetype i = 0, length = 0; i < name.size(); i += length)
    if (!Text::isNumber(utf8At(name, i, &length))) return false;
  return true;
}

}  // namespace

void tagNames(QByteArrayView text, std::vector<QByteArrayView>& names) {
  const qsizetype n = text.size();
  thread_local std::vector<TextRange> spans;
  bool spansMade = false;
  for (qsizetype p = text.indexOf('#'); p >= 0 && p + 1 < n; p = text.indexOf('#', p + 1)) {
    if (p > 0) {
      const uchar b = uchar(text[p - 1]);
      if (b < 0x80) {
        if (b == '_' || b == '/' || b == '#' || b == '&' || (b >= '0' && b <= '9') ||
            ((b | 0x20) >= 'a' && (b | 0x20) <= 'z'))
          continue;
      } else if (isNameStart(utf8Before(text, p))) {
        continue;
      }
    }
    qsizetype length = 0;
    if (!isNameStartByte(text, p + 1, &length)) continue;
    qsizetype end = p + 1 + length;
    while (end < n) {
      if (text[end] == '-' || text[end] == '/') {
        ++end;
        continue;
      }
      if (!isNameStartByte(text, end, &length)) break;
      end += length;
    }
    qsizetype nameEnd = end;
    while (nameEnd > p + 1 && (text[nameEnd - 1] == '/' || text[nameEnd - 1] == '-')) --nameEnd;
    const QByteArrayView name = text.sliced(p + 1, nameEnd - p - 1);
    if (name.isEmpty() || isReserved(name) || isAllNumeric(name)) continue;
    if (p > 0 && text[p - 1] == '\\') continue;
    if (!spansMade) {
      spans.clear();
      notTagSpans(text, spans);
      spansMade = true;
    }
    const TextRange whole{p, end - p};
    if (std::any_of(spans.begin(), spans.end(), [&](TextRange r) { return overlaps(whole, r); }))
      continue;
    names.push_back(name);
  }
}

QString displayText(const QString& text) {
  const QList<Link> found = links(text);
  if (found.isEmpty()) return text;
  QString result = text;
  for (auto it = found.crbegin(); it != found.crend(); ++it) {
    result.replace(it->range.location, it->range.length, it->label());
  }
  return result;
}

QString key(const QString& name) { return Text::fold(Text::trimmed(name)); }

}  // namespace WikiLinks
