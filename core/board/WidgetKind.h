#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

// The ten kinds of start-page card and their fixed properties. The raw value is the case
// name and is what the stored layout holds.
enum class WidgetKind { welcome, pile, daily, due, pinned, recent, terminals, graph, tool, custom };

QString toRaw(WidgetKind kind);
template <typename E>
std::optional<E> fromRaw(const QString& raw);
template <typename E>
const QList<E>& allCases();
// Exactly the ten raw texts, case-sensitive.
template <>
std::optional<WidgetKind> fromRaw<WidgetKind>(const QString& raw);
template <>
const QList<WidgetKind>& allCases<WidgetKind>();

namespace WidgetKinds {

QString title(WidgetKind kind);    // German display name
QString symbol(WidgetKind kind);   // symbol name of the icon table
QString summary(WidgetKind kind);  // the add gallery's one line
// (columns, rows) of a newly added card.
std::pair<qint64, qint64> defaultSize(WidgetKind kind);
// The least height the board lays the card out with.
qint64 minRows(WidgetKind kind);
// Whether the height may follow the content; the default of a card's autoHeight flag.
bool supportsAutoHeight(WidgetKind kind);

}  // namespace WidgetKinds
