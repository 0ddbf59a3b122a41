#pragma once

#include <QAbstractButton>

// The on/off switch of settings panels: a capsule in the accent colour with the knob on the
// right when on, a faint ink capsule with the knob on the left when off. Checkable; space
// toggles it when it has the keyboard focus. `scale` sizes it for hosts drawn smaller.
class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr, double scale = 1);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double m_scale;
};
