#pragma once

#include <QString>

// Text order by Unicode scalar values after canonical composition, without locale rules.
// QString's own order compares UTF-16 units, which puts characters above U+FFFF before
// U+E000…U+FFFF.
namespace CodePointOrder {

// The canonical form that `less` expects.
QString key(const QString& text);
// Compares two keys by code points.
bool less(const QString& a, const QString& b);
int compare(const QString& a, const QString& b);

}  // namespace CodePointOrder
