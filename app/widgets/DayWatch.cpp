/*
 * Remembers the last seen calendar day and compares it with the clock on each timer tick and each
 * activation, so one change of day emits one signal.
 */
#include "app/widgets/DayWatch.h"

#include <QGuiApplication>
#include <QTimer>

DayWatch::DayWatch(Clock now, QObject* parent, int intervalMs)
    : QObject(parent), m_now(now ? std::move(now) : systemClock()) {
  m_day = m_now().date();
  m_timer = new QTimer(this);
  m_timer->setInterval(intervalMs);
  connect(m_timer, &QTimer::timeout, this, &DayWatch::check);
  m_timer->start();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (s == Qt::ApplicationActive) check();
    });
}

void DayWatch::check() {
  const QDate today = m_now().date();
  if (today == m_day) return;
  // Stored before the signal, so a slot that reads day() gets the new date.
  m_day = today;
  emit dayChanged();
}
