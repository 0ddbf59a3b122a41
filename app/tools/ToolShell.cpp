/*
 * Runs shell commands for tools without blocking the window, and keeps the user's consent to them.
 * start() wraps a QProcess in a run and arms a time-out; read() collects both streams up to a
 * limit, and finish() turns them into one JSON result, passes it to the callback and schedules the
 * run's deletion. The approval functions share one stored list of slugs: ask() adds to it from a
 * dialog, follow() prunes it when the tool list changes. start() does not consult that list, so
 * checking it is up to the caller.
 */
#include "app/tools/ToolShell.h"

#include <signal.h>
#include <unistd.h>

#include <QHash>
#include <QJsonArray>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>

#include "app/state/AppState.h"
#include "core/terminal/TerminalShell.h"
#include "core/tools/Tools.h"
#include "platform/LoginShell.h"
#include "platform/UserDefaults.h"

ToolShellRun::ToolShellRun(Done done, QObject* parent) : QObject(parent), m_done(std::move(done)) {}

// On this path m_done is not called, so whoever deletes a run early gets no result.
ToolShellRun::~ToolShellRun() {
  // A run torn down early (its page closed) must not leave the command behind.
  if (!m_finished && m_group > 0) signalGroup(SIGKILL);
}

QString ToolShellRun::shellProgram() {
  QMap<QString, QString> env;
  const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
  for (const QString& key : system.keys()) env.insert(key, system.value(key));
  return TerminalShell::login(env, LoginShell::passwordDatabaseShell()).executable;
}

ToolShellRun* ToolShellRun::start(const QString& command, const QString& cwd, double timeoutSeconds,
                                  Done done, QObject* parent) {
  auto* run = new ToolShellRun(std::move(done), parent);
  auto* p = new QProcess(run);
  run->m_process = p;
  p->setProgram(shellProgram());
  p->setArguments({QStringLiteral("-lc"), command});
  p->setWorkingDirectory(cwd);
  p->setStandardInputFile(QProcess::nullDevice());
  // Its own session and group, so the time-out reaches every process the command starts.
  p->setChildProcessModifier([] { ::setsid(); });
  connect(p, &QProcess::readyReadStandardOutput, run, [run] { run->read(false); });
  connect(p, &QProcess::readyReadStandardError, run, [run] { run->read(true); });
  // Output may still be buffered when the shell ends, so both channels are drained once more
  // before the result is built.
  connect(p, &QProcess::finished, run, [run](int code, QProcess::ExitStatus) {
    run->read(false);
    run->read(true);
    run->finish(code);
  });
  // Only a failed start is handled here, because no finished signal follows it, while a crash
  // still brings one. The result then has code -1, an empty stdout and the error text as stderr.
  connect(p, &QProcess::errorOccurred, run, [run](QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || run->m_finished) return;
    run->m_out = {};
    run->m_err = {run->m_process->errorString().toUtf8(), false};
    run->finish(-1);
  });

  // Both timers and the connections must exist before start(): a failed start can reach finish()
  // before start() returns, and finish() stops the timers without a null test.
  run->m_timeout = new QTimer(run);
  run->m_timeout->setSingleShot(true);
  run->m_kill = new QTimer(run);
  run->m_kill->setSingleShot(true);
  // SIGTERM comes first and gives the group 2000 ms to end. If the shell exits in that time,
  // finish() stops m_kill and no SIGKILL follows.
  connect(run->m_timeout, &QTimer::timeout, run, [run] {
    run->signalGroup(SIGTERM);
    run->m_kill->start(killGraceMs);
  });
  connect(run->m_kill, &QTimer::timeout, run, [run] { run->signalGroup(SIGKILL); });

  p->start();
  if (run->m_finished) return run;
  // setsid() makes the child the leader of a new group, so its process id is also the group's id.
  run->m_group = p->processId();
  // The limits also keep the milliseconds within int: 0.5 gives 500, 7200 gives 3600000, and -1
  // gives 0, which fires as soon as the event loop runs.
  const double seconds = std::clamp(timeoutSeconds, 0.0, 3600.0);
  run->m_timeout->start(int(seconds * 1000));
  return run;
}

// A negative id addresses a whole process group. Without the test, a group of 0 would make kill()
// signal the application's own group.
void ToolShellRun::signalGroup(int sig) {
  if (m_group > 0) ::kill(-pid_t(m_group), sig);
}

void ToolShellRun::read(bool err) {
  if (!m_process) return;
  Stream& s = err ? m_err : m_out;
  m_process->setReadChannel(err ? QProcess::StandardError : QProcess::StandardOutput);
  while (m_process->bytesAvailable() > 0) {
    const QByteArray chunk = m_process->read(64 * 1024);
    if (chunk.isEmpty()) break;
    // With 990000 bytes kept and a chunk of 65536, room is 10000: that much is appended and cut is
    // set. Later chunks are read and dropped, so they do not pile up in the process object's
    // buffer. Exactly 1000000 bytes do not count as cut.
    const qint64 room = maxStreamBytes - s.kept.size();
    if (chunk.size() > room) s.cut = true;
    const qint64 take = std::min<qint64>(room, chunk.size());
    if (take <= 0) continue;
    // Grown by doubling but never past the limit, so a long stream holds exactly that.
    if (s.kept.capacity() < s.kept.size() + take)
      s.kept.reserve(std::min<qint64>(
          maxStreamBytes, std::max<qint64>(2 * s.kept.capacity(), s.kept.size() + take)));
    s.kept.append(chunk.constData(), take);
  }
}

