#pragma once

#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

#include "app/look/Theme.h"
#include "app/state/SidebarItem.h"

class AppServices;
class AppState;
class MissingLibraryNotice;
class PageRouter;
class PaletteState;
class QShortcut;
class QVariantAnimation;
class ResizeHandle;
class SidebarColumn;
class StatusLine;
class UserDefaults;

// The content of the main window: the sidebar column with its resize handle, the rule, the
// routed page with the status line below it, and over all of it the command palette while
// it is open. It follows "lastSelection" and keeps the sidebar width ("sidebarWidth",
// "sidebarLastFullWidth"): a drag or the 0.2 s toggle changes the view only, the width is
// written once at the end. Strg+1…9 and Strg+Alt+S act while the window is active.
class MainWindowView : public WindowBackground {
  Q_OBJECT
 public:
  static constexpr double iconWidth = 88;
  static constexpr double iconThreshold = 140;  // icon mode at or below
  static constexpr double minFullWidth = 200;
  static constexpr double maxDragWidth = 340;
  static constexpr double defaultWidth = 270;
  static constexpr int toggleMs = 200;

  // What later subsystems put into the frame.
  using SidebarFactory = std::function<QWidget*(MainWindowView& view, QWidget* parent)>;
  using OverlayFactory = std::function<QWidget*(QWidget* parent)>;
  // Puts something under the routed pages (the terminal drawers): given the pages, it
  // returns the widget that holds them with its footer below, which takes their place.
  using PageFooterFactory = std::function<QWidget*(QWidget* pages, QWidget* parent)>;

  explicit MainWindowView(AppServices& services, QWidget* parent = nullptr);
  ~MainWindowView() override;

  AppServices& services() const { return m_services; }
  PageRouter& router() const { return *m_router; }
  StatusLine& statusLine() const { return *m_statusLine; }

  // The sidebar's contents; they follow sidebarWidthChanged for the icon layout.
  void setSidebarFactory(SidebarFactory factory);
  // The command palette, shown centred while the palette state says so.
  void setPaletteFactory(OverlayFactory factory);
  // The first-run onboarding, shown as a sheet over the window until it is completed.
  void setOnboardingFactory(OverlayFactory factory);
  // The pages' footer host; one at a time, installed once.
  void setPageFooter(PageFooterFactory factory);
  QWidget* pageFooter() const { return m_pageFooter; }
  // Takes the pages' place while the library folder is missing.
  MissingLibraryNotice* missingLibraryNotice() const { return m_missingLibrary; }
  QWidget* sidebarContents() const { return m_sidebarContents; }
  QWidget* paletteOverlay() const { return m_palette; }
  QWidget* onboardingSheet() const { return m_onboarding; }

  // ---- Sidebar width -------------------------------------------------------------------
  double sidebarWidth() const { return m_width; }
  double lastFullWidth() const { return m_lastFullWidth; }
  bool iconMode() const { return m_width <= iconThreshold; }
  bool dragging() const { return m_dragBase.has_value(); }
  // The width a drag from `base` by `dx` gives: icon mode below the threshold, else
  // clamped to the full range.
  static double dragWidth(double base, double dx);
  // Icon mode ⇄ full width, animated over 0.2 s; `animated` false for an instant switch.
  void toggleSidebarMode(bool animated = true);
  // The stored width as the window shows it: a width in icon range becomes 88.
  void checkSidebarWidth();

  // ---- Shortcuts -----------------------------------------------------------------------
  // Start, the two board pages, the visible pins, then the grouped projects not pinned.
  static QList<SidebarItem> shortcutTargets(const AppState& state, const QString& pinsJson);
  QList<SidebarItem> shortcutTargets() const;
  // Strg+<digit>: the digit's target becomes the navigation string, if there is one.
  void activateShortcut(int digit);

  // Re-reads "lastSelection" and routes it.
  void followSelection();
  void followLibrary();

 signals:
  void sidebarWidthChanged(double width);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  friend class ResizeHandle;
  void setWidth(double width);  // the view only
  void persistWidths();
  void layoutChildren();
  void followPalette();
  void showOnboardingIfDue();
  void dragBy(double dx);
  void endDrag();

  AppServices& m_services;
  AppState& m_state;
  UserDefaults& m_defaults;
  SidebarColumn* m_sidebar;
  QWidget* m_rule;
  QWidget* m_pageArea;
  PageRouter* m_router;
  MissingLibraryNotice* m_missingLibrary = nullptr;
  StatusLine* m_statusLine;
  ResizeHandle* m_handle;
  QPointer<QWidget> m_sidebarContents;
  QPointer<QWidget> m_palette;
  QPointer<QWidget> m_focusBeforePalette;  // takes the focus back when the palette closes
  QPointer<QWidget> m_onboarding;
  QPointer<QWidget> m_pageFooter;
  OverlayFactory m_paletteFactory;
  OverlayFactory m_onboardingFactory;
  QPointer<QVariantAnimation> m_toggle;
  double m_width = defaultWidth;
  double m_lastFullWidth = defaultWidth;
  std::optional<double> m_dragBase;
  bool m_showOnboarding = false;
  bool m_persisting = false;
};
