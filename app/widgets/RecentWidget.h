#pragma once

#include "app/widgets/WidgetView.h"
#include "core/index/NoteIndex.h"

class QVBoxLayout;

// The most recently opened notes that the index still knows, as many as the option
// "count" says (default 8; a non-number counts as 8, a count below 1 shows none). A click
// opens the note.
class RecentWidget : public WidgetView {
  Q_OBJECT
 public:
  RecentWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent = nullptr);

  void reload() override;
  qint64 count() const;
  QList<IndexedNote> notes() const;

 private:
  QVBoxLayout* m_column = nullptr;
};
