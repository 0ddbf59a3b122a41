/*
 * Builds the palette's rows for its three modes: notes and tools to switch to, commands, and text
 * search with a tag list. The mode and query are first reduced to an effective pair; items() then
 * builds the list for that pair on demand and keeps it until the pair or the generation changes.
 * Changes of state, preferences or settings raise the generation, while typing only emits
 * changed(). Each row carries its own action, which run() copies, closes the palette and then
 * calls. Title scoring uses texts prepared per index version, matched to the notes by position.
 */
#include "app/palette/PaletteRows.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/look/NoteSymbol.h"
#include "app/settings/AppSettings.h"
#include "app/settings/BoardPage.h"
#include "app/settings/SettingKeys.h"
#include "app/state/AppServices.h"
#include "app/state/AppState.h"
#include "app/state/RequestHub.h"
#include "app/state/TerminalSessions.h"
#include "core/index/FuzzyMatch.h"
#include "core/index/NoteEnumerator.h"
#include "core/notes/Templates.h"
#include "core/notes/WikiLinks.h"
#include "core/text/Text.h"
#include "platform/FileReveal.h"
#include "platform/UserDefaults.h"

namespace {

// The first `keep` candidates of a ranking by score, best first, ties in candidate order:
// the same order as FuzzyMatch::rank, without sorting what is cut off.
std::vector<int> bestOf(std::vector<std::pair<int, int>>& scored, int keep) {
  // Position breaks ties explicitly because partial_sort is not stable. Scores 50, 80, 50, 20 at
  // positions 0 to 3 with `keep` 3 give 1, 0, 2.
  const auto better = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  };
  // With fewer candidates than `keep` the end is the whole vector, which is then fully sorted.
  const auto end = scored.begin() + std::min<qsizetype>(keep, qsizetype(scored.size()));
  std::partial_sort(scored.begin(), end, scored.end(), better);
  std::vector<int> out;
  for (auto it = scored.begin(); it != end; ++it) out.push_back(it->second);
  return out;
}

QString layoutLabel(NotePageStyle layout) {
  switch (layout) {
    case NotePageStyle::column:
      return QStringLiteral("Ruhige Spalte");
    case NotePageStyle::paper:
      return QStringLiteral("Papierblatt");
    case NotePageStyle::notebook:
      return QStringLiteral("Notizbuch");
  }
  return {};
}

QString appearanceLabel(Appearance look) {
  switch (look) {
    case Appearance::light:
      return QStringLiteral("Hell");
    case Appearance::beige:
      return QStringLiteral("Beige");
    case Appearance::dark:
      return QStringLiteral("Dunkel");
  }
  return {};
}

}  // namespace

PaletteRows::Effective PaletteRows::effective(PaletteMode mode, const QString& query) {
  Effective e{mode, query};
  // The prefixes count only in the switcher and only as the very first character, since trimming
  // comes later. There "> graph" becomes the command query "graph", while in command mode a ">"
  // stays part of the text.
  if (mode == PaletteMode::switcher && query.startsWith(u'>')) {
    e = {PaletteMode::commands, query.mid(1)};
  } else if (mode == PaletteMode::switcher && query.startsWith(u'?')) {
    e = {PaletteMode::search, query.mid(1)};
  }
  e.text = Text::trimmed(e.text);
  return e;
}

