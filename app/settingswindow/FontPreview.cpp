/*
 * Paints a fixed sample note in the current editor font settings and sizes itself to fit it.
 * metrics() turns the settings into measures, layout() stacks the rows of sample() into rectangles
 * and baselines, and paintEvent() draws at those positions. sizeHint() and rowRects() go through
 * the same layout(), so the widget's height, the reported rows and the drawing come from one
 * calculation. Nothing is cached: a settings change asks for new geometry and a repaint, and both
 * compute again from AppSettings.
 */
#include "app/settingswindow/FontPreview.h"

#include <QFontMetricsF>
#include <QPainter>

#include "app/look/Theme.h"
#include "app/settings/AppSettings.h"
#include "app/settingswindow/SettingsParts.h"

namespace {
constexpr double padding = 12;
// The line-spacing factor at which the gap between rows is exactly 5; a larger factor widens the
// gap, a smaller one narrows it.
constexpr double baseLineSpacing = 1.35;

int editorWeight(EditorWeight weight) {
  switch (weight) {
    case EditorWeight::light:
      return QFont::Light;
    case EditorWeight::regular:
      return QFont::Normal;
    case EditorWeight::medium:
      return QFont::Medium;
  }
  return QFont::Normal;
}
}  // namespace

FontPreview::Metrics FontPreview::metrics(double size, double lineSpacing, double kerning) {
  Metrics m;
  m.size = size;
  // At size 15, a factor of 1.35 gives a gap of 5 and a factor of 1.55 gives 0.2 × 15 + 5 = 8.
  m.rowGap = (lineSpacing - baseLineSpacing) * size + 5;
  m.headingSize = size + 4;
  m.badgeDiameter = 1.35 * size;
  m.badgeGlyphSize = 0.75 * size;
  m.badgeBaselineInset = 0.22 * size;
  m.indent = 18;
  m.kerning = kerning;
  return m;
}

const QList<FontPreview::Row>& FontPreview::sample() {
  using K = Row::Kind;
  // paintEvent() dereferences the role of list and status rows without a check, so only a heading
  // may leave it empty.
  static const QList<Row> rows = {
      {K::heading, std::nullopt, QStringLiteral("Sprint 34"), 0},
      {K::list, MarkerRole::bullet, QStringLiteral("Sidebar umbauen"), 0},
      {K::list, MarkerRole::bullet, QStringLiteral("Icon-Modus prüfen"), 1},
      {K::status, MarkerRole::done, QStringLiteral("Inline promotion vorbereiten"), 0},
      {K::list, MarkerRole::important, QStringLiteral("Freitag ist Deadline"), 0},
      {K::list, MarkerRole::question, QStringLiteral("Braucht der Kunde das"), 0},
      {K::status, MarkerRole::resolved, QStringLiteral("Rückfrage zum Versand"), 0},
  };
  return rows;
}

