#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/text/CanonicalPath.h"

// Moves a flat folder library into the structured layout: project folders into
// "Projekte", each "Vododi.md" renamed after its folder, a blank main pad archived, the
// layout marker written. Planned first (shown to the user), then executed; a failure of
// a step the new layout depends on moves everything back.
namespace LibraryMigration {

struct Step {
  enum class Kind { moveFolder, renameVododi, archiveMain, skip };

  Kind kind = Kind::skip;
  QString from;  // for a skip: the path it concerns
  QString to;
  QString reason;  // for a skip: why, in German

  static Step moveFolder(const QString& from, const QString& to) {
    return {Kind::moveFolder, from, to, {}};
  }
  static Step renameVododi(const QString& from, const QString& to) {
    return {Kind::renameVododi, from, to, {}};
  }
  static Step archiveMain(const QString& from, const QString& to) {
    return {Kind::archiveMain, from, to, {}};
  }
  static Step skip(const QString& path, const QString& reason) {
    return {Kind::skip, path, {}, reason};
  }

  const QString& path() const { return from; }
  bool isChange() const { return kind != Kind::skip; }

  bool operator==(const Step&) const = default;
};

struct Result {
  int moved = 0;
  int renamed = 0;
  int archived = 0;
  QStringList skipped;
  QStringList failed;
  // Canonical path before the change to canonical path after it, per file or folder
  // that is now at its new place.
  QMap<QString, QString> pathMap;

  bool completed() const { return failed.isEmpty(); }
  bool operator==(const Result&) const = default;
};

// Only looks at the file system. Empty for a library that is already structured.
QList<Step> plan(const QString& root);

// Lets a test change the file system after each folder move, as another writer could.
using MoveObserver = std::function<void(const QString& from, const QString& to)>;

// Carries the plan out. Creating "Projekte", the folder moves and the marker must all
// succeed, or the folder moves are undone; when undoing a move fails too, `failed` says
// which folder stayed where and `pathMap` still maps it. A rename or archive that fails
// only adds a line to `skipped`. Nothing is ever overwritten.
Result execute(const QList<Step>& steps, const QString& root, const MoveObserver& afterMove = {});

// A path remembered before the migration, carried to its place after it.
QString remap(const QString& path, const QMap<QString, QString>& pathMap);

}  // namespace LibraryMigration
