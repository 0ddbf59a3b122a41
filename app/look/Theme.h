#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/settings/DesignPreset.h"
#include "core/notes/LineEditing.h"
#include "core/notes/LineMarkers.h"

class QPainter;

// The one current look of the application: light, beige or dark, the window gradient, the
// accent colour, the editor's font and spacing, the marker glyphs, the editor's keyboard
// switches and the surfaces of an active design preset. Replaced whole on every look change;
// views, the editor, terminals and tool pages read it when they draw.
struct LookPalette {
  bool isLight = false;  // the light and the beige look
  bool isBeige = false;
  // "none", "accent", "ocean", "sunset" or "violet"; any other text is no gradient.
  QString gradientPreset = QStringLiteral("accent");
  QColor accentNS = QColor::fromRgbF(0.91f, 0.125f, 0.051f);
  double editorFontSize = 15;
  QString fontFamily = QStringLiteral("system");  // raw value of AppFont
  QString editorWeight = QStringLiteral("light");
  double editorLetterSpacing = 0;
  double editorLineSpacing = 1.35;
  MarkerSet markerSet = MarkerSet::standard();
  EditorKeyboardOptions keyboard = EditorKeyboardOptions::standard();
  bool documentLook = false;
  std::optional<PresetSurfaces> surfaces;

  bool operator==(const LookPalette&) const = default;

  // The look until the settings are first applied: dark, accent gradient, system font.
  static const LookPalette& initial();
};

// Announces that the current look was replaced; views repaint on it.
class ThemeChanges : public QObject {
  Q_OBJECT
 signals:
  void changed();
};

namespace Theme {

// The current look (main thread).
const LookPalette& palette();
// Replaces the current look and announces it. Only the settings store calls this.
void setPalette(LookPalette palette);
// Emits `changed` after every replacement of the look.
ThemeChanges* changes();

// The text and line colour of the current look at an alpha: brown ink in the beige look,
// black in the light look, white in the dark look.
QColor inkNS(double alpha);
QColor ink(double alpha);
// The accent colour of the current look.
QColor accent();

// Surfaces of the current look (or of the active design preset).
QColor contentBackground();  // window and page backgrounds
QColor sidebarBackground();  // side panels in the sidebar style
QColor panelBackground();    // opaque cards and floating panels
QColor insetBackground();    // sunken surfaces

// The same colours of a given look, for code that builds a look before it is current.
QColor ink(const LookPalette& look, double alpha);
QColor contentBackground(const LookPalette& look);
QColor sidebarBackground(const LookPalette& look);
QColor panelBackground(const LookPalette& look);
QColor insetBackground(const LookPalette& look);

// The window background: the content colour with the gradient preset's two glows over it.
void paintWindowBackground(QPainter& painter, const QRectF& rect);

// The sidebar heading of a project type.
QString projectTypeLabel(const QString& type);

// Six hex digits with an optional leading "#"; anything else gives 50 % grey. Not trimmed.
QColor colorFromHexString(const QString& hex);

// `top` (with its alpha) painted over the opaque `base`, as an opaque colour.
QColor composite(const QColor& base, const QColor& top);

}  // namespace Theme

namespace Font {

// The editor family's font at a size and weight: the face of the current family for that
// weight, or the interface font when the family has no faces or the face is missing.
QFont adhd(double size, int weight = QFont::Normal);

}  // namespace Font

// The background of the main window and of outside-file windows: put it behind the content
// (or use it as the central widget's parent).
class WindowBackground : public QWidget {
  Q_OBJECT
 public:
  explicit WindowBackground(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
