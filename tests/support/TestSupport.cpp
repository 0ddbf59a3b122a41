/*
 * Gives tests a disposable vault on disk and control over process-wide state: environment, time
 * zone, default locale, quit mark and text scan mode. The scoped classes save the old setting on
 * construction and put it back on destruction, so nested ones must end in reverse order. The
 * vault's file helpers all resolve their names through path().
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>
#include <QTimer>

#include "core/index/Utf8Text.h"
#include "core/text/Dates.h"

namespace testing_support {

TempVault::TempVault() { m_dir.setAutoRemove(true); }

QString TempVault::path(const QString& relative) const {
  return relative.isEmpty() ? root() : root() + u'/' + relative;
}

QString TempVault::write(const QString& relative, const QByteArray& bytes) const {
  const QString p = path(relative);
  // For "Sub/b.md" this creates Sub; a parent that already exists counts as success.
  QDir().mkpath(QFileInfo(p).absolutePath());
  QFile f(p);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
  return p;
}

QString TempVault::write(const QString& relative, const QString& text) const {
  return write(relative, text.toUtf8());
}

QString TempVault::mkdir(const QString& relative) const {
  const QString p = path(relative);
  QDir().mkpath(p);
  return p;
}

QByteArray TempVault::read(const QString& relative) const {
  QFile f(path(relative));
  // A file that can't be opened reads like an empty one; exists() tells a missing file apart.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

bool TempVault::exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }

// The initializer reads TZ before the body switches zones, so the destructor has the earlier value
// to hand back.
ScopedTimeZone::ScopedTimeZone(const QByteArray& ianaId) : m_previous(qgetenv("TZ")) {
  Dates::setTimeZone(ianaId);
}

ScopedTimeZone::~ScopedTimeZone() { Dates::setTimeZone(m_previous); }

ScopedLocale::ScopedLocale(const QString& name) : m_previous(QLocale().name()) {
  QLocale::setDefault(QLocale(name));
}

ScopedLocale::~ScopedLocale() { QLocale::setDefault(QLocale(m_previous)); }

QDateTime local(int y, int m, int d, int hh, int mm, int ss) {
  return QDateTime(QDate(y, m, d), QTime(hh, mm, ss), Qt::LocalTime);
}

void isolateProcess(const QString& home) {
  // Qt picks its platform plugin while the application object is constructed, so this has to be
  // set before then.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QByteArray h = home.toLocal8Bit();
  qputenv("HOME", h);
  qputenv("XDG_CONFIG_HOME", h + "/.config");
  qputenv("XDG_DATA_HOME", h + "/.local/share");
  qputenv("XDG_CACHE_HOME", h + "/.cache");
  qputenv("XDG_RUNTIME_DIR", h + "/.runtime");
  qunsetenv("TAMBLIX_DEFAULTS");
  qunsetenv("VELLASTRO_VAULT");
  qunsetenv("VELLASTRO_MAINPAD");
  qunsetenv("VELLASTRO_STATE");
  Dates::setTimeZone("Europe/Berlin");
}

void clearQuitRequest() {
  // The timer is queued before the loop starts and fires inside it, so exec() returns instead of
  // waiting forever.
  QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

void onEveryScanPath(const std::function<void()>& check) {
  for (const bool wide : {true, false}) {
    SCOPED_TRACE(wide ? "32-byte scans" : "plain scans");
    Utf8Text::setWideScans(wide);
    check();
  }
  // The last pass leaves wide scans off, and the setting outlives this call, so it is switched
  // back on for later tests.
  Utf8Text::setWideScans(true);
}

}  // namespace testing_support
