// The live pass of the graph canvas: stars, edges, nodes, labels and the big bang, painted
// from the model, its settings, the look and the frame's time. Reads only.

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "app/graph/GraphCanvasCache.h"
#include "app/graph/GraphCosmos.h"
#include "app/graph/GraphEdgeRaster.h"
#include "app/graph/GraphSprites.h"
#include "app/look/Theme.h"
#include "app/settings/AppSettings.h"

namespace {

constexpr double pi = std::numbers::pi;
// Graphs with more edges run particles only on the hovered node's edges.
constexpr qsizetype particleEdges = 1200;
// The lights that swell and turn with time (halos, rays, glows) follow a clock that steps
// this often a second: a light's size moves by at most 1.5 % a step, less than the 2.5 % steps
// of its sprite, and a ray's end by under a device pixel, so the twinkle looks as smooth as
// at the frame rate, while a resting universe draws its thousands of lights every third frame.
constexpr double lightSteps = 10;

QColor alphaTimes(QColor c, double a) {
  c.setAlphaF(float(std::clamp(c.alphaF() * a, 0.0, 1.0)));
  return c;
}

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }

// Radius of a node of the degree at the zoom.
double radiusOf(qint64 degree, double nodeSize, double scale) {
  const double r = (std::sqrt(double(std::min<qint64>(degree, 40))) * 1.6 + 3.5) * nodeSize * scale;
  return std::max(2.5, r);
}

// The id's phase hash: h = h·31 + byte over the UTF-8 bytes, modulo 65536.
int phaseHash(const QString& id) {
  quint32 h = 0;
  for (const char byte : id.toUtf8()) h = (h * 31 + quint8(byte)) % 65536;
  return int(h);
}

// A pen of `width` points; the dash pattern in points (Qt counts dashes in pen widths).
QPen strokePen(const QBrush& brush, double width, std::initializer_list<double> dashes = {}) {
  QPen pen(brush, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10);
  if (dashes.size() > 0) {
    QList<qreal> pattern;
    for (double d : dashes) pattern.append(d / width);
    pen.setDashPattern(pattern);
    pen.setDashOffset(0);
  }
  return pen;
}

}  // namespace

struct GraphCanvas::FrameMaps {
  QSizeF size;
  QRectF bounds;   // the canvas
  QRectF visible;  // the canvas grown by 20 on every side
  bool universe = false;
  bool motion = false;
  bool dark = false;
  double lightTime = 0;  // the lights' clock
  double scale = 1;
  const GraphSettings* settings = nullptr;
  int hover = -1;  // index of the hovered node in the graph, -1 when none or not a node
  bool hovering = false;
  std::optional<QString> hoverId;
  std::optional<QString> focusKey;
  QColor accent;
  QColor softInk;
  std::vector<char> lit;
  std::vector<char> placed;
  std::vector<QPointF> screen;
  std::vector<GraphVec> world;
  std::vector<double> radius;
  std::vector<QColor> colors;
};

bool GraphCanvas::universeMode() const {
  return !m_model->isLocal() && m_model->settings().universe;
}

QColor GraphCanvas::color(const GraphNode& node) const {
  const GraphSettings& s = m_model->settings();
  if (const std::optional<int> g = NoteGraph::groupIndex(node, s.groups))
    return AppSettings::colorFromHex(s.groups[*g].colorHex);
  const LookPalette& look = Theme::palette();
  if (!universeMode()) {
    switch (node.kind.type) {
      case GraphNodeKind::Case::tag:
        return Theme::colorFromHexString(QStringLiteral("4CAF7A"));
      case GraphNodeKind::Case::unresolved:
        return Theme::inkNS(0.28);
      case GraphNodeKind::Case::note:
        break;
    }
    switch (node.kind.note) {
      case NoteKind::page:
        return look.accentNS;
      case NoteKind::project:
        return Theme::inkNS(0.78);
      case NoteKind::subpage:
        return Theme::inkNS(0.55);
      case NoteKind::daily:
        return Theme::colorFromHexString(QStringLiteral("5B8DEF"));
      case NoteKind::file:
        return Theme::inkNS(0.38);
    }
    return look.accentNS;
  }
  const bool light = look.isLight;
  switch (node.kind.type) {
    case GraphNodeKind::Case::tag:
      return light ? rgb(0.18, 0.62, 0.4) : rgb(0.36, 0.85, 0.58);
    case GraphNodeKind::Case::unresolved:
      return light ? alphaTimes(Theme::inkNS(0.7), 0.35) : QColor::fromRgbF(1, 1, 1, 0.35f);
    case GraphNodeKind::Case::note:
      break;
  }
  switch (node.kind.note) {
    case NoteKind::page:
      return look.accentNS;
    case NoteKind::project:
      return light ? rgb(0.86, 0.55, 0.12) : rgb(1.0, 0.93, 0.8);
    case NoteKind::subpage:
      return light ? rgb(0.36, 0.5, 0.84) : rgb(0.78, 0.86, 1.0);
    case NoteKind::daily:
      return light ? rgb(0.22, 0.42, 0.95) : rgb(0.5, 0.66, 1.0);
    case NoteKind::file:
      return light ? rgb(0.45, 0.48, 0.56) : rgb(0.62, 0.66, 0.76);
  }
  return look.accentNS;
}

