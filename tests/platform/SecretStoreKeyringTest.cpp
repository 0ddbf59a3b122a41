#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>

#include "platform/SecretStore.h"

// The desktop keychain for real: gnome-keyring's Secret Service on a private session bus.
// A process keeps the first session bus it reaches, so the test runs again as a child of
// itself with the private bus in its environment; the parent starts and ends the services.
namespace {

const char* const kChildMark = "TAMBLIX_KEYRING_TEST_CHILD";

// A session bus that starts nothing on demand.
const char* const kBusConfig = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

void stop(QProcess& p) {
  if (p.state() == QProcess::NotRunning) return;
  p.terminate();
  if (!p.waitForFinished(5000)) {
    p.kill();
    p.waitForFinished(5000);
  }
}

// The keychain from the main thread and a worker thread at once, each on items of its own,
// while the main thread's event loop runs. The keychain library's queue is shared by all
// jobs of the process: a job made or deleted on the wrong thread crashes or stalls here.
void useFromTwoThreads() {
  KeychainSecretStore store(QStringLiteral("TamblixKeyringTest"), 20000);
  const SecretStore::Result first = store.write(QStringLiteral("main"), QStringLiteral("eins"));
  ASSERT_TRUE(first.ok()) << first.error.toStdString();

  constexpr int rounds = 15;
  std::atomic<int> workerRounds{0};
  QStringList workerErrors;
  QThread* worker = QThread::create([&] {
    for (int i = 0; i < rounds; ++i) {
      const QString value = QStringLiteral("w%1").arg(i);
      const auto w = store.write(QStringLiteral("worker"), value);
      const auto r = store.read(QStringLiteral("worker"));
      if (!w.ok() || r.secret != value) {
        workerErrors << QStringLiteral("round %1: %2 %3").arg(i).arg(w.error, r.error);
        return;
      }
      ++workerRounds;
    }
  });
  worker->start();
  for (int i = 0; i < rounds; ++i) {
    const QString value = QStringLiteral("m%1").arg(i);
    ASSERT_TRUE(store.write(QStringLiteral("main"), value).ok()) << i;
    EXPECT_EQ(store.read(QStringLiteral("main")).secret, value);
  }
  // The worker's requests run on this thread: its loop has to turn until they are done.
  QDeadlineTimer deadline(120000);
  while (!worker->isFinished() && !deadline.hasExpired()) QTest::qWait(20);
  ASSERT_TRUE(worker->wait(1000)) << "the worker's keychain calls never ended";
  delete worker;
  EXPECT_EQ(workerRounds.load(), rounds) << workerErrors.join(u'\n').toStdString();
  EXPECT_TRUE(store.remove(QStringLiteral("worker")).ok());
  EXPECT_EQ(store.read(QStringLiteral("worker")).status, SecretStore::Status::notFound);
  EXPECT_EQ(store.read(QStringLiteral("main")).secret, QStringLiteral("m%1").arg(rounds - 1));
}

}  // namespace

TEST(SecretStoreOnKeyring, MainAndWorkerThreadsShareTheRealKeychain) {
  if (qEnvironmentVariableIsSet(kChildMark)) {
    useFromTwoThreads();
    return;
  }
  const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  const QString keyringDaemon =
      QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
  if (busDaemon.isEmpty() || keyringDaemon.isEmpty())
    GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed";

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile config(dir.filePath(QStringLiteral("bus.conf")));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(QString::fromLatin1(kBusConfig).arg(dir.filePath(QStringLiteral("bus"))).toUtf8());
  config.close();

  QProcess bus;
  bus.start(busDaemon, {QStringLiteral("--config-file=") + config.fileName(),
                        QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                        QStringLiteral("--print-address=1")});
  ASSERT_TRUE(bus.waitForStarted(10000));
  QDeadlineTimer started(20000);
  while (!bus.canReadLine() && !started.hasExpired()) bus.waitForReadyRead(100);
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  ASSERT_FALSE(address.isEmpty()) << "dbus-daemon gave no address";

  // The keyring keeps its files and sockets in the temporary folder.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
  env.insert(QStringLiteral("HOME"), dir.path());
  env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
  QProcess keyring;
  keyring.setProcessEnvironment(env);
  keyring.start(keyringDaemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                QStringLiteral("--components=secrets")});
  ASSERT_TRUE(keyring.waitForStarted(10000));
  // The password goes out before the daemon unlocks and registers; nothing else here turns
  // the event loop that would write it.
  keyring.write("test-password");
  keyring.waitForBytesWritten(5000);
  keyring.closeWriteChannel();

  QProcess probe;
  probe.setProcessEnvironment(env);
  bool up = false;
  for (QDeadlineTimer t(20000); !up && !t.hasExpired(); QThread::msleep(100)) {
    probe.start(QStringLiteral("dbus-send"),
                {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                 QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                 QStringLiteral("string:org.freedesktop.secrets")});
    probe.waitForFinished(5000);
    up = probe.readAllStandardOutput().contains("boolean true");
  }
  if (!up) {
    stop(keyring);
    stop(bus);
  }
  ASSERT_TRUE(up) << "the Secret Service did not come up: "
                  << keyring.readAllStandardError().toStdString()
                  << probe.readAllStandardError().toStdString();

  QProcess child;
  env.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=SecretStoreOnKeyring.*")});
  const bool ended = child.waitForFinished(180000);
  const QByteArray output = child.readAll();
  stop(child);
  stop(keyring);
  stop(bus);
  ASSERT_TRUE(ended) << "the child run hung:\n" << output.toStdString();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
