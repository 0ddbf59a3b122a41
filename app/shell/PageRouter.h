#pragma once

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/state/AppState.h"
#include "app/state/SidebarItem.h"

class QLabel;
class QVBoxLayout;

// What a navigation string leads to: its target and what the application state holds for
// it. `missing` is the German placeholder when the target does not exist.
struct Route {
  SidebarItem item;
  std::optional<Project> project;                 // "p:": first of all projects by slug
  std::optional<AppState::SubpageMatch> subpage;  // "s:"
  std::optional<Tool> tool;                       // "t:"
  QString file;                                   // "f:": the stored open-file path
  QDateTime day;                                  // "d:": the key's day, else now
  // Pages with a key are made anew whenever it changes; empty for the others.
  QString identity;
  std::optional<QString> missing;

  // Reads the targets from the state; the router never rewrites the navigation string.
  static Route resolve(const QString& raw, const AppState& state, const QDateTime& now);
};

// How the page of one kind of target is made. Later subsystems register one per kind
// (app/shell/ShellPlugins.cpp). `retarget` is optional: a page of a kind without identity
// key keeps its view state when it can show another target of the same kind (one project
// after another) and says so by returning true; without it, the page is made anew.
struct PageFactory {
  std::function<QWidget*(const Route& route, AppState& state, QWidget* parent)> create;
  std::function<bool(QWidget* page, const Route& route)> retarget;
};

// The page area of the main window: shows the one page that the navigation string names.
// It follows the string and the state's lists, and makes a page anew only when the route
// changes; settings changes restyle the page in place (pages follow the look themselves).
class PageRouter : public QWidget {
  Q_OBJECT
 public:
  using Clock = std::function<QDateTime()>;
  PageRouter(AppState& state, QWidget* parent = nullptr, Clock now = {});

  void setFactory(SidebarItem::Kind kind, PageFactory factory);
  // Routes the string; does nothing when it leads where the page already is.
  void show(const QString& raw);

  const Route& route() const { return m_route; }
  // The page widget on screen (a placeholder label when the target is missing).
  QWidget* page() const { return m_page; }
  // How many pages were made so far (a page made anew counts again).
  int pagesMade() const { return m_pagesMade; }

 signals:
  void pageChanged();

 private:
  void apply(const Route& route, bool force);
  void refresh();
  QWidget* makeMissing(const QString& text);

  AppState& m_state;
  Clock m_now;
  QVBoxLayout* m_layout;
  QHash<int, PageFactory> m_factories;
  QString m_raw;
  Route m_route;
  QPointer<QWidget> m_page;
  bool m_hasRoute = false;
  int m_pagesMade = 0;
};
