/*
 * Supplies the default German instructions for a reformatting request and turns the model's answer
 * into replacement text. The cleaning runs in a fixed order: trim, unwrap a fence, trim again,
 * then settle the final line feed from the original.
 */
#include "core/ai/AIPrompt.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/text/Text.h"

namespace AIReformat {

const QString& defaultPromptTemplate() {
  static const QString text =
      QStringList{
          QStringLiteral(
              "Du bist ein Assistent, der unordentliche Notizen in ein sauberes Format bringt."),
          QStringLiteral("Formatiere den Text nach diesen Regeln:"),
          QStringLiteral(
              "- Gruppiere zusammengehörige Punkte unter Markdown-Überschriften: \"## Thema\""),
          QStringLiteral("- Darunter jede Einzelheit als eigene Zeile, die mit \"→ \" beginnt"),
          QStringLiteral("- Unterpunkte rückst du mit einem Tab vor dem \"→ \" ein"),
          QStringLiteral("- Zwischen Themenblöcken genau eine Leerzeile"),
          QStringLiteral("- Behalte die Formulierungen der Notizen möglichst wörtlich bei"),
          QStringLiteral("- Erfinde nichts dazu und lasse nichts weg"),
          QStringLiteral("- Antworte auf Deutsch"),
          QStringLiteral("- Gib NUR den formatierten Text aus — keine Einleitung, keine Erklärung, "
                         "keine Code-Fences"),
      }
          .join(QLatin1Char('\n'));
  return text;
}

QString sanitizeModelOutput(const QString& answer, const QString& original) {
  // "$" of the original pattern also matches before one final line terminator.
  static const QRegularExpression openingFence(
      QStringLiteral("\\A```[a-zA-Z]*(?:\\r\\n?|[\\n\\x{85}\\x{2028}\\x{2029}])?\\z"));
  const QString trimmed = Text::trimmedWithLineBreaks(answer);
  QString result = trimmed;
  QStringList lines = Text::splitLines(trimmed);
  // Only letters may follow the backticks, so "```markdown" opens a fence while "```c++" does not
  // and the answer keeps its fence lines.
  if (!lines.isEmpty() && openingFence.match(lines.first()).hasMatch()) {
    lines.removeFirst();
    // The list is empty here when the answer was a lone "```", and last() needs an element. A
    // missing closing fence is tolerated: only the opening line goes.
    if (!lines.isEmpty() && Text::trimmed(lines.last()) == QLatin1String("```")) {
      lines.removeLast();
    }
    result = Text::trimmedWithLineBreaks(Text::joinLines(lines));
  }
  // Must come before the line feed is added, or an empty answer to "a\n" would return "\n" instead
  // of nothing.
  if (result.isEmpty()) return {};
  if (original.endsWith(QLatin1Char('\n'))) result += QLatin1Char('\n');
  return result;
}

}  // namespace AIReformat
