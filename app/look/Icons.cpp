/*
 * Turns stored symbol names into tinted drawings of the bundled SVGs. A name is looked up in one
 * table, its file is parsed once into a shared renderer, and render() rasterises that and
 * recolours the result. Three routes lead there: paint() goes through an image cache keyed by
 * name, pixel size and colour, pixmap() through Qt's pixmap cache, while image() and an icon's own
 * pixmaps rasterise anew at each call. A name missing from the table takes the fallback file along
 * the same path.
 */
#include "app/look/Icons.h"

#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <cmath>
#include <memory>

namespace Icons {
namespace {

// Symbol name → SVG file (without ".svg") of the bundled icon set. Names ending in ".fill"
// take the set's filled variant.
const QHash<QString, QString>& table() {
  // Built at the first call and shared from then on. Keys match exactly, case included, while
  // several names may share a drawing: "doc.text" and "doc.plaintext" both give file-text.
  static const QHash<QString, QString> map = {
      {"archivebox", "archive"},
      {"arrow.clockwise", "arrow-clockwise"},
      {"arrow.counterclockwise", "arrow-counter-clockwise"},
      {"arrow.right.circle.fill", "arrow-circle-right-fill"},
      {"arrow.triangle.2.circlepath", "arrows-clockwise"},
      {"arrow.up.left.and.arrow.down.right", "arrows-out-simple"},
      {"arrow.up.left.and.down.right.magnifyingglass", "frame-corners"},
      {"arrow.up.right", "arrow-up-right"},
      {"arrow.up.right.square", "arrow-square-up-right"},
      {"bird.fill", "bird-fill"},
      {"bold", "text-b"},
      {"bolt.fill", "lightning-fill"},
      {"books.vertical.fill", "books-fill"},
      {"briefcase", "briefcase"},
      {"calendar", "calendar-blank"},
      {"calendar.badge.exclamationmark", "calendar-dot"},
      {"checklist", "list-checks"},
      {"checkmark", "check-bold"},
      {"checkmark.circle", "check-circle"},
      {"checkmark.circle.fill", "check-circle-fill"},
      {"chevron.down", "caret-down"},
      {"chevron.down.circle.fill", "caret-circle-down-fill"},
      {"chevron.left", "caret-left"},
      {"chevron.left.forwardslash.chevron.right", "code"},
      {"chevron.right", "caret-right"},
      {"chevron.up", "caret-up"},
      {"circle", "circle"},
      {"circle.dashed", "circle-dashed"},
      {"circle.lefthalf.filled", "circle-half"},
      {"clock", "clock"},
      {"clock.arrow.circlepath", "clock-counter-clockwise"},
      {"command", "command"},
      {"cursorarrow.click.2", "cursor-click"},
      {"doc", "file"},
      {"doc.badge.plus", "file-plus"},
      {"doc.on.doc", "copy"},
      {"doc.plaintext", "file-text"},
      {"doc.richtext", "article"},
      {"doc.text", "file-text"},
      {"doc.text.below.ecg", "clipboard-text"},
      {"doc.text.fill", "file-text-fill"},
      {"exclamationmark.circle.fill", "warning-circle-fill"},
      {"exclamationmark.triangle", "warning"},
      {"exclamationmark.triangle.fill", "warning-fill"},
      {"eye.slash", "eye-slash"},
      {"eye.slash.fill", "eye-slash-fill"},
      {"folder", "folder"},
      {"folder.badge.gearshape", "folder-open"},
      {"folder.fill", "folder-fill"},
      {"folder.fill.badge.plus", "folder-plus-fill"},
      {"gearshape", "gear"},
      {"hammer", "hammer"},
      {"hand.wave.fill", "hand-waving-fill"},
      {"house", "house"},
      {"info.circle.fill", "info-fill"},
      {"internaldrive", "hard-drive"},
      {"internaldrive.fill", "hard-drive-fill"},
      {"iphone.and.arrow.forward", "device-mobile"},
      {"keyboard", "keyboard"},
      {"keyboard.fill", "keyboard-fill"},
      {"lightbulb.fill", "lightbulb-fill"},
      {"line.3.horizontal", "list"},
      {"link", "link"},
      {"list.bullet", "list-bullets"},
      {"list.bullet.indent", "text-indent"},
      {"list.bullet.rectangle", "list-dashes"},
      {"macwindow.on.rectangle", "browsers"},
      {"magnifyingglass", "magnifying-glass"},
      {"minus", "minus"},
      {"number", "hash"},
      {"option", "option"},
      {"paintbrush", "paint-brush"},
      {"paintpalette", "palette"},
      {"person", "user"},
      {"photo.fill", "image-fill"},
      {"pin", "push-pin"},
      {"pin.fill", "push-pin-fill"},
      {"plus", "plus"},
      {"plus.circle", "plus-circle"},
      {"plus.circle.fill", "plus-circle-fill"},
      {"point.3.connected.trianglepath.dotted", "graph"},
      {"power", "power"},
      {"questionmark.circle.fill", "question-fill"},
      {"quote.opening", "quotes-fill"},
      {"shippingbox.fill", "package-fill"},
      {"sidebar.left", "sidebar-simple"},
      {"slider.horizontal.3", "sliders-horizontal"},
      {"sparkles", "sparkle"},
      {"square.and.pencil", "note-pencil"},
      {"square.grid.2x2", "squares-four"},
      {"square.stack.3d.up.fill", "stack-fill"},
      {"sun.max", "sun"},
      {"tag", "tag"},
      {"terminal", "terminal-window"},
      {"terminal.fill", "terminal-window-fill"},
      {"text.alignleft", "text-align-left"},
      {"text.badge.plus", "text-t"},
      {"textformat", "text-aa"},
      {"tray.full", "tray"},
      {"trash", "trash"},
      {"wrench.and.screwdriver", "wrench"},
      {"xmark", "x"},
      {"xmark.octagon.fill", "x-circle-fill"},
  };
  return map;
}

// The drawing for a name without an entry, "puzzlepiece" from fallbackSymbol() among them: that
// name has no row either and arrives here through the default in fileFor().
const QString kFallbackFile = QStringLiteral("puzzle-piece");

QString fileFor(const QString& symbol) { return table().value(symbol, kFallbackFile); }

// One parsed renderer per file; they are small and reused on every paint.
QSvgRenderer* renderer(const QString& file) {
  // Entries are never removed, so the raw pointer handed out stays valid even when the hash grows:
  // growth moves the shared_ptr, not the renderer. The hash has no lock, which ties image() and
  // the icon pixmaps to the painting thread as well.
  static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
  auto it = cache.find(file);
  if (it == cache.end()) {
    auto r = std::make_shared<QSvgRenderer>(QStringLiteral(":/icons/") + file + ".svg");
    it = cache.insert(file, r);
  }
  return it->get();
}

QImage render(const QString& symbol, QSize pixels, const QColor& color) {
  QImage img(pixels, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  if (pixels.isEmpty()) return img;
  QSvgRenderer* r = renderer(fileFor(symbol));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  if (r->isValid()) r->render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
  // The set draws in one colour; replace it by the tint, keeping the shape's coverage.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  // Covers the whole image, yet SourceIn multiplies the tint by the alpha already there: a pixel
  // half covered by the shape under a tint of alpha 0.4 ends at 0.2, and an untouched pixel stays
  // clear.
  p.fillRect(img.rect(), color);
  return img;
}

// Painting runs on every repaint of a widget: each rendered symbol is kept per pixel size
// and colour, so the SVG is rasterised once. Main thread only, like all painting.
QImage cachedRender(const QString& symbol, QSize pixels, const QColor& color) {
  static QHash<QString, QImage> cache;
  constexpr qsizetype kMaxEntries = 512;
  // The key holds the name asked for, not its file, so two names with one drawing keep separate
  // images. Colours count at 16 bits per channel, alpha included.
  const QString key = symbol + u'|' + QString::number(pixels.width()) + u'x' +
                      QString::number(pixels.height()) + u'|' +
                      QString::number(quint64(color.rgba64()), 16);
  if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
  // A full cache is emptied whole: the 513th distinct key finds 512 entries, drops them and
  // becomes the only one. Images already returned survive, since QImage copies share their data.
  if (cache.size() >= kMaxEntries) cache.clear();
  const QImage img = render(symbol, pixels, color);
  cache.insert(key, img);
  return img;
}

class TintedEngine : public QIconEngine {
 public:
  TintedEngine(QString symbol, QColor color) : m_symbol(std::move(symbol)), m_color(color) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    Icons::paint(*painter, rect, m_symbol, colorFor(mode));
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
    return QPixmap::fromImage(render(m_symbol, size, colorFor(mode)));
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    // With size 16 × 16 and scale 2 this renders 32 × 32 pixels; the ratio set next makes the
    // pixmap count as 16 × 16 again when drawn.
    QPixmap pm = QPixmap::fromImage(render(m_symbol, size * scale, colorFor(mode)));
    pm.setDevicePixelRatio(scale);
    return pm;
  }
  QIconEngine* clone() const override { return new TintedEngine(m_symbol, m_color); }
  QString key() const override { return QStringLiteral("TamblixSymbol"); }

 private:
  QColor colorFor(QIcon::Mode mode) const {
    QColor c = m_color;
    // Scales the alpha the colour came with instead of setting 0.4: a tint at 0.5 is drawn at 0.2
    // when disabled. The other modes share the plain colour.
    if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.4f);
    return c;
  }

