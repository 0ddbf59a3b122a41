/*
 * Checks how a marker glyph at the start of a line is found, mapped to its role, replaced, removed
 * and cycled. Recognition works on a fixed table of glyphs, several to a role, while a marker set
 * supplies the one glyph per role that gets written. Many cases therefore read one glyph and write
 * another of the same or the next role. The last tests cover the names of the roles and the JSON
 * form of a set.
 */
#include "core/notes/LineMarkers.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Shared by the tests and never changed; those that need other glyphs copy it first.
const MarkerSet kStandard = MarkerSet::standard();

struct MarkerCase {
  QString line;
  std::optional<LineMarkers::Marker> expected;
};

TEST(LineMarkersTest, FindsMarkerAfterIndentation) {
  // A glyph counts only when a space or the end of the line follows it, so a tab or a letter rules
  // it out. The number is the glyph's offset, which equals the count of spaces and tabs before it.
  // "!!!" matches neither "!!" nor "!", because another "!" follows both.
  const QList<MarkerCase> cases{
      {"→ buy milk", LineMarkers::Marker{"→", 0}},
      {"\t\t• item", LineMarkers::Marker{"•", 2}},
      {"  \t✔ x", LineMarkers::Marker{"✔", 3}},
      {"→", LineMarkers::Marker{"→", 0}},
      {"  ⊙", LineMarkers::Marker{"⊙", 2}},
      {"!! urgent", LineMarkers::Marker{"!!", 0}},
      {"! x", LineMarkers::Marker{"!", 0}},
      {"~ settled", LineMarkers::Marker{"~", 0}},
      {"? why", LineMarkers::Marker{"?", 0}},
      {"→buy", std::nullopt},
      {"→\tbuy", std::nullopt},
      {"!!!", std::nullopt},
      {"!!x", std::nullopt},
      {"!x", std::nullopt},
      {"  ", std::nullopt},
      {"", std::nullopt},
      {"\u00A0→ x", std::nullopt},  // a no-break space is not indentation
      {"plain text", std::nullopt},
      {"→\r", std::nullopt},  // a carriage return is an ordinary character here
  };
  for (const MarkerCase& c : cases) {
    EXPECT_EQ(LineMarkers::marker(c.line), c.expected) << c.line.toStdString();
  }
}

TEST(LineMarkersTest, TablesAreComplete) {
  // The order matters: "!!" stands ahead of all others, apart from the rest of its role, and
  // before the "!" it begins with.
  EXPECT_EQ(LineMarkers::allGlyphs(), QStringList({"!!", "→", "•", "›", "»", "?", "¿", "⁇", "!",
                                                   "★", "▲", "✓", "✔", "☑", "⊙", "◆", "~", "✱"}));
  QStringList firsts;
  for (const auto& row : LineMarkers::options()) firsts << row.glyphs.first();
  // The first glyph of each role is the standard one, and the roles are listed in cycling order.
  EXPECT_EQ(firsts, kStandard.cycle());
  for (MarkerRole role : allMarkerRoles()) {
    for (const QString& glyph : LineMarkers::options(role)) {
      // This also proves that no glyph is listed under two roles, since a lookup can return only
      // one.
      EXPECT_EQ(LineMarkers::role(glyph), role) << glyph.toStdString();
    }
  }
  EXPECT_EQ(LineMarkers::role("✔"), MarkerRole::done);
  EXPECT_EQ(LineMarkers::role("»"), MarkerRole::bullet);
  EXPECT_EQ(LineMarkers::role("x"), std::nullopt);
  // The lookup wants the bare glyph; the space that follows it in a line must not be passed along.
  EXPECT_EQ(LineMarkers::role("→ "), std::nullopt);
  EXPECT_EQ(LineMarkers::role(""), std::nullopt);
}

TEST(LineMarkersTest, RoleTests) {
  EXPECT_TRUE(LineMarkers::has(MarkerRole::important, "  ★ star"));
  EXPECT_FALSE(LineMarkers::has(MarkerRole::bullet, "plain"));
  EXPECT_TRUE(LineMarkers::isDone("☑ x"));
  EXPECT_FALSE(LineMarkers::isDone("⊙ x"));
  // Both done and resolved count as completed, but isDone accepts done alone.
  EXPECT_EQ(LineMarkers::completedRole("◆ x"), MarkerRole::resolved);
  EXPECT_EQ(LineMarkers::completedRole("✓ x"), MarkerRole::done);
  EXPECT_EQ(LineMarkers::completedRole("→ x"), std::nullopt);
  EXPECT_EQ(LineMarkers::completedRole("x"), std::nullopt);
}

