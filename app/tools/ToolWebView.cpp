/*
 * Shows a tool's page in a web view and links it to the application. The constructor builds the
 * bridge, publishes the tool, injects the scripts and the channel into the page, then loads the
 * entry address and watches the tool's folder. Navigation passes through the page class, which
 * keeps the tool's own scheme inside and hands web and mail links to the desktop or to a replaced
 * opener. Teardown runs in a fixed order, as the page uses the bridge and the published tool.
 */
#include "app/tools/ToolWebView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QMenu>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "app/state/AppServices.h"
#include "app/tools/ToolBridge.h"
#include "app/tools/ToolScheme.h"
#include "platform/UserDefaults.h"
#include "platform/VaultWatcher.h"

namespace {

std::function<void(const QUrl&)>& externalOpener() {
  static std::function<void(const QUrl&)> opener;
  return opener;
}

bool isExternal(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// A window the page asked for (a link with a target): its first navigation goes to the
// desktop when it leaves for the web, and the window itself never shows.
class ExternalPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  // Each such page serves one navigation: whatever the address, it refuses to load it and deletes
  // itself.
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (isExternal(url)) ToolWebView::openExternally(url);
    deleteLater();
    return false;
  }
};

class ToolPageView : public QWebEnginePage {
 public:
  ToolPageView(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

 protected:
  // File addresses are refused however they come about. A clicked link stays inside only with the
  // tool scheme; web and mail addresses go out and other schemes are dropped. Navigation without a
  // click, such as the load of the entry page, is left to the base class.
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"file") return false;
    if (type == NavigationTypeLinkClicked) {
      if (scheme == QLatin1String(ToolScheme::name)) return true;
      if (isExternal(url)) ToolWebView::openExternally(url);
      return false;
    }
    return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
  }
  QWebEnginePage* createWindow(WebWindowType) override { return new ExternalPage(profile(), this); }
};

// The scripts run before the page's own, in the same JavaScript world as the page. The web channel
// must be set for that world too, or the scripts could not reach it. Subframes do not get them.
QWebEngineScript script(const QString& name, const QString& source) {
  QWebEngineScript s;
  s.setName(name);
  s.setSourceCode(source);
  s.setInjectionPoint(QWebEngineScript::DocumentCreation);
  s.setWorldId(QWebEngineScript::MainWorld);
  s.setRunsOnSubFrames(false);
  return s;
}

QString channelScript() {
  QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

UserDefaults& defaults() {
  if (AppServices* s = AppServices::shared()) return s->defaults();
  return UserDefaults::standard();
}

class InspectableView : public QWebEngineView {
 public:
  using QWebEngineView::QWebEngineView;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override {
    QMenu* menu = createStandardContextMenu();
    menu->addSeparator();
    QAction* inspect = menu->addAction(QStringLiteral("Untersuchen"));
    connect(inspect, &QAction::triggered, this, [this] {
      auto* tools = new QWebEngineView;
      tools->setAttribute(Qt::WA_DeleteOnClose);
      tools->setWindowTitle(QStringLiteral("Entwicklerwerkzeuge"));
      page()->setDevToolsPage(tools->page());
      tools->resize(900, 600);
      tools->show();
    });
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
  }
};

}  // namespace

void ToolWebView::setExternalOpener(std::function<void(const QUrl&)> opener) {
  externalOpener() = std::move(opener);
}

void ToolWebView::openExternally(const QUrl& url) {
  if (externalOpener())
    externalOpener()(url);
  else
    QDesktopServices::openUrl(url);
}

ToolWebView::ToolWebView(AppState& state, const Tool& tool, bool embedded, QWidget* parent)
    : QWidget(parent), m_state(state), m_tool(tool) {
  m_bridge = new ToolBridge(state, defaults(), tool, embedded, this);
  m_bridge->setDialogWindow(this);
  ToolScheme::publish(m_tool);

  m_view = new InspectableView(this);
  auto* page = new ToolPageView(ToolScheme::profile(), m_view);
  page->setBackgroundColor(Qt::transparent);
  m_view->setPage(page);
  m_channel = new QWebChannel(page);
  m_channel->registerObject(QStringLiteral("tamblixBridge"), new ToolBridgeEndpoint(m_bridge));
  page->setWebChannel(m_channel, QWebEngineScript::MainWorld);
  // The channel library comes first in the same source, so its definitions exist when the bridge
  // script runs.
  page->scripts().insert(script(QStringLiteral("tamblix-bridge"),
                                channelScript() + u'\n' + ToolBridge::bridgeScript(tool)));
  page->scripts().insert(
      script(QStringLiteral("tamblix-theme"), ToolBridge::themeScript(embedded)));

  const QString ownHost = ToolScheme::host(tool.slug);
  QPointer<QWebEnginePage> weakPage(page);
  // Asked against the page's current address, not the one first loaded. A clicked link may lead to
  // another host under the tool scheme, and there the check fails, as it does once the page is
  // gone.
  m_bridge->setOriginCheck([weakPage, ownHost] {
    if (!weakPage) return false;
    const QUrl url = weakPage->url();
    return url.scheme() == QLatin1String(ToolScheme::name) && url.host() == ownHost;
  });
  connect(page, &QWebEnginePage::loadFinished, this, &ToolWebView::loadFinished);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_view);
  setAttribute(Qt::WA_TranslucentBackground);

  load();
  startWatching();
}

ToolWebView::~ToolWebView() {
  delete m_watcher;
  // The page goes before the bridge it calls.
  delete m_view;
  m_view = nullptr;
  ToolScheme::withdraw(m_tool);
}

// Only the bridge gets the new tool. m_tool stays as published, so the destructor withdraws the
// same tool and the watcher's folder still matches.
void ToolWebView::setTool(const Tool& tool) { m_bridge->setTool(tool); }

void ToolWebView::setReloadToken(qint64 token) {
  if (token == m_reloadToken) return;
  m_reloadToken = token;
  load();
}

// At the entry address the page is reloaded past the cache, so changed files show up; from
// elsewhere in the tool this returns to the entry. m_loads counts requests, whether or not they
// succeed. The null test covers calls during teardown.
void ToolWebView::load() {
  if (!m_view) return;
  ++m_loads;
  const QUrl entry = ToolScheme::entryUrl(m_tool);
  if (m_view->page()->url() == entry)
    m_view->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
  else
    m_view->page()->load(entry);
}

void ToolWebView::startWatching() {
  delete m_watcher;
  // The reload is queued, so it runs from the event loop and not inside the watcher's callback. By
  // then the view may be gone, which the guarded pointer reveals.
  QPointer<ToolWebView> self(this);
  m_watcher = new VaultWatcher(
      {m_tool.url},
      [self] {
        QMetaObject::invokeMethod(
            self,
            [self] {
              if (self) self->load();
            },
            Qt::QueuedConnection);
      },
      this);
}

ToolWebView* createEmbeddedToolWebView(AppState& state, const Tool& tool, QWidget* parent) {
  return new ToolWebView(state, tool, true, parent);
}
