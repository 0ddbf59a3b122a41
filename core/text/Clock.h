#pragma once

#include <QDateTime>
#include <functional>

// Injectable "now": production code takes a Clock and defaults to the system clock, so
// tests can run on fixed days.
using Clock = std::function<QDateTime()>;

inline QDateTime systemNow() { return QDateTime::currentDateTime(); }
inline Clock systemClock() { return &systemNow; }
