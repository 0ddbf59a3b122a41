#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "app/graph/GraphCanvas.h"
#include "app/graph/GraphEdgeRaster.h"

// What a canvas keeps between frames only to save work: each value is a function of inputs
// it records, so the picture is the same as one drawn from scratch.
struct GraphCanvas::Cache {
  // Everything the edge strokes of a frame depend on (the particles are drawn apart): the
  // values, and the per-node maps compared in place.
  struct EdgeInputs {
    quint64 graph = 0;  // the installed graph's generation: its edges and their kinds
    QSizeF size;
    double devicePixelRatio = 1;
    double scale = 1;
    std::optional<QString> hoverId;
    double lineWidth = 1;
    bool arrows = false;
    bool universe = false;
    QRgb accent = 0;
    QRgb ink = 0;
    bool operator==(const EdgeInputs&) const = default;
  };
  struct EdgeMaps {
    std::vector<QPointF> screen;
    std::vector<char> placed;
    std::vector<double> radius;
    std::vector<QColor> colors;
  };
  EdgeMaps edgeMaps;
  // The last frame's edge inputs, and the strokes drawn from them once two frames agreed.
  EdgeInputs edgeInputs;
  bool edgeInputsValid = false;
  QImage edgeLayer;
  // What the settled nodes and labels depend on beyond the edge inputs.
  struct SceneInputs {
    std::optional<QString> focusKey;
    qint64 sunDegree = 0;
    double labelZoom = 0;
    bool dark = false;
    bool operator==(const SceneInputs&) const = default;
  };
  SceneInputs sceneInputs;
  // Drawn once the edge and scene inputs of two frames in a row agreed: the nodes' resting
  // parts (cores, highlights, orbits), and over the moons the rings and labels.
  QImage bodyLayer;
  QImage labelLayer;
  // The kept edges with the lights (halos, rays, glows) over them at their clock's step
  // `lightTime`; kept with the layers above, and while no particle runs between the two.
  QImage lightLayer;
  double lightTime = 0;
  // The thin edges' raster, kept for its memory.
  GraphEdgeRaster edgeRaster;

  // The installed graph's node index by id and each edge's two node indices (-1 when an end
  // is not a node of the graph); rebuilt when the model installs another graph.
  bool graphDirty = true;
  quint64 graphGeneration = 0;
  QHash<QString, int> indexOf;
  std::vector<std::pair<int, int>> edgeEnds;
  // Each node's twinkle phase hash of its id.
  std::vector<int> phaseHash;
  // Each node's place in the layout's arrays (-1 when the layout does not hold it), for the
  // layout's id list kept here: a list the layout replaces has other data, and the copy
  // keeps the old data from being reused for a new list.
  quint64 layoutGraph = 0;
  QStringList layoutIds;
  std::vector<int> layoutIndex;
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
