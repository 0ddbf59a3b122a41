/*
 * Answers whether the glass sidebar look applies, which is always no here, and remembers the last
 * sidebar width and centring in two file-level variables that update() writes and the getters
 * read.
 */
#include "app/look/GlassSidebar.h"

#include "app/settings/ShotsMode.h"

#include <QtGlobal>
#include <algorithm>

namespace SidebarGlass {

bool flatForShots(bool shotsSet, bool shotsGlassSet) { return shotsSet && !shotsGlassSet; }

bool flatForShots() {
  return flatForShots(ShotsMode::outputDir().has_value(), ShotsMode::glassKept());
}

bool isActive() {
  constexpr bool platformHasGlass = false;
  return platformHasGlass && !flatForShots();
}

}  // namespace SidebarGlass

namespace TrafficLights {
namespace {
qreal g_sidebarWidth = 270;
bool g_centered = false;
}  // namespace

void moveIntoSidebar(QWidget*) {
  // The buttons stay where the window manager puts them unless the glass look is active.
  if (!SidebarGlass::isActive()) return;
}

void update(qreal sidebarWidth, bool centered) {
  g_sidebarWidth = sidebarWidth;
  g_centered = centered;
}

qreal sidebarWidth() { return g_sidebarWidth; }
bool centered() { return g_centered; }

qreal leadingX(qreal sidebarWidth, bool centered, qreal groupWidth) {
  if (!centered) return 20;
  // A group 54 wide in a sidebar of 270 starts at 108 + 8 = 116. A group wider than the sidebar
  // starts at 8.
  return std::max<qreal>(0, (sidebarWidth - groupWidth) / 2) + 8;
}

}  // namespace TrafficLights
