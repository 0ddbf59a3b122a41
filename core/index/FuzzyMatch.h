#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

// The one fuzzy filter of the palette and the editor's suggestions: a query matches a
// text when its characters occur in the text in order; the score rewards starts of words,
// runs and a matching prefix and punishes gaps and long texts.
namespace FuzzyMatch {

// A text in normal form with its user-perceived characters, made once and scored against
// many queries: a list's titles are prepared when the list changes, not per keystroke.
class Prepared {
 public:
  Prepared() = default;
  explicit Prepared(QStringView text);
  qsizetype size() const {
    return m_bounds.empty() ? m_folded.size() : qsizetype(m_bounds.size()) - 1;
  }
  QStringView at(qsizetype i) const;

 private:
  QString m_folded;
  // Where each character starts, and the end; empty when every code unit is one.
  std::vector<qsizetype> m_bounds;
};

// A query in normal form, prepared once for scoring many texts.
class Query {
 public:
  explicit Query(QStringView query);
  bool isEmpty() const { return m_form.size() == 0; }
  // The score of the text, or nothing when the query does not match it.
  std::optional<int> score(QStringView text) const;
  // The same score for a text prepared beforehand.
  std::optional<int> score(const Prepared& text) const;

 private:
  Prepared m_form;
};

// Case and diacritics never decide a match; an empty query matches everything with 0.
std::optional<int> score(QStringView query, QStringView text);

// The items whose text matches, best first; equal scores keep the input order. A blank
// query returns the items unchanged.
template <typename T, typename TextOf>
QList<T> rank(const QList<T>& items, QStringView query, TextOf textOf) {
  const Query q(query);
  if (q.isEmpty()) return items;
  std::vector<std::pair<int, qsizetype>> scored;
  scored.reserve(size_t(items.size()));
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (const auto s = q.score(textOf(items[i]))) scored.emplace_back(*s, i);
  }
  std::stable_sort(scored.begin(), scored.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  QList<T> out;
  out.reserve(qsizetype(scored.size()));
  for (const auto& [s, i] : scored) out.append(items[i]);
  return out;
}

}  // namespace FuzzyMatch
