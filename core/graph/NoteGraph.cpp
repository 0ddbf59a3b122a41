/*
 * Gives the graph's values their ids, hashes and JSON form. Tag and unresolved ids are a prefix
 * plus the folded text, so spellings that fold alike meet in one node when the graph is built. The
 * decoders of filter and group accept only complete objects and return nothing at the first wrong
 * key, which GraphSettings::fromJson passes on as the failure of its whole record.
 */
#include "core/graph/NoteGraph.h"

#include <QJsonArray>
#include <cctype>

#include "core/text/Text.h"
#include "core/text/TextFold.h"

size_t qHash(const GraphNode& node, size_t seed) {
  // Equality ignores the note kind of tags and unresolved targets, so -1 stands in for it there:
  // equal nodes must hash alike. has_value tells a missing path from an empty one.
  return qHashMulti(seed, node.id, node.title, int(node.kind.type),
                    node.kind.type == GraphNodeKind::Case::note ? int(node.kind.note) : -1,
                    node.path.value_or(QString()), node.path.has_value(), node.tags, node.degree);
}

QString toRaw(GraphEdgeKind kind) {
  switch (kind) {
    case GraphEdgeKind::link:
      return QStringLiteral("link");
    case GraphEdgeKind::structure:
      return QStringLiteral("structure");
    case GraphEdgeKind::tag:
      return QStringLiteral("tag");
  }
  return {};
}

template <>
std::optional<GraphEdgeKind> fromRaw<GraphEdgeKind>(const QString& raw) {
  // Searches through toRaw, so both directions share one spelling; a new kind must be added to
  // this list too, or its text reads as none.
  for (GraphEdgeKind k : {GraphEdgeKind::link, GraphEdgeKind::structure, GraphEdgeKind::tag})
    if (toRaw(k) == raw) return k;
  return std::nullopt;
}

size_t qHash(const GraphEdge& edge, size_t seed) {
  return qHashMulti(seed, edge.from, edge.to, toRaw(edge.kind));
}

// ---- Filter and groups -------------------------------------------------------------------

QString GraphFilter::hashKey() const {
  // With the search "ab" and default flags the key is ab|false|true|true|true|true|true. The last
  // six fields are the flags, so a "|" typed in the search stays unambiguous.
  QString key = search;
  for (bool flag : {showTags, showUnresolved, showOrphans, showDaily, showFiles, showStructure})
    key += flag ? QStringLiteral("|true") : QStringLiteral("|false");
  return key;
}

QJsonObject GraphFilter::toJson() const {
  return {{QStringLiteral("search"), search},
          {QStringLiteral("showTags"), showTags},
          {QStringLiteral("showUnresolved"), showUnresolved},
          {QStringLiteral("showOrphans"), showOrphans},
          {QStringLiteral("showDaily"), showDaily},
          {QStringLiteral("showFiles"), showFiles},
          {QStringLiteral("showStructure"), showStructure}};
}

std::optional<GraphFilter> GraphFilter::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const QJsonValue s = o.value(QStringLiteral("search"));
  if (!s.isString()) return std::nullopt;
  GraphFilter f;
  f.search = s.toString();
  const std::pair<const char*, bool*> flags[] = {
      {"showTags", &f.showTags},       {"showUnresolved", &f.showUnresolved},
      {"showOrphans", &f.showOrphans}, {"showDaily", &f.showDaily},
      {"showFiles", &f.showFiles},     {"showStructure", &f.showStructure}};
  for (const auto& [key, field] : flags) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isBool()) return std::nullopt;
    *field = v.toBool();
  }
  return f;
}

// The id takes part in equality, so two groups made with the same query and colour are unequal.
GraphGroup GraphGroup::make(const QString& query, const QString& colorHex) {
  return {QUuid::createUuid(), query, colorHex};
}

QJsonObject GraphGroup::toJson() const {
  // Upper-case, as the platform's UUID text has always been stored.
  return {{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
          {QStringLiteral("query"), query},
          {QStringLiteral("colorHex"), colorHex}};
}

namespace {

// Exactly the 36-character hyphenated form (either case); braces and other forms are not.
std::optional<QUuid> parseUuid(const QString& text) {
  // The form is tested here because QUuid::fromString reports bad text only by a null id and also
  // takes braces. Testing the length first keeps text[i] in range.
  if (text.size() != 36) return std::nullopt;
  for (qsizetype i = 0; i < 36; ++i) {
    const QChar c = text[i];
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? c != u'-' : !isxdigit(c.toLatin1()) || c.unicode() > 0x7f) return std::nullopt;
  }
  return QUuid::fromString(text);
}

}  // namespace

std::optional<GraphGroup> GraphGroup::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const QJsonValue id = o.value(QStringLiteral("id"));
  const QJsonValue query = o.value(QStringLiteral("query"));
  const QJsonValue color = o.value(QStringLiteral("colorHex"));
  if (!id.isString() || !query.isString() || !color.isString()) return std::nullopt;
  const std::optional<QUuid> uuid = parseUuid(id.toString());
  if (!uuid) return std::nullopt;
  return GraphGroup{*uuid, query.toString(), color.toString()};
}

// ---- Graph ---------------------------------------------------------------------------------

const NoteGraph& NoteGraph::empty() {
  static const NoteGraph graph;
  return graph;
}

QString NoteGraph::fold(QStringView text) {
  // ASCII texts, and texts whose every character folds on its own, skip the full Unicode
  // fold, which gives the same for them.
  if (TextFold::isAscii(text)) return TextFold::fold(TextFold::trimmedBlanks(text));
  const QString trimmed = Text::trimmed(text);
  const QString folded = TextFold::fold(trimmed);
  // When `folded` is not simple, the full fold starts again from the trimmed text, not from
  // `folded`.
  return TextFold::isSimple(folded) ? folded : Text::fold(trimmed);
}

// The prefix keeps a tag and an unresolved target of the same text apart in the builder's table,
// while the tags "Work" and "work" share one id.
QString NoteGraph::tagId(QStringView tag) { return QStringLiteral("tag:") + fold(tag); }

QString NoteGraph::unresolvedId(QStringView target) {
  return QStringLiteral("unresolved:") + fold(target);
}
