#pragma once

#include <QObject>
#include <memory>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP as a Qt signal on the main thread: the handler only writes the
// signal number into a pipe, which a socket notifier reads. One instance per process.
class QuitSignals : public QObject {
  Q_OBJECT
 public:
  explicit QuitSignals(QObject* parent = nullptr);
  ~QuitSignals() override;
  // False when the pipe or the handlers could not be set up.
  bool isActive() const { return m_notifier != nullptr; }

 signals:
  void received(int signalNumber);

 private:
  void read();
  std::unique_ptr<QSocketNotifier> m_notifier;
};
