#pragma once

#include <QGraphicsEffect>
#include <QPointer>
#include <functional>

class QVariantAnimation;
class QWidget;

// How a panel comes and goes: it fades, and either grows from 96 % about its top-right
// corner or slides down from above its own top. The effect only paints the widget
// differently; its geometry and its place in the layout stay as they are, so nothing
// around it moves while it comes or goes.
class TransitionEffect : public QGraphicsEffect {
  Q_OBJECT
 public:
  enum class Shape { fade, scaleFromTopRight, slideFromTop };
  explicit TransitionEffect(Shape shape, QObject* parent = nullptr);
  Shape shape() const { return m_shape; }
  // 0 is gone, 1 is whole.
  double progress() const { return m_progress; }
  void setProgress(double progress);

 protected:
  void draw(QPainter* painter) override;

 private:
  Shape m_shape;
  double m_progress = 1;
};

// Panels that come and go with a transition, eased out, and at once when the desktop asks
// for less motion. While a transition runs the widget carries its `TransitionEffect`; at the
// end the effect is taken off again.
namespace Transition {

constexpr int sidePanelMs = 150;
constexpr int captureCardMs = 180;
constexpr int pageMs = 150;

// Shows `widget` and lets it come in.
void enter(QWidget* widget, TransitionEffect::Shape shape, int ms);
// Lets `widget` go out, then calls `gone` (at once with less motion). A later `enter` on the
// same widget cancels the exit and `gone` is not called.
void leave(QWidget* widget, TransitionEffect::Shape shape, int ms, std::function<void()> gone);
// The transition running on `widget`, or null.
TransitionEffect* running(const QWidget* widget);

}  // namespace Transition
