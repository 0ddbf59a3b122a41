/*
 * Carries the settings over into the running application. apply() first turns them into a
 * LookPalette, then gives the standard widgets the Fusion style and a palette derived from that
 * same look, sets the window icon, and hands the look to Theme last. followSettings() registers
 * apply() with AppSettings as its look applier. Without a QApplication the style, palette and icon
 * steps are skipped.
 */
#include "app/look/Look.h"

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QStyle>
#include <QStyleFactory>

#include "app/settings/AppSettings.h"
#include "app/settings/DesignPreset.h"

namespace Look {
namespace {

QApplication* guiApp() { return qobject_cast<QApplication*>(QCoreApplication::instance()); }

// Built once: one icon per appearance whose resource exists.
const QMap<Appearance, QIcon>& appIcons() {
  // Filled at the first call and kept, so a resource must be registered by then. Appearances left
  // out come back from appIcon() as a null icon.
  static const QMap<Appearance, QIcon> icons = [] {
    QMap<Appearance, QIcon> table;
    for (Appearance a : allCases<Appearance>()) {
      const QString path = QStringLiteral(":/icons/AppIcon-") + toRaw(a) + ".svg";
      if (!QFile::exists(path)) continue;
      QIcon icon(path);
      if (!icon.isNull()) table.insert(a, icon);
    }
    return table;
  }();
  return icons;
}

}  // namespace

LookPalette paletteFrom(const AppSettings& settings) {
  LookPalette look;
  // Beige sets both flags, as everything but dark counts as light; code that tells the two apart
  // must test isBeige first.
  look.isLight = settings.appearance() != Appearance::dark;
  look.isBeige = settings.appearance() == Appearance::beige;
  look.gradientPreset = toRaw(settings.gradientPreset());
  look.accentNS = AppSettings::colorFromHex(settings.accentHex());
  look.editorFontSize = settings.editorFontSize();
  look.fontFamily = toRaw(settings.fontFamily());
  look.editorWeight = toRaw(settings.editorWeight());
  look.editorLetterSpacing = settings.editorLetterSpacing();
  look.editorLineSpacing = settings.editorLineSpacing();
  look.markerSet = settings.markerSet();
  look.keyboard = settings.editorKeyboard();
  const auto preset = DesignPreset::preset(settings.presetID());
  look.documentLook = preset ? preset->documentLook : false;
  look.surfaces = preset ? preset->surfaces : std::nullopt;
  return look;
}

QPalette qtPalette(const LookPalette& look) {
  const QColor content = Theme::contentBackground(look);
  const QColor panel = Theme::panelBackground(look);
  const QColor inset = Theme::insetBackground(look);
  // Mixes ink into the base and returns an opaque colour: black ink at 0.2 over a base channel of
  // 0.961 gives about 0.769.
  auto on = [&look](const QColor& base, double alpha) {
    return Theme::composite(base, Theme::ink(look, alpha));
  };
  QColor accent = look.accentNS;
  accent.setAlpha(255);

  QPalette p;
  p.setColor(QPalette::Window, content);
  p.setColor(QPalette::WindowText, on(content, 0.88));
  p.setColor(QPalette::Base, panel);
  p.setColor(QPalette::AlternateBase, inset);
  p.setColor(QPalette::Text, on(panel, 0.9));
  p.setColor(QPalette::PlaceholderText, on(panel, 0.4));
  p.setColor(QPalette::ToolTipBase, panel);
  p.setColor(QPalette::ToolTipText, on(panel, 0.9));
  p.setColor(QPalette::Button, on(content, 0.07));
  p.setColor(QPalette::ButtonText, on(content, 0.88));
  p.setColor(QPalette::BrightText, look.isLight ? QColor(Qt::black) : QColor(Qt::white));
  p.setColor(QPalette::Light, on(content, look.isLight ? 0.0 : 0.16));
  p.setColor(QPalette::Midlight, on(content, 0.1));
  p.setColor(QPalette::Mid, on(content, 0.2));
  p.setColor(QPalette::Dark, on(content, 0.3));
  p.setColor(QPalette::Shadow, on(content, 0.5));
  p.setColor(QPalette::Highlight, accent);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, accent);
  p.setColor(QPalette::LinkVisited, accent.darker(120));
  // setColor without a group writes every group, Disabled included, so the disabled colours must
  // come after the calls above or they would be overwritten.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, on(content, 0.35));
  p.setColor(QPalette::Disabled, QPalette::Highlight, on(content, 0.2));
  return p;
}

void apply(const AppSettings& settings) {
  const LookPalette look = paletteFrom(settings);
  if (QApplication* app = guiApp()) {
    // Runs at each look change, so the style is replaced only when it is not Fusion yet.
    // QApplication takes ownership of the new style.
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
      if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    }
    app->setPalette(qtPalette(look));
  }
  applyAppIcon(settings.appearance());
  // Last, because it emits the change signal: listeners that redraw then find the widget palette
  // and style already in place.
  Theme::setPalette(look);
}

void followSettings() { AppSettings::setLookApplier(&apply); }

QIcon appIcon(Appearance appearance) { return appIcons().value(appearance); }

void applyAppIcon(Appearance appearance) {
  const QIcon icon = appIcon(appearance);
  if (icon.isNull() || !guiApp()) return;
  QApplication::setWindowIcon(icon);
}

}  // namespace Look
