#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/state/TerminalTarget.h"

class TerminalDrawer;
class TerminalDrawerHandle;
class TerminalSessions;
class UserDefaults;

// A page's content with the terminal drawer under it. One widget serves both places: on a
// page (its own target, shown while "terminalOpen" is set and nothing is pinned) and around
// the whole detail area (the pinned terminal, shown while "terminalOpen" is set and
// something is pinned). The content shrinks by the drawer's height; the drawer is at most
// 0.7 of the area (never below 120), and its top edge is a handle that sets "terminalHeight"
// for every drawer.
class TerminalDrawerArea : public QWidget {
  Q_OBJECT
 public:
  enum class Placement { page, pinned };

  TerminalDrawerArea(Placement placement, TerminalSessions& registry, UserDefaults& defaults,
                     QWidget* parent = nullptr);
  ~TerminalDrawerArea() override;

  Placement placement() const { return m_placement; }
  // The area takes ownership of the content widget; a previous one is deleted.
  void setContent(QWidget* content);
  QWidget* content() const { return m_content; }
  // The page's own terminal; none on pages without one.
  void setPageTarget(const std::optional<TerminalTarget>& target);
  const std::optional<TerminalTarget>& pageTarget() const { return m_pageTarget; }

  TerminalDrawer* drawer() const { return m_drawer; }
  TerminalDrawerHandle* handle() const { return m_handle; }
  double maxDrawerHeight() const { return 0.7 * height(); }

  // Follows the flags and the registry; called on their changes.
  void reevaluate();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::optional<TerminalTarget> dueTarget();
  void relayout();

  Placement m_placement;
  TerminalSessions& m_registry;
  UserDefaults& m_defaults;
  QPointer<QWidget> m_content;
  std::optional<TerminalTarget> m_pageTarget;
  QPointer<TerminalDrawer> m_drawer;
  TerminalDrawerHandle* m_handle = nullptr;
};

// The 8-point strip over the drawer's top edge: a row-resize pointer, a faint capsule while
// hovered or dragged, and a drag that stores the new height.
class TerminalDrawerHandle : public QWidget {
  Q_OBJECT
 public:
  TerminalDrawerHandle(TerminalDrawerArea& area, UserDefaults& defaults);
  bool capsuleShown() const { return m_hover || m_dragBase.has_value(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TerminalDrawerArea& m_area;
  UserDefaults& m_defaults;
  bool m_hover = false;
  bool m_pressed = false;
  qreal m_pressY = 0;
  std::optional<double> m_dragBase;
};
