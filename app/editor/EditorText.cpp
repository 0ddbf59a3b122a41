/*
 * Swaps characters one for one between a note's text and the document's form, and tests and
 * converts line endings.
 */
#include "app/editor/EditorText.h"

namespace EditorText {

QString toView(const QString& text) {
  // Text with neither character comes back as the shared string, without the copy made below.
  if (!text.contains(u'\r') && !text.contains(QChar::ParagraphSeparator)) return text;
  QString out = text;
  for (QChar& c : out) {
    if (c == u'\r') {
      c = carriageReturnStandIn;
    } else if (c == QChar::ParagraphSeparator) {
      c = paragraphSeparatorStandIn;
    }
  }
  return out;
}

QString fromView(const QString& text) {
  if (!holdsStandIns(text)) return text;
  QString out = text;
  for (QChar& c : out) {
    if (c == carriageReturnStandIn) {
      c = u'\r';
    } else if (c == paragraphSeparatorStandIn) {
      c = QChar::ParagraphSeparator;
    }
  }
  return out;
}

bool holdsStandIns(const QString& text) {
  return text.contains(carriageReturnStandIn) || text.contains(paragraphSeparatorStandIn);
}

bool isCrlf(const QString& text) {
  qsizetype i = text.indexOf(u'\n');
  if (i < 0) return false;
  for (; i >= 0; i = text.indexOf(u'\n', i + 1)) {
    // One bare "\n" settles it: "a\r\nb\n" fails at index 4. The test for 0 keeps at() from
    // reading before the start.
    if (i == 0 || text.at(i - 1) != u'\r') return false;
  }
  return true;
}

QString toLf(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return out;
}

QString toCrlf(const QString& text) {
  QString out = text;
  // Expects text without "\r\n": an existing pair would become "\r\r\n".
  out.replace(u'\n', QStringLiteral("\r\n"));
  return out;
}

}  // namespace EditorText
