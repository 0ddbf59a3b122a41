#pragma once

#include <QSizeF>
#include <QString>

#include "core/board/BoardGrid.h"

// One card move or resize in progress, kept by the start board from the card's first
// reported drag step to its end. The translation is the pointer's total offset from where
// the drag began, measured on the board's card grid (width rightwards, height downwards).
struct CardDrag {
  enum class Kind { move, resize };

  QString id;
  Kind kind = Kind::move;
  GridRect start;
  QSizeF translation;

  bool operator==(const CardDrag& o) const {
    return id == o.id && kind == o.kind && start == o.start &&
           translation.width() == o.translation.width() &&
           translation.height() == o.translation.height();
  }
};

inline size_t qHash(CardDrag::Kind kind, size_t seed = 0) noexcept {
  return ::qHash(int(kind), seed);
}
