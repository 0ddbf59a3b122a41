#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// The application's symbols. Views, settings and tool manifests name symbols by their
// stored names ("chevron.down", "pin.fill", …); one table maps each name to a bundled SVG
// that is tinted in the colour the caller asks for. Unknown names (a tool manifest may carry
// any text) draw the fallback symbol.
namespace Icons {

// The symbol name drawn when a name is not in the table.
QString fallbackSymbol();

// Whether the table holds this exact name.
bool isKnown(const QString& symbol);

// Every name of the table, sorted.
QStringList knownSymbols();

// The resource path of the SVG drawn for a name (the fallback's for unknown names).
QString resourcePath(const QString& symbol);

// The symbol drawn into a transparent square of `size` logical pixels, in `color`
// (its alpha included), at the given device pixel ratio.
QImage image(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);
QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// Draws the symbol centred in `rect` (as a square of its smaller side) in `color`, sharp at
// the painter's device scale.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& color);

// The square to draw a symbol in so that it matches a symbol set in text of `pointSize`
// points: the bundled drawings leave a margin inside their square, so the square is larger
// than the point size.
QRectF glyphRect(QPointF centre, qreal pointSize);

// An icon for standard widgets that draws the symbol in `color` at any size; the disabled
// mode draws it at 40 % of that colour's opacity.
QIcon icon(const QString& symbol, const QColor& color);

}  // namespace Icons
