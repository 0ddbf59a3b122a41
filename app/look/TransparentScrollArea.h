#pragma once

class QScrollArea;
class QWidget;

// A vertical scroll area for rows drawn on the background behind it: no frame, no sideways
// scrolling, and neither the area, its viewport nor `body` fill anything. QScrollArea's
// setWidget turns the body's auto-fill on, so it is turned off after it.
QScrollArea* transparentScrollArea(QWidget* body, QWidget* parent);
