#include "core/index/FolderChanges.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QFile>
#include <QHash>
#include <QSet>
#include <mutex>

namespace FolderChanges {

namespace {

constexpr uint32_t watchedEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR;

// File systems whose every change passes through this kernel, so that it reports them. A
// network or user-space file system may change under us unseen.
bool isLocal(const QByteArray& folder) {
  struct statfs fs;
  if (::statfs(folder.constData(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

class Tracker {
 public:
  ~Tracker() {
    if (m_fd >= 0) ::close(m_fd);
  }

  void watch(const QString& folder, quint64 device, quint64 inode, const QStringList& links,
             bool listed) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!open()) return;
    changing();
    const auto it = m_folders.find(folder);
    if (it != m_folders.end()) {
      if (it->device == device && it->inode == inode) {
        if (listed) it->links = QSet<QString>(links.begin(), links.end());
        return;
      }
      forget(folder);  // another folder stands there now
    }
    const QByteArray native = QFile::encodeName(folder);
    // The folders of one file system share its kind: asked once per device, where the
    // device is a disk's (the numbers of the others are handed out anew as they mount).
    bool local = false;
    if (major(dev_t(device)) != 0) {
      auto known = m_localDevices.constFind(device);
      if (known == m_localDevices.cend()) known = m_localDevices.insert(device, isLocal(native));
      local = *known;
    } else {
      local = isLocal(native);
    }
    if (!local) return;
    const int wd = ::inotify_add_watch(m_fd, native.constData(), watchedEvents);
    if (wd < 0) return;  // out of watches: the files are looked at one by one
    m_folders.insert(folder,
                     {wd, ++m_now, device, inode, QSet<QString>(links.begin(), links.end())});
    m_paths[wd].append(folder);
  }

  quint64 mark() {
    const std::lock_guard<std::mutex> guard(m_lock);
    changing();
    read();
    return ++m_now;
  }

  bool unchangedSince(quint64 since, const QString& path) {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_fd < 0 || m_overflow >= since) return false;
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0) return false;
    // Files come folder by folder: the folder of the last file is looked up once.
    const QStringView folder = QStringView(path).left(slash);
    if (folder != m_lastFolder) {
      m_lastFolder = folder.toString();
      const auto it = m_folders.constFind(m_lastFolder);
      m_last = it == m_folders.cend() ? nullptr : &*it;
    }
    if (!m_last || m_last->since >= since) return false;
    if (!m_last->links.isEmpty() && m_last->links.contains(path.mid(slash + 1))) return false;
    const auto event = m_changed.constFind(path);
    return event == m_changed.cend() || *event < since;
  }

 private:
  struct Folder {
    int wd;
    quint64 since;  // the point from which its events are seen
    quint64 device;
    quint64 inode;
    QSet<QString> links;
  };

  // The folders change: the last one looked up is looked up anew.
  void changing() {
    m_lastFolder.clear();
    m_last = nullptr;
  }

  bool open() {
    if (m_fd < 0 && !m_failed) {
      m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      m_failed = m_fd < 0;
    }
    return m_fd >= 0;
  }

  void forget(const QString& folder) {
    const auto it = m_folders.find(folder);
    if (it == m_folders.end()) return;
    const int wd = it->wd;
    m_folders.erase(it);
    QStringList& paths = m_paths[wd];
    paths.removeAll(folder);
    if (paths.isEmpty()) {
      m_paths.remove(wd);
      ::inotify_rm_watch(m_fd, wd);
    }
  }

  void read() {
    if (m_fd < 0) return;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      const quint64 at = ++m_now;
      for (const char* p = buffer; p < buffer + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        p += sizeof(inotify_event) + e->len;
        if (e->mask & IN_Q_OVERFLOW) {
          m_overflow = at;
          continue;
        }
        const QStringList paths = m_paths.value(e->wd);
        if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
          // The folder is gone from where it was watched: nothing in it is known.
          for (const QString& folder : paths) {
            const auto it = m_folders.find(folder);
            if (it == m_folders.end()) continue;
            const int wd = it->wd;
            m_folders.erase(it);
            m_paths.remove(wd);
            if (!(e->mask & IN_IGNORED)) ::inotify_rm_watch(m_fd, wd);
          }
          continue;
        }
        if (e->len == 0) continue;
        const QString name = QFile::decodeName(e->name);
        for (const QString& folder : paths) m_changed.insert(folder + u'/' + name, at);
      }
      // Changes of files no longer walked are not kept forever: past a bound every file
      // counts as changed once, and the record starts afresh.
      if (m_changed.size() > maxChanged) {
        m_changed.clear();
        m_overflow = at;
      }
    }
  }

  static constexpr qsizetype maxChanged = 100000;
  std::mutex m_lock;
  int m_fd = -1;
  bool m_failed = false;
  quint64 m_now = 0;
  quint64 m_overflow = 0;
  QHash<QString, Folder> m_folders;     // by the path it was watched under
  QHash<int, QStringList> m_paths;      // the paths of each watch
  QHash<QString, quint64> m_changed;    // by path: the point of its last event
  QHash<quint64, bool> m_localDevices;  // whether each disk seen holds a local file system
  QString m_lastFolder;
  const Folder* m_last = nullptr;
};

Tracker& tracker() {
  static Tracker t;
  return t;
}

}  // namespace

void watch(const QString& folder, quint64 device, quint64 inode, const QStringList& links,
           bool listed) {
  tracker().watch(folder, device, inode, links, listed);
}

quint64 mark() { return tracker().mark(); }

bool unchangedSince(quint64 since, const QString& path) {
  return tracker().unchangedSince(since, path);
}

}  // namespace FolderChanges
