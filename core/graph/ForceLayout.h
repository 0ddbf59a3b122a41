#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

// The force simulation of one graph view: string node ids, id pairs for edges, a position
// and velocity per node, cooled by `alpha` until it settles. Deterministic: new nodes are
// placed by a hash of their id. Large graphs approximate the repulsion with a Barnes-Hut
// tree built afresh on every tick. Used from one thread; within a tick the repulsion of
// large graphs is shared out to free pool threads, with the same result as on one.

struct GraphVec {
  double x = 0;
  double y = 0;
  GraphVec operator+(GraphVec o) const { return {x + o.x, y + o.y}; }
  GraphVec operator-(GraphVec o) const { return {x - o.x, y - o.y}; }
  GraphVec operator*(double f) const { return {x * f, y * f}; }
  bool operator==(const GraphVec&) const = default;
};

// The four user-adjustable strengths; 0 or less switches a force off.
struct GraphForces {
  double center = 0.5;
  double repel = 10;
  double link = 1;
  double linkDistance = 120;  // rest length of an edge spring, in world units

  QJsonObject toJson() const;
  // All four keys required as numbers.
  static std::optional<GraphForces> fromJson(const QJsonValue& value);

  bool operator==(const GraphForces&) const = default;
};

class ForceLayout {
 public:
  static constexpr double alphaMin = 0.002;  // settled below it
  static constexpr int barnesHutThreshold = 300;

  ForceLayout() = default;

  const QStringList& ids() const { return m_ids; }
  const std::vector<GraphVec>& positions() const { return m_positions; }
  double alpha() const { return m_alpha; }
  bool isSettled() const { return m_alpha < alphaMin; }

  GraphForces forces;
  double theta = 0.9;                  // Barnes-Hut opening criterion
  std::optional<bool> forceBarnesHut;  // none: the tree from barnesHutThreshold nodes on

  std::optional<GraphVec> position(const QString& id) const;

  // Replaces the graph. Known ids keep position and velocity; new ids are placed 30 units
  // from their first placed link partner, else on a golden-angle spiral. Alpha rises to 1 on
  // an empty layout, else to `reheat`, but stays when no id is new and the count is the
  // same. Pins follow their ids; pins whose id left are dropped.
  void setGraph(const QStringList& nodes, const QList<std::pair<QString, QString>>& edges,
                double reheat);
  void step();
  void run(int steps);
  void reheat(double a);
  // With a position the node is held there (alpha at least 0.3); without, released.
  void pin(const QString& id, std::optional<GraphVec> at);
  // Pulls every unpinned node towards the centroid by `factor`, stops it, sets alpha to 1
  // and returns the centroid; (0, 0) and no change without nodes.
  GraphVec collapse(double factor);

  // FNV-1a (64 bit) of the id's UTF-8 bytes, reduced modulo the largest signed 64-bit value.
  static std::int64_t hash(const QString& id);

 private:
  // One Barnes-Hut cell, laid out in the order the walk meets the cells: a cell's sub-cells
  // follow it, quadrant 3 first, so opening a cell moves on to the next one and passing it by
  // jumps past its subtree. The walk thus reads the pool front to back and needs no stack.
  // Every cell holds at least one point; mass is their count.
  struct Cell {
    double comX;
    double comY;
    double size2;  // side length squared
    int mass;
    int link;  // an inner cell: the cell after its subtree; a leaf: ~body
  };
  // A point on its way down the tree: the cells take each one's share in index order.
  struct Body {
    double x;
    double y;
    int index;
  };
  void buildTree();
  // Adds the cell holding the points [from, to) of m_bodies[buffer], and its subtree.
  void buildCell(int from, int to, int buffer, double minX, double minY, double size, int depth,
                 GraphVec com);
  GraphVec treeForce(int i, double k) const;
  // Each node's repulsion from the tree added to its velocity, the nodes shared out in chunks
  // between this thread and whichever pool threads are free.
  void treeForces(double k);

  static constexpr double alphaDecay = 0.02276277904418933;  // 1 - 0.001^(1/300)
  static constexpr double velocityDecay = 0.4;
  static constexpr int maxTreeDepth = 40;  // cells deeper than this are never split

  QStringList m_ids;
  std::vector<GraphVec> m_positions;
  std::vector<GraphVec> m_velocities;
  std::vector<std::pair<int, int>> m_links;
  std::vector<int> m_degree;
  QHash<QString, int> m_indexOf;
  std::map<int, GraphVec> m_pinned;  // node index -> held position
  double m_alpha = 1;

  std::vector<Cell> m_cells;      // the current tick's tree; cell 0 is the root
  std::vector<Body> m_bodies[2];  // the points, sorted into cells level by level
  std::vector<int> m_order;       // every node once, in the order the tree's leaves hold them
};
