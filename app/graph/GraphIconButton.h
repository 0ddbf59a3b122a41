#pragma once

#include <QAbstractButton>
#include <QString>

// The small round icon button of the graph views, the local graph card and the outline
// panel. The normal form sits on the panel colour with a faint border; the small form has
// neither until hovered. It never takes the keyboard focus: it is a pointer shortcut beside
// commands that have their own keys.
class GraphIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  GraphIconButton(const QString& symbol, const QString& help, bool small,
                  QWidget* parent = nullptr);

  QString symbol() const { return m_symbol; }
  bool isSmall() const { return m_small; }
  bool hovering() const { return m_hovering; }
  // Diameter of the circle: 30 for the normal form, 24 for the small one.
  int diameter() const { return m_small ? 24 : 30; }

  QSize sizeHint() const override { return {diameter(), diameter()}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString m_symbol;
  bool m_small;
  bool m_hovering = false;
};
