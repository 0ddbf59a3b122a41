#include "core/text/PlainText.h"

#include "core/notes/InlineStyle.h"
#include "core/text/Patterns.h"
#include "core/notes/WikiLinks.h"

namespace MainBoard {

QString displayText(const QString& text) {
  QString result = Patterns::matchable(WikiLinks::displayText(text));
  // Bold-italic first, so that "***x***" loses all its marks in one step.
  const QRegularExpression* patterns[] = {
      &InlineStyle::boldItalicRegex(),
      &InlineStyle(InlineStyle::bold).regex(),
      &InlineStyle(InlineStyle::italic).regex(),
      &InlineStyle(InlineStyle::highlight).regex(),
      &InlineStyle(InlineStyle::strikethrough).regex(),
  };
  for (const QRegularExpression* pattern : patterns) {
    result.replace(*pattern, QStringLiteral("\\1"));
  }
  return result;
}

}  // namespace MainBoard
