#pragma once

class AppState;
struct GraphNode;

// What a click on a graph node does, the same on the graph page, in the local card and in the
// start page's graph: a tag searches the palette for it, an unresolved link target opens the
// switcher with its text, a note opens (a note that has left the index does nothing).
namespace GraphActions {

void open(const GraphNode& node, AppState& appState);

}  // namespace GraphActions
