/*
 * Checks how a stored board is read from JSON and written back. Most cases feed literal JSON
 * through decode, or straight into the two style readers, and compare the result with plain
 * values. The expectations fix a graded tolerance: an unreadable document yields nothing, a broken
 * widget drops out alone, and many bad fields fall back to their default. The later tests turn to
 * writing: the exact bytes of an encoded board, then encoding and decoding as one round trip.
 */
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/board/Dashboard.h"
#include "tests/support/TestSupport.h"

namespace {

// QByteArray takes the text up to its terminating null, so the literals reach the decoder as raw
// UTF-8 bytes.
std::optional<Dashboard> decode(const char* json) { return Dashboard::decode(QByteArray(json)); }

// "id:kind" per widget, in list order.
QStringList ids(const Dashboard& d) {
  QStringList out;
  for (const WidgetInstance& w : d.widgets) out << w.id + ':' + toRaw(w.kind);
  return out;
}

// A style that fails to parse comes back here as the default one, so a rejected style and an empty
// one look alike. The nullopt itself has to be checked on WidgetStyle::fromJson directly.
WidgetStyle style(const char* json) {
  return WidgetStyle::fromJson(QJsonDocument::fromJson(json).object()).value_or(WidgetStyle{});
}

TEST(DashboardDocumentTest, KindsAndEnumerations) {
  EXPECT_EQ(allCases<WidgetKind>().size(), 10);
  EXPECT_EQ(allCases<WidgetKind>().first(), WidgetKind::welcome);
  EXPECT_EQ(allCases<WidgetKind>().last(), WidgetKind::custom);
  // Running over the full list of cases means a newly added kind is covered here without a change;
  // only the count and the first and last kind above need updating.
  for (WidgetKind k : allCases<WidgetKind>()) EXPECT_EQ(fromRaw<WidgetKind>(toRaw(k)), k);
  // Raw names are case-sensitive: "Pile" is refused where "pile" is found.
  EXPECT_EQ(fromRaw<WidgetKind>("Pile"), std::nullopt);
  EXPECT_EQ(fromRaw<WidgetKind>("pile"), WidgetKind::pile);
  // The pair is width, then height: a graph starts two columns wide and eight rows high.
  EXPECT_EQ(WidgetKinds::defaultSize(WidgetKind::graph), std::make_pair(qint64(2), qint64(8)));
  EXPECT_EQ(WidgetKinds::minRows(WidgetKind::welcome), 2);
  EXPECT_EQ(WidgetKinds::minRows(WidgetKind::due), 3);
  EXPECT_EQ(WidgetKinds::title(WidgetKind::due), QStringLiteral("Fällig"));
  EXPECT_FALSE(WidgetKinds::supportsAutoHeight(WidgetKind::tool));
  EXPECT_TRUE(WidgetKinds::supportsAutoHeight(WidgetKind::terminals));
  EXPECT_EQ(fromRaw<WidgetStyle::Radius>("l"), WidgetStyle::Radius::l);
  EXPECT_EQ(allCases<WidgetStyle::Surface>().size(), 5);
}

// Two kinds of fault are told apart. An unknown enumeration name or a wrongly typed enumeration or
// flag costs just that field, while a title or tint that is neither a string nor null rejects the
// style as a whole.
TEST(DashboardDocumentTest, ReadsStylesTolerantly) {
  struct Case {
    const char* json;
    WidgetStyle expected;
  };
  using S = WidgetStyle;
  // The default style doubles as the expected value for rejected input. The rows with a bad title
  // or tint therefore also carry "surface": "flat", which would show up if the rest of the style
  // were still read.
  const S plain;
  S noTitleShown;
  noTitleShown.showTitle = false;
  S titled;
  titled.title = QStringLiteral("Mein");
  titled.surface = S::Surface::flat;
  S flat;
  flat.surface = S::Surface::flat;
  flat.radius = S::Radius::l;
  flat.density = S::Density::airy;
  flat.tint = QStringLiteral("#112233");
  const Case cases[] = {
      {R"({"surface": "Glass", "radius": "xl", "density": 3})", plain},
      {R"({"showTitle": "no"})", plain},
      {R"({"showTitle": false})", noTitleShown},
      {R"({"title": 5, "surface": "flat"})", plain},  // the whole style fails
      {R"({"tint": true, "surface": "flat"})", plain},
      {R"({"title": null, "surface": "flat", "radius": "l", "density": "airy", "tint": "#112233"})",
       flat},
      {R"({"title": "Mein", "surface": "flat", "extra": 1})", titled},
      {"{}", plain},
  };
  for (const Case& c : cases) EXPECT_EQ(style(c.json), c.expected) << c.json;
  // A value that is not an object gives no style at all, which the helper above would hide behind
  // its default.
  EXPECT_FALSE(WidgetStyle::fromJson(QJsonValue(QStringLiteral("flat"))));
  // Title and tint are unset here and leave no key behind, not even a null. QJsonObject keeps its
  // keys sorted, so the text can be compared as a whole.
  EXPECT_EQ(QJsonDocument(plain.toJson()).toJson(QJsonDocument::Compact),
            R"({"density":"normal","radius":"m","showTitle":true,"surface":"card"})");
}

// Unlike a widget style, a page style is read from each of these objects, whatever is wrong inside
// it. Numbers must be whole: 8.0 counts as 8, while 12.5, "8" and 1e30 leave the default gap of
// 12.
TEST(DashboardDocumentTest, ReadsPageStylesTolerantly) {
  struct Case {
    const char* json;
    qint64 maxWidth, minColumn, gap;
    // True stands for all three switches being on; a single one that is off makes the combined
    // value false.
    bool flags;
  };
  // Whole numbers outside the range are moved to its nearest end: minColumn to 200..420, so 100
  // becomes 200 and 500 becomes 420, and gap to 4..24. The rows at exactly 200, 420, 4 and 24 pin
  // the ends down. maxWidth is taken as given, 0 and 5000 included.
  const Case cases[] = {
      {"{}", 960, 280, 12, true},
      {R"({"minColumn": 100, "gap": 0})", 960, 200, 4, true},
      {R"({"minColumn": 500, "gap": 30})", 960, 420, 24, true},
      {R"({"minColumn": 200, "gap": 4})", 960, 200, 4, true},
      {R"({"minColumn": 420, "gap": 24})", 960, 420, 24, true},
      {R"({"gap": 12.5})", 960, 280, 12, true},
      {R"({"gap": "8"})", 960, 280, 12, true},
      {R"({"gap": 1e30})", 960, 280, 12, true},
      {R"({"gap": 8.0})", 960, 280, 8, true},
      {R"({"maxWidth": 0})", 0, 280, 12, true},
      {R"({"maxWidth": 5000, "compact": false, "showHeading": false, "autoProjectPiles": false})",
       5000, 280, 12, false},
  };
  for (const Case& c : cases) {
    const auto p = DashboardPageStyle::fromJson(QJsonDocument::fromJson(c.json).object());
    // The assertion stops the test here, since the lines below dereference the optional.
    ASSERT_TRUE(p) << c.json;
    EXPECT_EQ(p->maxWidth, c.maxWidth) << c.json;
    EXPECT_EQ(p->minColumn, c.minColumn) << c.json;
    EXPECT_EQ(p->gap, c.gap) << c.json;
    EXPECT_EQ(p->compact && p->showHeading && p->autoProjectPiles, c.flags) << c.json;
  }
}

// The top level must be a JSON object. Null, an array, cut-off text and no data at all give
// nullopt, while an empty object is a valid board with default values.
TEST(DashboardDocumentTest, WholeDocumentFailsOnlyWhenUnreadable) {
  EXPECT_FALSE(Dashboard::decode(std::nullopt));
  EXPECT_FALSE(decode(""));
  EXPECT_FALSE(decode("null"));
  EXPECT_FALSE(decode("[1, 2]"));
  EXPECT_FALSE(decode("{"));
  const auto empty = decode("{}");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Dashboard{});

