/*
 * Text is normalised once into a key, and keys are then compared through ICU, whose last argument
 * selects code point order over UTF-16 unit order.
 */
#include "core/board/CodePointOrder.h"

#include <unicode/ustring.h>

#include "core/text/Text.h"

namespace CodePointOrder {

QString key(const QString& text) { return Text::nfc(text); }

int compare(const QString& a, const QString& b) {
  return u_strCompare(reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                      reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size()), true);
}

bool less(const QString& a, const QString& b) { return compare(a, b) < 0; }

}  // namespace CodePointOrder
