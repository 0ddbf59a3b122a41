/*
 * Checks the ordered list of pinned sidebar entries. The list holds no empty or repeated entry,
 * whichever way it is built, and its operations return a changed copy.
 */
#include <gtest/gtest.h>

#include "core/vault/SidebarPins.h"

namespace {

// Shared by several tests, which works because it is constant and the operations do not alter it.
const SidebarPins abc(QStringList{"a", "b", "c"});

}  // namespace

TEST(SidebarPins, NormalisesEveryWayIn) {
  EXPECT_EQ(SidebarPins({"a", "", "b", "a"}).items(), (QStringList{"a", "b"}));
  EXPECT_EQ(SidebarPins::fromJson(R"(["b","a","b",""])").items(), (QStringList{"b", "a"}));
  for (const char* bad : {R"({"a":1})", R"(["a",1])", "", "nope", "\"a\""})
    EXPECT_TRUE(SidebarPins::fromJson(bad).items().isEmpty()) << bad;
  // Canonically equal entries are one pin; the first spelling stays.
  EXPECT_EQ(SidebarPins({"p:\u00e9", "p:e\u0301"}).items(), (QStringList{"p:\u00e9"}));
  EXPECT_TRUE(SidebarPins({"p:\u00e9"}).contains("p:e\u0301"));
}

TEST(SidebarPins, WritesCompactJson) {
  EXPECT_EQ(SidebarPins({"pg:private", "p:haus/\"x\""}).json(), R"(["pg:private","p:haus/\"x\""])");
  EXPECT_EQ(SidebarPins().json(), "[]");
  EXPECT_EQ(SidebarPins::fromJson(abc.json()), abc);
}

TEST(SidebarPins, TogglesAndPrunes) {
  EXPECT_EQ(abc.toggling("b").items(), (QStringList{"a", "c"}));
  // A new pin goes to the end, while an empty entry changes nothing.
  EXPECT_EQ(abc.toggling("d").items(), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(abc.toggling(""), abc);
  EXPECT_EQ(abc.pruned([](const QString& s) { return s != "b"; }).items(), (QStringList{"a", "c"}));
}

TEST(SidebarPins, MovesInFrontOfTheTarget) {
  // The entry is taken out first and then put in front of the target: moving a before c goes from
  // b, c to b, a, c. A missing or unknown target means the end, and an entry not yet pinned is
  // inserted.
  struct Case {
    QString entry;
    std::optional<QString> target;
    QStringList result;
  } cases[] = {
      {"c", "a", {"c", "a", "b"}},      {"a", "c", {"b", "a", "c"}},
      {"a", "a", {"a", "b", "c"}},      {"a", std::nullopt, {"b", "c", "a"}},
      {"d", "b", {"a", "d", "b", "c"}}, {"a", "zz", {"b", "c", "a"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(abc.moving(c.entry, c.target).items(), c.result)
        << c.entry.toStdString() << " before " << c.target.value_or("-").toStdString();
}
