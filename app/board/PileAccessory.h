#pragma once

#include <QDateTime>
#include <QWidget>
#include <optional>

#include "app/board/Pile.h"
#include "core/text/Clock.h"

class CountBadge;

// The due pill of a project pile: "fällig" and the short date, in the accent colour once the
// day has passed, in faint ink before.
class DuePill : public QWidget {
  Q_OBJECT
 public:
  explicit DuePill(QWidget* parent = nullptr);
  void setDue(const QDateTime& due, const QDateTime& now);
  QString text() const { return m_text; }
  bool overdue() const { return m_overdue; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont pillFont() const;

  QString m_text;
  bool m_overdue = false;
};

// What a pile card's header shows after its title: the count of open tasks (none at 0) and,
// when the pile's note has a due date, its pill. The clock says which day it is.
class PileAccessory : public QWidget {
  Q_OBJECT
 public:
  explicit PileAccessory(Clock now, QWidget* parent = nullptr);
  // None hides both parts.
  void setPile(const std::optional<Pile>& pile);

  CountBadge* badge() const { return m_badge; }
  DuePill* pill() const { return m_pill; }

 private:
  Clock m_now;
  CountBadge* m_badge = nullptr;
  DuePill* m_pill = nullptr;
};
