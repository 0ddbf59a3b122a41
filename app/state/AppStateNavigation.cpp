/*
 * Turns a request to show a note, a file or a day into a selection string kept in the preferences:
 * a short prefix for the kind of page, then the rest of its address. Opening a note or a day also
 * moves its id to the front of the recent notes, and files from outside the known kinds go through
 * the list of open files. The selection code reads the same strings back, so a prefix changed here
 * must change there too.
 */
#include <QVariant>
#include <algorithm>

#include "app/settings/SettingKeys.h"
#include "app/state/AppState.h"
#include "core/notes/DailyNotes.h"
#include "core/text/CanonicalPath.h"
#include "platform/UserDefaults.h"

namespace {

const QString kPrivatePageId = QStringLiteral("page/private");
const QString kWorkPageId = QStringLiteral("page/work");
const QString kProjectPrefix = QStringLiteral("vododi/");
const QString kDailyPrefix = QStringLiteral("daily/");

}  // namespace

QString AppState::lastSelection() const {
  return defaults().string(SettingKeys::lastSelection).value_or(QString());
}

void AppState::setLastSelection(const QString& raw) { defaults().setValue(SettingKeys::lastSelection, raw); }

// The ids are tested before the kind, so a note with a known id never gets an "s:" selection. A
// source that matches no case is opened as a plain file by its path.
void AppState::open(const IndexedNote& note, std::optional<int> line) {
  const NoteSource& source = note.source;
  std::optional<QString> selection;
  if (source.id == kPrivatePageId) {
    selection = QStringLiteral("pg:private");
  } else if (source.id == kWorkPageId) {
    selection = QStringLiteral("pg:work");
  } else if (source.id.startsWith(kProjectPrefix)) {
    // The id's prefix is swapped for the selection's: "vododi/atlas" becomes "p:atlas", and
    // projectWithSlug later looks up "atlas".
    selection = QStringLiteral("p:") + source.id.mid(kProjectPrefix.size());
  } else if (source.kind == NoteKind::subpage) {
    selection = QStringLiteral("s:") + source.url;
  } else if (source.id.startsWith(kDailyPrefix)) {
    selection = QStringLiteral("d:") + source.id.mid(kDailyPrefix.size());
  }
  if (selection) {
    // The page and the recent notes in one save of the preferences: each save writes the
    // whole file.
    defaults().setValues({{SettingKeys::lastSelection, *selection},
                          {SettingKeys::recentNotes, recentWith(source.id)}});
  } else {
    // openFile stores the "f:" selection itself, so only the recent notes are left to save.
    openFile(source.url);
    rememberRecent(source.id);
  }

  if (line) {
    // One above the last request's token, or 1 when there is none, so a second jump to the same
    // line still differs from the request it replaces.
    const qint64 token = (m_jumpRequest ? m_jumpRequest->token : 0) + 1;
    setJumpRequest(JumpRequest{LibraryMigration::canonical(source.url), *line, token});
  }
  if (onShowMainWindow) onShowMainWindow();
}

void AppState::openFile(const QString& path) {
  const QString target = CanonicalPath::standardized(path);
  // Paths are compared by their canonical key, while the list and the selection keep the readable
  // spelling.
  const QString key = pathKey(target);
  const auto listed = std::find_if(m_openFiles.cbegin(), m_openFiles.cend(),
                                   [&](const QString& f) { return pathKey(f) == key; });
  // Another spelling of a listed file (a link, "..") shows the entry already listed: the
  // page router names open files exactly.
  const QString shown = listed != m_openFiles.cend() ? *listed : target;
  if (listed == m_openFiles.cend()) setOpenFiles(m_openFiles + QStringList{target});
  setLastSelection(QStringLiteral("f:") + shown);
  scheduleIndexRebuild(reloadIndexDelay);
}

void AppState::closeFile(const QString& path) {
  // Editors take in typing lazily, so they save what they hold before the file leaves the list.
  flushEditor(path);
  const QString key = pathKey(path);
  QStringList kept;
  for (const QString& f : m_openFiles)
    if (pathKey(f) != key) kept.append(f);
  setOpenFiles(kept);
  // The page shown is the file's whatever spelling either side used.
  const QString shown = lastSelection();
  // Only a selection showing this very file falls back to "start"; closing a file in the
  // background leaves the current page alone.
  if (shown.startsWith(QStringLiteral("f:")) && pathKey(shown.mid(2)) == key)
    setLastSelection(QStringLiteral("start"));
}

QStringList AppState::recentNotes() const {
  QStringList ids;
  // A missing list reads as empty, and stored entries that are not strings are skipped.
  for (const QVariant& v : defaults().array(SettingKeys::recentNotes).value_or(QVariantList{}))
    if (v.typeId() == QMetaType::QString) ids.append(v.toString());
  return ids;
}

// Builds the new list without storing it, so callers can save it together with the selection.
// Removing the id first keeps it from appearing twice: b added to a, b, c gives b, a, c.
QVariantList AppState::recentWith(const QString& id) const {
  QStringList ids = recentNotes();
  ids.removeAll(id);
  ids.prepend(id);
  // The newest id is in front, so the cut drops the oldest ones.
  if (ids.size() > maxRecentNotes) ids.resize(maxRecentNotes);
  QVariantList stored;
  for (const QString& i : ids) stored.append(i);
  return stored;
}

void AppState::rememberRecent(const QString& id) {
  defaults().setValue(SettingKeys::recentNotes, recentWith(id));
}

void AppState::openDailyNote(const QDateTime& day) {
  const QString key = DailyNoteConfig::dayKey(day);
  // The recent id has the form that open() recognises as a daily note, so a day reached either way
  // takes one place in the list.
  defaults().setValues({{SettingKeys::lastSelection, QStringLiteral("d:") + key},
                        {SettingKeys::recentNotes, recentWith(kDailyPrefix + key)}});
  if (onShowMainWindow) onShowMainWindow();
}
