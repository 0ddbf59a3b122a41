#include "app/shell/PageRouter.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "core/notes/DailyNotes.h"

Route Route::resolve(const QString& raw, const AppState& state, const QDateTime& now) {
  Route r;
  r.item = SidebarItem::fromRaw(raw);
  const QString& payload = r.item.payload;
  switch (r.item.kind) {
    case SidebarItem::Kind::project:
      // All projects: a hidden one still opens by its string.
      r.project = state.projectWithSlug(payload);
      if (!r.project) r.missing = QStringLiteral("Projekt nicht gefunden");
      break;
    case SidebarItem::Kind::subpage:
      r.subpage = state.subpage(payload);
      if (r.subpage)
        r.identity = r.subpage->page.url;
      else
        r.missing = QStringLiteral("Unterseite nicht gefunden");
      break;
    case SidebarItem::Kind::tool:
      r.tool = state.tool(payload);
      if (r.tool)
        r.identity = r.tool->url;
      else
        r.missing = QStringLiteral("Werkzeug nicht gefunden");
      break;
    case SidebarItem::Kind::daily: {
      const auto date = DailyNoteConfig::dateFromKey(payload);
      r.day = date ? *date : now;
      r.identity = payload;  // a malformed key keeps its own text as the page's identity
      break;
    }
    case SidebarItem::Kind::file:
      // Compared exactly: another spelling of the same file is not the open file.
      if (state.openFiles().contains(payload)) {
        r.file = payload;
        r.identity = payload;
      } else {
        r.missing = QStringLiteral("Datei nicht mehr geöffnet");
      }
      break;
    default:
      break;
  }
  return r;
}

PageRouter::PageRouter(AppState& state, QWidget* parent, Clock now)
    : QWidget(parent), m_state(state), m_now(std::move(now)), m_layout(new QVBoxLayout(this)) {
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
  // A target may appear or vanish when the lists change under an unchanged string.
  for (auto signal : {&AppState::allProjectsChanged, &AppState::subpagesChanged,
                      &AppState::toolsChanged, &AppState::openFilesChanged})
    connect(&m_state, signal, this, &PageRouter::refresh);
  // While the library is still being listed no target can be found yet, and no note may be
  // read before interrupted saves are settled: the page waits for the lists.
  connect(&m_state, &AppState::listingLibraryChanged, this, [this] {
    if (!m_state.isListingLibrary() && !m_hasRoute) show(m_raw);
  });
}

void PageRouter::setFactory(SidebarItem::Kind kind, PageFactory factory) {
  m_factories.insert(int(kind), std::move(factory));
  // A page registered for the kind on screen replaces what stood there.
  if (m_hasRoute && m_route.item.kind == kind) apply(m_route, true);
}

void PageRouter::show(const QString& raw) {
  m_raw = raw;
  if (m_state.isListingLibrary()) return;
  apply(Route::resolve(raw, m_state, m_now ? m_now() : QDateTime::currentDateTime()), false);
}

void PageRouter::refresh() {
  if (!m_hasRoute) return;
  apply(Route::resolve(m_raw, m_state, m_now ? m_now() : QDateTime::currentDateTime()), false);
}

void PageRouter::apply(const Route& route, bool force) {
  const bool sameTarget = m_hasRoute && route.item == m_route.item &&
                          route.identity == m_route.identity && route.missing == m_route.missing &&
                          route.project == m_route.project;
  if (sameTarget && !force && m_page) {
    m_route = route;
    return;
  }
  const bool wasPage = m_hasRoute && !m_route.missing && m_page;
  const bool sameKind = m_hasRoute && route.item.kind == m_route.item.kind;
  m_route = route;
  m_hasRoute = true;

  if (!force && wasPage && sameKind && !route.missing && route.identity.isEmpty()) {
    const PageFactory factory = m_factories.value(int(route.item.kind));
    if (factory.retarget && factory.retarget(m_page, route)) {
      emit pageChanged();
      return;
    }
  }

  QWidget* next = nullptr;
  if (route.missing) {
    next = makeMissing(*route.missing);
  } else {
    const PageFactory factory = m_factories.value(int(route.item.kind));
    if (factory.create) next = factory.create(route, m_state, this);
    // A kind whose page is not registered leaves the area empty.
    if (!next) next = new QWidget(this);
  }
  next->setObjectName(QStringLiteral("routedPage"));
  if (m_page) {
    m_layout->removeWidget(m_page);
    m_page->hide();
    m_page->deleteLater();
  }
  m_page = next;
  m_layout->addWidget(next);
  next->show();
  ++m_pagesMade;
  emit pageChanged();
}

QWidget* PageRouter::makeMissing(const QString& text) {
  auto* label = new QLabel(text, this);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setFont(Font::adhd(14));
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, Theme::inkNS(0.55));
  label->setPalette(p);
  // The ink follows the look without rebuilding the label.
  connect(Theme::changes(), &ThemeChanges::changed, label, [label] {
    QPalette q = label->palette();
    q.setColor(QPalette::WindowText, Theme::inkNS(0.55));
    label->setPalette(q);
  });
  return label;
}
