#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <optional>

// The round icon button of page headers: a symbol of 12 points, medium, in the look's ink at
// 55 % (or a colour the host gives, as the terminal drawer does), centred in 28 × 28 points,
// clickable within the inscribed circle. Takes no keyboard focus, shows its help as tooltip,
// and has no hover highlight of its own.
class HeaderIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr int side = 28;

  HeaderIconButton(const QString& symbol, const QString& help, QWidget* parent = nullptr);

  QString symbol() const { return m_symbol; }
  void setSymbol(const QString& symbol);
  QString help() const { return accessibleName(); }
  void setHelp(const QString& help);
  // The symbol's colour; none follows the look's ink at 55 %.
  void setColor(const std::optional<QColor>& color);
  QColor shownColor() const;

  QSize sizeHint() const override { return {side, side}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  QString m_symbol;
  std::optional<QColor> m_color;
};
