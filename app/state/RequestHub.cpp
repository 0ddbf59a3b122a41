#include "app/state/RequestHub.h"

#include <QCoreApplication>
#include <QPointer>

RequestHub& RequestHub::instance() {
  // Owned by the application object, so it never outlives it; a later application object
  // gets a new hub.
  static QPointer<RequestHub> hub;
  if (!hub) hub = new RequestHub(QCoreApplication::instance());
  return *hub;
}
