/*
 * Builds the settings page for the font family, text size, weight, spacing and line markers, with
 * a preview at the end. Small painted widgets show a family sample or a marker glyph, and their
 * look depends on a selected flag that is set from outside. Clicks and slider steps write to
 * AppSettings; the refresh closure, run after building and on each AppSettings::changed, then sets
 * the flags and control values from what is stored. Marker choices work on the marker set as a
 * whole, replacing one role's glyph at a time.
 */
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/settings/AppSettings.h"
#include "app/settingswindow/FontPreview.h"
#include "app/settingswindow/SettingsPages.h"
#include "app/settingswindow/SettingsParts.h"
#include "app/settingswindow/SettingsView.h"

using SettingsParts::Face;

namespace {

// The texts are UTF-8 and contain umlauts and dashes, so they are converted with fromUtf8 where
// they are used.
struct FamilyText {
  AppFont family;
  const char* name;
  const char* description;
};
// "System" is the desktop's own interface font here.
const FamilyText familyTexts[] = {
    {AppFont::system, "System",
     "Die Schrift des Desktops. Vertraut, weiche Formen, immer verfügbar."},
    {AppFont::inter, "Inter",
     "Nüchterne Grotesk für Fließtext — der Dokument-Look, ruhig und dicht."},
    {AppFont::lexend, "Lexend", "Gegen Lese-Ermüdung entworfen: weite Laufweite, offene Formen."},
    {AppFont::atkinson, "Atkinson Hyperlegible",
     "Maximal unterscheidbare Zeichen — verwechselt nie I, l und 1."},
    {AppFont::openDyslexic, "OpenDyslexic",
     "Beschwerte Unterlängen halten die Buchstaben an ihrem Platz."},
    {AppFont::quattro, "iA Writer Quattro",
     "Fürs Schreiben gebaut: ruhiger Rhythmus, klare Wortgrenzen."},
};

// Indexed by the numeric value of MarkerRole, not by the order in which the page lists the roles.
// A change to that enum has to be followed here.
const char* roleLabels[] = {"Aufzählung", "Frage", "Wichtig", "Erledigt", "Geklärt"};

// Returns count values starting at first / scale, each step / scale further on. steps(115, 14, 5,
// 100) gives 1.15, 1.20 and so on up to 1.80, as the last one is (115 + 13 * 5) / 100.
QList<double> steps(int first, int count, int step, double scale) {
  QList<double> values;
  // Whole numbers divided once, so each step is the nearest double to its decimal value.
  for (int i = 0; i < count; ++i) values.append((first + i * step) / scale);
  return values;
}

// The "Aa" sample of a family on its tile.
class FamilyTile : public QWidget {
 public:
  FamilyTile(AppFont family, AppSettings& settings, QWidget* parent)
      : QWidget(parent), m_family(family), m_settings(settings) {
    setFixedSize(46, 36);
  }
  // A plain field: changing it does not repaint, so whoever sets it must call update() too.
  bool selected = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The accent is read from the settings at each paint, so the tile holds no copy that could go
    // stale. The selected tile uses it at 14 percent opacity, the others a faint ink.
    QColor fill = AppSettings::colorFromHex(m_settings.accentHex());
    if (selected) {
      fill.setAlphaF(0.14f);
    } else {
      fill = Theme::ink(0.05);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    // Uses the tile's own family, not the one chosen for the editor, so that the tiles can be
    // compared side by side.
    p.setFont(Typography::font(m_family, 18, QFont::DemiBold));
    p.setPen(Theme::ink(0.92));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Aa"));
  }