QFont FontPreview::familyFont(AppFont family, double size, int weight, double kerning) {
  QFont f = Typography::font(family, size, weight);
  // A kerning of 0 leaves the spacing as Typography::font() set it.
  if (kerning != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
  return f;
}

FontPreview::FontPreview(AppSettings& settings, QWidget* parent)
    : QWidget(parent), m_settings(settings) {
  setObjectName(QStringLiteral("fontPreview"));
  // With a fixed vertical policy the height comes from sizeHint(), so a settings change has to
  // call updateGeometry() as well as update().
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(&settings, &AppSettings::changed, this, [this] {
    updateGeometry();
    update();
  });
  // A theme change affects colours but no measures, so a repaint is enough.
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

FontPreview::Metrics FontPreview::metrics() const {
  return metrics(m_settings.editorFontSize(), m_settings.editorLineSpacing(),
                 m_settings.editorLetterSpacing());
}

FontPreview::Layout FontPreview::layout(double width) const {
  const Metrics m = metrics();
  const AppFont family = m_settings.fontFamily();
  const QFontMetricsF heading(familyFont(family, m.headingSize, QFont::Bold, m.kerning));
  const QFontMetricsF text(
      familyFont(family, m.size, editorWeight(m_settings.editorWeight()), m.kerning));
  // Markers other than the bullet are drawn in bold next to text of the chosen weight, so a list
  // row takes the larger ascent and descent of the two fonts.
  const QFontMetricsF glyph(familyFont(family, m.size, QFont::Bold, m.kerning));
  Layout out;
  double y = padding;
  const QList<Row>& rows = sample();
  for (int i = 0; i < rows.size(); ++i) {
    if (i > 0) y += m.rowGap;
    double ascent = 0;
    double descent = 0;
    switch (rows[i].kind) {
      case Row::Kind::heading:
        ascent = heading.ascent();
        descent = heading.descent();
        break;
      case Row::Kind::list:
        ascent = qMax(text.ascent(), glyph.ascent());
        descent = qMax(text.descent(), glyph.descent());
        break;
      case Row::Kind::status:
        // The badge sits on the baseline 0.22 × size above its bottom.
        ascent = qMax(text.ascent(), m.badgeDiameter - m.badgeBaselineInset);
        // At size 15 the badge needs 20.25 - 3.3 = 16.95 above the baseline and 3.3 below it;
        // where the text reaches further, the text decides.
        descent = qMax(text.descent(), m.badgeBaselineInset);
        break;
    }
    out.rows.append(QRectF(padding, y, width - 2 * padding, ascent + descent));
    // Rectangles and baselines keep the index of their row in sample(), which paintEvent() relies
    // on.
    out.baselines.append(y + ascent);
    y += ascent + descent;
  }
  out.height = y + padding;
  return out;
}

// A widget narrower than 300 is laid out as if it were 300 wide.
QList<QRectF> FontPreview::rowRects() const { return layout(qMax(width(), 300)).rows; }

// Rows do not wrap, so the width of 400 has no influence on the height. Rounding up keeps the last
// fraction of a point inside the widget.
QSize FontPreview::sizeHint() const { return {400, int(std::ceil(layout(400).height))}; }
QSize FontPreview::minimumSizeHint() const { return sizeHint(); }

void FontPreview::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::ink(0.05));
  p.drawRoundedRect(QRectF(rect()), 10, 10);

  const Metrics m = metrics();
  const AppFont family = m_settings.fontFamily();
  const MarkerSet& markers = m_settings.markerSet();
  const int weight = editorWeight(m_settings.editorWeight());
  const QFont textFont = familyFont(family, m.size, weight, m.kerning);
  const Layout l = layout(width());
  const QList<Row>& rows = sample();
  for (int i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const QRectF r = l.rows[i];
    const double baseline = l.baselines[i];
    switch (row.kind) {
      case Row::Kind::heading:
        p.setFont(familyFont(family, m.headingSize, QFont::Bold, m.kerning));
        p.setPen(Theme::ink(0.92));
        p.drawText(QPointF(r.left(), baseline), row.text);
        break;
      case Row::Kind::list: {
        const QFont glyphFont =
            familyFont(family, m.size,
                       *row.role == MarkerRole::bullet ? QFont::Normal : QFont::Bold, m.kerning);
        const QString glyph = markers[*row.role];
        const double x = r.left() + row.indent * m.indent;
        p.setFont(glyphFont);
        p.setPen(SettingsParts::roleColor(*row.role));
        p.drawText(QPointF(x, baseline), glyph);
        // The text starts after the glyph's own advance plus 6, so a wider marker glyph pushes it
        // to the right.
        const double gx = x + QFontMetricsF(glyphFont).horizontalAdvance(glyph) + 6;
        p.setFont(textFont);
        p.setPen(Theme::ink(0.92));
        p.drawText(QPointF(gx, baseline), row.text);
        break;
      }
      case Row::Kind::status: {
        const double d = m.badgeDiameter;
        // The circle's bottom edge lies badgeBaselineInset below the baseline, matching the room
        // layout() reserved for it.
        const QRectF badge(r.left(), baseline + m.badgeBaselineInset - d, d, d);
        QColor fill = SettingsParts::roleColor(*row.role);
        fill.setAlphaF(0.9f);
        // The row drawn before left its text pen set, which would otherwise outline the badge.
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(badge);
        p.setFont(familyFont(family, m.badgeGlyphSize, QFont::Bold, m.kerning));
        p.setPen(Qt::white);
        p.drawText(badge, Qt::AlignCenter, markers[*row.role]);
        const double tx = badge.right() + 8;
        p.setFont(textFont);
        const QColor muted = Theme::ink(0.3);
        p.setPen(muted);
        p.drawText(QPointF(tx, baseline), row.text);
        const QFontMetricsF fm(textFont);
        // strikeOutPos() counts upwards from the baseline while y grows downwards, hence the
        // subtraction.
        const double y = baseline - fm.strikeOutPos();
        p.setPen(QPen(muted, qMax(1.0, fm.lineWidth())));
        p.drawLine(QPointF(tx, y), QPointF(tx + fm.horizontalAdvance(row.text), y));
        break;
      }
    }
  }
}
