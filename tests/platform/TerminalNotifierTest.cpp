/*
 * Checks TerminalNotifier against a fake notification service on a private message bus, so the
 * desktop's own service is not involved. Three connections play the app, the service and a
 * stranger. notify() goes from the app to the fake, which returns an id; the notifier remembers it
 * by key, replaces by it and turns a click on it back into the key. Replies and signals arrive
 * through the event loop, so the test has to wait for them before it looks.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "platform/TerminalNotifier.h"

namespace {

// A stand-in for the desktop's notification service: numbers the notifications it is
// given and remembers what it was asked.
class FakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  struct Call {
    uint replacesId;
    QString summary;
    QString body;
  };
  QList<Call> calls;
  // Ids are handed out from 42 on. The first alpha gets 42, its repeat asks to replace 42 and
  // keeps it, and tool/uhr gets 43.
  uint next = 41;

 public slots:
  Q_SCRIPTABLE uint Notify(const QString&, uint replacesId, const QString&, const QString& summary,
                           const QString& body, const QStringList&, const QVariantMap&, int) {
    calls.append({replacesId, summary, body});
    return replacesId ? replacesId : ++next;
  }

 signals:
  Q_SCRIPTABLE void ActionInvoked(uint id, const QString& action);
};

// A private message bus for the test's lifetime.
class PrivateBus {
 public:
  // Each early return leaves address empty, which the test takes as its sign to skip.
  PrivateBus() {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) return;
    const QString config = m_dir.path() + "/bus.conf";
    QFile f(config);
    f.open(QIODevice::WriteOnly);
    f.write(QStringLiteral(
                "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                .arg(m_dir.path())
                .toUtf8());
    f.close();
    // The daemon picks the socket's name inside the folder itself, so the address must be read
    // from its output. Without forking it stays our child, and the destructor can end it.
    m_daemon.start(daemon, {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!m_daemon.waitForStarted()) return;
    QDeadlineTimer deadline(10000);
    while (!m_daemon.canReadLine() && !deadline.hasExpired()) m_daemon.waitForReadyRead(100);
    address = QString::fromUtf8(m_daemon.readLine()).trimmed();
  }
  ~PrivateBus() {
    // The daemon is ended here, before the members are destroyed and the temporary folder with its
    // socket goes away.
    m_daemon.kill();
    m_daemon.waitForFinished();
  }
  QDBusConnection connect(const QString& name) {
    // Qt identifies connections by name; a repeated name would return the existing connection
    // instead of a second peer on the bus.
    return QDBusConnection::connectToBus(address, name);
  }
  QString address;

 private:
  QTemporaryDir m_dir;
  QProcess m_daemon;
};

bool waitFor(const std::function<bool()>& condition) {
  // Turns the event loop between checks, since the awaited replies are handled in it, and asks
  // once more at the end so that a late success still counts.
  QDeadlineTimer deadline(10000);
  while (!condition() && !deadline.hasExpired()) QTest::qWait(10);
  return condition();
}

}  // namespace

TEST(TerminalNotifier, ReplacesItsNotificationsAndPassesOnlyItsOwnClicksFromTheService) {
  PrivateBus bus;
  if (bus.address.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
  QDBusConnection app = bus.connect("app");
  QDBusConnection service = bus.connect("service");
  QDBusConnection stranger = bus.connect("stranger");
  ASSERT_TRUE(app.isConnected() && service.isConnected() && stranger.isConnected());

  TerminalNotifier notifier(app);
  EXPECT_FALSE(notifier.available());
  notifier.notify("alpha", "Alpha", "nichts");  // no service: skipped silently
  FakeNotifications fake;
  // The object is registered before the service name, so whoever sees the name can already call
  // it.
  ASSERT_TRUE(service.registerObject(TerminalNotifier::path, &fake,
                                     QDBusConnection::ExportScriptableContents));
  ASSERT_TRUE(service.registerService(TerminalNotifier::service));
  EXPECT_TRUE(notifier.available());

  notifier.notify("alpha", "Alpha", "Claude wartet auf dich");
  // The id comes with the service's reply. Without this wait the next call for alpha would have no
  // id to replace.
  ASSERT_TRUE(waitFor([&] { return notifier.lastId("alpha") != 0; }));
  EXPECT_TRUE(notifier.authorized());
  notifier.notify("alpha", "Alpha", "Claude wartet auf dich");
  notifier.notify("tool/uhr", "Uhr", "Claude wartet auf dich");
  // Three calls, not four: the one made before the service existed was dropped, not queued.
  ASSERT_TRUE(waitFor([&] { return fake.calls.size() == 3 && notifier.lastId("tool/uhr"); }));
  EXPECT_EQ(fake.calls[0].replacesId, 0u);
  EXPECT_EQ(fake.calls[1].replacesId, notifier.lastId("alpha"));
  EXPECT_EQ(fake.calls[2].replacesId, 0u);
  EXPECT_EQ(fake.calls[0].summary, "Alpha");
  EXPECT_EQ(fake.calls[0].body, "Claude wartet auf dich");

  QSignalSpy clicks(&notifier, &TerminalNotifier::clicked);
  const auto invoke = [](QDBusConnection& from, uint id) {
    // Built by hand so that any connection can send it. The stranger's signal has the service's
    // path, interface and even a valid id, and differs just in its sender.
    QDBusMessage signal = QDBusMessage::createSignal(TerminalNotifier::path,
                                                     TerminalNotifier::service, "ActionInvoked");
    signal << id << QStringLiteral("default");
    from.send(signal);
  };
  // A ping answered by our connection means the signals sent before it have arrived.
  const auto delivered = [&](QDBusConnection& from) {
    from.call(QDBusMessage::createMethodCall(app.baseService(), "/", "org.freedesktop.DBus.Peer",
                                             "Ping"));
    // Arrived signals are still queued for this thread and reach the notifier when its events are
    // processed.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  };
  invoke(stranger, notifier.lastId("alpha"));  // a peer that is not the service
  invoke(service, 7777);                       // an id we never posted
  delivered(stranger);
  delivered(service);
  EXPECT_EQ(clicks.size(), 0);
  invoke(service, notifier.lastId("tool/uhr"));
  ASSERT_TRUE(clicks.wait(10000));
  ASSERT_EQ(clicks.size(), 1);
  // The click reports the key given to notify(), not the service's number.
  EXPECT_EQ(clicks.at(0).at(0).toString(), "tool/uhr");
}

#include "TerminalNotifierTest.moc"
