/*
 * Hands out one terminal session per target key and records for each key whether its output or
 * bell has been seen. Session signals arrive queued with key and serial, and the serial is
 * compared with the registered session's before a report changes anything, because the key may
 * belong to a newer session by then. The pinned key and the drawer's open flag are stored in
 * UserDefaults, the pinned key also in m_pinnedKey. A session factory has to be installed before
 * the first session is requested.
 */
#include "app/state/TerminalSessions.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>

#include "app/state/AppState.h"
#include "app/state/TerminalSession.h"
#include "core/terminal/TerminalPrompt.h"
#include "platform/TerminalNotifier.h"
#include "platform/UserDefaults.h"

namespace {
// A QPointer, so shared() turns null by itself once the registry is destroyed.
QPointer<TerminalSessions> g_shared;
TerminalSessions::SessionFactory g_factory;
}  // namespace

void TerminalSessions::setSessionFactory(SessionFactory factory) { g_factory = std::move(factory); }

TerminalSessions* TerminalSessions::shared() { return g_shared.data(); }
void TerminalSessions::setShared(TerminalSessions* registry) { g_shared = registry; }

TerminalSessions::TerminalSessions(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
  // now() and applicationActive() are called unchecked further down, so both must be filled in
  // here.
  if (!m_options.now) m_options.now = systemClock();
  if (!m_options.beep) m_options.beep = [] { QApplication::beep(); };
  if (!m_options.applicationActive)
    m_options.applicationActive = [] {
      return QGuiApplication::applicationState() == Qt::ApplicationActive;
    };
  // Read straight into the member: loading the stored key neither writes it back nor emits
  // pinnedKeyChanged. A stored empty string counts as nothing pinned.
  m_pinnedKey = defaults().string(pinnedDefaultsKey);
  if (m_pinnedKey && m_pinnedKey->isEmpty()) m_pinnedKey.reset();
  if (m_options.notifier)
    connect(m_options.notifier, &TerminalNotifier::clicked, this, [this](const QString& key) {
      if (m_options.showMainWindow) m_options.showMainWindow();
      openDrawer(key);
    });
  if (m_options.endAllAtQuit && QCoreApplication::instance())
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &TerminalSessions::terminateAll);
}

// After terminateAll() has run at quit the map is empty and the loop does nothing.
TerminalSessions::~TerminalSessions() {
  // Programs still running are ended; their reaping goes on without us.
  for (TerminalSession* s : std::as_const(m_sessions)) drop(s);
  m_sessions.clear();
}

UserDefaults& TerminalSessions::defaults() const {
  if (m_options.defaults) return *m_options.defaults;
  return UserDefaults::standard();
}

void TerminalSessions::beep() {
  if (m_options.beep) m_options.beep();
}

// Builds and wires a session but neither starts nor registers it; the callers do that. Serials
// come from one counter for all keys and are not reused, so two sessions that follow each other
// under the same key can be told apart. Null without a factory.
TerminalSession* TerminalSessions::make(const TerminalTarget& target) {
  if (!g_factory) {
    qWarning("terminal: no session factory installed");
    return nullptr;
  }
  TerminalSession* s = g_factory(target, m_nextSerial++, this);
  // Reports cross the event loop with key and serial only.
  connect(
      s, &TerminalSession::outputNoted, this,
      [this](const QString& key, quint64 serial) { noteOutput(key, serial); },
      Qt::QueuedConnection);
  connect(
      s, &TerminalSession::bellNoted, this,
      [this](const QString& key, quint64 serial) { noteBell(key, serial); }, Qt::QueuedConnection);
  // Because delivery is queued, an exit reported during start() is handled only after session()
  // has put the session in the map. Delivered directly, it would find no matching session and be
  // lost.
  connect(s, &TerminalSession::exitNoted, this, &TerminalSessions::noteExit,
          Qt::QueuedConnection);
  return s;
}

// Leaves the maps alone: the caller removes or overwrites the entry. Deletion waits for the event
// loop, so code still running inside the session can return first.
void TerminalSessions::drop(TerminalSession* session, bool atQuit) {
  if (!session) return;
  if (atQuit)
    session->terminateAndWait();
  else
    session->terminate();
  session->deleteLater();
}

TerminalSession* TerminalSessions::session(const TerminalTarget& target) {
  if (TerminalSession* s = m_sessions.value(target.key)) return s;
  TerminalSession* s = make(target);
  if (!s) return nullptr;
  // Both maps are filled before the signals go out, so a slot that asks for the session or its
  // attention finds them together.
  s->start();
  m_sessions.insert(target.key, s);
  m_attention.insert(target.key, TerminalAttention{});
  emit sessionsChanged();
  emit attentionChanged();
  return s;
}

