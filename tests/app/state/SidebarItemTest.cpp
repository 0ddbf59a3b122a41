/*
 * Tests the text form in which a sidebar selection is stored. fromRaw() turns it into a kind with
 * a page or payload, raw() writes it back, and whatever is not recognised exactly becomes the
 * start board. Equality and hashing are checked on the decoded items.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "app/state/SidebarItem.h"
#include "tests/support/TestSupport.h"

namespace {

// "kind:payload" of a decoded target, so one failure shows the whole table.
QString show(const SidebarItem& item) {
  // Indexed by the numeric value of the kind, so the order here must follow the order of
  // SidebarItem::Kind.
  static const char* names[] = {"start",   "page",  "project", "conflicts", "file",
                                "subpage", "daily", "graph",   "tools",     "tool"};
  QString out = QString::fromLatin1(names[int(item.kind)]);
  if (item.kind == SidebarItem::Kind::page) out += u':' + toRaw(item.page);
  if (!item.payload.isEmpty()) out += u'=' + item.payload;
  return out;
}

}  // namespace

// Matching is exact in case and spaces. Only the first colon separates, so "p:a:b" keeps the
// payload "a:b". A payload is not validated, as the impossible date 2025-13-01 shows, but a page
// name must be known.
TEST(SidebarItem, DecodesEveryFormAndFallsBackToStart) {
  const struct {
    QString raw;
    QString decoded;
  } cases[] = {
      {"", "start"},
      {"start", "start"},
      {"Start", "start"},
      {" graph", "start"},
      {"tools ", "start"},
      {"conflicts", "conflicts"},
      {"graph", "graph"},
      {"tools", "tools"},
      {"pg:private", "page:private"},
      {"pg:work", "page:work"},
      {"pg:", "start"},
      {"pg:privat", "start"},
      {"pg:Privat", "start"},
      {"pg:Arbeit", "start"},
      {"pg:work ", "start"},
      {"p:", "project"},
      {"p:kunden/alpha", "project=kunden/alpha"},
      {"p:a:b", "project=a:b"},
      {"s:/home/ü ber/Seite.md", "subpage=/home/ü ber/Seite.md"},
      {"d:2025-13-01", "daily=2025-13-01"},
      {"f:/tmp/x.md", "file=/tmp/x.md"},
      {"t:rechner", "tool=rechner"},
      {"P:alpha", "start"},
      {" p:alpha", "start"},
      {"x:alpha", "start"},
  };
  // Both sides are collected with their input, so one comparison at the end reports the whole
  // table instead of stopping at a row.
  QStringList got, want;
  for (const auto& c : cases) {
    got.append(c.raw + " -> " + show(SidebarItem::fromRaw(c.raw)));
    want.append(c.raw + " -> " + c.decoded);
  }
  EXPECT_EQ(got, want);
}

TEST(SidebarItem, EncodingRoundTrips) {
  const QStringList forms{"start",       "conflicts",    "graph",  "tools",
                          "pg:private",  "pg:work",      "p:",     "p:a/b",
                          "s:/x y/ä.md", "d:2025-03-10", "f:/a:b", "t:calc"};
  // These are the canonical forms, which have to survive decoding and encoding character for
  // character, including spaces, umlauts and further colons.
  for (const QString& raw : forms) EXPECT_EQ(SidebarItem::fromRaw(raw).raw(), raw);
  // Everything else writes back as the start board.
  for (const QString& raw : {QString(), QStringLiteral("pg:x"), QStringLiteral("Graph")})
    EXPECT_EQ(SidebarItem::fromRaw(raw).raw(), "start");
}

TEST(SidebarItem, ComparesByCaseAndPayload) {
  EXPECT_EQ(SidebarItem::project("a"), SidebarItem::fromRaw("p:a"));
  EXPECT_NE(SidebarItem::project("a"), SidebarItem::tool("a"));
  EXPECT_NE(SidebarItem::boardPage(BoardPage::privat), SidebarItem::boardPage(BoardPage::work));
  // Four items collapse to two: both ways of making project "a" are equal, and "nonsense" decodes
  // to the start board.
  const QSet<SidebarItem> set{SidebarItem::fromRaw("p:a"), SidebarItem::project("a"),
                              SidebarItem::start(), SidebarItem::fromRaw("nonsense")};
  EXPECT_EQ(set.size(), 2);
}
