#pragma once

#include <QDate>
#include <QObject>

#include "core/text/Clock.h"

class QTimer;

// Tells when the calendar day changed: a check once a minute against the given clock (a
// monotonic timer alone would miss a suspended night) and whenever the application becomes
// active again.
class DayWatch : public QObject {
  Q_OBJECT
 public:
  explicit DayWatch(Clock now, QObject* parent = nullptr, int intervalMs = 60'000);

  QDate day() const { return m_day; }
  // Compares the clock's day with the last one seen; emits on a change.
  void check();

 signals:
  void dayChanged();

 private:
  Clock m_now;
  QDate m_day;
  QTimer* m_timer = nullptr;
};
