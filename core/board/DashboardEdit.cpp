// The pure edit operations on a layout.

#include <algorithm>

#include "core/board/Dashboard.h"

namespace {

// An unset callback, the default {}, tests as false here; calling it would throw
// std::bad_function_call.
qint64 heightOf(const Dashboard::Heights& heights, const WidgetInstance& w) {
  return heights ? heights(w) : w.rect.h;
}

// Index of the first widget with the id, or -1.
qsizetype indexOf(const QList<WidgetInstance>& widgets, const QString& id) {
  // If two cards share an id, lookups and edits reach only the first.
  for (qsizetype i = 0; i < widgets.size(); ++i)
    if (widgets[i].id == id) return i;
  return -1;
}

// Collects the wished rectangles from rectFor, not the resolved ones, so a free slot is searched
// before any cards have made way. Hidden cards leave their place free.
QList<GridRect> occupiedRects(const Dashboard& d, qint64 columns,
                              const Dashboard::Heights& heights) {
  QList<GridRect> rects;
  for (const WidgetInstance& w : d.widgets)
    if (!w.hidden) rects.append(d.rectFor(w, columns, heights));
  return rects;
}

}  // namespace

QList<WidgetInstance> Dashboard::visible() const {
  QList<WidgetInstance> out;
  for (const WidgetInstance& w : widgets)
    if (!w.hidden) out.append(w);
  return out;
}

QList<WidgetInstance> Dashboard::hiddenWidgets() const {
  QList<WidgetInstance> out;
  for (const WidgetInstance& w : widgets)
    if (w.hidden) out.append(w);
  return out;
}

std::optional<WidgetInstance> Dashboard::widget(const QString& id) const {
  const qsizetype i = indexOf(widgets, id);
  if (i < 0) return std::nullopt;
  return widgets[i];
}

GridRect Dashboard::rectFor(const WidgetInstance& w, qint64 columns, const Heights& heights) const {
  const qint64 n = std::max<qint64>(columns, 1);
  // Works on a copy: the stored column and width stay in the widget, so switching fullWidth off
  // brings the old place back.
  GridRect r = w.rect;
  if (w.fullWidth) {
    r.col = 0;
    r.w = n;
  }
  // The kind is checked along with the flag because a stored document or an edit can set
  // autoHeight on a kind that does not support it.
  if (w.autoHeight && WidgetKinds::supportsAutoHeight(w.kind))
    r.h = std::max(WidgetKinds::minRows(w.kind), heightOf(heights, w));
  // Clamping comes last so that it also covers the width and height set above.
  return r.clamped(n);
}

QHash<QString, GridRect> Dashboard::resolvedRects(
    qint64 columns, const Heights& heights,
    const std::optional<BoardGrid::Item>& overriding) const {
  QList<BoardGrid::Item> items;
  bool replaced = false;
  for (const WidgetInstance& w : widgets) {
    if (w.hidden) continue;
    // The flag lets only the first visible card with this id take the overriding rectangle. That
    // rectangle goes in as given, without the full-width and automatic-height rules of rectFor.
    if (overriding && !replaced && w.id == overriding->id) {
      items.append({w.id, overriding->rect});
      replaced = true;
    } else {
      items.append({w.id, rectFor(w, columns, heights)});
    }
  }
  std::optional<QString> pinned;
  if (overriding) pinned = overriding->id;
  return BoardGrid::resolve(items, columns, pinned, page.compact);
}

QString Dashboard::newId(WidgetKind kind, const QList<WidgetInstance>& widgets) {
  QSet<QString> taken;
  for (const WidgetInstance& w : widgets) taken.insert(w.id);
  const QString stem = toRaw(kind) + QLatin1Char('-');
  // The loop ends because a finite list cannot hold every number. With x-1 and x-3 taken for the
  // stem "x-", the result is x-2, so the number of a removed card can be used again.
  for (qint64 n = 1;; ++n) {
    const QString id = stem + QString::number(n);
    if (!taken.contains(id)) return id;
  }
}

Dashboard Dashboard::adding(WidgetKind kind, const std::optional<QString>& source, qint64 columns,
                            const Heights& heights) const {
  const qint64 n = std::max<qint64>(columns, 1);
  const auto [w, h] = WidgetKinds::defaultSize(kind);
  // The default width is cut to the grid so that a card wider than the board can still be placed:
  // a width of 3 on 2 columns becomes 2. The height is not limited.
  const GridRect slot = BoardGrid::firstFit(std::min(w, n), h, n, occupiedRects(*this, n, heights));
  // A pile takes its source as its id, so adding the same source again finds the existing card.
  // Every other id comes from newId and is unused, so the branch below is reached only for piles
  // with a source.
  const QString id = kind == WidgetKind::pile && source ? *source : newId(kind, widgets);

  Dashboard d = *this;
  const qsizetype existing = indexOf(d.widgets, id);
  if (existing >= 0) {
    WidgetInstance& again = d.widgets[existing];
    // The existing card keeps its style, options and height setting; only its place and these two
    // flags change. manual matters later: it stops merged from dropping a project pile while
    // project piles are not automatic.
    again.rect = slot;
    again.hidden = false;
    again.manual = true;
    return d;
  }
  WidgetInstance added = WidgetInstance::make(id, kind, source, slot);
  added.fullWidth = kind == WidgetKind::welcome;
  added.manual = true;
  d.widgets.append(added);
  return d;
}

