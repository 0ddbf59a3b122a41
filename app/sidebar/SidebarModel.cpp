/*
 * Turns a snapshot of the application, the Input, into plain entries and menu items that describe
 * the sidebar, without creating widgets. list() first reduces the stored pins to those that still
 * resolve, then appends the pinned section, the project groups, the open files and the hidden
 * projects in that order. The reduced pins are handed on, so a pinned project or file is left out
 * of its usual section. Each row carries a key that names it within the list and, where it can be
 * opened, a target whose prefix (p:, s:, f:, t:) gives its kind; pins use the same strings. Menus
 * are built later from an entry's menu kind and subject.
 */
#include "app/sidebar/SidebarModel.h"

#include <QFileInfo>
#include <algorithm>
#include <iterator>

#include "app/look/GlassSidebar.h"
#include "app/look/Theme.h"
#include "app/settings/AppSettings.h"
#include "app/settings/BoardPage.h"
#include "app/state/AppState.h"
#include "core/text/CanonicalPath.h"
#include "core/vault/SidebarGroups.h"
#include "core/vault/SidebarPins.h"

namespace SidebarModel {

namespace {

using Level = TerminalAttention::Level;

const QString kFolderType = QStringLiteral("folder");

// The callback is optional; without one, no row shows attention.
Level attentionOf(const Input& in, const QString& key) {
  return in.attention ? in.attention(key) : Level::none;
}

bool runningOf(const Input& in, const QString& key) {
  return in.terminalRunning && in.terminalRunning(key);
}

// Returns a copy, so the result does not point into the state's list. A slug that is not among the
// listed projects gives nullopt.
std::optional<Project> visibleProject(const AppState& state, const QString& slug) {
  for (const Project& p : state.projects())
    if (p.slug == slug) return p;
  return std::nullopt;
}

Entry row(const Input& in, const QString& key) {
  Entry e;
  e.kind = Entry::Kind::row;
  e.key = key;
  e.iconMode = in.iconMode();
  return e;
}

Entry gap(const QString& key, int height) {
  Entry e;
  e.kind = Entry::Kind::gap;
  e.key = key;
  e.height = height;
  return e;
}

// Builds a project's row for both the pinned section and its group. The caller passes the key,
// since the two places use different ones.
Entry projectRow(const Input& in, const Project& project, bool pinned, const QString& key) {
  const SidebarItem item = in.item();
  Entry e = row(in, key);
  e.active = item.kind == SidebarItem::Kind::project && item.payload == project.slug;
  e.title = project.name;
  // Pinned rows stand outside the tree and icon rows have no room for indentation, so both sit at
  // depth 0.
  e.depth = in.iconMode() || pinned ? 0 : project.folderDepth();
  // The chevron is set only for an unpinned folder project with children; its value is true while
  // the folder is open. Other rows leave it unset.
  if (!pinned && project.type == kFolderType && in.state->hasChildren(project)) {
    e.chevron = !in.collapsedFolders.contains(project.slug);
    e.folderSlug = project.slug;
  }
  // The key has to be stored first, because the next two lines look up attention and running state
  // by it.
  e.terminalKey = project.slug;
  e.attention = attentionOf(in, e.terminalKey);
  e.terminalRunning = runningOf(in, e.terminalKey);
  e.badgeName = project.name;
  e.target = QStringLiteral("p:") + project.slug;
  e.menu = MenuKind::project;
  e.subject = project.slug;
  return e;
}

Entry subpageRow(const Input& in, const SubPage& page, int depth, const QString& key) {
  const SidebarItem item = in.item();
  Entry e = row(in, key);
  e.active = item.kind == SidebarItem::Kind::subpage && item.payload == page.url;
  e.title = page.name;
  e.depth = in.iconMode() ? 0 : depth;
  e.symbol = QStringLiteral("doc.text");
  e.target = QStringLiteral("s:") + page.url;
  e.menu = MenuKind::subpage;
  e.subject = page.url;
  return e;
}

// The sub-pages of the project in context and the row that adds one, under a guide line.
void appendSubpageRows(QList<Entry>& out, const Input& in, const Project& project, int baseDepth,
                       const QString& prefix) {
  // The prefix is the key of the project's own row, so this id belongs to one block. Every row of
  // the block shares it, which lets the list draw one unbroken line beside them.
  const QString guide = prefix + QStringLiteral("|guide");
  // Each tree level shifts the line by 14: depth 0 gives 21 and depth 2 gives 49.
  const int inset = baseDepth * 14 + 21;
  for (const SubPage& page : in.state->subpages().value(project.slug)) {
    Entry e = subpageRow(in, page, baseDepth + 1, prefix + QStringLiteral("|s|") + page.url);
    e.guide = guide;
    e.guideInset = inset;
    out.append(e);
  }
  // Appended even when the project has no sub-pages yet, so the block has at least this row. It
  // has no target; addSubpage names the project that gets the new page.
  Entry add = row(in, prefix + QStringLiteral("|new"));
  add.iconMode = false;
  add.title = QStringLiteral("Unterseite");
  add.depth = baseDepth + 1;
  add.dimmed = true;
  add.symbol = QStringLiteral("plus");
  add.addSubpage = project.slug;
  add.guide = guide;
  add.guideInset = inset;
  out.append(add);
}

Entry fileRow(const Input& in, const QString& path, const QString& key) {
  const SidebarItem item = in.item();
  Entry e = row(in, key);
  e.active = item.kind == SidebarItem::Kind::file && item.payload == path;
  // Only the last suffix is cut: notes.v2.md is shown as notes.v2.
  e.title = QFileInfo(path).completeBaseName();
  e.symbol = QStringLiteral("doc.text");
  e.tooltip = in.home.isEmpty() ? HomePath::abbreviate(path) : HomePath::abbreviate(path, in.home);
  e.target = QStringLiteral("f:") + path;
  e.menu = MenuKind::file;
  e.subject = path;
  return e;
}

Entry toolRow(const Input& in, const Tool& tool, const QString& key) {
  const SidebarItem item = in.item();
  Entry e = row(in, key);
  e.active = item.kind == SidebarItem::Kind::tool && item.payload == tool.slug;
  e.title = tool.manifest.name;
  e.terminalKey = tool.terminalKey();
  e.attention = attentionOf(in, e.terminalKey);
  e.terminalRunning = runningOf(in, e.terminalKey);
  e.symbol = tool.manifest.icon;
  e.target = QStringLiteral("t:") + tool.slug;
  e.menu = MenuKind::tool;
  e.subject = tool.slug;
  return e;
}

// The entry key gets a prefix, while groupKey keeps the bare id under which the collapsed state is
// looked up.
Entry groupHeader(const QString& key, const QString& title, int count, bool collapsed) {
  Entry e;
  e.kind = Entry::Kind::groupHeader;
  e.key = QStringLiteral("header|") + key;
  e.title = title;
  e.count = count;
  e.collapsed = collapsed;
  e.groupKey = key;
  return e;
}

// Appends the pins in their stored order. In icon mode a plain gap takes the place of the caption,
// and without pins the section leaves nothing behind.
void appendPinned(QList<Entry>& out, const Input& in, const QStringList& pins) {
  if (pins.isEmpty()) return;
  if (in.iconMode()) {
    out.append(gap(QStringLiteral("pinned|gap"), 10));
  } else {
    Entry label;
    label.kind = Entry::Kind::sectionLabel;
    label.key = QStringLiteral("pinned|label");
    label.title = QStringLiteral("Angeheftet");
    out.append(label);
  }
  const AppState& state = *in.state;
  for (const QString& pin : pins) {
    const SidebarItem item = SidebarItem::fromRaw(pin);
    const QString key = QStringLiteral("pin|") + pin;
    std::optional<Entry> e;
    switch (item.kind) {
      case SidebarItem::Kind::project:
        // A project pin is appended here rather than after the switch, because its sub-page rows
        // must follow it directly. The continue then keeps it from being added twice.
        if (const auto project = visibleProject(state, item.payload)) {
          e = projectRow(in, *project, true, key);
          e->pin = pin;
          out.append(*e);
          if (!in.iconMode() && isProjectContext(in, *project))
            appendSubpageRows(out, in, *project, 0, key);
        }
        continue;
      case SidebarItem::Kind::file:
        // A file pin yields a row only while that file is open.
        for (const QString& path : state.openFiles())
          if (path == item.payload) {
            e = fileRow(in, path, key);
            break;
          }
        break;
      case SidebarItem::Kind::subpage:
        if (const auto match = state.subpage(item.payload)) e = subpageRow(in, match->page, 0, key);
        break;
      case SidebarItem::Kind::tool:
        if (const auto tool = state.tool(item.payload)) e = toolRow(in, *tool, key);
        break;
      default:
        break;
    }
    // Reached with no entry when the pin's object is gone or its kind cannot be pinned; such a pin
    // is skipped.
    if (!e) continue;
    e->pin = pin;
    out.append(*e);
  }
}

void appendGroups(QList<Entry>& out, const Input& in, const QStringList& pins,
                  const SidebarGroups& groups) {
  for (const AppState::ProjectGroup& group : in.state->groupedProjects()) {
    // Filtering comes before the header, so a group whose projects are all pinned gets no header,
    // and the count covers only the rest: three projects with one pinned show 2.
    QList<Project> unpinned;
    for (const Project& p : group.projects)
      if (!pins.contains(QStringLiteral("p:") + p.slug)) unpinned.append(p);
    if (unpinned.isEmpty()) continue;
    const QString key = SidebarGroups::projectGroupId(group.type);
    // Icon mode shows a gap instead of a header, so there would be nothing to click to open a
    // group; the collapsed state is therefore ignored there.
    const bool collapsed = !in.iconMode() && groups.isCollapsed(key);
    if (in.iconMode())
      out.append(gap(QStringLiteral("header|") + key, 12));
    else
      out.append(
          groupHeader(key, Theme::projectTypeLabel(group.type), int(unpinned.size()), collapsed));
    for (const Project& p : unpinned) {
      const bool context = isProjectContext(in, p);
      // A collapsed group still shows the project in context, so the current place stays in sight.
      // In an open group the folder tree alone decides, and a closed parent folder hides even that
      // project.
      if (collapsed ? !context : !visibleInTree(in.collapsedFolders, p)) continue;
      const QString rowKey = QStringLiteral("p|") + p.slug;
      out.append(projectRow(in, p, false, rowKey));
      if (!in.iconMode() && context) appendSubpageRows(out, in, p, p.folderDepth(), rowKey);
    }
  }
}

void appendFiles(QList<Entry>& out, const Input& in, const QStringList& pins,
                 const SidebarGroups& groups) {
  QStringList files;
  for (const QString& path : in.state->openFiles())
    if (!pins.contains(QStringLiteral("f:") + path)) files.append(path);
  if (files.isEmpty()) return;
  // As with project groups, icon mode ignores the collapsed state.
  const bool collapsed = !in.iconMode() && groups.isCollapsed(SidebarGroups::files);
  if (in.iconMode())
    out.append(gap(QStringLiteral("header|") + SidebarGroups::files, 12));
  else
    out.append(
        groupHeader(SidebarGroups::files, QStringLiteral("Dateien"), int(files.size()), collapsed));
  for (const QString& path : files) {
    Entry e = fileRow(in, path, QStringLiteral("f|") + path);
    // The active file stays visible in a collapsed section. The header's count still includes the
    // files left out here.
    if (collapsed && !e.active) continue;
    out.append(e);
  }
}

void appendHidden(QList<Entry>& out, const Input& in) {
  if (in.iconMode()) return;
  const QList<Project> hidden = in.state->hiddenProjects();
  if (hidden.isEmpty()) return;
  Entry header;
  header.kind = Entry::Kind::hiddenHeader;
  header.key = QStringLiteral("hidden|header");
  header.title = QStringLiteral("Ausgeblendet (%1)").arg(hidden.size());
  header.count = int(hidden.size());
  // This section's state comes from showHidden, not from the stored groups. The header appears
  // either way, so the section can be opened again.
  header.collapsed = !in.showHidden;
  out.append(header);
  if (!in.showHidden) return;
  for (const Project& p : hidden) {
    // Built without row(), so it has no target and no terminal state; the subject holds the slug
    // of the project to show again.
    Entry e;
    e.kind = Entry::Kind::hiddenProject;
    e.key = QStringLiteral("hidden|") + p.slug;
    e.title = p.name;
    e.subject = p.slug;
    out.append(e);
  }
}

MenuItem item(Action action, const QString& text, const QString& subject = {}) {
  MenuItem m;
  m.action = action;
  m.text = text;
  m.subject = subject;
  return m;
}

MenuItem pinItem(const Input& in, const QString& pin) {
  // Looks in the stored pins, not the reduced ones. The action is the same in both cases, and only
  // the text tells which way it will go.
  const bool pinned = SidebarPins::fromJson(in.pinsJson).contains(pin);
  return item(Action::togglePin, pinned ? QStringLiteral("Lösen") : QStringLiteral("Anheften"),
              pin);
}

const MenuItem kDivider{};

}  // namespace

// ---- Pins ------------------------------------------------------------------------------

bool pinValid(const AppState& state, const QString& pin) {
  // Only the four kinds that have rows of their own can be valid, and each is checked against the
  // current state. Anything else, such as a board page, is dropped.
  const SidebarItem item = SidebarItem::fromRaw(pin);
  switch (item.kind) {
    case SidebarItem::Kind::project:
      return visibleProject(state, item.payload).has_value();
    case SidebarItem::Kind::file:
      return state.openFiles().contains(item.payload);
    case SidebarItem::Kind::subpage:
      return state.subpage(item.payload).has_value();
    case SidebarItem::Kind::tool:
      return state.tool(item.payload).has_value();
    default:
      return false;
  }
}

// Drops pins that no longer resolve from the returned list only; the JSON passed in stays as it
// is.
QStringList visiblePins(const AppState& state, const QString& pinsJson) {
  return SidebarPins::fromJson(pinsJson)
      .pruned([&state](const QString& pin) { return pinValid(state, pin); })
      .items();
}

// Checks the kind of the dragged row but not that of the target. Dropping "p:a" on "t:b" is
// accepted, "p:a" on itself or a dragged "conflicts" is not.
bool acceptsPinDrop(const QString& dragged, const QString& target) {
  static const QLatin1StringView prefixes[] = {QLatin1StringView("p:"), QLatin1StringView("s:"),
                                               QLatin1StringView("t:"), QLatin1StringView("f:")};
  const bool pinKind = std::any_of(std::begin(prefixes), std::end(prefixes),
                                   [&](QLatin1StringView p) { return dragged.startsWith(p); });
  return pinKind && dragged != target;
}

// Returns the changed JSON and stores nothing, so the caller has to save it.
QString movePin(const QString& pinsJson, const QString& dragged, const QString& target) {
  return SidebarPins::fromJson(pinsJson).moving(dragged, target).json();
}

// ---- Tree ------------------------------------------------------------------------------

bool isProjectContext(const Input& in, const Project& project) {
  const SidebarItem item = in.item();
  if (item.kind == SidebarItem::Kind::project) return item.payload == project.slug;
  // A sub-page counts as being inside its project. The item holds only the page's address, so the
  // owner is looked up, and an unknown page belongs to no project.
  if (item.kind == SidebarItem::Kind::subpage) {
    const auto match = in.state->subpage(item.payload);
    return match && match->project.slug == project.slug;
  }
  return false;
}

// Walks from the parent up to the root and stops at the first collapsed folder. For the parent
// "a/b" it tests "a/b" and then "a". The project's own slug is not tested, so a collapsed folder
// stays visible while its children disappear.
bool visibleInTree(const QSet<QString>& collapsedFolders, const Project& project) {
  std::optional<QString> parent = project.parentSlug();
  while (parent) {
    if (collapsedFolders.contains(*parent)) return false;
    const qsizetype slash = parent->lastIndexOf(u'/');
    if (slash < 0) break;
    parent = parent->left(slash);
  }
  return true;
}

// ---- Sections --------------------------------------------------------------------------

Header header(const Input& in) {
  // The minimal sidebar wins over everything else; the glass look removes the brand only in icon
  // mode.
  if (in.minimalSidebar) return Header::space;
  if (in.iconMode() && SidebarGlass::isActive()) return Header::space;
  return Header::brand;
}

QList<Entry> pageRows(const Input& in) {
  QList<Entry> out;
  const SidebarItem item = in.item();
  for (BoardPage page : {BoardPage::privat, BoardPage::work}) {
    Entry e = row(in, QStringLiteral("page|") + toRaw(page));
    // These rows are in icon form even when the rest of the sidebar is wide, which overrides what
    // row() copied from the input.
    e.iconMode = true;
    e.active = item.kind == SidebarItem::Kind::page && item.page == page;
    // Without settings the page falls back to the name that needs none.
    e.title = in.settings ? BoardPages::name(page, *in.settings) : BoardPages::name(page);
    e.symbol = page == BoardPage::privat ? QStringLiteral("person") : QStringLiteral("briefcase");
    e.target = SidebarItem::boardPage(page).raw();
    out.append(e);
  }
  return out;
}

QList<Entry> list(const Input& in) {
  QList<Entry> out;
  if (!in.state) return out;
  // One reduced list serves all sections: what it contains is shown as pinned and skipped further
  // down, so both sides must use the same one.
  const QStringList pins = visiblePins(*in.state, in.pinsJson);
  const SidebarGroups groups = SidebarGroups::fromJson(in.groupsJson);
  appendPinned(out, in, pins);
  appendGroups(out, in, pins, groups);
  appendFiles(out, in, pins, groups);
  appendHidden(out, in);
  return out;
}

std::optional<Entry> syncRow(const Input& in) {
  // No conflicts means no row at all rather than a row with a zero.
  if (in.conflictCount <= 0) return std::nullopt;
  Entry e = row(in, QStringLiteral("sync"));
  e.active = in.item().kind == SidebarItem::Kind::conflicts;
  e.title = QStringLiteral("Sync");
  e.count = in.conflictCount;
  e.symbol = QStringLiteral("arrow.triangle.2.circlepath");
  e.target = QStringLiteral("conflicts");
  return e;
}

// Compares fresh levels with those stored in the entries and reports only the differences, so a
// change of attention needs no new list. The indices refer to exactly the list passed in and go
// stale once it is rebuilt. If only entry 3 changed, the result is one patch with index 3.
QList<AttentionPatch> attentionPatches(const QList<Entry>& entries,
                                       const std::function<Level(const QString& key)>& attention) {
  QList<AttentionPatch> out;
  for (int i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.terminalKey.isEmpty()) continue;
    // A missing callback counts as no attention, so it clears levels that were set before.
    const Level level = attention ? attention(e.terminalKey) : Level::none;
    if (level != e.attention) out.append({i, level});
  }
  return out;
}