  // "widgets" of the wrong type counts as an empty list and does not stop the page from being
  // read; a wrong "page" likewise becomes the default page.
  const auto objectWidgets = decode(R"({"widgets": {"id": "x"}, "page": {"gap": 8}})");
  ASSERT_TRUE(objectWidgets);
  EXPECT_TRUE(objectWidgets->widgets.isEmpty());
  EXPECT_EQ(objectWidgets->page.gap, 8);
  EXPECT_EQ(decode(R"({"page": 3})")->page, DashboardPageStyle{});
}

TEST(DashboardDocumentTest, DropsOnlyTheBadWidgets) {
  // Five of the thirteen entries survive. An entry is lost for an unknown kind, a missing or
  // non-string id, a source that is neither string nor null, or a rectangle that is not an object
  // with four whole numbers. A bad style, bad options or a bad flag does not cost the widget.
  const auto d = decode(R"({"widgets": [
      {"id": "a", "kind": "due"},
      {"id": "b", "kind": "clock"},
      {"id": "c", "kind": "pile", "source": null},
      {"id": "d", "kind": "pile", "source": 7},
      {"id": 4, "kind": "pile"},
      {"kind": "pile"},
      {"id": "e", "kind": "graph", "rect": {"col": 1, "row": 2, "w": 2}},
      {"id": "f", "kind": "graph", "rect": {"col": 1, "row": 2, "w": 2, "h": 1.5}},
      {"id": "g", "kind": "graph", "rect": [1, 2, 3, 4]},
      "text",
      {"id": "h", "kind": "welcome", "style": "flat", "options": {"rows": 5, "add": "1"}},
      {"id": "i", "kind": "pile", "style": {"title": 5, "surface": "outline"},
       "options": {"rows": "5"}, "autoHeight": "yes", "hidden": true, "manual": 1},
      {"id": "a", "kind": "recent", "rect": {"col": -4, "row": 99, "w": 9, "h": 0, "x": 1}}
  ]})");
  ASSERT_TRUE(d);
  // The survivors keep their order, and the second "a" stays beside the first; the indexes used
  // below rely on this list.
  EXPECT_EQ(ids(*d), (QStringList{"a:due", "c:pile", "h:welcome", "i:pile", "a:recent"}));
  EXPECT_EQ(d->widgets[1].source, std::nullopt);
  // Without a rectangle every kind sits at (0, 0, 1, 6), the greeting card too.
  EXPECT_EQ(d->widgets[2].rect, (GridRect{0, 0, 1, 6}));
  EXPECT_EQ(d->widgets[2].style, WidgetStyle{});
  // One value that is not a string discards all options: "add" was a proper string but goes with
  // the number in "rows".
  EXPECT_TRUE(d->widgets[2].options.isEmpty());
  const WidgetInstance& i = d->widgets[3];
  // The numeric title rejects the style, so the readable "outline" surface is lost with it.
  EXPECT_EQ(i.style, WidgetStyle{});
  EXPECT_EQ(i.options.value("rows"), QStringLiteral("5"));
  EXPECT_TRUE(i.autoHeight);  // the kind's default
  EXPECT_TRUE(i.hidden);
  // The number 1 is not taken for a boolean, so the flag keeps its default of false.
  EXPECT_FALSE(i.manual);
  // Nothing across widgets is checked: same ids, rectangles beyond the grid.
  EXPECT_EQ(d->widgets[4].rect, (GridRect{-4, 99, 9, 0}));

  // With no autoHeight stored the kind decides: off for a graph, on for a pile.
  const auto defaults = decode(R"({"widgets": [{"id": "g", "kind": "graph"},
                                               {"id": "p", "kind": "pile"}]})");
  EXPECT_FALSE(defaults->widgets[0].autoHeight);
  EXPECT_TRUE(defaults->widgets[1].autoHeight);
}

