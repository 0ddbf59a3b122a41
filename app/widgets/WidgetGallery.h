#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <functional>

#include "core/board/WidgetKind.h"

#include <QMenu>

// The rows of the add gallery: a kind's symbol on an accent tile, its title and summary,
// and a trailing symbol ("plus.circle.fill" for a row that adds at once,
// "chevron.down.circle.fill" for one that opens a menu).
class GalleryLabel : public QAbstractButton {
  Q_OBJECT
 public:
  GalleryLabel(WidgetKind kind, const QString& trailing, QWidget* parent = nullptr);
  WidgetKind kind() const { return m_kind; }
  QString trailing() const { return m_trailing; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  virtual bool showsHover() const { return false; }
  bool m_hover = false;

 private:
  QRectF summaryRect(qreal width) const;
  WidgetKind m_kind;
  QString m_trailing;
};

// A row that adds its kind when clicked; a faint fill while the pointer is over it.
class GalleryRow : public GalleryLabel {
  Q_OBJECT
 public:
  GalleryRow(WidgetKind kind, std::function<void()> action, QWidget* parent = nullptr);
  bool hovering() const { return m_hover; }

 protected:
  bool showsHover() const override { return true; }
};

// A row that opens a menu of sources; the menu says `empty` when there are none.
class GalleryMenuRow : public GalleryLabel {
  Q_OBJECT
 public:
  GalleryMenuRow(WidgetKind kind, const QString& empty, std::function<void(QMenu&)> items,
                 std::function<bool()> hasItems, QWidget* parent = nullptr);
  // Builds the menu afresh and shows it below the row.
  QMenu* openMenu();
  QMenu* menu() const { return m_menu; }

 private:
  QString m_empty;
  std::function<void(QMenu&)> m_items;
  std::function<bool()> m_hasItems;
  QPointer<QMenu> m_menu;
};
