#pragma once

#include <QList>
#include <optional>

#include "app/widgets/WidgetView.h"
#include "core/board/DueItems.h"

class DayWatch;
class QVBoxLayout;

// The notes with a due date in their frontmatter, most overdue first, each with a German
// label ("heute", "morgen", "seit gestern", …); overdue ones always, the rest within the
// option "range" (default 14 days, "all" or a non-number: no limit). The list is computed
// again when the index, the range or the calendar day changes — the day is part of the key,
// so "morgen" becomes "heute" after midnight without waiting for an index rebuild.
class DueWidget : public WidgetView {
  Q_OBJECT
 public:
  DueWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent = nullptr);

  void reload() override;

  // The window in days; none for no limit.
  std::optional<qint64> range() const;
  // index version | window | day
  QString computeKey() const;
  void compute();
  const QList<DueItem>& items() const { return m_items; }
  static QString label(const DueItem& item, const QDate& today);
  DayWatch* dayWatch() const { return m_day; }
  void open(const DueItem& item);

 private:
  void redraw();

  QVBoxLayout* m_column = nullptr;
  DayWatch* m_day = nullptr;
  QList<DueItem> m_items;
  QString m_key;
};
