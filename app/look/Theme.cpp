/*
 * Holds the one current look and answers colour questions from it. setPalette() replaces the look
 * and emits changed(), to which WindowBackground ties its repaint. Surface colours come from the
 * design preset's hex values if the look has them, otherwise from built-in beige, light or dark
 * values. The overloads without a look argument read the current one; those with it also work for
 * a look not yet in force, as when Look::qtPalette builds the widget palette before setPalette()
 * runs.
 */
#include "app/look/Theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

#include "app/look/Typography.h"
#include "core/text/Text.h"

const LookPalette& LookPalette::initial() {
  static const LookPalette value;
  return value;
}

namespace Theme {
namespace {

LookPalette& current() {
  static LookPalette value = LookPalette::initial();
  return value;
}

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// The look's own colour of a surface: beige first, then light, then dark.
QColor byLook(const LookPalette& p, QColor beige, QColor light, QColor dark) {
  // isLight may be set for beige as well, so the order of these tests matters.
  if (p.isBeige) return beige;
  if (p.isLight) return light;
  return dark;
}

struct Glows {
  QColor first;
  QColor second;
};

std::optional<Glows> glowsOf(const LookPalette& p) {
  const QString& g = p.gradientPreset;
  if (g == QLatin1String("accent")) return Glows{p.accentNS, rgb(0.27, 0.37, 0.75)};
  if (g == QLatin1String("ocean")) return Glows{rgb(0.1, 0.45, 0.9), rgb(0.05, 0.65, 0.6)};
  if (g == QLatin1String("sunset")) return Glows{rgb(0.95, 0.45, 0.1), rgb(0.8, 0.2, 0.55)};
  if (g == QLatin1String("violet")) return Glows{rgb(0.6, 0.3, 0.9), rgb(0.2, 0.35, 0.9)};
  // Any other preset name means no glow: the window keeps its plain content colour.
  return std::nullopt;
}

void paintGlow(QPainter& painter, const QRectF& rect, QPointF centre, qreal radius, QColor color,
               double opacity) {
  QColor inner = color;
  inner.setAlphaF(float(opacity));
  // Same colour with alpha 0, so that the glow fades out without changing its hue; beyond the
  // radius the fill adds nothing.
  QColor outer = color;
  outer.setAlphaF(0);
  QRadialGradient glow(centre, radius);
  glow.setColorAt(0, inner);
  glow.setColorAt(1, outer);
  painter.fillRect(rect, glow);
}

}  // namespace

const LookPalette& palette() { return current(); }

void setPalette(LookPalette palette) {
  // Stored before the signal, so slots that read palette() see the new look. palette() hands out a
  // reference to this same object, so a reference kept across a change shows the new values.
  current() = std::move(palette);
  emit changes()->changed();
}

ThemeChanges* changes() {
  // Never deleted, so it outlasts the widgets connected to it.
  static ThemeChanges* instance = new ThemeChanges;
  return instance;
}

QColor ink(const LookPalette& look, double alpha) {
  QColor base =
      look.isBeige ? rgb(0.216, 0.169, 0.118) : (look.isLight ? QColor(Qt::black) : Qt::white);
  base.setAlphaF(float(alpha));
  return base;
}

QColor inkNS(double alpha) { return ink(current(), alpha); }

QColor ink(double alpha) { return ink(current(), alpha); }

QColor accent() { return current().accentNS; }

QColor contentBackground(const LookPalette& look) {
  if (look.surfaces) return colorFromHexString(look.surfaces->content);
  return byLook(look, rgb(0.941, 0.914, 0.859), rgb(0.961, 0.961, 0.973), rgb(0.055, 0.059, 0.071));
}

QColor sidebarBackground(const LookPalette& look) {
  if (look.surfaces) return colorFromHexString(look.surfaces->sidebar);
  return byLook(look, rgb(0.906, 0.871, 0.804), rgb(0.925, 0.925, 0.941), rgb(0.082, 0.086, 0.102));
}

QColor panelBackground(const LookPalette& look) {
  if (look.surfaces) return colorFromHexString(look.surfaces->panel);
  return byLook(look, rgb(0.973, 0.953, 0.914), rgb(1, 1, 1), rgb(0.09, 0.094, 0.11));
}

QColor insetBackground(const LookPalette& look) {
  if (look.surfaces) return colorFromHexString(look.surfaces->inset);
  return byLook(look, rgb(0.886, 0.847, 0.773), rgb(0.91, 0.91, 0.929), rgb(0.043, 0.047, 0.055));
}

QColor contentBackground() { return contentBackground(current()); }
QColor sidebarBackground() { return sidebarBackground(current()); }
QColor panelBackground() { return panelBackground(current()); }
QColor insetBackground() { return insetBackground(current()); }

void paintWindowBackground(QPainter& painter, const QRectF& rect) {
  painter.fillRect(rect, contentBackground());
  const LookPalette& p = current();
  const auto glows = glowsOf(p);
  if (!glows) return;
  // On light and beige looks the glows are weaker: 0.22 × 0.6 = 0.132 for the first, 0.2 × 0.6 =
  // 0.12 for the second.
  const double f = p.isLight ? 0.6 : 1.0;
  paintGlow(painter, rect, QPointF(rect.left() + 0.2 * rect.width(), rect.top()), 900, glows->first,
            0.22 * f);
  paintGlow(painter, rect, QPointF(rect.left() + 0.9 * rect.width(), rect.bottom()), 800,
            glows->second, 0.2 * f);
}

QString projectTypeLabel(const QString& type) {
  if (type == QLatin1String("hauptprojekt")) return QStringLiteral("Hauptprojekte");
  if (type == QLatin1String("retainer")) return QStringLiteral("Retainer");
  if (type == QLatin1String("one-timer")) return QStringLiteral("One-Timer");
  if (type == QLatin1String("custom")) return QStringLiteral("Eigene");
  if (type == QLatin1String("folder")) return QStringLiteral("Projekte");
  // Every word (delimited by white space) with a capital first letter, the rest lower case.
  QString out;
  qsizetype wordStart = -1;
  auto flush = [&](qsizetype end) {
    if (wordStart < 0) return;
    const QString word = type.mid(wordStart, end - wordStart);
    const qsizetype firstLen = Text::graphemeOffset(word, 1);
    out += Text::upper(word.left(firstLen)) + Text::lower(word.mid(firstLen));
    wordStart = -1;
  };
  for (qsizetype i = 0; i < type.size(); ++i) {
    const bool space = Text::isWhitespaceOrLineBreak(type.at(i).unicode());
    if (space) {
      flush(i);
      out += type.at(i);
    } else if (wordStart < 0) {
      wordStart = i;
    }
  }
  // The last word may have no white space after it to close it; after trailing space or for an
  // empty type this does nothing.
  flush(type.size());
  return out;
}

// Takes exactly six digits after an optional #; anything else, short forms such as "#FFF"
// included, ends as mid grey. "#FF8000" becomes 255, 128, 0.
QColor colorFromHexString(const QString& hex) {
  const QString digits = hex.startsWith(QLatin1Char('#')) ? hex.mid(1) : hex;
  bool ok = false;
  const uint value = digits.size() == 6 ? digits.toUInt(&ok, 16) : 0;
  // toUInt accepts a sign or "0x"; only plain hex digits count here.
  static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]{6}$"));
  if (!ok || !hexDigits.match(digits).hasMatch()) return QColor::fromRgbF(0.5f, 0.5f, 0.5f);
  return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

QColor composite(const QColor& base, const QColor& top) {
  // Only the alpha of top counts and the result is opaque: black at 0.9 over white leaves 0.1 per
  // channel.
  const double a = top.alphaF();
  return QColor::fromRgbF(float(base.redF() + (top.redF() - base.redF()) * a),
                          float(base.greenF() + (top.greenF() - base.greenF()) * a),
                          float(base.blueF() + (top.blueF() - base.blueF()) * a));
}

}  // namespace Theme

namespace Font {

QFont adhd(double size, int weight) {
  // An unknown stored font name falls back to the system font. The font is built from the look of
  // this moment and does not follow later changes.
  const AppFont family = fromRaw<AppFont>(Theme::palette().fontFamily).value_or(AppFont::system);
  return Typography::font(family, size, weight);
}

}  // namespace Font

WindowBackground::WindowBackground(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the widget first, so each paint has to cover all of it; the content fill
  // in paintWindowBackground() does.
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

void WindowBackground::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Theme::paintWindowBackground(painter, QRectF(rect()));
}
