#pragma once

#include <QFont>
#include <QList>
#include <QWidget>

#include "app/look/Typography.h"
#include "core/notes/LineMarkers.h"

class AppSettings;

// The sample note under the font settings: a heading, four marker lines and two completed
// lines, set in the chosen family, size, weight, letter and line spacing with the user's
// marker glyphs, each marker in its role's colour. A drawing, not an editor.
class FontPreview : public QWidget {
  Q_OBJECT
 public:
  // The sample's measures in points for a size, a line-spacing factor and a kerning.
  struct Metrics {
    double size = 15;
    double rowGap = 5;        // between consecutive rows
    double headingSize = 19;  // bold
    double badgeDiameter = 20.25;
    double badgeGlyphSize = 11.25;
    double badgeBaselineInset = 3.3;  // from the badge's bottom to the row's baseline
    double indent = 18;               // per level
    double kerning = 0;
    bool operator==(const Metrics&) const = default;
  };
  static Metrics metrics(double size, double lineSpacing, double kerning);

  // One row of the sample, in display order.
  struct Row {
    enum class Kind { heading, list, status };
    Kind kind;
    std::optional<MarkerRole> role;
    QString text;
    int indent = 0;
  };
  static const QList<Row>& sample();

  // The family font of F at a size and weight: the family's face, else the system font.
  static QFont familyFont(AppFont family, double size, int weight, double kerning);

  explicit FontPreview(AppSettings& settings, QWidget* parent = nullptr);
  Metrics metrics() const;
  // Where each sample row was laid out (after the last paint or size query).
  QList<QRectF> rowRects() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Layout {
    QList<QRectF> rows;
    QList<double> baselines;
    double height = 0;
  };
  Layout layout(double width) const;

  AppSettings& m_settings;
};
