/*
 * Turns the notes into piles of tasks and writes task edits back to the notes. load parses board
 * pages and project notes into m_piles, signals the change, and then merge fits the stored
 * layout's pile cards to them. Ticking, adding and moving go through the application state's note
 * mutation and leave m_piles alone; the new state arrives with the reload that follows. Because
 * such a reload can happen in the middle of an edit, drop and move work on copies of what they
 * were given.
 */
#include "app/board/MainBoardModel.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

#include "app/look/Theme.h"
#include "app/look/WidgetTint.h"
#include "app/settings/AppSettings.h"
#include "app/state/AppState.h"
#include "app/state/DashboardStore.h"
#include "core/board/DueItems.h"
#include "core/notes/DailyNotes.h"
#include "core/notes/MainBoard.h"
#include "core/text/Files.h"

namespace {

// These prefixes keep page and project ids apart in the one pile map. The project prefix also
// serves open() as a selection key, whereas pages are selected with "pg:".
const QString kPagePrefix = QStringLiteral("page:");
const QString kProjectPrefix = QStringLiteral("p:");

QString pageSource(BoardPage page) { return kPagePrefix + toRaw(page); }

// Open entries in board order and completed ones in line order, as items of the note.
void fill(Pile& pile, const QList<MainBoard::Entry>& entries, const QString& url) {
  for (const MainBoard::Entry& e : BoardItem::sortedOpen(entries)) pile.open.append({e, url});
  for (const MainBoard::Entry& e : entries)
    if (e.isCompleted()) pile.completed.append({e, url});
}

// The block placed where the pile takes new tasks.
QString place(const QStringList& block, const QString& text, const Pile::AddTarget& target) {
  return target.kind == Pile::AddTarget::Kind::preamble
             ? MainBoard::insertBlockIntoPreamble(block, text)
             : MainBoard::appendBlock(block, text);
}

}  // namespace

MainBoardModel::MainBoardModel(AppState& state, DashboardStore& store, QObject* parent)
    : MainBoardModel(state, store, Options{}, parent) {}

// m_now is set through clockNow(), which reads m_options, so m_options must stay declared before
// m_now in the class. No notes are read here; the piles stay empty until the first load().
MainBoardModel::MainBoardModel(AppState& state, DashboardStore& store, Options options,
                               QObject* parent)
    : QObject(parent),
      m_state(state),
      m_store(store),
      m_options(std::move(options)),
      m_now(clockNow()),
      m_mainPad(state.config().mainPad),
      m_autoProjectPiles(store.dashboard().page.autoProjectPiles) {
  connect(&m_state, &AppState::fileVersionChanged, this, &MainBoardModel::load);
  connect(&m_state, &AppState::configChanged, this, [this] {
    if (m_state.config().mainPad == m_mainPad) return;
    m_mainPad = m_state.config().mainPad;
    load();
  });
  // A preset, and the undo of one, replaces the whole layout: the piles are merged in anew
  // once the new layout is in.
  connect(&m_store, &DashboardStore::beforePresetChanged, this,
          [this] { m_presetChanging = true; });
  connect(&m_store, &DashboardStore::dashboardChanged, this, [this] {
    const bool automatic = m_store.dashboard().page.autoProjectPiles;
    const bool preset = std::exchange(m_presetChanging, false);
    if (automatic == m_autoProjectPiles && !preset) return;
    // Both flags are settled before merge() runs, so a change signal raised by merge's own store
    // update returns at the check instead of merging again.
    m_autoProjectPiles = automatic;
    merge();
  });
}

AppSettings& MainBoardModel::settings() const {
  return m_options.settings ? *m_options.settings : AppSettings::shared();
}

