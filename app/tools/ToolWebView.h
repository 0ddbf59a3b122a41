#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>

#include "core/tools/Tools.h"

class AppState;
class QWebChannel;
class QWebEngineView;
class ToolBridge;
class ToolPage;
class VaultWatcher;

// One user tool's page in a web view, on the tool page and embedded in a start-page card.
// The page comes from the tool's own origin (ToolScheme), reaches the application through
// its bridge, reloads when other programs change files in the tool folder or when its owner
// raises the reload token, and hands links that leave the tool to the desktop.
class ToolWebView : public QWidget {
  Q_OBJECT
 public:
  ToolWebView(AppState& state, const Tool& tool, bool embedded, QWidget* parent = nullptr);
  ~ToolWebView() override;

  // Called with the current tool on every update: the bridge follows it at once; loading
  // keeps the entry of the tool the view was made with.
  void setTool(const Tool& tool);
  // Each change of the token reloads the page once.
  void setReloadToken(qint64 token);
  qint64 reloadToken() const { return m_reloadToken; }
  // (Re)loads the entry page, or the placeholder while it is missing.
  void load();

  ToolBridge& bridge() const { return *m_bridge; }
  QWebEngineView* view() const { return m_view; }
  const Tool& loadedTool() const { return m_tool; }
  int loadCount() const { return m_loads; }

  // Where links to the web and mail go; the desktop's handler unless a test replaces it.
  static void setExternalOpener(std::function<void(const QUrl&)> opener);
  static void openExternally(const QUrl& url);

 signals:
  void loadFinished(bool ok);

 private:
  void startWatching();

  AppState& m_state;
  Tool m_tool;
  ToolBridge* m_bridge;
  QWebEngineView* m_view;
  QWebChannel* m_channel;
  QPointer<VaultWatcher> m_watcher;
  qint64 m_reloadToken = 0;
  int m_loads = 0;
};

// The embedded form for a start-page card of kind "tool" or "custom".
ToolWebView* createEmbeddedToolWebView(AppState& state, const Tool& tool, QWidget* parent);