QList<DockItem> dockItems(const Input& in) {
  // Each button lights up for its own kind of item; the workshop button also does so while a
  // single tool is open.
  const SidebarItem::Kind kind = in.item().kind;
  using K = SidebarItem::Kind;
  return {
      {QStringLiteral("start"), QStringLiteral("house"), QStringLiteral("Start"),
       QStringLiteral("Startseite"), kind == K::start},
      {QStringLiteral("daily"), QStringLiteral("calendar"), QStringLiteral("Heute"),
       QStringLiteral("Tagesnotiz (Strg+D)"), kind == K::daily},
      {QStringLiteral("graph"), QStringLiteral("point.3.connected.trianglepath.dotted"),
       QStringLiteral("Graph"), QStringLiteral("Graph aller Notizen"), kind == K::graph},
      {QStringLiteral("tools"), QStringLiteral("hammer"), QStringLiteral("Werkstatt"),
       QStringLiteral("Werkstatt — deine Werkzeuge"), kind == K::tools || kind == K::tool},
  };
}

// ---- Menus -----------------------------------------------------------------------------

QList<MenuItem> menu(const Input& in, const Entry& entry) {
  QList<MenuItem> out;
  switch (entry.menu) {
    case MenuKind::none:
      break;
    case MenuKind::project: {
      // The project may have gone since the entry was built. Its type is then empty, so the
      // entries for folder and custom projects are left out while the general ones remain.
      const std::optional<Project> project =
          in.state ? visibleProject(*in.state, entry.subject) : std::nullopt;
      const QString type = project ? project->type : QString();
      out << pinItem(in, QStringLiteral("p:") + entry.subject) << kDivider;
      if (type == kFolderType)
        out << item(Action::newSubproject, QStringLiteral("Neues Subprojekt…"), entry.subject);
      out << item(Action::newSubpage, QStringLiteral("Neue Unterseite …"), entry.subject)
          << item(Action::openTerminal, QStringLiteral("Terminal öffnen"), entry.subject)
          << item(Action::hide, QStringLiteral("Ausblenden"), entry.subject);
      // Only custom projects can be removed; the flag marks the entry as destructive.
      if (type == QLatin1StringView("custom")) {
        MenuItem remove = item(Action::remove, QStringLiteral("Entfernen"), entry.subject);
        remove.destructive = true;
        out << remove;
      }
      break;
    }
    case MenuKind::subpage:
      out << pinItem(in, QStringLiteral("s:") + entry.subject) << kDivider
          << item(Action::rename, QStringLiteral("Umbenennen …"), entry.subject)
          << item(Action::reveal, QStringLiteral("Im Dateimanager zeigen"), entry.subject);
      break;
    case MenuKind::file:
      out << pinItem(in, QStringLiteral("f:") + entry.subject) << kDivider
          << item(Action::openInWindow, QStringLiteral("In eigenem Fenster öffnen"), entry.subject)
          << item(Action::reveal, QStringLiteral("Im Dateimanager zeigen"), entry.subject)
          << kDivider << item(Action::close, QStringLiteral("Schließen"), entry.subject);
      break;
    case MenuKind::tool:
      out << pinItem(in, QStringLiteral("t:") + entry.subject) << kDivider
          << item(Action::toolEntries, QString(), entry.subject);
      break;
  }
  return out;
}

