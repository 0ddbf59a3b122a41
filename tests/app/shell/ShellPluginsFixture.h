#pragma once

#include <QByteArray>

#include "platform/SyncServer.h"
#include "tests/app/state/AppServicesFixture.h"

// A service container meant to run the shell's own plug-ins (sync, tray, stores, terminals)
// without touching the machine: no system or session bus, "/bin/sh" as the shell, and the sync
// server on a free port. Tear-down waits until the server's thread has ended.
class ShellPluginsFixture : public AppServicesFixture {
 protected:
  void SetUp() override {
    AppServicesFixture::SetUp();
    // No system bus (Avahi) and no keychain service: the machine's own are never touched.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tamblix-test-bus");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tamblix-test-session");
    m_shell = qgetenv("SHELL");
    qputenv("SHELL", "/bin/sh");
    settings->setSyncPort(0);
  }
  void TearDown() override {
    AppServicesFixture::TearDown();
    // The server's thread ends after the coordinator went with the container.
    QTRY_COMPARE_WITH_TIMEOUT(SyncServer::runningThreads(), 0, 30000);
    qputenv("SHELL", m_shell);
  }

  // Makes the settings object anew over the preferences stored since, as a start would.
  void reloadSettings() {
    settings = std::make_unique<AppSettings>(*defaults, secrets,
                                             AppSettings::Environment{aux.path(), {}, {}});
    settings->setSyncPort(0);
  }

 private:
  QByteArray m_shell;
};
