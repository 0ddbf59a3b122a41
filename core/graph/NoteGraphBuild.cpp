// Building the graph from the note index: note nodes with their tag lists, link and tag
// edges note by note, structure edges, then the filter, the search and the orphans.

#include <QHash>
#include <QSet>
#include <vector>

#include "core/graph/NoteGraph.h"
#include "core/notes/MarkdownBlocks.h"
#include "core/notes/WikiLinks.h"
#include "core/text/Parallel.h"
#include "core/text/Text.h"

namespace {

// The line with inline code blanked by spaces, so that links and tags in code are not seen.
QString withoutInlineCode(QString line) {
  if (!line.contains(u'`')) return line;
  const QList<TextRange> ranges = MarkdownBlocks::inlineCodeRanges(line);
  for (auto it = ranges.crbegin(); it != ranges.crend(); ++it)
    line.replace(it->location, it->length, QString(it->length, u' '));
  return line;
}

struct Builder {
  std::vector<GraphNode> nodes;  // in insertion order
  QHash<QString, int> table;     // id -> place in `nodes`

  struct Edge {
    int from;
    int to;
    GraphEdgeKind kind;
  };
  std::vector<Edge> edges;
  QSet<quint64> seen;  // edge identities

  // The first node made for an id wins.
  int addNode(GraphNode node) {
    const auto it = table.constFind(node.id);
    if (it != table.cend()) return it.value();
    const int at = int(nodes.size());
    table.insert(node.id, at);
    nodes.push_back(std::move(node));
    return at;
  }

  // Links are directed; tag and structure edges are one edge per pair of nodes.
  void addEdge(int from, int to, GraphEdgeKind kind) {
    if (from == to) return;
    quint64 a = quint64(from), b = quint64(to);
    if (kind != GraphEdgeKind::link && a > b) std::swap(a, b);
    const quint64 identity = (quint64(kind) << 62) | (a << 31) | b;
    if (seen.contains(identity)) return;
    seen.insert(identity);
    edges.push_back({from, to, kind});
  }
};

}  // namespace

