#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

#include "core/text/Clock.h"

// The application's preference store: one JSON file that keeps each value's type
// (bool, integer, double, text, data, array, object), saved atomically on every change.
// A volatile layer (demo settings of the screenshot mode) is read before the file.
//
// Values are QVariants of exactly these types: bool, qlonglong, double, QString,
// QByteArray, QVariantList, QVariantMap (nested lists and maps keep their element types).
class UserDefaults : public QObject {
  Q_OBJECT
 public:
  explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);

  // The process-wide store. Its file is $TAMBLIX_DEFAULTS when set, else
  // <XDG config>/Tamblix/defaults.json.
  static UserDefaults& standard();
  static QString standardFilePath();

  QString filePath() const { return m_path; }

  bool contains(const QString& key) const;
  QVariant value(const QString& key) const;  // invalid when absent
  void setValue(const QString& key, const QVariant& value);
  // Several values in one save; `changed` follows for each that changed, in the given order.
  void setValues(const QList<std::pair<QString, QVariant>>& values);
  void remove(const QString& key);
  QStringList keys() const;

  // Strictly typed reads: nullopt when absent or stored with another type.
  std::optional<bool> boolValue(const QString& key) const;
  std::optional<qint64> integer(const QString& key) const;
  std::optional<double> real(const QString& key) const;  // an integer reads as a double
  std::optional<QString> string(const QString& key) const;
  std::optional<QByteArray> data(const QString& key) const;
  std::optional<QVariantList> array(const QString& key) const;
  std::optional<QVariantMap> object(const QString& key) const;

  // The volatile layer: read first, never saved.
  void setVolatile(const QString& key, const QVariant& value);
  void clearVolatile();

  // Re-read the file (drops nothing of the volatile layer).
  void reload();
  // False when the last save failed.
  bool lastSaveOk() const { return m_lastSaveOk; }

  // What the last load found. A damaged file was kept aside and the values start over; an
  // unreadable one is never saved over (what it holds is unknown), so every save fails
  // until it can be read; an unwritable one was read but cannot take a save.
  enum class FileState { fine, missing, damaged, unreadable, unwritable };
  FileState fileState() const { return m_fileState; }
  // Where the damaged file of the last load was kept; empty when none was kept.
  QString keptCopy() const { return m_keptCopy; }
  // One German line about the file for the status line at start; empty when all is well.
  QString startMessage() const;
  // Spaces the saveFailed reports; the system clock when not set.
  void setClock(Clock clock) { m_clock = std::move(clock); }
  static constexpr qint64 saveFailureIntervalSecs = 60;

  // Text values of `keys` in a settings file that need not parse as a whole (a damaged
  // copy): each is read on its own, stored or plain; keys not found are absent.
  static QHash<QString, QString> readStrings(const QString& path, const QStringList& keys);

 signals:
  void changed(const QString& key);
  // A save failed: "Einstellungen können nicht gespeichert werden: …". Sent for the first
  // failure and then at most once a minute, however often saving fails meanwhile.
  void saveFailed(const QString& message);

 private:
  void load();
  void save();
  // Keeps an unreadable file aside; when that fails, saves wait until it succeeds.
  void keepUnreadable(const QString& base, const QByteArray& bytes, bool move);

  struct Unkept {
    QString base;
    QByteArray bytes;
  };

  QString m_path;
  QVariantMap m_values;
  // m_values as the file stores them, kept beside them: a save encodes only what changed.
  QJsonObject m_encoded;
  QVariantMap m_volatile;
  bool m_lastSaveOk = true;
  FileState m_fileState = FileState::missing;
  QString m_keptCopy;
  QString m_fileError;  // why the file cannot be read or written
  Clock m_clock;
  std::optional<QDateTime> m_lastFailureReport;
  void reportSaveFailure(const QString& reason);
  QDateTime now() const;
  std::optional<Unkept> m_unkept;  // an unreadable file not yet kept aside
};
