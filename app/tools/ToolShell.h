#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

#include "app/settings/SettingKeys.h"

class QProcess;
class QTimer;
class AppState;
class QWidget;
class UserDefaults;
struct Tool;

// One shell command of a tool: the user's login shell runs it with "-lc" in its own process
// group, with an empty standard input. The result {"code", "stdout", "stderr"} arrives on
// the main thread once the shell has ended; the window never waits for it.
class ToolShellRun : public QObject {
  Q_OBJECT
 public:
  // Bytes kept per stream; the rest is read and dropped.
  static constexpr qint64 maxStreamBytes = 1000000;
  static inline const QString cutLine = QStringLiteral("[… gekürzt: mehr als 1 000 000 Bytes]");
  // After the termination request, how long the group may take before it is killed.
  static constexpr int killGraceMs = 2000;

  using Done = std::function<void(const QJsonObject& result)>;

  // Starts at once; `done` is called exactly once, also when the start fails. The run
  // deletes itself after that call.
  static ToolShellRun* start(const QString& command, const QString& cwd, double timeoutSeconds,
                             Done done, QObject* parent = nullptr);
  ~ToolShellRun() override;

  // The shell that runs tool commands: "SHELL", else the account's shell.
  static QString shellProgram();

 private:
  ToolShellRun(Done done, QObject* parent);
  void read(bool err);
  void finish(int code);
  void signalGroup(int sig);

  struct Stream {
    QByteArray kept;
    bool cut = false;
  };
  QProcess* m_process = nullptr;
  QTimer* m_timeout = nullptr;
  QTimer* m_kill = nullptr;
  qint64 m_group = 0;
  Stream m_out, m_err;
  Done m_done;
  bool m_finished = false;
};

// The user's consent, per tool slug, to let a tool run commands: stored under
// "toolShellApproved" as an array of texts sorted ascending.
namespace ToolShellApproval {

inline const QString& defaultsKey = SettingKeys::toolShellApproved;

QSet<QString> approved(UserDefaults& defaults);
void approve(UserDefaults& defaults, const QString& slug);
void revoke(UserDefaults& defaults, const QString& slug);
// Asks with a window-modal dialog without waiting in a nested event loop; `answer` gets
// true when the user allowed it (the approval is then stored). While a dialog for the
// same tool is open, a second request joins it.
void ask(UserDefaults& defaults, const Tool& tool, QWidget* window,
         std::function<void(bool allowed)> answer);
// The dialog that is open for the slug, for tests.
QWidget* openDialog(const QString& slug);
// Keeps the approvals in step with the state's tool list: a slug that a reload no longer
// lists (the tool was removed) and a slug that appears anew (a new tool under an old name)
// lose their approval.
void follow(AppState& state, UserDefaults& defaults);

}  // namespace ToolShellApproval