 private:
  AppFont m_family;
  AppSettings& m_settings;
};

// One glyph choice of a marker role.
class MarkerChoice : public QAbstractButton {
 public:
  MarkerChoice(const QString& glyph, MarkerRole role, QWidget* parent)
      : QAbstractButton(parent), m_role(role) {
    // The glyph is kept as the button's text. Painting draws it from there, and refresh compares
    // it with the stored marker.
    setText(glyph);
    setToolTip(glyph.toHtmlEscaped());
    setAccessibleName(glyph);
    setFixedSize(32, 26);
    setCursor(Qt::PointingHandCursor);
    // Makes the choice reachable by Tab as well as by click. As paintEvent draws the whole button,
    // it must also draw the focus outline itself.
    setFocusPolicy(Qt::StrongFocus);
  }
  bool selected = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor role = SettingsParts::roleColor(m_role);
    p.setPen(hasFocus() ? QPen(Theme::accent(), 1) : QPen(Qt::NoPen));
    // Selection swaps the colours: a chosen glyph is white on the role's colour, the others carry
    // the role's colour on a faint ground.
    p.setBrush(selected ? role : Theme::ink(0.06));
    // The half-pixel inset puts the centre of the one-pixel outline in the middle of the edge
    // pixels, so it is neither blurred nor cut off: at a width of 32 it runs from 0.5 to 31.5.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
    p.setFont(Font::adhd(14, QFont::DemiBold));
    p.setPen(selected ? QColor(Qt::white) : role);
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  MarkerRole m_role;
};

// Holds what refresh needs to mark one family. The widgets belong to their Qt parents, so copies
// of the row are harmless.
struct FamilyRow {
  AppFont family;
  RowButton* button;
  FamilyTile* tile;
  SymbolIcon* check;
};

}  // namespace

