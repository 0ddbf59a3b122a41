#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QLocalServer;

// One running instance per user: the first launch listens on a local socket (user-only, in
// $XDG_RUNTIME_DIR or in a 0700 folder of our own); a later launch hands its files over
// and ends. A lock file orders launches that start at the same moment, and a socket left by
// a crashed instance is removed.
class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // What a later launch hands over.
  struct Message {
    QStringList paths;        // absolute file paths
    bool capture = false;     // "--capture": toggle the capture panel
    QByteArray startupToken;  // the desktop's activation token of that launch
    bool operator==(const Message&) const = default;
  };
  static constexpr qint64 maxMessageBytes = 64 * 1024;

  // The message of a launch's arguments (without the program): paths made absolute
  // against `workingFolder`, file URLs turned into paths, other URLs and options dropped.
  static Message fromArguments(const QStringList& arguments, const QString& workingFolder);
  // JSON; paths at the end are left out until it fits the cap.
  static QByteArray encode(const Message& message);
  // None for anything that is not a well-formed message within the cap; relative paths
  // are dropped.
  static std::optional<Message> decode(const QByteArray& bytes);

  // Where the socket lives: $XDG_RUNTIME_DIR when set, else "tamblix-<uid>" in the temporary
  // folder, created 0700 and used only when it is a real folder owned by us and closed to
  // others. None when no such folder can be had.
  static std::optional<QString> socketFolder(const QMap<QString, QString>& environment,
                                             const QString& tempFolder);

  SingleInstance(QString folder, QString name = QStringLiteral("tamblix"),
                 QObject* parent = nullptr);
  ~SingleInstance() override;

  enum class Role { primary, secondary, failed };
  // Listens when no other instance answers (primary), or finds the one that does.
  Role start();
  // Hands the message to the running instance (after start() gave secondary).
  bool send(const Message& message, int timeoutMs = 5000);
  QString socketPath() const;

 signals:
  void received(const SingleInstance::Message& message);

 private:
  void accept();

  QString m_folder;
  QString m_name;
  std::unique_ptr<QLocalServer> m_server;
};
Q_DECLARE_METATYPE(SingleInstance::Message)
