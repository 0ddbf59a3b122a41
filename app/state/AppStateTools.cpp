/*
 * Creates, changes and removes tools, each a folder on disk with a manifest. The disk is the
 * authority: after a change the list is read again through reloadTools instead of being edited in
 * memory. The tool being shown is the stored selection "t:" plus its slug, looked up in that list.
 */
#include <QDir>
#include <QFile>

#include "app/state/AppState.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/vault/SubPages.h"
#include "platform/Trash.h"

namespace {

constexpr int kCreateAttempts = 8;
const QString kToolSelectionPrefix = QStringLiteral("t:");

// Creates the folder itself, never adopting one that exists already.
bool makeNewFolder(const QString& path) {
  // The parents may exist already, but the last folder must not: mkdir fails on an existing one,
  // which tells createTool that the name is taken. The change is recorded beforehand so the
  // watcher does not answer it.
  if (!Files::makeDirs(CanonicalPath::parentFolder(path))) return false;
  Files::recordOwnChange(path);
  return QDir().mkdir(path);
}

}  // namespace

std::optional<Tool> AppState::tool(const QString& slug) const {
  for (const Tool& t : m_tools)
    if (t.slug == slug) return t;
  return std::nullopt;
}

std::optional<Tool> AppState::currentTool() const {
  const QString selection = lastSelection();
  if (!selection.startsWith(kToolSelectionPrefix)) return std::nullopt;
  // "t:timer" looks up the slug "timer"; a tool no longer listed gives no result.
  return tool(selection.mid(kToolSelectionPrefix.size()));
}

std::optional<Tool> AppState::createTool(const QString& name, const QString& description,
                                         const QSet<ToolPermission>& permissions, bool widget,
                                         bool open) {
  std::optional<QString> folder = Tools::newURL(name, m_config);
  if (!folder) return std::nullopt;

  // A folder of that name made meanwhile by someone else is left alone: the next free
  // name is taken instead.
  bool made = false;
  for (int attempt = 0; attempt < kCreateAttempts && folder; ++attempt) {
    made = makeNewFolder(*folder);
    // A failure with nothing at the path has another cause than a taken name, so a further name is
    // not tried. The loop also ends when newURL has no name to offer.
    if (made || !Files::exists(*folder)) break;
    folder = Tools::newURL(name, m_config);
  }
  QString error;
  if (!made || !folder) {
    error = QStringLiteral("Ordner konnte nicht angelegt werden");
  } else if (!Files::makeDirs(Files::join(*folder, QStringLiteral("data")))) {
    error = QStringLiteral("Ordner „data“ konnte nicht angelegt werden");
  } else {
    const QMap<QString, QString> files =
        Tools::scaffold(SubPages::sanitize(name), description, permissions, widget);
    // The first file that fails ends the loop, and its name opens the error text shown to the
    // user.
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
      const Files::WriteResult written =
          Files::createNew(Files::join(*folder, it.key()), it.value().toUtf8());
      if (!written) {
        error = it.key() + QStringLiteral(": ") + written.error;
        break;
      }
    }
  }
  if (!error.isEmpty()) {
    setStatusMessage(QStringLiteral("Werkzeug konnte nicht angelegt werden: ") + error);
    return std::nullopt;
  }

  // The list must hold the new tool before it is selected, because currentTool searches that list.
  reloadTools();
  // Read back from the new folder, so the selection uses the slug the tool really loads with and
  // not one derived from the typed name.
  const std::optional<Tool> created = Tools::tool(*folder);
  if (!created) return std::nullopt;
  if (open) setLastSelection(kToolSelectionPrefix + created->slug);
  return created;
}

void AppState::updateManifest(const ToolManifest& manifest, const Tool& tool) {
  const QByteArray bytes = manifest.encoded();
  // Empty bytes mean the encoding failed: writing them would wipe the manifest.
  const Files::WriteResult written =
      bytes.isEmpty() ? Files::WriteResult{false, QStringLiteral("Manifest nicht kodierbar")}
                      : Files::writeAtomic(tool.manifestURL(), bytes);
  if (!written)
    setStatusMessage(QStringLiteral("tool.json konnte nicht geschrieben werden: ") + written.error);
  // Runs after a failed write too, so the list shows what the disk holds.
  reloadTools();
}

void AppState::removeTool(const Tool& tool) {
  // The overview replaces the page of the tool that is going away.
  if (const auto shown = currentTool(); shown && shown->slug == tool.slug)
    setLastSelection(QStringLiteral("tools"));
  // Recorded before the move, so the watcher does not take the vanishing folder for someone else's
  // change.
  Files::recordOwnChange(tool.url);
  if (const Trash::Result trashed = Trash::move(tool.url); !trashed)
    setStatusMessage(QStringLiteral("Konnte nicht in den Papierkorb: ") + trashed.error);
  // If the move failed, the folder is still there and reading the list again keeps the tool in it.
  reloadTools();
}