TerminalSession* TerminalSessions::existing(const QString& key) const {
  return m_sessions.value(key);
}

void TerminalSessions::restart(const QString& key) {
  TerminalSession* old = m_sessions.value(key);
  if (!old) return;
  // The new session gets the same key, name and folder; only its serial differs. That difference
  // makes the old session's queued reports fall through the checks below.
  const TerminalTarget target = old->target();
  drop(old);
  TerminalSession* fresh = make(target);
  fresh->start();
  m_sessions.insert(key, fresh);
  m_attention.insert(key, TerminalAttention{});
  emit sessionsChanged();
  emit attentionChanged();
}

// Each signal is emitted only if its own map held the key, so ending an unknown key is silent.
void TerminalSessions::end(const QString& key) {
  if (TerminalSession* s = m_sessions.take(key)) {
    drop(s);
    emit sessionsChanged();
  }
  if (m_attention.remove(key)) emit attentionChanged();
}

void TerminalSessions::terminateAll() {
  if (m_sessions.isEmpty() && m_attention.isEmpty()) return;
  // The maps are emptied before the blocking waits start, so whoever asks the registry during them
  // finds no session that is about to go.
  const auto sessions = m_sessions;
  m_sessions.clear();
  m_attention.clear();
  // Called at quit, when no event loop turns any more: each program gets the short grace
  // and is reaped here.
  for (TerminalSession* s : sessions) drop(s, true);
  emit sessionsChanged();
  emit attentionChanged();
}

void TerminalSessions::send(const TerminalTarget& target, const QString& text) {
  TerminalSession* s = session(target);
  if (!s) return;
  s->send(text);
  // The same session object gets the Return, even if the key was restarted meanwhile.
  QPointer<TerminalSession> guard(s);
  QTimer::singleShot(returnDelayMs, s, [guard] {
    if (guard) guard->sendReturn();
  });
}

// Unlike session(), this ends a terminal already registered under the key instead of reusing it,
// and runs startScript() in place of start().
TerminalSession* TerminalSessions::demoSession(const TerminalTarget& target,
                                               const QString& script) {
  if (TerminalSession* old = m_sessions.take(target.key)) drop(old);
  TerminalSession* s = make(target);
  if (!s) return nullptr;
  s->startScript(script);
  m_sessions.insert(target.key, s);
  m_attention.insert(target.key, TerminalAttention{});
  emit sessionsChanged();
  emit attentionChanged();
  return s;
}

void TerminalSessions::applyTheme() {
  for (TerminalSession* s : std::as_const(m_sessions)) s->applyTheme();
}

// More than a getter: a pinned key that can't be resolved to a target is unpinned, in memory and
// in the defaults, and pinnedKeyChanged is emitted.
std::optional<TerminalTarget> TerminalSessions::pinnedTarget() {
  if (!m_pinnedKey) return std::nullopt;
  if (m_options.state)
    if (auto target = m_options.state->terminalTarget(*m_pinnedKey)) return target;
  setPinnedKey(std::nullopt);
  return std::nullopt;
}

bool TerminalSessions::drawerOpen() const { return defaults().boolValue(openKey).value_or(false); }

void TerminalSessions::setDrawerOpen(bool open) { defaults().setValue(openKey, open); }

// Needs a pinned key or a terminal on the current page. With neither it beeps and leaves the
// stored flag as it was.
void TerminalSessions::toggleDrawer() {
  const bool hasCurrent = m_options.state && m_options.state->currentTerminalTarget();
  if (!m_pinnedKey && !hasCurrent) {
    beep();
    return;
  }
  setDrawerOpen(!drawerOpen());
}

// An unknown key changes nothing. For a known one the selection moves to the target's page; the
// session itself is not created here.
void TerminalSessions::openDrawer(const QString& key) {
  if (!m_options.state) return;
  const auto target = m_options.state->terminalTarget(key);
  if (!target) return;
  setDrawerOpen(true);
  m_options.state->setLastSelection(target->selectionRaw());
}

bool TerminalSessions::isVisible(const QString& key) const {
  // With no visible key set, m_visibleKey is empty and equals no key, so the result is false.
  return m_visibleKey == key && m_options.applicationActive() && drawerOpen();
}

void TerminalSessions::noteOutput(const QString& key, std::optional<quint64> serial) {
  if (serial) {
    const TerminalSession* s = m_sessions.value(key);
    if (!s || s->serial() != *serial) return;
  }
  const QDateTime now = m_options.now();
  const auto last = m_lastOutputNote.constFind(key);
  if (last != m_lastOutputNote.cend()) {
    // Measured from the last accepted note, not the last one that arrived, so steady output still
    // gets through: notes at 0, 150 and 210 ms are handled, dropped and handled.
    const qint64 elapsed = last->msecsTo(now);
    if (elapsed < outputThrottleMs) return;  // also when the clock went backwards
  }
  m_lastOutputNote.insert(key, now);
  const auto it = m_attention.find(key);
  if (it == m_attention.end()) return;
  // The copy lets the signal go out only when the attention really changed, not for each burst of
  // output.
  const TerminalAttention before = *it;
  it->output(isVisible(key));
  if (*it != before) emit attentionChanged();
}

