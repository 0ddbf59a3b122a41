/*
 * Turns templates, captured lines and property edits into note text. The daily template seeds
 * today's note when a capture finds none, and the other edits rework the text a note already has.
 * Note edits go through mutateNote, which hands a callback the current text and takes the new text
 * back, while a new template is written straight to disk and opened. Captures and property changes
 * also schedule an index rebuild.
 */
#include <QFileInfo>

#include "app/state/AppState.h"
#include "core/notes/DailyNotes.h"
#include "core/text/Files.h"
#include "core/notes/Frontmatter.h"
#include "core/notes/MainBoard.h"
#include "core/vault/SubPages.h"
#include "core/notes/Templates.h"
#include "core/text/Text.h"

namespace {

const QString kNewTemplateName = QStringLiteral("Neue Vorlage");
const QString kNewTemplateText = QStringLiteral("# {{title}}\n\n");

}  // namespace

// An empty string stands for no usable template, whether none was found or the file could not be
// read.
QString AppState::dailyTemplate(const QDateTime& day) const {
  const DailyNoteConfig daily = DailyNoteConfig::load(m_config);
  // A configured template that is gone falls back to the one named "Tagesnotiz".
  std::optional<QString> file;
  if (daily.templateFile && Files::exists(*daily.templateFile))
    file = daily.templateFile;
  else
    file = Templates::named(Templates::dailyTemplateName, m_config);
  if (!file) return QString();
  const auto text = Files::readText(*file);
  if (!text) return QString();
  return Templates::expand(*text, daily.fileName(day), day);
}

// Returns the number of non-blank lines, 0 when there are none and nullopt when the note could not
// be changed: "a\n\n b " gives 2.
std::optional<int> AppState::captureToToday(const QString& text) {
  QStringList captured;
  for (const QString& piece : Text::splitLines(text)) {
    const QString line = Text::trimmed(piece);
    if (!line.isEmpty()) captured.append(line);
  }
  if (captured.isEmpty()) return 0;

  QStringList block;
  for (const QString& line : captured)
    if (const auto formatted = MainBoard::formatBody(line, captureBullet)) block.append(*formatted);

  // One timestamp picks both the note and its template's date, so a capture at midnight cannot mix
  // two days.
  const QDateTime moment = now();
  const QString url = DailyNoteConfig::load(m_config).url(moment);
  // A note that is neither open nor on disk starts from its template.
  std::optional<QString> initial;
  if (!liveText(url) && !Files::exists(url)) initial = dailyTemplate(moment);

  const bool written = mutateNote(url, [&](const QString& current) -> std::optional<QString> {
    return MainBoard::appendBlock(block, initial ? *initial : current);
  });
  if (!written) return std::nullopt;
  scheduleIndexRebuild(reloadIndexDelay);
  return int(captured.size());
}

void AppState::appendTemplate(const QString& templatePath, const QString& notePath) {
  const auto text = Files::readText(templatePath);
  if (!text) return;
  // Only the last suffix is dropped before sanitizing: "a.b.md" gives "a.b".
  const QString title = SubPages::sanitize(QFileInfo(notePath).completeBaseName());
  const QString expanded = Templates::expand(*text, title, now());
  mutateNote(notePath, [&](const QString& current) -> std::optional<QString> {
    return Templates::appending(expanded, current);
  });
}

void AppState::createTemplate() {
  const QString folder = Templates::folder(m_config);
  // The first name carries no number: 1 gives "Neue Vorlage.md", 2 gives "Neue Vorlage 2.md".
  auto candidate = [&](int n) {
    const QString name = n < 2 ? kNewTemplateName : kNewTemplateName + u' ' + QString::number(n);
    return Files::join(folder, name + QStringLiteral(".md"));
  };
  // The link test also skips a dangling link, whose target does not exist but whose name is taken.
  int n = 1;
  while (Files::exists(candidate(n)) || QFileInfo(candidate(n)).isSymLink()) ++n;

  Files::WriteResult written;
  // A name taken between the test and the write moves on to the next one.
  for (int attempt = 0; attempt < 8; ++attempt, ++n) {
    written = Files::createNew(candidate(n), kNewTemplateText.toUtf8());
    // A failure with the name still free has another cause, so further numbers would not help.
    // Leaving here skips the increment, so n still names the file just created.
    if (written || !(Files::exists(candidate(n)) || QFileInfo(candidate(n)).isSymLink())) break;
  }
  if (!written) {
    setStatusMessage(QStringLiteral("Vorlage konnte nicht angelegt werden: ") + written.error);
    return;
  }
  openFile(candidate(n));
}

void AppState::setNoteProperty(const QString& key, const Frontmatter::Value& value,
                               const QString& notePath) {
  mutateNote(notePath, [&](const QString& current) -> std::optional<QString> {
    return Frontmatter::setting(key, value, current);
  });
  // A property is found by search ("#tag") without waiting for the editor's next save.
  scheduleIndexRebuild(reloadIndexDelay);
}

void AppState::removeNoteProperty(const QString& key, const QString& notePath) {
  mutateNote(notePath, [&](const QString& current) -> std::optional<QString> {
    return Frontmatter::removing(key, current);
  });
  scheduleIndexRebuild(reloadIndexDelay);
}
