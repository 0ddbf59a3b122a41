#pragma once

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QStaticText>
#include <QString>
#include <utility>
#include <vector>

#include "app/graph/GraphCanvas.h"

// What a canvas keeps between frames only to save work: each value is a function of inputs
// it records, so the picture is the same as one drawn from scratch.
struct GraphCanvas::Cache {
  // The installed graph's node index by id and each edge's two node indices (-1 when an end
  // is not a node of the graph); rebuilt when the model installs another graph.
  bool graphDirty = true;
  QHash<QString, int> indexOf;
  std::vector<std::pair<int, int>> edgeEnds;
  // The first matching colour group of each node under `groups` (-1 for none).
  bool groupsValid = false;
  QList<GraphGroup> groups;
  std::vector<int> groupOf;

  // The backdrop pixmap and the inputs it was drawn from.
  QPixmap backdrop;
  QString backdropKey;

  // Laid-out labels per weight (0 regular, 1 bold) at `labelSize` points.
  QHash<QString, QStaticText> labels[2];
  double labelSize = 0;
};
