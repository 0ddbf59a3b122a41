/*
 * Builds the settings page for presets, light or dark appearance, background gradient, sidebar and
 * accent colour. User input is written to AppSettings at once, and no control keeps a value of its
 * own that counts: the refresh closure reads the settings back on each AppSettings::changed and
 * once after building. The preset rows, the segments and the gradient items are matched to their
 * values by position, so their order must agree with the lists they stand for.
 */
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/look/ToggleSwitch.h"
#include "app/settings/AppSettings.h"
#include "app/settingswindow/SettingsPages.h"
#include "app/settingswindow/SettingsParts.h"
#include "app/settingswindow/SettingsView.h"

using SettingsParts::Face;

namespace {

// Written without "#" and in capitals. The reset button compares this text with the stored one
// exactly, so "e8200d" would count as a different colour. The button's tooltip spells the colour
// out separately and has to be changed with it.
const QString standardAccent = QStringLiteral("E8200D");

// One design preset: its label with the note below, a check mark while it is applied.
struct PresetRow {
  // The pointers do not own anything: the widgets belong to their Qt parents, so rows can be
  // copied freely into the refresh closure.
  RowButton* button;
  InkLabel* label;
  SymbolIcon* check;
};

// Creates the widgets of one row and returns those that change with the selection. Clicks are
// connected by the caller, and whether the check mark shows is left to refresh.
PresetRow presetRow(const DesignPreset& preset, QWidget* parent) {
  auto* button = new RowButton(parent);
  button->setObjectName(QStringLiteral("preset_") + preset.id);
  button->setAccessibleName(preset.label);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* label = new InkLabel(preset.label, 0.92, Face::editor, 13, QFont::Normal, button);
  auto* note = new InkLabel(preset.note, 0.55, Face::editor, 11, QFont::Normal, button);
  note->setWordWrap(true);
  texts->addWidget(label);
  texts->addWidget(note);
  // The stretch factor gives spare width to the texts, which keeps the check mark at the right
  // edge.
  button->row()->addLayout(texts, 1);
  button->row()->addSpacing(8);
  auto* checkColumn = new QVBoxLayout;
  auto* check = new SymbolIcon(
      QStringLiteral("checkmark"), 11, [] { return Theme::accent(); }, button);
  checkColumn->addWidget(check);
  // Takes up the height below the check mark, so that it stays beside the label when a long note
  // wraps.
  checkColumn->addStretch(1);
  button->row()->addLayout(checkColumn);
  button->seal();
  return {button, label, check};
}

}  // namespace

