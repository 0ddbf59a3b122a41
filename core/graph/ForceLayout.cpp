#include "core/graph/ForceLayout.h"

#include <QByteArray>
#include <QJsonValue>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cmath>
#include <numbers>

// ---- Forces ------------------------------------------------------------------------------

QJsonObject GraphForces::toJson() const {
  return {{QStringLiteral("center"), center},
          {QStringLiteral("repel"), repel},
          {QStringLiteral("link"), link},
          {QStringLiteral("linkDistance"), linkDistance}};
}

std::optional<GraphForces> GraphForces::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  GraphForces f;
  const std::pair<const char*, double*> fields[] = {{"center", &f.center},
                                                    {"repel", &f.repel},
                                                    {"link", &f.link},
                                                    {"linkDistance", &f.linkDistance}};
  for (const auto& [key, field] : fields) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isDouble()) return std::nullopt;
    *field = v.toDouble();
  }
  return f;
}

// ---- Layout ------------------------------------------------------------------------------

namespace {

double length(GraphVec v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// A deterministic nudge for two points at exactly one place, different for each pair.
GraphVec jitter(int a, int b) {
  const double l = double((a + 31 * b) % 97) / 97.0;
  return {0.001 * (l + 0.1), 0.001 * (1.1 - l)};
}

}  // namespace

std::int64_t ForceLayout::hash(const QString& id) {
  std::uint64_t h = 14695981039346656037ull;
  const auto eat = [&h](unsigned byte) {
    h ^= std::uint64_t(byte);
    h *= 1099511628211ull;
  };
  // UTF-8 made on the fly; a text with surrogates takes Qt's encoder, which knows pairs and
  // strays.
  bool surrogates = false;
  for (const QChar c : id) {
    const unsigned u = c.unicode();
    if (u < 0x80) {
      eat(u);
    } else if (u < 0x800) {
      eat(0xC0 | (u >> 6));
      eat(0x80 | (u & 0x3F));
    } else if (!QChar::isSurrogate(u)) {
      eat(0xE0 | (u >> 12));
      eat(0x80 | ((u >> 6) & 0x3F));
      eat(0x80 | (u & 0x3F));
    } else {
      surrogates = true;
      break;
    }
  }
  if (surrogates) {
    h = 14695981039346656037ull;
    for (const char c : id.toUtf8()) eat(static_cast<unsigned char>(c));
  }
  return std::int64_t(h % 9223372036854775807ull);
}

std::optional<GraphVec> ForceLayout::position(const QString& id) const {
  const auto it = m_indexOf.constFind(id);
  if (it == m_indexOf.cend()) return std::nullopt;
  return m_positions[size_t(it.value())];
}

void ForceLayout::setGraph(const QStringList& nodes,
                           const QList<std::pair<QString, QString>>& edges, double reheat) {
  // 1. The old state by id; of a repeated id the later place wins.
  struct Old {
    GraphVec position;
    GraphVec velocity;
  };
  QHash<QString, Old> old;
  old.reserve(m_ids.size());
  for (qsizetype i = 0; i < m_ids.size(); ++i)
    old.insert(m_ids[i], {m_positions[size_t(i)], m_velocities[size_t(i)]});
  std::vector<std::pair<QString, GraphVec>> oldPins;
  for (const auto& [index, at] : m_pinned) oldPins.emplace_back(m_ids[index], at);

  // 2, 3. Ids as given; each id maps to its first place.
  m_ids = nodes;
  const size_t n = size_t(nodes.size());
  m_indexOf.clear();
  m_indexOf.reserve(nodes.size());
  for (qsizetype i = 0; i < nodes.size(); ++i)
    if (!m_indexOf.contains(nodes[i])) m_indexOf.insert(nodes[i], int(i));

  // 4, 5. Links between two different nodes, in edge order, and the degrees they give.
  m_links.clear();
  m_links.reserve(size_t(edges.size()));
  m_degree.assign(n, 0);
  for (const auto& [source, target] : edges) {
    const auto s = m_indexOf.constFind(source);
    if (s == m_indexOf.cend()) continue;
    const auto t = m_indexOf.constFind(target);
    if (t == m_indexOf.cend() || s.value() == t.value()) continue;
    m_links.emplace_back(s.value(), t.value());
    ++m_degree[size_t(s.value())];
    ++m_degree[size_t(t.value())];
  }
  // Each node's links in link order, in one flat list: the placement below walks them.
  std::vector<int> firstLink(n + 1, 0);
  for (size_t i = 0; i < n; ++i) firstLink[i + 1] = firstLink[i] + m_degree[i];
  std::vector<int> incident(static_cast<size_t>(firstLink[n]));
  {
    std::vector<int> fill(firstLink.begin(), firstLink.end() - 1);
    for (size_t l = 0; l < m_links.size(); ++l) {
      incident[size_t(fill[size_t(m_links[l].first)]++)] = int(l);
      incident[size_t(fill[size_t(m_links[l].second)]++)] = int(l);
    }
  }

  // 6, 7. Known ids keep their position and velocity.
  m_positions.assign(n, {});
  m_velocities.assign(n, {});
  std::vector<char> placed(n, 0);
  std::vector<int> fresh;
  for (size_t i = 0; i < n; ++i) {
    const auto it = old.constFind(nodes[qsizetype(i)]);
    if (it == old.cend()) {
      fresh.push_back(int(i));
      continue;
    }
    m_positions[i] = it->position;
    m_velocities[i] = it->velocity;
    placed[i] = 1;
  }

  // 8. New nodes, in order: beside the first placed partner of their links (the first such
  // link in link order), else on the spiral.
  for (const int i : fresh) {
    const std::int64_t h = hash(nodes[i]);
    std::optional<int> neighbour;
    for (int at = firstLink[size_t(i)]; at < firstLink[size_t(i) + 1]; ++at) {
      const auto [a, b] = m_links[size_t(incident[size_t(at)])];
      const int other = a == i ? b : a;
      if (placed[size_t(other)]) {
        neighbour = other;
        break;
      }
    }
    if (neighbour) {
      const double angle = double(h % 3600) / 3600.0 * 2.0 * std::numbers::pi;
      m_positions[size_t(i)] =
          m_positions[size_t(*neighbour)] + GraphVec{std::cos(angle), std::sin(angle)} * 30.0;
    } else {
      const double f = double(h % 997);
      const double r = (std::sqrt(f + 0.5) * 10.0) * (double(n) / 400.0 + 0.5);
      const double phi = (f * std::numbers::pi) * 0.7639320225002102;
      m_positions[size_t(i)] = {r * std::cos(phi), r * std::sin(phi)};
    }
    placed[size_t(i)] = 1;
  }

  // Pins stay with their node, wherever the node went; a pin whose node left is dropped.
  m_pinned.clear();
  for (const auto& [id, at] : oldPins) {
    const auto it = m_indexOf.constFind(id);
    if (it != m_indexOf.cend()) m_pinned[it.value()] = at;
  }

  // 9. Heat.
  double target = old.isEmpty() ? 1.0 : reheat;
  if (n == size_t(old.size()) && fresh.empty()) target = m_alpha;
  m_alpha = std::max(m_alpha, target);
}

void ForceLayout::run(int steps) {
  for (int i = 0; i < steps; ++i) step();
}

void ForceLayout::reheat(double a) { m_alpha = std::max(m_alpha, a); }

void ForceLayout::pin(const QString& id, std::optional<GraphVec> at) {
  const auto it = m_indexOf.constFind(id);
  if (it == m_indexOf.cend()) return;
  const size_t i = size_t(it.value());
  if (!at) {
    m_pinned.erase(it.value());
    return;
  }
  m_pinned[it.value()] = *at;
  m_positions[i] = *at;
  m_velocities[i] = {};
  m_alpha = std::max(m_alpha, 0.3);
}

GraphVec ForceLayout::collapse(double factor) {
  if (m_positions.empty()) return {};
  GraphVec sum;
  for (const GraphVec& p : m_positions) sum = sum + p;
  const GraphVec c = sum * (1.0 / double(m_positions.size()));
  for (size_t i = 0; i < m_positions.size(); ++i) {
    if (m_pinned.contains(int(i))) continue;
    m_positions[i] = c + (m_positions[i] - c) * factor;
    m_velocities[i] = {};
  }
  m_alpha = 1;
  return c;
}

void ForceLayout::step() {
  const size_t n = m_positions.size();
  if (n == 0) return;
  m_alpha += (0 - m_alpha) * alphaDecay;
  std::vector<GraphVec>& pos = m_positions;
  std::vector<GraphVec>& vel = m_velocities;

  // Springs along the links, each seeing the velocities the earlier links left.
  if (forces.link > 0 && !m_links.empty()) {
    for (const auto& [s, t] : m_links) {
      GraphVec d = (pos[size_t(t)] + vel[size_t(t)]) - (pos[size_t(s)] + vel[size_t(s)]);
      if (d.x == 0 && d.y == 0) d = jitter(t, s);
      const double len = length(d);
      const double ds = m_degree[size_t(s)], dt = m_degree[size_t(t)];
      const double k = m_alpha * (len - forces.linkDistance) / len * forces.link /
                       std::max(1.0, std::min(ds, dt));
      const double bias = ds / (ds + dt);
      vel[size_t(t)] = vel[size_t(t)] - d * (bias * k);
      vel[size_t(s)] = vel[size_t(s)] + d * ((1 - bias) * k);
    }
  }

  // Repulsion between every pair: exact for small graphs, by the tree for large ones.
  if (forces.repel > 0) {
    const double k = -30.0 * forces.repel * m_alpha;
    const bool tree = forceBarnesHut.value_or(n >= size_t(barnesHutThreshold));
    if (tree) {
      buildTree();
      treeForces(k);
      for (size_t at = 0; at < m_order.size(); ++at) {
        const size_t i = size_t(m_order[at]);
        vel[i] = vel[i] + m_forces[at];
      }
    } else {
      for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
          GraphVec d = pos[j] - pos[i];
          if (d.x == 0 && d.y == 0) d = jitter(int(j), int(i));
          const double w = k / std::max(1.0, d.x * d.x + d.y * d.y);
          vel[i] = vel[i] + d * w;
          vel[j] = vel[j] - d * w;
        }
      }
    }
  }

  if (forces.center > 0) {
    const double c = forces.center * 0.1 * m_alpha;
    for (size_t i = 0; i < n; ++i) vel[i] = vel[i] - pos[i] * c;
  }

  const bool anyPinned = !m_pinned.empty();
  for (size_t i = 0; i < n; ++i) {
    if (anyPinned) {
      const auto it = m_pinned.find(int(i));
      if (it != m_pinned.end()) {
        pos[i] = it->second;
        vel[i] = {};
        continue;
      }
    }
    vel[i] = vel[i] * (1 - velocityDecay);
    pos[i] = pos[i] + vel[i];
  }
}