namespace {

// Takes the bytes, which are let go as soon as they are decoded.
QString decoded(QByteArray bytes, bool cut) {
  QString text = QString::fromUtf8(bytes);
  bytes = {};
  if (cut) {
    if (!text.isEmpty() && !text.endsWith(u'\n')) text += u'\n';
    text += ToolShellRun::cutLine;
  }
  return text;
}

}  // namespace

void ToolShellRun::finish(int code) {
  if (m_finished) return;
  m_finished = true;
  m_timeout->stop();
  m_kill->stop();
  // Children left in the group (a background job) are not waited for; the pipes are
  // closed with the process object.
  // A full stream is a megabyte of bytes, two as text and two more in each JSON value made of
  // it: one stream at a time, each form let go once the next is made, and the larger stream
  // last, so no more than two forms of it are ever held at once.
  QJsonObject result{{"code", code}};
  // With 10 bytes of stdout and 500 of stderr, outFirst is true and the loop takes stdout, then
  // stderr. On a tie stderr goes first.
  const bool outFirst = m_out.kept.size() < m_err.kept.size();
  for (bool out : {outFirst, !outFirst}) {
    Stream& stream = out ? m_out : m_err;
    const QJsonValue text = decoded(std::exchange(stream.kept, {}), stream.cut);
    result.insert(out ? QLatin1String("stdout") : QLatin1String("stderr"), text);
  }
  Done done = std::move(m_done);
  // Deletion waits for the event loop, so the run is still valid while the callback works.
  deleteLater();
  if (done) done(result);
}

namespace ToolShellApproval {

namespace {

// The QPointer turns null when a dialog is destroyed along with its window, so a leftover entry
// counts as no open dialog.
QHash<QString, QPointer<QMessageBox>>& dialogs() {
  static QHash<QString, QPointer<QMessageBox>> open;
  return open;
}

void store(UserDefaults& defaults, QSet<QString> slugs) {
  QStringList sorted(slugs.begin(), slugs.end());
  std::sort(sorted.begin(), sorted.end());
  defaults.setValue(defaultsKey, sorted);
}

}  // namespace

// One entry that is not a text voids the whole list: ["a", 5] yields no approval at all, not just
// a.
QSet<QString> approved(UserDefaults& defaults) {
  const auto list = defaults.array(defaultsKey);
  if (!list) return {};
  QSet<QString> out;
  for (const QVariant& v : *list) {
    if (v.typeId() != QMetaType::QString) return {};
    out.insert(v.toString());
  }
  return out;
}

void approve(UserDefaults& defaults, const QString& slug) {
  QSet<QString> slugs = approved(defaults);
  slugs.insert(slug);
  store(defaults, slugs);
}

void revoke(UserDefaults& defaults, const QString& slug) {
  QSet<QString> slugs = approved(defaults);
  slugs.remove(slug);
  store(defaults, slugs);
}

QWidget* openDialog(const QString& slug) { return dialogs().value(slug); }

void ask(UserDefaults& defaults, const Tool& tool, QWidget* window,
         std::function<void(bool allowed)> answer) {
  const QString slug = tool.slug;
  const auto allowed = [](QMessageBox* box) {
    QAbstractButton* b = box->clickedButton();
    return b && box->buttonRole(b) == QMessageBox::AcceptRole;
  };
  QPointer<QMessageBox> box = dialogs().value(slug);
  if (!box) {
    box = new QMessageBox(window);
    box->setObjectName(QStringLiteral("toolShellApproval"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setText(QStringLiteral("„") + tool.manifest.name +
                 QStringLiteral("“ möchte Befehle ausführen"));
    box->setInformativeText(QStringLiteral(
        "Das Werkzeug darf dann Shell-Befehle in seinem Ordner starten (wie du im Terminal). "
        "Die Freigabe gilt, bis du sie im Zahnrad des Werkzeugs widerrufst."));
    QPushButton* allow = box->addButton(QStringLiteral("Erlauben"), QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("Ablehnen"), QMessageBox::RejectRole);
    box->setDefaultButton(allow);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialogs().insert(slug, box);
    // Connected first, so every waiting call sees the approval already stored.
    UserDefaults* store = &defaults;
    QMessageBox* raw = box;
    QObject::connect(raw, &QMessageBox::finished, raw, [slug, raw, store, allowed] {
      if (allowed(raw)) approve(*store, slug);
      dialogs().remove(slug);
    });
    box->open();
  }
  // New and joined requests both pass here. Qt calls slots in the order they were connected, so
  // two waiting requests see: store, first answer, second answer.
  QMessageBox* raw = box;
  QObject::connect(raw, &QMessageBox::finished, raw, [raw, allowed, answer = std::move(answer)] {
    if (answer) answer(allowed(raw));
  });
}

// Call this once the tool list is loaded. The slugs present now are the baseline; starting from an
// empty list, the first change would make each listed tool count as new and drop its approval.
void follow(AppState& state, UserDefaults& defaults) {
  auto* keeper = new QObject(&state);
  keeper->setObjectName(QStringLiteral("toolShellApprovalKeeper"));
  const auto slugs = [](const AppState& s) {
    QSet<QString> out;
    for (const Tool& t : s.tools()) out.insert(t.slug);
    return out;
  };
  auto known = std::make_shared<QSet<QString>>(slugs(state));
  UserDefaults* store = &defaults;
  QObject::connect(&state, &AppState::toolsChanged, keeper, [&state, known, store, slugs] {
    const QSet<QString> now = slugs(state);
    // With known {a, b}, now {b, c} and approvals for a, b and c, a is gone and c is new, so only
    // b stays approved. approved() returns its own set, so revoking does not disturb the loop.
    for (const QString& slug : approved(*store))
      if (!now.contains(slug) || !known->contains(slug)) revoke(*store, slug);
    *known = now;
  });
}

}  // namespace ToolShellApproval
