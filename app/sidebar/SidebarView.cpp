/*
 * Keeps the sidebar's widgets in step with the application state. Change signals call schedule(),
 * which queues one reconcile(); that takes a fresh input(), asks SidebarModel for the entries and
 * matches them by key to the widgets already there. m_entries holds the current entries and
 * m_entryIndex their positions, and clicks, menus and keys look their entry up there. Actions
 * write to the state, the settings or the view's own folding flags and leave the redraw to the
 * next reconcile. Terminal attention takes a shorter way and patches single rows.
 */
#include "app/sidebar/SidebarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <utility>

#include "app/look/ActionMenu.h"
#include "app/look/BrandHeader.h"
#include "app/look/Theme.h"
#include "app/pages/NewSubpageSheet.h"
#include "app/settings/AppSettings.h"
#include "app/settings/SettingKeys.h"
#include "app/sidebar/ProjectDialogs.h"
#include "app/sidebar/SidebarBlocks.h"
#include "app/sidebar/SidebarListContent.h"
#include "app/sidebar/SidebarListParts.h"
#include "app/sidebar/SidebarRows.h"
#include "app/state/AppServices.h"
#include "app/state/AppState.h"
#include "app/state/PaletteState.h"
#include "app/state/RequestHub.h"
#include "app/state/TerminalSessions.h"
#include "app/sync/SyncCoordinator.h"
#include "app/tools/ToolContextMenu.h"
#include "core/vault/SidebarGroups.h"
#include "core/vault/SidebarPins.h"
#include "platform/FileReveal.h"
#include "platform/UserDefaults.h"

using SidebarModel::Action;
using SidebarModel::Entry;
using SidebarModel::MenuItem;

namespace {

const QString& kSelection = SettingKeys::lastSelection;
const QString& kPins = SettingKeys::sidebarPinned;
const QString& kGroups = SettingKeys::sidebarCollapsedGroups;
constexpr int kNewToolDelayMs = 300;
// Dynamic property with the Entry::Kind a list widget was built for; reconcile() compares it
// before it casts the widget.
const char* const kKind = "sidebarEntryKind";

}  // namespace

// ---- Construction ----------------------------------------------------------------------

