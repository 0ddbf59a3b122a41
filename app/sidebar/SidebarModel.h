#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/state/SidebarItem.h"
#include "core/terminal/TerminalAttention.h"
#include "core/vault/Project.h"

class AppSettings;
class AppState;

// What the sidebar shows, as plain values: every rule of its sections (pins, project tree,
// sub-pages, open files, hidden projects, footer, dock and menus) computed from the
// application state and the sidebar's few settings, without a widget. The view turns the
// entries into rows by their keys; the main window's Strg+1…9 read `visiblePins`.
namespace SidebarModel {

constexpr double iconThreshold = 140;  // icon mode at or below this width
inline bool iconMode(double width) { return width <= iconThreshold; }

// Everything the sidebar reads. Terminal state comes as two lookups so that a test can give
// it without a registry.
struct Input {
  const AppState* state = nullptr;
  const AppSettings* settings = nullptr;        // the board pages' names; the shared one if none
  QString selection = QStringLiteral("start");  // "lastSelection"
  QString pinsJson = QStringLiteral("[]");      // "sidebarPinned"
  QString groupsJson = QStringLiteral("[]");    // "sidebarCollapsedGroups"
  double width = 270;
  QString home;                    // the folder shown as "~" in file tooltips; none: the user's
  QSet<QString> collapsedFolders;  // project slugs whose descendants are folded away
  bool showHidden = false;         // the section of hidden projects is expanded
  bool minimalSidebar = false;
  bool palettePresented = false;
  int conflictCount = 0;  // open sync conflicts; none without a sync service
  std::function<TerminalAttention::Level(const QString& key)> attention;
  std::function<bool(const QString& key)> terminalRunning;

  bool iconMode() const { return SidebarModel::iconMode(width); }
  SidebarItem item() const { return SidebarItem::fromRaw(selection); }
};

enum class MenuKind { none, project, subpage, file, tool };

// One element of the list, the page rows of icon mode or the footer.
struct Entry {
  enum class Kind {
    row,           // a SidebarNavRow
    gap,           // empty space of `height`
    sectionLabel,  // "Angeheftet"
    groupHeader,   // a collapsible group header
    hiddenHeader,  // "Ausgeblendet (n)"
    hiddenProject  // a hidden project with "Einblenden"
  };
  Kind kind = Kind::row;
  QString key;  // identity among the entries shown at once

  // Row fields (and the headers' title, count and collapsed flag).
  bool iconMode = false;
  bool active = false;
  QString title;
  std::optional<int> count;
  int depth = 0;
  std::optional<bool> chevron;  // none: no chevron; true: expanded
  bool dimmed = false;
  TerminalAttention::Level attention = TerminalAttention::Level::none;
  bool terminalRunning = false;
  QString terminalKey;     // the terminal whose attention and glyph the row shows; empty: none
  QString symbol;          // the row icon's symbol; empty for a project badge
  QString badgeName;       // the project badge's name when `symbol` is empty
  QString tooltip;         // the file rows' path with "~"
  bool collapsed = false;  // group headers
  int height = 0;          // gaps

  // What the entry does.
  QString target;              // navigation string written on click; empty: see `addSubpage`
  QString addSubpage;          // the "Unterseite" row: slug of the project to add to
  QString groupKey;            // group headers: the key toggled in the collapsed groups
  QString folderSlug;          // rows with a chevron: the slug folded by it
  std::optional<QString> pin;  // pinned rows: their pin string (drag source, drop target)
  MenuKind menu = MenuKind::none;
  QString subject;  // the menu's project slug, sub-page path, file path or tool slug

  // Sub-page blocks: rows with the same guide share one guide line at `guideInset`.
  QString guide;
  int guideInset = 0;

  bool operator==(const Entry&) const = default;
};

// ---- Pins ----------------------------------------------------------------------------
// Whether a pin string names a target that exists now (a visible project, an open file, a
// listed sub-page, a tool); any other kind never does.
bool pinValid(const AppState& state, const QString& pin);
// The stored pins whose target exists, in stored order.
QStringList visiblePins(const AppState& state, const QString& pinsJson);
// A dragged string a pinned row takes: a "p:", "s:", "t:" or "f:" string other than its own.
bool acceptsPinDrop(const QString& dragged, const QString& target);
// The pins after `dragged` was dropped on `target`: moved (or added) right in front of it.
QString movePin(const QString& pinsJson, const QString& dragged, const QString& target);

// ---- Tree ----------------------------------------------------------------------------
bool isProjectContext(const Input& in, const Project& project);
bool visibleInTree(const QSet<QString>& collapsedFolders, const Project& project);

// ---- Sections ------------------------------------------------------------------------
enum class Header { brand, space };
Header header(const Input& in);
// The board-page rows of icon mode (full mode shows the chips instead).
QList<Entry> pageRows(const Input& in);
// The scrolling list: pins, project groups, open files, hidden projects.
QList<Entry> list(const Input& in);
// The sync row, when conflicts are open.
std::optional<Entry> syncRow(const Input& in);

// The rows whose shown attention differs from the terminals' now (entry index, new level):
// what one terminal's attention change touches, without recomputing the list.
struct AttentionPatch {
  int index = 0;
  TerminalAttention::Level level = TerminalAttention::Level::none;
  bool operator==(const AttentionPatch&) const = default;
};
QList<AttentionPatch> attentionPatches(
    const QList<Entry>& entries,
    const std::function<TerminalAttention::Level(const QString& key)>& attention);

// One dock destination.
struct DockItem {
  QString id, symbol, title, help;
  bool active = false;
  bool operator==(const DockItem&) const = default;
};
QList<DockItem> dockItems(const Input& in);
inline double dockHeight(bool iconMode) { return iconMode ? 34 : 32; }

// ---- Menus ---------------------------------------------------------------------------
enum class Action {
  togglePin,
  newSubproject,  // the new-project dialog under `subject`
  newSubpage,     // the new-sub-page sheet for `subject`
  openTerminal,
  hide,
  remove,
  rename,
  reveal,
  openInWindow,
  close,
  newProject,
  newTool,
  newTemplate,
  openMarkdown,
  toolEntries,  // the tool's own entries follow
};

struct MenuItem {
  std::optional<Action> action;  // none: a divider
  QString text;
  bool enabled = true;
  bool destructive = false;
  QString subject;  // the project slug, sub-page path, file path, tool slug or pin string
  bool operator==(const MenuItem&) const = default;
};

// The context menu of a row.
QList<MenuItem> menu(const Input& in, const Entry& entry);
// The dock's new-item menu.
QList<MenuItem> newItemMenu(const Input& in);

}  // namespace SidebarModel
