#pragma once

#include <QStringView>

#include "core/text/Text.h"
#include "core/text/TextEdit.h"

// The wiki links of a line, found by hand exactly as WikiLinks::links finds them with its
// regular expression: for readers that look at many lines for their link targets (the
// backlinks of a popular note), where matching the expression costs most of the time.
namespace WikiLinkScan {

// Calls fn(range, target) for each link of the line in order, the target trimmed as
// WikiLinks::Link::target is (links whose target trims to nothing are left out, as there);
// stops when fn returns false. `line` holds no line feed that ends a link: a link never
// spans one.
template <typename Fn>
void forEachLink(QStringView s, Fn fn) {
  const qsizetype n = s.size();
  // "[[", not after "!", a target of at least one character up to "]", "|" or "#", an
  // optional heading after "#", an optional non-empty alias after "|", then "]]". Where
  // this fails the next start is one character on, as the expression's search goes.
  for (qsizetype at = s.indexOf(u"[["); at >= 0; at = s.indexOf(u"[[", at)) {
    if (at > 0 && s[at - 1] == u'!') {
      ++at;
      continue;
    }
    qsizetype q = at + 2;
    const qsizetype targetStart = q;
    while (q < n && s[q] != u']' && s[q] != u'\n' && s[q] != u'|' && s[q] != u'#') ++q;
    const qsizetype targetEnd = q;
    bool ok = targetEnd > targetStart;
    if (ok && q < n && s[q] == u'#') {
      ++q;
      while (q < n && s[q] != u']' && s[q] != u'\n' && s[q] != u'|') ++q;
    }
    if (ok && q < n && s[q] == u'|') {
      const qsizetype aliasStart = ++q;
      while (q < n && s[q] != u']' && s[q] != u'\n') ++q;
      ok = q > aliasStart;
    }
    if (!ok || q + 1 >= n || s[q] != u']' || s[q + 1] != u']') {
      ++at;
      continue;
    }
    qsizetype start = targetStart, end = targetEnd;
    while (start < end && Text::isWhitespace(s[start].unicode())) ++start;
    while (end > start && Text::isWhitespace(s[end - 1].unicode())) --end;
    if (end > start && !fn(TextRange{at, q + 2 - at}, s.mid(start, end - start))) return;
    at = q + 2;
  }
}

}  // namespace WikiLinkScan