SidebarView::SidebarView(AppServices& services, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_state(services.appState()),
      m_defaults(services.defaults()) {
  setObjectName(QStringLiteral("sidebarView"));
  setFocusPolicy(Qt::NoFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 2, 0, 0);
  column->setSpacing(0);

  m_brand = new Look::BrandHeader(false, 14, this);
  // The sidebar's own row height; the width follows the sidebar, down to the icon mode's.
  m_brand->setFixedHeight(28);
  m_brand->setMinimumWidth(0);
  // As high as the brand header. reconcileTop() shows exactly one of the two, so the search field
  // keeps its place when they swap.
  m_headerSpace = new SidebarGap(28, this);
  column->addWidget(m_brand);
  column->addWidget(m_headerSpace);
  column->addSpacing(10);

  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(8, 0, 8, 0);
  m_search = new SidebarSearchField(this);
  searchRow->addWidget(m_search);
  column->addLayout(searchRow);
  connect(m_search, &QAbstractButton::clicked, this,
          [this] { m_services.palette().toggle(PaletteMode::switcher); });

  m_pageArea = new QWidget(this);
  m_pageArea->setObjectName(QStringLiteral("sidebarPages"));
  auto* pages = new QVBoxLayout(m_pageArea);
  pages->setContentsMargins(8, 6, 8, 0);
  pages->setSpacing(2);
  m_chips = new SidebarPageChips(m_pageArea);
  pages->addWidget(m_chips);
  // These keys and their order must match what SidebarModel::pageRows() returns: reconcileTop()
  // pairs rows and entries by index, while a click looks its entry up by the key stored here.
  for (const QString& key : {QStringLiteral("page|private"), QStringLiteral("page|work")}) {
    auto* row = new SidebarNavRow(m_pageArea);
    row->setProperty("sidebarKey", key);
    row->setObjectName(QStringLiteral("sidebarPageRow"));
    wireRow(row);
    pages->addWidget(row);
    m_pageRows.append(row);
  }
  column->addWidget(m_pageArea);
  connect(m_chips, &SidebarPageChips::selected, this,
          [this](BoardPage page) { select(SidebarItem::boardPage(page).raw()); });

  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("sidebarList"));
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setWidgetResizable(true);
  m_scroll->setFocusPolicy(Qt::NoFocus);
  m_scroll->setAutoFillBackground(false);
  m_scroll->viewport()->setAutoFillBackground(false);
  m_list = new SidebarListContent(m_scroll);
  m_list->setAutoFillBackground(false);
  m_list->openFiles = [this](const QStringList& files) {
    if (m_services.openFiles) m_services.openFiles(files, std::nullopt);
  };
  m_scroll->setWidget(m_list);
  // The scroll area fills what it holds; the list lies on the sidebar's own surface.
  m_list->setAutoFillBackground(false);
  column->addWidget(m_scroll, 1);

  column->addWidget(new SidebarHairline(this));

  m_footer = new QWidget(this);
  m_footer->setObjectName(QStringLiteral("sidebarFooter"));
  auto* footer = new QVBoxLayout(m_footer);
  footer->setContentsMargins(8, 8, 8, 8);
  footer->setSpacing(2);
  m_dock = new QWidget(m_footer);
  m_dock->setObjectName(QStringLiteral("sidebarDock"));
  auto* dock = new QBoxLayout(QBoxLayout::LeftToRight, m_dock);
  dock->setContentsMargins(0, 0, 0, 0);
  dock->setSpacing(2);
  // The buttons are built once, from the items of this moment. Later reconciles update only their
  // active mark and height, by index, so the items must keep their order whatever the input says.
  for (const SidebarModel::DockItem& item : SidebarModel::dockItems(input())) {
    auto* button = new DockIconButton(item.symbol, 32, m_dock);
    button->setObjectName(QStringLiteral("dock-") + item.id);
    button->setToolTip(item.help);
    button->setAccessibleName(item.title);
    const QString id = item.id;
    // The id of a dock item doubles as its navigation string, except for "daily", which opens
    // today's note through the state instead.
    connect(button, &QAbstractButton::clicked, this, [this, id] {
      if (id == QLatin1StringView("daily"))
        m_state.openDailyNote(QDateTime::currentDateTime());
      else
        select(id);
    });
    dock->addWidget(button, 1);
    m_dockButtons.append(button);
  }
  m_newItem = new DockIconButton(QStringLiteral("plus"), 32, m_dock);
  m_newItem->setObjectName(QStringLiteral("dock-new"));
  m_newItem->setToolTip(QStringLiteral("Neu anlegen …"));
  m_newItem->setAccessibleName(QStringLiteral("Neu anlegen"));
  connect(m_newItem, &QAbstractButton::clicked, this, [this] {
    QMenu* menu = newItemMenu();
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_newItem->mapToGlobal(QPoint(0, m_newItem->height())));
  });
  dock->addWidget(m_newItem, 1);
  m_settings = new DockIconButton(QStringLiteral("gearshape"), 32, m_dock);
  m_settings->setObjectName(QStringLiteral("dock-settings"));
  m_settings->setToolTip(QStringLiteral("Einstellungen (Strg+,)"));
  m_settings->setAccessibleName(QStringLiteral("Einstellungen"));
  connect(m_settings, &QAbstractButton::clicked, this, [this] { m_services.showSettings(); });
  dock->addWidget(m_settings, 1);
  footer->addWidget(m_dock);
  column->addWidget(m_footer);

  // Everything the sidebar shows follows these; a burst of signals reconciles once.
  for (auto signal : {&AppState::projectsChanged, &AppState::allProjectsChanged,
                      &AppState::subpagesChanged, &AppState::toolsChanged,
                      &AppState::openFilesChanged, &AppState::usingFolderProjectsChanged})
    connect(&m_state, signal, this, &SidebarView::schedule);
  // The selection, the pins and the folded groups are stored settings, so writing one is enough to
  // refresh the sidebar. The animation flag may be set after schedule(), because the reconcile is
  // queued and reads it later.
  connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
    if (key == kSelection || key == kPins || key == kGroups) schedule();
    // Pins and folded groups move the list; a navigation does not.
    if (key == kPins || key == kGroups) m_animate = true;
  });
  connect(&m_services.settings(), &AppSettings::changed, this, &SidebarView::schedule);
  // The palette lights the search field only: no list to rebuild.
  connect(&m_services.palette(), &PaletteState::presentedChanged, this,
          [this] { m_search->setActive(m_services.palette().isPresented()); });
  if (TerminalSessions* registry = terminals()) {
    connect(registry, &TerminalSessions::sessionsChanged, this, &SidebarView::schedule);
    // A bell or new output changes one row's dot: patched at once, no list rebuilt.
    connect(registry, &TerminalSessions::attentionChanged, this, &SidebarView::patchAttention);
  }
  if (auto* sync = m_services.service<SyncCoordinator>())
    connect(sync, &SyncCoordinator::stateChanged, this, &SidebarView::schedule);
  // The rows read their colours from the theme while painting, so a repaint is enough and no entry
  // has to be recomputed.
  connect(Theme::changes(), &ThemeChanges::changed, this, [this] {
    for (QWidget* w : findChildren<QWidget*>()) w->update();
  });
  connect(&RequestHub::instance(), &RequestHub::addProjectRequested, this,
          [this] { openAddProject(); });
  connect(&RequestHub::instance(), &RequestHub::addSubpageRequested, this,
          [this](const QString& slug) { openAddSubpage(slug); });

  // Runs directly instead of through schedule(), so the sidebar is filled when the constructor
  // returns.
  reconcile();
}

