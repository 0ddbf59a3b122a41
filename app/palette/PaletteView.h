#pragma once

#include <QPointer>
#include <QWidget>

#include "app/palette/PaletteRows.h"

class AppServices;
class PaletteListModel;
class PaletteRowDelegate;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

// The visible command palette: a dimmed backdrop over the whole window and, 70 points from
// the top, a rounded panel with the text field, the rows of the effective mode and a line of
// key hints. It lives while the palette state says it is shown. Up, Down and Return are taken
// from the field; Escape and a click on the backdrop close it; the keyboard focus stays
// inside while it is shown.
class PaletteView : public QWidget {
  Q_OBJECT
 public:
  using Item = PaletteItem;

  static constexpr int panelWidth = 600;
  static constexpr int panelTop = 70;
  static constexpr int headerHeight = 52;
  static constexpr int footerHeight = 28;
  static constexpr int maxListHeight = 400;
  static constexpr int fitRows = 10;  // up to this many rows the list takes their height

  explicit PaletteView(AppServices& services, QWidget* parent = nullptr);
  ~PaletteView() override;

  PaletteRows& rows() const { return *m_rows; }
  int selection() const { return m_selection; }
  // Moves the selection by a signed step, wrapping; nothing on an empty list.
  void move(int step);
  // The selection back on the first row; the field takes the focus on the next turn.
  void focusNow();

  QWidget* panel() const { return m_panel; }
  QLineEdit* field() const { return m_field; }
  QListView* list() const { return m_list; }
  QLabel* emptyLabel() const { return m_empty; }
  // The placeholder of the effective mode and its symbol.
  static QString placeholder(PaletteMode mode);
  static QString symbol(PaletteMode mode);
  QString shownSymbol() const;

  // Fills the parent: the backdrop covers the whole window.
  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void setSelection(int selection);
  void followRows();
  void followQuery();
  void restyle();
  void relayout();
  void close();

  AppServices& m_services;
  PaletteRows* m_rows;
  PaletteListModel* m_model;
  PaletteRowDelegate* m_delegate;
  QWidget* m_panel;
  QWidget* m_modeSymbol;
  QLineEdit* m_field;
  QStackedWidget* m_body;
  QListView* m_list;
  QLabel* m_empty;
  int m_selection = 0;
  qint64 m_shownGeneration = -1;
  PaletteRows::Effective m_shownFor;
};
