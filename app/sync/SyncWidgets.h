#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>

// Small pieces the sync page and its conflict cards are built from. Colours are taken as
// functions of the current look, so a rebuild after a look change restyles them.
namespace SyncWidgets {

// The system's monospaced font at a size and weight.
QFont mono(double size, int weight = QFont::Normal);
// The platform's standard green of the current look.
QColor green(double alpha);

// A plain-text label in a font and colour.
QLabel* label(const QString& text, const QFont& font, const QColor& color,
              QWidget* parent = nullptr);

}  // namespace SyncWidgets

// A button that shows its label alone, without frame or fill; reachable by Tab, pressed by
// Space, and underlined while it has the keyboard focus.
class PlainButton : public QAbstractButton {
  Q_OBJECT
 public:
  PlainButton(const QString& text, const QFont& font, const QColor& color,
              QWidget* parent = nullptr);
  void setColor(const QColor& color);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_color;
};

// The accent-filled button "Code erzeugen": white semibold label on a rounded accent shape.
class AccentButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit AccentButton(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A line of ink at 8 %: a vertical rule 1 wide, or a horizontal divider 1 high.
class SyncRule : public QWidget {
  Q_OBJECT
 public:
  explicit SyncRule(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The status line's 7 × 7 dot: green while listening, faint ink otherwise.
class StatusDot : public QWidget {
  Q_OBJECT
 public:
  explicit StatusDot(QWidget* parent = nullptr);
  void setActive(bool active);
  bool active() const { return m_active; }
  QColor color() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_active = false;
};