namespace SettingsPages {

// The page gets no parent here, so the caller takes it over. The settings are kept by reference in
// handlers and tiles and must outlive it.
QWidget* font(SettingsView& view) {
  AppSettings& settings = view.settings();
  auto* page = new SettingsPage;

  // ---- Families ----
  SettingsSection* families = page->addSection(QStringLiteral("Schriftart"));
  QList<FamilyRow> familyRows;
  for (const FamilyText& t : familyTexts) {
    // A local copy for the closures below, which run long after the loop has ended.
    const AppFont family = t.family;
    auto* button = new RowButton(families->card());
    // The name is built from the stored raw value, as in "family_openDyslexic", so it does not
    // change with the displayed name.
    button->setObjectName(QStringLiteral("family_") + toRaw(family));
    button->setAccessibleName(QString::fromUtf8(t.name));
    button->row()->setSpacing(12);
    auto* tile = new FamilyTile(family, settings, button);
    button->row()->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name =
        new InkLabel(QString::fromUtf8(t.name), 0.92, Face::editor, 13.5, QFont::Medium, button);
    // Gives the name, and below it the description, the font of the family they describe in place
    // of the editor's font passed to the constructor.
    name->setFontSource([family] { return Typography::font(family, 13.5, QFont::Medium); });
    auto* description = new InkLabel(QString::fromUtf8(t.description), 0.55, Face::editor, 11.5,
                                     QFont::Normal, button);
    description->setFontSource([family] { return Typography::font(family, 11.5, QFont::Normal); });
    description->setWordWrap(true);
    texts->addWidget(name);
    texts->addWidget(description);
    button->row()->addLayout(texts, 1);
    button->row()->addSpacing(8);
    // Starts as an empty circle for each family; refresh swaps the symbol of the selected one.
    auto* check = new SymbolIcon(QStringLiteral("circle"), 16, {}, button);
    button->row()->addWidget(check);
    button->seal();
    families->addWidget(button);
    QObject::connect(button, &QAbstractButton::clicked, page,
                     [&settings, family] { settings.setFontFamily(family); });
    familyRows.append({family, button, tile, check});
  }

  // ---- Size ----
  SettingsSection* sizeSection = page->addSection(QStringLiteral("Größe"));
  // Seven stops, 13 to 19 in whole steps. The two end labels are separate texts and must be
  // changed along with the range.
  auto* size = new StepSlider(steps(13, 7, 1, 1), QStringLiteral("13"), QStringLiteral("19"),
                              sizeSection->card());
  size->setObjectName(QStringLiteral("fontSize"));
  sizeSection->addRow(QStringLiteral("Schriftgröße im Vododi"), size);
  QObject::connect(size, &StepSlider::valueChosen, page,
                   [&settings](double v) { settings.setEditorFontSize(v); });

  // ---- Letters and lines ----
  SettingsSection* letters = page->addSection(QStringLiteral("Buchstaben & Zeilen"));
  // Same order as EditorWeight: light, regular, medium, so index 1 stores regular.
  auto* weight = new SegmentedControl(
      {QStringLiteral("Leicht"), QStringLiteral("Normal"), QStringLiteral("Mittel")},
      letters->card());
  weight->setObjectName(QStringLiteral("fontWeight"));
  letters->addRow(QStringLiteral("Schriftstärke"), weight);
  QObject::connect(weight, &SegmentedControl::chosen, page, [&settings](int index) {
    settings.setEditorWeight(allCases<EditorWeight>().value(index));
  });
  // Nine stops from 0 to 2 in steps of 0.25.
  auto* letterSpacing = new StepSlider(steps(0, 9, 25, 100), QStringLiteral("eng"),
                                       QStringLiteral("weit"), letters->card());
  letterSpacing->setObjectName(QStringLiteral("letterSpacing"));
  letters->addRow(QStringLiteral("Zeichenabstand"), letterSpacing);
  QObject::connect(letterSpacing, &StepSlider::valueChosen, page,
                   [&settings](double v) { settings.setEditorLetterSpacing(v); });
  // Fourteen stops from 1.15 to 1.80 in steps of 0.05.
  auto* lineSpacing = new StepSlider(steps(115, 14, 5, 100), QStringLiteral("dicht"),
                                     QStringLiteral("luftig"), letters->card());
  lineSpacing->setObjectName(QStringLiteral("lineSpacing"));
  letters->addRow(QStringLiteral("Zeilenabstand"), lineSpacing);
  QObject::connect(lineSpacing, &StepSlider::valueChosen, page,
                   [&settings](double v) { settings.setEditorLineSpacing(v); });
  auto* resetRow = new QWidget(letters->card());
  auto* resetLine = new QHBoxLayout(resetRow);
  resetLine->setContentsMargins(0, 0, 0, 0);
  resetLine->addStretch(1);
  auto* resetLetters = new QPushButton(QStringLiteral("Zurücksetzen"), resetRow);
  resetLetters->setObjectName(QStringLiteral("resetLetters"));
  resetLetters->setAutoDefault(false);
  resetLine->addWidget(resetLetters);
  letters->addWidget(resetRow);
  QObject::connect(resetLetters, &QAbstractButton::clicked, page, [&settings] {
    settings.setEditorWeight(EditorWeight::light);
    settings.setEditorLetterSpacing(0);
    // The value is a stop of the line spacing slider, the fifth one: (115 + 4 * 5) / 100.
    settings.setEditorLineSpacing(1.35);
  });
  letters->setFooter(QStringLiteral(
      "Wirkt auf den Fließtext im Vododi. Mehr Zeichen- und Zeilenabstand hilft oft beim Lesen, "
      "Überschriften und Marker bleiben fett."));

  // ---- Line markers ----
  SettingsSection* markerSection = page->addSection(QStringLiteral("Zeilen-Marker"));
  // One flat list over the roles, each glyph button with its role, so that refresh needs a single
  // loop.
  QList<QPair<MarkerRole, MarkerChoice*>> choices;
  // Created in the loop when the resolved role is reached. The refresh closure uses the pointer
  // without a null check, so that role must stay in the list below.
  QPushButton* resetMarkers = nullptr;
  const QList<MarkerRole> roles = {MarkerRole::bullet, MarkerRole::question, MarkerRole::important,
                                   MarkerRole::done, MarkerRole::resolved};
  for (MarkerRole role : roles) {
    auto* row = new QWidget(markerSection->card());
    row->setObjectName(QStringLiteral("markerRow_") + QString::number(int(role)));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    for (const QString& glyph : LineMarkers::options(role)) {
      auto* choice = new MarkerChoice(glyph, role, row);
      line->addWidget(choice);
      QObject::connect(choice, &QAbstractButton::clicked, page, [&settings, role, glyph] {
        // Changes a copy of the current set and stores it whole. Reading it at the click, not when
        // the page is built, keeps the glyphs chosen for other roles in the meantime.
        MarkerSet set = settings.markerSet();
        set[role] = glyph;
        settings.setMarkerSet(set);
      });
      choices.append({role, choice});
    }
    // The last role's row also carries the reset button, which puts back the standard glyphs for
    // the whole set, not just for this role.
    if (role == MarkerRole::resolved) {
      line->addSpacing(4);
      resetMarkers = new QPushButton(QStringLiteral("Zurücksetzen"), row);
      resetMarkers->setObjectName(QStringLiteral("resetMarkers"));
      resetMarkers->setAutoDefault(false);
      line->addWidget(resetMarkers);
      QObject::connect(resetMarkers, &QAbstractButton::clicked, page,
                       [&settings] { settings.setMarkerSet(MarkerSet::standard()); });
    }
    markerSection->addRow(QString::fromUtf8(roleLabels[int(role)]), row);
  }
  markerSection->setFooter(QStringLiteral(
      "Erkannt werden immer alle Zeichen — auch die, mit denen ein Vododi früher geschrieben "
      "wurde. Die Auswahl bestimmt nur, was neu gesetzt wird."));

  // ---- Preview ----
  SettingsSection* preview = page->addSection(QStringLiteral("Vorschau"));
  preview->addWidget(new FontPreview(settings, preview->card()));
  page->finish();

  // Lists and pointers are captured by value because the closure stays in use after this function
  // returns.
  auto refresh = [&settings, familyRows, size, weight, letterSpacing, lineSpacing, resetLetters,
                  choices, resetMarkers] {
    for (const FamilyRow& row : familyRows) {
      const bool selected = settings.fontFamily() == row.family;
      row.button->setProperty("selected", selected);
      row.tile->selected = selected;
      // Repaints even if the selection is the same, because the fill of the selected tile depends
      // on the accent colour, which may be what changed.
      row.tile->update();
      if (selected)
        row.check->setSymbol(QStringLiteral("checkmark.circle.fill"), [&settings] {
          return AppSettings::colorFromHex(settings.accentHex());
        });
      else
        row.check->setSymbol(QStringLiteral("circle"), [] { return Theme::ink(0.22); });
    }
    size->setValue(settings.editorFontSize());
    weight->setCurrent(int(allCases<EditorWeight>().indexOf(settings.editorWeight())));
    letterSpacing->setValue(settings.editorLetterSpacing());
    lineSpacing->setValue(settings.editorLineSpacing());
    resetLetters->setEnabled(settings.hasCustomLetterStyling());
    const MarkerSet& markers = settings.markerSet();
    for (const auto& [role, choice] : choices) {
      // If the stored glyph is not among the role's options, none of its buttons is marked.
      const bool selected = markers[role] == choice->text();
      // Here a repaint is requested just for buttons whose state flips, usually the old and the
      // new choice of one role.
      if (choice->selected != selected) {
        choice->selected = selected;
        choice->update();
      }
      choice->setProperty("selected", selected);
    }
    // Enabled as soon as one role differs from the standard set.
    resetMarkers->setEnabled(markers != MarkerSet::standard());
  };
  // The signal covers changes from other pages too, such as a new accent or a preset; the direct
  // call sets the initial state.
  QObject::connect(&settings, &AppSettings::changed, page, refresh);
  refresh();
  return page;
}

}  // namespace SettingsPages
