/*
 * Builds a scroll area that stretches its body to the viewport's width, so rows need no sideways
 * bar.
 */
#include "app/look/TransparentScrollArea.h"

#include <QScrollArea>

QScrollArea* transparentScrollArea(QWidget* body, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setAutoFillBackground(false);
  scroll->viewport()->setAutoFillBackground(false);
  // The scroll area owns `body` from here on.
  scroll->setWidget(body);
  body->setAutoFillBackground(false);
  return scroll;
}
