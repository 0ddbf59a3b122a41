/*
 * Converts between navigation strings and sidebar items. fromRaw tries the fixed words first, then
 * "pg:", then the two-character prefixes, and ends at the start board; raw writes the same forms
 * back. A new kind with a payload needs both a row in the prefix table and a case in raw, or it
 * will not survive being stored and read again.
 */
#include "app/state/SidebarItem.h"

namespace {

struct Prefix {
  QLatin1StringView text;
  SidebarItem::Kind kind;
};

// Tested in this order; each is exactly two characters long.
constexpr Prefix kPrefixes[] = {
    {QLatin1StringView("p:"), SidebarItem::Kind::project},
    {QLatin1StringView("f:"), SidebarItem::Kind::file},
    {QLatin1StringView("s:"), SidebarItem::Kind::subpage},
    {QLatin1StringView("d:"), SidebarItem::Kind::daily},
    {QLatin1StringView("t:"), SidebarItem::Kind::tool},
};

}  // namespace

SidebarItem SidebarItem::fromRaw(const QString& raw) {
  if (raw == QLatin1StringView("start")) return start();
  if (raw == QLatin1StringView("conflicts")) return conflicts();
  if (raw == QLatin1StringView("graph")) return graph();
  if (raw == QLatin1StringView("tools")) return tools();
  if (raw.startsWith(QLatin1StringView("pg:"))) {
    // A page name that is not a board page falls through; no two-letter prefix matches it.
    if (const auto p = ::fromRaw<BoardPage>(raw.mid(3))) return boardPage(*p);
  }
  // Only the first two characters are cut off, so later colons stay: "f:/a:b" gives the payload
  // "/a:b", and a bare "f:" gives an empty one. The board page is just a filler here, ignored by
  // comparison and hash.
  for (const Prefix& prefix : kPrefixes)
    if (raw.startsWith(prefix.text)) return {prefix.kind, BoardPage::privat, raw.mid(2)};
  return start();
}

QString SidebarItem::raw() const {
  switch (kind) {
    case Kind::start:
      return QStringLiteral("start");
    case Kind::page:
      return QStringLiteral("pg:") + toRaw(page);
    case Kind::project:
      return QStringLiteral("p:") + payload;
    case Kind::conflicts:
      return QStringLiteral("conflicts");
    case Kind::file:
      return QStringLiteral("f:") + payload;
    case Kind::subpage:
      return QStringLiteral("s:") + payload;
    case Kind::daily:
      return QStringLiteral("d:") + payload;
    case Kind::graph:
      return QStringLiteral("graph");
    case Kind::tools:
      return QStringLiteral("tools");
    case Kind::tool:
      return QStringLiteral("t:") + payload;
  }
  return QStringLiteral("start");
}
