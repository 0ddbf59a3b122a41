#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/graph/GraphCanvas.h"

class AppState;
class GraphIconButton;
class GraphSettingsPanel;
class GraphShadowHost;
class QVariantAnimation;

// The floating card of the note page with the local graph around its note: a header with the
// title and three small buttons (local settings, the big graph focused on this note, close),
// and the canvas with the local settings panel over it. 380 × 320 points, 460 high with the
// panel open. The widget is the card plus a margin in which it paints the card's shadow
// (`shadowMargins`); the note page places it.
class LocalGraphCard : public QWidget {
  Q_OBJECT
 public:
  // Makes its own local model unless one is given (it then takes ownership).
  LocalGraphCard(AppState& appState, const QString& filePath, std::function<void()> onClose,
                 QWidget* parent = nullptr, GraphModel* model = nullptr,
                 GraphCanvas::Options canvasOptions = {});
  ~LocalGraphCard() override;
  // The card as the note page's factory makes it: its own local model, the running services'
  // preference store and desktop settings.
  static QWidget* make(AppState& appState, const QString& filePath, std::function<void()> onClose);

  static constexpr int cardWidth = 380;
  static constexpr int closedHeight = 320;
  static constexpr int openHeight = 460;
  static QMargins shadowMargins();

  GraphModel& model() const { return *m_model; }
  GraphCanvas* canvas() const { return m_canvas; }
  GraphSettingsPanel* panel() const { return m_panel; }
  GraphIconButton* settingsButton() const { return m_settingsButton; }
  GraphIconButton* bigGraphButton() const { return m_bigGraphButton; }
  GraphIconButton* closeButton() const { return m_closeButton; }
  QString filePath() const { return m_filePath; }

  bool isPanelOpen() const { return m_panelOpen; }
  void setPanelOpen(bool open);
  // The card itself, inside the widget: its height follows the panel (animated).
  QRect cardRect() const;
  // The centre note's id: the id of the note at the card's file, none when not indexed.
  std::optional<QString> centerId() const;
  // Asks the graph page to show this note and goes there.
  void openBigGraph();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void layoutParts();
  void recentre();
  void setCardHeight(double height);

  AppState& m_appState;
  UserDefaults& m_defaults;
  QString m_filePath;
  std::function<void()> m_onClose;
  GraphModel* m_model;
  GraphCanvas* m_canvas;
  GraphIconButton* m_settingsButton;
  GraphIconButton* m_bigGraphButton;
  GraphIconButton* m_closeButton;
  GraphShadowHost* m_panelHost;
  GraphSettingsPanel* m_panel;
  QWidget* m_clip;  // the card's rounded content
  bool m_panelOpen = false;
  double m_cardHeight = closedHeight;
  QPointer<QVariantAnimation> m_heightAnimation;
};