QList<MenuItem> newItemMenu(const Input& in) {
  QList<MenuItem> out;
  out << item(Action::newProject, QStringLiteral("Projekt …"));
  const std::optional<Project> current = in.state ? in.state->currentProject() : std::nullopt;
  // Reading the state here needs no further check, since a current project exists only when there
  // is a state. A subproject is offered only if folder projects are in use and the current one is
  // a folder.
  if (current && in.state->usingFolderProjects() && current->type == kFolderType)
    out << item(Action::newSubproject, QStringLiteral("Subprojekt in „%1“ …").arg(current->name),
                current->slug);
  if (current) {
    out << item(Action::newSubpage, QStringLiteral("Unterseite in „%1“ …").arg(current->name),
                current->slug);
  } else {
    // With no project open the entry stays in the menu but disabled, and its text says what is
    // needed first.
    MenuItem none =
        item(Action::newSubpage, QStringLiteral("Unterseite … (erst ein Projekt öffnen)"));
    none.enabled = false;
    out << none;
  }
  out << item(Action::newTool, QStringLiteral("Werkzeug …"))
      << item(Action::newTemplate, QStringLiteral("Vorlage")) << kDivider
      << item(Action::openMarkdown, QStringLiteral("Markdown-Datei öffnen …"));
  return out;
}

}  // namespace SidebarModel
