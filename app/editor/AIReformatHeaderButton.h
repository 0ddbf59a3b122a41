#pragma once

#include <QAbstractButton>

// The round sparkle button of a page header that hands the selection of the focused editor
// to the AI reformat. It takes no focus and knows nothing of its page: a click acts on the
// editor that has the keyboard focus (nothing happens when none has), which keeps it.
// Pages put it into their header with `new AIReformatHeaderButton(header)`.
class AIReformatHeaderButton : public QAbstractButton {
 public:
  static constexpr int side = 28;
  explicit AIReformatHeaderButton(QWidget* parent = nullptr);
  bool isHovering() const { return m_hovering; }
  QSize sizeHint() const override { return {side, side}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  // What a click does; public for keyboard-free callers such as menus.
  static void reformatFocusedEditor();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool m_hovering = false;
};
