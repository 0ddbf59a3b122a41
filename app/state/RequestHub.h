#pragma once

#include <QObject>
#include <QString>

// Requests between views that are not direct calls: the palette asks the main window for
// the new-project dialog, the sidebar toggle and the new-sub-page sheet; it asks the shown
// properties editor for a new property and the workshop for a new tool. A sender calls a
// request method; whoever handles it connects to the signal. Main thread only.
class RequestHub final : public QObject {
  Q_OBJECT
 public:
  // The one hub, a child of the application object (created on first use).
  static RequestHub& instance();

  void requestAddProject() { emit addProjectRequested(); }
  void requestToggleSidebar() { emit toggleSidebarRequested(); }
  // An empty slug asks for the current project.
  void requestAddSubpage(const QString& projectSlug = {}) { emit addSubpageRequested(projectSlug); }
  void requestAddProperty() { emit addPropertyRequested(); }
  void requestNewTool() { emit newToolRequested(); }

 signals:
  void addProjectRequested();
  void toggleSidebarRequested();
  void addSubpageRequested(const QString& projectSlug);
  void addPropertyRequested();
  void newToolRequested();

 private:
  using QObject::QObject;
};
