/*
 * A second launch hands its files to the process already running, through a local socket. start()
 * decides the role: a primary listens and emits each message it receives, while a secondary is
 * expected to call send(). A message is one JSON object without a length in front, so the sender's
 * disconnect marks its end. Encoding and decoding share one size limit, and both the folder and
 * the name must match between launches for them to meet.
 */
#include "platform/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <cerrno>

namespace {

// A client that does not finish its message in this time is dropped.
constexpr int kReceiveMs = 5000;

}  // namespace

// Expects the arguments without the program name, which would be taken for a path. A file whose
// name starts with a dash has to be given as "./-x.md".
SingleInstance::Message SingleInstance::fromArguments(const QStringList& arguments,
                                                      const QString& workingFolder) {
  Message m;
  for (const QString& arg : arguments) {
    if (arg == QLatin1StringView("--capture")) {
      m.capture = true;
      continue;
    }
    if (arg.isEmpty() || arg.startsWith(u'-')) continue;
    QString path;
    // An existing file wins over a reading as URL. Otherwise "mailto:x" is skipped for its scheme,
    // while "c:x" is kept because a one-letter scheme does not count. A plain name is kept even if
    // no such file exists yet.
    const QUrl url(arg);
    if (arg.startsWith(QLatin1StringView("file:"))) {
      if (!url.isValid() || !url.isLocalFile()) continue;
      path = url.toLocalFile();
    } else if (!QFileInfo::exists(QDir(workingFolder).absoluteFilePath(arg)) &&
               (arg.contains(QLatin1StringView("://")) ||
                (url.isValid() && url.scheme().size() > 1))) {
      continue;  // a web or other URL: not a file
    } else {
      path = arg;
    }
    if (path.isEmpty()) continue;
    // Made absolute here, since the receiving process may have another working folder.
    m.paths.append(QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path)));
  }
  return m;
}

QByteArray SingleInstance::encode(const Message& message) {
  auto encodeFirst = [&message](qsizetype count) {
    QJsonObject o;
    o.insert(QStringLiteral("paths"), QJsonArray::fromStringList(message.paths.first(count)));
    o.insert(QStringLiteral("capture"), message.capture);
    o.insert(QStringLiteral("token"), QString::fromUtf8(message.startupToken));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
  };
  QByteArray bytes = encodeFirst(message.paths.size());
  if (bytes.size() <= maxMessageBytes) return bytes;
  // The most leading paths that fit, found by halving.
  qsizetype fits = 0, tooMany = message.paths.size();
  // The full count was just measured as too big, so it is the upper bound. With 5 paths of which 3
  // fit, the middles 2 and 3 raise `fits`, 4 lowers `tooMany`, and the loop ends with 3.
  while (tooMany - fits > 1) {
    const qsizetype middle = (fits + tooMany) / 2;
    (encodeFirst(middle).size() <= maxMessageBytes ? fits : tooMany) = middle;
  }
  return encodeFirst(fits);
}

std::optional<SingleInstance::Message> SingleInstance::decode(const QByteArray& bytes) {
  if (bytes.size() > maxMessageBytes) return std::nullopt;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  const QJsonValue paths = o.value(QStringLiteral("paths"));
  const QJsonValue capture = o.value(QStringLiteral("capture"));
  const QJsonValue token = o.value(QStringLiteral("token"));
  // The capture flag and the token may be absent, but a wrong type rejects the whole message.
  if (!paths.isArray() || (!capture.isUndefined() && !capture.isBool()) ||
      (!token.isUndefined() && !token.isString()))
    return std::nullopt;
  Message m;
  for (const QJsonValue& v : paths.toArray()) {
    if (!v.isString()) return std::nullopt;
    const QString path = v.toString();
    // Relative paths are dropped singly; Qt counts resource paths such as ":/x" as absolute, so
    // they are excluded by name.
    if (QDir::isAbsolutePath(path) && !path.startsWith(QLatin1StringView(":")))
      m.paths.append(QDir::cleanPath(path));
  }
  m.capture = capture.toBool(false);
  m.startupToken = token.toString().toUtf8();
  return m;
}