SidebarView::~SidebarView() = default;

// Within one mode the layouts and the rows' own painting follow the width. Only crossing the
// threshold of 140 changes the entries: 270 to 200 reconciles nothing, 200 to 130 does.
void SidebarView::setSidebarWidth(double width) {
  if (width == m_width) return;
  const bool modeChanged = SidebarModel::iconMode(width) != SidebarModel::iconMode(m_width);
  m_width = width;
  if (modeChanged) reconcile();
}

// Takes a snapshot of everything the model reads. A list that was never stored counts as the empty
// list "[]", and without a sync service the conflict count keeps its default of 0.
SidebarModel::Input SidebarView::input() const {
  SidebarModel::Input in;
  in.state = &m_state;
  in.settings = &m_services.settings();
  in.selection = m_state.lastSelection();
  in.pinsJson = m_defaults.string(kPins).value_or(QStringLiteral("[]"));
  in.groupsJson = m_defaults.string(kGroups).value_or(QStringLiteral("[]"));
  in.width = m_width;
  in.collapsedFolders = m_collapsedFolders;
  in.showHidden = m_showHidden;
  in.minimalSidebar = m_services.settings().minimalSidebar();
  in.palettePresented = m_services.palette().isPresented();
  if (const auto* sync = m_services.service<SyncCoordinator>())
    in.conflictCount = sync->state().openConflictCount();
  // The lookups hold a guarded pointer, so an input that outlives the registry reports no
  // attention and no running terminal. Without a registry both stay empty functions.
  if (QPointer<TerminalSessions> terminals = this->terminals()) {
    in.attention = [terminals](const QString& key) {
      const auto a = terminals ? terminals->attention(key) : std::nullopt;
      return a ? a->level : TerminalAttention::Level::none;
    };
    in.terminalRunning = [terminals](const QString& key) {
      return terminals && terminals->running(key);
    };
  }
  return in;
}

// ---- Reconciling -----------------------------------------------------------------------

void SidebarView::schedule() {
  // The first call of a burst queues the reconcile; the others find the flag set and return.
  if (m_pending) return;
  m_pending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A direct reconcile in the meantime has cleared the flag, and the queued call then has
        // nothing left to do.
        if (m_pending) reconcile();
      },
      Qt::QueuedConnection);
}

void SidebarView::reconcileNow() { reconcile(); }

TerminalSessions* SidebarView::terminals() const {
  // The registry of this view's services goes before the shared one.
  if (TerminalSessions* own = m_services.service<TerminalSessions>()) return own;
  return TerminalSessions::shared();
}

// Brings single rows up to date between two reconciles. The new level goes into m_entries as well
// as into the row, because the next patch is computed against m_entries; otherwise the same
// difference would be found again.
void SidebarView::patchAttention() {
  TerminalSessions* registry = terminals();
  const auto level = [registry](const QString& key) {
    const auto a = registry ? registry->attention(key) : std::nullopt;
    return a ? a->level : TerminalAttention::Level::none;
  };
  for (const SidebarModel::AttentionPatch& patch :
       SidebarModel::attentionPatches(m_entries, level)) {
    Entry& e = m_entries[patch.index];
    e.attention = patch.level;
    if (SidebarNavRow* row = rowFor(e.key)) row->setAttention(patch.level);
  }
}

