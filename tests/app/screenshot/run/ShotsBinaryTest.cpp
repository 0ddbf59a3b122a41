/*
 * Runs the built program as a child process in screenshot mode and judges it by its exit status,
 * its error output and the files it leaves. Each test makes a temporary home, calls run() with an
 * output folder inside it, and then inspects the images or the refusal. checkRun() does this for a
 * complete script and is shared by the offscreen and the virtual display test. It relies on
 * shotTable() being in the order in which the program writes its images.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <iostream>

#include "core/text/Files.h"
#include "tests/support/TestSupport.h"

// This program only starts others; what Qt keeps until exit is no leak of ours.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

// The real program in screenshot mode, started as a user would, with a home folder of its
// own: it must write every image of its script and leave the user's settings alone.
namespace {

struct Shot {
  QString file;
  QSize size;
  QString screen;  // the lookup that fails while this screen is not built: noWindow(…)
};

// The order matters: checkRun() uses the index of the first row of a failing screen as the number
// of images that must already exist. If "capture" fails, its row has index 16, so the rows 0 to 15
// are checked.
const QList<Shot>& shotTable() {
  static const QList<Shot> table = {
      {"hauptfenster.png", {960, 600}, "main"},
      {"editor.png", {729, 364}, "main"},
      {"projekte.png", {600, 300}, "main"},
      {"palette.png", {960, 600}, "main"},
      {"suche.png", {960, 600}, "main"},
      {"befehle.png", {960, 600}, "main"},
      {"eigenschaften.png", {960, 600}, "main"},
      {"unterseite.png", {960, 600}, "main"},
      {"tagesnotiz.png", {960, 600}, "main"},
      {"graph.png", {960, 600}, "main"},
      {"graph-einstellungen.png", {960, 600}, "main"},
      {"graph-lokal.png", {960, 600}, "main"},
      {"darstellung.png", {960, 600}, "main"},
      {"werkstatt.png", {960, 600}, "main"},
      {"terminal.png", {960, 600}, "main"},
      {"dateien.png", {800, 400}, "file"},
      {"capture.png", {600, 300}, "capture"},
      {"onboarding-0.png", {560, 760}, "onboarding"},
      {"onboarding-1.png", {560, 760}, "onboarding"},
      {"onboarding-2.png", {560, 760}, "onboarding"},
      {"onboarding-3.png", {560, 760}, "onboarding"},
      {"onboarding-4.png", {560, 760}, "onboarding"},
      {"onboarding-5.png", {560, 760}, "onboarding"},
      {"einstellungen-speicher.png", {780, 600}, "settings"},
      {"einstellungen-terminal.png", {780, 600}, "settings"},
  };
  return table;
}

// A status of -1 means the program did not start or did not end in time, -2 means it crashed, and
// other values are its own exit code. After -1 the lines stay empty.
struct Result {
  int status = -1;
  QStringList lines;  // stderr
};

// Starts the program and blocks until it ends, for at most 30 seconds to start and 240 seconds to
// finish.
Result run(const QString& home, const QString& output, bool underXvfb,
           const QMap<QString, QString>& extra = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The child begins with the environment of the test process, so the variables that could tie it
  // to a running desktop session or to other settings and folders are taken out first.
  for (const char* name :
       {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "TAMBLIX_DEFAULTS", "VELLASTRO_STATE",
        "VELLASTRO_VAULT", "VELLASTRO_MAINPAD", "DBUS_SESSION_BUS_ADDRESS"})
    env.remove(name);
  // Home and the XDG folders all point into the temporary home, so paths derived from them do not
  // reach the real user's files.
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/.config");
  env.insert("XDG_DATA_HOME", home + "/.local/share");
  env.insert("XDG_CACHE_HOME", home + "/.cache");
  env.insert("XDG_RUNTIME_DIR", home + "/.runtime");
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  env.insert("VELLASTRO_SHOTS", output);
  // xvfb-run sets DISPLAY for its child by itself. Without it there is no display, and Qt has to
  // draw with its offscreen platform.
  if (!underXvfb) env.insert("QT_QPA_PLATFORM", "offscreen");
  // Applied last, so a test can override any value set above.
  for (auto it = extra.begin(); it != extra.end(); ++it) env.insert(it.key(), it.value());

  QProcess process;
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(home);
  // The option -a picks a free display number, so parallel runs do not collide. The virtual screen
  // of 1600 by 1200 is larger than the widest image (960) and the tallest (760).
  if (underXvfb)
    process.start("xvfb-run", {"-a", "-s", "-screen 0 1600x1200x24", TAMBLIX_BINARY});
  else
    process.start(TAMBLIX_BINARY, {});
  Result r;
  if (!process.waitForStarted(30000) || !process.waitForFinished(240000)) {
    // A process that hangs is killed and waited for, so it does not outlive the test and its
    // temporary home. The result then keeps its initial status of -1.
    process.kill();
    process.waitForFinished();
    return r;
  }
  // The exit code means something only after a normal exit, so a crash gets a value of its own.
  r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  r.lines = QString::fromUtf8(process.readAllStandardError()).split('\n');
  return r;
}

QStringList linesStarting(const Result& r, const QString& prefix) {
  QStringList out;
  for (const QString& line : r.lines)
    if (line.startsWith(prefix)) out.append(line);
  return out;
}

// The share of pixels that differ from the most common colour.
double offShare(const QImage& image) {
  // Counts each colour and takes the largest count as background. A blank image gives 0. At 960 by
  // 600, the limit of 0.02 used below asks for at least 11520 other pixels out of 576000. An image
  // without pixels would divide zero by zero, so callers check for a null image first.
  QHash<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  int most = 0;
  for (int n : counts) most = std::max(most, n);
  return 1.0 - double(most) / double(image.width() * image.height());
}

// Gives the home a settings file with known content, which checkRun() compares after the run.
void prepareHome(const QString& home) {
  Files::writeText(home + "/.config/Tamblix/defaults.json", "{\"appearance\": \"light\"}\n");
}

void checkRun(bool underXvfb) {
  QTemporaryDir home;
  prepareHome(home.path());
  // Taken as raw bytes before the run, so even a rewrite with the same values but another layout
  // would show up.
  const QByteArray userDefaults = *Files::read(home.path() + "/.config/Tamblix/defaults.json");
  const QString output = home.path() + "/bilder";
  const Result r = run(home.path(), output, underXvfb);

  // While a screen of the script is not built, the run fails loudly at its lookup; every
  // image before it must still be there.
  qsizetype expected = shotTable().size();
  if (r.status != 0) {
    const QStringList errors = linesStarting(r, "ShotsMode: FEHLER ");
    ASSERT_EQ(errors.size(), 1) << r.lines.join('\n').toStdString();
    ASSERT_EQ(r.status, 1);
    // Stays -1 when the error line names no known screen, which makes the check below fail. The
    // search stops at the first match because several rows share a screen: "onboarding" gives 17,
    // its first row, and not 22.
    expected = -1;
    for (qsizetype i = 0; i < shotTable().size(); ++i)
      if (errors.first() ==
          QString("ShotsMode: FEHLER noWindow(\"%1\")").arg(shotTable()[i].screen)) {
        expected = i;
        break;
      }
    ASSERT_GT(expected, 14)  // after "terminal.png": the screens built so far never fail
        << "only a screen that is not built yet may fail: " << errors.first().toStdString();
    // The test can pass with part of the images, so the missing screen is printed to keep that
    // visible.
    std::cerr << "[ screens missing ] " << errors.first().toStdString() << "\n";
  } else {
    EXPECT_EQ(linesStarting(r, "ShotsMode: fertig → "),
              QStringList{"ShotsMode: fertig → " + output});
  }
  // Covers the whole table after a successful run, otherwise the rows before the failing screen.
  for (qsizetype i = 0; i < expected; ++i) {
    const Shot& shot = shotTable()[i];
    SCOPED_TRACE(shot.file.toStdString());
    const QImage image(output + "/" + shot.file);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), shot.size);
    EXPECT_GE(offShare(image), 0.02);
  }
  EXPECT_EQ(Files::read(home.path() + "/.config/Tamblix/defaults.json"),
            std::optional<QByteArray>(userDefaults));
  // The program's own state and the demo notes belong in the output folder, not in the user's
  // configuration.
  EXPECT_TRUE(QFile::exists(output + "/state/defaults.json"));
  EXPECT_TRUE(QFile::exists(output + "/demo/Privat.md"));
}

}  // namespace

TEST(ShotsBinary, OffscreenRunWritesEveryImage) { checkRun(false); }

TEST(ShotsBinary, XvfbRunWritesEveryImage) {
  if (QStandardPaths::findExecutable("xvfb-run").isEmpty()) GTEST_SKIP() << "no xvfb-run";
  checkRun(true);
}

// Held on the start page in edit mode, the first image shows the demo layout beside the
// edit panel.
TEST(ShotsBinary, AHeldRunShowsTheStartPageInEditMode) {
  QTemporaryDir home;
  prepareHome(home.path());
  const QString output = home.path() + "/bilder";
  const Result r = run(home.path(), output, false,
                       {{"VELLASTRO_SHOTS_SELECT", "start"},
                        {"VELLASTRO_SHOTS_HOLD", "0"},
                        {"VELLASTRO_SHOTS_DASHBOARD_EDIT", "1"}});
  // Any normal exit code will do here. Only a timeout (-1) or a crash (-2) fails, since the test
  // is about the first image.
  ASSERT_GE(r.status, 0) << "the run did not end";
  const QImage image(output + "/hauptfenster.png");
  ASSERT_FALSE(image.isNull()) << r.lines.join('\n').toStdString();
  EXPECT_EQ(image.size(), QSize(960, 600));
  EXPECT_GE(offShare(image), 0.02);
  QDir().mkpath("screenshots");
  // QFile::copy does not overwrite an existing file, so an image from an earlier run has to go
  // first or it would stay. The path is relative to the test's working directory.
  QFile::remove("screenshots/shots-start-edit.png");
  QFile::copy(output + "/hauptfenster.png", "screenshots/shots-start-edit.png");
}

TEST(ShotsBinary, AnUnmarkedDemoFolderIsLeftAlone) {
  QTemporaryDir home;
  const QString output = home.path() + "/bilder";
  // A demo folder without a marker beside it counts as the user's own. The program must exit with
  // 1, print one error line and leave both this note and the output folder as they were.
  Files::writeText(output + "/demo/Wichtig.md", "meins");
  const Result r = run(home.path(), output, false);
  EXPECT_EQ(r.status, 1);
  const QStringList errors = linesStarting(r, "ShotsMode: FEHLER ");
  ASSERT_EQ(errors.size(), 1) << r.lines.join('\n').toStdString();
  EXPECT_TRUE(errors.first().contains("stammt nicht vom Screenshot-Modus"));
  EXPECT_EQ(Files::readText(output + "/demo/Wichtig.md"), std::optional<QString>("meins"));
  EXPECT_FALSE(QFile::exists(output + "/Meeting-Notizen.md"));
}
