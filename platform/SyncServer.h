#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/sync/HTTPWire.h"

// The network end of phone sync: a TCP listener announced on the local network that reads
// one HTTP request per connection, hands it to the handler, sends the handler's answer
// and closes. Every connection ends at the latest `deadlineMs` after it was accepted, and
// `headDeadlineMs` after it when its request head (up to the blank line) is not complete by
// then. Listener and connections run on a thread of their own. At most `maxSessions`
// connections are open at once and `maxPerAddress` from one address: a new connection past
// either cap closes the oldest one (of that address, or of all) whose head is still
// incomplete; when there is none, a new one from a full address is closed and the others
// wait in the backlog. So hosts that open connections and trickle bytes cannot keep phones
// out. The server knows no endpoints, tokens or notes.
class SyncServer : public QObject {
 public:
  struct StateChange {
    enum class Kind {
      listening,     // `port` is the port actually bound
      failed,        // the listener could not be had; `text` says why
      announcement,  // `note` is nothing once announced, else why it is not visible
    };
    Kind kind = Kind::failed;
    quint16 port = 0;
    QString text;
    std::optional<QString> note;
  };

  // Sends the answer of one request; callable once from any thread. Later calls, and an
  // answer after the connection's deadline, do nothing.
  using Reply = std::function<void(const HTTPResponse&)>;
  // Called on the server's thread for each complete request; must not block.
  using Handler = std::function<void(const HTTPRequest&, Reply)>;

  static constexpr int defaultDeadlineMs = 15000;
  static constexpr int defaultHeadDeadlineMs = 5000;
  static constexpr int maxSessions = 32;
  static constexpr int maxPerAddress = 8;

  explicit SyncServer(Handler handler, int deadlineMs = defaultDeadlineMs,
                      int headDeadlineMs = defaultHeadDeadlineMs, QObject* parent = nullptr);
  // Stops: the listener closes at once, open connections end by themselves.
  ~SyncServer() override;

  // Called on this object's thread, in the order of the events.
  std::function<void(const StateChange&)> onStateChange;

  // Tries the preferred port, then any free port. Returns at once.
  void start(quint16 preferredPort, const QString& serviceName);
  // Closes the listener and withdraws the announcement. Returns at once; connections
  // already accepted still get their answer within their deadline.
  void stop();

  // Open connections now, and the most there were at once (for tests and benchmarks).
  int openSessions() const;
  int peakSessions() const;
  // Server threads still running in this process (a stopped server's thread ends when
  // its last connection has).
  static int runningThreads();

  struct Shared;

 private:
  std::shared_ptr<Shared> m_shared;
  Handler m_handler;
  int m_deadlineMs;
  int m_headDeadlineMs;
  bool m_started = false;
};
