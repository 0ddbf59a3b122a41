// The query test shared by the search filter and the colour groups, the choice of a node's
// colour group, and the local neighbourhood of one node.

#include <QHash>
#include <vector>

#include "core/graph/NoteGraph.h"
#include "core/text/Text.h"
#include "core/text/TextFold.h"

namespace {

// Folded without trimming, for substring tests.
QString foldedText(QStringView text) {
  const QString folded = TextFold::fold(text);
  return TextFold::isSimple(folded) ? folded : Text::fold(text.toString());
}

bool containsFolded(QStringView haystack, const QString& foldedNeedle) {
  return foldedText(haystack).contains(foldedNeedle);
}

// Tests one word of a query: "#" and a tag, "path:" in any case and a part of the path, or plain
// text in title or path. A lone "#" counts as plain text.
bool matchesWord(const GraphNode& node, QStringView word) {
  if (word.size() >= 2 && word.front() == u'#') {
    const QString q = NoteGraph::fold(word.mid(1));
    // A tag node matches by prefix, its title's first character skipped. A note needs the whole
    // tag or one nested below it: "#work" finds "work/home" but not "workshop".
    if (node.kind.type == GraphNodeKind::Case::tag)
      return NoteGraph::fold(QStringView(node.title).mid(1)).startsWith(q);
    const QString sub = q + u'/';
    for (const QString& tag : node.tags) {
      const QString t = NoteGraph::fold(tag);
      if (t == q || t.startsWith(sub)) return true;
    }
    return false;
  }
  if (word.size() >= 5 && word.left(5).compare(QLatin1String("path:"), Qt::CaseInsensitive) == 0) {
    const QStringView rest = word.mid(5);
    // Every string contains the empty one, so a bare "path:" is turned down here instead of
    // matching each node with a path.
    return !rest.isEmpty() && node.path && containsFolded(*node.path, foldedText(rest));
  }
  const QString w = foldedText(word);
  return containsFolded(node.title, w) || (node.path && containsFolded(*node.path, w));
}

}  // namespace

// Each word must match, in any order; a blank query has no word to fail and matches every node.
bool NoteGraph::matches(const GraphNode& node, QStringView query) {
  qsizetype i = 0;
  const qsizetype n = query.size();
  while (i < n) {
    while (i < n && query[i].isSpace()) ++i;
    const qsizetype start = i;
    while (i < n && !query[i].isSpace()) ++i;
    if (i > start && !matchesWord(node, query.mid(start, i - start))) return false;
  }
  return true;
}

std::optional<int> NoteGraph::groupIndex(const GraphNode& node, const QList<GraphGroup>& groups) {
  for (qsizetype i = 0; i < groups.size(); ++i) {
    const GraphGroup& group = groups[i];
    // A blank query would match every node and hide the groups after it. The index returned still
    // counts the skipped groups.
    if (Text::trimmed(group.query).isEmpty()) continue;
    if (matches(node, group.query)) return int(i);
  }
  return std::nullopt;
}

// Spreads out from the centre level by level, then keeps the edges between reached ids. The
// direction flags steer only the spread over links, so a kept link may point the other way.
NoteGraph NoteGraph::local(const QString& centerId, qint64 depth, bool incoming, bool outgoing,
                           bool neighborLinks) const {
  QHash<QString, int> place;
  place.reserve(nodes.size());
  for (qsizetype i = 0; i < nodes.size(); ++i) place.insert(nodes[i].id, int(i));
  if (!place.contains(centerId)) return empty();

  // Neighbour lists by id; ids of edges need not be nodes of the graph.
  QHash<QString, QStringList> neighbours;
  for (const GraphEdge& e : edges) {
    const bool link = e.kind == GraphEdgeKind::link;
    if (!link || outgoing) neighbours[e.from].append(e.to);
    if (!link || incoming) neighbours[e.to].append(e.from);
  }

  QHash<QString, qint64> level;
  level.insert(centerId, 0);
  QStringList reached{centerId};
  const qint64 limit = std::max<qint64>(1, depth);
  for (qint64 current = 1; current <= limit && !reached.isEmpty(); ++current) {
    QStringList next;
    for (const QString& id : std::as_const(reached)) {
      const auto it = neighbours.constFind(id);
      if (it == neighbours.cend()) continue;
      for (const QString& other : it.value()) {
        // The first visit gives the shortest distance; later ones, as in a cycle, must not
        // overwrite it.
        if (level.contains(other)) continue;
        level.insert(other, current);
        next.append(other);
      }
    }
    reached = std::move(next);
  }

  NoteGraph out;
  QHash<QString, qint64> degree;
  for (const GraphEdge& e : edges) {
    const auto from = level.constFind(e.from);
    const auto to = level.constFind(e.to);
    if (from == level.cend() || to == level.cend()) continue;
    // Two neighbours at level 1 differ by 0, so an edge between them is dropped; centre to
    // neighbour differs by 1 and stays.
    if (!neighborLinks && std::abs(from.value() - to.value()) != 1) continue;
    ++degree[e.from];
    ++degree[e.to];
    out.edges.append(e);
  }
  for (const GraphNode& node : nodes) {
    if (!level.contains(node.id)) continue;
    GraphNode kept = node;
    // The degree counts the kept edges only, not those of the whole graph.
    kept.degree = degree.value(node.id, 0);
    out.nodes.append(std::move(kept));
  }
  return out;
}
