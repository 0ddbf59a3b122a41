#pragma once

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

// Lays its items left to right at their preferred sizes and starts a new line when the next
// item would pass the right edge; a line is never left empty, so an item wider than the
// space stays alone on its line and overflows. Items of a line share their tops. The height
// follows the width (height-for-width).
class FlowLayout : public QLayout {
  Q_OBJECT
 public:
  explicit FlowLayout(qreal spacing, QWidget* parent = nullptr);
  ~FlowLayout() override;

  // The size of a flow of items of these sizes: at most `width` wide (400 when none is
  // given), the spacing after each line's last item counted in its width.
  static QSizeF measure(const QList<QSizeF>& sizes, std::optional<qreal> width, qreal spacing);
  // The frames of the items inside `bounds`.
  static QList<QRectF> place(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing);

  qreal flowSpacing() const { return m_spacing; }

  void addItem(QLayoutItem* item) override;
  // Places the widget before the item at `index` (at the end when out of range).
  void insertWidget(int index, QWidget* widget);
  int count() const override { return int(m_items.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

 private:
  QList<QSizeF> itemSizes() const;

  qreal m_spacing;
  QList<QLayoutItem*> m_items;
};
