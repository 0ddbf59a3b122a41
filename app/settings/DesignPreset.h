#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "app/settings/SettingEnums.h"

// A preset's own surface colours, six hex digits each without "#".
struct PresetSurfaces {
  QString content;  // window and page backgrounds
  QString sidebar;  // side panels in the sidebar style
  QString panel;    // opaque cards and floating panels
  QString inset;    // sunken surfaces

  bool operator==(const PresetSurfaces&) const = default;
};

// A ready-made combination of look values, picked with one click in the design settings.
// It carries no accent colour, so picking one keeps the user's accent.
struct DesignPreset {
  QString id;  // stored as the setting "presetID"
  QString label;
  QString note;
  Appearance appearance = Appearance::dark;
  GradientPreset gradient = GradientPreset::accent;
  AppFont font = AppFont::system;
  double fontSize = 15;
  EditorWeight weight = EditorWeight::light;
  double letterSpacing = 0;
  double lineSpacing = 1.35;
  std::optional<PresetSurfaces> surfaces;
  // Headings sized and spaced like a typeset document while the preset is active.
  bool documentLook = false;

  bool operator==(const DesignPreset&) const = default;

  // The four built-in presets: "dokument", "ruhig", "papier", "fokus".
  static const QList<DesignPreset>& all();
  // The preset of exactly that id (case-sensitive); nothing for none or an unknown id.
  static std::optional<DesignPreset> preset(const std::optional<QString>& id);
};
