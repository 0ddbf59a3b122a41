/*
 * Runs one glide at a time: a new target replaces the running animation and starts from the value
 * it had reached.
 */
#include "app/sidebar/SidebarMotion.h"

#include <QVariantAnimation>
#include <QWidget>

GlidingValue::GlidingValue(QWidget* owner, double value)
    : m_owner(owner), m_value(value), m_target(value) {}

// The animation belongs to the widget and its slots capture this object, so it must go first.
GlidingValue::~GlidingValue() { delete m_animation; }

void GlidingValue::set(double target, bool animate) {
  // A running glide to the same target goes on, unless the caller now asks for a jump.
  if (target == m_target && (!m_animation || animate)) return;
  m_target = target;
  delete m_animation;
  if (!animate || !m_owner->isVisible()) {
    m_value = target;
    m_owner->update();
    return;
  }
  // A turn begun during another one starts from where that one stands.
  auto* animation = new QVariantAnimation(m_owner);
  animation->setDuration(SidebarMotion::durationMs);
  animation->setEasingCurve(SidebarMotion::curve());
  animation->setStartValue(m_value);
  animation->setEndValue(target);
  QObject::connect(animation, &QVariantAnimation::valueChanged, m_owner, [this](const QVariant& v) {
    m_value = v.toDouble();
    m_owner->update();
  });
  QObject::connect(animation, &QVariantAnimation::finished, m_owner, [this, animation] {
    m_value = m_target;
    m_owner->update();
    animation->deleteLater();
  });
  m_animation = animation;
  animation->start();
}
