#include "core/notes/WikiLinks.h"

#include <QRegularExpression>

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

// Not after a letter, number, "_", "/", "#" or "&" (a character entity such as "&#38;").
const QRegularExpression& tagRegex() {
  static const QRegularExpression re =
      compiled(QStringLiteral(R"((?<![\p{L}\p{N}_/#&])#([\p{L}\p{N}_][\p{L}\p{N}_\-/]*))"));
  return re;
}

// Spans that hold no tags: every "[[…]]" and "![[…]]" whatever its target (a heading link
// "[[#Setup]]" never matches the link expression), and every Markdown link destination,
// "](…)" or "](<…>)", whose "#" is an anchor.
const QRegularExpression& notTagSpanRegex() {
  static const QRegularExpression re =
      compiled(QStringLiteral(R"(\[\[[^\]\n]*\]\]|\]\((?:<[^>\n]*>|[^)\n]*)\))"));
  return re;
}

TextRange capturedRange(const QRegularExpressionMatch& m, int group) {
  return {m.capturedStart(group), m.capturedLength(group)};
}

bool isReserved(const QString& name) {
  const QString lowered = Text::lower(name);
  for (const QStringView prefix : reservedTagPrefixes) {
    if (lowered.startsWith(prefix) || lowered == prefix.chopped(1)) return true;
  }
  return false;
}

bool isAllNumeric(const QString& name) {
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
    if (c >= 0x80 || c == u'_' || (c >= u'0' && c <= u'9') || ((c | 0x20) >= u'a' && (c | 0x20) <= u'z'))
      return true;
  }
  return false;
}

QList<Tag> tags(const QString& input) {
  const QString text = Patterns::matchable(input);
  // Every link-expression match lies inside one of these spans, blank targets included.
  QList<TextRange> spans;
  QRegularExpressionMatchIterator found = notTagSpanRegex().globalMatch(text);
  while (found.hasNext()) spans.append(capturedRange(found.next(), 0));

  QList<Tag> result;
  QRegularExpressionMatchIterator it = tagRegex().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    QString name = m.captured(1);
    while (name.endsWith(u'/') || name.endsWith(u'-')) name.chop(1);
    if (name.isEmpty() || isReserved(name) || isAllNumeric(name)) continue;
    const TextRange whole = capturedRange(m, 0);
    // "\#" is an escaped hash sign, written to be no tag.
    if (whole.location > 0 && text.at(whole.location - 1) == u'\\') continue;
    const bool inSpan =
        std::any_of(spans.begin(), spans.end(), [&](TextRange r) { return overlaps(whole, r); });
    if (inSpan) continue;
    result.append(Tag{{whole.location, 1 + name.size()}, name});
  }
  return result;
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
