/*
 * Pins the built-in design presets: their order, chosen field values, lookup by id and equality.
 * Other tests take presets by position, so the order matters beyond display.
 */
#include <gtest/gtest.h>

#include "app/settings/DesignPreset.h"

TEST(DesignPreset, TheFourPresetsInOrder) {
  const auto& all = DesignPreset::all();
  ASSERT_EQ(all.size(), 4);
  // Comparing the whole id list catches a swap as well as a rename.
  QStringList ids;
  for (const auto& p : all) ids << p.id;
  EXPECT_EQ(ids, (QStringList{"dokument", "ruhig", "papier", "fokus"}));

  const DesignPreset& dokument = all[0];
  EXPECT_EQ(dokument.font, AppFont::inter);
  EXPECT_EQ(dokument.surfaces, (PresetSurfaces{"1E1E1E", "191919", "252527", "171718"}));
  EXPECT_TRUE(dokument.documentLook);
  EXPECT_EQ(all[1].font, AppFont::system);
  // Surfaces are optional: this preset brings none of its own.
  EXPECT_FALSE(all[1].surfaces);
  EXPECT_FALSE(all[1].documentLook);
  EXPECT_EQ(all[2].appearance, Appearance::beige);
  EXPECT_EQ(all[2].note, QString::fromUtf8("Warmes Creme statt Weiß, für langes Lesen und "
                                           "Schreiben bei Tageslicht."));
  EXPECT_EQ(all[3].label, "Fokus");
}

TEST(DesignPreset, LookupIsExactAndEqualityCoversEveryField) {
  EXPECT_EQ(DesignPreset::preset(QString("papier")), DesignPreset::all()[2]);
  // No id, a null string, a label in place of an id and an unknown id all give no preset.
  EXPECT_FALSE(DesignPreset::preset(std::nullopt));
  EXPECT_FALSE(DesignPreset::preset(QString()));
  EXPECT_FALSE(DesignPreset::preset(QString("Dokument")));
  EXPECT_FALSE(DesignPreset::preset(QString("calm")));

  // A copy, so the shared list stays as it is; one changed digit in a nested optional field must
  // already break equality.
  DesignPreset changed = DesignPreset::all()[0];
  changed.surfaces->inset = "171719";
  EXPECT_NE(changed, DesignPreset::all()[0]);
}