PaletteRows::PaletteRows(AppServices& services, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_state(services.appState()),
      m_palette(services.palette()) {
  // One loop can connect these signals because they share a type. Whatever feeds a row's title,
  // detail or presence has to reach invalidate(), or items() would go on returning the list it
  // built before.
  for (auto signal :
       {&AppState::indexVersionChanged, &AppState::toolsChanged, &AppState::projectsChanged,
        &AppState::allProjectsChanged, &AppState::configChanged, &AppState::fileVersionChanged,
        &AppState::subpagesChanged, &AppState::openFilesChanged}) {
    connect(&m_state, signal, this, &PaletteRows::invalidate);
  }
  // The shown page, the recent notes and the panel flags are preferences; so are settings.
  connect(&services.defaults(), &UserDefaults::changed, this, &PaletteRows::invalidate);
  connect(&services.settings(), &AppSettings::changed, this, &PaletteRows::invalidate);
  // Query and mode need no new generation: items() compares the effective pair itself and rebuilds
  // when that differs.
  connect(&m_palette, &PaletteState::queryChanged, this, &PaletteRows::changed);
  connect(&m_palette, &PaletteState::modeChanged, this, &PaletteRows::changed);
}

void PaletteRows::setIndexSource(IndexSource source) {
  m_indexSource = std::move(source);
  // Two sources may use the same version number for different indexes. Without this reset the
  // texts prepared from the old source would be matched by position to the notes of the new one.
  m_preparedIndex = -1;
  invalidate();
}

const NoteIndex& PaletteRows::index() const {
  // The version function must describe the same index as this one, since prepareIndex() decides by
  // version alone whether its texts still fit.
  return m_indexSource.index ? m_indexSource.index() : m_state.index();
}

qint64 PaletteRows::indexVersion() const {
  return m_indexSource.version ? m_indexSource.version() : m_state.indexVersion();
}

void PaletteRows::invalidate() {
  // The counter goes up before the signal, so a listener that calls items() at once already gets a
  // fresh list.
  ++m_generation;
  emit changed();
}

PaletteRows::Effective PaletteRows::effective() const {
  return effective(m_palette.mode(), m_palette.query());
}

// The returned reference is to the member list, so a later call that rebuilds it replaces the rows
// the caller is looking at. Callers that run foreign code in between must copy what they need
// first.
const QList<PaletteItem>& PaletteRows::items() const {
  const Effective e = effective();
  // The key is the effective pair, not the raw query, so ">graph" in the switcher and "graph" in
  // command mode can share one built list.
  if (m_builtGeneration == m_generation && m_builtFor == e) return m_items;
  switch (e.mode) {
    case PaletteMode::switcher:
      m_items = switcherItems(e.text);
      break;
    case PaletteMode::commands:
      m_items = commandItems(e.text);
      break;
    case PaletteMode::search:
      m_items = searchItems(e.text);
      break;
  }
  m_builtGeneration = m_generation;
  m_builtFor = e;
  return m_items;
}

void PaletteRows::prepareIndex() const {
  // Version -1 marks that nothing is prepared, and a negative version from the source is likewise
  // not taken as a match, so the texts are then made anew.
  if (m_preparedIndex == indexVersion() && m_preparedIndex >= 0 && m_prepared) return;
  // The shared candidates follow the state's index, so they are used only when no other source is
  // set. With another source, or without that service, the texts are made here on the calling
  // thread.
  PaletteCandidates* shared =
      m_indexSource.index ? nullptr : m_services.service<PaletteCandidates>();
  m_prepared = shared ? shared->current() : PaletteCandidates::make(index());
  m_preparedIndex = indexVersion();
}

QString PaletteRows::icon(const IndexedNote& note) {
  // The two board pages are told apart here.
  if (note.source.kind == NoteKind::page)
    return note.id() == NoteEnumerator::workPageId ? QStringLiteral("briefcase")
                                                   : QStringLiteral("person");
  return NoteSymbol::of(note.source.kind);
}

PaletteItem PaletteRows::noteItem(const IndexedNote& note) const {
  AppState* state = &m_state;
  // The action holds its own copy of the note, so it stays usable after the index or this list has
  // been replaced.
  return {note.id(),    icon(note),         note.title(),
          std::nullopt, note.source.detail, [state, note] { state->open(note); }};
}

void PaletteRows::navigate(const QString& target) const { m_state.setLastSelection(target); }

QList<PaletteItem> PaletteRows::fixedSwitcherRows(bool withTools) const {
  QList<PaletteItem> rows;
  const PaletteRows* self = this;
  rows.append({QStringLiteral("start"), QStringLiteral("house"), QStringLiteral("Start"),
               std::nullopt, QStringLiteral("Startseite"),
               [self] { self->navigate(QStringLiteral("start")); }});
  if (!withTools) return rows;
  for (const Tool& tool : m_state.tools()) {
    const QString slug = tool.slug;
    rows.append({QStringLiteral("tool:") + slug, tool.manifest.icon, tool.manifest.name,
                 std::nullopt, QStringLiteral("Werkzeug"),
                 [self, slug] { self->navigate(QStringLiteral("t:") + slug); }});
  }
  return rows;
}

QList<PaletteItem> PaletteRows::switcherItems(const QString& text) const {
  const QList<IndexedNote>& notes = index().notes();
  const QList<PaletteItem> fixed = fixedSwitcherRows(true);
  // The start row is in the list whether or not there are tools, so first() has an element and
  // mid(1) is exactly the tools.
  const PaletteItem& start = fixed.first();
  const QList<PaletteItem> tools = fixed.mid(1);
  QList<PaletteItem> out;

  // Without a query the order is start, recent notes, remaining notes in index order, then tools.
  // All share the limit maxRows, so with enough notes the tools do not appear.
  if (text.isEmpty()) {
    out.append(start);
    QSet<QString> recentIds;
    for (const QString& id : m_state.recentNotes()) {
      if (out.size() >= maxRows) break;
      if (recentIds.contains(id)) continue;
      // A recent id whose note is no longer in the index is skipped and takes up no row. Only ids
      // that were found are remembered, which also keeps a repeated id and the loop below from
      // adding a note twice.
      if (const std::optional<IndexedNote> n = index().noteWithId(id)) {
        recentIds.insert(id);
        out.append(noteItem(*n));
      }
    }
    for (const IndexedNote& n : notes) {
      if (out.size() >= maxRows) break;
      if (!recentIds.contains(n.id())) out.append(noteItem(n));
    }
    for (const PaletteItem& t : tools) {
      if (out.size() >= maxRows) break;
      out.append(t);
    }
    return out;
  }

  // This has to precede the scoring below: the loops read one prepared text per note and rely on
  // both lists having the same order and length.
  prepareIndex();
  // Candidates by position: the start row, the notes, the tools.
  const FuzzyMatch::Query query(text);
  const int noteCount = int(notes.size());
  std::vector<std::pair<int, int>> scored;
  // With 3 notes, position 0 is the start row, 1 to 3 are the notes and 4 onwards the tools. As
  // bestOf() settles equal scores by position, start comes before notes and notes before tools.
  if (auto s = query.score(start.title)) scored.emplace_back(*s, 0);
  for (int i = 0; i < noteCount; ++i) {
    if (auto s = query.score(m_prepared->titles[size_t(i)])) scored.emplace_back(*s, 1 + i);
  }
  for (int i = 0; i < tools.size(); ++i) {
    if (auto s = query.score(tools[i].title)) scored.emplace_back(*s, 1 + noteCount + i);
  }
  if (!scored.empty()) {
    // The rows themselves are built only for the winners, so a large index costs scores but not
    // one icon, title and action per match.
    for (int c : bestOf(scored, maxRows)) {
      if (c == 0) {
        out.append(start);
      } else if (c <= noteCount) {
        out.append(noteItem(notes[c - 1]));
      } else {
        // Undoes the numbering above: with 3 notes, position 5 is tools[5 - 1 - 3], the second
        // tool.
        out.append(tools[c - 1 - noteCount]);
      }
    }
  } else {
    // Nothing by title: the notes by detail and title, so a project's name finds its pages.
    for (int i = 0; i < noteCount; ++i) {
      // Here positions are plain note indexes without the offset of 1, because the start row and
      // the tools do not take part. The vector can be reused since this branch runs only when it
      // is empty.
      if (auto s = query.score(m_prepared->fallbacks[size_t(i)])) scored.emplace_back(*s, i);
    }
    for (int c : bestOf(scored, maxRows)) out.append(noteItem(notes[c]));
  }

  // Creating is offered only when no note title has the same key as the text, whatever matched
  // above. These rows come after the limit was applied, so the list can hold up to two more than
  // maxRows.
  if (!m_prepared->titleKeys.contains(WikiLinks::key(text))) {
    PaletteRows* self = const_cast<PaletteRows*>(this);
    out.append({QStringLiteral("new:") + text, QStringLiteral("plus.circle"),
                QStringLiteral("Neues Projekt „") + text + QStringLiteral("“ anlegen"),
                std::nullopt, QStringLiteral("Projekt"),
                [self, text] { self->createProject(text); }});
    if (const std::optional<Project> project = m_state.currentProject()) {
      AppState* state = &m_state;
      // The project is copied into the action, so the sub-page goes to the project named in the
      // row even if another one is current by then.
      const Project p = *project;
      out.append({QStringLiteral("newsub:") + text, QStringLiteral("doc.badge.plus"),
                  QStringLiteral("Als Unterseite von ") + p.name + QStringLiteral(" anlegen"),
                  std::nullopt, QStringLiteral("Unterseite"),
                  [state, p, text] { state->createSubpage(p, text); }});
    }
  }
  return out;
}

QList<PaletteItem> PaletteRows::searchItems(const QString& text) const {
  QList<PaletteItem> out;
  AppState* state = &m_state;
  // An empty search lists the index's tags in the order they were prepared, up to maxRows.
  // Choosing one shows the palette again in search mode with "#" and the tag's name as query.
  if (text.isEmpty()) {
    prepareIndex();
    PaletteState* palette = &m_palette;
    for (const TagCount& tag : m_prepared->tags) {
      if (out.size() >= maxRows) break;
      const QString name = tag.name;
      out.append({QStringLiteral("tag:") + name, QStringLiteral("number"), u'#' + name,
                  std::nullopt,
                  tag.count == 1 ? QStringLiteral("1 Zeile")
                                 : QString::number(tag.count) + QStringLiteral(" Zeilen"),
                  [palette, name] { palette->show(PaletteMode::search, u'#' + name); }});
    }
    return out;
  }
  // Text hits are limited by searchLimit alone; maxRows is not applied to them.
  const QList<NoteHit> hits = index().search(text, searchLimit);
  out.reserve(hits.size());
  for (const NoteHit& hit : hits) {
    // Leading blanks are cut from the shown line, so the highlight has to move by the same amount:
    // with 4 blanks removed, a match at 8 lands at 4. A match that begins inside the blanks is
    // held at 0.
    const qsizetype removed = Text::leadingBlankCount(hit.line);
    PaletteItem row;
    row.title = hit.line.mid(removed);
    if (hit.range) {
      row.titleHighlight =
          TextRange{std::max<qsizetype>(0, hit.range->location - removed), hit.range->length};
    }
    // The line index sets apart several hits in one note. It counts from 0 here and in the action,
    // while the detail shows it counting from 1.
    row.id = hit.note.id() + u'#' + QString::number(hit.lineIndex);
    row.icon = icon(hit.note);
    row.detail =
        hit.note.title() + QStringLiteral(" · Zeile ") + QString::number(hit.lineIndex + 1);
    const IndexedNote note = hit.note;
    const int line = hit.lineIndex;
    row.action = [state, note, line] { state->open(note, line); };
    out.append(std::move(row));
  }
  return out;
}

QList<PaletteItem> PaletteRows::commandItems(const QString& text) const {
  AppServices* services = &m_services;
  AppState* state = &m_state;
  PaletteState* palette = &m_palette;
  // These helpers return the actions and are gone when this method ends, so the actions capture
  // pointers to the services and copies of the values, not references to locals.
  const auto go = [state](const QString& target) {
    return [state, target] { state->setLastSelection(target); };
  };
  const auto show = [palette](PaletteMode mode) {
    return [palette, mode] { palette->show(mode, QString()); };
  };
  const auto flip = [services](const QString& key) {
    return [services, key] {
      UserDefaults& d = services->defaults();
      // The value is read when the command runs, not when the row is built, so each run reverses
      // the current setting. A key that was never set counts as false, and the first run turns it
      // on.
      d.setValue(key, !d.boolValue(key).value_or(false));
    };
  };
  const auto settingsTab = [services](std::optional<SettingsTab> tab) {
    return [services, tab] { services->showSettings(tab); };
  };
  const AppSettings& settings = m_services.settings();
  const QString graphSymbol = QStringLiteral("point.3.connected.trianglepath.dotted");
  // Id and icon name are read as Latin-1, so plain ASCII literals suit them. Titles come as
  // QString because they hold umlauts and the ellipsis.
  const auto row = [](const char* id, const char* icon, const QString& title, const QString& detail,
                      std::function<void()> action) {
    return PaletteItem{
        QString::fromLatin1(id), QString::fromLatin1(icon), title, std::nullopt, detail,
        std::move(action)};
  };

  QList<PaletteItem> rows;
  rows.append(row("c.start", "house", QStringLiteral("Startseite öffnen"), {}, go("start")));
  rows.append(row("c.privat", "person",
                  BoardPages::name(BoardPage::privat, settings) + QStringLiteral(" öffnen"),
                  QStringLiteral("Seite"), go(QStringLiteral("pg:private"))));
  rows.append(row("c.work", "briefcase",
                  BoardPages::name(BoardPage::work, settings) + QStringLiteral(" öffnen"),
                  QStringLiteral("Seite"), go(QStringLiteral("pg:work"))));
  rows.append(row("c.daily", "calendar", QStringLiteral("Heutige Tagesnotiz"),
                  QStringLiteral("Strg+D"),
                  [state] { state->openDailyNote(QDateTime::currentDateTime()); }));
  rows.append({QStringLiteral("c.graph"),
               graphSymbol,
               QStringLiteral("Graph öffnen"),
               std::nullopt,
               {},
               go(QStringLiteral("graph"))});
  rows.append({QStringLiteral("c.localgraph"), graphSymbol, QStringLiteral("Lokalen Graph ein/aus"),
               std::nullopt, QStringLiteral("im Vododi"), flip(SettingKeys::localGraphOpen)});
  rows.append(row("c.outline", "list.bullet.indent", QStringLiteral("Gliederung ein/aus"),
                  QStringLiteral("im Vododi"), flip(SettingKeys::outlineOpen)));
  rows.append(row("c.terminal", "terminal", QStringLiteral("Terminal ein/aus"),
                  QStringLiteral("Strg+J"), [services] {
                    // The sessions object toggles the drawer when it exists; otherwise the
                    // services' callback does, and without either the command has no effect.
                    if (TerminalSessions* t = TerminalSessions::shared()) {
                      t->toggleDrawer();
                    } else if (services->toggleTerminalDrawer) {
                      services->toggleTerminalDrawer();
                    }
                  }));
  rows.append(row("c.workshop", "hammer", QStringLiteral("Werkstatt öffnen"),
                  QStringLiteral("Werkzeuge"), go(QStringLiteral("tools"))));
  rows.append(row("c.newtool", "wrench.and.screwdriver", QStringLiteral("Neues Werkzeug"),
                  QStringLiteral("Werkzeuge"), [state] {
                    state->setLastSelection(QStringLiteral("tools"));
                    // The workshop page must exist before it is asked for its sheet.
                    RequestHub* hub = &RequestHub::instance();
                    // The timer is bound to the hub and not to these rows, so the request still
                    // goes out if the palette's rows are destroyed during the delay.
                    QTimer::singleShot(newToolDelayMs, hub, [hub] { hub->requestNewTool(); });
                  }));
  rows.append(row("c.newtemplate", "doc.badge.plus", QStringLiteral("Neue Vorlage"),
                  QStringLiteral("Vorlagen"), [state] { state->createTemplate(); }));
  rows.append(row("c.switch", "arrow.up.right.square", QStringLiteral("Schnellwechsler"),
                  QStringLiteral("Strg+K"), show(PaletteMode::switcher)));
  rows.append(row("c.search", "magnifyingglass", QStringLiteral("In allen Vododin suchen"),
                  QStringLiteral("Strg+Umschalt+F"), show(PaletteMode::search)));
  rows.append(row("c.tags", "number", QStringLiteral("Tags anzeigen"), QStringLiteral("Suche"),
                  show(PaletteMode::search)));
  rows.append(row("c.newproject", "plus.circle", QStringLiteral("Neues Projekt …"), {},
                  [] { RequestHub::instance().requestAddProject(); }));
  rows.append(row("c.openfile", "doc.badge.plus", QStringLiteral("Markdown-Datei öffnen …"),
                  QStringLiteral("Strg+O"), [services] {
                    // The hook is optional and is tested when the command runs, so it may be set
                    // after the row was built.
                    if (services->presentOpenPanel) services->presentOpenPanel(std::nullopt);
                  }));
  rows.append(row("c.sidebar", "sidebar.left", QStringLiteral("Seitenleiste umschalten"),
                  QStringLiteral("Strg+Alt+S"),
                  [] { RequestHub::instance().requestToggleSidebar(); }));
  rows.append(row("c.settings", "gearshape", QStringLiteral("Einstellungen …"),
                  QStringLiteral("Strg+,"), settingsTab(std::nullopt)));
  rows.append(row("c.storage", "internaldrive", QStringLiteral("Speicherorte"),
                  QStringLiteral("Einstellungen"), settingsTab(SettingsTab::storage)));
  rows.append(row("c.sync", "arrow.triangle.2.circlepath", QStringLiteral("Handy-Sync"),
                  QStringLiteral("Einstellungen"), settingsTab(SettingsTab::sync)));

  // The rows from here on depend on the current project, the current note and the template folder,
  // and are left out where those do not exist.
  if (const std::optional<Project> project = m_state.currentProject()) {
    const QString slug = project->slug;
    rows.append(row("c.subpage", "doc.on.doc", QStringLiteral("Neue Unterseite …"), project->name,
                    [slug] { RequestHub::instance().requestAddSubpage(slug); }));
  }
  const VaultConfig& config = m_state.config();
  if (const std::optional<QString> note = m_state.currentNoteURL()) {
    rows.append(row("c.property", "list.bullet.rectangle",
                    QStringLiteral("Eigenschaft hinzufügen …"), {},
                    [] { RequestHub::instance().requestAddProperty(); }));
    const QStringList templates = Templates::list(config);
    const QStringList labels = Templates::labels(templates);
    // Labels are matched to files by position. The file and the note's path are fixed when the row
    // is built, so the template goes to the note that was current then.
    for (qsizetype i = 0; i < templates.size(); ++i) {
      const QString file = templates[i];
      const QString notePath = *note;
      rows.append({QStringLiteral("c.template.") + QFileInfo(file).fileName(),
                   QStringLiteral("doc.text.below.ecg"),
                   QStringLiteral("Vorlage einfügen: ") + labels[i], std::nullopt,
                   QStringLiteral("ans Ende"),
                   [state, file, notePath] { state->appendTemplate(file, notePath); }});
    }
  }
  const QString folder = Templates::folder(config);
  // A folder that does not exist yet gets no row, as there would be nothing to reveal.
  if (QFileInfo::exists(folder)) {
    rows.append(row("c.templatefolder", "folder", QStringLiteral("Vorlagen-Ordner zeigen"),
                    QStringLiteral("Dateimanager"), [folder] { FileReveal::reveal(folder); }));
  }
  for (NotePageStyle layout :
       {NotePageStyle::column, NotePageStyle::paper, NotePageStyle::notebook}) {
    rows.append({QStringLiteral("c.layout.") + toRaw(layout), QStringLiteral("doc.richtext"),
                 QStringLiteral("Vododi-Ansicht: ") + layoutLabel(layout), std::nullopt,
                 settings.notePageStyle() == layout ? QStringLiteral("aktiv") : QString(),
                 [services, layout] { services->settings().setNotePageStyle(layout); }});
  }
  for (Appearance look : {Appearance::light, Appearance::beige, Appearance::dark}) {
    rows.append({QStringLiteral("c.appearance.") + toRaw(look),
                 QStringLiteral("circle.lefthalf.filled"),
                 QStringLiteral("Erscheinungsbild: ") + appearanceLabel(look), std::nullopt,
                 settings.appearance() == look ? QStringLiteral("aktiv") : QString(),
                 [services, look] { services->settings().setAppearance(look); }});
  }
  // Only titles are scored: the shortcuts and section names in the details do not help to find a
  // command. The list is not cut to maxRows here.
  return FuzzyMatch::rank(rows, text, [](const PaletteItem& r) { return QStringView(r.title); });
}

void PaletteRows::createProject(const QString& name) {
  // When the state does not add the project, the page shown stays as it is.
  if (!m_state.addCustomProject(name)) return;
  const QList<Project>& all = m_state.allProjects();
  // The exact name first: a key alone would pick "Alpha" for a new "alpha".
  auto it = std::find_if(all.begin(), all.end(), [&](const Project& p) { return p.name == name; });
  // The key serves as a fallback for a project whose stored name differs from the typed one in
  // ways the key ignores. If that finds none either, the project remains added but nothing is
  // opened.
  if (it == all.end()) {
    const QString key = WikiLinks::key(name);
    it = std::find_if(all.begin(), all.end(),
                      [&](const Project& p) { return WikiLinks::key(p.name) == key; });
  }
  if (it != all.end()) navigate(QStringLiteral("p:") + it->slug);
}

void PaletteRows::run(int index) {
  const QList<PaletteItem>& list = items();
  // The list may have been rebuilt since the view last read it, so the index is checked against
  // the present rows and ignored if it lies outside.
  if (index < 0 || index >= list.size()) return;
  // The action may rebuild the list or close the view that called us: keep a copy.
  const std::function<void()> action = list[index].action;
  // Closing comes before the action because some actions show the palette again, such as a tag row
  // or the command for the quick switcher; closing afterwards would hide what they just opened.
  m_palette.setPresented(false);
  if (action) action();
}

int PaletteRows::moved(int selection, int step) const {
  const int count = int(items().size());
  // An empty list would mean a division by zero below, so the selection is handed back unchanged.
  if (count == 0) return selection;
  // The remainder of a negative number is negative in C++, hence the added count and second
  // remainder. With 5 rows, one step up from 0 gives -1, then 4; one step down from 4 gives 0.
  return ((selection + step) % count + count) % count;
}
