/*
 * Splits the open entries by role into two lists in one pass, then joins them, so no sort is
 * needed.
 */
#include "core/board/BoardItem.h"

QList<MainBoard::Entry> BoardItem::sortedOpen(const QList<MainBoard::Entry>& entries) {
  QList<MainBoard::Entry> important;
  QList<MainBoard::Entry> rest;
  for (const MainBoard::Entry& e : entries) {
    if (e.isCompleted()) continue;
    (e.role == MarkerRole::important ? important : rest).append(e);
  }
  return important + rest;
}
