/*
 * Holds the built-in design presets in one constant table and finds one by its id. The lookup
 * walks the same table that all() hands out, so a row added there can be found at once.
 */
#include "app/settings/DesignPreset.h"

const QList<DesignPreset>& DesignPreset::all() {
  // Built on the first call and kept for the rest of the run. Values are matched to the members of
  // DesignPreset by position: in "fokus", 0.4 is the letter spacing and 1.75 the line spacing.
  // Reordering those two doubles in the struct would still compile but swap them here.
  static const QList<DesignPreset> presets{
      {QStringLiteral("dokument"), QStringLiteral("Dokument"),
       QStringLiteral("Wie ein gesetztes Textdokument: Inter, weite Zeilen, ruhiges Grau."),
       Appearance::dark, GradientPreset::none, AppFont::inter, 16, EditorWeight::regular, 0, 1.6,
       PresetSurfaces{QStringLiteral("1E1E1E"), QStringLiteral("191919"), QStringLiteral("252527"),
                      QStringLiteral("171718")},
       true},
      {QStringLiteral("ruhig"), QStringLiteral("Ruhig"),
       QStringLiteral(
           "Der bisherige Calm-Dark-Look: sehr dunkel, leichter Schnitt, dichte Zeilen."),
       Appearance::dark, GradientPreset::accent, AppFont::system, 15, EditorWeight::light, 0, 1.35,
       std::nullopt, false},
      {QStringLiteral("papier"), QStringLiteral("Papier"),
       QStringLiteral("Warmes Creme statt Weiß, für langes Lesen und Schreiben bei Tageslicht."),
       Appearance::beige, GradientPreset::none, AppFont::inter, 16, EditorWeight::regular, 0, 1.6,
       std::nullopt, true},
      {QStringLiteral("fokus"), QStringLiteral("Fokus"),
       QStringLiteral("Große, maximal unterscheidbare Zeichen mit viel Luft — für zähe Tage."),
       Appearance::dark, GradientPreset::none, AppFont::atkinson, 18, EditorWeight::medium, 0.4,
       1.75, std::nullopt, true},
  };
  return presets;
}

std::optional<DesignPreset> DesignPreset::preset(const std::optional<QString>& id) {
  if (!id) return std::nullopt;
  for (const DesignPreset& p : all()) {
    // Returns a copy, so changing the result leaves the table as it is.
    if (p.id == *id) return p;
  }
  return std::nullopt;
}
