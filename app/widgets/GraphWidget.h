#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "app/widgets/WidgetView.h"

class AppState;
class GraphModel;
class QVBoxLayout;

// A small note graph: around the most recently opened note (option "mode" exactly "local",
// the default) or of the whole vault. The widget owns the graph model for as long as the
// mode stays; switching the mode replaces model and canvas. In local mode a new most recent
// note re-centres the graph. The canvas itself comes from the graph view through
// `canvasFactory`; until one is installed the card shows the kind's symbol.
class GraphWidget : public WidgetView {
  Q_OBJECT
 public:
  // Makes the compact canvas over a model; node clicks are the canvas's business.
  using CanvasFactory =
      std::function<QWidget*(GraphModel& model, AppState& state, QWidget* parent)>;
  static CanvasFactory& canvasFactory();
  // Makes the model of a mode; GraphModel(isLocal) unless a test stands in.
  using ModelFactory = std::function<std::unique_ptr<GraphModel>(bool isLocal)>;
  static ModelFactory& modelFactory();

  GraphWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent = nullptr);
  ~GraphWidget() override;

  void reload() override;
  bool local() const;
  GraphModel* model() const { return m_model.get(); }
  QWidget* canvas() const { return m_canvas; }

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::optional<QString> firstRecent() const;
  void recentChanged();
  void appear();

  QVBoxLayout* m_column = nullptr;
  std::unique_ptr<GraphModel> m_model;
  QPointer<QWidget> m_canvas;
  std::optional<bool> m_builtLocal;
  std::optional<QString> m_lastRecent;
};
