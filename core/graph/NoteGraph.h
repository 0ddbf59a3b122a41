#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>
#include <optional>
#include <utility>

#include "core/index/NoteIndex.h"

// The note graph's values: nodes (notes, tags, unresolved link targets), edges (links, tags,
// structure), one finished graph, and the user's filter and colour groups. Ids and queries
// compare folded: blank-trimmed, then case- and diacritic-insensitive without a locale.
// Everything here is a pure value, safe to use on any thread.

// What a node stands for: a note (with its note kind), a tag or an unresolved link target.
struct GraphNodeKind {
  enum class Case { note, tag, unresolved };
  Case type = Case::note;
  NoteKind note = NoteKind::page;  // meaningful only for Case::note

  static GraphNodeKind ofNote(NoteKind kind) { return {Case::note, kind}; }
  static GraphNodeKind tag() { return {Case::tag, NoteKind::page}; }
  static GraphNodeKind unresolved() { return {Case::unresolved, NoteKind::page}; }
  bool isNote(NoteKind kind) const { return type == Case::note && note == kind; }

  bool operator==(const GraphNodeKind& o) const {
    return type == o.type && (type != Case::note || note == o.note);
  }
};

struct GraphNode {
  QString id;     // note id, "tag:" + folded tag, or "unresolved:" + folded target
  QString title;  // note title, "#" + the tag as first written, or the target trimmed
  GraphNodeKind kind;
  std::optional<QString> path;  // the note file's path; none for tags and unresolved
  QStringList tags;             // a note's property tags, then its new inline tags
  qint64 degree = 0;            // edges of the containing graph that touch the node

  bool operator==(const GraphNode&) const = default;
};
size_t qHash(const GraphNode& node, size_t seed = 0);

enum class GraphEdgeKind { link, structure, tag };
QString toRaw(GraphEdgeKind kind);
// Exactly "link", "structure" and "tag".
template <>
std::optional<GraphEdgeKind> fromRaw<GraphEdgeKind>(const QString& raw);

// Links run from the linking note, tags from the note to the tag, structure from the child.
struct GraphEdge {
  QString from;
  QString to;
  GraphEdgeKind kind = GraphEdgeKind::link;
  bool operator==(const GraphEdge&) const = default;
};
size_t qHash(const GraphEdge& edge, size_t seed = 0);

// What a graph shows.
struct GraphFilter {
  QString search;  // when not blank, only nodes that match it remain
  bool showTags = false;
  bool showUnresolved = true;
  bool showOrphans = true;
  bool showDaily = true;
  bool showFiles = true;
  bool showStructure = true;

  // The search text and the six flags, each after a "|": part of a graph model's build key.
  QString hashKey() const;

  QJsonObject toJson() const;
  // Every key required with its JSON type; unknown keys ignored.
  static std::optional<GraphFilter> fromJson(const QJsonValue& value);

  bool operator==(const GraphFilter&) const = default;
};

// A colour group: nodes matching the query take the colour (first matching group wins).
struct GraphGroup {
  QUuid id;
  QString query;
  QString colorHex;

  // A group with a new random id.
  static GraphGroup make(const QString& query, const QString& colorHex);

  QJsonObject toJson() const;
  // "id" must be the 36-character hyphenated UUID text.
  static std::optional<GraphGroup> fromJson(const QJsonValue& value);

  bool operator==(const GraphGroup&) const = default;
};

// One graph: nodes and edges in the fixed order of the builder or the local extraction,
// which the layout's placement relies on.
struct NoteGraph {
  QList<GraphNode> nodes;
  QList<GraphEdge> edges;

  bool operator==(const NoteGraph&) const = default;

  static const NoteGraph& empty();

  // "tag:" / "unresolved:" followed by the folded text.
  static QString tagId(QStringView tag);
  static QString unresolvedId(QStringView target);
  // Blank-trimmed (spaces and tabs, every space separator), then folded without a locale.
  static QString fold(QStringView text);

  // The graph of the index's notes, their links and tags, and the structure pairs (child,
  // parent), as the filter says. Pure; equal inputs give equal output in the same order.
  static NoteGraph build(const NoteIndex& index,
                         const QList<std::pair<QString, QString>>& structure,
                         const GraphFilter& filter);

  // The one query test: every whitespace-separated word must match ("#tag" words, "path:"
  // words, plain words against title and path). A query without words matches everything.
  static bool matches(const GraphNode& node, QStringView query);
  // The first group with a non-blank query that matches the node.
  static std::optional<int> groupIndex(const GraphNode& node, const QList<GraphGroup>& groups);

  // The neighbourhood of one node, `depth` hops (at least 1) out; link edges are followed
  // forward with `outgoing` and backward with `incoming`, tag and structure edges always.
  // Without `neighborLinks` only edges between adjacent levels remain. Empty when the centre
  // is not in the graph.
  NoteGraph local(const QString& centerId, qint64 depth, bool incoming, bool outgoing,
                  bool neighborLinks) const;
};
