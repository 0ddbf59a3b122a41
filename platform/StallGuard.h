#pragma once

// Watches the main thread from a thread of its own: when the main thread has not come
// back to its event loop for longer than the limit, a stack of the main thread is taken
// while it is still stuck, and one line with the stall's length and that stack is written
// to the log once it is free again. A diagnostic of the test build: the end-to-end flows
// read these lines.

#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class StallGuard final : public QObject {
 public:
  struct Stall {
    qint64 milliseconds = 0;
    QString stack;  // innermost frame first, one frame a line; empty when none was taken
  };
  // Gets every stall on the main thread; the default writes the log line.
  using Sink = std::function<void(const Stall&)>;

  // Made and destroyed on the main thread, which it watches.
  explicit StallGuard(std::chrono::milliseconds limit = std::chrono::milliseconds(200),
                      Sink sink = {}, QObject* parent = nullptr);
  ~StallGuard() override;

  // The one log line of a stall: "stall: <ms> ms on the main thread; stack: a | b | c".
  static QString line(const Stall& stall);
  qint64 longestMilliseconds() const { return m_longest; }

 private:
  struct Watch;
  void answered(qint64 sentAtNs);

  std::chrono::milliseconds m_limit;
  Sink m_sink;
  qint64 m_longest = 0;
  std::shared_ptr<Watch> m_watch;
};
