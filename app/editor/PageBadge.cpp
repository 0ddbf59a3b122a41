/*
 * Maps page badges to their tag text, menu title and colour, and tag text back to a badge. The way
 * back walks allCases() and compares raw values, so the spelling of a tag stands in rawValue()
 * alone. A badge missing from that list would have a raw value that fromRaw() never finds.
 */
#include "app/editor/PageBadge.h"

#include "app/editor/EditorColors.h"

namespace PageBadges {

QString rawValue(PageBadge badge) {
  switch (badge) {
    case PageBadge::pdp:
      return QStringLiteral("pdp");
    case PageBadge::index:
      return QStringLiteral("index");
    case PageBadge::collection:
      return QStringLiteral("collection");
    case PageBadge::staticpage:
      return QStringLiteral("staticpage");
    case PageBadge::other:
      return QStringLiteral("other");
  }
  // Reached only by a number outside the enum; the result is a null string.
  return {};
}

std::optional<PageBadge> fromRaw(const QString& raw) {
  for (PageBadge badge : allCases()) {
    if (rawValue(badge) == raw) return badge;
  }
  return std::nullopt;
}

const QList<PageBadge>& allCases() {
  // Built on the first call and kept, so the returned reference stays valid for later callers.
  static const QList<PageBadge> all{PageBadge::pdp, PageBadge::index, PageBadge::collection,
                                    PageBadge::staticpage, PageBadge::other};
  return all;
}

QString label(PageBadge badge) {
  switch (badge) {
    case PageBadge::pdp:
      return QStringLiteral("PDP");
    case PageBadge::index:
      return QStringLiteral("Index");
    case PageBadge::collection:
      return QStringLiteral("Collection");
    case PageBadge::staticpage:
      return QStringLiteral("StaticPage");
    case PageBadge::other:
      return QStringLiteral("Other");
  }
  return {};
}

QColor color(PageBadge badge) {
  switch (badge) {
    case PageBadge::pdp:
      return EditorColors::system(EditorColors::blue);
    case PageBadge::index:
      return EditorColors::system(EditorColors::purple);
    case PageBadge::collection:
      return EditorColors::system(EditorColors::green);
    case PageBadge::staticpage:
      return EditorColors::system(EditorColors::orange);
    case PageBadge::other:
      return EditorColors::system(EditorColors::gray);
  }
  // An invalid QColor, for a number outside the enum.
  return {};
}

}  // namespace PageBadges
