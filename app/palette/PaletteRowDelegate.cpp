/*
 * Gives the palette's rows to a list view and paints them. The model keeps no copies: it reads the
 * row list on each call and stores just the count announced at the last reset, so refresh() must
 * run after the list changes for the view to learn the new count. The delegate fetches a row
 * through the model's item(), asks the selection callback which one is highlighted, fits the
 * detail first and gives the title the width that remains.
 */
#include "app/palette/PaletteRowDelegate.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/palette/PaletteRows.h"

PaletteListModel::PaletteListModel(PaletteRows& rows, QObject* parent)
    : QAbstractListModel(parent), m_rows(rows) {
  m_count = int(m_rows.items().size());
}

int PaletteListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_count;
}

QVariant PaletteListModel::data(const QModelIndex& index, int role) const {
  const PaletteItem* row = item(index.row());
  if (!row) return {};
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return row->title;
  if (role == Qt::ToolTipRole) return row->detail.toHtmlEscaped();
  return {};
}

const PaletteItem* PaletteListModel::item(int row) const {
  const QList<PaletteItem>& items = m_rows.items();
  // The list may be rebuilt before the next reset, so the row must fit both it and the announced
  // count. The pointer leads into the rows' own list and holds only until that list is rebuilt.
  return row >= 0 && row < items.size() && row < m_count ? &items[row] : nullptr;
}

void PaletteListModel::refresh() {
  beginResetModel();
  m_count = int(m_rows.items().size());
  endResetModel();
}

PaletteRowDelegate::PaletteRowDelegate(const PaletteListModel& model,
                                       std::function<int()> selection, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_selection(std::move(selection)) {}

QSize PaletteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), rowHeight + rowSpacing};
}

QString PaletteRowDelegate::shownTitle(const QString& title, qreal width) {
  const QFontMetricsF metrics(Font::adhd(13.5));
  return metrics.elidedText(title, Qt::ElideRight, std::max<qreal>(0, width));
}

std::optional<TextRange> PaletteRowDelegate::fittingHighlight(
    const QString& title, const std::optional<TextRange>& range) {
  if (!range || range->location < 0 || range->length < 0 || range->end() > title.size())
    return std::nullopt;
  // A character outside the basic plane takes two UTF-16 units. With such a pair at units 1 and 2,
  // a boundary at 2 splits it, while boundaries at 1 and 3 do not.
  const auto splits = [&](qsizetype at) {
    return at > 0 && at < title.size() && title[at].isLowSurrogate() &&
           title[at - 1].isHighSurrogate();
  };
  if (splits(range->location) || splits(range->end())) return std::nullopt;
  return range;
}

void PaletteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const PaletteItem* item = m_model.item(index.row());
  if (!item) return;
  const bool selected = index.row() == m_selection();
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // sizeHint() includes rowSpacing; taking it off at the bottom leaves the gap to the next row.
  const QRectF row = QRectF(option.rect).adjusted(padding, 0, -padding, -rowSpacing);
  if (selected) {
    QColor fill = Theme::accent();
    fill.setAlphaF(0.14f);
    QPainterPath path;
    path.addRoundedRect(row, 8, 8);
    painter->fillPath(path, fill);
  }
  const QRectF inner = row.adjusted(10, 0, -10, 0);
  // Symbol in a 20-point column.
  const QRectF iconBox(inner.left(), inner.top(), 20, inner.height());
  Icons::paint(*painter, Icons::glyphRect(iconBox.center(), 13), item->icon,
               selected ? Theme::accent() : Theme::inkNS(0.55));

  const QFont titleFont = Font::adhd(13.5);
  const QFont detailFont = Font::adhd(11.5);
  const qreal textLeft = iconBox.right() + 10;
  const qreal available = inner.right() - textLeft;
  // The detail takes its natural width up to 45 % of the text area; 10 points keep it apart.
  const QFontMetricsF detailMetrics(detailFont);
  // With 400 points available the detail gets at most 180. If it needs just 100, the title keeps
  // 400 - 100 - 10 = 290.
  const qreal detailMax = std::max<qreal>(0, available * 0.45);
  const QString detail = detailMetrics.elidedText(item->detail, Qt::ElideLeft, detailMax);
  const qreal detailWidth = item->detail.isEmpty() ? 0 : detailMetrics.horizontalAdvance(detail);
  const qreal titleWidth = available - detailWidth - (detailWidth > 0 ? 10 : 0);

  // The title: plain text with the highlight as formats, cut with "…" where it is too long.
  const QString title = shownTitle(item->title, titleWidth);
  QTextLayout layout(title, titleFont);
  QTextOption textOption;
  textOption.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(textOption);
  // The range counts units of the uncut title, so it is checked against that one first and
  // shortened for the cut title afterwards.
  auto range = fittingHighlight(item->title, item->titleHighlight);
  if (range && title != item->title) {
    // Only the part before the ellipsis keeps its highlight.
    const qsizetype kept = title.size() - 1;
    // The ellipsis is one unit, so a shown title of 11 units keeps 10: a range at 8 with length 5
    // shrinks to length 2, and one starting at 10 or later is dropped.
    if (range->location >= kept) range.reset();
    else range->length = std::min(range->length, kept - range->location);
  }
  if (range) {
    QTextLayout::FormatRange format;
    format.start = int(range->location);
    format.length = int(range->length);
    QFont bold = titleFont;
    bold.setWeight(QFont::Bold);
    format.format.setFont(bold);
    format.format.setBackground(QColor::fromRgbF(1, 1, 0, 0.28f));
    layout.setFormats({format});
  }
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // The title is already cut to size, so the line just needs a width it will not reach.
  if (line.isValid()) line.setLineWidth(1e6);
  layout.endLayout();
  painter->setPen(Theme::inkNS(0.92));
  // The title was cut by its normal weight, and the bold highlight can run wider; the clip keeps
  // it out of the detail.
  painter->setClipRect(QRectF(textLeft, row.top(), std::max<qreal>(0, titleWidth), row.height()));
  if (line.isValid()) {
    const qreal y = row.center().y() - line.height() / 2;
    layout.draw(painter, QPointF(textLeft, y));
  }
  painter->setClipping(false);

  if (detailWidth > 0) {
    painter->setFont(detailFont);
    painter->setPen(Theme::inkNS(0.55));
    painter->drawText(QRectF(inner.right() - detailWidth, row.top(), detailWidth, row.height()),
                      Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, detail);
  }
  painter->restore();
}
