#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include "app/tools/NewToolSheet.h"
#include "core/tools/Tools.h"

class AppState;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SectionLabel;

// One tool on the workshop: symbol, name, description and permission chips on a rounded
// card. A click shows the tool's page; a secondary click opens its context menu.
class ToolTile : public QAbstractButton {
  Q_OBJECT
 public:
  ToolTile(AppState& state, const Tool& tool, QWidget* parent = nullptr);
  const Tool& tool() const { return m_tool; }
  bool hovering() const { return m_hovering; }
  QSize sizeHint() const override;
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QString descriptionText() const;
  QRectF descriptionRect(int width) const;

 public:
  // Where the permission chips go at a width, wrapping onto further rows.
  QList<QRectF> chipRects(int width) const;

 private:
  AppState& m_state;
  Tool m_tool;
  bool m_hovering = false;
};

// Tiles in adaptive columns of 220 to 320 points, 14 apart.
class ToolTileGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int minColumn = 220;
  static constexpr int maxColumn = 320;
  static constexpr int gap = 14;
  explicit ToolTileGrid(QWidget* parent = nullptr) : QWidget(parent) {}
  void setTiles(const QList<ToolTile*>& tiles);
  const QList<ToolTile*>& tiles() const { return m_tiles; }
  int columns() const;
  static int columnsFor(int width);
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();
  QList<ToolTile*> m_tiles;
};

// The page "tools": the user's tools and start-page widgets, and the new-tool sheet.
class WorkshopPage : public QWidget {
  Q_OBJECT
 public:
  explicit WorkshopPage(AppState& state, QWidget* parent = nullptr);

  // Shows the sheet unless it is open already.
  void showNewToolSheet();
  NewToolSheet* sheet() const { return m_sheet; }
  ToolTileGrid* toolGrid() const { return m_tools; }
  ToolTileGrid* widgetGrid() const { return m_widgets; }
  QWidget* emptyState() const { return m_empty; }
  SectionLabel* widgetCaption() const { return m_caption; }
  QPushButton* newButton() const { return m_new; }

 private:
  void rebuild();
  void restyle();

  AppState& m_state;
  QWidget* m_column;
  QLabel* m_title;
  QPushButton* m_new;
  QLabel* m_intro;
  ToolTileGrid* m_tools;
  QWidget* m_empty;
  QLabel* m_emptyTitle;
  QLabel* m_emptyText;
  SectionLabel* m_caption;
  ToolTileGrid* m_widgets;
  QPointer<NewToolSheet> m_sheet;
};
