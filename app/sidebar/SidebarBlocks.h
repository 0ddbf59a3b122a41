#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "app/settings/BoardPage.h"
#include "app/sidebar/SidebarMotion.h"

class QPainter;

// The small tiles the sidebar is put together from: dock buttons, the search field that
// opens the palette, the two board-page chips and the collapsible group headers. None takes
// keyboard focus or writes anything; every effect goes through `clicked` or a callback.

// Draws a tile: accent at 12 % when active, faint ink while hovered, else `resting`.
namespace SidebarTile {
void paint(QPainter& painter, const QRectF& rect, bool active, bool hover, const QColor& resting);
}

// An icon tile: the symbol at 14 points, accent when active, else ink at 55 %; it labels the
// dock's buttons, its new-item menu and the settings button.
class DockIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  DockIconButton(const QString& symbol, double height, QWidget* parent = nullptr);
  void setSymbol(const QString& symbol);
  void setActive(bool active);
  void setTileHeight(double height);
  bool active() const { return m_active; }
  const QString& symbol() const { return m_symbol; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_symbol;
  bool m_active = false;
  double m_height;
};

// The search-field look-alike: "Suchen …" with "Strg+K" in full mode, the magnifier tile in
// icon mode; a click opens the palette's switcher.
class SidebarSearchField : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SidebarSearchField(QWidget* parent = nullptr);
  void setIconMode(bool iconMode);
  void setActive(bool active);
  bool iconMode() const { return m_iconMode; }
  bool active() const { return m_active; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_iconMode = false;
  bool m_active = false;
};

// One board page as a chip: its symbol and display name.
class PageChip : public QAbstractButton {
  Q_OBJECT
 public:
  PageChip(BoardPage page, QWidget* parent = nullptr);
  BoardPage page() const { return m_page; }
  // The page's display name from the settings.
  void setName(const QString& name);
  const QString& name() const { return m_name; }
  void setActive(bool active);
  bool active() const { return m_active; }
  QSize sizeHint() const override { return {100, 30}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BoardPage m_page;
  QString m_name;
  bool m_active = false;
};

// The two board pages side by side, private first.
class SidebarPageChips : public QWidget {
  Q_OBJECT
 public:
  explicit SidebarPageChips(QWidget* parent = nullptr);
  void setSelected(std::optional<BoardPage> page);
  PageChip* chip(BoardPage page) const;
  QSize sizeHint() const override { return {200, 30}; }

 signals:
  void selected(BoardPage page);

 private:
  PageChip* m_private;
  PageChip* m_work;
};

// A collapsible heading of a group of rows: chevron, title in capitals and the row count.
// Its tooltip names what a click does ("Ausklappen" while collapsed, else "Einklappen").
class SidebarGroupHeader : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SidebarGroupHeader(QWidget* parent = nullptr);
  // With `animate` the chevron turns to its new side.
  void setHeader(const QString& title, int count, bool collapsed, bool animate = false);
  const QString& title() const { return m_title; }
  int count() const { return m_count; }
  bool collapsed() const { return m_collapsed; }
  // The chevron's turn in degrees: 90 expanded, 0 collapsed, between while it turns.
  double chevronAngle() const { return m_angle.value(); }
  void setKeyboardFocus(bool focused);
  QSize sizeHint() const override { return {160, 38}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_title;
  int m_count = 0;
  bool m_collapsed = false;
  bool m_keyboardFocus = false;
  GlidingValue m_angle{this, 90};
};
