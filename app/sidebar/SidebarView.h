#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

#include "app/sidebar/SidebarModel.h"

namespace Look {
class BrandHeader;
}
class AppServices;
class AppState;
class DockIconButton;
class QMenu;
class QScrollArea;
class SidebarGroupHeader;
class SidebarListContent;
class SidebarNavRow;
class SidebarPageChips;
class SidebarSearchField;
class TerminalSessions;
class UserDefaults;

// The sidebar's contents: brand header, search field, board pages, the scrolling list of
// pins, project groups, open files and hidden projects, and the footer with the sync row and
// the dock. It reads the state, the settings, the terminal registry, the palette and the sync
// service and re-reads on their signals, once per turn of the event loop however many arrive;
// rows are kept by their keys, so hover, scroll position and a running drag survive. It also
// owns the project and sub-page dialogs of the main window.
//
// Keyboard: the rows stay out of the Tab chain. `enterKeyboard` (F6) puts the focus here with
// a ring on the active row: Up/Down move it, Return/Space activate, Left/Right fold, the Menu
// key and Shift+F10 open the row's menu, Escape (or F6 again) returns to where focus was.
class SidebarView : public QWidget {
  Q_OBJECT
 public:
  explicit SidebarView(AppServices& services, QWidget* parent = nullptr);
  ~SidebarView() override;

  void setSidebarWidth(double width);
  double sidebarWidth() const { return m_width; }

  // What the sidebar shows now, as the model computes it.
  SidebarModel::Input input() const;
  // Reconciles at once instead of on the next turn (tests, benchmarks).
  void reconcileNow();
  bool reconcilePending() const { return m_pending; }
  int widgetsCreated() const { return m_created; }
  int reconcileCount() const { return m_reconciles; }
  // The list's widgets are still gliding to their places (folding, pinning, reordering).
  bool listMoving() const;

  // The widget of an entry key of the list (or "page|…", "sync"), none when not shown.
  QWidget* widgetFor(const QString& key) const;
  SidebarNavRow* rowFor(const QString& key) const;
  QStringList listKeys() const { return m_order; }
  QWidget* listArea() const;
  SidebarSearchField* searchField() const { return m_search; }
  SidebarPageChips* pageChips() const { return m_chips; }
  QList<DockIconButton*> dockButtons() const;  // the four, the new-item one, the settings one

  // The context menu of an entry key, built now; the caller owns it.
  QMenu* menuFor(const QString& key);
  QMenu* newItemMenu();

  // ---- Dialogs (the main window's) -------------------------------------------------------
  void openAddProject(const std::optional<Project>& parent = std::nullopt);
  // The new-sub-page sheet for the project of that slug, else the current project.
  void openAddSubpage(const QString& slug = {});
  void openRename(const QString& subpagePath);
  QDialog* openDialog() const { return m_dialog; }

  // ---- Keyboard --------------------------------------------------------------------------
  void enterKeyboard();
  void leaveKeyboard();
  bool keyboardActive() const { return m_keyboard; }
  const QString& focusKey() const { return m_focusKey; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void schedule();
  void reconcile();
  void reconcileTop(const SidebarModel::Input& in);
  void reconcileFooter(const SidebarModel::Input& in);
  // A terminal's attention changed: patches the rows that show it, nothing else.
  void patchAttention();
  TerminalSessions* terminals() const;
  QWidget* widgetForEntry(const SidebarModel::Entry& entry, QWidget* parent);
  void wireRow(SidebarNavRow* row);
  void retire(QWidget* widget, bool animate = false);
  const SidebarModel::Entry* entry(const QString& key) const;

  void activate(const QString& key);
  void toggleFolder(const QString& slug);
  void toggleGroup(const QString& key);
  void toggleHidden();
  void showMenu(const QString& key, const QPoint& globalPos);
  void runMenuItem(const SidebarModel::MenuItem& item, const SidebarModel::Entry& entry);
  void fillMenu(QMenu& menu, const QList<SidebarModel::MenuItem>& items,
                const SidebarModel::Entry& entry);
  void setPins(const QString& json);
  void select(const QString& raw);
  void moveFocus(int step);
  QStringList focusableKeys() const;
  void paintFocus();

  AppServices& m_services;
  AppState& m_state;
  UserDefaults& m_defaults;
  double m_width = 270;
  QSet<QString> m_collapsedFolders;
  bool m_showHidden = false;
  bool m_pending = false;
  bool m_animate = false;  // the next reconcile shows its change with the sidebar's motion
  bool m_shownIconMode = false;
  int m_created = 0;
  int m_reconciles = 0;

  Look::BrandHeader* m_brand;
  QWidget* m_headerSpace;
  SidebarSearchField* m_search;
  QWidget* m_pageArea;
  SidebarPageChips* m_chips;
  QScrollArea* m_scroll;
  SidebarListContent* m_list;
  QWidget* m_footer;
  QWidget* m_dock;

  QList<SidebarModel::Entry> m_entries;  // list, page rows and the sync row, by key below
  QHash<QString, int> m_entryIndex;
  QHash<QString, QWidget*> m_widgets;
  QStringList m_order;  // the list's keys in order
  QList<SidebarNavRow*> m_pageRows;
  QPointer<SidebarNavRow> m_syncRow;
  QList<DockIconButton*> m_dockButtons;
  DockIconButton* m_newItem;
  DockIconButton* m_settings;
  QPointer<QDialog> m_dialog;

  bool m_keyboard = false;
  QString m_focusKey;
  QPointer<QWidget> m_returnFocus;
};
