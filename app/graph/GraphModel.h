#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "core/graph/ForceLayout.h"
#include "core/graph/GraphSettings.h"
#include "core/graph/NoteGraph.h"
#include "core/text/Clock.h"

class AppState;
class GraphSettingsStore;

// Drives one graph view, the whole vault or the neighbourhood of one note: decides when the
// graph must be built again (a build key of the index version, the structure, the centre and
// the settings that shape the graph), builds it in the background on copies, installs the
// newest result into its own force layout, steps the layout once per frame and carries the
// camera. Main thread only; each observed field has its own change signal and notifies only
// when it changes.
class GraphModel final : public QObject {
  Q_OBJECT
 public:
  // What a build works on: copies, so it may run on any thread.
  struct BuildInput {
    std::shared_ptr<const NoteIndex> index;
    QList<std::pair<QString, QString>> structure;
    GraphSettings settings;
    bool isLocal = false;
    std::optional<QString> centerId;
  };
  using Builder = std::function<NoteGraph(const BuildInput&)>;

  // What the model reads of the machine; each empty member takes the process-wide one.
  struct Options {
    GraphSettingsStore* store = nullptr;   // GraphSettingsStore::shared()
    Clock now;                             // the system clock (the big bang's start)
    std::function<bool()> screenshotMode;  // ShotsMode::outputDir(), read afresh
    Builder builder;                       // GraphModel::build
  };

  explicit GraphModel(bool isLocal, QObject* parent = nullptr);
  GraphModel(bool isLocal, Options options, QObject* parent = nullptr);
  ~GraphModel() override;

  static constexpr double reheatOnInstall = 0.6;
  static constexpr qint64 noSun = std::numeric_limits<qint64>::max();

  bool isLocal() const { return m_isLocal; }
  const NoteGraph& graph() const { return m_graph; }
  ForceLayout& layout() { return m_layout; }
  const ForceLayout& layout() const { return m_layout; }
  qint64 frame() const { return m_frame; }
  // The settings set of this kind of model.
  const GraphSettings& settings() const;
  GraphSettingsStore& store() const;

  const std::optional<QString>& hoverId() const { return m_hoverId; }
  void setHoverId(const std::optional<QString>& id);
  // The centre note of a local graph; set before refresh.
  const std::optional<QString>& centerId() const { return m_centerId; }
  void setCenterId(const std::optional<QString>& id);
  // The node the graph page was asked to show; the model itself never reads it.
  const std::optional<QString>& focusId() const { return m_focusId; }
  void setFocusId(const std::optional<QString>& id);

  // For each node, the nodes joined to it by any edge; nodes without edges have no entry.
  const QHash<QString, QSet<QString>>& neighbors() const { return m_neighbors; }
  // The degree from which a node is drawn as a sun.
  qint64 sunDegree() const { return m_sunDegree; }
  const std::optional<QDateTime>& bangStart() const { return m_bangStart; }
  GraphVec bangCenter() const { return m_bangCenter; }
  bool isAnimating() const { return m_isAnimating; }
  const QString& builtKey() const { return m_builtKey; }
  bool needsFit() const { return m_needsFit; }
  bool fitAfterBang() const { return m_fitAfterBang; }
  bool hasBuilt() const { return m_hasBuilt; }

  // Written by the canvas.
  QSizeF viewSize() const { return m_viewSize; }
  void setViewSize(QSizeF size) { m_viewSize = size; }
  bool reduceMotion() const { return m_reduceMotion; }
  void setReduceMotion(bool reduce) { m_reduceMotion = reduce; }

  // Builds again only when the build key changed; always copies the forces into the layout.
  void refresh(AppState& appState);
  // One frame: eases the camera, steps a warm layout, fits when due.
  void tick();
  // The node under a view point; of two at the same distance the earlier one.
  std::optional<GraphNode> node(QPointF at) const;
  // Holds the node at the view point, or lets it go.
  void drag(const QString& id, std::optional<QPointF> to);
  // Re-applies the forces and warms the layout to at least 0.5.
  void reheat();
  // Lays the graph out afresh (with the big bang where the universe look allows it).
  void restart();

  // The structure pairs (child id, parent id): sub-pages under their project, projects under
  // their parent project.
  static QList<std::pair<QString, QString>> structure(const AppState& appState);
  // The build key of the given parts.
  static QString buildKey(qint64 indexVersion, qsizetype structureCount,
                          const std::optional<QString>& centerId, const GraphSettings& settings);
  // The default builder: the filtered graph, or its neighbourhood for a local model.
  static NoteGraph build(const BuildInput& input);

  // ---- Camera ------------------------------------------------------------------------------
  static constexpr double minZoom = 0.08;
  static constexpr double maxZoom = 6;
  double scale() const { return m_scale; }
  // Where the world origin lies relative to the view's centre.
  QSizeF offset() const { return m_offset; }
  // Panning writes the offset directly.
  void setOffset(QSizeF offset);
  const std::optional<std::pair<double, QSizeF>>& cameraTarget() const { return m_cameraTarget; }
  // A pan starts: the user takes over the camera.
  void stopCamera();
  QPointF toScreen(GraphVec world) const;
  GraphVec toWorld(QPointF screen) const;
  void fit(bool animated);
  void zoom(double factor, QPointF around);
  void center(const QString& id);

 signals:
  void graphChanged();
  void frameChanged();
  void scaleChanged();
  void offsetChanged();
  void hoverIdChanged();
  void centerIdChanged();
  void focusIdChanged();
  void neighborsChanged();
  void sunDegreeChanged();
  void bangStartChanged();
  void bangCenterChanged();
  void isAnimatingChanged();

 private:
  void apply(const NoteGraph& graph);
  void updateAnimating();
  void easeCamera();
  void startBigBang();
  void bumpFrame();
  void setScale(double scale);
  bool screenshotMode() const;
  QDateTime now() const;

  Options m_options;
  const bool m_isLocal;
  NoteGraph m_graph;
  ForceLayout m_layout;
  qint64 m_frame = 0;
  double m_scale = 1;
  QSizeF m_offset{0, 0};
  std::optional<QString> m_hoverId;
  std::optional<QString> m_centerId;
  std::optional<QString> m_focusId;
  QString m_builtKey;
  quint64 m_buildGeneration = 0;  // the newest build; older results are dropped
  bool m_needsFit = true;
  QSizeF m_viewSize{0, 0};
  QHash<QString, QSet<QString>> m_neighbors;
  qint64 m_sunDegree = noSun;
  std::optional<QDateTime> m_bangStart;
  GraphVec m_bangCenter;
  bool m_reduceMotion = false;
  bool m_hasBuilt = false;
  bool m_fitAfterBang = false;
  std::optional<std::pair<double, QSizeF>> m_cameraTarget;
  bool m_isAnimating = false;
};