// Rebuilds the entries in the order page rows, list, sync row, and reuses a list widget wherever
// its key and kind still match. What is left over is retired, and new widgets are made for new
// keys. Reuse is what lets chevrons turn and keeps a row alive across its own drag.
void SidebarView::reconcile() {
  m_pending = false;
  ++m_reconciles;
  const SidebarModel::Input in = input();
  // The flag is taken first and so is spent even when nothing moves. A hidden sidebar and a change
  // between icon and full mode jump to the new state.
  const bool animate =
      std::exchange(m_animate, false) && isVisible() && in.iconMode() == m_shownIconMode;
  m_shownIconMode = in.iconMode();
  // Pointers from entry() end here. The index holds positions in m_entries, so the two are cleared
  // and filled together.
  m_entries.clear();
  m_entryIndex.clear();
  reconcileTop(in);

  const QList<Entry> entries = SidebarModel::list(in);
  // Each entry takes its widget out of `old`; whatever remains there after the loop has no entry
  // any more.
  QHash<QString, QWidget*> old = std::move(m_widgets);
  m_widgets.clear();
  m_order.clear();
  QList<QWidget*> ordered;
  ordered.reserve(entries.size());
  for (const Entry& e : entries) {
    QWidget* w = old.take(e.key);
    // The casts below trust the kind, so a key that now stands for another kind gets a new widget.
    if (w && w->property(kKind).toInt() != int(e.kind)) {
      retire(w, animate);
      w = nullptr;
    }
    if (!w) {
      w = widgetForEntry(e, m_list);
      ++m_created;
    } else {
      switch (e.kind) {
        case Entry::Kind::row:
          static_cast<SidebarNavRow*>(w)->setEntry(e, animate);
          break;
        case Entry::Kind::gap:
          w->setFixedHeight(e.height);
          break;
        case Entry::Kind::groupHeader:
          static_cast<SidebarGroupHeader*>(w)->setHeader(e.title, e.count.value_or(0), e.collapsed,
                                                         animate);
          break;
        case Entry::Kind::hiddenHeader:
          // The header takes "expanded" while the entry stores "collapsed", hence the negation.
          static_cast<SidebarHiddenHeader*>(w)->set(e.title, !e.collapsed, animate);
          break;
        case Entry::Kind::hiddenProject:
          static_cast<SidebarHiddenProjectRow*>(w)->setName(e.title);
          break;
        // A label keeps the title it was built with.
        case Entry::Kind::sectionLabel:
          break;
      }
    }
    m_widgets.insert(e.key, w);
    m_order.append(e.key);
    ordered.append(w);
    // Taken before the append, when the size is still the position the entry is about to get.
    m_entryIndex.insert(e.key, int(m_entries.size()));
    m_entries.append(e);
  }
  for (QWidget* w : std::as_const(old)) retire(w, animate);
  m_list->setItems(ordered, entries, animate);
  reconcileFooter(in);
  // Comes last because it needs the new entries and widgets: the focused key may have disappeared
  // with this reconcile.
  paintFocus();
}

// Updates the part above the list. Brand and chips belong to full mode's look, the page rows to
// icon mode, and visibility alone switches between them; no widget is created or deleted here.
void SidebarView::reconcileTop(const SidebarModel::Input& in) {
  const bool icon = in.iconMode();
  const bool brand = SidebarModel::header(in) == SidebarModel::Header::brand;
  m_brand->setVisible(brand);
  m_headerSpace->setVisible(!brand);
  m_brand->setIconMode(icon);
  m_search->setIconMode(icon);
  m_search->setActive(in.palettePresented);
  static_cast<QVBoxLayout*>(m_pageArea->layout())->setContentsMargins(8, icon ? 2 : 6, 8, 0);
  m_chips->setVisible(!icon);
  for (BoardPage page : {BoardPage::privat, BoardPage::work})
    m_chips->chip(page)->setName(BoardPages::name(page, m_services.settings()));
  const SidebarItem item = in.item();
  // A selection that is no board page leaves both chips unselected.
  m_chips->setSelected(item.kind == SidebarItem::Kind::page ? std::optional(item.page)
                                                            : std::nullopt);
  const QList<Entry> rows = SidebarModel::pageRows(in);
  // In full mode the rows are hidden but still filled and indexed, so entry() knows their keys in
  // both modes. pageRows() must return at least as many entries as there are rows.
  for (int i = 0; i < m_pageRows.size(); ++i) {
    m_pageRows[i]->setVisible(icon);
    m_pageRows[i]->setEntry(rows[i]);
    m_entryIndex.insert(rows[i].key, int(m_entries.size()));
    m_entries.append(rows[i]);
  }
}

