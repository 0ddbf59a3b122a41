/*
 * Checks how a note index becomes a graph of nodes and edges, and how that graph is then queried.
 * Small notes go through NoteGraph::build with child and parent pairs and a filter; the result is
 * flattened to strings, so nodes, degrees, edges and their order are compared at once. The query
 * tests skip the builder and use handmade nodes, which keeps matching, grouping and the local view
 * independent of link parsing. The record tests cover the strict decoding of filters and groups
 * and the folding of ids.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/graph/NoteGraph.h"
#include "tests/support/TestSupport.h"

namespace {

// A note whose lines are given; property tags apart.
IndexedNote note(const QString& id, const QString& title, NoteKind kind, QStringList lines,
                 QStringList propertyTags = {}) {
  // The path is derived from the title, so a note titled A gets "/v/A.md", the value the path
  // checks expect.
  return IndexedNote(NoteSource{id, "/v/" + title + ".md", title, kind, {}, {}},
                     NoteLines(std::move(lines)), std::move(propertyTags));
}

// "id(degree)" per node, "from>to:kind" per edge: one failure shows the whole graph.
QStringList nodeList(const NoteGraph& g) {
  // Keeps the order of g.nodes, so a changed node order fails a test just as a wrong degree does.
  QStringList out;
  for (const GraphNode& n : g.nodes) out.append(n.id + "(" + QString::number(n.degree) + ")");
  return out;
}
QStringList edgeList(const NoteGraph& g) {
  QStringList out;
  for (const GraphEdge& e : g.edges) out.append(e.from + ">" + e.to + ":" + toRaw(e.kind));
  return out;
}

using Pairs = QList<std::pair<QString, QString>>;

// The worked example: A (page) tagged x links B, Nowhere and tags y; B links A, tags x; D
// (daily) links A; B is A's child.
NoteIndex exampleIndex() {
  // The notes themselves don't say that B is A's child; a test passes that to build as the pair
  // {"B", "A"}, child first.
  return NoteIndex({note("A", "A", NoteKind::page, {"see [[B]] and [[Nowhere]] #y"}, {"x"}),
                    note("B", "B", NoteKind::project, {"back to [[A]] #x"}),
                    note("D", "D", NoteKind::daily, {"today [[A]]"})});
}

// Degree stays 0 here, so any other degree seen in a local view was counted by that view.
GraphNode plain(const QString& id, const QString& title, std::optional<QString> path = {},
                QStringList tags = {}, GraphNodeKind kind = GraphNodeKind::ofNote(NoteKind::page)) {
  return GraphNode{id, title, kind, std::move(path), std::move(tags), 0};
}

}  // namespace

// ---- Records ---------------------------------------------------------------------------------

TEST(GraphRecords, DefaultFilterWritesAllSevenKeys) {
  const QJsonObject o = GraphFilter().toJson();
  EXPECT_EQ(QJsonDocument(o).toJson(QJsonDocument::Compact),
            R"({"search":"","showDaily":true,"showFiles":true,"showOrphans":true,)"
            R"("showStructure":true,"showTags":false,"showUnresolved":true})");
  EXPECT_EQ(GraphFilter::fromJson(o), GraphFilter());
  // The key is the search text followed by the six flags. Only showTags is false by default, so it
  // is the flag right after the search.
  EXPECT_EQ(GraphFilter().hashKey(), "|false|true|true|true|true|true");
}

TEST(GraphRecords, IncompleteOrMistypedRecordsFailToDecode) {
  QJsonObject filter = GraphFilter().toJson();
  // Unlike the settings' top level, a filter has no fallback for a missing key: decoding gives
  // nothing.
  filter.remove("showStructure");
  EXPECT_EQ(GraphFilter::fromJson(filter), std::nullopt);
  filter = GraphFilter().toJson();
  filter["showTags"] = 0;  // a number is no flag
  EXPECT_EQ(GraphFilter::fromJson(filter), std::nullopt);

  const GraphGroup group = GraphGroup::make("#pro", "FF0000");
  EXPECT_EQ(GraphGroup::fromJson(group.toJson()), group);
  // 36 characters is a UUID with hyphens but without braces. The table below holds decoding to the
  // same form, so the braced spelling is refused.
  EXPECT_EQ(group.toJson()["id"].toString().size(), 36);
  struct Case {
    const char* id;
    bool ok;
  };
  // The all-zero id must decode, so a test with QUuid::isNull alone could not tell good ids from
  // bad ones.
  for (const Case& c :
       {Case{"not-a-uuid", false}, Case{"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", false},
        Case{"6f9619ff-8b86-d011-b42d-00c04fc964ff", true},
        Case{"00000000-0000-0000-0000-000000000000", true}}) {
    QJsonObject o = group.toJson();
    o["id"] = c.id;
    EXPECT_EQ(GraphGroup::fromJson(o).has_value(), c.ok) << c.id;
  }
  QJsonObject noId = group.toJson();
  noId.remove("id");
  EXPECT_EQ(GraphGroup::fromJson(noId), std::nullopt);
}

TEST(GraphRecords, IdsFoldAndKindsAreExact) {
  // Folding trims the ends, including the no-break space, lowers case and drops accents. Spaces
  // inside stay as they are, so "New  Idea" keeps both of its spaces in the id below.
  EXPECT_EQ(NoteGraph::tagId(u" Élan\u00a0"), "tag:elan");
  EXPECT_EQ(NoteGraph::unresolvedId(u"\tNew  Idea "), "unresolved:new  idea");
  EXPECT_EQ(fromRaw<GraphEdgeKind>("link"), GraphEdgeKind::link);
  EXPECT_EQ(fromRaw<GraphEdgeKind>("Link"), std::nullopt);

  GraphNode a = plain("a", "A");
  GraphNode b = a;
  // Degree takes part in node equality, and the next check shows that node order takes part in
  // graph equality.
  b.degree = 3;
  EXPECT_NE(a, b);
  EXPECT_NE((NoteGraph{{a, plain("c", "C")}, {}}), (NoteGraph{{plain("c", "C"), a}, {}}));
  // A tag kind carries NoteKind::daily as its note kind. The value must be the same in each tag
  // kind, as equality compares it too.
  EXPECT_EQ(GraphNodeKind::tag(), (GraphNodeKind{GraphNodeKind::Case::tag, NoteKind::daily}));
  EXPECT_NE(GraphNodeKind::ofNote(NoteKind::page), GraphNodeKind::ofNote(NoteKind::daily));
}

// ---- Builder ---------------------------------------------------------------------------------

TEST(GraphBuild, WorkedExample) {
  GraphFilter filter;
  filter.showTags = true;
  const NoteGraph g = NoteGraph::build(exampleIndex(), Pairs{{"B", "A"}}, filter);
  // Nodes come as notes in index order, then unresolved targets, then tags. A's 7 is its four
  // outgoing edges (B, Nowhere, x, y), the links from B and D, and the structure edge from B.
  EXPECT_EQ(nodeList(g),
            QStringList({"A(7)", "B(4)", "D(1)", "unresolved:nowhere(1)", "tag:x(2)", "tag:y(1)"}));
  // Each note's links come before its tags, note after note, and structure edges close the list.
  // B>A appears twice because a link and a structure edge are different kinds.
  EXPECT_EQ(edgeList(g),
            QStringList({"A>B:link", "A>unresolved:nowhere:link", "A>tag:x:tag", "A>tag:y:tag",
                         "B>A:link", "B>tag:x:tag", "D>A:link", "B>A:structure"}));
  EXPECT_EQ(g.nodes[3].title, "Nowhere");
  EXPECT_EQ(g.nodes[4].title, "#x");
  EXPECT_EQ(g.nodes[0].tags, QStringList({"x", "y"}));
  EXPECT_EQ(g.nodes[0].path, "/v/A.md");
  EXPECT_EQ(g.nodes[2].kind, GraphNodeKind::ofNote(NoteKind::daily));

  // Hiding D also removes its link, so A falls from 7 to 6; degrees count only the edges that
  // remain.
  filter.showDaily = false;
  const NoteGraph noDaily = NoteGraph::build(exampleIndex(), Pairs{{"B", "A"}}, filter);
  EXPECT_EQ(nodeList(noDaily),
            QStringList({"A(6)", "B(4)", "unresolved:nowhere(1)", "tag:x(2)", "tag:y(1)"}));
  EXPECT_EQ(NoteGraph::build(NoteIndex(), {}, GraphFilter()), NoteGraph::empty());
}

TEST(GraphBuild, EdgesAreDeduplicatedByKind) {
  const NoteIndex index({note("A", "A", NoteKind::page, {"[[A]] [[B]] [[ b ]] [[Zoë]]"}),
                         note("B", "B", NoteKind::page, {"[[A]] [[zoe]] [[  ZOË ]]"}),
                         note("C", "C", NoteKind::file, {"#Tag and #tag", "#TAG"}, {"tag"})});
  GraphFilter filter;
  filter.showTags = true;
  // [[B]] and [[ b ]] fold to one link, and the self-link is dropped. Of the four pairs only A>B
  // survives: B>A repeats it in reverse, A>A is a loop and "missing" is no node. Links do keep
  // both directions, so A has two links with B, one with zoe and one structure edge, which makes
  // 4.
  const NoteGraph g =
      NoteGraph::build(index, Pairs{{"A", "B"}, {"B", "A"}, {"A", "A"}, {"A", "missing"}}, filter);
  EXPECT_EQ(nodeList(g), QStringList({"A(4)", "B(4)", "C(1)", "unresolved:zoe(2)", "tag:tag(1)"}));
  EXPECT_EQ(edgeList(g), QStringList({"A>B:link", "A>unresolved:zoe:link", "B>A:link",
                                      "B>unresolved:zoe:link", "C>tag:tag:tag", "A>B:structure"}));
  // The id is folded, but the title keeps the spelling met first.
  EXPECT_EQ(g.nodes[3].title, "Zoë");
  EXPECT_EQ(g.nodes[4].title, "#tag");  // the property tag came first
  // A note's own tag list keeps spellings apart and drops only exact repeats, while all three lead
  // to one tag node and one edge.
  EXPECT_EQ(g.nodes[2].tags, QStringList({"tag", "Tag", "TAG"}));
}

TEST(GraphBuild, FilterSearchAndOrphansTable) {
  const NoteIndex index({note("P", "Plan", NoteKind::page, {"[[Ghost]] #work"}),
                         note("Q", "Quiet", NoteKind::project, {"nothing"}),
                         note("D", "Day", NoteKind::daily, {"[[Plan]]"}),
                         note("F", "File", NoteKind::file, {"[[Day]]"})});
  struct Case {
    const char* name;
    GraphFilter filter;
    QStringList nodes;
  };
  // Starts each row from the default filter, so a row states only what it changes.
  const auto with = [](auto change) {
    GraphFilter f;
    change(f);
    return f;
  };
  // The orphan check runs after the other filters. Without daily notes F loses its only link, to
  // D, and is dropped as an orphan, while P keeps its link to Ghost. A search also removes nodes
  // that don't match: "#work" leaves P without Ghost and thus with degree 0. The tag is still
  // searchable although tag nodes are hidden.
  const Case cases[] = {
      {"defaults", GraphFilter(), {"P(2)", "Q(0)", "D(2)", "F(1)", "unresolved:ghost(1)"}},
      {"no unresolved",
       with([](GraphFilter& f) { f.showUnresolved = false; }),
       {"P(1)", "Q(0)", "D(2)", "F(1)"}},
      {"no orphans",
       with([](GraphFilter& f) { f.showOrphans = false; }),
       {"P(2)", "D(2)", "F(1)", "unresolved:ghost(1)"}},
      {"no daily, no orphans",
       with([](GraphFilter& f) {
         f.showDaily = false;
         f.showOrphans = false;
       }),
       {"P(1)", "unresolved:ghost(1)"}},
      {"no files",
       with([](GraphFilter& f) { f.showFiles = false; }),
       {"P(2)", "Q(0)", "D(1)", "unresolved:ghost(1)"}},
      {"search one", with([](GraphFilter& f) { f.search = "quiet"; }), {"Q(0)"}},
      {"search one, no orphans",
       with([](GraphFilter& f) {
         f.search = "quiet";
         f.showOrphans = false;
       }),
       {}},
      {"search by tag with tags hidden",
       with([](GraphFilter& f) { f.search = "#work"; }),
       {"P(0)"}},
      {"blank search",
       with([](GraphFilter& f) { f.search = " \t "; }),
       {"P(2)", "Q(0)", "D(2)", "F(1)", "unresolved:ghost(1)"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nodeList(NoteGraph::build(index, {}, c.filter)), c.nodes) << c.name;

  // A structure pair under a daily parent goes with the daily note; none are read when off.
  GraphFilter noDaily;
  noDaily.showDaily = false;
  // Structure edges are written last, so last() is the one made from the pair.
  EXPECT_EQ(edgeList(NoteGraph::build(index, Pairs{{"Q", "D"}}, GraphFilter())).last(),
            "Q>D:structure");
  EXPECT_FALSE(edgeList(NoteGraph::build(index, Pairs{{"Q", "D"}}, noDaily))
                   .join(' ')
                   .contains("structure"));
  GraphFilter noStructure;
  // Both Q and P stay visible here, so only the flag can remove the edge.
  noStructure.showStructure = false;
  EXPECT_FALSE(edgeList(NoteGraph::build(index, Pairs{{"Q", "P"}}, noStructure))
                   .join(' ')
                   .contains("structure"));
}

// ---- Queries -------------------------------------------------------------------------------

TEST(GraphQuery, MatchesTable) {
  const GraphNode note = plain("n", "Über Pläne", "/v/Work/Über Pläne.md", {"pro", "area/x"});
  const GraphNode project = plain("p", "Other", "/v/other.md", {"project"});
  const GraphNode sub = plain("s", "Sub", std::nullopt, {"Pro/X"});
  const GraphNode tag = plain("tag:project", "#Project", std::nullopt, {}, GraphNodeKind::tag());
  const GraphNode ghost =
      plain("unresolved:x", "Ghost #1", std::nullopt, {}, GraphNodeKind::unresolved());
  struct Case {
    const char* query;
    // A reference, so the nodes above must outlive the table.
    const GraphNode& node;
    bool match;
  };
  // Blank queries match every node. "work" finds the note through its folder, as its title lacks
  // the word. For notes, "#pro" means the tag itself or one nested below it, so "Pro/X" fits but
  // "project" doesn't. Tag and unresolved nodes are compared by title instead: "#pro" fits
  // "#Project", and a bare "#" fits "Ghost #1". A path query needs text after the colon and a node
  // that has a path.
  const Case cases[] = {
      {"", note, true},
      {" \n\t ", ghost, true},
      {"uber plane", note, true},
      {"uber nothing", note, false},
      {"work", note, true},
      {"#pro", note, true},
      {"#pro", project, false},
      {"#pro", sub, true},
      {"#pro", tag, true},
      {"#PRO/x", sub, true},
      {"#area", note, true},
      {"#pro", ghost, false},
      {"#", tag, true},
      {"#", ghost, true},
      {"#", note, false},
      {"PATH:work", note, true},
      {"path:work", project, false},
      {"path:", note, false},
      {"path:v", tag, false},
      {"ghost", ghost, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoteGraph::matches(c.node, QString::fromUtf8(c.query)), c.match)
        << c.query << " / " << c.node.id.toStdString();
}

TEST(GraphQuery, GroupIndexTakesFirstNonBlankMatch) {
  const GraphNode n = plain("n", "Alpha", "/v/alpha.md", {"pro"});
  const QList<GraphGroup> groups{GraphGroup::make("  ", "000000"), GraphGroup::make("beta", "1"),
                                 GraphGroup::make("#pro", "2"), GraphGroup::make("alpha", "3")};
  // A blank query would match any node, so groupIndex has to skip the blank group or it would
  // claim everything. Groups 2 and 3 both fit; the first wins, and its index counts the skipped
  // ones.
  EXPECT_EQ(NoteGraph::groupIndex(n, groups), 2);
  EXPECT_EQ(NoteGraph::groupIndex(n, groups.mid(0, 2)), std::nullopt);
  EXPECT_EQ(NoteGraph::groupIndex(n, {}), std::nullopt);
}

TEST(GraphQuery, LocalTable) {
  // C links A and B; A and B link each other; N links C; tag t on B; P is C's parent via
  // structure; far F is two hops from C through A.
  const NoteGraph g{
      {plain("C", "C"), plain("A", "A"), plain("B", "B"), plain("N", "N"), plain("F", "F"),
       plain("P", "P"), plain("tag:t", "#t", std::nullopt, {}, GraphNodeKind::tag()),
       plain("lonely", "L")},
      {{"C", "A", GraphEdgeKind::link},
       {"C", "B", GraphEdgeKind::link},
       {"A", "B", GraphEdgeKind::link},
       {"N", "C", GraphEdgeKind::link},
       {"A", "F", GraphEdgeKind::link},
       {"B", "tag:t", GraphEdgeKind::tag},
       {"C", "P", GraphEdgeKind::structure}}};
  struct Case {
    const char* name;
    QString center;
    qint64 depth;
    // Passed to local in this order: follow incoming links, follow outgoing links, keep links
    // among the neighbours. Swapping the first two compiles without complaint.
    bool in, out, neighbours;
    QStringList nodes;
  };
  // Degrees count only edges inside the view. At depth 1, A has 2 (from C and to B); at depth 2
  // its link to F joins in and makes 3. Without neighbour links A>B goes and A keeps 1. The
  // direction flags govern links alone: with both off, C still reaches P through structure. Nodes
  // keep the order of the full graph, so F stands before P.
  const Case cases[] = {
      {"depth 1", "C", 1, true, true, true, {"C(4)", "A(2)", "B(2)", "N(1)", "P(1)"}},
      {"depth 0 acts as 1", "C", 0, true, true, true, {"C(4)", "A(2)", "B(2)", "N(1)", "P(1)"}},
      {"no neighbour links", "C", 1, true, true, false, {"C(4)", "A(1)", "B(1)", "N(1)", "P(1)"}},
      {"depth 2",
       "C",
       2,
       true,
       true,
       true,
       {"C(4)", "A(3)", "B(3)", "N(1)", "F(1)", "P(1)", "tag:t(1)"}},
      {"only structure and tags", "C", 1, false, false, true, {"C(1)", "P(1)"}},
      {"outgoing only", "C", 1, false, true, true, {"C(3)", "A(2)", "B(2)", "P(1)"}},
      {"incoming only", "C", 1, true, false, true, {"C(2)", "N(1)", "P(1)"}},
      {"alone", "lonely", 3, true, true, true, {"lonely(0)"}},
      {"absent", "nobody", 1, true, true, true, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(nodeList(g.local(c.center, c.depth, c.in, c.out, c.neighbours)), c.nodes) << c.name;

  // With outgoing only, N (which links C) is not reached; from A's side it would be.
  EXPECT_EQ(g.local("nobody", 1, true, true, true), NoteGraph::empty());
}