Dashboard Dashboard::removing(const QString& id) const {
  const qsizetype i = indexOf(widgets, id);
  if (i < 0) return *this;
  // An index found in this layout is also valid in the copy, since both hold the same cards in the
  // same order.
  Dashboard d = *this;
  const WidgetInstance& w = d.widgets[i];
  // While project piles come by themselves, a removed one stays as a hidden card so that
  // the next merge does not bring it back.
  if (w.kind == WidgetKind::pile && w.source && w.source->startsWith(QLatin1String("p:")) &&
      page.autoProjectPiles)
    d.widgets[i].hidden = true;
  else
    d.widgets.removeAt(i);
  return d;
}

Dashboard Dashboard::toggledHidden(const QString& id) const {
  const qsizetype i = indexOf(widgets, id);
  if (i < 0) return *this;
  Dashboard d = *this;
  d.widgets[i].hidden = !d.widgets[i].hidden;
  return d;
}

Dashboard Dashboard::updating(const QString& id,
                              const std::function<void(WidgetInstance&)>& change) const {
  const qsizetype i = indexOf(widgets, id);
  if (i < 0) return *this;
  Dashboard d = *this;
  change(d.widgets[i]);
  return d;
}

Dashboard Dashboard::merged(const QStringList& pageSources, const QStringList& projectSources,
                            qint64 columns, const Heights& heights) const {
  // Project sources count as known even when project piles are not automatic; otherwise the first
  // test below would also drop the project piles the user added.
  const QSet<QString> known = QSet<QString>(pageSources.cbegin(), pageSources.cend()) +
                              QSet<QString>(projectSources.cbegin(), projectSources.cend());
  Dashboard d = *this;
  d.widgets.removeIf([&](const WidgetInstance& w) {
    if (w.kind != WidgetKind::pile) return false;
    const QString source = w.source.value_or(QString());
    if (!known.contains(source)) return true;
    // With automatic piles off, "p:a" is dropped if an earlier merge added it and kept if its
    // manual flag is set.
    return !page.autoProjectPiles && source.startsWith(QLatin1String("p:")) && !w.manual;
  });

  QStringList wanted = pageSources;
  if (page.autoProjectPiles) wanted += projectSources;
  for (const QString& s : wanted) {
    // Hidden piles count as present too. That is what lets the hidden card left by removing keep
    // its pile from being added again.
    const bool present = std::any_of(d.widgets.cbegin(), d.widgets.cend(), [&](const auto& w) {
      return w.kind == WidgetKind::pile && w.source == s;
    });
    if (present) continue;
    // Collected anew in each round, because a pile appended in the round before now takes up
    // space.
    const QList<GridRect> occupied = occupiedRects(d, columns, heights);
    // Page piles are offered column 0 and project piles the columns from 1 on. On a single column
    // the second range would come out as {1, 0}, so there both use column 0.
    const BoardGrid::ColumnRange allowed = s.startsWith(QLatin1String("page:")) || columns < 2
                                               ? BoardGrid::ColumnRange{0, 0}
                                               : BoardGrid::ColumnRange{1, columns - 1};
    // manual stays false here, which marks the pile as automatic for later merges.
    WidgetInstance pile = WidgetInstance::make(
        s, WidgetKind::pile, s, BoardGrid::firstFit(1, 6, columns, occupied, allowed));
    pile.autoHeight = true;
    d.widgets.append(pile);
  }
  return d;
}

Dashboard Dashboard::migrated(const QMap<QString, GridRect>& placements,
                              const QSet<QString>& autoHeight) {
  Dashboard d;
  WidgetInstance welcome = WidgetInstance::make(QStringLiteral("welcome"), WidgetKind::welcome,
                                                std::nullopt, {0, 0, 3, 3});
  welcome.fullWidth = true;
  d.widgets.append(welcome);

  // The map's key order breaks ties of equal places, so the result does not depend on how
  // the legacy object was written.
  QList<QString> sources = placements.keys();
  // Rows are compared before columns, so the list runs in reading order: {col 2, row 0} comes
  // before {col 0, row 1}.
  std::stable_sort(sources.begin(), sources.end(), [&](const QString& a, const QString& b) {
    const GridRect& ra = placements[a];
    const GridRect& rb = placements[b];
    if (ra.row != rb.row) return ra.row < rb.row;
    return ra.col < rb.col;
  });
  for (const QString& s : sources) {
    const GridRect& p = placements[s];
    // The shift equals the height of the greeting card above, so a pile from row 0 starts at row 3
    // and the piles keep their places relative to each other.
    WidgetInstance pile =
        WidgetInstance::make(s, WidgetKind::pile, s, {p.col, p.row + 3, p.w, p.h});
    // Replaces the value make derived from the kind: a pile whose height was stored keeps that
    // fixed height.
    pile.autoHeight = autoHeight.contains(s);
    d.widgets.append(pile);
  }
  return d;
}
