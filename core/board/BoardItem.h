#pragma once

#include <QList>
#include <QString>

#include "core/notes/MainBoard.h"

// One task shown on the start board: an entry of a note read as a board, with its note.
struct BoardItem {
  MainBoard::Entry entry;
  QString url;  // the note's file path

  // The note's path, "|", the line index.
  QString id() const { return url + QLatin1Char('|') + QString::number(entry.lineIndex); }
  bool operator==(const BoardItem&) const = default;

  // The open entries in board order: the important ones first, then the rest, each group
  // in the input's order; completed entries are left out.
  static QList<MainBoard::Entry> sortedOpen(const QList<MainBoard::Entry>& entries);
};
