#pragma once

#include <QString>
#include <QWidget>

class AppState;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class UserDefaults;

// The tool builder's change block for a custom widget's options: a request, the engine and
// "Senden"; "KI baut …" while the built-in engine writes this tool. The request is kept as
// typed; the tool is looked up by slug when it is sent, so a reload of the tool list never
// loses what is being typed.
class ToolBuilderChange : public QWidget {
  Q_OBJECT
 public:
  ToolBuilderChange(AppState& state, UserDefaults& defaults, const QString& slug,
                    QWidget* parent = nullptr);

  QPlainTextEdit* prompt() const { return m_prompt; }
  QComboBox* engine() const { return m_engine; }
  QPushButton* sendButton() const { return m_send; }
  QWidget* busyRow() const { return m_busyRow; }

  // Hands the request to the builder when it is not blank; Claude Code shows the tool's page.
  void send();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void restyle();
  void refreshSend();
  void refreshBusy();
  void refreshEngine();
  void fitPrompt();

  AppState& m_state;
  UserDefaults& m_defaults;
  QString m_slug;
  QLabel* m_caption = nullptr;
  QPlainTextEdit* m_prompt = nullptr;
  QComboBox* m_engine = nullptr;
  QPushButton* m_send = nullptr;
  QWidget* m_busyRow = nullptr;
  QLabel* m_busyText = nullptr;
};
