/*
 * Pins how graph settings turn into JSON and back, and how the star layers come out of a seeded
 * generator. The settings tests start from a default set, change a few values and compare whole
 * records. Decoding runs through a table of inputs, each paired with the record it must give or
 * with none. The star test replays a generator's draws beside the stored layers, which ties the
 * stars to both the seed and the order of drawing.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "core/graph/GraphSettings.h"
#include "core/graph/SeededRandom.h"
#include "core/graph/StarField.h"

namespace {

// Replaces one key in the encoded global defaults, so a decode failure can only stem from that
// key's value.
QByteArray with(const char* key, const QJsonValue& value) {
  QJsonObject o = QJsonDocument::fromJson(*GraphSettings::defaultGlobal().toJson()).object();
  o[key] = value;
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace

TEST(GraphSettings, DefaultsDifferInThreeValues) {
  GraphSettings local = GraphSettings::defaultGlobal();
  local.labelZoom = 0.5;
  local.universe = false;
  local.forces.linkDistance = 80;
  EXPECT_EQ(local, GraphSettings::defaultLocal());
  EXPECT_NE(GraphSettings::defaultGlobal(), GraphSettings::defaultLocal());
}

TEST(GraphSettings, EncodingHoldsAllTwelveKeysAndRoundTrips) {
  GraphSettings s = GraphSettings::defaultLocal();
  s.groups = {GraphGroup::make("#pro", "E8200D"), GraphGroup::make("path:daily", "00FF00")};
  s.filter.search = "plan";
  s.depth = 3;
  s.arrows = true;
  const QJsonObject o = QJsonDocument::fromJson(*s.toJson()).object();
  // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order the
  // encoder inserts them in.
  EXPECT_EQ(o.keys(),
            QStringList({"arrows", "depth", "filter", "forces", "groups", "incoming", "labelZoom",
                         "lineWidth", "neighborLinks", "nodeSize", "outgoing", "universe"}));
  EXPECT_EQ(GraphSettings::fromJson(*s.toJson()), s);

  s.nodeSize = NAN;  // cannot be written: nothing is
  EXPECT_EQ(s.toJson(), std::nullopt);
}

TEST(GraphSettings, DecodeTable) {
  QJsonObject noShowFiles = GraphFilter().toJson();
  noShowFiles.remove("showFiles");
  GraphSettings lacksLabelZoom = GraphSettings::defaultLocal();
  QJsonObject local = QJsonDocument::fromJson(*lacksLabelZoom.toJson()).object();
  local.remove("labelZoom");
  // A missing key falls back to the global value 1, not to the local 0.5, while the other local
  // values survive.
  lacksLabelZoom.labelZoom = 1;

  GraphSettings depth2 = GraphSettings::defaultGlobal();
  depth2.depth = 2;
  GraphSettings noGroups = GraphSettings::defaultGlobal();

  struct Case {
    const char* name;
    QByteArray json;
    std::optional<GraphSettings> result;
  };
  // Top-level keys are lenient when absent: missing or null takes the default, and unknown ones
  // are ignored. A present value must fit exactly, so "2" or 2.5 as depth rejects the whole
  // record, as does a nested record that lacks a key.
  const Case cases[] = {
      {"empty object", "{}", GraphSettings::defaultGlobal()},
      {"local without labelZoom", QJsonDocument(local).toJson(), lacksLabelZoom},
      {"null groups", with("groups", QJsonValue::Null), noGroups},
      {"depth as text", with("depth", "2"), std::nullopt},
      {"depth 2", with("depth", 2), depth2},
      {"depth 2.5", with("depth", 2.5), std::nullopt},
      {"filter without showFiles", with("filter", noShowFiles), std::nullopt},
      {"flag as number", with("arrows", 1), std::nullopt},
      {"forces incomplete", with("forces", QJsonObject{{"center", 1}}), std::nullopt},
      {"group without id",
       with("groups", QJsonArray{QJsonObject{{"query", "a"}, {"colorHex", "FFFFFF"}}}),
       std::nullopt},
      {"array at the top", "[]", std::nullopt},
      {"not JSON", "graph", std::nullopt},
      {"unknown keys", R"({"zoom": 3, "universe": false})",
       [] {
         GraphSettings s = GraphSettings::defaultGlobal();
         s.universe = false;
         return s;
       }()},
  };
  for (const Case& c : cases) EXPECT_EQ(GraphSettings::fromJson(c.json), c.result) << c.name;
}

TEST(StarField, SplitMix64AndTheFixedLayers) {
  SeededRandom r(0);
  EXPECT_EQ(r.next(), 0xE220A8397B1DCDAFull);  // SplitMix64's first output for seed 0
  SeededRandom u(1);
  const double x = u.unit();
  EXPECT_TRUE(x >= 0 && x < 1);

  const auto& layers = StarField::layers();
  EXPECT_EQ(layers[0].stars.size() + layers[1].stars.size() + layers[2].stars.size(), 238u);
  EXPECT_EQ(layers[1].depth, 0.18);
  EXPECT_EQ(layers[2].brightness, 0.95);
  // The first star is the first six or seven draws of the seed.
  SeededRandom seed(0x3C9A41);
  const StarField::Star& first = layers[0].stars[0];
  // Each unit() call advances the generator, so these checks must stay in the order x, y, size.
  // The size maps a draw from [0, 1) onto 0.5 to 1.1.
  EXPECT_EQ(first.x, seed.unit());
  EXPECT_EQ(first.y, seed.unit());
  EXPECT_EQ(first.size, 0.5 + (1.1 - 0.5) * seed.unit());
  for (const auto& layer : layers)
    for (const StarField::Star& s : layer.stars) {
      EXPECT_TRUE(s.speed >= 0.6 && s.speed < 2.8);
      EXPECT_TRUE(s.tint >= 0 && s.tint <= 2);
    }
  // Compares addresses: repeated calls must hand out the same layers, not equal copies.
  EXPECT_EQ(&StarField::layers(), &layers);
}
