/*
 * Scores a text against a query in one pass from left to right. Prepared folds each side and
 * splits it into characters, which scoreChars compares through at(). A Query keeps its own side
 * prepared, so scoring many texts repeats only the work on the texts.
 */
#include "core/index/FuzzyMatch.h"

#include <QTextBoundaryFinder>

#include "core/text/Text.h"
#include "core/text/TextFold.h"

namespace FuzzyMatch {

namespace {

// The folded text.
QString normalForm(QStringView s) {
  QString folded = TextFold::fold(TextFold::trimmedBlanks(s));
  if (!TextFold::isSimple(folded)) folded = Text::nfc(folded);
  return folded;
}

bool isSeparator(QStringView c) {
  if (c.size() != 1) return false;
  switch (c[0].unicode()) {
    case u' ':
    case u'-':
    case u'_':
    case u'/':
    case u'.':
    case u'(':
    case u')':
      return true;
    default:
      return false;
  }
}

std::optional<int> scoreChars(const Prepared& q, const Prepared& t) {
  const qsizetype qn = q.size(), tn = t.size();
  if (qn == 0) return 0;
  int score = 0;
  qsizetype cursor = 0, previous = -1;
  for (qsizetype j = 0; j < tn && cursor < qn; ++j) {
    const QStringView c = t.at(j);
    // Takes the earliest fit and never goes back for a better one. For "ab", the text "a-b" gets
    // 25 + 25 - 1 = 49, and "ab" gets 25 + 18 + 40 = 83.
    if (c != q.at(cursor)) continue;
    score += 10;
    if (j == 0 || isSeparator(t.at(j - 1))) score += 15;
    if (previous >= 0) {
      if (j == previous + 1)
        score += 8;
      else
        score -= int(std::min<qsizetype>(j - previous - 1, 10));
    }
    previous = j;
    ++cursor;
  }
  // Past this check the text has at least as many characters as the query, which keeps t.at(i)
  // below in range.
  if (cursor < qn) return std::nullopt;
  bool prefix = true;
  for (qsizetype i = 0; i < qn && prefix; ++i) prefix = t.at(i) == q.at(i);
  if (prefix) score += 40;
  if (tn > qn) score -= int((tn - qn) / 4);
  return score;
}

}  // namespace

Prepared::Prepared(QStringView text) : m_folded(normalForm(text)) {
  if (TextFold::isSimple(m_folded)) return;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_folded);
  // n characters give n + 1 bounds, as at() reads the bound after its character. The finder
  // returns -1 past the end, which stops the loop.
  m_bounds.push_back(0);
  for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary())
    m_bounds.push_back(end);
}

QStringView Prepared::at(qsizetype i) const {
  if (m_bounds.empty()) return QStringView(m_folded).mid(i, 1);
  const qsizetype start = m_bounds[size_t(i)];
  return QStringView(m_folded).mid(start, m_bounds[size_t(i) + 1] - start);
}

Query::Query(QStringView query) : m_form(query) {}

std::optional<int> Query::score(QStringView text) const {
  if (isEmpty()) return 0;
  return scoreChars(m_form, Prepared(text));
}

std::optional<int> Query::score(const Prepared& text) const { return scoreChars(m_form, text); }

std::optional<int> score(QStringView query, QStringView text) { return Query(query).score(text); }

}  // namespace FuzzyMatch