  QString m_symbol;
  QColor m_color;
};

}  // namespace

QString fallbackSymbol() { return QStringLiteral("puzzlepiece"); }

bool isKnown(const QString& symbol) { return table().contains(symbol); }

QStringList knownSymbols() {
  QStringList names = table().keys();
  names.sort();
  return names;
}

QString resourcePath(const QString& symbol) {
  return QStringLiteral(":/icons/") + fileFor(symbol) + ".svg";
}

// A ratio of zero or less counts as 1. Fractions round to whole pixels, so size 15 at 1.5 gives
// 22.5, hence 23; a negative size is raised to 0 and ends in a null image.
QImage image(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio) {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const int px = qMax(0, qRound(size * dpr));
  QImage img = render(symbol, QSize(px, px), color);
  img.setDevicePixelRatio(dpr);
  return img;
}

QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio) {
  const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // The ratio is settled before the key is built, so 0 and 1 find the same entry. The whole
  // application shares this cache, hence the "sym:" prefix, and it may drop entries at any time; a
  // miss just draws again.
  const QString key = QStringLiteral("sym:%1:%2:%3:%4")
                          .arg(symbol)
                          .arg(size)
                          .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                          .arg(dpr);
  QPixmap pm;
  if (QPixmapCache::find(key, &pm)) return pm;
  pm = QPixmap::fromImage(image(symbol, size, color, dpr));
  QPixmapCache::insert(key, pm);
  return pm;
}

void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color) {
  const qreal side = qMin(rect.width(), rect.height());
  if (side <= 0) return;
  const QRectF square(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
  // Render at the scale the painter maps to device pixels (device pixel ratio and any
  // scaling), so small symbols stay crisp.
  const QTransform t = painter.deviceTransform();
  // The length of the painter's x axis in device pixels, so rotation does not matter: at ratio 2
  // and a quarter turn m11 is 0 and m12 is 2 in size, still scale 2. A shrunken painter stays at 1
  // and the image is scaled down as it is drawn.
  const qreal scale = std::max<qreal>(1.0, std::hypot(t.m11(), t.m12()));
  const QImage img = cachedRender(symbol, (square.size() * scale).toSize(), color);
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(square, img);
  painter.restore();
}

QRectF glyphRect(QPointF centre, qreal pointSize) {
  const qreal side = pointSize * 1.35;
  return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

QIcon icon(const QString& symbol, const QColor& color) {
  // QIcon takes ownership of the engine. The colour is fixed here, so after a look change an icon
  // in the new colour has to be built afresh.
  return QIcon(new TintedEngine(symbol, color));
}

}  // namespace Icons
