#pragma once

#include <QWidget>
#include <functional>

#include "core/board/BoardItem.h"

class QLabel;
class TodoCheckbox;

// One task of the start board: a round tick box, the role glyph of questions and important
// tasks, the display text (struck through and faded when completed) and a one-line summary
// of its sub-lines. The whole row is a drag source that offers the task as a drag payload;
// it has no click action of its own besides the box.
class TaskRow : public QWidget {
  Q_OBJECT
 public:
  using Toggle = std::function<void(const BoardItem&)>;
  TaskRow(const BoardItem& item, Toggle onToggle, QWidget* parent = nullptr);

  const BoardItem& item() const { return m_item; }
  TodoCheckbox* checkbox() const { return m_box; }
  QString shownText() const;
  // The first two sub-lines joined with " · ", then " · +" and the rest's count.
  static QString subLineSummary(const QStringList& subLines);
  bool hovering() const { return m_hover; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void restyle();

  BoardItem m_item;
  Toggle m_onToggle;
  TodoCheckbox* m_box = nullptr;
  QLabel* m_glyph = nullptr;
  QLabel* m_text = nullptr;
  QLabel* m_sub = nullptr;
  bool m_hover = false;
  QPoint m_pressPos;
  bool m_pressed = false;
};