// Stored rectangles are capped from above, so a damaged document neither hangs the layout
// nor overflows; what a real board writes stays as it is.
TEST(DashboardDocumentTest, CapsHugeStoredRectangles) {
  // 9e18 still fits a signed 64-bit integer, whose largest value is about 9.22e18, so "a" is read
  // and then capped. The 9.3e18 in "c" does not fit, which makes the rectangle unreadable and
  // drops the widget. "b" lies just under the limits of 10000 for col and row and 1000 for w and
  // h.
  const auto d = decode(R"({"widgets": [
      {"id": "a", "kind": "pile", "rect": {"col": 9e18, "row": 9e18, "w": 9e18, "h": 9e18}},
      {"id": "b", "kind": "pile", "rect": {"col": 3, "row": 9999, "w": 2, "h": 999}},
      {"id": "c", "kind": "pile", "rect": {"col": 0, "row": 9.3e18, "w": 1, "h": 1}}
  ]})");
  ASSERT_TRUE(d);
  ASSERT_EQ(d->widgets.size(), 2);  // beyond 64 bits is no whole number
  EXPECT_EQ(d->widgets[0].rect, (GridRect{10000, 10000, 1000, 1000}));
  EXPECT_EQ(d->widgets[1].rect, (GridRect{3, 9999, 2, 999}));

  // The deadline is looked at after the call has returned; it reports a slow layout but does not
  // interrupt one.
  QDeadlineTimer deadline(10000);
  const auto rects = decode(R"({"page": {"compact": false}, "widgets": [
      {"id": "a", "kind": "graph", "rect": {"col": 0, "row": 9e18, "w": 1, "h": 9e18}},
      {"id": "b", "kind": "graph", "rect": {"col": 0, "row": 9e18, "w": 1, "h": 9e18}}]})")
                         ->resolvedRects(3);
  EXPECT_FALSE(deadline.hasExpired());
  EXPECT_EQ(rects.value("a"), (GridRect{0, 10000, 1, 1000}));
  // Both cards are stored in the same capped place, so the second moves below the first: 10000 +
  // 1000 = 11000. With compact off the first keeps its far row.
  EXPECT_EQ(rects.value("b"), (GridRect{0, 11000, 1, 1000}));
}

