#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/board/Pile.h"
#include "core/board/Dashboard.h"

class AddField;
class DoneDisclosure;
class QLabel;
class QVBoxLayout;
class TaskRow;

// What a todo-pile card shows: the open tasks (on a card that grows with its content only up
// to the card's "rows" option, then a button "N weitere" that reveals the rest for as long as
// the view lives), the field "Neu …" that adds a task, and the closed list of completed tasks.
// A new pile updates the view in place: the field keeps its focus and text, the revealed
// state and the completed list's disclosure stay, rows of unchanged tasks are kept.
class PileContent : public QWidget {
  Q_OBJECT
 public:
  using Toggle = std::function<void(const BoardItem&)>;
  // True when the task was written.
  using Add = std::function<bool(const QString&)>;

  PileContent(const Pile& pile, const WidgetInstance& widget, bool fixedHeight, Toggle onToggle,
              Add onAdd, QWidget* parent = nullptr);

  void setPile(const Pile& pile, const WidgetInstance& widget, bool fixedHeight);

  // The "rows" option: absent means 5; "all", and anything that is no decimal number within
  // 64 bits, means no limit.
  static std::optional<qint64> limit(const WidgetInstance& widget);
  // The open tasks that get a row.
  QList<BoardItem> visible() const;
  bool showAll() const { return m_showAll; }

  // Parts, for tests.
  QList<TaskRow*> rows() const { return m_rows; }
  QLabel* placeholder() const { return m_placeholder; }
  QAbstractButton* moreButton() const { return m_more; }
  AddField* addField() const { return m_add; }
  DoneDisclosure* doneList() const { return m_done; }

 private:
  void rebuild();
  void restyle();

  Pile m_pile;
  WidgetInstance m_widget;
  bool m_fixed = false;
  Toggle m_onToggle;
  Add m_onAdd;
  bool m_showAll = false;

  QVBoxLayout* m_layout = nullptr;
  QLabel* m_placeholder = nullptr;
  QWidget* m_rowBox = nullptr;
  QVBoxLayout* m_rowLayout = nullptr;
  QList<TaskRow*> m_rows;
  QAbstractButton* m_more = nullptr;
  QWidget* m_addBox = nullptr;
  AddField* m_add = nullptr;
  QWidget* m_doneBox = nullptr;
  DoneDisclosure* m_done = nullptr;
};

// A borderless text button in a given ink and size with padding around its text.
class PlainTextButton : public QAbstractButton {
  Q_OBJECT
 public:
  PlainTextButton(const QString& text, qreal pointSize, double inkAlpha, QMargins padding,
                  QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  qreal m_size;
  double m_alpha;
  QMargins m_padding;
};
