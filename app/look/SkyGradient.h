#pragma once

#include <QColor>
#include <QDateTime>
#include <QPointF>
#include <QWidget>
#include <utility>

class QPainter;

// The sky at a time of day: two colours that move through night, dawn, day, sunset and
// dusk, used as a background style of the welcome card.
namespace SkyGradient {

// Time of day in hours (hour + minute / 60) in the local time zone; seconds are ignored.
double hour(const QDateTime& moment);

// (top, bottom) sky colours of the moment.
std::pair<QColor, QColor> colors(const QDateTime& moment);

// Whether the sun is drawn at this hour (6:00 to 19:00 inclusive); stars otherwise.
bool isDaytime(double hour);

// Centre of the sun as fractions of the card's width and height (y from the top).
QPointF sunPosition(double hour);

// The whole picture (gradient, sun or stars, shade, border) in `rect` with corner radius.
void paint(QPainter& painter, const QRectF& rect, const QDateTime& moment, qreal radius);

}  // namespace SkyGradient

// A card backdrop showing the sky of one moment; the caller passes a new moment to move on.
class SkyBackground : public QWidget {
  Q_OBJECT
 public:
  explicit SkyBackground(QDateTime now, qreal radius, QWidget* parent = nullptr);

  QDateTime now() const { return m_now; }
  void setNow(const QDateTime& now);
  qreal radius() const { return m_radius; }
  void setRadius(qreal radius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QDateTime m_now;
  qreal m_radius;
};