void SidebarView::reconcileFooter(const SidebarModel::Input& in) {
  const bool icon = in.iconMode();
  const std::optional<Entry> sync = SidebarModel::syncRow(in);
  if (sync) {
    // The row exists only while conflicts are open: the first one creates it above the dock, and
    // once the model returns no entry it is retired and the pointer cleared, so a later conflict
    // builds a new row.
    if (!m_syncRow) {
      m_syncRow = new SidebarNavRow(m_footer);
      m_syncRow->setObjectName(QStringLiteral("sidebarSyncRow"));
      // The key has to be "sync", the literal by which widgetFor() and focusableKeys() know this
      // row.
      m_syncRow->setProperty("sidebarKey", sync->key);
      wireRow(m_syncRow);
      static_cast<QVBoxLayout*>(m_footer->layout())->insertWidget(0, m_syncRow);
      ++m_created;
    }
    m_syncRow->setEntry(*sync);
    m_entryIndex.insert(sync->key, int(m_entries.size()));
    m_entries.append(*sync);
  } else if (m_syncRow) {
    retire(m_syncRow);
    m_syncRow = nullptr;
  }
  auto* dock = static_cast<QBoxLayout*>(m_dock->layout());
  dock->setDirection(icon ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  const double height = SidebarModel::dockHeight(icon);
  const QList<SidebarModel::DockItem> items = SidebarModel::dockItems(in);
  for (int i = 0; i < m_dockButtons.size() && i < items.size(); ++i) {
    m_dockButtons[i]->setActive(items[i].active);
    m_dockButtons[i]->setTileHeight(height);
  }
  m_newItem->setTileHeight(height);
  // The settings button is hidden in icon mode, so it keeps the full mode's height of 32, while
  // the others change to 34.
  m_settings->setTileHeight(32);
  m_settings->setVisible(!icon);
}

// Builds the widget for a new key and connects it. The handlers capture a key or a slug rather
// than the entry, since m_entries is rebuilt by every reconcile while the widget stays.
QWidget* SidebarView::widgetForEntry(const Entry& e, QWidget* parent) {
  QWidget* w = nullptr;
  const QString key = e.key;
  switch (e.kind) {
    case Entry::Kind::row: {
      auto* row = new SidebarNavRow(parent);
      row->setProperty("sidebarKey", key);
      row->setEntry(e);
      wireRow(row);
      w = row;
      break;
    }
    case Entry::Kind::gap:
      w = new SidebarGap(e.height, parent);
      break;
    case Entry::Kind::sectionLabel:
      w = new SidebarPinnedLabel(e.title, parent);
      break;
    case Entry::Kind::groupHeader: {
      auto* header = new SidebarGroupHeader(parent);
      header->setHeader(e.title, e.count.value_or(0), e.collapsed);
      // Looks the entry up at the click; if the key is gone by then, nothing happens.
      connect(header, &QAbstractButton::clicked, this, [this, key] {
        if (const Entry* current = entry(key)) toggleGroup(current->groupKey);
      });
      w = header;
      break;
    }
    case Entry::Kind::hiddenHeader: {
      auto* header = new SidebarHiddenHeader(parent);
      header->set(e.title, !e.collapsed);
      connect(header, &QAbstractButton::clicked, this, [this] { toggleHidden(); });
      w = header;
      break;
    }
    case Entry::Kind::hiddenProject: {
      auto* row = new SidebarHiddenProjectRow(parent);
      row->setName(e.title);
      // Fixed for the widget's life: setName() on a reused row changes the title alone, so one key
      // must stand for one project.
      const QString slug = e.subject;
      connect(row->button, &QAbstractButton::clicked, this, [this, slug] {
        if (const auto project = m_state.projectWithSlug(slug)) m_state.unhideProject(*project);
      });
      w = row;
      break;
    }
  }
  w->setProperty(kKind, int(e.kind));
  return w;
}

// Connects a row of the list, the page area or the footer alike. The key is read from the property
// when a signal arrives, so the property must be set before the row can be used.
void SidebarView::wireRow(SidebarNavRow* row) {
  connect(row, &SidebarNavRow::activated, this,
          [this, row] { activate(row->property("sidebarKey").toString()); });
  connect(row, &SidebarNavRow::chevronClicked, this,
          [this, row] { toggleFolder(row->entry().folderSlug); });
  connect(row, &SidebarNavRow::menuRequested, this, [this, row](const QPoint& pos) {
    showMenu(row->property("sidebarKey").toString(), pos);
  });
  // The pins are read at the drop, not at the start of the drag, so a change made in between is
  // kept.
  connect(row, &SidebarNavRow::pinDropped, this,
          [this](const QString& dragged, const QString& target) {
            setPins(SidebarModel::movePin(m_defaults.string(kPins).value_or(QStringLiteral("[]")),
                                          dragged, target));
          });
}

// Takes a widget out of use without deleting it on the spot, so that a handler of the widget still
// on the call stack can return. Callers drop their own pointer to it.
void SidebarView::retire(QWidget* widget, bool animate) {
  if (!widget) return;
  auto* row = qobject_cast<SidebarNavRow*>(widget);
  // A row inside its own drag lives until the drag is over.
  if (row && row->dragging()) {
    widget->hide();
    connect(row, &SidebarNavRow::dragFinished, row, &QObject::deleteLater);
    return;
  }
  // Only a widget visible in the list can leave with motion; the sync row, a child of the footer,
  // goes at once.
  if (animate && widget->parentWidget() == m_list && widget->isVisible()) {
    m_list->leave(widget);
    return;
  }
  widget->hide();
  widget->deleteLater();
}

bool SidebarView::listMoving() const { return m_list->moving(); }

// Returns null for an unknown key. The pointer leads into m_entries and holds only until the next
// reconcile, so menu actions copy the entry instead.
const Entry* SidebarView::entry(const QString& key) const {
  const auto it = m_entryIndex.constFind(key);
  return it == m_entryIndex.cend() ? nullptr : &m_entries[*it];
}

// m_widgets covers the list alone; the page rows and the sync row live outside it and are tried
// afterwards.
QWidget* SidebarView::widgetFor(const QString& key) const {
  if (QWidget* w = m_widgets.value(key)) return w;
  for (SidebarNavRow* row : m_pageRows)
    if (row->property("sidebarKey").toString() == key) return row;
  if (m_syncRow && key == QLatin1StringView("sync")) return m_syncRow;
  return nullptr;
}

SidebarNavRow* SidebarView::rowFor(const QString& key) const {
  return qobject_cast<SidebarNavRow*>(widgetFor(key));
}

QWidget* SidebarView::listArea() const { return m_list; }

QList<DockIconButton*> SidebarView::dockButtons() const {
  QList<DockIconButton*> out = m_dockButtons;
  out << m_newItem << m_settings;
  return out;
}

// ---- Actions ---------------------------------------------------------------------------

void SidebarView::select(const QString& raw) { m_state.setLastSelection(raw); }

void SidebarView::setPins(const QString& json) { m_defaults.setValue(kPins, json); }

void SidebarView::activate(const QString& key) {
  const Entry* e = entry(key);
  if (!e) return;
  // A row that adds a sub-page opens the sheet and leaves the selection as it is. An entry with
  // neither field does nothing.
  if (!e->addSubpage.isEmpty()) {
    openAddSubpage(e->addSubpage);
    return;
  }
  if (!e->target.isEmpty()) select(e->target);
}

void SidebarView::toggleFolder(const QString& slug) {
  if (slug.isEmpty()) return;
  // remove() returns false when the slug was not folded, and then it is inserted. The set lives in
  // this view and sends no change signal, so the animation and the reconcile are requested here.
  if (!m_collapsedFolders.remove(slug)) m_collapsedFolders.insert(slug);
  m_animate = true;
  schedule();
}

// Only writes the setting; its change signal then requests both the reconcile and the animation.
void SidebarView::toggleGroup(const QString& key) {
  const SidebarGroups groups =
      SidebarGroups::fromJson(m_defaults.string(kGroups).value_or(QStringLiteral("[]")));
  m_defaults.setValue(kGroups, groups.toggling(key).json());
}

void SidebarView::toggleHidden() {
  m_showHidden = !m_showHidden;
  m_animate = true;
  schedule();
}

// Returns a menu owned by this view, empty when the key is unknown or the model has no items for
// the entry. Whoever shows it arranges its deletion, as showMenu() does.
QMenu* SidebarView::menuFor(const QString& key) {
  const Entry* e = entry(key);
  auto* menu = new ActionMenu(this);
  menu->setObjectName(QStringLiteral("sidebarRowMenu"));
  if (e) fillMenu(*menu, SidebarModel::menu(input(), *e), *e);
  return menu;
}

QMenu* SidebarView::newItemMenu() {
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("sidebarNewItemMenu"));
  // No row belongs to this menu, so a blank entry stands in; it is not active, and runMenuItem()
  // therefore leaves the selection alone on its account.
  fillMenu(*menu, SidebarModel::newItemMenu(input()), Entry{});
  return menu;
}

