#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "app/settings/BoardPage.h"
#include "core/board/BoardItem.h"

// One todo list of the start board: the open and completed tasks of a board page or of a
// project's main note, with what its card needs. Rebuilt from the notes on every load and
// never stored.
struct Pile {
  // Where typed and moved tasks go, with the note's file.
  struct AddTarget {
    enum class Kind { pageEnd, preamble };
    Kind kind = Kind::pageEnd;
    QString url;
    bool operator==(const AddTarget&) const = default;
  };
  // What opening the pile shows.
  struct Destination {
    enum class Kind { page, project };
    Kind kind = Kind::page;
    BoardPage page = BoardPage::privat;  // for a page
    QString slug;                        // for a project
    bool operator==(const Destination&) const = default;
  };

  QString id;  // "page:private", "page:work" or "p:" + slug; also its cards' source
  QString name;
  std::optional<QColor> tint;  // a page's colour; none for projects
  QList<BoardItem> open;       // board order
  QList<BoardItem> completed;  // line order
  QString placeholder;         // shown while nothing is open
  AddTarget addTarget;
  Destination destination;
  std::optional<QDateTime> due;  // a project note's due date

  bool operator==(const Pile&) const = default;
};
