#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/vault/Project.h"
#include "core/index/NoteEnumerator.h"
#include "core/index/NoteIndex.h"
#include "core/vault/VaultConfig.h"

// Gathers every note the index knows: the board pages, the project notes, the sub-pages,
// the daily notes, the open outside files and the Markdown files of a bounded walk of the
// vault. One source per file; the first way a file is reached decides its id and kind.
// Lists folders only, never reads a note or writes anything; safe on any thread.
namespace NoteCollector {

// The most candidate files the walk considers, duplicates included.
inline constexpr int maxFiles = 3000;
// The newest daily notes taken.
inline constexpr int maxDailyNotes = 400;
// Sub-folder levels below a scan root that the walk enters.
inline constexpr int maxDepth = 6;

// What the bounded walk left out; either makes the index a part of the vault only.
struct Limits {
  bool fileCapReached = false;      // a candidate past maxFiles was not taken
  bool deepFoldersSkipped = false;  // folders below maxDepth were not entered
  // The Markdown files the walk reached, each counted once, and how many of them the
  // result lacks: past the cap and not collected another way, or below the depth limit
  // (those folders are listed for the count only, down to maxDepth levels further).
  int filesFound = 0;
  int filesLeftOut = 0;
  bool operator==(const Limits&) const = default;
};

// `projects` are all loaded projects, hidden ones included; `openFiles` are the outside
// files open in the main window. `limits`, when given, tells what the walk left out.
// `ahead`, when given, gets the files of the walk as their folders are listed, for the
// build that follows.
QList<NoteSource> collect(const VaultConfig& config, const QList<Project>& projects,
                          const NoteEnumerator::PageNames& pageNames, const QStringList& openFiles,
                          Limits* limits = nullptr, NoteIndex::ReadAhead* ahead = nullptr);

// A note of kind file. With a base folder that holds it, the path below the base becomes
// a second alias and the detail.
NoteSource fileSource(const QString& url, const std::optional<QString>& base = std::nullopt);

// Markdown files under a folder, breadth first, each folder's entries in name order;
// hidden, "_" and system folders are not entered, conflict copies are left out.
QStringList markdownFiles(const QString& folder, bool recursive);

// The folders the walk of the vault lists, each once, in walk order.
QStringList folders(const VaultConfig& config, const QList<Project>& projects);

// Makes every walk list the folders of each level side by side after the first, as it does
// where listing waits for the disk; for tests. False restores.
void listSideBySideForTesting(bool on);

// The canonical path key (the one of the library migration).
QString canonical(const QString& url);

}  // namespace NoteCollector
