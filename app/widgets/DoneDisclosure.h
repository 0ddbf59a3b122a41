#pragma once

#include <QAbstractButton>
#include <QList>
#include <QWidget>
#include <functional>

#include "core/board/BoardItem.h"

class QVBoxLayout;

// The collapsible list of completed tasks under the heading "Erledigt (n)", closed at first.
// New items replace the rows but keep the list open or closed as the user left it.
class DoneDisclosure : public QWidget {
  Q_OBJECT
 public:
  using Toggle = std::function<void(const BoardItem&)>;
  DoneDisclosure(const QList<BoardItem>& items, Toggle onToggle, QWidget* parent = nullptr);

  void setItems(const QList<BoardItem>& items);
  const QList<BoardItem>& items() const { return m_items; }
  bool expanded() const { return m_expanded; }
  void setExpanded(bool expanded);
  QAbstractButton* header() const { return m_header; }
  QString headerText() const;

 private:
  void rebuild();

  QList<BoardItem> m_items;
  Toggle m_onToggle;
  bool m_expanded = false;
  QAbstractButton* m_header = nullptr;
  QWidget* m_rows = nullptr;
  QVBoxLayout* m_rowsLayout = nullptr;
};
