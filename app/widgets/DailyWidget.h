#pragma once

#include <QList>
#include <optional>

#include "app/widgets/WidgetView.h"
#include "core/board/BoardItem.h"

class AddField;
class DayWatch;
class DoneDisclosure;
class QLabel;
class QVBoxLayout;
class WidgetEmpty;

// Today's daily note as a todo list: a tick box per open entry (important ones first), the
// field "Für heute …" that appends lines to the note, and the completed entries in a closed
// list unless the option "onlyOpen" is on. It reads the note on every change of the files,
// of the vault, of an open editor's text and of the day, and writes only through the
// application state. A failed capture leaves its message under the field.
class DailyWidget : public WidgetView {
  Q_OBJECT
 public:
  DailyWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent = nullptr);

  void reload() override;

  // Today's note file.
  QString noteURL() const;
  const QList<BoardItem>& openItems() const { return m_open; }
  const QList<BoardItem>& completedItems() const { return m_completed; }
  std::optional<QString> error() const { return m_error; }
  QString emptyText() const;  // empty when the hint is hidden
  AddField* addField() const { return m_add; }
  DoneDisclosure* doneList() const { return m_done; }
  DayWatch* dayWatch() const { return m_day; }

  void tick(const BoardItem& item);
  bool capture(const QString& text);

 private:
  WidgetEmpty* m_empty = nullptr;
  QWidget* m_rows = nullptr;
  QVBoxLayout* m_rowsLayout = nullptr;
  AddField* m_add = nullptr;
  QLabel* m_errorLabel = nullptr;
  DoneDisclosure* m_done = nullptr;
  DayWatch* m_day = nullptr;
  QList<BoardItem> m_open;
  QList<BoardItem> m_completed;
  std::optional<QString> m_error;
  bool m_reloadQueued = false;
};
