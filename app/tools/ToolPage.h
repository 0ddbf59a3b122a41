#pragma once

#include <QPointer>
#include <QWidget>

#include "app/tools/ToolChrome.h"
#include "core/tools/Tools.h"

class AppState;
class HeaderIconButton;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class ElidingLabel;
class ToolWebView;

// The full page of one tool: symbol, name, description, permission chips and four header
// actions; the prompt bar that asks the builder for a change; the tool in its web view. The
// tool's terminal drawer is the main window's page footer.
class ToolPage : public QWidget {
  Q_OBJECT
 public:
  ToolPage(AppState& state, const Tool& tool, QWidget* parent = nullptr);
  ~ToolPage() override;

  const Tool& tool() const { return m_tool; }
  // A redraw with the current tool (permissions, name): the web view's bridge follows it.
  void setTool(const Tool& tool);
  // Sends the prompt to the builder (Return in the field, "Senden").
  void sendPrompt();

  QLineEdit* promptField() const { return m_prompt; }
  QPushButton* sendButton() const { return m_send; }
  QComboBox* enginePicker() const { return m_engine; }
  QLabel* busyLabel() const { return m_busy; }
  ToolWebView* webView() const { return m_web; }
  HeaderIconButton* headerButton(int index) const;
  ToolPermissionsPopover* permissionsPopover() const { return m_popover; }
  QWidget* chipRow() const { return m_chips; }

 private:
  void restyle();
  void refreshHeader();
  void refreshSend();
  void togglePermissions();

  AppState& m_state;
  Tool m_tool;
  qint64 m_reloadToken = 0;
  QLabel* m_icon;
  ElidingLabel* m_name;
  QLabel* m_busy;
  QWidget* m_busyRow;
  QLabel* m_description;
  QWidget* m_chips;
  QHBoxLayout* m_chipLayout;
  QList<HeaderIconButton*> m_buttons;
  QWidget* m_bar;
  QLabel* m_sparkles;
  QLineEdit* m_prompt;
  QComboBox* m_engine;
  QPushButton* m_send;
  QWidget* m_rule;
  ToolWebView* m_web;
  QPointer<ToolPermissionsPopover> m_popover;
};
