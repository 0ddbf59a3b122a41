#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class QSocketNotifier;

// Reports, on the main thread and at most once per burst, that something changed below a
// set of folders. Watches recursively over inotify, including folders created later;
// changes this process made itself do not count (Files::isRecentOwnChange: a file we
// wrote only while it is still as we left it). Events are
// grouped in a 0.5 s window, then the call waits for 0.3 s of quiet. Releasing the watcher
// stops it; a pending call is dropped with it.
//
// With `Depth::folder` only the given folders themselves are watched, not what lies below:
// a file's folder may be the home folder, whose whole tree would use up the inotify watches.
//
// Moves are told apart from a removal and a new file: the two halves of a rename inside the
// watched folders share a cookie, and a paired move goes to the move handler as soon as it
// is read (before the grouped report, which it also wakes). A half without its partner is a
// file that left or entered the watched folders, and only counts as a change.
class VaultWatcher : public QObject {
  Q_OBJECT
 public:
  static constexpr int latencyMs = 500;
  static constexpr int debounceMs = 300;

  enum class Depth { tree, folder };

  VaultWatcher(const QStringList& folders, std::function<void()> onChange,
               QObject* parent = nullptr);
  VaultWatcher(const QStringList& folders, Depth depth, std::function<void()> onChange,
               QObject* parent = nullptr);
  // A tree whose folders are walked on a worker, for a library of hundreds of folders: the
  // constructor returns at once, and changes before the walk is in go unnoticed.
  struct WalkInBackground {};
  VaultWatcher(const QStringList& folders, WalkInBackground, std::function<void()> onChange,
               QObject* parent = nullptr);
  ~VaultWatcher() override;

  // Old and new path of a file or folder renamed within the watched folders (resolved folder
  // paths joined with the names). Moves this process made itself are not reported.
  using MoveHandler = std::function<void(const QString& from, const QString& to)>;
  void setMoveHandler(MoveHandler handler) { m_onMove = std::move(handler); }
  // Reads what the kernel has queued so far, so that a caller about to touch a file hears of
  // a move that already happened; the grouped report keeps its timing.
  void readPending() { readEvents(); }

  // Whether any folder is being watched.
  bool isActive() const { return m_fd >= 0; }
  int watchedFolderCount() const { return int(m_folders.size()); }
  // False while a walk on a worker is still adding the tree's folders.
  bool isWalking() const { return m_walking; }

 private:
  void start(const QStringList& folders, bool inBackground);
  // Adds the folder and, for a tree, every folder below it; the watches made. Reads only the
  // file system and the descriptor, so a worker may run it.
  static QHash<int, QString> walk(int fd, const QString& folder, Depth depth);
  void addTree(const QString& folder);
  void readEvents();

  int m_fd = -1;
  QSocketNotifier* m_notifier = nullptr;
  QHash<int, QString> m_folders;  // watch descriptor -> resolved folder path
  QTimer m_latency;
  QTimer m_debounce;
  std::function<void()> m_onChange;
  MoveHandler m_onMove;
  QHash<uint32_t, QString> m_movedFrom;  // cookie -> old path, until its partner arrives
  Depth m_depth = Depth::tree;
  bool m_walking = false;
  // The descriptor stays open while a worker still adds watches to it.
  std::shared_ptr<int> m_fdOwner;
};
