#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <optional>

#include "app/state/TerminalTarget.h"
#include "app/terminal/SessionTerminalView.h"

// One live terminal: its target, its view (made with the session, never replaced) and the
// program's exit code once it has ended. The registry owns sessions; a drawer only borrows
// the view and hands it back.
class TerminalSession : public QObject {
  Q_OBJECT
 public:
  // Each session gets a serial of its own, so reports of a replaced one can be told apart.
  TerminalSession(const TerminalTarget& target, quint64 serial, QObject* parent = nullptr);
  ~TerminalSession() override;

  const TerminalTarget& target() const { return m_target; }
  quint64 serial() const { return m_serial; }
  // Null only after a host deleted it against the rules.
  SessionTerminalView* view() const { return m_view; }
  // None while running (or before the start); the exit status, -1 after a signal.
  std::optional<int> exitCode() const { return m_exitCode; }
  void setExitCode(int code);

  // The login shell in the target's folder with the terminal's environment block.
  bool start();
  // `/bin/sh -c script` in the target's folder, with our own environment.
  bool startScript(const QString& script);
  // Re-applies font and colours from the settings and the look.
  void applyTheme();
  // The target folder with the home folder shown as "~" (only the home folder itself or a
  // folder below it).
  QString displayPath() const;
  static QString displayPath(const QString& folder, const QString& home);
  // Text typed into the program as a paste: controls other than tab and line feed dropped,
  // bracketed when the program asked for it, line breaks kept.
  void send(const QString& text);
  void sendReturn();
  void terminate(std::chrono::milliseconds grace = PtyProcess::defaultGrace);
  void terminateAndWait(std::chrono::milliseconds grace = PtyProcess::quitGrace);
  // The program in the terminal's foreground ("claude --resume"), empty when unknown.
  QStringList foregroundCommandLine() const;

 signals:
  void exitCodeChanged();

 private:
  TerminalTarget m_target;
  quint64 m_serial;
  QPointer<SessionTerminalView> m_view;
  std::optional<int> m_exitCode;
};
