/*
 * Queries and sets the desktop's default program for Markdown files by running xdg-mime. Both
 * isDefault and makeDefault first ask isInstalled, which requires that the desktop entry in effect
 * starts this very executable. The calls block the caller while the tool runs. makeDefault returns
 * an error text for the user, and an empty one both on success and when the application is not
 * installed.
 */
#include "platform/DefaultApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

namespace DefaultApp {
namespace {

constexpr int kWaitMs = 5000;

// The XDG applications folders, most important first.
QStringList applicationFolders() {
  const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  QString dataHome = env.value(QStringLiteral("XDG_DATA_HOME"));
  // An unset variable reads as empty, so unset and empty both take the default folder.
  if (dataHome.isEmpty()) dataHome = QDir::homePath() + QStringLiteral("/.local/share");
  QString dataDirs = env.value(QStringLiteral("XDG_DATA_DIRS"));
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
  QStringList folders{dataHome + QStringLiteral("/applications")};
  for (const QString& d : dataDirs.split(u':', Qt::SkipEmptyParts))
    folders << d + QStringLiteral("/applications");
  return folders;
}

// The program of a desktop entry's Exec line: its first word, quotes removed.
QString execProgram(const QString& desktopPath) {
  QFile f(desktopPath);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  bool inEntry = false;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.startsWith(u'[')) {
      // Other groups, such as "[Desktop Action new]", can have Exec lines too; only the main
      // group's line counts.
      inEntry = line == QStringLiteral("[Desktop Entry]");
      continue;
    }
    if (!inEntry || !line.startsWith(QStringLiteral("Exec="))) continue;
    const QStringList words = QProcess::splitCommand(line.mid(5));
    return words.isEmpty() ? QString() : words.first();
  }
  return {};
}

QString canonicalProgram(const QString& program) {
  if (program.isEmpty()) return {};
  const QString found = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
  // Links are resolved, so an entry naming a link still equals the real executable. A file that
  // does not exist gives an empty text.
  return found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
}

struct Run {
  bool started = false;
  // Stays -1 after a failed start, a timeout or a crash, so testing for 0 is enough to detect
  // success.
  int exitCode = -1;
  QString out;
  QString err;
};

Run xdgMime(const QStringList& arguments) {
  Run r;
  QProcess p;
  p.start(QStringLiteral("xdg-mime"), arguments);
  if (!p.waitForStarted(kWaitMs)) return r;
  r.started = true;
  if (!p.waitForFinished(kWaitMs)) {
    p.kill();
    // Gives the killed process up to a second to end before its QProcess is destroyed.
    p.waitForFinished(1000);
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
  return r;
}

}  // namespace

bool isInstalled() {
  const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
  // A missing program also resolves to an empty text, and two empty texts would compare as equal
  // below.
  if (self.isEmpty()) return false;
  for (const QString& folder : applicationFolders()) {
    const QString path = folder + u'/' + QLatin1StringView(desktopFile);
    if (!QFileInfo::exists(path)) continue;
    // The first entry found is the one the desktop uses; a stale copy elsewhere does not count.
    return canonicalProgram(execProgram(path)) == self;
  }
  return false;
}

bool isDefault() {
  if (!isInstalled()) return false;
  const Run r = xdgMime(
      {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/markdown")});
  return r.exitCode == 0 && r.out == QLatin1StringView(desktopFile);
}

QString makeDefault() {
  if (!isInstalled()) return {};
  // The first failure ends the loop; a type set before it stays set.
  for (const char* type : {"text/markdown", "text/x-markdown"}) {
    const Run r = xdgMime(
        {QStringLiteral("default"), QString::fromLatin1(desktopFile), QString::fromLatin1(type)});
    if (!r.started) return QStringLiteral("Standard-App nicht gesetzt: xdg-mime fehlt.");
    if (r.exitCode != 0) {
      const QString why = r.err.isEmpty() ? QStringLiteral("xdg-mime meldet einen Fehler")
                                          : r.err.section(u'\n', 0, 0);
      return QStringLiteral("Standard-App nicht gesetzt: ") + why + u'.';
    }
  }
  return {};
}

}  // namespace DefaultApp