void SidebarView::fillMenu(QMenu& menu, const QList<MenuItem>& items, const Entry& entry) {
  for (const MenuItem& item : items) {
    if (!item.action) {
      menu.addSeparator();
      continue;
    }
    // A placeholder in the model's list: the tool adds its own actions at this position. If the
    // tool has gone, nothing is added.
    if (*item.action == Action::toolEntries) {
      if (const auto tool = m_state.tool(item.subject))
        ToolContextMenu::append(menu, m_state, *tool);
      continue;
    }
    QAction* action = menu.addAction(item.text);
    action->setEnabled(item.enabled);
    action->setProperty("destructive", item.destructive);
    // Item and entry are captured by value, because a reconcile can replace m_entries while the
    // menu is open.
    connect(action, &QAction::triggered, this, [this, item, entry] { runMenuItem(item, entry); });
  }
}

void SidebarView::showMenu(const QString& key, const QPoint& globalPos) {
  QMenu* menu = menuFor(key);
  if (menu->isEmpty()) {
    delete menu;
    return;
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPos);
}

// Expects an item with an action; dividers are not connected to it. Projects are looked up again
// by slug, so an item whose project vanished while the menu was open does nothing. `entry` is the
// row as it was when the menu was filled.
void SidebarView::runMenuItem(const MenuItem& item, const Entry& entry) {
  switch (*item.action) {
    case Action::togglePin:
      setPins(SidebarPins::fromJson(m_defaults.string(kPins).value_or(QStringLiteral("[]")))
                  .toggling(item.subject)
                  .json());
      break;
    case Action::newSubproject:
      if (const auto p = m_state.projectWithSlug(item.subject)) openAddProject(p);
      break;
    case Action::newSubpage:
      if (const auto p = m_state.projectWithSlug(item.subject)) {
        openAddSubpage(p->slug);
      }
      break;
    case Action::openTerminal: {
      TerminalSessions* terminals = m_services.service<TerminalSessions>();
      if (!terminals) terminals = TerminalSessions::shared();
      if (terminals) terminals->openDrawer(item.subject);
      break;
    }
    case Action::hide:
      if (const auto p = m_state.projectWithSlug(item.subject)) {
        // Leaves the project's page before the project is hidden, so the selection does not point
        // at it afterwards.
        if (entry.active) select(QStringLiteral("start"));
        m_state.hideProject(*p);
      }
      break;
    case Action::remove:
      if (const auto p = m_state.projectWithSlug(item.subject)) {
        if (entry.active) select(QStringLiteral("start"));
        m_state.removeCustomProject(*p);
      }
      break;
    case Action::rename:
      openRename(item.subject);
      break;
    case Action::reveal:
      FileReveal::reveal(item.subject);
      break;
    case Action::openInWindow:
      if (entry.active) select(QStringLiteral("start"));
      // The file leaves the sidebar's open files first and is then opened again in a window of its
      // own.
      m_state.closeFile(item.subject);
      if (m_services.openFiles) m_services.openFiles({item.subject}, ExternalFileMode::window);
      break;
    case Action::close:
      if (entry.active) select(QStringLiteral("start"));
      m_state.closeFile(item.subject);
      break;
    case Action::newProject:
      openAddProject();
      break;
    case Action::newTool:
      // The delayed request has the hub as its context, not this view, so it is still sent if the
      // view has been deleted by then.
      select(QStringLiteral("tools"));
      // The workshop page listens by then.
      QTimer::singleShot(kNewToolDelayMs, &RequestHub::instance(),
                         [] { RequestHub::instance().requestNewTool(); });
      break;
    case Action::newTemplate:
      m_state.createTemplate();
      break;
    case Action::openMarkdown:
      if (m_services.presentOpenPanel) m_services.presentOpenPanel(std::nullopt);
      break;
    // fillMenu() expands this item and creates no action for it, so it does not arrive here; the
    // case completes the switch.
    case Action::toolEntries:
      break;
  }
}

