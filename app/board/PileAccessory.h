#pragma once

#include <QDateTime>
#include <QWidget>
#include <optional>

#include "app/board/Pile.h"
#include "core/text/Clock.h"

class CountBadge;

// The due pill of a project pile: "fällig" and the short date, in the accent colour once the
// day has passed, in faint ink before. Text and colour are taken from the clock each time
// the pill is drawn, so it turns overdue at midnight without a reload.
class DuePill : public QWidget {
  Q_OBJECT
 public:
  explicit DuePill(Clock now, QWidget* parent = nullptr);
  void setDue(const QDateTime& due);
  QString text() const;
  bool overdue() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QDateTime now() const;
  QFont pillFont() const;

  Clock m_now;
  QDateTime m_due;
  QString m_shownText;  // the text of the last layout, to notice a new day's width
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
