#include "app/terminal/TerminalSession.h"

#include <QDir>
#include <QProcessEnvironment>

#include "app/settings/AppSettings.h"
#include "app/terminal/TerminalStyle.h"
#include "core/text/CanonicalPath.h"
#include "core/terminal/TerminalShell.h"
#include "platform/LoginShell.h"

TerminalSession::TerminalSession(const TerminalTarget& target, quint64 serial, QObject* parent)
    : QObject(parent), m_target(target), m_serial(serial) {
  m_view = new SessionTerminalView(target.key, serial, TerminalStyle::font());
  applyTheme();
  // A new look or a changed terminal setting restyles the running terminal.
  connect(Theme::changes(), &ThemeChanges::changed, this, &TerminalSession::applyTheme);
  connect(&AppSettings::shared(), &AppSettings::changed, this, [this](const QString& property) {
    if (property.startsWith(QStringLiteral("terminal"))) applyTheme();
  });
}

TerminalSession::~TerminalSession() {
  // A view still hosted somewhere leaves its host with us.
  delete m_view.data();
}

void TerminalSession::setExitCode(int code) {
  if (m_exitCode == code) return;
  m_exitCode = code;
  emit exitCodeChanged();
}

bool TerminalSession::start() {
  const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
  QMap<QString, QString> env;
  for (const QString& name : process.keys()) env.insert(name, process.value(name));
  const auto command = TerminalShell::login(env, LoginShell::passwordDatabaseShell());
  const QStringList block =
      TerminalEnvironment::build(env, m_target.name,
                                 TerminalEnvironment::fallbackLang(
                                     LoginShell::localeInstalled(QStringLiteral("de_DE.UTF-8"))));
  return m_view && m_view->startProcess(command.executable, command.args, block, m_target.folder);
}

bool TerminalSession::startScript(const QString& script) {
  return m_view && m_view->startProcess(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script},
                                        std::nullopt, m_target.folder);
}

void TerminalSession::applyTheme() {
  if (!m_view) return;
  m_view->setTerminalFont(TerminalStyle::font());
  TerminalView::Colors colors;
  colors.background = TerminalStyle::shownBackground();
  colors.foreground = TerminalStyle::foreground();
  colors.caret = TerminalStyle::caret();
  colors.selection = TerminalStyle::selection();
  m_view->setColors(colors);
}

QString TerminalSession::displayPath(const QString& folder, const QString& home) {
  return HomePath::abbreviate(folder, home);
}

QString TerminalSession::displayPath() const {
  return displayPath(m_target.folder, QDir::homePath());
}

void TerminalSession::send(const QString& text) {
  if (m_view) m_view->paste(text);
}

void TerminalSession::sendReturn() {
  if (m_view) m_view->send(QByteArrayLiteral("\r"));
}

void TerminalSession::terminate(std::chrono::milliseconds grace) {
  if (m_view) m_view->terminate(grace);
}

void TerminalSession::terminateAndWait(std::chrono::milliseconds grace) {
  if (m_view) m_view->terminateAndWait(grace);
}

QStringList TerminalSession::foregroundCommandLine() const {
  return m_view ? m_view->foregroundCommandLine() : QStringList{};
}
