/*
 * Avahi's client library runs on Qt's event loop here: kQtPoll gives it socket notifiers and
 * timers, whose signals call back into the library, and it reports state changes to clientChanged
 * and groupChanged. A running daemon leads to publish, which fills and commits the entry group;
 * the group's own state then tells whether the name stands, collides or fails. Outcomes pass
 * through note, which drops repeats. When the daemon disconnects, client and group are freed and
 * connect starts over, with the name reached so far.
 */
#include "platform/MdnsAnnouncer.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/timeval.h>
#include <avahi-common/watch.h>

#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "core/index/NoteManifest.h"

Q_LOGGING_CATEGORY(lcMdns, "tamblix.sync.mdns")

const QString MdnsAnnouncer::noDaemonNote = QStringLiteral(
    "Im Netz nicht sichtbar: Avahi läuft nicht — Handy per QR-Code oder Adresse koppeln.");
const QString MdnsAnnouncer::withdrawnNote = QStringLiteral("Bonjour-Dienst wurde abgemeldet");

// Avahi's main-loop interface over Qt notifiers and timers of the current thread.
struct AvahiWatch {
  int fd = -1;
  AvahiWatchCallback callback = nullptr;
  void* userdata = nullptr;
  QSocketNotifier* read = nullptr;
  QSocketNotifier* write = nullptr;
  // Set before each callback, so that watchGetEvents can answer when Avahi asks from inside it.
  AvahiWatchEvent happened = AvahiWatchEvent(0);
};

struct AvahiTimeout {
  QTimer* timer = nullptr;
  AvahiTimeoutCallback callback = nullptr;
  void* userdata = nullptr;
};

namespace {

void updateWatch(AvahiWatch* w, AvahiWatchEvent events) {
  w->read->setEnabled(events & AVAHI_WATCH_IN);
  w->write->setEnabled(events & AVAHI_WATCH_OUT);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent events, AvahiWatchCallback callback,
                     void* userdata) {
  auto* w = new AvahiWatch;
  w->fd = fd;
  w->callback = callback;
  w->userdata = userdata;
  w->read = new QSocketNotifier(fd, QSocketNotifier::Read);
  w->write = new QSocketNotifier(fd, QSocketNotifier::Write);
  // The callback may free the watch: nothing of it is touched afterwards.
  QObject::connect(w->read, &QSocketNotifier::activated, w->read, [w] {
    w->happened = AVAHI_WATCH_IN;
    w->callback(w, w->fd, AVAHI_WATCH_IN, w->userdata);
  });
  QObject::connect(w->write, &QSocketNotifier::activated, w->write, [w] {
    w->happened = AVAHI_WATCH_OUT;
    w->callback(w, w->fd, AVAHI_WATCH_OUT, w->userdata);
  });
  // New notifiers start enabled; this switches off the directions Avahi did not ask for.
  updateWatch(w, events);
  return w;
}

AvahiWatchEvent watchGetEvents(AvahiWatch* w) { return w->happened; }

void watchFree(AvahiWatch* w) {
  w->read->setEnabled(false);
  w->write->setEnabled(false);
  w->read->deleteLater();
  w->write->deleteLater();
  // The notifiers' handlers capture the watch; it must outlive their deletion.
  QObject::connect(w->read, &QObject::destroyed, [w] { delete w; });
}

void armTimeout(AvahiTimeout* t, const struct timeval* tv) {
  if (!tv) {
    t->timer->stop();
    return;
  }
  const AvahiUsec age = avahi_age(tv);  // negative while the moment lies ahead
  // A moment 2.5 s ahead has age -2500000 µs and gives 2500 ms; one already past gives a negative
  // wait, raised to 0, so the timer fires on a coming turn of the loop. The upper bound of one day
  // keeps the value within int.
  t->timer->start(int(std::clamp<AvahiUsec>(-age / 1000, 0, 24 * 3600 * 1000)));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback,
                         void* userdata) {
  auto* t = new AvahiTimeout;
  t->callback = callback;
  t->userdata = userdata;
  t->timer = new QTimer;
  t->timer->setSingleShot(true);
  QObject::connect(t->timer, &QTimer::timeout, t->timer, [t] { t->callback(t, t->userdata); });
  armTimeout(t, tv);
  return t;
}

void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv) { armTimeout(t, tv); }

void timeoutFree(AvahiTimeout* t) {
  t->timer->stop();
  t->timer->deleteLater();
  QObject::connect(t->timer, &QObject::destroyed, [t] { delete t; });
}

// The order is that of AvahiPoll's fields. The leading userdata is null because all state sits in
// the watch and timeout objects.
const AvahiPoll kQtPoll = {nullptr,   watchNew,   updateWatch,   watchGetEvents,
                           watchFree, timeoutNew, timeoutUpdate, timeoutFree};

}  // namespace

struct MdnsAnnouncer::Avahi {
  MdnsAnnouncer* owner = nullptr;
  QByteArray name;
  quint16 port = 0;
  Report report;
  AvahiClient* client = nullptr;
  AvahiEntryGroup* group = nullptr;
  bool registered = false;
  // The outer optional is empty until something has been reported; an empty inner one means the
  // last report was "registered".
  std::optional<std::optional<QString>> lastNote;

