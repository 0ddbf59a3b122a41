#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "app/state/TerminalTarget.h"
#include "platform/PtyProcess.h"

class SessionTerminalView;

// One live terminal as the registry and the views see it: its target, its serial and the
// program's exit code once it has ended. The program runs in a terminal view that the
// terminal folder makes (see TerminalSessions::setSessionFactory); the registry owns the
// sessions, a drawer only borrows the view and hands it back.
class TerminalSession : public QObject {
  Q_OBJECT
 public:
  // Each session gets a serial of its own, so reports of a replaced one can be told apart.
  TerminalSession(const TerminalTarget& target, quint64 serial, QObject* parent = nullptr)
      : QObject(parent), m_target(target), m_serial(serial) {}

  const TerminalTarget& target() const { return m_target; }
  quint64 serial() const { return m_serial; }
  // The view the program runs in; null only after a host deleted it against the rules.
  virtual SessionTerminalView* view() const = 0;
  // None while running (or before the start); the exit status, -1 after a signal.
  std::optional<int> exitCode() const { return m_exitCode; }
  void setExitCode(int code);

  // The login shell in the target's folder with the terminal's environment block.
  virtual bool start() = 0;
  // `/bin/sh -c script` in the target's folder, with our own environment.
  virtual bool startScript(const QString& script) = 0;
  // Re-applies font and colours from the settings and the look.
  virtual void applyTheme() = 0;
  // The target folder with the home folder shown as "~" (only the home folder itself or a
  // folder below it).
  QString displayPath() const;
  static QString displayPath(const QString& folder, const QString& home);
  // Text typed into the program as a paste: controls other than tab and line feed dropped,
  // bracketed when the program asked for it, line breaks kept.
  virtual void send(const QString& text) = 0;
  virtual void sendReturn() = 0;
  virtual void terminate(std::chrono::milliseconds grace = PtyProcess::defaultGrace) = 0;
  virtual void terminateAndWait(std::chrono::milliseconds grace = PtyProcess::quitGrace) = 0;
  // The program in the terminal's foreground ("claude --resume"), empty when unknown.
  virtual QStringList foregroundCommandLine() const = 0;

 signals:
  void exitCodeChanged();
  // The view's reports, with key and serial only; the registry receives them queued.
  void outputNoted(const QString& key, quint64 serial);
  void bellNoted(const QString& key, quint64 serial);
  void exitNoted(const QString& key, quint64 serial, int code);

 private:
  TerminalTarget m_target;
  quint64 m_serial;
  std::optional<int> m_exitCode;
};
