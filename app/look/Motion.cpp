/*
 * Drives a step callback with a Qt animation; a new run stops the one before it, and reduced
 * motion or a duration of zero jumps to the end.
 */
#include "app/look/Motion.h"

#include "platform/ReduceMotion.h"

namespace Motion {

bool reduced() { return ReduceMotion::shared().isOn(); }

void run(QObject* owner, QPointer<QVariantAnimation>& running, int ms,
         const std::function<void(double)>& step) {
  // A finished animation deletes itself and so clears the QPointer; only one still alive is
  // stopped here.
  if (running) {
    running->stop();
    running->deleteLater();
  }
  if (reduced() || ms <= 0) {
    step(1);
    return;
  }
  auto* animation = new QVariantAnimation(owner);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setDuration(ms);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                   [step](const QVariant& value) { step(value.toDouble()); });
  QObject::connect(animation, &QVariantAnimation::finished, owner, [step] { step(1); });
  running = animation;
  step(0);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace Motion
