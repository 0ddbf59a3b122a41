#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "app/settings/SettingKeys.h"
#include "app/state/TerminalTarget.h"
#include "core/terminal/TerminalAttention.h"
#include "core/text/Clock.h"

class AppState;
class TerminalNotifier;
class TerminalSession;
class UserDefaults;

// The one place that knows which terminals are alive: one session per target key, created
// when a drawer first asks, kept while the user moves between pages, restarted or ended on
// request, all ended at quit. It keeps each terminal's attention (unread output, a bell),
// decides whether the user is looking at a terminal, asks for a notification when one rings
// out of view, remembers the pinned terminal ("terminalPinned") and opens or toggles the
// drawers through "terminalOpen" and "lastSelection". Main thread only.
class TerminalSessions : public QObject {
  Q_OBJECT
 public:
  static inline const QString& openKey = SettingKeys::terminalOpen;
  static inline const QString& heightKey = SettingKeys::terminalHeight;
  static inline const QString& pinnedDefaultsKey = SettingKeys::terminalPinned;
  static constexpr int outputThrottleMs = 200;
  static constexpr int returnDelayMs = 60;

  // What the registry reads of the application; tests stand in for the machine's parts.
  struct Options {
    AppState* state = nullptr;
    UserDefaults* defaults = nullptr;            // the state's when empty
    TerminalNotifier* notifier = nullptr;        // none: bells post nothing
    Clock now;                                   // the system clock
    std::function<void()> beep;                  // QApplication::beep
    std::function<bool()> applicationActive;     // Qt::ApplicationActive
    std::function<void()> showMainWindow;        // before a clicked notification's drawer opens
    std::function<void()> showTerminalSettings;  // the settings window's terminal tab
    bool endAllAtQuit = true;                    // terminateAll() on aboutToQuit
  };

  explicit TerminalSessions(Options options, QObject* parent = nullptr);
  ~TerminalSessions() override;

  // How sessions are made: the terminal folder's views run their programs. Installed once
  // at start (ShellPlugins::installProcessHooks); without one no session can be made.
  using SessionFactory =
      std::function<TerminalSession*(const TerminalTarget& target, quint64 serial, QObject* parent)>;
  static void setSessionFactory(SessionFactory factory);

  // The application's registry, set by the service container; null before.
  static TerminalSessions* shared();
  static void setShared(TerminalSessions* registry);

  // The key's session, made and started on first request (name and folder of a later
  // target with the same key are not compared).
  TerminalSession* session(const TerminalTarget& target);
  // The key's session if there is one.
  TerminalSession* existing(const QString& key) const;
  // The key has a session whose process has not ended.
  bool running(const QString& key) const;
  QStringList keys() const { return m_sessions.keys(); }
  void restart(const QString& key);
  void end(const QString& key);
  void terminateAll();
  // Types the text into the target's terminal (started if needed), Return 60 ms later.
  void send(const TerminalTarget& target, const QString& text);
  // A terminal that runs a script instead of the login shell (screenshot mode).
  TerminalSession* demoSession(const TerminalTarget& target, const QString& script);
  void applyTheme();

  // The editor's "An Terminal senden": the lines the selection touches (the caret's line when
  // nothing is selected) as a prompt into the current page's terminal, the drawer opened.
  // Nothing to send or no terminal on the page: a beep and no other effect.
  bool sendLineToTerminal(const QString& text, int selectionStart, int selectionEnd);
  // Opens the settings window on its terminal tab.
  void showSettings();
  // The system's alert sound (or the test's stand-in).
  void beep();

  std::optional<TerminalTarget> pinnedTarget();
  void toggleDrawer();
  void openDrawer(const QString& key);
  bool drawerOpen() const;
  void setDrawerOpen(bool open);

  // Reports of a terminal's view. A serial that is not the registered session's (a late
  // report of a replaced session) changes nothing; none skips that check.
  void noteOutput(const QString& key, std::optional<quint64> serial = std::nullopt);
  void noteBell(const QString& key, std::optional<quint64> serial = std::nullopt);
  void noteExit(const QString& key, quint64 serial, int code);

  std::optional<TerminalAttention> attention(const QString& key) const;
  const std::optional<QString>& visibleKey() const { return m_visibleKey; }
  void setVisibleKey(const std::optional<QString>& key);
  const std::optional<QString>& pinnedKey() const { return m_pinnedKey; }
  void setPinnedKey(const std::optional<QString>& key);
  // Whether the user looks at the key's terminal: its drawer shown, open, application active.
  bool isVisible(const QString& key) const;

  static inline const QString bellBody = QStringLiteral("Claude wartet auf dich");

 signals:
  void sessionsChanged();
  void attentionChanged();
  void visibleKeyChanged();
  void pinnedKeyChanged();

 private:
  TerminalSession* make(const TerminalTarget& target);
  void drop(TerminalSession* session, bool atQuit = false);
  UserDefaults& defaults() const;

  Options m_options;
  QMap<QString, TerminalSession*> m_sessions;
  QMap<QString, TerminalAttention> m_attention;
  std::optional<QString> m_visibleKey;
  QMap<QString, QDateTime> m_lastOutputNote;
  std::optional<QString> m_pinnedKey;
  quint64 m_nextSerial = 1;
};