// The literal pins key order, spacing and defaults, so any change to the stored format shows up
// here. This widget has no source, and the key is absent instead of null.
TEST(DashboardDocumentTest, WritesSortedCompactJson) {
  WidgetInstance due = WidgetInstance::make("due-1", WidgetKind::due, std::nullopt, {1, 3, 1, 6});
  due.manual = true;
  due.options.insert("range", "30");
  Dashboard d{{due}, {}};
  EXPECT_EQ(
      d.encoded(),
      R"({"page":{"autoProjectPiles":true,"compact":true,"gap":12,"maxWidth":960,)"
      R"("minColumn":280,"showHeading":true},"widgets":[{"autoHeight":true,"fullWidth":false,)"
      R"("hidden":false,"id":"due-1","kind":"due","manual":true,"options":{"range":"30"},)"
      R"("rect":{"col":1,"h":6,"row":3,"w":1},"style":{"density":"normal","radius":"m",)"
      R"("showTitle":true,"surface":"card"}}]})");
  d.widgets[0].source = "x";
  const QJsonObject widget =
      QJsonDocument::fromJson(d.encoded()).object()["widgets"].toArray()[0].toObject();
  // The nine keys of the text above plus "source".
  EXPECT_EQ(widget.size(), 10);
}

TEST(DashboardDocumentTest, RoundTrips) {
  // Quotes, a slash, an umlaut and a character outside the 16-bit range have to survive escaping
  // and UTF-8.
  WidgetInstance w = WidgetInstance::make("p:x", WidgetKind::pile, "p:x/ü😀", {2, 7, 1, 4});
  w.style.title = "Ti\"tel";
  w.style.tint = "accent";
  w.style.surface = WidgetStyle::Surface::glass;
  w.fullWidth = true;
  w.options = {{"rows", "all"}, {"add", "0"}};
  // The page numbers differ from the defaults, so a field lost on the way would be noticed, and
  // they lie within the limits applied on reading: 350 in 200..420 and 16 in 4..24.
  Dashboard d{{w, WidgetInstance::make("graph-1", WidgetKind::graph)},
              {1200, 350, 16, false, false, true}};
  EXPECT_EQ(Dashboard::decode(d.encoded()), d);

  // Out-of-range page metrics are clamped on reading, so the copy differs.
  d.page.gap = 40;
  EXPECT_NE(Dashboard::decode(d.encoded()), d);
  EXPECT_EQ(Dashboard::decode(d.encoded())->page.gap, 24);
}

// Kind and source decide together. A pile whose source starts with "page:" is a page pile, one
// from "p:x" is a project pile, and a tool with that same source is not.
TEST(DashboardDocumentTest, PileKinds) {
  EXPECT_FALSE(WidgetInstance::make("a", WidgetKind::pile, "page:work").isProjectPile());
  EXPECT_TRUE(WidgetInstance::make("a", WidgetKind::pile, "page:private").isPagePile());
  EXPECT_FALSE(WidgetInstance::make("a", WidgetKind::tool, "p:x").isProjectPile());
  EXPECT_TRUE(WidgetInstance::make("a", WidgetKind::pile, "p:x").isProjectPile());
  EXPECT_FALSE(WidgetInstance::make("a", WidgetKind::pile).isPagePile());
}

}  // namespace
