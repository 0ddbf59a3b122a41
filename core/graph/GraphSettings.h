#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

#include "core/graph/ForceLayout.h"
#include "core/graph/NoteGraph.h"

// The settings of one kind of graph view (the whole-vault graph, or every local graph):
// what it is built from, how it is drawn, its forces and its neighbourhood. Stored as one
// JSON object with all twelve keys; read tolerantly (see fromJson).
struct GraphSettings {
  GraphFilter filter;
  QList<GraphGroup> groups;
  bool arrows = false;
  double labelZoom = 1;  // factor for fading node titles in
  double nodeSize = 1;   // factor of every node radius
  double lineWidth = 1;  // factor of every edge width
  bool universe = true;  // star backdrop, suns, animation and the big bang
  GraphForces forces;
  qint64 depth = 1;  // hops around the centre of a local graph
  bool incoming = true;
  bool outgoing = true;
  bool neighborLinks = true;

  static const GraphSettings& defaultGlobal();
  // defaultGlobal with labelZoom 0.5, universe off and a link distance of 80.
  static const GraphSettings& defaultLocal();

  // Compact JSON; none when a number cannot be written (not finite).
  std::optional<QByteArray> toJson() const;
  // The top level must be an object. A missing or null top-level key keeps defaultGlobal's
  // value (for either set: stored values rely on it); a value of the wrong type, or a nested
  // object lacking a key, fails the whole record. Integers must be integral numbers and
  // flags true or false. Unknown keys are ignored.
  static std::optional<GraphSettings> fromJson(const QByteArray& json);

  bool operator==(const GraphSettings&) const = default;
};
