#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <optional>

#include "app/sidebar/SidebarModel.h"
#include "app/sidebar/SidebarMotion.h"

class QMimeData;

// The sidebar's one row for every navigable entry, drawn by itself from a model entry: indent,
// chevron, icon or project badge, title, attention dot, terminal glyph and count in full
// mode; the icon with its dot and terminal badge in icon mode. It never takes focus (the
// sidebar's keyboard mode draws a ring on it instead). A pinned row is a drag source
// carrying its pin string and takes the pin strings of other rows as drops.
class SidebarNavRow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int rowHeight = 38;
  static constexpr int indentStep = 14;

  explicit SidebarNavRow(QWidget* parent = nullptr);

  const SidebarModel::Entry& entry() const { return m_entry; }
  // Repaints only when something shown changed; with `animate` the chevron turns.
  void setEntry(const SidebarModel::Entry& entry, bool animate = false);
  // A terminal's attention changed: only the dot and glyph repaint.
  void setAttention(TerminalAttention::Level level);
  void setKeyboardFocus(bool focused);
  bool keyboardFocus() const { return m_keyboardFocus; }
  bool hovering() const { return m_hover; }
  bool targeted() const { return m_targeted; }
  // Inside its own drag: the sidebar must not delete it now.
  bool dragging() const { return m_dragging; }

  // Where the chevron takes clicks (empty without a chevron), and the terminal glyph.
  QRect chevronRect() const;
  QRect terminalGlyphRect() const;
  // The chevron's turn in degrees: 90 expanded, 0 collapsed, between while it turns.
  double chevronAngle() const { return m_chevronAngle.value(); }
  // The tooltip of the terminal glyph for an attention level.
  static QString terminalTooltip(TerminalAttention::Level level);

  QSize sizeHint() const override { return {120, rowHeight}; }

 signals:
  void activated();
  void chevronClicked();
  void menuRequested(const QPoint& globalPos);
  // Another pin string was dropped on this pinned row.
  void pinDropped(const QString& dragged, const QString& target);
  // A drag of this row's pin string begins (before the platform runs it) and ends.
  void dragStarted(const QString& text);
  void dragFinished();

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct Layout {
    QRectF chevron, icon, title, dot, glyph, badge;
  };
  Layout layout() const;
  bool acceptsDrag(const QMimeData* mime) const;
  void startDrag();

  SidebarModel::Entry m_entry;
  bool m_hover = false;
  bool m_pressed = false;
  bool m_pressOnChevron = false;
  bool m_dragging = false;
  bool m_targeted = false;
  bool m_keyboardFocus = false;
  std::optional<QPoint> m_pressPos;
  GlidingValue m_chevronAngle{this, 0};
};
