#include "core/graph/ForceLayout.h"

#include <QByteArray>
#include <QJsonValue>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cmath>
#include <memory>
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

  // The tree reads the positions only, which no force of this tick moves: a free pool thread
  // may grow it while the springs below change the velocities. Whoever comes first builds it,
  // so a helper the system has not run yet is never waited for.
  const bool repel = forces.repel > 0;
  const bool tree = repel && forceBarnesHut.value_or(n >= size_t(barnesHutThreshold));
  struct Handover {
    std::atomic<bool> claimed{false};
    QSemaphore built;
  };
  const auto handover = std::make_shared<Handover>();
  if (tree) {
    QThreadPool::globalInstance()->tryStart([this, handover] {
      if (handover->claimed.exchange(true)) return;
      buildTree();
      handover->built.release();
    });
  }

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
  if (repel) {
    const double k = -30.0 * forces.repel * m_alpha;
    if (tree) {
      if (!handover->claimed.exchange(true))
        buildTree();
      else
        handover->built.acquire();
      treeForces(k);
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

// The tree is the one that inserting the points one by one in index order gives, built cell by
// cell instead: a cell holds the points of its square, and its centre of mass takes them in
// index order, one running mean step each, as the inserts would. Its shape does not depend on
// the insert order: a cell with two or more points is split unless it is deeper than
// maxTreeDepth, and a leaf's body is its first point.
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
  const int n = int(m_positions.size());
  m_cells.clear();
  m_order.clear();
  m_bodies[0].resize(size_t(n));
  m_bodies[1].resize(size_t(n));
  double comX = 0, comY = 0;
  for (int i = 0; i < n; ++i) {
    const GraphVec p = m_positions[size_t(i)];
    m_bodies[0][size_t(i)] = {p.x, p.y, i};
    comX = (comX * i + p.x) / (i + 1);
    comY = (comY * i + p.y) / (i + 1);
  }
  buildCell(0, n, 0, minX, minY, std::max(1.0, std::max(maxX - minX, maxY - minY)) * 1.01, 0,
            {comX, comY});
}

void ForceLayout::buildCell(int from, int to, int buffer, double minX, double minY, double size,
                            int depth, GraphVec com) {
  const Body* in = m_bodies[buffer].data();
  const size_t cell = m_cells.size();
  m_cells.push_back({com.x, com.y, size * size, to - from, 0});
  if (to - from == 1 || depth > maxTreeDepth) {
    // A leaf; below the depth limit its further points count in its mass only.
    m_cells[cell].link = ~in[from].index;
    for (int at = from; at < to; ++at) m_order.push_back(in[at].index);
    return;
  }
  // Split: the points go to their quadrants, each keeping index order; quadrant 3 first, as
  // the walk takes it first. The quadrants' running means are taken in the same pass, four
  // chains of divisions side by side rather than one after the other.
  const double half = size / 2;
  const auto quadrantOf = [minX, minY, half](const Body& b) {
    return (b.x >= minX + half ? 1 : 0) | (b.y >= minY + half ? 2 : 0);
  };
  int count[4] = {0, 0, 0, 0};
  double comX[4] = {0, 0, 0, 0}, comY[4] = {0, 0, 0, 0};
  for (int at = from; at < to; ++at) {
    const int q = quadrantOf(in[at]);
    const double mass = count[q];
    comX[q] = (comX[q] * mass + in[at].x) / (mass + 1);
    comY[q] = (comY[q] * mass + in[at].y) / (mass + 1);
    ++count[q];
  }
  int start[4];
  start[3] = from;
  for (int q = 2; q >= 0; --q) start[q] = start[q + 1] + count[q + 1];
  int fill[4] = {start[0], start[1], start[2], start[3]};
  Body* out = m_bodies[buffer ^ 1].data();
  for (int at = from; at < to; ++at) out[fill[quadrantOf(in[at])]++] = in[at];
  for (int q = 3; q >= 0; --q) {
    if (count[q] == 0) continue;
    buildCell(start[q], start[q] + count[q], buffer ^ 1, minX + ((q & 1) ? half : 0),
              minY + ((q & 2) ? half : 0), half, depth + 1, {comX[q], comY[q]});
  }
  m_cells[cell].link = int(m_cells.size());
}

void ForceLayout::treeForces(double k) {
  // Each node's force depends on the positions and the tree only, so the nodes may be walked
  // in any order and on any thread: in the leaves' order, neighbours in space follow each
  // other and find the cells they share still in the cache. Work is taken in small chunks,
  // this thread waits only for chunks a helper has begun, and a helper that starts late finds
  // nothing left and touches only the shared counters.
  struct Shared {
    std::atomic<int> next{0};
    QSemaphore finished;
  };
  const auto shared = std::make_shared<Shared>();
  const int n = int(m_order.size());
  constexpr int chunk = 64;
  const int chunks = (n + chunk - 1) / chunk;
  const auto work = [this, k, n, chunks](Shared& state) {
    for (int c = state.next.fetch_add(1); c < chunks; c = state.next.fetch_add(1)) {
      for (int at = c * chunk; at < std::min(n, (c + 1) * chunk); ++at) {
        const size_t i = size_t(m_order[size_t(at)]);
        m_velocities[i] = m_velocities[i] + treeForce(int(i), k);
      }
      state.finished.release();
    }
  };
  if (chunks > 4) {
    const int wanted = std::min(QThread::idealThreadCount() - 1, 3);
    for (int h = 0; h < wanted; ++h) {
      if (!QThreadPool::globalInstance()->tryStart([work, shared] { work(*shared); })) break;
    }
  }
  work(*shared);
  shared->finished.acquire(chunks);
}

GraphVec ForceLayout::treeForce(int i, double k) const {
  // The cells come in the order an explicit stack would give them, quadrant 3 first, so the
  // sum adds up in that order too. Only the opening of a cell branches; which cell follows an
  // acting one and how much of a leaf acts are picked without a jump.
  double sx = 0, sy = 0;
  const double px = m_positions[size_t(i)].x, py = m_positions[size_t(i)].y;
  const double theta2 = theta * theta;
  const Cell* cells = m_cells.data();
  const int end = int(m_cells.size());
  const int self = ~i;
  int at = 0;
  while (at < end) {
    const Cell& c = cells[at];
    const double ex = c.comX - px, ey = c.comY - py;
    const double d2 = std::max(1.0, ex * ex + ey * ey);
    const bool leaf = c.link < 0;
    // theta² > size² / d², d² >= 1: far enough to act as one body; else an inner cell opens.
    if (!leaf && !(theta2 * d2 > c.size2)) {
      ++at;
      continue;
    }
    at = leaf ? at + 1 : c.link;
    // A merged leaf acts on its own body's node with the others' share only.
    const double acting = double(c.mass) - (c.link == self ? 1.0 : 0.0);
    if (!(acting > 0)) continue;
    const double f = acting * k / d2;
    const bool coincident = ex == 0 && ey == 0;
    sx += f * (coincident ? 0.001 : ex);
    sy += f * (coincident ? 0.001 : ey);
  }
  return {sx, sy};
}
