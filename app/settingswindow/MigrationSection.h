#pragma once

#include <QList>
#include <QString>

#include "app/state/AppState.h"
#include "core/vault/LibraryMigration.h"

// The words and rows of the library move offered in the storage tab.
namespace MigrationTexts {

// At most this many steps are listed; the rest is counted in one line.
constexpr int listedSteps = 14;

// A step's path below the library folder (by the canonical path key), else its last
// component.
QString rel(const QString& path, const QString& root);
// The icon and the text of one planned step.
QString stepSymbol(const LibraryMigration::Step& step);
QString stepText(const LibraryMigration::Step& step, const QString& root);
// "+ n weitere" for a plan longer than the list; empty otherwise.
QString moreLine(qsizetype steps);
// The line that reports a finished move (success or rollback).
QString resultText(const LibraryMigration::Result& result);

}  // namespace MigrationTexts