namespace SettingsPages {

QWidget* design(SettingsView& view) {
  AppSettings& settings = view.settings();
  auto* page = new SettingsPage;

  SettingsSection* presets = page->addSection(QStringLiteral("Presets"));
  QList<PresetRow> rows;
  // Rows are appended in the order of DesignPreset::all(), because refresh compares row i with
  // preset i.
  for (const DesignPreset& preset : DesignPreset::all()) {
    PresetRow row = presetRow(preset, presets->card());
    presets->addWidget(row.button);
    QObject::connect(row.button, &QAbstractButton::clicked, page,
                     [&settings, preset] { settings.apply(preset); });
    rows.append(row);
  }
  InkLabel* footer = presets->setFooter(QString(), Face::editor, 11);
  footer->setObjectName(QStringLiteral("presetFooter"));

  SettingsSection* look = page->addSection(QStringLiteral("Design"));
  // Same order as Appearance: light, beige, dark. The index of the segment is looked up in
  // allCases.
  auto* appearance = new SegmentedControl(
      {QStringLiteral("Hell"), QStringLiteral("Beige"), QStringLiteral("Dunkel")}, look->card());
  appearance->setObjectName(QStringLiteral("appearance"));
  look->addRow(QStringLiteral("Erscheinungsbild"), appearance);
  QObject::connect(appearance, &SegmentedControl::chosen, page, [&settings](int index) {
    settings.setAppearance(allCases<Appearance>().value(index));
  });

  auto* gradient = new QComboBox(look->card());
  gradient->setObjectName(QStringLiteral("gradient"));
  // The texts follow GradientPreset from none to violet. Choosing "Ozean" gives index 2 and stores
  // ocean; a new gradient needs its text at the matching place.
  gradient->addItems({QStringLiteral("Kein Verlauf"), QStringLiteral("Akzent"),
                      QStringLiteral("Ozean"), QStringLiteral("Sunset"),
                      QStringLiteral("Violett")});
  look->addRow(QStringLiteral("Hintergrund-Verlauf"), gradient);
  QObject::connect(gradient, &QComboBox::activated, page, [&settings](int index) {
    settings.setGradientPreset(allCases<GradientPreset>().value(index));
  });

  auto* minimal = new ToggleSwitch(look->card());
  minimal->setObjectName(QStringLiteral("minimalSidebar"));
  minimal->setToolTip(
      QStringLiteral("Blendet das Maskottchen und den Schriftzug oben in der Seitenleiste des "
                     "Hauptfensters aus."));
  look->addRow(QStringLiteral("Minimal"), minimal);
  QObject::connect(minimal, &QAbstractButton::toggled, page,
                   [&settings](bool on) { settings.setMinimalSidebar(on); });

  auto* accentRow = new QWidget(look->card());
  auto* accentLine = new QHBoxLayout(accentRow);
  accentLine->setContentsMargins(0, 0, 0, 0);
  auto* accentLabel =
      new InkLabel(QStringLiteral("Akzentfarbe"), 0.92, Face::system, 13, QFont::Normal, accentRow);
  auto* well = new ColorWell(accentRow);
  well->setObjectName(QStringLiteral("accentWell"));
  well->setAccessibleName(QStringLiteral("Akzentfarbe"));
  auto* resetAccent = new QPushButton(QStringLiteral("Zurücksetzen"), accentRow);
  resetAccent->setObjectName(QStringLiteral("resetAccent"));
  resetAccent->setToolTip(QStringLiteral("Zurück zum Standard-Rot (#E8200D)"));
  resetAccent->setAutoDefault(false);
  accentLine->addWidget(accentLabel);
  accentLine->addSpacing(10);
  accentLine->addWidget(well);
  accentLine->addStretch(1);
  accentLine->addWidget(resetAccent);
  look->addWidget(accentRow);
  // The colour is stored as text, so it passes through AppSettings in both directions:
  // hexFromColor here and colorFromHex in refresh.
  QObject::connect(well, &ColorWell::colorChosen, page, [&settings](const QColor& color) {
    settings.setAccentHex(AppSettings::hexFromColor(color));
  });
  QObject::connect(resetAccent, &QAbstractButton::clicked, page,
                   [&settings] { settings.setAccentHex(standardAccent); });
  page->finish();

  auto refresh = [&settings, rows, footer, appearance, gradient, minimal, well, resetAccent] {
    const std::optional<QString>& id = settings.presetID();
    for (int i = 0; i < rows.size(); ++i) {
      // An empty id stands for the user's own mix of values. It is tested before it is
      // dereferenced, and then no row is marked.
      const bool selected = id && *id == DesignPreset::all()[i].id;
      rows[i].label->setWeight(selected ? QFont::DemiBold : QFont::Normal);
      rows[i].check->setVisible(selected);
      rows[i].button->setProperty("selected", selected);
    }
    // The footer follows the same id: with a preset it explains what a change below does, without
    // one it says the values are the user's own.
    footer->setText(
        id ? QStringLiteral("Änderungen unten schalten wieder auf „Eigene“. Die Akzentfarbe "
                            "bleibt immer deine.")
           : QStringLiteral("Eigene Einstellung — ein Preset setzt Schrift, Maße und Flächen auf "
                            "einen Schlag."));
    appearance->setCurrent(int(allCases<Appearance>().indexOf(settings.appearance())));
    {
      const QSignalBlocker block(gradient);
      gradient->setCurrentIndex(int(allCases<GradientPreset>().indexOf(settings.gradientPreset())));
    }
    {
      // Setting the switch would otherwise emit toggled and send the value just read back to the
      // settings.
      const QSignalBlocker block(minimal);
      minimal->setChecked(settings.minimalSidebar());
    }
    well->setColor(AppSettings::colorFromHex(settings.accentHex()));
    // There is nothing to reset while the stored text equals the standard one, so the button is
    // then disabled.
    resetAccent->setEnabled(settings.accentHex() != standardAccent);
  };
  // Covers changes made elsewhere as well as those of this page; the call after it fills the
  // controls for the first time.
  QObject::connect(&settings, &AppSettings::changed, page, refresh);
  refresh();
  return page;
}

}  // namespace SettingsPages
