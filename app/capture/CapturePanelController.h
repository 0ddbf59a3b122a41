#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/capture/CaptureView.h"

class AppServices;

// The floating window of quick capture: frameless, translucent, above other windows, on every
// workspace, without an entry in the task bar. It hides as soon as it loses the focus.
class CapturePanel : public QWidget {
  Q_OBJECT
 public:
  explicit CapturePanel(QWidget* content);

 signals:
  void deactivated();

 protected:
  void changeEvent(QEvent* event) override;
};

// Builds the capture panel once and then shows and hides it: the global hot key toggles it,
// it comes centred on the screen under the pointer and takes the keyboard (with the hot key's
// event time, so the window manager lets it), and it follows the size of its content.
// Showing it saves the other editors first (the card may show their note); hiding it saves
// the card's editor.
class CapturePanelController : public QObject {
  Q_OBJECT
 public:
  explicit CapturePanelController(AppServices& services, QObject* parent = nullptr);
  ~CapturePanelController() override;

  // Shows (building the panel on first use), centres, activates, then focuses the field.
  // `userTime` is the server time of the key press that asked for it (0: unknown).
  void show(quint32 userTime = 0);
  void hide();
  // The hot key: hides a visible panel, else shows it.
  void toggle(quint32 userTime = 0);
  bool isVisible() const;

  CapturePanel* panel() const { return m_panel; }
  CaptureView* view() const { return m_view; }

  // The screenshot mode's text for the field (and its project); used when the panel is
  // built, so it clears the panel with resetPanel() to apply a new one.
  struct Prefill {
    QString text;
    QString slug;
  };
  std::optional<Prefill> prefill;
  void resetPanel();
  // The clock of the day shown (empty: the system's); tests set their own.
  std::function<QDateTime()> clock;

  // The panel's new size for the content's size; nothing for an empty size.
  void contentSizeChanged(QSize size);

 signals:
  // The panel was shown (again): the field takes the focus 0.05 s later.
  void panelShown();

 private:
  void build();
  void centre();

  AppServices& m_services;
  QPointer<CapturePanel> m_panel;
  QPointer<CaptureView> m_view;
};