QDateTime MainBoardModel::clockNow() const {
  return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

std::optional<Pile> MainBoardModel::pile(const QString& id) const {
  const auto it = m_piles.constFind(id);
  if (it == m_piles.cend()) return std::nullopt;
  return *it;
}

void MainBoardModel::refreshNow() {
  m_now = clockNow();
  emit nowChanged();
}

void MainBoardModel::setColumns(qint64 columns) {
  if (columns == m_columns) return;
  m_columns = columns;
  merge();
}

QString MainBoardModel::text(const QString& path) const {
  if (std::optional<QString> live = m_state.liveText(path)) return *live;
  return Files::readText(path).value_or(QString());
}

void MainBoardModel::load() {
  // Filled apart from m_piles and assigned in one go, so the old piles stay whole until the new
  // ones are complete.
  QMap<QString, Pile> piles;
  const VaultConfig& config = m_state.config();
  for (BoardPage page : allCases<BoardPage>()) {
    const bool privat = page == BoardPage::privat;
    Pile p;
    p.id = pageSource(page);
    p.name = BoardPages::name(page, settings());
    p.tint = privat ? Theme::palette().accentNS : WidgetTint::blue();
    p.placeholder =
        privat ? QStringLiteral("Was steht heute an?") : QStringLiteral("Nichts offen.");
    p.addTarget = {Pile::AddTarget::Kind::pageEnd, BoardPages::url(page, config)};
    p.destination = {Pile::Destination::Kind::page, page, {}};
    fill(p, MainBoard::parse(text(p.addTarget.url)).allEntries(), p.addTarget.url);
    piles.insert(p.id, p);
  }
  for (const Project& project : m_state.projects()) {
    const QString url = config.vododiFile(project);
    // A project without a main note gets no pile, and merge() then leaves it out of the layout's
    // sources; pileTitles() still names it.
    if (!QFileInfo::exists(url)) continue;
    const QString note = text(url);
    Pile p;
    p.id = kProjectPrefix + project.slug;
    p.name = project.name;
    p.placeholder = QStringLiteral("Nichts offen.");
    p.addTarget = {Pile::AddTarget::Kind::preamble, url};
    p.destination = {Pile::Destination::Kind::project, BoardPage::privat, project.slug};
    p.due = DueItems::dueDate(note);
    fill(p, MainBoard::parse(note).surfaced(), url);
    piles.insert(p.id, p);
  }
  m_piles = piles;
  emit pilesChanged();
  refreshNow();
  merge();
}

void MainBoardModel::merge() {
  const QStringList pages{pageSource(BoardPage::privat), pageSource(BoardPage::work)};
  struct Dated {
    QString id;
    QDateTime modified;
  };
  QList<Dated> projects;
  for (const Project& project : m_state.projects()) {
    const QString id = kProjectPrefix + project.slug;
    if (!m_piles.contains(id)) continue;
    // Two projects with the same slug share one id and one pile; the first in project order is
    // kept, so no id is passed on twice.
    if (std::any_of(projects.cbegin(), projects.cend(), [&](const Dated& d) { return d.id == id; }))
      continue;
    const QFileInfo info(m_state.config().vododiFile(project));
    QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    projects.append({id, modified});
  }
  // Newest first; an unreadable date (invalid) counts as the distant past.
  std::stable_sort(projects.begin(), projects.end(), [](const Dated& a, const Dated& b) {
    // With a valid and b invalid this gives true, so a leads; with both invalid it gives false
    // either way, and the stable sort keeps project order.
    if (!b.modified.isValid()) return a.modified.isValid();
    if (!a.modified.isValid()) return false;
    return a.modified > b.modified;
  });
  QStringList projectSources;
  for (const Dated& d : projects) projectSources.append(d.id);
  const qint64 columns = m_columns;
  m_store.update([&](Dashboard& d) { d = d.merged(pages, projectSources, columns); }, false);
}

qint64 MainBoardModel::openCount() const {
  qint64 n = 0;
  for (const Pile& p : m_piles) n += p.open.size();
  return n;
}

qint64 MainBoardModel::doneCount() const {
  qint64 n = 0;
  for (const Pile& p : m_piles) n += p.completed.size();
  return n;
}

QList<std::pair<QString, QString>> MainBoardModel::pileTitles() const {
  QList<std::pair<QString, QString>> titles;
  for (BoardPage page : allCases<BoardPage>())
    titles.append({pageSource(page), BoardPages::name(page, settings())});
  for (const Project& project : m_state.projects())
    titles.append({kProjectPrefix + project.slug, project.name});
  return titles;
}

// The result says whether the drop was accepted as tasks, not whether each move was written: tasks
// already on the pile are skipped and still count, and a refused move does not alter it.
bool MainBoardModel::drop(const QStringList& texts, const std::optional<Pile>& dropped) {
  if (!dropped) return false;
  // A copy: every write reloads the piles, which may own the caller's value.
  const std::optional<Pile> pile = dropped;
  QList<DragPayload> payloads;
  for (const QString& t : texts)
    if (std::optional<DragPayload> p = DragPayload::decode(t)) payloads.append(*p);
  if (payloads.isEmpty()) return false;

  // Collected before the first move, in the same form as the payloads, so that a task dropped on
  // its own card can be recognised by note, line number and line text.
  QList<DragPayload> own;
  for (const QList<BoardItem>* list : {&pile->open, &pile->completed})
    for (const BoardItem& item : *list)
      own.append({item.url, item.entry.lineIndex, item.entry.line});
  for (const DragPayload& p : payloads)
    if (!own.contains(p)) move(p, *pile);
  return true;
}

// Returns the board's own spelling of the path rather than the payload's, so later reads and
// writes use a path taken from a pile or the daily note settings.
std::optional<QString> MainBoardModel::movableSource(const QString& path) const {
  const QString key = AppState::pathKey(path);
  for (const Pile& p : m_piles)
    if (AppState::pathKey(p.addTarget.url) == key) return p.addTarget.url;
  const auto& widgets = m_store.dashboard().widgets;
  const bool dailyShown = std::any_of(widgets.cbegin(), widgets.cend(), [](const auto& w) {
    return w.kind == WidgetKind::daily && !w.hidden;
  });
  if (dailyShown) {
    // Uses the clock and not m_now, which dates from the last load or activation: on a board left
    // open past midnight, the note of the new day counts as today's.
    const QString daily = DailyNoteConfig::load(m_state.config()).url(clockNow());
    if (AppState::pathKey(daily) == key) return daily;
  }
  return std::nullopt;
}

bool MainBoardModel::move(const DragPayload& dragged, const Pile& target) {
  // Copies: the first write reloads the piles, which may own the caller's values.
  const DragPayload payload = dragged;
  const Pile pile = target;
  // A payload is outside text: it may only name a note the board shows.
  const std::optional<QString> source = movableSource(payload.path);
  if (!source) return false;
  const QString& file = pile.addTarget.url;

  // Cut out before anything is written, giving the task's block and the note's text without it; a
  // failure here leaves both notes as they were.
  const std::optional<MainBoard::Extracted> extracted =
      MainBoard::extractEntry(text(*source), payload.lineIndex, payload.line);
  if (!extracted) {
    // The note changed since the drag began: show it as it is now.
    m_state.reload();
    return false;
  }
  // Compared by the canonical key, so that two spellings of one file are one note.
  if (AppState::pathKey(*source) == AppState::pathKey(file)) {
    // Within one note a single write does both halves: extracted->text already lacks the block, so
    // placing the block into it yields the moved result.
    const QString moved = place(extracted->block, extracted->text, pile.addTarget);
    return m_state.mutateNote(file,
                              [&](const QString&) -> std::optional<QString> { return moved; });
  }
  const bool placed =
      m_state.mutateNote(file, [&](const QString& current) -> std::optional<QString> {
        return place(extracted->block, current, pile.addTarget);
      });
  // Stopping here keeps the task in its source. If instead the removal below fails, the task
  // stands in both notes, which loses nothing.
  if (!placed) return false;
  return m_state.mutateNote(*source, [&](const QString& current) -> std::optional<QString> {
    // The source is searched again in its current text, since the write above came in between; if
    // the task is no longer found, no new text is offered.
    const auto again = MainBoard::extractEntry(current, payload.lineIndex, payload.line);
    if (!again) return std::nullopt;
    return again->text;
  });
}

bool MainBoardModel::add(const QString& typed, const Pile& pile) {
  const MarkerSet set = Theme::palette().markerSet;
  return m_state.mutateNote(
      pile.addTarget.url, [&](const QString& current) -> std::optional<QString> {
        if (pile.addTarget.kind == Pile::AddTarget::Kind::preamble)
          return MainBoard::addToPreamble(typed, current, set);
        const std::optional<QString> line = MainBoard::formatBody(typed, set.bullet);
        if (!line) return current;
        return MainBoard::appendBlock({*line}, current);
      });
}

void MainBoardModel::toggle(const BoardItem& item) {
  const MarkerSet set = Theme::palette().markerSet;
  m_state.mutateNote(item.url, [&](const QString& current) {
    return MainBoard::toggleDone(current, item.entry.lineIndex, item.entry.line, set);
  });
}

void MainBoardModel::open(const Pile& pile) {
  if (pile.destination.kind == Pile::Destination::Kind::page)
    m_state.setLastSelection(QStringLiteral("pg:") + toRaw(pile.destination.page));
  else
    m_state.setLastSelection(kProjectPrefix + pile.destination.slug);
}

std::function<void()> MainBoardModel::openAction(const WidgetInstance& widget,
                                                 const std::optional<Pile>& pile) {
  switch (widget.kind) {
    case WidgetKind::pile:
      if (!pile) return {};
      // The lambda owns a copy of the pile, because the map is replaced on each load while the
      // card may keep its action.
      return [this, p = *pile] { open(p); };
    case WidgetKind::daily:
      return [this] { m_state.openDailyNote(clockNow()); };
    case WidgetKind::graph:
      return [this] { m_state.setLastSelection(QStringLiteral("graph")); };
    case WidgetKind::tool:
    case WidgetKind::custom:
      if (!widget.source) return {};
      return
          [this, slug = *widget.source] { m_state.setLastSelection(QStringLiteral("t:") + slug); };
    // Greeting, due, pinned, recent and terminals cards have no open action; the empty function
    // tells the caller so.
    default:
      return {};
  }
}
