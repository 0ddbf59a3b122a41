#pragma once

#include <QWidget>

class AppState;
class QLabel;
class QTimer;
class QToolButton;

// The application state's status message as one line at the foot of the page area: plain
// text, a close button, gone after 8 s. Hiding it clears the message, so the same message
// set again shows again.
class StatusLine : public QWidget {
  Q_OBJECT
 public:
  static constexpr int visibleMs = 8000;
  explicit StatusLine(AppState& state, QWidget* parent = nullptr);

  QString text() const;
  // Hides the line and clears the message.
  void dismiss();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void follow();
  void restyle();

  AppState& m_state;
  QLabel* m_label;
  QToolButton* m_close;
  QTimer* m_timer;
};
