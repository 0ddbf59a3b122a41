/*
 * Turns the note index, the projects' structure and the graph settings into a laid-out, framed
 * graph, of the whole vault or around one centre. refresh() compares a key of the inputs and
 * starts a build on a worker thread when it differs; the result comes back to apply(), which
 * installs it in the layout, derives neighbours and the sun degree, and decides the framing. From
 * then on tick() advances camera and layout frame by frame until updateAnimating() reports rest.
 * Two flags, m_needsFit and m_fitAfterBang, carry a postponed framing over to tick().
 */
#include "app/graph/GraphModel.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "app/graph/GraphSettingsStore.h"
#include "app/state/AppState.h"
#include "app/settings/ShotsMode.h"

GraphModel::GraphModel(bool isLocal, QObject* parent) : GraphModel(isLocal, Options{}, parent) {}

GraphModel::GraphModel(bool isLocal, Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_isLocal(isLocal) {}

GraphModel::~GraphModel() = default;

GraphSettingsStore& GraphModel::store() const {
  return m_options.store ? *m_options.store : GraphSettingsStore::shared();
}

const GraphSettings& GraphModel::settings() const {
  return m_isLocal ? store().local() : store().global();
}

bool GraphModel::screenshotMode() const {
  if (m_options.screenshotMode) return m_options.screenshotMode();
  return ShotsMode::outputDir().has_value();
}

QDateTime GraphModel::now() const {
  return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

void GraphModel::bumpFrame() {
  ++m_frame;
  emit frameChanged();
}

// ---- Plain fields ------------------------------------------------------------------------

void GraphModel::setHoverId(const std::optional<QString>& id) {
  if (m_hoverId == id) return;
  m_hoverId = id;
  emit hoverIdChanged();
}

void GraphModel::setCenterId(const std::optional<QString>& id) {
  if (m_centerId == id) return;
  m_centerId = id;
  emit centerIdChanged();
}

void GraphModel::setFocusId(const std::optional<QString>& id) {
  if (m_focusId == id) return;
  m_focusId = id;
  emit focusIdChanged();
}

// ---- Building ----------------------------------------------------------------------------

QList<std::pair<QString, QString>> GraphModel::structure(const AppState& appState) {
  // Each pair runs from child to parent: a subpage to its project, a project to its parent
  // project.
  QList<std::pair<QString, QString>> pairs;
  const QList<Project>& projects = appState.allProjects();
  // Where projects share a slug, the first in the list stands for it; a parent slug that no
  // project has yields no pair.
  QHash<QString, int> firstWithSlug;
  for (qsizetype i = 0; i < projects.size(); ++i)
    if (!firstWithSlug.contains(projects[i].slug)) firstWithSlug.insert(projects[i].slug, int(i));
  const QString prefix = QStringLiteral("vododi/");
  for (const Project& project : projects) {
    const QString id = prefix + project.slug;
    for (const SubPage& page : appState.subpages().value(project.slug))
      pairs.append({page.noteId(), id});
    if (const std::optional<QString> parent = project.parentSlug()) {
      const auto it = firstWithSlug.constFind(*parent);
      if (it != firstWithSlug.cend()) pairs.append({id, prefix + projects[it.value()].slug});
    }
  }
  return pairs;
}

// The forces are left out because refresh() hands them to the layout itself. The structure enters
// by its size alone, and a missing centre gives the same empty field as an empty id: version 7
// with 3 pairs and no centre starts "7|3||".
QString GraphModel::buildKey(qint64 indexVersion, qsizetype structureCount,
                             const std::optional<QString>& centerId,
                             const GraphSettings& settings) {
  const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringList{QString::number(indexVersion),   QString::number(structureCount),
                     centerId.value_or(QString()),    settings.filter.hashKey(),
                     QString::number(settings.depth), flag(settings.incoming),
                     flag(settings.outgoing),         flag(settings.neighborLinks)}
      .join(u'|');
}

// Runs on a worker thread when called through refresh(), so it works from its input and touches no
// model state.
NoteGraph GraphModel::build(const BuildInput& input) {
  GraphFilter filter = input.settings.filter;
  if (input.isLocal) filter.search.clear();  // a local graph shows the whole neighbourhood
  const NoteIndex& index = input.index ? *input.index : NoteIndex::empty();
  if (input.isLocal && !input.centerId) return NoteGraph::empty();
  const NoteGraph graph = NoteGraph::build(index, input.structure, filter);
  if (!input.isLocal) return graph;
  const GraphSettings& s = input.settings;
  return graph.local(*input.centerId, s.depth, s.incoming, s.outgoing, s.neighborLinks);
}

void GraphModel::refresh(AppState& appState) {
  const GraphSettings current = settings();
  const QList<std::pair<QString, QString>> pairs = structure(appState);
  const QString key = buildKey(appState.indexVersion(), pairs.size(), m_centerId, current);
  // Set before the key is compared, so a change of forces alone takes effect without a build.
  m_layout.forces = current.forces;
  if (key == m_builtKey) return;
  // Stored before the build ends, so calls with the same inputs meanwhile don't start another.
  m_builtKey = key;

  // A newer build supersedes this one: only the newest generation installs its result, and
  // the watcher dies with the model, so an orphaned result is dropped as well.
  const quint64 generation = ++m_buildGeneration;
  BuildInput input{appState.indexSnapshot(), pairs, current, m_isLocal, m_centerId};
  Builder builder = m_options.builder ? m_options.builder : Builder(&GraphModel::build);
  auto* watcher = new QFutureWatcher<NoteGraph>(this);
  const QPointer<GraphModel> self(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [self, watcher, generation] {
    // Deletion waits for the event loop, so the watcher is still there for result() below.
    watcher->deleteLater();
    if (!self || generation != self->m_buildGeneration) return;
    self->apply(watcher->result());
  });
  // Set last: the finished signal is connected by now, so even a build that ends at once is
  // noticed.
  watcher->setFuture(QtConcurrent::run(
      [builder = std::move(builder), input = std::move(input)] { return builder(input); }));
}

void GraphModel::apply(const NoteGraph& graph) {
  // Directly connected slots of graphChanged run before the layout below has the new ids; node()
  // allows for that by comparing ids.
  if (!(m_graph == graph)) {
    m_graph = graph;
    emit graphChanged();
  }

  QStringList ids;
  ids.reserve(graph.nodes.size());
  for (const GraphNode& n : graph.nodes) ids.append(n.id);
  QList<std::pair<QString, QString>> edges;
  edges.reserve(graph.edges.size());
  QHash<QString, QSet<QString>> neighbors;
  for (const GraphEdge& e : graph.edges) {
    edges.append({e.from, e.to});
    neighbors[e.from].insert(e.to);
    neighbors[e.to].insert(e.from);
  }
  m_layout.setGraph(ids, edges, reheatOnInstall);
  if (neighbors != m_neighbors) {
    m_neighbors = std::move(neighbors);
    emit neighborsChanged();
  }

  qint64 sun = noSun;
  // An empty graph keeps noSun; the guard also keeps size() - 1 from wrapping around.
  if (!graph.nodes.isEmpty()) {
    std::vector<qint64> degrees;
    degrees.reserve(size_t(graph.nodes.size()));
    for (const GraphNode& n : graph.nodes) degrees.push_back(n.degree);
    std::sort(degrees.begin(), degrees.end());
    // The degree at the 92nd percentile, index rounded down: for 50 nodes 49 · 0.92 = 45.08 picks
    // index 45, with four nodes after it. In sparse graphs the minimum of 6 applies instead.
    const size_t at = size_t(double(degrees.size() - 1) * 0.92);
    sun = std::max<qint64>(6, degrees[at]);
  }
  if (sun != m_sunDegree) {
    m_sunDegree = sun;
    emit sunDegreeChanged();
  }

  const bool shots = screenshotMode();
  if (shots) {
    // A captured picture shows a settled graph.
    m_layout.run(400);
    m_needsFit = true;
    fit(false);
  } else if (m_needsFit || m_isLocal) {
    fit(false);
    // A local graph starts compact: it is framed again once the layout has spread.
    if (m_isLocal && m_layout.alpha() >= ForceLayout::alphaMin) m_needsFit = true;
  }

  // An empty first result doesn't use up the opening: the big bang waits for the first graph with
  // nodes, and later builds don't repeat it.
  if (!graph.nodes.isEmpty() && !m_hasBuilt) {
    m_hasBuilt = true;
    if (!m_isLocal && settings().universe && !m_reduceMotion && !shots) startBigBang();
  }
  bumpFrame();
  updateAnimating();
}

void GraphModel::startBigBang() {
  const GraphVec center = m_layout.collapse(0.05);
  if (!(center == m_bangCenter)) {
    m_bangCenter = center;
    emit bangCenterChanged();
  }
  m_bangStart = now();
  emit bangStartChanged();
  // Calls off the plain fit, so that tick() doesn't frame the still expanding cluster below alpha
  // 0.5; it calls fit(true) below 0.45 instead.
  m_needsFit = false;
  m_fitAfterBang = true;
}

// ---- Frames and input --------------------------------------------------------------------

void GraphModel::tick() {
  easeCamera();
  // Both postponed fits are checked only while the layout is warm, as they wait for alpha to fall.
  if (m_layout.alpha() >= ForceLayout::alphaMin) {
    m_layout.step();
    if (m_needsFit && m_layout.alpha() < 0.5) fit(false);
    if (m_fitAfterBang && m_layout.alpha() < 0.45) {
      m_fitAfterBang = false;
      fit(true);
    }
    bumpFrame();
  }
  updateAnimating();
}

void GraphModel::updateAnimating() {
  // Two seconds outlast the flash and rings, which drawBigBang stops drawing at 1.6 s, so frames
  // go on until they are gone.
  const bool bangRunning = m_bangStart && m_bangStart->msecsTo(now()) < 2000;
  const bool animating =
      m_layout.alpha() >= ForceLayout::alphaMin || m_cameraTarget.has_value() || bangRunning;
  if (animating == m_isAnimating) return;
  m_isAnimating = animating;
  emit isAnimatingChanged();
}

void GraphModel::reheat() {
  m_layout.forces = settings().forces;
  m_layout.reheat(0.5);
  bumpFrame();
  updateAnimating();
}

void GraphModel::restart() {
  QStringList ids;
  for (const GraphNode& n : m_graph.nodes) ids.append(n.id);
  QList<std::pair<QString, QString>> edges;
  for (const GraphEdge& e : m_graph.edges) edges.append({e.from, e.to});
  // Emptied first, so that no node is still in the layout when the same ids go in again.
  m_layout.setGraph({}, {}, reheatOnInstall);
  m_layout.setGraph(ids, edges, reheatOnInstall);
  m_layout.reheat(1);

  if (m_isLocal || !settings().universe || m_reduceMotion) {
    m_needsFit = true;
  } else if (!m_graph.nodes.isEmpty()) {
    // Framed before the bang, since startBigBang() collapses the layout and clears m_needsFit.
    fit(false);
    startBigBang();
  } else {
    m_needsFit = true;
  }
  bumpFrame();
  updateAnimating();
}

void GraphModel::drag(const QString& id, std::optional<QPointF> to) {
  // The point is in screen coordinates; no point releases the node.
  if (to)
    m_layout.pin(id, toWorld(*to));
  else
    m_layout.pin(id, std::nullopt);
  bumpFrame();
  updateAnimating();
}

// Finds the nearest node whose reach covers the screen point; at equal distance the earlier one
// stays.
std::optional<GraphNode> GraphModel::node(QPointF at) const {
  const double nodeSize = settings().nodeSize;
  // The layout holds the installed graph's nodes in the same order: read positions by index
  // and fall back to a lookup by id where the two differ.
  const QStringList& layoutIds = m_layout.ids();
  const std::vector<GraphVec>& positions = m_layout.positions();
  qsizetype best = -1;
  double bestDistance = INFINITY;
  for (qsizetype i = 0; i < m_graph.nodes.size(); ++i) {
    const GraphNode& n = m_graph.nodes[i];
    std::optional<GraphVec> world;
    if (i < layoutIds.size() && layoutIds[i] == n.id)
      world = positions[size_t(i)];
    else
      world = m_layout.position(n.id);
    if (!world) continue;
    const QPointF screen = toScreen(*world);
    const double dx = screen.x() - at.x();
    const double dy = screen.y() - at.y();
    // Degrees above 40 count as 40. With nodeSize and scale both 1, degree 0 gives radius 3.5 and
    // the minimum reach 9, degree 4 gives 6.7 and reach 9.7; the two rules meet at radius 6.
    const double radius =
        nodeSize * (std::sqrt(double(std::min<qint64>(n.degree, 40))) * 1.6 + 3.5) * m_scale;
    const double reach = radius <= 6 ? 9 : radius + 3;
    if (std::abs(dx) > reach || std::abs(dy) > reach) continue;
    const double d = std::hypot(dx, dy);
    if (d <= reach && d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  if (best < 0) return std::nullopt;
  return m_graph.nodes[best];
}
