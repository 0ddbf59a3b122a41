#pragma once

#include <QPointer>
#include <QWidget>

#include "app/widgets/WidgetEnv.h"

class QScrollArea;
class WidgetSettingsView;

// The floating window that holds a card's style controls under its "Gestalten" button. It
// is a frameless tool window rather than a popup, so that the HTML editor and the colour
// dialog it opens can take clicks without closing it. It closes on Escape, on a click
// outside it and its dialogs, and when its card goes away; a close by the user is reported
// as `dismissed`, a close because another card took over is not.
class WidgetSettingsPopover : public QWidget {
  Q_OBJECT
 public:
  static constexpr int width = 320;
  static constexpr int height = 520;

  WidgetSettingsPopover(WidgetEnv env, const QString& widgetId, QWidget* anchor);
  ~WidgetSettingsPopover() override;

  WidgetSettingsView* view() const { return m_view; }
  // Shows the window below the anchor (or at the cursor when the anchor is hidden), kept on
  // the screen of the anchor's window; it follows the anchor when the cards move.
  void present();
  // Closes without reporting a dismissal.
  void closeQuietly();

 signals:
  // Closed by the user (Escape, a click outside, its card hidden).
  void dismissed();
  // Closed for any reason; deleted soon after.
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool ownsWindow(QWidget* window) const;
  void place();

  QPointer<QWidget> m_anchor;
  WidgetSettingsView* m_view = nullptr;
  QScrollArea* m_scroll = nullptr;
  bool m_quiet = false;
  bool m_reported = false;
};
