#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Line-by-line comparison of two versions of a note, laid out for a two-column view.
namespace LineDiff {

// Above this many lines on either side nothing is compared: the longest-common-subsequence
// table would grow quadratically.
inline constexpr int maxLines = 4000;

struct Op {
  enum class Kind { same, removed, added };
  Kind kind = Kind::same;
  QString text;

  static Op same(QString t) { return {Kind::same, std::move(t)}; }
  static Op removed(QString t) { return {Kind::removed, std::move(t)}; }
  static Op added(QString t) { return {Kind::added, std::move(t)}; }

  // Canonically equivalent texts are equal, as everywhere in the note model.
  bool operator==(const Op& other) const;
};

struct SideBySideRow {
  enum class Kind { same, changed, removed, added };
  std::optional<QString> left;
  std::optional<QString> right;
  std::optional<int> leftNumber;   // 1-based, present exactly when `left` is
  std::optional<int> rightNumber;  // 1-based, present exactly when `right` is
  Kind kind = Kind::same;

  bool operator==(const SideBySideRow& other) const;
};

// Both texts are split at line feeds: the empty text is one empty line, and a final line
// feed gives a final empty line.
QList<Op> diff(const QString& oldText, const QString& newText);
QList<Op> diff(const QStringList& oldLines, const QStringList& newLines);

// Removed and added lines between two kept lines are paired by position.
QList<SideBySideRow> sideBySide(const QList<Op>& ops);
QList<SideBySideRow> sideBySide(const QString& oldText, const QString& newText);

}  // namespace LineDiff
