#include "core/index/FuzzyMatch.h"

#include <QTextBoundaryFinder>

#include "core/text/Text.h"
#include "core/text/TextFold.h"

namespace FuzzyMatch {

namespace {

// The folded text; the caller keeps it alive for the character views.
QString normalForm(QStringView s) {
  QString folded = TextFold::fold(TextFold::trimmedBlanks(s));
  if (!TextFold::isSimple(folded)) folded = Text::nfc(folded);
  return folded;
}

// User-perceived characters, or nothing when every code unit is one.
std::optional<std::vector<QStringView>> clusters(const QString& folded) {
  if (TextFold::isSimple(folded)) return std::nullopt;
  std::vector<QStringView> out;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, folded);
  qsizetype start = 0;
  for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
    out.push_back(QStringView(folded).mid(start, end - start));
    start = end;
  }
  return out;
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

// Either the explicit cluster list or every code unit of the text as one character.
struct Chars {
  QStringView text;
  const std::vector<QStringView>* list = nullptr;
  qsizetype size() const { return list ? qsizetype(list->size()) : text.size(); }
  QStringView at(qsizetype i) const { return list ? (*list)[size_t(i)] : text.mid(i, 1); }
};

std::optional<int> scoreChars(const Chars& q, const Chars& t) {
  const qsizetype qn = q.size(), tn = t.size();
  if (qn == 0) return 0;
  int score = 0;
  qsizetype cursor = 0, previous = -1;
  for (qsizetype j = 0; j < tn && cursor < qn; ++j) {
    const QStringView c = t.at(j);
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
  if (cursor < qn) return std::nullopt;
  bool prefix = true;
  for (qsizetype i = 0; i < qn && prefix; ++i) prefix = t.at(i) == q.at(i);
  if (prefix) score += 40;
  if (tn > qn) score -= int((tn - qn) / 4);
  return score;
}

}  // namespace

Query::Query(QStringView query) : m_folded(normalForm(query)) {
  if (auto list = clusters(m_folded)) {
    m_chars = std::move(*list);
  } else {
    m_chars.reserve(size_t(m_folded.size()));
    for (qsizetype i = 0; i < m_folded.size(); ++i)
      m_chars.push_back(QStringView(m_folded).mid(i, 1));
  }
}

std::optional<int> Query::score(QStringView text) const {
  if (m_chars.empty()) return 0;
  const QString folded = normalForm(text);
  const Chars q{m_folded, &m_chars};
  const auto list = clusters(folded);
  const Chars t{folded, list ? &*list : nullptr};
  return scoreChars(q, t);
}

std::optional<int> score(QStringView query, QStringView text) { return Query(query).score(text); }

}  // namespace FuzzyMatch
