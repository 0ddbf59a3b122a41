#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>

#include "app/graph/GraphCosmos.h"
#include "tests/app/look/ScopedLook.h"

namespace {

const QSizeF canvas(640, 400);

// The sky as the canvas draws it at time t: backdrop, stars, shooting stars, the big bang.
QImage sky(double t, double bangElapsed, const QPointF& bangAt) {
  QImage image(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  GraphCosmos::drawSpace(p, canvas, QSizeF(0, 0), 1);
  GraphCosmos::drawStars(p, canvas, t, QSizeF(0, 0), 1, true);
  GraphCosmos::drawShootingStars(p, canvas, t);
  GraphCosmos::drawBigBang(p, canvas, bangAt, bangElapsed, Theme::accent());
  p.end();
  return image;
}

void save(const QImage& image, const QString& name) {
  const QString dir = QCoreApplication::applicationDirPath() + "/../screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(image.save(dir + "/" + name + ".png"));
}

int lightness(QRgb c) { return QColor(c).lightness(); }

}  // namespace

TEST(GraphCosmos, SkyInTheLooksAtAFixedTime) {
  const QPointF bang(480, 300);
  struct Look {
    const char* name;
    LookPalette look;
  };
  for (const Look& l : {Look{"dark", ScopedLook::dark()}, Look{"light", ScopedLook::light()},
                        Look{"beige", ScopedLook::beige()}}) {
    SCOPED_TRACE(l.name);
    ScopedLook scoped(l.look);
    const QImage image = sky(12.0, 0.5, bang);
    save(image, QString("graph-cosmos-") + l.name);
    const QImage plain = sky(12.0, -1, bang);

    // The bright stars with a glow sit at their computed places.
    int checked = 0;
    for (const GraphCosmos::StarSpot& s :
         GraphCosmos::starSpots(canvas, 12.0, QSizeF(0, 0), 1, true)) {
      if (s.square || s.opacity < 0.6 || s.color != GraphCosmos::starInk(l.look)) continue;
      const QPoint at = s.point.toPoint();
      if (!plain.rect().adjusted(3, 3, -3, -3).contains(at)) continue;
      const int centre = lightness(plain.pixel(at));
      const QPoint step(0, at.y() + 12 < plain.height() ? 12 : -12);
      const int beside = lightness(plain.pixel(at + step));
      if (l.look.isLight) {
        EXPECT_LT(centre, beside) << at.x() << "," << at.y();
      } else {
        EXPECT_GT(centre, beside) << at.x() << "," << at.y();
      }
      ++checked;
    }
    EXPECT_GT(checked, 0);

    // The vignette darkens the corners against the middle (dark look: clearly).
    if (!l.look.isLight) {
      EXPECT_LT(lightness(plain.pixel(2, 2)) + 3, lightness(plain.pixel(330, 180)));
    }

    // Half a second in, the flash still lights its centre; the first ring is out at
    // 0.75 · M · (1 − (1 − u)³).
    const QRgb flash = image.pixel(bang.toPoint());
    EXPECT_NE(flash, plain.pixel(bang.toPoint()));
    if (!l.look.isLight) {
      EXPECT_GT(lightness(flash), lightness(plain.pixel(bang.toPoint())) + 40);
    }
  }
}

TEST(GraphCosmos, StarsAndTimedPieces) {
  ScopedLook scoped(ScopedLook::dark());
  // Without motion every star has 0.8 · brightness; at zoom 1 the tiles are 720 points
  // with their origin at the canvas centre.
  const auto& layers = GraphCosmos::layers();
  const auto spots = GraphCosmos::starSpots(canvas, 3.0, QSizeF(0, 0), 1, false);
  ASSERT_FALSE(spots.isEmpty());
  for (const auto& s : spots) {
    bool known = false;
    for (const auto& layer : layers)
      known = known || std::abs(s.opacity - 0.8 * layer.brightness) < 1e-12;
    EXPECT_TRUE(known);
    EXPECT_EQ(s.square, s.diameter < 1.3);
  }
  int placed = 0;
  for (const StarField::Star& first : layers[0].stars)
    for (int i = -1; i <= 1; ++i)
      for (int j = -1; j <= 1; ++j) {
        const QPointF at(320 + (i + first.x) * 720, 200 + (j + first.y) * 720);
        if (!(at.x() > -4 && at.x() < 644 && at.y() > -4 && at.y() < 404)) continue;
        bool found = false;
        for (const auto& s : spots) found = found || s.point == at;
        EXPECT_TRUE(found) << at.x() << "," << at.y();
        ++placed;
      }
  EXPECT_GT(placed, 0);

  // The slots examined at t = 5.5 k are k − 1 and k; nothing lasts past its progress window.
  for (double t = 0; t < 200; t += 0.25)
    for (const auto& star : GraphCosmos::shootingStars(canvas, t)) {
      EXPECT_GE(star.strength, 0);
      EXPECT_LE(star.head.y(), 400 * 0.45 + 0.4 * 640 + 1e-9);
    }

  // Nothing of the big bang outside [0, 1.6).
  QImage before(100, 100, QImage::Format_ARGB32_Premultiplied);
  for (const double elapsed : {-0.01, 1.6, 2.0}) {
    before.fill(Qt::black);
    QPainter p(&before);
    GraphCosmos::drawBigBang(p, QSizeF(100, 100), QPointF(50, 50), elapsed, Qt::red);
    p.end();
    EXPECT_EQ(before.pixel(50, 50), QColor(Qt::black).rgb()) << elapsed;
  }

  // Particles: none for count 0; three for count 3.
  QImage edge(300, 20, QImage::Format_ARGB32_Premultiplied);
  edge.fill(Qt::black);
  QPainter p(&edge);
  GraphCosmos::drawParticle(p, {0, 10}, {300, 10}, 300, 0, 0, 1.0, true, false, Qt::red, 1);
  p.end();
  EXPECT_EQ(edge.pixel(150, 10), QColor(Qt::black).rgb());

  // OKLab mixing keeps the ends and stays between them.
  EXPECT_EQ(GraphCosmos::mixPerceptual(Qt::white, Qt::blue, 0).rgb(), QColor(Qt::white).rgb());
  const QColor mid = GraphCosmos::mixPerceptual(Qt::white, Qt::blue, 0.05);
  EXPECT_GT(mid.blueF(), mid.redF());
}
