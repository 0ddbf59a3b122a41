#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <optional>

#include "core/text/TextEdit.h"

// The four inline styles of a note with their Markdown marks and the patterns that find
// them. Used as a value (`InlineStyle s = InlineStyle::bold;`), switchable like an enum.
class InlineStyle {
 public:
  enum Value { bold, italic, highlight, strikethrough };

  constexpr InlineStyle(Value value) : m_value(value) {}  // NOLINT: behaves like an enum
  constexpr operator Value() const { return m_value; }

  static QList<InlineStyle> allCases();
  QString toRaw() const;
  static std::optional<InlineStyle> fromRaw(const QString& raw);

  // "**", "*", "==" or "~~".
  QString marker() const;
  // The style's pattern; group 1 is the styled text. Compiled once per process.
  const QRegularExpression& regex() const;
  // Text in "***" counts as bold and italic at once; group 1 is the styled text.
  static const QRegularExpression& boldItalicRegex();

  // Toggles the style on the selection (or at the caret when it is empty). Nothing when
  // the selection reaches past the text or holds only blanks. `wrapWord` makes a caret
  // inside a word wrap the whole word instead of inserting an empty pair of marks.
  static std::optional<TextEdit> toggle(InlineStyle style, const QString& text, TextRange selection,
                                        bool wrapWord);

 private:
  Value m_value;
};
