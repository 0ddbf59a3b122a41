#pragma once

#include <QAbstractTextDocumentLayout>
#include <vector>

class QTextBlock;

// The editor's document layout: lays out each block with its own QTextLayout, taking
// indents, line heights and paragraph spacing from the block's EditorBlockData, and keeps
// the blocks' heights in order so that a position or a point is found by binary search.
// A change relayouts only the blocks it touched; the tops below are summed again lazily.
class EditorDocumentLayout : public QAbstractTextDocumentLayout {
  Q_OBJECT
 public:
  explicit EditorDocumentLayout(QTextDocument* document);

  // The text column's insets: `horizontal` on the left and on the right, `vertical` above
  // and below the text.
  void setInsets(double horizontal, double vertical);
  double horizontalInset() const { return m_insetX; }
  double verticalInset() const { return m_insetY; }

  // While suspended (loading a whole text) changes are not laid out; resuming lays out all.
  void setSuspended(bool suspended);

  // Lays the block out again (after its geometry changed without a text change).
  void relayoutBlock(const QTextBlock& block);
  // Every block again (a look change).
  void relayoutAll();
  // The top of the block in document coordinates.
  double blockTop(int blockNumber) const;
  // The block at a document y; the last one below the text.
  int blockAt(double y) const;

  // QAbstractTextDocumentLayout
  void draw(QPainter* painter, const PaintContext& context) override;
  int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
  int pageCount() const override { return 1; }
  QSizeF documentSize() const override;
  QRectF frameBoundingRect(QTextFrame* frame) const override;
  QRectF blockBoundingRect(const QTextBlock& block) const override;

 protected:
  void documentChanged(int from, int charsRemoved, int charsAdded) override;

 private:
  double textWidth() const;
  double layoutBlock(const QTextBlock& block);
  void ensureTops() const;
  void setTotal(double total);

  double m_insetX = 8;
  double m_insetY = 10;
  double m_width = 0;
  std::vector<double> m_heights;
  mutable std::vector<double> m_tops;
  mutable int m_topsValidBelow = 0;  // tops [0, m_topsValidBelow) are current
  double m_total = 0;
  bool m_suspended = false;
};
