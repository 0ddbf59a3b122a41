#pragma once

#include <QPointer>
#include <QWidget>

#include "app/graph/GraphCanvas.h"
#include "app/settings/SettingKeys.h"

class AppState;
class GraphIconButton;
class GraphSettingsPanel;
class QLabel;
class QVariantAnimation;

// The graph of the whole vault: the canvas over the page, the title, the count line, the gear
// that shows the settings panel (its state kept under "graphPanelOpen"), the zoom and fit
// buttons, and the graph focus request of the application state, which it takes when shown
// and centres on 0.6 s later.
class GraphPage : public QWidget {
  Q_OBJECT
 public:
  // Takes ownership of the model (a global one).
  GraphPage(AppState& appState, GraphModel* model, QWidget* parent = nullptr,
            GraphCanvas::Options canvasOptions = {});
  ~GraphPage() override;

  static inline const QString& panelOpenKey = SettingKeys::graphPanelOpen;

  GraphModel& model() const { return *m_model; }
  GraphCanvas* canvas() const { return m_canvas; }
  GraphSettingsPanel* panel() const { return m_panel; }
  GraphIconButton* gearButton() const { return m_gear; }
  GraphIconButton* zoomOutButton() const { return m_zoomOut; }
  GraphIconButton* zoomInButton() const { return m_zoomIn; }
  GraphIconButton* fitButton() const { return m_fit; }
  QLabel* titleLabel() const { return m_title; }
  QLabel* countLabel() const { return m_count; }

  bool isPanelOpen() const;
  void setPanelOpen(bool open);
  // "N Punkte · M Verbindungen" of the installed graph.
  static QString countText(qsizetype nodes, qsizetype edges);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyFocus();
  void zoom(double factor);
  void restyle();
  void layoutOverlays();
  void showPanel(bool open, bool animated);

  AppState& m_appState;
  UserDefaults& m_defaults;
  GraphModel* m_model;
  GraphCanvas* m_canvas;
  QLabel* m_title;
  QLabel* m_count;
  GraphIconButton* m_gear;
  GraphIconButton* m_zoomOut;
  GraphIconButton* m_zoomIn;
  GraphIconButton* m_fit;
  QWidget* m_panelHost;  // paints the panel's shadow around it
  GraphSettingsPanel* m_panel;
  QPointer<QVariantAnimation> m_panelAnimation;
  double m_panelShown = 0;  // 0 hidden … 1 shown, the fade and slide of the panel
  bool m_panelOpen = false;  // where the panel is headed
};