NoteGraph NoteGraph::build(const NoteIndex& index,
                           const QList<std::pair<QString, QString>>& structure,
                           const GraphFilter& filter) {
  const QList<IndexedNote>& notes = index.notes();
  Builder b;
  b.nodes.reserve(size_t(notes.size()));
  b.table.reserve(notes.size());

  // 1. Every note, with its property tags followed by its new inline tags, and the links
  // of its lines (read with their inline code blanked, as the index's link lines are); the
  // cheap tests on the raw line decide which lines are read. Each note is read on its
  // own, on several threads; what follows runs in note order.
  struct Read {
    QStringList tags;
    QList<WikiLinks::Link> links;  // in line order
  };
  std::vector<Read> read(size_t(notes.size()));
  Parallel::forEach(
      notes.size(),
      [&](qsizetype n) {
        const IndexedNote& note = notes[n];
        Read& r = read[size_t(n)];
        r.tags = note.propertyTags;
        for (int i = 0; i < note.lines.size(); ++i) {
          // Only a line with "#" or "[" can hold either; only those are converted.
          const QByteArrayView bytes = note.lines.utf8Line(i);
          if (!bytes.contains('#') && !bytes.contains('[')) continue;
          const QString raw = note.lines.line(i);
          const bool hash = WikiLinks::mayHoldTag(raw);
          const bool link = WikiLinks::mayHoldLink(raw);
          if ((!hash && !link) || (!note.codeLines.isEmpty() && note.codeLines.contains(i)))
            continue;
          const QString text = withoutInlineCode(raw);
          if (hash) {
            for (const WikiLinks::Tag& tag : WikiLinks::tags(text))
              if (!r.tags.contains(tag.name)) r.tags.append(tag.name);
          }
          if (link) r.links.append(WikiLinks::links(text));
        }
      },
      16);
  std::vector<int> nodeOfNote;
  QHash<QString, QStringList> tagLists;
  nodeOfNote.reserve(size_t(notes.size()));
  tagLists.reserve(notes.size());
  for (qsizetype n = 0; n < notes.size(); ++n) {
    const IndexedNote& note = notes[n];
    const QStringList& tags = read[size_t(n)].tags;
    tagLists.insert(note.source.id, tags);  // a repeated id keeps the last note's list
    nodeOfNote.push_back(b.addNode({note.source.id, note.source.title,
                                    GraphNodeKind::ofNote(note.source.kind), note.source.url,
                                    tags, 0}));
  }

  // 2. Links (to notes and to unresolved targets), then tags, note by note. A target text
  // resolves the same every time, and a tag text names the same node: both are looked up
  // once.
  QHash<QString, int> targets;   // link target -> note node, or -1 for none
  QHash<QString, int> tagNodes;  // tag as written -> tag node
  for (qsizetype i = 0; i < notes.size(); ++i) {
    const int self = nodeOfNote[size_t(i)];
    for (const WikiLinks::Link& link : read[size_t(i)].links) {
      auto known = targets.constFind(link.target);
      if (known == targets.cend()) {
        int node = -1;
        if (const std::optional<IndexedNote> target = index.resolve(link.target)) {
          const auto it = b.table.constFind(target->source.id);
          if (it != b.table.cend()) node = it.value();
        }
        known = targets.insert(link.target, node);
      }
      if (known.value() >= 0) {
        b.addEdge(self, known.value(), GraphEdgeKind::link);
      } else if (filter.showUnresolved) {
        const int node = b.addNode({unresolvedId(link.target),
                                    Text::trimmed(link.target),
                                    GraphNodeKind::unresolved(),
                                    std::nullopt,
                                    {},
                                    0});
        b.addEdge(self, node, GraphEdgeKind::link);
      }
    }
    if (filter.showTags) {
      const QStringList tags = tagLists.value(notes[i].source.id);
      for (const QString& tag : tags) {
        auto known = tagNodes.constFind(tag);
        if (known == tagNodes.cend())
          known = tagNodes.insert(
              tag, b.addNode({tagId(tag), u'#' + tag, GraphNodeKind::tag(), std::nullopt, {}, 0}));
        b.addEdge(self, known.value(), GraphEdgeKind::tag);
      }
    }
  }

  // 3. Structure pairs between nodes of the table (hidden daily and file notes included).
  if (filter.showStructure) {
    for (const auto& [child, parent] : structure) {
      const auto c = b.table.constFind(child);
      const auto p = b.table.constFind(parent);
      if (c == b.table.cend() || p == b.table.cend()) continue;
      b.addEdge(c.value(), p.value(), GraphEdgeKind::structure);
    }
  }

  // 4, 5. The visible nodes: kinds the filter hides go, then those the search does not match.
  const size_t n = b.nodes.size();
  std::vector<char> visible(n, 1);
  const QString query = Text::trimmed(filter.search);
  for (size_t i = 0; i < n; ++i) {
    const GraphNodeKind& kind = b.nodes[i].kind;
    if ((!filter.showDaily && kind.isNote(NoteKind::daily)) ||
        (!filter.showFiles && kind.isNote(NoteKind::file)))
      visible[i] = 0;
    else if (!query.isEmpty() && !matches(b.nodes[i], query))
      visible[i] = 0;
  }

  // 6, 7. Edges between visible nodes, and the degrees they give.
  NoteGraph graph;
  graph.edges.reserve(qsizetype(b.edges.size()));
  graph.nodes.reserve(qsizetype(n));
  std::vector<qint64> degree(n, 0);
  for (const Builder::Edge& e : b.edges) {
    if (!visible[size_t(e.from)] || !visible[size_t(e.to)]) continue;
    ++degree[size_t(e.from)];
    ++degree[size_t(e.to)];
    graph.edges.append({b.nodes[size_t(e.from)].id, b.nodes[size_t(e.to)].id, e.kind});
  }

  // 8, 9. Orphans go when the filter says so; the rest in insertion order.
  for (size_t i = 0; i < n; ++i) {
    if (!visible[i] || (!filter.showOrphans && degree[i] == 0)) continue;
    GraphNode node = std::move(b.nodes[i]);
    node.degree = degree[i];
    graph.nodes.append(std::move(node));
  }
  return graph;
}
