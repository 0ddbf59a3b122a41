#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

// The small dark bar over a selection with bold, italic and highlight, a divider, and
// done, important and heading. It takes no focus, so the editor keeps the keyboard while
// a single click acts; the editor places it and carries out the commands.
class FormatPill : public QWidget {
 public:
  enum class Command { bold, italic, highlight, done, important, heading };

  // One button: its label centred in 30 × 28 on a rounded square, white at 14 % while the
  // pointer is over it, else its tint (or nothing).
  class PillButton : public QAbstractButton {
   public:
    PillButton(const QString& label, const QFont& font, const QColor& color, const QString& help,
               std::optional<QColor> tint, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {30, 28}; }
    bool isHovering() const { return m_hovering; }

   protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

   private:
    QFont m_font;
    QColor m_color;
    std::optional<QColor> m_tint;
    bool m_hovering = false;
  };

  explicit FormatPill(QWidget* parent = nullptr);
  std::function<void(Command)> onCommand;
  // The buttons in their order: bold, italic, highlight, done, important, heading.
  const QList<PillButton*>& buttons() const { return m_buttons; }
  PillButton* button(Command command) const { return m_buttons.at(static_cast<int>(command)); }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<PillButton*> m_buttons;
};
