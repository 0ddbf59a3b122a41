/*
 * Routes a node by its kind: tags and unresolved targets go to the shared services' palette with
 * the node's title, while a note is looked up again by id in the index before it opens.
 */
#include "app/graph/GraphActions.h"

#include "app/state/AppServices.h"
#include "app/state/AppState.h"
#include "app/state/PaletteState.h"
#include "core/graph/NoteGraph.h"

namespace GraphActions {

void open(const GraphNode& node, AppState& appState) {
  switch (node.kind.type) {
    case GraphNodeKind::Case::tag:
      // Without running services there is no palette to show, and the click does nothing.
      if (AppServices* services = AppServices::shared())
        services->palette().show(PaletteMode::search, node.title);
      return;
    case GraphNodeKind::Case::unresolved:
      if (AppServices* services = AppServices::shared())
        services->palette().show(PaletteMode::switcher, node.title);
      return;
    case GraphNodeKind::Case::note:
      // The index may have changed since the graph was built.
      if (const std::optional<IndexedNote> note = appState.index().noteWithId(node.id))
        appState.open(*note);
      return;
  }
}

}  // namespace GraphActions
