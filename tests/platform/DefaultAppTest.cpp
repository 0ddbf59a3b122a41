/*
 * Checks that the program registers itself as the default application for Markdown, and does so
 * only if an installed desktop file starts this very executable. Each test redirects the XDG
 * folders, writes desktop files there, and compares the program's answers with the resulting list.
 * The redirecting object must outlive these checks, because its destructor restores the
 * environment.
 */
#include "platform/DefaultApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "tests/support/TestSupport.h"

namespace {

// Points the XDG data and config folders into a temporary folder for the test's lifetime.
class TempXdg {
 public:
  TempXdg() {
    // The old values must be saved before the first qputenv, or the destructor would restore the
    // temporary paths.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"})
      m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    qputenv("XDG_DATA_HOME", m_dir.path("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", m_dir.path("config").toUtf8());
    // Replaces the system folders completely, so a copy installed on the machine cannot influence
    // the result.
    qputenv("XDG_DATA_DIRS", m_dir.path("system").toUtf8());
    m_dir.mkdir("data/applications");
    m_dir.mkdir("config");
    m_dir.mkdir("system/applications");
  }
  ~TempXdg() {
    for (const auto& s : m_saved) {
      if (s.set)
        qputenv(s.name, s.value);
      else
        qunsetenv(s.name);
    }
  }
  // arg() fills only the numbered marker %1, so the %F for the file list stays in the Exec line.
  void installDesktopFile(const QString& folder, const QString& program) {
    m_dir.write(folder + "/tamblix.desktop",
                QString("[Desktop Entry]\nType=Application\nName=Tamblix!\nExec=%1 %F\n"
                        "MimeType=text/markdown;text/x-markdown;\n")
                    .arg(program));
  }
  void write(const QString& relative, const QString& text) { m_dir.write(relative, text); }
  QByteArray mimeapps() const { return m_dir.read("config/mimeapps.list"); }
  // The child process inherits the redirected variables. If xdg-mime is missing or prints nothing
  // within ten seconds, the result is empty.
  QString query(const QString& type) const {
    QProcess p;
    p.start("xdg-mime", {"query", "default", type});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  }

 private:
  struct Saved {
    const char* name;
    QByteArray value;
    // Needed because qgetenv returns an empty array both for an unset variable and for an empty
    // one.
    bool set;
  };
  testing_support::TempVault m_dir;
  QList<Saved> m_saved;
};

TEST(DefaultApp, OnlyAnInstalledCopyOfThisProgramCounts) {
  const struct {
    const char* folder;  // "" for none
    bool self;
    bool installed;
  } cases[] = {{"", false, false},
               {"data/applications", true, true},
               {"system/applications", true, true},
               {"data/applications", false, false}};
  for (const auto& c : cases) {
    // A new object in each round gives empty folders, so no desktop file remains from the case
    // before.
    TempXdg xdg;
    if (*c.folder)
      xdg.installDesktopFile(c.folder,
                             c.self ? QCoreApplication::applicationFilePath() : "/usr/bin/true");
    EXPECT_EQ(DefaultApp::isInstalled(), c.installed) << c.folder << " " << c.self;
    if (!c.installed) {
      // Not installed: nothing is registered and nothing fails.
      EXPECT_TRUE(DefaultApp::makeDefault().isEmpty());
      EXPECT_FALSE(DefaultApp::isDefault());
      EXPECT_TRUE(xdg.mimeapps().isEmpty());
    }
  }
}

TEST(DefaultApp, RegistersBothMarkdownTypesThroughXdgMime) {
  TempXdg xdg;
  xdg.installDesktopFile("data/applications", QCoreApplication::applicationFilePath());
  // A rival handler is made the default first, so the later answer must come from the registration
  // and not from being the only candidate.
  xdg.write("data/applications/other.desktop",
            "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/true %F\n"
            "MimeType=text/markdown;\n");
  xdg.write("config/mimeapps.list", "[Default Applications]\ntext/markdown=other.desktop\n");
  EXPECT_FALSE(DefaultApp::isDefault());

  EXPECT_EQ(DefaultApp::makeDefault(), QString());
  const QByteArray list = xdg.mimeapps();
  EXPECT_TRUE(list.contains("text/markdown=tamblix.desktop")) << list.constData();
  EXPECT_TRUE(list.contains("text/x-markdown=tamblix.desktop")) << list.constData();
  EXPECT_EQ(xdg.query("text/markdown"), "tamblix.desktop") << list.constData();
  EXPECT_TRUE(DefaultApp::isDefault());
}

}  // namespace