  void note(const std::optional<QString>& text) {
    // After a disconnect, for example, both the failure and the following connecting state call
    // lost; the second withdrawnNote is dropped here.
    if (lastNote && *lastNote == text) return;
    lastNote = text;
    if (report) report(text);
  }

  // Not registered (any more): which note depends on whether it ever was.
  void lost() { note(registered ? withdrawnNote : noDaemonNote); }

  void connect() {
    int error = 0;
    // AVAHI_CLIENT_NO_FAIL makes a client even without a daemon: it stays in the connecting state
    // and goes on by itself once the daemon appears.
    client = avahi_client_new(&kQtPoll, AVAHI_CLIENT_NO_FAIL, &Avahi::clientChanged, this, &error);
    if (!client) {
      qCInfo(lcMdns) << "no Avahi client:" << avahi_strerror(error);
      lost();
    }
  }

  void freeClient() {
    // The group must go before its client, since avahi_client_free frees the client's groups as
    // well. The null pointers let publish make a new group after a reconnect.
    if (group) avahi_entry_group_free(group);
    group = nullptr;
    if (client) avahi_client_free(client);
    client = nullptr;
  }

  // The client comes as an argument because Avahi may call back from inside avahi_client_new,
  // while the member client is still null.
  void publish(AvahiClient* c) {
    if (!group) group = avahi_entry_group_new(c, &Avahi::groupChanged, this);
    if (!group) {
      lost();
      return;
    }
    // A group that still has its entries is already on its way or registered; only a new or reset
    // one is filled.
    if (!avahi_entry_group_is_empty(group)) return;
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int rc = avahi_entry_group_add_service(
          group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name.constData(),
          SyncProtocol::serviceType, nullptr, nullptr, port, nullptr);
      if (rc == AVAHI_ERR_COLLISION) {
        rename();
        avahi_entry_group_reset(group);
        continue;
      }
      // A successful commit only starts the registration; groupChanged learns the result later.
      if (rc < 0 || avahi_entry_group_commit(group) < 0) {
        qCInfo(lcMdns) << "registration failed:" << avahi_strerror(avahi_client_errno(c));
        lost();
      }
      return;
    }
  }

  void rename() {
    // "Name" becomes "Name #2", then "Name #3". Avahi allocates the text, so avahi_free releases
    // it after the copy.
    char* alternative = avahi_alternative_service_name(name.constData());
    name = QByteArray(alternative);
    avahi_free(alternative);
  }

  static void clientChanged(AvahiClient* c, AvahiClientState state, void* userdata) {
    auto* self = static_cast<Avahi*>(userdata);
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
        self->publish(c);
        break;
      case AVAHI_CLIENT_S_COLLISION:
      case AVAHI_CLIENT_S_REGISTERING:
        // The daemon's host name is in conflict or being settled, so the entries are withdrawn.
        // The emptied group is filled again by publish when the running state returns.
        if (self->group) avahi_entry_group_reset(self->group);
        break;
      case AVAHI_CLIENT_CONNECTING:
        self->lost();
        break;
      case AVAHI_CLIENT_FAILURE:
        self->lost();
        if (avahi_client_errno(c) == AVAHI_ERR_DISCONNECTED) {
          // The daemon went away: start over, waiting for it. Not inside its own callback.
          QTimer::singleShot(0, self->owner, [owner = QPointer(self->owner), self] {
            // self belongs to owner, so the raw pointer holds as long as the owner does.
            if (!owner) return;
            self->freeClient();
            self->connect();
          });
        }
        break;
    }
  }

  static void groupChanged(AvahiEntryGroup* g, AvahiEntryGroupState state, void* userdata) {
    auto* self = static_cast<Avahi*>(userdata);
    switch (state) {
      case AVAHI_ENTRY_GROUP_ESTABLISHED:
        self->registered = true;
        self->note(std::nullopt);
        break;
      case AVAHI_ENTRY_GROUP_COLLISION:
        self->rename();
        // Without the reset, publish would find the group filled and return without registering
        // the new name.
        avahi_entry_group_reset(g);
        self->publish(avahi_entry_group_get_client(g));
        break;
      case AVAHI_ENTRY_GROUP_FAILURE:
        self->lost();
        break;
      default:
        break;
    }
  }
};

MdnsAnnouncer::MdnsAnnouncer(QString serviceName, quint16 port, Report report, QObject* parent)
    : QObject(parent), m_avahi(std::make_unique<Avahi>()) {
  m_avahi->owner = this;
  m_avahi->name = serviceName.toUtf8();
  m_avahi->port = port;
  m_avahi->report = std::move(report);
  // Comes last: Avahi may call back at once, so the name, port and report must be in place, and a
  // note can reach the caller before the constructor returns.
  m_avahi->connect();
}

MdnsAnnouncer::~MdnsAnnouncer() {
  // note skips an empty report, so the caller hears nothing during teardown.
  m_avahi->report = nullptr;
  m_avahi->freeClient();
}
