/*
 * Runs a session's program in a terminal view that the constructor makes, and hands the session's
 * calls on to that view. Output, bell and exit come back as signals, connected before start or
 * startScript can launch anything. The view can be destroyed elsewhere while the session lives, so
 * the methods test the guarded pointer first: starting then returns false, the foreground command
 * line is empty and the other calls do nothing.
 */
#include "app/terminal/TerminalSession.h"

#include <QProcessEnvironment>

#include "app/settings/AppSettings.h"
#include "app/state/TerminalSessions.h"
#include "app/terminal/TerminalStyle.h"
#include "core/text/CanonicalPath.h"
#include "core/terminal/TerminalShell.h"
#include "platform/LoginShell.h"

ViewTerminalSession::ViewTerminalSession(const TerminalTarget& target, quint64 serial,
                                         QObject* parent)
    : TerminalSession(target, serial, parent) {
  m_view = new SessionTerminalView(target.key, serial, TerminalStyle::font());
  connect(m_view, &SessionTerminalView::outputNoted, this, &TerminalSession::outputNoted);
  connect(m_view, &SessionTerminalView::bellNoted, this, &TerminalSession::bellNoted);
  connect(m_view, &SessionTerminalView::exitNoted, this, &TerminalSession::exitNoted);
  applyTheme();
  // A new look or a changed terminal setting restyles the running terminal.
  connect(Theme::changes(), &ThemeChanges::changed, this, &ViewTerminalSession::applyTheme);
  // The property name is matched by its prefix, so a setting that is to restyle running terminals
  // must have a name beginning with "terminal".
  connect(&AppSettings::shared(), &AppSettings::changed, this, [this](const QString& property) {
    if (property.startsWith(QStringLiteral("terminal"))) applyTheme();
  });
}

// If the view has already been destroyed elsewhere, the guarded pointer is null and the delete
// does nothing.
ViewTerminalSession::~ViewTerminalSession() {
  // A view still hosted somewhere leaves its host with us.
  delete m_view.data();
}

void ViewTerminalSession::serveRegistries() {
  TerminalSessions::setSessionFactory(
      [](const TerminalTarget& target, quint64 serial, QObject* parent) -> TerminalSession* {
        return new ViewTerminalSession(target, serial, parent);
      });
}

bool ViewTerminalSession::start() {
  const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
  QMap<QString, QString> env;
  for (const QString& name : process.keys()) env.insert(name, process.value(name));
  const auto command = TerminalShell::login(env, LoginShell::passwordDatabaseShell());
  const QStringList block =
      TerminalEnvironment::build(env, target().name,
                                 TerminalEnvironment::fallbackLang(
                                     LoginShell::localeInstalled(QStringLiteral("de_DE.UTF-8"))));
  return m_view && m_view->startProcess(command.executable, command.args, block, target().folder);
}

// The script is a single argument after -c, so it needs no extra quoting. Unlike start, this
// passes no environment block of its own.
bool ViewTerminalSession::startScript(const QString& script) {
  return m_view && m_view->startProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
                                        std::nullopt, target().folder);
}

void ViewTerminalSession::applyTheme() {
  if (!m_view) return;
  m_view->setTerminalFont(TerminalStyle::font());
  TerminalView::Colors colors;
  // The composited colour is needed here because background() may be translucent.
  colors.background = TerminalStyle::shownBackground();
  colors.foreground = TerminalStyle::foreground();
  colors.caret = TerminalStyle::caret();
  colors.selection = TerminalStyle::selection();
  m_view->setColors(colors);
}

void ViewTerminalSession::send(const QString& text) {
  if (m_view) m_view->paste(text);
}

void ViewTerminalSession::sendReturn() {
  // A carriage return is what the Return key sends in a terminal; it goes out as a raw byte, not
  // through paste.
  if (m_view) m_view->send(QByteArrayLiteral("\r"));
}

void ViewTerminalSession::terminate(std::chrono::milliseconds grace) {
  if (m_view) m_view->terminate(grace);
}

void ViewTerminalSession::terminateAndWait(std::chrono::milliseconds grace) {
  if (m_view) m_view->terminateAndWait(grace);
}

QStringList ViewTerminalSession::foregroundCommandLine() const {
  return m_view ? m_view->foregroundCommandLine() : QStringList{};
}
