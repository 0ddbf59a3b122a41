#pragma once

#include <QEasingCurve>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>

// The page's small motions: a flag flipped by a click shows its change over 150 ms, easing
// out. Motion is visual only (the state has changed when it starts), and the desktop's wish
// for less motion makes every change appear at once.
namespace Motion {

constexpr int toggleMs = 150;

// Whether the desktop asks for less motion.
bool reduced();

// Calls `step` with the eased progress from 0 to 1 over `ms`, then once more with 1; with
// reduced motion only that last call. The animation belongs to `owner` and replaces the
// one passed in `running` (which it then points to).
void run(QObject* owner, QPointer<QVariantAnimation>& running, int ms,
         const std::function<void(double)>& step);

}  // namespace Motion
