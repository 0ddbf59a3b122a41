#pragma once

#include <QEasingCurve>
#include <QPointer>

class QVariantAnimation;
class QWidget;

// The sidebar's one motion: folding, pinning and reordering ease out over 150 ms. Motion is
// visual only; whatever it shows has already changed in the model when it starts.
namespace SidebarMotion {
constexpr int durationMs = 150;
inline QEasingCurve curve() { return QEasingCurve(QEasingCurve::OutCubic); }
}  // namespace SidebarMotion

// A value that glides to a new target with the sidebar's motion and repaints its widget at
// every step (a chevron's angle). Set without animation, it jumps.
class GlidingValue {
 public:
  GlidingValue(QWidget* owner, double value);
  ~GlidingValue();
  GlidingValue(const GlidingValue&) = delete;
  GlidingValue& operator=(const GlidingValue&) = delete;

  void set(double target, bool animate);
  double value() const { return m_value; }
  double target() const { return m_target; }

 private:
  QWidget* m_owner;
  double m_value;
  double m_target;
  QPointer<QVariantAnimation> m_animation;
};
