#pragma once

#include <QAbstractTextDocumentLayout>
#include <functional>
#include <optional>
#include <vector>

class QTextBlock;
class QFontMetricsF;
class QTimer;

// The editor's document layout: lays out each block with its own QTextLayout, taking
// indents, line heights and paragraph spacing from the block's EditorBlockData, and keeps
// the blocks' heights in order so that a position or a point is found by binary search.
// A change relayouts only the blocks it touched; the tops below are summed again lazily.
// A change of many blocks at once (a whole text, a new width, a new look) only marks them:
// a marked block keeps its last height (or an estimate) until it is laid out, which happens
// when it is drawn or measured, and for the rest in short slices while the program is idle.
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
  // Between begin and end, changed blocks are only marked; the end lays out a few marked
  // blocks at once and leaves many to drawing and idle time.
  void beginDeferral() { ++m_deferDepth; }
  void endDeferral();
  // Whether every block is laid out (tests and the benchmark).
  bool isComplete() const { return m_dirtyCount == 0; }
  // Lays out every marked block now.
  void completeLayout();
  // The block at the top of the view: idle layout that changes heights above it moves the
  // view by the same amount (shiftedAbove), so what is shown stays in place.
  std::function<int()> anchorBlock;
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
  // Lays out the marked blocks; without `hiddenLinesToo`, a block whose height is known
  // without a layout only takes that height and waits for drawing or idle time.
  void layOutMarked(bool hiddenLinesToo);
  std::optional<double> knownHeight(const QTextBlock& block) const;
  // Sums the tops up to block upTo (all when negative).
  void ensureTops(int upTo = -1) const;
  void setTotal(double total);
  // Marks blocks [first, last] for layout; a block without a height gets an estimate.
  void markDirty(int first, int last);
  // Lays out block n when it is marked; whether its height changed.
  bool ensureLaidOut(int n) const;
  double estimate(const QTextBlock& block, const QFontMetricsF& metrics) const;
  void scheduleIdle();
  void idleSlice();

  double m_insetX = 8;
  double m_insetY = 10;
  double m_width = 0;
  std::vector<double> m_heights;
  mutable std::vector<double> m_tops;
  mutable int m_topsValidBelow = 0;  // tops [0, m_topsValidBelow) are current
  double m_total = 0;
  bool m_suspended = false;
  // Blocks waiting for layout, and where the idle slices go on looking for them.
  mutable std::vector<char> m_dirty;
  mutable int m_dirtyCount = 0;
  int m_dirtyLow = 0;  // no marked block lies above it
  int m_idleFrom = 0;
  int m_deferDepth = 0;
  QTimer* m_idle = nullptr;

 signals:
  // Idle layout changed the heights of blocks above the anchor block by this much.
  void shiftedAbove(double delta);
};
