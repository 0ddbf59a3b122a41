#include "app/state/FileMoves.h"

#include <QFileInfo>

#include "app/state/AppState.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"

namespace {

// A name a note can have: some programs save by moving the note to a backup or hidden name
// and writing a new file in its place, and such a move is no rename of the note.
bool isNoteName(const QString& name) {
  static const QStringList extensions{QStringLiteral("md"), QStringLiteral("markdown"),
                                      QStringLiteral("mdown"), QStringLiteral("txt"),
                                      QStringLiteral("text")};
  const qsizetype dot = name.lastIndexOf(u'.');
  return !name.startsWith(u'.') && dot > 0 && extensions.contains(name.mid(dot + 1).toLower());
}

// `path` with the moved `from` replaced by `to`, when `path` is `from` or lies below it.
std::optional<QString> movedPath(const QString& path, const QString& fromKey, const QString& to) {
  const QString key = AppState::pathKey(path);
  if (key == fromKey) return to;
  if (key.startsWith(fromKey + u'/')) return to + key.mid(fromKey.size());
  return std::nullopt;
}

}  // namespace

FileMoves::FileMoves(AppState& state) : QObject(&state), m_state(state) {
  setObjectName(QStringLiteral("fileMoves"));
}

FileMoves& FileMoves::of(AppState& state) {
  if (auto* found =
          state.findChild<FileMoves*>(QStringLiteral("fileMoves"), Qt::FindDirectChildrenOnly))
    return *found;
  return *new FileMoves(state);
}

void FileMoves::readPending() {
  if (m_readPending) m_readPending();
}

void FileMoves::report(const QString& from, const QString& to) {
  if (Files::exists(from) || QFileInfo(from).isSymLink()) return;
  if (!Files::isDir(to) && !isNoteName(CanonicalPath::lastComponent(to))) return;
  // The editors first: they take their unsaved text along before a page is made anew.
  emit moved(from, to);
  followPage(from, to);
}

void FileMoves::followPage(const QString& from, const QString& to) {
  const QString fromKey = AppState::pathKey(from);
  const QString shown = m_state.lastSelection();
  QStringList stale;
  QStringList moved;
  QString shownFile;
  for (const QString& f : m_state.openFiles()) {
    if (const auto path = movedPath(f, fromKey, to)) {
      stale.append(f);
      moved.append(*path);
      if (shown == QStringLiteral("f:") + f) shownFile = *path;
    }
  }
  if (!stale.isEmpty()) {
    // The entries are listed anew under their new paths; the page shown stays the note's.
    for (const QString& f : moved) m_state.flushEditor(f);
    for (const QString& f : stale) m_state.closeFile(f);
    for (const QString& f : moved) m_state.openFile(f);
    m_state.setLastSelection(shownFile.isEmpty() ? shown : QStringLiteral("f:") + shownFile);
    return;
  }
  if (!shown.startsWith(QStringLiteral("s:"))) return;
  const auto path = movedPath(shown.mid(2), fromKey, to);
  if (!path) return;
  // Still a sub-page under its new name: its page; otherwise the note opens as a file.
  m_state.reload();
  m_state.flushEditor(*path);
  if (const auto page = m_state.subpage(*path))
    m_state.setLastSelection(QStringLiteral("s:") + page->page.url);
  else
    m_state.openFile(*path);
}