void TerminalSessions::noteBell(const QString& key, std::optional<quint64> serial) {
  const TerminalSession* s = m_sessions.value(key);
  if (serial && (!s || s->serial() != *serial)) return;
  // Asked once, so the attention mark and the decision to notify rest on the same answer. Bells
  // are not throttled.
  const bool visible = isVisible(key);
  const auto it = m_attention.find(key);
  if (it != m_attention.end()) {
    const TerminalAttention before = *it;
    it->bell(visible);
    if (*it != before) emit attentionChanged();
  }
  // The notification needs the session's name, so a bell without a session can at most change the
  // attention.
  if (visible || !s) return;
  if (m_options.notifier) m_options.notifier->notify(key, s->target().name, bellBody);
}

bool TerminalSessions::running(const QString& key) const {
  const TerminalSession* s = m_sessions.value(key);
  return s && !s->exitCode().has_value();
}

void TerminalSessions::noteExit(const QString& key, quint64 serial, int code) {
  TerminalSession* s = m_sessions.value(key);
  // A late report of a replaced session must not mark the new one as ended.
  if (!s || s->serial() != serial) return;
  // The ended session stays registered and session() keeps returning it; only restart(), end() or
  // a replacement removes it. running() turns false from here on.
  s->setExitCode(code);
  emit sessionsChanged();
}

std::optional<TerminalAttention> TerminalSessions::attention(const QString& key) const {
  const auto it = m_attention.constFind(key);
  if (it == m_attention.cend()) return std::nullopt;
  return *it;
}

// Attention is marked as viewed even if the key is the same as before, which covers a bell that
// rang while the application was inactive. Only visibleKeyChanged depends on a real change.
void TerminalSessions::setVisibleKey(const std::optional<QString>& key) {
  const bool changed = m_visibleKey != key;
  m_visibleKey = key;
  if (key) {
    const auto it = m_attention.find(*key);
    if (it != m_attention.end() && it->level != TerminalAttention::Level::none) {
      it->viewed();
      emit attentionChanged();
    }
  }
  if (changed) emit visibleKeyChanged();
}

void TerminalSessions::setPinnedKey(const std::optional<QString>& key) {
  const bool changed = m_pinnedKey != key;
  m_pinnedKey = key;
  if (key)
    defaults().setValue(pinnedDefaultsKey, *key);
  else
    defaults().remove(pinnedDefaultsKey);
  if (changed) emit pinnedKeyChanged();
}

bool TerminalSessions::sendLineToTerminal(const QString& text, int selectionStart,
                                          int selectionEnd) {
  // The selection may run backwards or reach past the text; after this 0 <= from <= to <= size
  // holds.
  const int from = std::clamp(std::min(selectionStart, selectionEnd), 0, int(text.size()));
  const int to = std::clamp(std::max(selectionStart, selectionEnd), 0, int(text.size()));
  // Whole lines: from the start of the first touched line to the end of the last; a
  // selection that ends right after a line break does not touch the next line.
  const int lineStart = from == 0 ? 0 : int(text.lastIndexOf(u'\n', from - 1)) + 1;
  // In "ab\ncd\nef" the selection 3 to 6 covers "cd" and its line break. Stepping back to 5 finds
  // that break and yields "cd"; a search from 6 would run to the end and add "ef".
  const int searchFrom = (to > from && text.at(to - 1) == u'\n') ? to - 1 : to;
  int lineEnd = int(text.indexOf(u'\n', searchFrom));
  if (lineEnd < 0) lineEnd = int(text.size());
  QString lines = text.mid(lineStart, std::max(0, lineEnd - lineStart));
  while (lines.startsWith(u'\n') || lines.startsWith(u'\r')) lines.remove(0, 1);
  while (lines.endsWith(u'\n') || lines.endsWith(u'\r')) lines.chop(1);
  const auto prompt = TerminalPrompt::text(lines);
  if (!prompt) {
    beep();
    return false;
  }
  const auto target = m_options.state ? m_options.state->currentTerminalTarget() : std::nullopt;
  if (!target) {
    beep();
    return false;
  }
  // Reached only with both a prompt and a target, so a refused call leaves the drawer as it was.
  setDrawerOpen(true);
  send(*target, *prompt);
  return true;
}

void TerminalSessions::showSettings() {
  if (m_options.showTerminalSettings) m_options.showTerminalSettings();
}