// ---- Barnes-Hut tree ---------------------------------------------------------------------

void ForceLayout::buildTree() {
  double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (const GraphVec& p : m_positions) {
    if (!std::isnan(p.x)) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
    }
    if (!std::isnan(p.y)) {
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  if (!std::isfinite(minX) || !std::isfinite(maxX)) minX = maxX = 0;
  if (!std::isfinite(minY) || !std::isfinite(maxY)) minY = maxY = 0;
  m_cells.clear();
  m_corners.clear();
  m_cells.reserve(m_positions.size() * 2 + 1);
  m_corners.reserve(m_positions.size() * 2 + 1);
  m_cells.emplace_back(std::max(1.0, std::max(maxX - minX, maxY - minY)) * 1.01);
  m_corners.emplace_back(minX, minY);
  for (size_t i = 0; i < m_positions.size(); ++i) insert(int(i), m_positions[i]);
}

int ForceLayout::child(int cell, int quadrant) {
  if (const int existing = m_cells[size_t(cell)].children[quadrant]; existing >= 0) return existing;
  const double half = m_cells[size_t(cell)].size / 2;
  const auto [minX, minY] = m_corners[size_t(cell)];
  const int at = int(m_cells.size());
  m_cells.emplace_back(half);
  m_corners.emplace_back(minX + ((quadrant & 1) ? half : 0), minY + ((quadrant & 2) ? half : 0));
  m_cells[size_t(cell)].children[quadrant] = at;
  return at;
}

void ForceLayout::insert(int point, GraphVec p) {
  const auto quadrantOf = [this](int cell, GraphVec q) {
    const double half = m_cells[size_t(cell)].size / 2;
    const auto [minX, minY] = m_corners[size_t(cell)];
    return (q.x >= minX + half ? 1 : 0) | (q.y >= minY + half ? 2 : 0);
  };
  const auto addMass = [this](int cell, GraphVec q) {
    Cell& c = m_cells[size_t(cell)];
    c.comX = (c.comX * c.mass + q.x) / (c.mass + 1);
    c.comY = (c.comY * c.mass + q.y) / (c.mass + 1);
    c.mass += 1;
  };
  int cell = 0;
  for (int depth = 0;; ++depth) {
    addMass(cell, p);
    if (m_cells[size_t(cell)].isLeaf) {
      if (m_cells[size_t(cell)].body < 0) {
        m_cells[size_t(cell)].body = point;
        return;
      }
      if (depth > maxTreeDepth) return;  // counted here, not stored
      // Split: the old body moves one level down, into a cell of its own.
      const int body = m_cells[size_t(cell)].body;
      m_cells[size_t(cell)].body = -1;
      m_cells[size_t(cell)].isLeaf = false;
      const GraphVec bp = m_positions[size_t(body)];
      const int sub = child(cell, quadrantOf(cell, bp));
      addMass(sub, bp);
      m_cells[size_t(sub)].body = body;
    }
    cell = child(cell, quadrantOf(cell, p));
  }
}

const std::vector<int>& ForceLayout::treeOrder() {
  const size_t n = m_positions.size();
  m_order.clear();
  m_order.reserve(n);
  std::vector<char> seen(n, 0);
  m_stack.clear();
  m_stack.push_back(0);
  while (!m_stack.empty()) {
    const Cell& c = m_cells[size_t(m_stack.back())];
    m_stack.pop_back();
    if (c.body >= 0) {
      m_order.push_back(c.body);
      seen[size_t(c.body)] = 1;
    }
    for (int q = 3; q >= 0; --q)
      if (c.children[q] >= 0) m_stack.push_back(c.children[q]);
  }
  // Points merged into a deep leaf hold no cell of their own.
  for (size_t i = 0; i < n; ++i)
    if (!seen[i]) m_order.push_back(int(i));
  return m_order;
}

void ForceLayout::treeForces(double k) {
  // Each node's force depends on the positions and the tree only, so the nodes may be walked
  // in any order and on any thread: in the tree's own order, neighbours in space follow each
  // other and find the cells they share still in the cache.
  const std::vector<int>& order = treeOrder();
  const int n = int(order.size());
  m_forces.resize(order.size());
  constexpr int chunk = 256;
  const int chunks = (n + chunk - 1) / chunk;
  std::atomic<int> next{0};
  const auto work = [&](std::vector<int>& stack) {
    for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1))
      for (int at = c * chunk; at < std::min(n, (c + 1) * chunk); ++at)
        m_forces[size_t(at)] = treeForce(order[size_t(at)], k, stack);
  };
  // Helpers only where a pool thread is free at once; this thread takes whatever is left, so
  // a busy pool never holds up the tick.
  QSemaphore done;
  int helpers = 0;
  if (chunks > 1) {
    const int wanted = std::min({chunks - 1, QThread::idealThreadCount() - 1, 3});
    for (int h = 0; h < wanted; ++h) {
      const bool started = QThreadPool::globalInstance()->tryStart([&work, &done] {
        std::vector<int> stack;
        work(stack);
        done.release();
      });
      if (!started) break;
      ++helpers;
    }
  }
  work(m_stack);
  done.acquire(helpers);
}

GraphVec ForceLayout::treeForce(int i, double k, std::vector<int>& stack) const {
  GraphVec force;
  const GraphVec p = m_positions[size_t(i)];
  const double theta2 = theta * theta;
  stack.clear();
  stack.push_back(0);
  while (!stack.empty()) {
    const Cell& c = m_cells[size_t(stack.back())];
    stack.pop_back();
    const double m = c.mass;
    if (!(m > 0)) continue;
    if (c.isLeaf && m <= 1 && c.body == i) continue;
    const double ex = c.comX - p.x, ey = c.comY - p.y;
    const double d2 = std::max(1.0, ex * ex + ey * ey);
    double acting = m;
    if (c.isLeaf) {
      if (c.body == i) acting = m - 1;
    } else if (!(theta2 * d2 > c.size * c.size)) {  // theta² > size² / d², d² >= 1
      for (const int sub : c.children)
        if (sub >= 0) stack.push_back(sub);
      continue;
    }
    if (!(acting > 0)) continue;
    const double f = acting * k / d2;
    if (ex == 0 && ey == 0) {
      force.x += f * 0.001;
      force.y += f * 0.001;
    } else {
      force.x += f * ex;
      force.y += f * ey;
    }
  }
  return force;
}