void GraphCanvas::draw(QPainter& ctx, QSizeF size, double t) {
  GraphModel& model = *m_model;
  Cache& cache = *m_cache;
  const NoteGraph& graph = model.graph();
  const GraphSettings& settings = model.settings();
  const LookPalette& look = Theme::palette();

  ctx.save();
  ctx.setRenderHint(QPainter::Antialiasing);
  ctx.setClipRect(QRectF(QPointF(0, 0), size),
                  ctx.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);

  FrameMaps m;
  m.size = size;
  m.bounds = QRectF(QPointF(0, 0), size);
  m.visible = m.bounds.adjusted(-20, -20, 20, 20);
  m.universe = universeMode();
  m.motion = m.universe && !model.reduceMotion();
  m.dark = !look.isLight;
  m.lightTime = m.motion ? std::floor(t * lightSteps) / lightSteps : t;
  m.scale = model.scale();
  m.settings = &settings;
  m.accent = look.accentNS;
  m.softInk = look.isLight ? Theme::inkNS(0.7) : QColor(Qt::white);

  // Backdrop stars.
  if (m.universe) {
    GraphCosmos::drawStars(ctx, size, t, model.offset(), model.scale(), m.motion);
    if (m.motion) GraphCosmos::drawShootingStars(ctx, size, t);
  }

  // The per-frame maps, built once; everything after reads them by index.
  if (cache.graphDirty) {
    cache.graphDirty = false;
    ++cache.graphGeneration;
    cache.groupsValid = false;
    cache.indexOf.clear();
    cache.indexOf.reserve(graph.nodes.size());
    for (qsizetype i = 0; i < graph.nodes.size(); ++i)
      cache.indexOf.insert(graph.nodes[i].id, int(i));
    cache.edgeEnds.clear();
    cache.edgeEnds.reserve(size_t(graph.edges.size()));
    for (const GraphEdge& e : graph.edges)
      cache.edgeEnds.emplace_back(cache.indexOf.value(e.from, -1), cache.indexOf.value(e.to, -1));
    cache.phaseHash.resize(size_t(graph.nodes.size()));
    for (qsizetype i = 0; i < graph.nodes.size(); ++i)
      cache.phaseHash[size_t(i)] = phaseHash(graph.nodes[i].id);
  }
  if (!cache.groupsValid || cache.groups != settings.groups) {
    cache.groupsValid = true;
    cache.groups = settings.groups;
    cache.groupOf.assign(size_t(graph.nodes.size()), -1);
    if (!settings.groups.isEmpty())
      for (qsizetype i = 0; i < graph.nodes.size(); ++i)
        cache.groupOf[size_t(i)] =
            NoteGraph::groupIndex(graph.nodes[i], settings.groups).value_or(-1);
  }

  const size_t n = size_t(graph.nodes.size());
  m.hoverId = model.hoverId();
  m.hovering = m.hoverId.has_value();
  m.focusKey = model.centerId() ? model.centerId() : model.focusId();
  m.lit.assign(n, 0);
  if (m.hoverId) {
    m.hover = cache.indexOf.value(*m.hoverId, -1);
    if (m.hover >= 0) m.lit[size_t(m.hover)] = 1;
    const auto it = model.neighbors().constFind(*m.hoverId);
    if (it != model.neighbors().cend())
      for (const QString& id : *it)
        if (const int k = cache.indexOf.value(id, -1); k >= 0) m.lit[size_t(k)] = 1;
  }
  m.placed.assign(n, 0);
  m.screen.resize(n);
  m.world.resize(n);
  m.radius.resize(n);
  m.colors.resize(n);
  const ForceLayout& layout = model.layout();
  // Where each node's position lies in the layout, found by id once per graph and layout.
  if (cache.layoutGraph != cache.graphGeneration ||
      cache.layoutIds.constData() != layout.ids().constData() ||
      cache.layoutIds.size() != layout.ids().size()) {
    cache.layoutGraph = cache.graphGeneration;
    cache.layoutIds = layout.ids();
    const QStringList& ids = cache.layoutIds;  // read only: a write would detach the copy
    QHash<QString, int> slot;
    slot.reserve(ids.size());
    for (qsizetype k = 0; k < ids.size(); ++k)
      if (!slot.contains(ids[k])) slot.insert(ids[k], int(k));
    cache.layoutIndex.resize(n);
    for (size_t i = 0; i < n; ++i)
      cache.layoutIndex[i] = slot.value(graph.nodes[qsizetype(i)].id, -1);
  }
  const std::vector<GraphVec>& positions = layout.positions();
  // A node's colour depends on its kind alone unless a group claims it: each is worked out
  // once a frame.
  std::array<std::optional<QColor>, 24> kindColors;
  std::vector<std::optional<QColor>> groupColors(size_t(settings.groups.size()));
  for (size_t i = 0; i < n; ++i) {
    const GraphNode& node = graph.nodes[qsizetype(i)];
    if (const int k = cache.layoutIndex[i]; k >= 0 && size_t(k) < positions.size()) {
      m.placed[i] = 1;
      m.world[i] = positions[size_t(k)];
      m.screen[i] = model.toScreen(m.world[i]);
    }
    m.radius[i] = radiusOf(node.degree, settings.nodeSize, m.scale);
    const int group = cache.groupOf[i];
    std::optional<QColor>& known =
        group >= 0 ? groupColors[size_t(group)]
                   : kindColors[size_t(int(node.kind.type) * 8 + int(node.kind.note) % 8)];
    if (!known)
      known = group >= 0 ? AppSettings::colorFromHex(settings.groups[group].colorHex) : color(node);
    m.colors[i] = *known;
  }

  // A picture at rest draws the same strokes frame after frame (the universe sky keeps the
  // timeline running while the layout sleeps): once two frames in a row agree on everything
  // the edges, the nodes' resting parts and the labels depend on, those are drawn once into
  // layers that later frames reuse until something changes. A moving picture draws them
  // directly, without the layers' extra pass.
  const QTransform& device = ctx.deviceTransform();
  const double dpr = ctx.device() ? ctx.device()->devicePixelRatioF() : 1.0;
  const bool plainDevice =
      device.type() <= QTransform::TxScale && device.m11() == dpr && device.m22() == dpr;
  Cache::EdgeInputs inputs{cache.graphGeneration,
                           size,
                           dpr,
                           m.scale,
                           m.hoverId,
                           settings.lineWidth,
                           settings.arrows,
                           m.universe,
                           m.accent.rgba(),
                           (m.universe ? m.softInk : Theme::inkNS(1.0)).rgba()};
  Cache::EdgeMaps& kept = cache.edgeMaps;
  const Cache::SceneInputs scene{m.focusKey, model.sunDegree(), settings.labelZoom, m.dark};
  const bool edgesStill = plainDevice && cache.edgeInputsValid && inputs == cache.edgeInputs &&
                          kept.screen == m.screen && kept.placed == m.placed &&
                          kept.radius == m.radius && kept.colors == m.colors;
  const bool sceneStill = edgesStill && scene == cache.sceneInputs;
  if (!edgesStill) {
    cache.edgeInputs = inputs;
    kept = {m.screen, m.placed, m.radius, m.colors};
    cache.edgeInputsValid = true;
    cache.edgeLayer = QImage();
  }
  if (!sceneStill) {
    cache.sceneInputs = scene;
    cache.bodyLayer = QImage();
    cache.labelLayer = QImage();
    cache.lightLayer = QImage();
  }

  // At rest and without particles between the edges and the lights, the lights change only
  // with their clock: drawn once a step over a copy of the kept edges, that layer is copied
  // in every frame.
  const bool lightsKept = m.motion && sceneStill && !graph.nodes.isEmpty() && !m.hovering &&
                          (graph.edges.isEmpty() || graph.edges.size() > particleEdges);
  if (lightsKept) {
    if (!graph.edges.isEmpty()) drawEdges(ctx, m, t, true, false);
    QImage& lights = cache.lightLayer;
    if (lights.isNull() || cache.lightTime != m.lightTime) {
      const QSize pixels = (size * dpr).toSize();
      if (lights.size() != pixels) {
        lights = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        lights.setDevicePixelRatio(dpr);
      }
      const QImage& edges = cache.edgeLayer;
      if (!edges.isNull() && edges.size() == pixels && edges.format() == lights.format() &&
          edges.sizeInBytes() == lights.sizeInBytes())
        std::memcpy(lights.bits(), edges.constBits(), size_t(edges.sizeInBytes()));
      else
        lights.fill(Qt::transparent);
      QPainter p(&lights);
      p.setRenderHint(QPainter::Antialiasing);
      drawNodes(p, m, t, glowPart);
      cache.lightTime = m.lightTime;
    }
    ctx.drawImage(QPointF(0, 0), lights);
  } else if (!graph.edges.isEmpty()) {
    drawEdges(ctx, m, t, edgesStill);
  }
  m_lastFrameFromLayers = false;
  if (!m.motion) {
    if (!graph.nodes.isEmpty()) drawNodes(ctx, m, t, allParts);
    if (!graph.nodes.isEmpty()) drawLabels(ctx, m);
  } else if (!graph.nodes.isEmpty()) {
    // What moves with time (halos, rays, glows; then the moons) is painted every frame, each
    // part for all nodes in turn; the resting parts between and over them.
    if (!lightsKept) drawNodes(ctx, m, t, glowPart);
    if (!sceneStill) {
      drawNodes(ctx, m, t, bodyPart);
      drawNodes(ctx, m, t, moonPart);
      drawNodes(ctx, m, t, ringPart);
      drawLabels(ctx, m);
    } else {
      const auto layer = [&](QImage& image, const std::function<void(QPainter&)>& paint) {
        if (image.isNull()) {
          image = QImage((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
          image.setDevicePixelRatio(dpr);
          image.fill(Qt::transparent);
          QPainter p(&image);
          p.setRenderHint(QPainter::Antialiasing);
          paint(p);
        }
        ctx.drawImage(QPointF(0, 0), image);
      };
      layer(cache.bodyLayer, [&](QPainter& p) { drawNodes(p, m, t, bodyPart); });
      drawNodes(ctx, m, t, moonPart);
      layer(cache.labelLayer, [&](QPainter& p) {
        drawNodes(p, m, t, ringPart);
        drawLabels(p, m);
      });
      m_lastFrameFromLayers = true;
    }
  }

  if (m.universe && model.bangStart()) {
    const double elapsed = t - secondsSinceReference(*model.bangStart());
    GraphCosmos::drawBigBang(ctx, size, model.toScreen(model.bangCenter()), elapsed, m.accent);
  }
  ctx.restore();
}

void GraphCanvas::drawEdges(QPainter& ctx, const FrameMaps& m, double t, bool still,
                            bool paint) {
  const NoteGraph& graph = m_model->graph();
  const Cache& cache = *m_cache;
  const GraphSettings& s = *m.settings;
  const double baseWidth = s.lineWidth * std::clamp(m.scale, 0.5, 1.5);
  const double arrowLength = std::clamp(m.scale, 0.6, 1.4) * 6;
  const double restAlpha = m.hovering ? (m.universe ? 0.04 : 0.07) : (m.universe ? 0.22 : 0.32);
  const QColor plainInk = m.universe ? m.softInk : Theme::inkNS(1.0);
  const bool particles = m.motion;
  const bool fewEdges = graph.edges.size() <= particleEdges;

  // Edges of one colour, width and dash are stroked together.
  struct Batch {
    QRgb color;
    double width;
    bool dashed;
    QList<QLineF> lines;
  };
  std::vector<Batch> batches;
  const auto batchFor = [&](const QColor& c, double width, bool dashed) -> QList<QLineF>& {
    const QRgb key = c.rgba();
    for (Batch& b : batches)
      if (b.color == key && b.width == width && b.dashed == dashed) return b.lines;
    batches.push_back({key, width, dashed, {}});
    return batches.back().lines;
  };
  struct Arrow {
    QPointF a, b;
    double radiusTo;
    QColor color;
  };
  std::vector<Arrow> arrows;
  // Edges between nodes of two colours, drawn grouped by their colour pair so that each
  // pair's gradient colour table is made once a frame.
  struct Blend {
    QLineF line;
    QRgb from, to;
    double width;
    bool dashed;
  };
  std::vector<Blend> blends;
  struct Particle {
    QPointF a, b;
    double worldLength;
    qint64 index;
    bool lit;
    QColor color;
  };
  std::vector<Particle> sparks;

  Cache& keep = *m_cache;
  // Kept strokes: only the particles are gathered below.
  const bool reuse = still && !keep.edgeLayer.isNull();

  // Resting solid two-colour edges no wider than a device pixel are written into the pixels
  // directly, each in the colours of its two ends (GraphEdgeRaster); they are all of one
  // width, so either all of them go that way or none. Edges of one colour stay with the
  // painter, whose one-pixel lines cost the same, and so do dashed ones, dash by dash below:
  // each dash is a line of its own, which the painter sets up for less.
  const double deviceScale = std::max(1e-6, std::abs(ctx.deviceTransform().m11()));
  const bool thinRest = baseWidth * deviceScale <= 1;
  struct Thin {
    QPointF a, b;
    int pair;  // index into `pairs`
  };
  std::vector<Thin> thin;
  thin.reserve(thinRest && m.universe ? size_t(graph.edges.size()) : 0);
  std::vector<std::pair<QRgb, QRgb>> pairs;
  std::unordered_map<quint64, int> pairIndex;
  const auto pairOf = [&](QRgb from, QRgb to) {
    const auto [it, added] = pairIndex.try_emplace(quint64(from) << 32 | to, int(pairs.size()));
    if (added) pairs.emplace_back(from, to);
    return it->second;
  };
  const auto addThin = [&](QPointF a, QPointF b, QRgb from, QRgb to) {
    if (QLineF(a, b).length() > 0) thin.push_back({a, b, pairOf(from, to)});
  };

  // Each node's colour at the resting edges' alpha, for the two-colour edges of the universe.
  std::vector<QRgb> restColors;
  if (m.universe && !reuse) {
    restColors.resize(m.colors.size());
    for (size_t k = 0; k < m.colors.size(); ++k)
      restColors[k] = alphaTimes(m.colors[k], restAlpha).rgba();
  }

  // With the strokes kept, the edges matter only for their particles.
  const bool anySparks = particles && (fewEdges || m.hover >= 0);
  for (qsizetype i = 0; i < graph.edges.size() && (!reuse || anySparks); ++i) {
    const auto [from, to] = cache.edgeEnds[size_t(i)];
    if (from < 0 || to < 0 || !m.placed[size_t(from)] || !m.placed[size_t(to)]) continue;
    const GraphEdge& edge = graph.edges[i];
    const QPointF a = m.screen[size_t(from)];
    const QPointF b = m.screen[size_t(to)];
    const bool lit = m.hover >= 0 && (from == m.hover || to == m.hover);
    const double alpha = lit ? 0.9 : restAlpha;
    const double width = lit ? baseWidth * 1.6 : baseWidth;
    const QColor edgeColor = lit ? m.accent : plainInk;
    const bool dashed = edge.kind == GraphEdgeKind::structure;
    const bool arrow = s.arrows && edge.kind == GraphEdgeKind::link;

    // Only a segment whose box misses the canvas is left out; lines crossing it stay.
    const double reach = width + (arrow ? arrowLength : 0) + 1;
    const bool onCanvas =
        QRectF(std::min(a.x(), b.x()) - reach, std::min(a.y(), b.y()) - reach,
               std::abs(b.x() - a.x()) + 2 * reach, std::abs(b.y() - a.y()) + 2 * reach)
            .intersects(m.bounds);

    if (onCanvas && width > 0 && !reuse) {
      if (m.universe && !lit) {
        const QRgb ca = restColors[size_t(from)];
        const QRgb cb = restColors[size_t(to)];
        if (ca == cb) {
          batchFor(QColor::fromRgba(ca), width, dashed).append(QLineF(a, b));
        } else if (thinRest && !dashed) {
          addThin(a, b, ca, cb);
        } else {
          blends.push_back({QLineF(a, b), ca, cb, width, dashed});
        }
      } else {
        batchFor(alphaTimes(edgeColor, alpha), width, dashed).append(QLineF(a, b));
      }
    }

    if (particles && (fewEdges || lit) && (m.visible.contains(a) || m.visible.contains(b))) {
      const GraphVec d = m.world[size_t(to)] - m.world[size_t(from)];
      sparks.push_back(
          {a, b, std::hypot(d.x, d.y), i, lit, lit ? m.accent : m.colors[size_t(from)]});
    }
    if (arrow && onCanvas && !reuse)
      arrows.push_back({a, b, m.radius[size_t(to)], alphaTimes(edgeColor, alpha + 0.1)});
  }

  // Any other two-colour edge is stroked as short pieces in its gradient's colours, solid
  // ones in pieces of at most 12 points, dashed ones dash by dash: a gradient pen would take
  // the slow path of the stroker, a pixel at a time. The colours are mixed in sixteenths (a level
  // or two of difference at these opacities), so that all edges between the same two colours
  // take at most 17 strokes.
  std::sort(blends.begin(), blends.end(), [](const Blend& x, const Blend& y) {
    return std::tie(x.from, x.to, x.width) < std::tie(y.from, y.to, y.width);
  });
  constexpr int levels = 16;
  std::array<QList<QLineF>, levels + 1> pieces;
  const auto stroke = [&](QPainter& dc) {
    if (!thin.empty()) {
      // Straight into the painter's pixels where it allows, else through a layer of our own.
      QImage layer;
      std::optional<GraphEdgeRaster::Target> target = GraphEdgeRaster::target(dc);
      if (!target) {
        const QSize pixels = (m.size * deviceScale).toSize();
        layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(deviceScale);
        layer.fill(Qt::transparent);
        target = GraphEdgeRaster::Target{layer.bits(),
                                         layer.bytesPerLine(),
                                         pixels,
                                         layer.rect(),
                                         QTransform::fromScale(deviceScale, deviceScale),
                                         deviceScale};
      }
      const int coverage = GraphEdgeRaster::coverage(baseWidth, target->scale);
      std::vector<GraphEdgeRaster::Ramp> ramps;
      ramps.reserve(pairs.size());
      for (const auto& [from, to] : pairs)
        ramps.push_back(
            GraphEdgeRaster::ramp(QColor::fromRgba(from), QColor::fromRgba(to), coverage));
      GraphEdgeRaster& raster = keep.edgeRaster;
      raster.begin(*target);
      for (const Thin& e : thin) raster.add(e.a, e.b, ramps[size_t(e.pair)]);
      raster.draw();
      if (!layer.isNull()) dc.drawImage(QPointF(0, 0), layer);
    }
    // A stroke of a device pixel or less takes the one-pixel line rasterizer either way;
    // without antialiasing it fills one pixel per step instead of two partly covered ones, and
    // at these faint alphas the steps do not show. Wider (lit) strokes keep their smooth edges.
    const auto smoothFor = [&](double width) {
      dc.setRenderHint(QPainter::Antialiasing, width * deviceScale > 1);
    };
    for (size_t first = 0; first < blends.size();) {
      const Blend& group = blends[first];
      // The pen of each level, and the premultiplied colour the rasterizer blends with it:
      // neighbouring pieces whose levels blend the same are stroked as one line.
      const QColor from = QColor::fromRgba(group.from), to = QColor::fromRgba(group.to);
      std::array<QColor, levels + 1> tints;
      std::array<QRgb, levels + 1> blended;
      for (int level = 0; level <= levels; ++level) {
        const double t = double(level) / levels;
        const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
        tints[size_t(level)] = QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                                      mix(from.blue(), to.blue()), mix(from.alpha(), to.alpha()));
        blended[size_t(level)] = qPremultiply(tints[size_t(level)].rgba64()).toArgb32();
      }
      size_t end = first;
      for (; end < blends.size(); ++end) {
        const Blend& b = blends[end];
        if (b.from != group.from || b.to != group.to || b.width != group.width) break;
        const double length = b.line.length();
        if (!(length > 0)) continue;
        const auto levelOf = [&](double from, double to) {
          return std::clamp(int(std::lround((from + to) / 2 / length * levels)), 0, levels);
        };
        const auto add = [&](double from, double to, int level) {
          pieces[size_t(level)].append(
              QLineF(b.line.pointAt(from / length), b.line.pointAt(to / length)));
        };
        if (b.dashed) {
          const double unit = std::max(1.0, 1 / (b.width * deviceScale));
          for (double at = 0; at < length; at += 7 * unit) {
            const double dashEnd = std::min(length, at + 4 * unit);
            add(at, dashEnd, levelOf(at, dashEnd));
          }
        } else {
          const int count = std::clamp(int(std::ceil(length / 12)), 1, 64);
          int runLevel = levelOf(0, length / count);
          double runStart = 0;
          for (int k = 1; k < count; ++k) {
            const double at = length * k / count;
            const int level = levelOf(at, length * (k + 1) / count);
            if (blended[size_t(level)] == blended[size_t(runLevel)]) continue;
            add(runStart, at, runLevel);
            runLevel = level;
            runStart = at;
          }
          add(runStart, length, runLevel);
        }
      }
      smoothFor(group.width);
      for (int level = 0; level <= levels; ++level) {
        QList<QLineF>& lines = pieces[size_t(level)];
        if (lines.isEmpty()) continue;
        dc.setPen(strokePen(tints[size_t(level)], group.width));
        dc.drawLines(lines);
        lines.clear();
      }
      first = end;
    }
    for (const Batch& batch : batches) {
      const QColor c = QColor::fromRgba(batch.color);
      smoothFor(batch.width);
      dc.setPen(batch.dashed ? strokePen(c, batch.width, {4, 3}) : strokePen(c, batch.width));
      dc.drawLines(batch.lines);
    }
    // Arrow heads, filled.
    dc.setRenderHint(QPainter::Antialiasing);
    dc.setPen(Qt::NoPen);
    for (const Arrow& arrow : arrows) {
      const QPointF v = arrow.b - arrow.a;
      const double length = std::max(0.001, std::hypot(v.x(), v.y()));
      const QPointF u = v / length;
      const QPointF tip = arrow.b - u * (arrow.radiusTo + 1);
      const QPointF base = tip - u * arrowLength;
      const QPointF side(-u.y(), u.x());
      const QPointF triangle[3] = {tip, base + side * (arrowLength / 2),
                                   base - side * (arrowLength / 2)};
      dc.setBrush(arrow.color);
      dc.drawPolygon(triangle, 3, Qt::WindingFill);
    }
  };

  if (!still) {
    stroke(ctx);
  } else {
    if (keep.edgeLayer.isNull()) {
      const double dpr = ctx.device() ? ctx.device()->devicePixelRatioF() : 1.0;
      const QSize pixels = (m.size * dpr).toSize();
      keep.edgeLayer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
      keep.edgeLayer.setDevicePixelRatio(dpr);
      keep.edgeLayer.fill(Qt::transparent);
      QPainter layer(&keep.edgeLayer);
      stroke(layer);
    }
    if (paint) ctx.drawImage(QPointF(0, 0), keep.edgeLayer);
  }
  ctx.setRenderHint(QPainter::Antialiasing);
  for (const Particle& p : sparks)
    GraphCosmos::drawParticle(ctx, p.a, p.b, p.worldLength, p.index, p.lit ? 3 : 1, t, p.lit,
                              m.hovering && !p.lit, p.color, m.scale);
}

void GraphCanvas::drawNodes(QPainter& ctx, const FrameMaps& m, double t, int parts) {
  const NoteGraph& graph = m_model->graph();
  const qint64 sunDegree = m_model->sunDegree();
  // The angles that grow with time, taken modulo a turn once a frame: `t` counts seconds
  // since 2001, and the sine of so large an angle takes the slow path of its reduction.
  const auto turns = [&](double speed, double time) {
    return m.motion ? std::fmod(speed * time, 2 * pi) : 0.0;
  };
  const double twinkleAngle = turns(1.7, m.lightTime);
  const double rotation = turns(0.12, m.lightTime);
  std::array<double, 7> moonAngles;
  for (size_t k = 0; k < moonAngles.size(); ++k) moonAngles[k] = turns(double(k) * 0.1 + 0.5, t);
  GraphSprites::Pass lights(ctx);
  // The rays' stops, made once a pass for the bright and the dimmed nodes. Rays no wider than
  // a device pixel are written into the pixels directly, their colours rising to the middle
  // and falling again in the ramp's steps.
  QLinearGradient rays[2];
  std::array<GraphEdgeRaster::Ramp, 2> rayRamps;
  const double deviceScale = std::abs(ctx.deviceTransform().m11());
  const bool thinRays = lights.direct() && deviceScale <= 1;
  for (int k = 0; k < 2; ++k) {
    const double a = k == 0 ? 1 : 0.18;
    rays[k].setColorAt(0, alphaTimes(m.softInk, 0));
    rays[k].setColorAt(0.5, alphaTimes(m.softInk, a * 0.55));
    rays[k].setColorAt(1, alphaTimes(m.softInk, 0));
    if (thinRays) {
      constexpr int levels = GraphEdgeRaster::levels;
      const GraphEdgeRaster::Ramp half =
          GraphEdgeRaster::ramp(alphaTimes(m.softInk, 0), alphaTimes(m.softInk, a * 0.55),
                                GraphEdgeRaster::coverage(1, deviceScale));
      for (int level = 0; level <= levels; ++level)
        rayRamps[size_t(k)][size_t(level)] =
            half[size_t(std::min(2 * level, 2 * (levels - level)))];
    }
  }
  for (size_t i = 0; i < size_t(graph.nodes.size()); ++i) {
    if (!m.placed[i]) continue;
    const GraphNode& node = graph.nodes[qsizetype(i)];
    const QPointF p = m.screen[i];
    const double r = m.radius[i];
    const QColor& c = m.colors[i];
    const bool dimmed = m.hovering && !m.lit[i];
    const bool unresolved = node.kind.type == GraphNodeKind::Case::unresolved;
    const bool glow = m.universe && !unresolved;

    // The largest extent anything of the node reaches: the halo (6.5·r·twinkle ≤ 7.1·r).
    const double reach = glow ? 7.2 * r + 2 : r + 5;
    if (!QRectF(p.x() - reach, p.y() - reach, 2 * reach, 2 * reach).intersects(m.bounds)) continue;

    if (!glow) {
      if (parts & bodyPart) {
        if (unresolved) {
          ctx.setBrush(Qt::NoBrush);
          ctx.setPen(strokePen(alphaTimes(c, dimmed ? 0.15 : 0.8), 1.2, {2, 2}));
          ctx.drawEllipse(p, r, r);
        } else {
          GraphSprites::disc(ctx, p, r, alphaTimes(c, dimmed ? 0.18 : 1.0));
        }
      }
    } else {
      const double a = dimmed ? 0.18 : 1;
      const int h = m_cache->phaseHash[i];
      const double phase = double(h % 628) / 100;
      const double twinkle = m.motion ? 1 + 0.09 * std::sin(twinkleAngle + phase) : 1;
      if (node.degree >= sunDegree && (parts & glowPart)) {
        lights.ring(p, r, 6.5 * r * twinkle, {alphaTimes(c, a * 0.22), alphaTimes(c, 0)});
        const double angles[2] = {rotation + phase, rotation + phase + pi / 2};
        const double halves[2] = {5 * r * twinkle, 4.2 * r * twinkle};
        for (int k = 0; k < 2; ++k) {
          const QPointF d(std::cos(angles[k]) * halves[k], std::sin(angles[k]) * halves[k]);
          if (thinRays && lights.line(p - d, p + d, rayRamps[dimmed ? 1 : 0])) continue;
          QLinearGradient g = rays[dimmed ? 1 : 0];  // shares the stops
          g.setStart(p - d);
          g.setFinalStop(p + d);
          ctx.setPen(strokePen(g, 1));
          ctx.drawLine(p - d, p + d);
        }
      }
      if (parts & glowPart) {
        const double glowRadius =
            (double(std::min<qint64>(node.degree, 30)) / 30 * 1.4 + 2.4) * r * twinkle;
        lights.ring(p, r / 2, glowRadius,
                    {alphaTimes(c, a * 0.55), alphaTimes(c, a * 0.12), alphaTimes(c, 0)});
      }
      if (parts & bodyPart) {
        GraphSprites::disc(ctx, p, r, alphaTimes(c, a));
        lights.ring(p, 0, r / 2,
                    {QColor::fromRgbF(1, 1, 1, float(a * 0.9)), QColor::fromRgbF(1, 1, 1, 0)});
      }
      if (node.degree >= 3 && node.degree < sunDegree && r >= 4) {
        const double rx = 2.3 * r;
        const double ry = 0.42 * rx;
        if (parts & bodyPart) {
          ctx.setBrush(Qt::NoBrush);
          ctx.setPen(strokePen(alphaTimes(m.softInk, a * 0.13), 0.6));
          ctx.drawEllipse(p, rx, ry);
        }
        if (parts & moonPart) {
          const double angle = phase + moonAngles[size_t(h % 7)];
          const double moon = std::max(1.2, 0.22 * r);
          ctx.setPen(Qt::NoPen);
          ctx.setBrush(alphaTimes(m.softInk, a * 0.8));
          ctx.drawEllipse(QPointF(p.x() + rx * std::cos(angle), p.y() + ry * std::sin(angle)), moon,
                          moon);
        }
      }
    }

    const bool ring = m.focusKey ? *m.focusKey == node.id : (m.hoverId && *m.hoverId == node.id);
    if (ring && (parts & ringPart)) {
      ctx.setBrush(Qt::NoBrush);
      ctx.setPen(strokePen(m.accent, 1.5));
      ctx.drawEllipse(p, r + 3, r + 3);
    }
  }
}

const QStaticText& GraphCanvas::label(const QString& title, bool bold) {
  QHash<QString, QStaticText>& labels = m_cache->labels[bold ? 1 : 0];
  auto it = labels.find(title);
  if (it == labels.end()) {
    QFont font = QApplication::font();
    font.setPointSizeF(m_compact ? 10 : 11.5);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    QStaticText text(title);
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    text.prepare(QTransform(), font);
    it = labels.insert(title, text);
  }
  return *it;
}

void GraphCanvas::drawLabels(QPainter& ctx, const FrameMaps& m) {
  const NoteGraph& graph = m_model->graph();
  const double z = m.settings->labelZoom;
  const double s = m.scale;
  double fade = 0;
  if (s > 0.75 * z) {
    const double d = 0.25 * z <= 0.01 ? 0.01 : 0.25 * z;
    fade = std::min(1.0, (s - 0.75 * z) / d);
  }
  const QColor base = m.universe && m.dark ? QColor::fromRgbF(1, 1, 1, 0.88f) : Theme::inkNS(0.85);
  QFont regular = QApplication::font();
  regular.setPointSizeF(m_compact ? 10 : 11.5);
  QFont bold = regular;
  bold.setWeight(QFont::DemiBold);
  for (size_t i = 0; i < size_t(graph.nodes.size()); ++i) {
    if (!m.placed[i]) continue;
    const GraphNode& node = graph.nodes[qsizetype(i)];
    const bool hovered = m.hoverId && *m.hoverId == node.id;
    const bool focus = m.focusKey && *m.focusKey == node.id;
    const bool strong = hovered || focus || (m.hovering && m.lit[i]);
    double alpha = strong ? 1 : fade;
    if (m.hovering && !m.lit[i]) alpha *= 0.2;
    if (!(alpha > 0.03)) continue;
    const QPointF p = m.screen[i];
    const double top = p.y() + m.radius[i] + 3;
    if (top > m.bounds.bottom() || top < -40) continue;
    const QStaticText& text = label(node.title, strong);
    const QSizeF size = text.size();
    const QPointF at(p.x() - size.width() / 2, top);
    if (at.x() > m.bounds.right() || at.x() + size.width() < 0) continue;
    ctx.setFont(strong ? bold : regular);
    ctx.setPen(alphaTimes(base, alpha));
    ctx.drawStaticText(at, text);
  }
}
