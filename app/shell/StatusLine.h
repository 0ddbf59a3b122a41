#pragma once

#include <QWidget>

class AppState;
class QLabel;
class QTimer;
class QToolButton;

// The application state's status message as one line at the foot of the page area: plain
// text, cut with "…" when it does not fit and whole in the tooltip, a close button, gone
// after 8 s. Hiding it clears the message, so the same message set again shows again.
class StatusLine : public QWidget {
  Q_OBJECT
 public:
  static constexpr int visibleMs = 8000;
  explicit StatusLine(AppState& state, QWidget* parent = nullptr);

  // The line's whole text; the label may show it shortened.
  QString text() const { return m_text; }
  QString shownText() const;
  // Hides the line and clears the message.
  void dismiss();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void follow();
  void restyle();
  void elide();

  AppState& m_state;
  QString m_text;
  QLabel* m_label;
  QToolButton* m_close;
  QTimer* m_timer;
};