// ---- Dialogs ---------------------------------------------------------------------------

void SidebarView::openAddProject(const std::optional<Project>& parent) {
  // The dialogs share m_dialog, so opening one closes the one before it.
  if (m_dialog) m_dialog->close();
  m_dialog = ProjectDialogs::newProject(m_state, parent, window());
  m_dialog->open();
}

void SidebarView::openAddSubpage(const QString& slug) {
  // The target is settled before an open dialog is closed: a slug without a project leaves that
  // dialog standing.
  const std::optional<Project> project = ProjectDialogs::subpageTarget(m_state, slug);
  if (!project) return;
  if (m_dialog) m_dialog->close();
  auto* sheet = new NewSubpageSheet(m_state, *project, window());
  m_dialog = sheet;
  sheet->open();
}

void SidebarView::openRename(const QString& subpagePath) {
  // Looked up first for the same reason as in openAddSubpage(): a path that no longer exists
  // closes nothing.
  const auto match = m_state.subpage(subpagePath);
  if (!match) return;
  if (m_dialog) m_dialog->close();
  m_dialog = ProjectDialogs::renameSubpage(m_state, match->page, match->project, window());
  m_dialog->open();
}

// ---- Keyboard --------------------------------------------------------------------------

QStringList SidebarView::focusableKeys() const {
  // Keys in the order in which the arrows walk them, from top to bottom. Gaps, the section label
  // and hidden projects are left out, and the page rows count only in icon mode, where they are
  // visible.
  QStringList keys;
  if (SidebarModel::iconMode(m_width))
    for (SidebarNavRow* row : m_pageRows) keys << row->property("sidebarKey").toString();
  for (const QString& key : m_order) {
    const Entry* e = entry(key);
    if (e && (e->kind == Entry::Kind::row || e->kind == Entry::Kind::groupHeader ||
              e->kind == Entry::Kind::hiddenHeader))
      keys << key;
  }
  if (m_syncRow) keys << QStringLiteral("sync");
  return keys;
}

