#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/board/StartBoard.h"
#include "core/text/Clock.h"

class AppSettings;
class AppState;
class DashboardEditPanel;
class DashboardStore;
class MainBoardModel;
class QParallelAnimationGroup;
class QScrollArea;
class SectionLabel;
class TerminalSessions;
class UserDefaults;

// The switch into and out of the start page's edit mode: "Anpassen" on a faint capsule, or
// "Fertig" in the accent colour while editing.
class EditModeButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit EditModeButton(QWidget* parent = nullptr);
  void setEditing(bool editing);
  bool editing() const { return m_editing; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont labelFont() const;
  bool m_editing = false;
};

// The start page: a scrolling column (at most the page style's width) with the heading row
// and the card board, and, in edit mode, the edit panel beside it behind a thin rule, which
// slides in from the trailing edge. It owns the board's data model, loads the piles whenever
// it is shown, and leaves edit mode on Escape and when it goes away.
class MainBoardView : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    AppSettings* settings = nullptr;  // AppSettings::shared()
    UserDefaults* defaults = nullptr;
    Clock now;                              // the system clock
    std::function<QString()> accountName;   // AccountName::fullName
    TerminalSessions* terminals = nullptr;  // the terminals card's registry
    QPointer<QWidget> dialogParent;         // the main window
  };

  MainBoardView(AppState& state, DashboardStore& store, Options options, QWidget* parent = nullptr);
  ~MainBoardView() override;

  MainBoardModel& model() const { return *m_model; }
  StartBoard* board() const { return m_board; }
  QScrollArea* scrollArea() const { return m_scroll; }
  QWidget* column() const { return m_column; }
  SectionLabel* headingLabel() const { return m_heading; }
  EditModeButton* editButton() const { return m_edit; }
  // The rule and the edit panel; the panel is made on the first switch into edit mode.
  QWidget* side() const { return m_side; }
  DashboardEditPanel* editPanel() const { return m_panel; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void followPage();
  void followEditing(bool animated);
  void toggleEditing();

  AppState& m_state;
  DashboardStore& m_store;
  Options m_options;
  MainBoardModel* m_model = nullptr;
  QScrollArea* m_scroll = nullptr;
  QWidget* m_column = nullptr;
  SectionLabel* m_heading = nullptr;
  EditModeButton* m_edit = nullptr;
  StartBoard* m_board = nullptr;
  QWidget* m_side = nullptr;
  DashboardEditPanel* m_panel = nullptr;
  QParallelAnimationGroup* m_sideMotion = nullptr;
  bool m_sideShown = false;
};
