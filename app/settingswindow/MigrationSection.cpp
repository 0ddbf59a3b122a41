/*
 * Turns the steps and the outcome of a library move into the icon names and German texts shown to
 * the user. stepText() shortens paths through rel(), moreLine() counts what the list leaves out,
 * and resultText() words success and rollback.
 */
#include "app/settingswindow/MigrationSection.h"

#include "core/text/CanonicalPath.h"

namespace MigrationTexts {

using Kind = LibraryMigration::Step::Kind;

QString rel(const QString& path, const QString& root) {
  const QString key = LibraryMigration::canonical(path);
  const QString rootKey = LibraryMigration::canonical(root);
  // The added slash keeps a sibling folder from matching: with the root key /a/Lib, the key
  // /a/Lib/Work/X.md gives Work/X.md, while /a/Lib2/X.md falls through to X.md. The result is cut
  // from the canonical key, not from the path as passed in.
  if (key.startsWith(rootKey + u'/')) return key.mid(rootKey.size() + 1);
  return CanonicalPath::lastComponent(key);
}

QString stepSymbol(const LibraryMigration::Step& step) {
  switch (step.kind) {
    case Kind::moveFolder:
      return QStringLiteral("folder");
    case Kind::renameVododi:
      return QStringLiteral("doc");
    case Kind::archiveMain:
      return QStringLiteral("archivebox");
    case Kind::skip:
      return QStringLiteral("exclamationmark.triangle");
  }
  return {};
}

QString stepText(const LibraryMigration::Step& step, const QString& root) {
  const QString arrow = QStringLiteral("  →  ");
  switch (step.kind) {
    case Kind::moveFolder:
      return rel(step.from, root) + arrow + rel(step.to, root);
    case Kind::renameVododi:
      // Only the new name follows the arrow; the folder of step.to is not shown.
      return rel(step.from, root) + arrow + CanonicalPath::lastComponent(step.to);
    case Kind::archiveMain:
      return rel(step.from, root) + QStringLiteral(" (leer)") + arrow +
             QStringLiteral(".tamblix/backup");
    case Kind::skip:
      return rel(step.from, root) + QStringLiteral(": ") + step.reason;
  }
  return {};
}

QString moreLine(qsizetype steps) {
  // A plan of 14 steps gives an empty text, one of 17 gives "+ 3 weitere".
  if (steps <= listedSteps) return {};
  return QStringLiteral("+ ") + QString::number(steps - listedSteps) + QStringLiteral(" weitere");
}

QString resultText(const LibraryMigration::Result& result) {
  if (result.completed()) {
    QString text = QStringLiteral("Umgestellt: ") + QString::number(result.moved) +
                   QStringLiteral(" Ordner verschoben, ") + QString::number(result.renamed) +
                   QStringLiteral(" Dateien umbenannt");
    if (!result.skipped.isEmpty())
      text += QStringLiteral(", ") + QString::number(result.skipped.size()) +
              QStringLiteral(" übersprungen");
    return text + u'.';
  }
  // A rollback that could not put everything back must not claim it did.
  const QString head =
      QStringLiteral("Nicht umgestellt: ") + result.failed.join(QStringLiteral(", "));
  // An empty pathMap is read as a complete rollback; entries left in it lead to the line that
  // points to the backup.
  if (result.pathMap.isEmpty()) return head + QStringLiteral(" — alles ist wieder am alten Platz.");
  return head + QStringLiteral(" — nicht alles ist zurückverschoben, das Backup liegt bereit.");
}

}  // namespace MigrationTexts
