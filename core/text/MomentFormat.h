#pragma once

#include <QList>
#include <QString>

// The moment-style date formats that the other notes application writes into its
// settings ("YYYY-MM-DD", "dddd, Do MMMM"), converted to UTS #35 date patterns.
namespace MomentFormat {

struct Token {
  QString moment;
  QString pattern;
  bool operator==(const Token&) const = default;
};

// Tried in this order at every position: longer tokens come before their prefixes.
const QList<Token>& tokens();

// Letters that are no token become quoted literal text, bracketed text stays literal.
QString toDateFormat(const QString& momentFormat);

}  // namespace MomentFormat
