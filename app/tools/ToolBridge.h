#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringView>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/index/NoteIndex.h"
#include "core/tools/ToolRequest.h"
#include "core/tools/Tools.h"

class AppState;
class UserDefaults;

// What a tool page reaches of the application: its own JSON store in "data/", the notes
// (under the manifest's permissions) and the shell (after the user's approval). One per
// tool web view. Calls arrive as JSON text through `call` (the web channel's slot) and are
// answered through `replied`; `handle` is the same without the channel.
class ToolBridge : public QObject {
  Q_OBJECT
 public:
  // The German texts of the bridge's errors.
  struct BridgeError {
    static QString permission(ToolPermission p);
    static QString badParams(const QString& what);
    static QString notFound(const QString& id);
    static QString failed() { return QStringLiteral("Schreiben fehlgeschlagen"); }
    static QString badKey();
    static QString stale();
    static QString shellDenied();
    static QString invalidRequest() { return QStringLiteral("Ungültige Anfrage"); }
  };

  // Exactly one of result and error is present.
  using Reply = std::function<void(const std::optional<JSONValue>& result, const QString& error)>;

  ToolBridge(AppState& state, UserDefaults& defaults, const Tool& tool, bool embedded,
             QObject* parent = nullptr);
  ~ToolBridge() override;

  const Tool& tool() const { return m_tool; }
  // Follows every update of the tool, so a changed manifest applies to the next call.
  void setTool(const Tool& tool) { m_tool = tool; }
  bool embedded() const { return m_embedded; }

  // The page's origin check: without it, or while it says no, nothing is answered but
  // "Ungültige Anfrage".
  void setOriginCheck(std::function<bool()> check) { m_originCheck = std::move(check); }
  // The window the approval dialog belongs to.
  void setDialogWindow(QWidget* window) { m_window = window; }
  // The page load now calling, counted up whenever a call comes from another document than
  // the last one (each load of the bridge script picks a new page key). Replies to calls of
  // an older load are dropped.
  int generation() const { return m_generation; }

  // One call's JSON body; `reply` runs once, at once or (for a shell command) later.
  void handle(const QByteArray& body, Reply reply);

  // The scripts injected into every page load, bridge first.
  static QString bridgeScript(const Tool& tool);
  static QString themeScript(bool embedded);
  // A JavaScript string literal of the text.
  static QString jsString(const QString& text);

  // The web channel's entry: the call as JSON text; the answer comes through `replied`
  // as {"id", "page", "result"} or {"id", "page", "error"}.
  void call(const QString& json);

  // Shell runs in flight, for tests.
  int runningCommands() const { return m_running; }

 signals:
  void replied(const QString& json);

 private:
  // One method a page may call: its name, the manifest permission it needs, and the member
  // that answers it.
  struct Method {
    QStringView name;
    void (ToolBridge::*handler)(const ToolRequest& request, const Reply& reply);
  };
  static const QList<Method>& methods();

  void run(const ToolRequest& request, Reply reply);
  void storeGet(const ToolRequest& request, const Reply& reply);
  void storeSet(const ToolRequest& request, const Reply& reply);
  void storeRemove(const ToolRequest& request, const Reply& reply);
  void storeList(const ToolRequest& request, const Reply& reply);
  void notesList(const ToolRequest& request, const Reply& reply);
  void notesRead(const ToolRequest& request, const Reply& reply);
  void notesOpen(const ToolRequest& request, const Reply& reply);
  void notesSearch(const ToolRequest& request, const Reply& reply);
  void notesAppend(const ToolRequest& request, const Reply& reply);
  void notesToggle(const ToolRequest& request, const Reply& reply);
  void shellRun(const ToolRequest& request, const Reply& reply);
  void runShell(const ToolRequest& request, Reply reply);
  std::optional<IndexedNote> note(const ToolRequest& request, QString& error) const;
  std::optional<QString> storeFile(const ToolRequest& request) const;

  AppState& m_state;
  UserDefaults& m_defaults;
  Tool m_tool;
  bool m_embedded;
  std::function<bool()> m_originCheck;
  QPointer<QWidget> m_window;
  int m_generation = 0;
  QString m_pageKey;
  int m_running = 0;
};

// What the page's web channel sees of the bridge: the one call slot and the reply signal,
// nothing else (the bridge's other members stay out of the page's reach).
class ToolBridgeEndpoint : public QObject {
  Q_OBJECT
 public:
  explicit ToolBridgeEndpoint(ToolBridge* bridge);
  Q_INVOKABLE void call(const QString& json);

 signals:
  void replied(const QString& json);

 private:
  QPointer<ToolBridge> m_bridge;
};