std::optional<QString> SingleInstance::socketFolder(const QMap<QString, QString>& environment,
                                                    const QString& tempFolder) {
  const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
  if (!runtime.isEmpty()) return runtime;
  // A folder of our own: a name others could have made first is checked before use.
  const QString folder = tempFolder + QStringLiteral("/tamblix-") + QString::number(getuid());
  const QByteArray native = QFile::encodeName(folder);
  if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return std::nullopt;
  // lstat does not follow links, so a symbolic link planted under this name fails the directory
  // test.
  struct stat st {};
  if (::lstat(native.constData(), &st) != 0) return std::nullopt;
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid()) return std::nullopt;
  // Any group or other permission is taken away: 0755 & 077 leaves 055, so the mode becomes 0700.
  if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) return std::nullopt;
  return folder;
}

SingleInstance::SingleInstance(QString folder, QString name, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_name(std::move(name)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const {
  return m_folder + u'/' + m_name + QStringLiteral(".socket");
}

SingleInstance::Role SingleInstance::start() {
  // Launches at the same moment take turns: the first listens before the second looks.
  QLockFile lock(m_folder + u'/' + m_name + QStringLiteral(".lock"));
  // Held until start() returns, covering both probe and listen. Without it, two launches could
  // both find nobody, and one would remove the other's live socket.
  if (!lock.tryLock(10000)) return Role::failed;

  QLocalSocket probe;
  probe.connectToServer(socketPath());
  // The primary sees this probe as a connection without bytes, which does not decode and so emits
  // nothing.
  if (probe.waitForConnected(2000)) {
    probe.disconnectFromServer();
    return Role::secondary;
  }
  // Nobody answers: whatever socket file is left is stale.
  QLocalServer::removeServer(socketPath());
  m_server = std::make_unique<QLocalServer>();
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server->listen(socketPath())) {
    m_server.reset();
    return Role::failed;
  }
  connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
  return Role::primary;
}

void SingleInstance::accept() {
  while (QLocalSocket* socket = m_server->nextPendingConnection()) {
    auto buffer = std::make_shared<QByteArray>();
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    // Aborting leads to the disconnected handler, where a half-received object fails to decode.
    connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
    timer->start(kReceiveMs);
    auto finish = [this, socket, buffer] {
      // Both the disconnected handler and the check at the end of the loop can get here; the mark
      // keeps a message from being emitted twice.
      if (socket->property("done").toBool()) return;
      socket->setProperty("done", true);
      const std::optional<Message> message =
          socket->property("tooLong").toBool() ? std::nullopt : decode(*buffer);
      // Deferred, because this can run inside one of the socket's own signals.
      socket->deleteLater();
      if (message) emit received(*message);
    };
    connect(socket, &QLocalSocket::readyRead, this, [socket, buffer] {
      *buffer += socket->readAll();
      if (buffer->size() > maxMessageBytes) {
        // Set before abort(), whose disconnect may run the finishing step at once.
        socket->setProperty("tooLong", true);
        buffer->clear();
        socket->abort();
      }
    });
    connect(socket, &QLocalSocket::disconnected, this, [socket, buffer, finish] {
      if (!socket->property("tooLong").toBool()) *buffer += socket->readAll();
      finish();
    });
    // A launch that wrote and left before we got here: its bytes are still buffered.
    if (socket->bytesAvailable() > 0) emit socket->readyRead();
    // A socket that closed before the handlers were connected will not report it again.
    if (socket->state() != QLocalSocket::ConnectedState) finish();
  }
}

// The timeout applies to each wait separately, so the call can take longer in total. True means
// the bytes were written, not that the primary accepted them.
bool SingleInstance::send(const Message& message, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(socketPath());
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(encode(message));
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  socket.disconnectFromServer();
  // The disconnect may already be complete, and then there is nothing to wait for.
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return true;
}
