/*
 * Prepares a process for the scripted screenshot run: it turns environment variables into demo
 * settings and builds the folder the run works in. prepareIfNeeded() drives the rest. It calls
 * writeFiles(), which asks refusal() before it deletes anything, then redirects the state and
 * preference files through environment variables, and lastly puts the demo settings into the
 * preference store. The order matters: the variables must be set before UserDefaults::standard()
 * is first used, and the whole step must come before the application object. A returned text is
 * the reason to stop; an empty optional means go on.
 */
#include "app/screenshot/ShotsSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <cmath>
#include <cstdio>

#include "app/settings/SettingKeys.h"
#include "app/settings/ShotsMode.h"
#include "core/board/Dashboard.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

Q_LOGGING_CATEGORY(lcShots, "tamblix.shots")

namespace ShotsSetup {
namespace {

// A variable that is set but empty comes back as empty text, so only an absent one lets the
// callers' value_or() defaults apply.
std::optional<QString> variable(const Environment& environment, const char* name) {
  const auto it = environment.constFind(QString::fromLatin1(name));
  if (it == environment.constEnd()) return std::nullopt;
  return it.value();
}

// This is a snapshot: later qputenv() calls do not show in it, so prepareIfNeeded() keeps testing
// what the user had set.
Environment processEnvironment() {
  Environment env;
  const QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (const QString& key : e.keys()) env.insert(key, e.value(key));
  return env;
}

QString join(const QString& folder, const QString& name) {
  return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

std::optional<double> number(const QString& text) {
  // QString::toDouble skips surrounding blanks; the whole text must be the number.
  if (text.isEmpty() || text.front().isSpace() || text.back().isSpace()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

double sidebarWidth(const std::optional<QString>& value) {
  if (!value) return 230;
  // Text such as "300px" is no number as a whole and therefore gives 230 too.
  return number(*value).value_or(230);
}

QSizeF windowSize(const std::optional<QString>& value) {
  const QSizeF fallback(960, 600);
  if (!value) return fallback;
  QList<double> numbers;
  // "1280x800" gives 1280 by 800, and so does "1280xabcx800", because the bad piece is dropped.
  // "1280" leaves one number and falls back to 960 by 600. The separator is a small x: "1280X800"
  // is one unreadable piece.
  for (const QString& piece : value->split(u'x', Qt::SkipEmptyParts))
    if (const auto n = number(piece)) numbers.append(*n);
  // A zero or negative side would leave nothing to capture and no capture scale.
  if (numbers.size() != 2 || numbers[0] <= 0 || numbers[1] <= 0) return fallback;
  return {numbers[0], numbers[1]};
}

std::optional<double> hold(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  const auto seconds = number(*value);
  // Zero passes and stays distinct from no hold, so callers have to test the optional and not the
  // number.
  if (!seconds || *seconds < 0) return std::nullopt;
  return seconds;
}

QList<QPair<QString, QVariant>> demoSettings(const Environment& environment,
                                             const QString& demoFolder) {
  const QByteArray dashboard = Dashboard::preset(Dashboard::Preset::overview)
                                   .adding(WidgetKind::tool, QStringLiteral("Stundenrechner"), 3)
                                   .encoded();
  QString root = QDir::cleanPath(demoFolder);
  // Fixed values keep the captures independent of the user's own preferences. The sizes are
  // written as doubles because AppSettings reads them with real(). The appearance and layout texts
  // are passed on unchecked: a name AppSettings cannot map ends in its own fallback, dark or
  // column.
  return {
      {SettingKeys::storageSystem, QStringLiteral("folder")},
      {SettingKeys::folderRootPath, root},
      {SettingKeys::hasCompletedOnboarding, true},
      {SettingKeys::appearance,
       variable(environment, "VELLASTRO_SHOTS_APPEARANCE").value_or(QStringLiteral("dark"))},
      {SettingKeys::gradientPreset, QStringLiteral("none")},
      {SettingKeys::accentHex, QStringLiteral("E8200D")},
      {SettingKeys::fontFamily, QStringLiteral("lexend")},
      {SettingKeys::editorFontSize, 15.0},
      {SettingKeys::showFormatBar, true},
      {SettingKeys::resizableWindow, true},
      {SettingKeys::externalFileMode, QStringLiteral("window")},
      {SettingKeys::externalFilesAsTabs, false},
      {SettingKeys::syncEnabled, false},
      {SettingKeys::notePageStyle,
       variable(environment, "VELLASTRO_SHOTS_LAYOUT").value_or(QStringLiteral("column"))},
      {SettingKeys::greetingName, QStringLiteral("Mira")},
      {SettingKeys::backlinksExpanded, true},
      {SettingKeys::recentNotes, QVariantList{}},
      {SettingKeys::sidebarWidth,
       sidebarWidth(variable(environment, "VELLASTRO_SHOTS_SIDEBAR"))},
      {SettingKeys::privatePageName, QStringLiteral("Privat")},
      {SettingKeys::workPageName, QStringLiteral("Arbeit")},
      {SettingKeys::boardLayout, QByteArray()},
      {SettingKeys::sidebarLastFullWidth, 230.0},
      {SettingKeys::openFiles, QVariantList{}},
      {SettingKeys::sidebarPinned,
       QStringLiteral("[\"p:kundenportal\",\"t:Stundenrechner\"]")},
      {SettingKeys::sidebarCollapsedGroups, QStringLiteral("[]")},
      {SettingKeys::dashboard, dashboard},
  };
}

QString selection(const Environment& environment) {
  return variable(environment, "VELLASTRO_SHOTS_SELECT")
      .value_or(QStringLiteral("p:shopify-relaunch"));
}

// Guards the recursive delete in writeFiles(). Paths are compared in canonical form, so another
// spelling of the home folder is refused as well.
std::optional<QString> refusal(const QString& outputDir, const QString& home) {
  const QString out = LibraryMigration::canonical(outputDir);
  if (out == QStringLiteral("/") || out.isEmpty())
    return QStringLiteral("Der Ausgabeordner darf nicht „/“ sein.");
  if (!home.isEmpty() && out == LibraryMigration::canonical(home))
    return QStringLiteral("Der Ausgabeordner darf nicht der persönliche Ordner sein.");

  const QString demo = join(out, demoName);
  const QFileInfo info(demo);
  // exists() follows links and is false for a dangling one. Without the isSymLink() test a broken
  // link named "demo" would pass as nothing to replace.
  if (!info.isSymLink() && !info.exists()) return std::nullopt;  // nothing to replace
  const QString named = QStringLiteral("„") + demo + QStringLiteral("“");
  if (info.isSymLink()) return named + QStringLiteral(" ist ein Link und bleibt, wie er ist.");
  if (!info.isDir()) return named + QStringLiteral(" ist kein Ordner und bleibt, wie er ist.");
  if (CanonicalPath::parentFolder(LibraryMigration::canonical(demo)) != out)
    return named + QStringLiteral(" liegt nicht im Ausgabeordner.");
  const QFileInfo marker(join(out, markerName));
  const auto text =
      marker.isSymLink() || !marker.isFile() ? std::nullopt : Files::readText(marker.filePath());
  // writeFiles() ends the marker with a line break, hence trimmed(). A marker that is missing, is
  // a link or holds other text leaves the folder alone.
  if (!text || text->trimmed() != demoName)
    return named + QStringLiteral(" stammt nicht vom Screenshot-Modus und bleibt, wie er ist.");
  return std::nullopt;
}

std::optional<QString> writeFiles(const QString& outputDir, const QString& home,
                                  const DemoContent::Files& files) {
  if (auto refused = refusal(outputDir, home)) return refused;
  const QString out = LibraryMigration::canonical(outputDir);
  const QString demo = join(out, demoName);
  QDir().mkpath(out);
  // The marker first: a demo folder only ever exists beside it.
  Files::writeText(join(out, markerName), demoName + u'\n');
  // Emptied first, so that a file from an earlier run that `files` no longer holds cannot show up
  // in a capture.
  QDir(demo).removeRecursively();  // does not follow links inside
  QDir().mkpath(demo);
  for (auto it = files.constBegin(); it != files.constEnd(); ++it)
    Files::writeText(join(demo, it.key()), it.value());
  Files::writeText(join(out, meetingName), DemoContent::meetingNote());
  return std::nullopt;
}

std::optional<QString> prepareIfNeeded() {
  const Environment env = processEnvironment();
  const auto outputDir = ShotsMode::outputDir(env, QDir::currentPath());
  // Without an output folder the mode is off, and the process goes on with nothing changed.
  if (!outputDir) return std::nullopt;
  if (auto refused =
          writeFiles(*outputDir, QDir::homePath(), DemoContent::files(env, QDate::currentDate())))
    return refused;

  const QString out = LibraryMigration::canonical(*outputDir);
  qputenv("VELLASTRO_STATE", QFile::encodeName(join(out, QStringLiteral("state/state.json"))));
  const QString defaultsFile = join(out, QStringLiteral("state/defaults.json"));
  qputenv("TAMBLIX_DEFAULTS", QFile::encodeName(defaultsFile));
  // Qt reads QT_QPA_PLATFORM while the application object is constructed, so it must be set by
  // then. A platform the user chose is kept.
  if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")) &&
      !env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY")))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // Nothing of the user's keychain: the demo's secrets live for this process only.
  SecretStore::useMemoryOnly();

  UserDefaults& defaults = UserDefaults::standard();
  // A different path means the store was opened before TAMBLIX_DEFAULTS was set. Going on would
  // put demo values into a store that belongs to another file.
  if (defaults.filePath() != defaultsFile)
    return QStringLiteral("Die Einstellungen waren schon vor dem Screenshot-Modus geöffnet.");
  for (const auto& [key, value] : demoSettings(env, join(out, demoName)))
    defaults.setVolatile(key, value);
  // Unlike the demo settings, the selection is an ordinary value and not part of the volatile
  // layer.
  defaults.setValue(SettingKeys::lastSelection, selection(env));
  return std::nullopt;
}

void report(const QString& line) {
  // The line is an argument to %s, so a percent sign in a path stays plain text. The second output
  // bypasses Qt's logging, whose rules can switch the category off.
  qCInfo(lcShots, "%s", qUtf8Printable(line));
  std::fputs(qUtf8Printable(line + u'\n'), stderr);
  std::fflush(stderr);
}

}  // namespace ShotsSetup