void SidebarView::paintFocus() {
  const QStringList keys = focusableKeys();
  // A focused key that is missing, or was cleared by enterKeyboard(), is replaced by the first
  // active entry, or by the first key if none is active.
  if (m_keyboard && !keys.contains(m_focusKey)) {
    m_focusKey.clear();
    for (const QString& key : keys)
      if (const Entry* e = entry(key); e && e->active) {
        m_focusKey = key;
        break;
      }
    if (m_focusKey.isEmpty() && !keys.isEmpty()) m_focusKey = keys.first();
  }
  for (const QString& key : keys) {
    // Outside keyboard mode this is false for each key, so the same loop also removes the ring.
    const bool on = m_keyboard && key == m_focusKey;
    QWidget* w = widgetFor(key);
    if (auto* row = qobject_cast<SidebarNavRow*>(w))
      row->setKeyboardFocus(on);
    else if (auto* header = qobject_cast<SidebarGroupHeader*>(w))
      header->setKeyboardFocus(on);
    else if (auto* hidden = dynamic_cast<SidebarHiddenHeader*>(w))
      hidden->setKeyboardFocus(on);
    // Only the list scrolls; page rows and the sync row are outside the scroll area. The 8 leaves
    // some space above or below the row.
    if (on && w && w->parentWidget() == m_list) m_scroll->ensureWidgetVisible(w, 0, 8);
  }
}

void SidebarView::enterKeyboard() {
  QWidget* focus = QApplication::focusWidget();
  // Remembers who had the focus, so that Escape can give it back; a widget inside the sidebar is
  // not worth returning to.
  if (focus && !isAncestorOf(focus) && focus != this) m_returnFocus = focus;
  m_keyboard = true;
  m_focusKey.clear();
  // The focus policy keeps Tab and clicks away but not this call, which brings the key events to
  // the view itself.
  setFocus(Qt::ShortcutFocusReason);
  paintFocus();
}

void SidebarView::leaveKeyboard() {
  // Cleared before the focus moves, so that focusOutEvent() finds the mode already ended.
  m_keyboard = false;
  paintFocus();
  if (m_returnFocus)
    m_returnFocus->setFocus(Qt::ShortcutFocusReason);
  else if (hasFocus())
    clearFocus();
}

void SidebarView::moveFocus(int step) {
  const QStringList keys = focusableKeys();
  if (keys.isEmpty()) return;
  const qsizetype at = keys.indexOf(m_focusKey);
  // Stops at both ends instead of wrapping: with 5 keys, a step down from index 4 gives 5 and is
  // clamped to 4. An unknown key starts at the first one.
  m_focusKey = keys.at(at < 0 ? 0 : std::clamp<qsizetype>(at + step, 0, keys.size() - 1));
  paintFocus();
}

void SidebarView::keyPressEvent(QKeyEvent* event) {
  // Outside keyboard mode the view handles no key itself.
  if (!m_keyboard) return QWidget::keyPressEvent(event);
  const Entry* e = entry(m_focusKey);
  switch (event->key()) {
    case Qt::Key_Up:
      return moveFocus(-1);
    case Qt::Key_Down:
      return moveFocus(1);
    case Qt::Key_Escape:
      return leaveKeyboard();
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (!e) return;
      if (e->kind == Entry::Kind::groupHeader) return toggleGroup(e->groupKey);
      if (e->kind == Entry::Kind::hiddenHeader) return toggleHidden();
      return activate(m_focusKey);
    case Qt::Key_Left:
    case Qt::Key_Right: {
      if (!e) return;
      // Right opens and Left closes, and an entry already in that state is left alone. Right on a
      // collapsed header finds collapsed == true and toggles it; on an expanded one it does
      // nothing. A row's chevron stores "expanded", so there the comparison is reversed.
      const bool open = event->key() == Qt::Key_Right;
      // Toggling only queues a reconcile, so `e` is still valid for the checks that follow.
      if (e->kind == Entry::Kind::groupHeader && e->collapsed == open) toggleGroup(e->groupKey);
      if (e->kind == Entry::Kind::hiddenHeader && e->collapsed == open) toggleHidden();
      if (e->kind == Entry::Kind::row && e->chevron && *e->chevron != open)
        toggleFolder(e->folderSlug);
      return;
    }
    case Qt::Key_Menu:
      break;
    case Qt::Key_F10:
      // Plain F10 is passed on; only with Shift does it ask for the menu.
      if (!(event->modifiers() & Qt::ShiftModifier)) return QWidget::keyPressEvent(event);
      break;
    default:
      return QWidget::keyPressEvent(event);
  }
  // The Menu key and Shift+F10: the focused row's menu beside it.
  if (QWidget* w = widgetFor(m_focusKey))
    showMenu(m_focusKey, w->mapToGlobal(QPoint(24, w->height() / 2)));
}

void SidebarView::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  // A menu or a dialog of the sidebar keeps the keyboard mode; a click elsewhere ends it.
  if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
    return;
  if (!m_keyboard) return;
  // Unlike leaveKeyboard(), this does not return the focus: it has just gone somewhere else and
  // should stay there.
  m_keyboard = false;
  paintFocus();
}
