#pragma once

#include <QObject>
#include <QString>
#include <functional>

class AppState;

// Files and folders of the vault renamed by another program, as the application state's
// watcher pairs them. Editors of a moved note follow it (`moved`) before the page that shows
// the note takes the new path; before they write, editors ask for moves not read yet.
class FileMoves : public QObject {
  Q_OBJECT
 public:
  // The one of this application state: a child of it, made on first use.
  static FileMoves& of(AppState& state);

  // A rename from `from` to `to` (paths as the watcher reads them; compare by pathKey).
  // Ignored when something already took the old place (a save by replacement) or when a
  // file's new name is no note's (a backup or hidden name).
  void report(const QString& from, const QString& to);
  // Hears now of moves the watcher has not read yet.
  void readPending();
  void setPendingReader(std::function<void()> reader) { m_readPending = std::move(reader); }

 signals:
  void moved(const QString& from, const QString& to);

 private:
  explicit FileMoves(AppState& state);
  void followPage(const QString& from, const QString& to);

  AppState& m_state;
  std::function<void()> m_readPending;
};
