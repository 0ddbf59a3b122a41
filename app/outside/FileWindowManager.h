#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppServices;
class ExternalFileView;
class FileWindowManager;
class QTabWidget;

// A document window of outside files: one tab per file (the tab bar hidden while there is
// one), each tab the file's page without title or close button. Titled with the shown file's
// name without extension; the window's file path is that file. Named "tamblo-file".
class FileWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr QSize defaultSize{820, 640};
  static constexpr QSize minimumContentSize{520, 360};

  FileWindow(AppServices& services, FileWindowManager& manager);

  QTabWidget* tabs() const { return m_tabs; }
  ExternalFileView* viewAt(int index) const;
  ExternalFileView* currentView() const;
  // Adds the file as a new tab and shows it.
  ExternalFileView* addFile(const QString& path);
  // Saves the tab's file, then removes the tab; the last tab closes the window.
  void closeTab(int index);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void updateTitle();

  AppServices& m_services;
  FileWindowManager& m_manager;
  QTabWidget* m_tabs = nullptr;
};

// The document windows of outside files: which file is open where (by the file's path key,
// so another spelling or a link finds the same window), placing new windows and tabs, and the
// bookkeeping when a tab or window closes. The first window is centred on the screen under the
// pointer, later ones are cascaded 24 px from the first one's top-left corner.
class FileWindowManager : public QObject {
  Q_OBJECT
 public:
  static constexpr int cascade = 24;

  explicit FileWindowManager(AppServices& services, QObject* parent = nullptr);
  ~FileWindowManager() override;

  // Shows the file: brings its window and tab forward when it is open, else in a new window
  // or, with `asTab`, as a new tab of the first visible document window.
  void show(const QString& path, bool asTab);
  // Brings the window and tab of the file forward; false when no document window has it.
  bool reveal(const QString& path);

  FileWindow* windowFor(const QString& path) const;
  // The open windows, in the order their first file was opened.
  QList<FileWindow*> windows() const;
  int fileCount() const { return int(m_entries.size()); }

  // Bookkeeping of the windows: a tab's file saves and is forgotten; a window goes.
  void tabClosing(FileWindow* window, ExternalFileView* view);
  void windowClosing(FileWindow* window);

 signals:
  void filesChanged();

 private:
  struct Entry {
    QString key;
    QPointer<FileWindow> window;
    QPointer<ExternalFileView> view;
  };
  void place(FileWindow* window);

  AppServices& m_services;
  QList<Entry> m_entries;
  // Every window made, closed ones too until they are gone: none outlives the manager.
  QList<QPointer<FileWindow>> m_made;
};
