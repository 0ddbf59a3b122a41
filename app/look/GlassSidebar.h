#pragma once

#include <QtGlobal>

class QWidget;

// Whether the main window's sidebar is drawn as a floating glass panel. This platform has no
// glass material, so the flat sidebar metrics always apply; the screenshot switch is still
// read so that the screenshot mode sees the same answer it would elsewhere.
namespace SidebarGlass {

// True when the screenshot mode is on and does not keep the glass (ShotsMode).
bool flatForShots();

// Computed from the environment given (for tests); flatForShots() uses the process's own.
bool flatForShots(bool shotsSet, bool shotsGlassSet);

// The glass look is in force. Never here: there is no glass material to draw with.
bool isActive();

}  // namespace SidebarGlass

// Placement of the window's close/minimise/zoom buttons inside a glass sidebar. The window
// manager owns those buttons here, so placement does nothing; the sidebar width and
// centring are still kept for whoever asks.
namespace TrafficLights {

// Called by the main window once it has its window.
void moveIntoSidebar(QWidget* window);

// Called whenever the sidebar width changes; `centered` for the narrow sidebar.
void update(qreal sidebarWidth, bool centered);

qreal sidebarWidth();
bool centered();

// Left edge of the button group: centred over a sidebar of `sidebarWidth` (8 points in),
// or 20 points from the sidebar's edge.
qreal leadingX(qreal sidebarWidth, bool centered, qreal groupWidth);

}  // namespace TrafficLights
