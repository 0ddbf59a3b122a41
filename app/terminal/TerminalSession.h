#pragma once

#include <QPointer>

#include "app/state/TerminalSession.h"
#include "app/terminal/SessionTerminalView.h"

// The terminal session of the application: its program runs in a terminal view made with
// the session and never replaced, styled from the terminal settings and the look.
class ViewTerminalSession final : public TerminalSession {
  Q_OBJECT
 public:
  ViewTerminalSession(const TerminalTarget& target, quint64 serial, QObject* parent = nullptr);
  ~ViewTerminalSession() override;

  // Makes every registry start its sessions as these. Called once at start, with the other
  // process hooks (ShellPlugins::installProcessHooks).
  static void serveRegistries();

  SessionTerminalView* view() const override { return m_view; }
  bool start() override;
  bool startScript(const QString& script) override;
  void applyTheme() override;
  void send(const QString& text) override;
  void sendReturn() override;
  void terminate(std::chrono::milliseconds grace = PtyProcess::defaultGrace) override;
  void terminateAndWait(std::chrono::milliseconds grace = PtyProcess::quitGrace) override;
  QStringList foregroundCommandLine() const override;

 private:
  QPointer<SessionTerminalView> m_view;
};