TEST(LineMarkersTest, SettingAndRemoving) {
  struct Case {
    // No value means that the marker is taken off.
    std::optional<QString> glyph;
    QString line;
    QString expected;
  };
  // Indentation is kept in each case. Removal takes the glyph and one space, so "→  two" keeps its
  // second space. A line that is blank or holds nothing but a marker comes back unchanged.
  const QList<Case> cases{
      {"✓", "  → task", "  ✓ task"},
      {"✓", "task", "✓ task"},
      {std::nullopt, "  → task", "  task"},
      {std::nullopt, "→  two", " two"},
      {"✓", "→", "→"},
      {"✓", "   ", "   "},
      {"✓", "", ""},
      {std::nullopt, "plain", "plain"},
      {"!!", "\t! x", "\t!! x"},
      {"→", "→x", "→ →x"},      // not a marker, so it is text
      {"?", "→ a\r", "? a\r"},  // a CRLF line keeps its carriage return
      {"zz", "→ a", "zz a"},    // any text of a custom set is written
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineMarkers::setting(c.glyph, c.line), c.expected)
        << c.line.toStdString() << " / " << c.glyph.value_or("(none)").toStdString();
  }
}

TEST(LineMarkersTest, TogglingAndCycling) {
  EXPECT_EQ(LineMarkers::toggling(MarkerRole::important, "!! a", kStandard), "a");
  EXPECT_EQ(LineMarkers::toggling(MarkerRole::important, "→ a", kStandard), "!! a");
  // Toggling goes by role, not by glyph: "★" is not the set's own important glyph, yet it is taken
  // off rather than replaced by "!!".
  EXPECT_EQ(LineMarkers::toggling(MarkerRole::important, "★ a", kStandard), "a");
  EXPECT_EQ(LineMarkers::togglingDone("→ a", kStandard), "✓ a");
  EXPECT_EQ(LineMarkers::togglingDone("✔ a", kStandard), "a");
  // Resolved is not done, so the marker is exchanged instead of removed.
  EXPECT_EQ(LineMarkers::togglingDone("⊙ a", kStandard), "✓ a");

  // The step goes from the role of the glyph to the set's glyph for the next role, so "★" leads to
  // "✓" just as "!!" would. The end of the cycle and unknown text both lead back to the bullet.
  EXPECT_EQ(LineMarkers::next("★", kStandard), "✓");
  EXPECT_EQ(LineMarkers::next("✱", kStandard), "→");
  EXPECT_EQ(LineMarkers::next("x", kStandard), "→");
  MarkerSet custom = kStandard;
  // Indexing by role writes through to the named field, as the next line confirms.
  custom[MarkerRole::question] = "¿";
  EXPECT_EQ(custom.question, "¿");
  EXPECT_EQ(LineMarkers::next("•", custom), "¿");
}

TEST(LineMarkersTest, RoleRawValues) {
  for (MarkerRole role : allMarkerRoles()) EXPECT_EQ(markerRoleFromRaw(toRaw(role)), role);
  // Raw names are matched with their case.
  EXPECT_EQ(markerRoleFromRaw("Done"), std::nullopt);
  EXPECT_EQ(markerRoleFromRaw(""), std::nullopt);
  EXPECT_TRUE(isCompleted(MarkerRole::resolved));
  EXPECT_TRUE(isCompleted(MarkerRole::done));
  EXPECT_FALSE(isCompleted(MarkerRole::important));
}

TEST(LineMarkersTest, MarkerSetJson) {
  auto read = [](const char* json) { return MarkerSet::fromJsonData(QByteArray(json)); };
  // Keys that are absent keep their standard glyphs, so only the bullet differs here.
  EXPECT_EQ(read(R"({"bullet":"•"})"), (MarkerSet{"•", "?", "!!", "✓", "⊙"}));
  // An empty string is a value and is kept, whereas null falls back to the standard glyph.
  EXPECT_EQ(read(R"({"bullet":""})")->bullet, "");
  EXPECT_EQ(read(R"({"done":null,"other":5})"), kStandard);
  EXPECT_EQ(read("{}"), kStandard);
  // A known key with a value of the wrong type fails the whole set, while an unknown key is
  // ignored whatever it holds.
  EXPECT_EQ(read(R"({"done":1})"), std::nullopt);
  EXPECT_EQ(read(R"({"done":["✓"]})"), std::nullopt);
  EXPECT_EQ(read(R"(["→"])"), std::nullopt);
  EXPECT_EQ(read("not json"), std::nullopt);
  EXPECT_EQ(MarkerSet::fromJson(QJsonValue(QStringLiteral("→"))), std::nullopt);

  // Each glyph differs from the standard one, so a field lost on the way would come back as the
  // standard glyph and fail the comparison.
  const MarkerSet custom{"»", "⁇", "▲", "☑", "✱"};
  EXPECT_EQ(MarkerSet::fromJsonData(custom.toJsonData()), custom);
  EXPECT_EQ(MarkerSet::fromJson(kStandard.toJson()), kStandard);
  EXPECT_EQ(kStandard.toJson().keys(),
            QStringList({"bullet", "done", "important", "question", "resolved"}));
}

}  // namespace
