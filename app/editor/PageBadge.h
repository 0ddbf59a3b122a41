#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// The five kinds of page badge a note line can carry as the tag "#page/" + raw value. The
// editor paints the tag as a coloured chip and tints the line in front of it.
enum class PageBadge { pdp, index, collection, staticpage, other };

namespace PageBadges {

// The raw value is what stands in the tag ("staticpage"); it is also the badge's id.
QString rawValue(PageBadge badge);
// Case-sensitive: labels are not raw values.
std::optional<PageBadge> fromRaw(const QString& raw);
// pdp, index, collection, staticpage, other.
const QList<PageBadge>& allCases();
// "PDP", "Index", "Collection", "StaticPage", "Other": menu titles.
QString label(PageBadge badge);
// The system colour of the badge in the current look.
QColor color(PageBadge badge);

}  // namespace PageBadges
