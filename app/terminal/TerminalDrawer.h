#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/state/TerminalTarget.h"
#include "app/terminal/TerminalSession.h"

class HeaderIconButton;
class QLabel;
class QPushButton;
class TerminalSessions;
class UserDefaults;

// Holds the borrowed terminal view 10 points in from the sides and 6 below the header, on
// the terminal's background.
class TerminalContainer : public QWidget {
  Q_OBJECT
 public:
  explicit TerminalContainer(QWidget* parent = nullptr);
  // Takes the view from wherever it is; null lets go.
  void host(SessionTerminalView* view);
  SessionTerminalView* hosted() const { return m_view; }
  // Gives the view back (parentless) so that it survives this container.
  void release();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<SessionTerminalView> m_view;
};

// The drawer of one target: a header line (title, folder, state, pin, settings, end, close)
// over the target's live terminal. It marks its terminal as the one in view while it lives,
// borrows the session's view and hands it back before it dies. Its height is laid out by the
// drawer area.
class TerminalDrawer : public QWidget {
  Q_OBJECT
 public:
  static constexpr int headerHeight = 28;
  static constexpr int minimumHeight = 120;

  TerminalDrawer(const TerminalTarget& target, TerminalSessions& registry, UserDefaults& defaults,
                 QWidget* parent = nullptr);
  ~TerminalDrawer() override;

  const TerminalTarget& target() const { return m_target; }
  // The shown height for the stored one and the largest the page allows.
  static int heightFor(double stored, double maxHeight);

  // Re-reads the registry: a restarted session's view is taken over (focus stays put).
  void refresh();
  // Stops following the registry and hands the view back: the area is dropping this drawer.
  void retire();
  bool retired() const { return m_retired; }

  // Header state, for tests and the accessibility tree.
  QString title() const;
  QString folderText() const;
  QString stateText() const;  // "" while running, "Beendet (Code n)" once ended
  HeaderIconButton* pinButton() const { return m_pin; }
  HeaderIconButton* restartButton() const { return m_restart; }
  QPushButton* restartTextButton() const { return m_restartText; }
  HeaderIconButton* settingsButton() const { return m_settings; }
  HeaderIconButton* endButton() const { return m_end; }
  HeaderIconButton* closeButton() const { return m_close; }
  TerminalContainer* container() const { return m_container; }
  TerminalSession* session() const { return m_session; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void restyle();
  void layoutHeader();
  void bindSession();

  TerminalTarget m_target;
  TerminalSessions& m_registry;
  UserDefaults& m_defaults;
  QPointer<TerminalSession> m_session;
  bool m_retired = false;
  QLabel* m_symbol = nullptr;
  QLabel* m_title = nullptr;
  QLabel* m_folder = nullptr;
  QLabel* m_state = nullptr;
  QPushButton* m_restartText = nullptr;
  HeaderIconButton* m_restart = nullptr;
  HeaderIconButton* m_pin = nullptr;
  HeaderIconButton* m_settings = nullptr;
  HeaderIconButton* m_end = nullptr;
  HeaderIconButton* m_close = nullptr;
  TerminalContainer* m_container = nullptr;
};
