#include "app/look/Transition.h"

#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <algorithm>

#include "app/look/Motion.h"

TransitionEffect::TransitionEffect(Shape shape, QObject* parent)
    : QGraphicsEffect(parent), m_shape(shape) {}

void TransitionEffect::setProgress(double progress) {
  m_progress = std::clamp(progress, 0.0, 1.0);
  update();
}

void TransitionEffect::draw(QPainter* painter) {
  QPoint offset;
  const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
  if (pixmap.isNull()) return;
  const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
  painter->save();
  painter->setOpacity(painter->opacity() * m_progress);
  switch (m_shape) {
    case Shape::fade:
      break;
    case Shape::scaleFromTopRight: {
      const double scale = 0.96 + 0.04 * m_progress;
      painter->translate(bounds.topRight());
      painter->scale(scale, scale);
      painter->translate(-bounds.topRight());
      painter->setRenderHint(QPainter::SmoothPixmapTransform);
      break;
    }
    case Shape::slideFromTop:
      painter->translate(0, -(1 - m_progress) * bounds.bottom());
      break;
  }
  painter->drawPixmap(offset, pixmap);
  painter->restore();
}

namespace Transition {
namespace {

// The animation talks to its effect only: a new transition on the same widget replaces the
// effect, and the old animation then runs out without touching anything.
void drive(QWidget* widget, TransitionEffect::Shape shape, int ms, double from, double to,
           std::function<void()> end) {
  auto* effect = new TransitionEffect(shape, widget);
  effect->setProgress(from);
  widget->setGraphicsEffect(effect);  // deletes a transition still running
  auto* animation = new QVariantAnimation(widget);
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setDuration(ms);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                   [effect](const QVariant& v) { effect->setProgress(v.toDouble()); });
  QPointer<QWidget> target = widget;
  // The end may delete the widget, and the animation with it: it runs after the animation's
  // own signal, and not at all once a newer transition has replaced this effect.
  QObject::connect(animation, &QVariantAnimation::finished, effect, [target, effect, end] {
    QTimer::singleShot(0, effect, [target, effect, end] {
      if (target && target->graphicsEffect() == effect) target->setGraphicsEffect(nullptr);
      if (end) end();
    });
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

void enter(QWidget* widget, TransitionEffect::Shape shape, int ms) {
  if (!widget) return;
  widget->show();
  if (Motion::reduced() || ms <= 0 || !widget->isVisible()) {
    if (running(widget)) widget->setGraphicsEffect(nullptr);
    return;
  }
  const TransitionEffect* now = running(widget);
  drive(widget, shape, ms, now ? now->progress() : 0.0, 1.0, {});
}

void leave(QWidget* widget, TransitionEffect::Shape shape, int ms, std::function<void()> gone) {
  if (!widget) return;
  if (Motion::reduced() || ms <= 0 || !widget->isVisible()) {
    if (running(widget)) widget->setGraphicsEffect(nullptr);
    if (gone) gone();
    return;
  }
  const TransitionEffect* now = running(widget);
  drive(widget, shape, ms, now ? now->progress() : 1.0, 0.0, std::move(gone));
}

TransitionEffect* running(const QWidget* widget) {
  return widget ? qobject_cast<TransitionEffect*>(widget->graphicsEffect()) : nullptr;
}

}  // namespace Transition
