#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

#include "core/text/Clock.h"
#include "core/vault/VaultConfig.h"

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testing_support {

// Runs `check` with the 32-byte scans of note text on, where the processor has them, and
// with them off, so that the plain paths meet every case as well; a failure names the path.
void onEveryScanPath(const std::function<void()>& check);

// A temporary vault folder, removed with the object.
class TempVault {
 public:
  TempVault();
  QString root() const { return m_dir.path(); }
  // Absolute path of a vault-relative path.
  QString path(const QString& relative) const;
  // Write UTF-8 text (or bytes), creating parent folders.
  QString write(const QString& relative, const QByteArray& bytes) const;
  QString write(const QString& relative, const QString& text) const;
  QString mkdir(const QString& relative) const;
  QByteArray read(const QString& relative) const;
  bool exists(const QString& relative) const;
  // The vault in the given layout, with "Main.md" and "state.json" inside it.
  VaultConfig config(StorageLayout layout) const {
    return {root(), path(QStringLiteral("Main.md")), path(QStringLiteral("state.json")), layout};
  }

 private:
  QTemporaryDir m_dir;
};

// Switches the process time zone (Qt and ICU) for the object's lifetime.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const QByteArray& ianaId);
  ~ScopedTimeZone();

 private:
  QByteArray m_previous;
};

// Pins QLocale's default for the object's lifetime (collation, number forms).
class ScopedLocale {
 public:
  explicit ScopedLocale(const QString& name);
  ~ScopedLocale();

 private:
  QString m_previous;
};

// A clock that returns a settable moment.
class FixedClock {
 public:
  explicit FixedClock(QDateTime now) : m_now(std::move(now)) {}
  void set(QDateTime now) { m_now = std::move(now); }
  void advanceSecs(qint64 s) { m_now = m_now.addSecs(s); }
  QDateTime now() const { return m_now; }
  Clock clock() const {
    return [this] { return m_now; };
  }

 private:
  QDateTime m_now;
};

// Local moment in the current time zone.
QDateTime local(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0);

// Sets a test program up before its application object: the offscreen platform, HOME and the
// XDG folders inside `home` (so no test touches the developer's real files), none of the
// program's location variables, and the time zone the tests' dates are written in.
void isolateProcess(const QString& home);

// A quit asked for in a test leaves the application's quit mark set, and every event loop
// started later in the same process (QSignalSpy::wait among them) returns at once. Running
// the application's own loop once clears the mark.
void clearQuitRequest();

}  // namespace testing_support
