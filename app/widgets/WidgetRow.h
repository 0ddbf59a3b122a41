#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QString>
#include <functional>
#include <optional>

#include "app/look/Controls.h"

// The clickable line every list widget shares: a symbol, a title in one line and an
// optional detail at the trailing end, on a faint rounded fill while the pointer is over
// it. The colours follow the current look unless a caller fixes them.
class WidgetRow : public HoverRowButton {
  Q_OBJECT
 public:
  WidgetRow(const QString& symbol, const QString& title, const QString& detail = {},
            std::optional<QColor> detailColor = std::nullopt,
            std::optional<QColor> symbolColor = std::nullopt, QWidget* parent = nullptr);

  QString symbol() const { return m_symbol; }
  QString title() const { return m_title; }
  QString detail() const { return m_detail; }
  QColor detailColor() const;  // ink at 30 % unless given
  QColor symbolColor() const;  // ink at 45 % unless given
  // Shown as tooltip, escaped.
  void setHelp(const QString& help);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_symbol;
  QString m_title;
  QString m_detail;
  std::optional<QColor> m_detailColor;
  std::optional<QColor> m_symbolColor;
};

// The hint of a widget that has nothing to show, lined up with the rows.
class WidgetEmpty : public QLabel {
  Q_OBJECT
 public:
  explicit WidgetEmpty(const QString& text, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void restyle();
};

namespace WidgetRows {
// Removes and deletes later every widget and nested layout of a layout.
void clear(class QLayout* layout);
// A colour with another alpha.
QColor alpha(QColor color, qreal a);
}  // namespace WidgetRows
