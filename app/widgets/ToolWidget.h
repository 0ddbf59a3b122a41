#pragma once

#include <QPointer>
#include <functional>
#include <optional>

#include "app/widgets/WidgetView.h"
#include "core/tools/Tools.h"

class QVBoxLayout;

// A user tool on a card (kinds "tool" and "custom"), named by slug in the card's source.
// The page runs in the tool web view, made through `webViewFactory` by the tools view; one
// view lives as long as the card shows the same tool folder. Until a factory is installed
// the card shows the tool's icon and name. A missing tool shows a hint and comes back by
// itself once a tool with that slug exists.
class ToolWidget : public WidgetView {
  Q_OBJECT
 public:
  using WebViewFactory = std::function<QWidget*(const Tool& tool, QWidget* parent)>;
  static WebViewFactory& webViewFactory();

  ToolWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent = nullptr);

  void reload() override;
  std::optional<Tool> tool() const;
  QWidget* webView() const { return m_view; }
  // The hint while no tool is found; empty otherwise.
  QString hint() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QVBoxLayout* m_column = nullptr;
  QPointer<QWidget> m_view;
  std::optional<Tool> m_shown;
  bool m_built = false;
};
