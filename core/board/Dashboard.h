#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "core/board/BoardGrid.h"
#include "core/board/WidgetKind.h"
#include "core/board/WidgetStyle.h"

// One placed card of the start page.
struct WidgetInstance {
  QString id;  // a pile's id is its source
  WidgetKind kind = WidgetKind::pile;
  // A pile: "page:private", "page:work" or "p:" + project slug; a tool or custom card: the
  // tool's slug.
  std::optional<QString> source;
  GridRect rect{0, 0, 1, 6};
  bool autoHeight = true;  // takes effect only for kinds that support it
  bool fullWidth = false;
  bool hidden = false;
  // Added by the user or a preset; automatic piles and migrated cards are not.
  bool manual = false;
  WidgetStyle style;
  QMap<QString, QString> options;  // per-kind settings; booleans as "1" and "0"

  // A card of the kind with autoHeight as the kind supports it.
  static WidgetInstance make(const QString& id, WidgetKind kind,
                             const std::optional<QString>& source = std::nullopt,
                             GridRect rect = {0, 0, 1, 6});

  // The boolean option under key; fallback when it is not set.
  bool flag(const QString& key, bool fallback) const;
  bool isProjectPile() const;
  bool isPagePile() const;
  bool operator==(const WidgetInstance&) const = default;
};

// The start page's layout: every card, hidden ones included, and the page style. Stored as
// JSON with sorted keys under the preference "dashboard" and read back tolerantly: one bad
// card is dropped, a bad style or page style takes its defaults. Every edit is a pure
// function that returns a new layout.
struct Dashboard {
  enum class Preset { standard, overview, calm, claude };

  // Rows a card's content needs; without one, a card's stored height.
  using Heights = std::function<qint64(const WidgetInstance&)>;

  QList<WidgetInstance> widgets;
  DashboardPageStyle page;

  bool operator==(const Dashboard&) const = default;

  // ---- The stored document -----------------------------------------------------------
  // Compact JSON with sorted keys; empty when it cannot be written.
  QByteArray encoded() const;
  // Nothing for no bytes, invalid JSON or a top level that is no object.
  static std::optional<Dashboard> decode(const std::optional<QByteArray>& bytes);
  // The legacy layout, an object from pile source to {"col", "row", "w", optional "h"}: its
  // rectangles (a missing height is 6) and the sources that had no height. Nothing when it
  // is no object, is empty, or any entry cannot be read.
  struct LegacyLayout {
    QMap<QString, GridRect> placements;
    QSet<QString> autoHeight;
  };
  static std::optional<LegacyLayout> decodeLegacy(const QByteArray& bytes);

  // ---- Queries -----------------------------------------------------------------------
  QList<WidgetInstance> visible() const;
  QList<WidgetInstance> hiddenWidgets() const;
  // The first widget with the id.
  std::optional<WidgetInstance> widget(const QString& id) const;
  // The card's wished rectangle on a grid of that many columns.
  GridRect rectFor(const WidgetInstance& widget, qint64 columns, const Heights& heights = {}) const;
  // Where each visible card is shown; the overriding card keeps its rectangle (clamped)
  // and the others make way.
  QHash<QString, GridRect> resolvedRects(
      qint64 columns, const Heights& heights = {},
      const std::optional<BoardGrid::Item>& overriding = std::nullopt) const;
  // Kind, hyphen, the smallest number from 1 no widget of the list has.
  static QString newId(WidgetKind kind, const QList<WidgetInstance>& widgets);

  // ---- Edits -------------------------------------------------------------------------
  Dashboard adding(WidgetKind kind, const std::optional<QString>& source, qint64 columns,
                   const Heights& heights = {}) const;
  // A project pile is only hidden while project piles are automatic.
  Dashboard removing(const QString& id) const;
  Dashboard toggledHidden(const QString& id) const;
  Dashboard updating(const QString& id, const std::function<void(WidgetInstance&)>& change) const;
  // Drops piles of unknown sources (and, without automatic project piles, the project
  // piles the user did not add), then adds a pile for every wanted source that has none.
  Dashboard merged(const QStringList& pageSources, const QStringList& projectSources,
                   qint64 columns, const Heights& heights = {}) const;
  // The greeting card, then the legacy piles three rows lower, by row and column.
  static Dashboard migrated(const QMap<QString, GridRect>& placements,
                            const QSet<QString>& autoHeight);

  // ---- Presets -----------------------------------------------------------------------
  static Dashboard preset(Preset preset);
};

QString toRaw(Dashboard::Preset preset);
template <typename E>
std::optional<E> fromRaw(const QString& raw);
template <typename E>
const QList<E>& allCases();
template <>
std::optional<Dashboard::Preset> fromRaw<Dashboard::Preset>(const QString& raw);
template <>
const QList<Dashboard::Preset>& allCases<Dashboard::Preset>();

namespace DashboardPresets {
QString title(Dashboard::Preset preset);
QString summary(Dashboard::Preset preset);
}  // namespace DashboardPresets
