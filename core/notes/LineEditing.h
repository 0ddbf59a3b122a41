#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

#include "core/notes/LineMarkers.h"
#include "core/text/TextEdit.h"

// The six switches of the editor's smart keys, stored by the settings as JSON.
struct EditorKeyboardOptions {
  bool smartNewline = true;     // Return continues lists, callouts, tables and sections
  bool smartBackspace = true;   // Backspace right after a marker removes it
  bool moveLines = true;        // the move-line shortcuts
  bool statusShortcuts = true;  // the done and resolved marker shortcuts
  bool indentShortcuts = true;  // the indent and outdent shortcuts
  bool wrapWord = true;         // bold and italic without a selection act on the caret's word

  static EditorKeyboardOptions standard() { return {}; }

  // Always writes all six keys.
  QJsonObject toJson() const;
  QByteArray toJsonData() const;
  // A missing (or null) key is on; any other non-Boolean value fails the whole record.
  static std::optional<EditorKeyboardOptions> fromJson(const QJsonValue& value);
  static std::optional<EditorKeyboardOptions> fromJsonData(const QByteArray& data);

  bool operator==(const EditorKeyboardOptions&) const = default;
};

// List-aware Return, Backspace and line moves over the editor's whole text and
// selection (UTF-16 offsets). Lines end at every platform line break here (LF, CR,
// CRLF, U+0085, U+2028, U+2029), while block questions go to the block scanner,
// which splits at line feeds only. Nothing means: let the key do its ordinary work.
namespace LineEditing {

struct Line {
  qsizetype start = 0;        // first unit of the line
  qsizetype contentsEnd = 0;  // before the line break
  qsizetype end = 0;          // after the line break
  QString text;               // start to contentsEnd
  QString indent;             // leading spaces and tabs of text
  bool operator==(const Line&) const = default;
};

// The line holding the offset; nothing past the end of the text.
std::optional<Line> line(const QString& text, qsizetype offset);
// One level less: a tab, else four spaces, else all leading spaces.
QString outdented(const QString& indent);

std::optional<TextEdit> newline(const QString& text, TextRange selection, const MarkerSet& set);
std::optional<TextEdit> deleteBackward(const QString& text, TextRange selection);
std::optional<TextEdit> moveLines(const QString& text, TextRange selection, bool up);

}  // namespace LineEditing
