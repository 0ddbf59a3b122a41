#pragma once

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/vault/VaultConfig.h"

// Templates are ordinary notes in one folder of the vault. Their placeholders "{{title}}",
// "{{date}}" and "{{time}}" (any case, a moment-style format after ":") are filled in when a
// note is made from them.
namespace Templates {

inline const QString folderName = QStringLiteral("Vorlagen");
// The template a new daily note uses when the daily-note settings name none that exists.
inline const QString dailyTemplateName = QStringLiteral("Tagesnotiz");

// Group 1 is the word, group 2 the format after ":".
const QRegularExpression& placeholder();

// In an existing vault the "folder" of ".obsidian/templates.json" when it lies inside the
// vault, else "Vorlagen" in the vault root. The folder need not exist.
QString folder(const VaultConfig& config);
// The Markdown files directly in the folder, in the file manager's name order.
QStringList list(const VaultConfig& config);
// The label of each listed template, in the same order: its file name without the extension,
// or the whole file name where two templates differ only in the extension or in case.
QStringList labels(const QStringList& templates);
// The first listed template whose name (file name without extension) matches in any case.
std::optional<QString> named(const QString& name, const VaultConfig& config);

// Dates and times are written with German names; other words stay as they are.
QString expand(const QString& text, const QString& title, const QDateTime& date);
// Lays a filled-in template over a note: its properties are merged in (the note's values
// win, tags are united) and its body is appended after the note's text.
QString appending(const QString& filledTemplate, const QString& note);

}  // namespace Templates
