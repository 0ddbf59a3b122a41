/*
 * Builds the names and paths of the layouts and tells from the disk what state a folder is in,
 * structured by its marker or fresh by its listing.
 */
#include "core/vault/LibraryLayout.h"

#include "core/text/Text.h"

namespace LibraryLayout {

namespace {

QString extensionLower(const QString& name) {
  // A name whose only dot comes first, such as ".md", has no extension here and so does not count
  // as a note.
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot <= 0 ? QString() : Text::lower(name.mid(dot + 1));
}

}  // namespace

QString vododiName(const QString& folder, StorageLayout layout) {
  if (layout == StorageLayout::vaultFolders) return folder + QStringLiteral(" - Vododi.md");
  return folder + QStringLiteral(".md");
}

QString markerURL(const QString& root) {
  return Files::join(Files::join(root, appDirName), QStringLiteral("library.json"));
}

bool isStructured(const QString& root) { return Files::exists(markerURL(root)); }

Files::WriteResult writeMarker(const QString& root) {
  static const QByteArray marker = QByteArrayLiteral("{\"version\": 2, \"layout\": \"library\"}\n");
  return Files::writeAtomic(markerURL(root), marker, /*createParents=*/true);
}

bool isFreshForLibrary(const QString& root) {
  for (const Files::Entry& entry : Files::list(root)) {
    if (entry.isDir) return false;
    // Other kinds of file do not stand in the way. "MAIN.MD" does: its extension matches
    // lower-cased, but the name below must match exactly.
    if (extensionLower(entry.name) != u"md") continue;
    if (entry.name != u"Main.md") return false;
    if (!isBlankFile(entry.path)) return false;
  }
  return true;
}

bool isBlankFile(const QString& path) {
  const std::optional<QString> text = Files::readText(path);
  // A file that cannot be read is not blank, so it is never taken for one without content.
  return text && Text::trimmedWithLineBreaks(*text).isEmpty();
}

}  // namespace LibraryLayout
