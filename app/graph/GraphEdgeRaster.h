#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QTransform>
#include <array>
#include <optional>
#include <vector>

class QPainter;

// Thin edges written straight into the pixels of a 32-bit premultiplied image, each pixel in
// the colour of its place along the edge. Stroking a two-colour edge through the painter
// takes either a gradient pen (the slow path, a pixel at a time) or many short pieces of one
// colour each; at thousands of edges a frame both cost more than the pixels themselves.
//
// The pixels lit are exactly those Qt's one-pixel line rasterizer lights for an aliased pen
// of at most one device pixel drawn alone (fixed-point steps along the longer axis, the line
// first clipped to one pixel around the device), and each is blended source-over in 8 bits
// as Qt blends such a pen, whose coverage is its width in device pixels. The lines are
// drawn band by band across the image, so that the pixels of one band stay in the cache.
class GraphEdgeRaster {
 public:
  // Colour steps along an edge: 64 are finer than 8-bit colour can show at edge alphas.
  static constexpr int levels = 64;
  // The colours of the steps from `from` to `to`, premultiplied at the pen's coverage: the
  // channels (alpha too) mixed in 8 bits as the pen colour of each step would be.
  using Ramp = std::array<QRgb, levels + 1>;
  static Ramp ramp(const QColor& from, const QColor& to, int coverage);
  // A pen's coverage out of 256 for `width` points at the device's `scale`, as Qt takes it.
  static int coverage(double width, double scale);

  // Where the painter draws, when its pixels can be written directly: a raster engine on a
  // 32-bit premultiplied (or opaque RGB32) image, source-over at full opacity, a transform
  // that at most scales (alike on both axes) and moves, and a clip of one rectangle at most.
  struct Target {
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    QSize device;       // the image's size in pixels
    QRect clip;         // the pixels that may change
    QTransform matrix;  // logical to device coordinates
    double scale = 1;   // device pixels per point
  };
  static std::optional<Target> target(QPainter& painter);

  // A raster kept from frame to frame reuses its memory: `begin` each frame.
  GraphEdgeRaster() = default;
  explicit GraphEdgeRaster(const Target& target) { begin(target); }
  void begin(const Target& target);

  // A line between two logical points, its pixels in the ramp's colours from `a` to `b`.
  // The ramp must outlive `draw`.
  void add(QPointF a, QPointF b, const Ramp& ramp);
  // Every line added, then none.
  void draw();

 private:
  struct Line {
    bool vertical;           // steps along y
    int start, end;          // the steps' major coordinates, end excluded
    qint64 minor, inc;       // the minor coordinate in 16.16 at the first step, and per step
    qint64 level, levelInc;  // the ramp position in 16.16 at the first step, and per step
    int top, bottom;         // the rows it reaches
    const QRgb* ramp;
    // Steps of a line along x not yet drawn: its rows run one way, so each band takes them
    // from the end where the rows are smallest.
    qint64 next = 0, last = 0;
  };
  void drawBand(Line& line, int top, int bottom);

  Target m_target;
  std::vector<Line> m_lines;
  std::vector<Line*> m_order, m_active;  // lines by band, and those reaching the band
  std::vector<int> m_firstOfBand, m_filled;
};
