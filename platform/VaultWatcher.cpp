/*
 * Turns inotify events into a change callback and a move callback. start() opens one descriptor,
 * walk() puts watches on the folders, and m_folders maps the watch numbers back to paths.
 * readEvents() drains the descriptor, keeps m_folders current, pairs the halves of moves through
 * m_movedFrom and starts m_latency; its end starts m_debounce, whose end calls m_onChange. A
 * background walk does not touch m_folders itself but hands its result over in a queued call.
 */
#include "platform/VaultWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <QThreadPool>
#include <algorithm>

#include "core/text/Files.h"

Q_LOGGING_CATEGORY(lcWatcher, "tamblix.watcher")

namespace {

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                           IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool isUnnamedTemporary(const QString& name) {
  if (name.size() < 2 || name.front() != u'#') return false;
  return std::all_of(name.cbegin() + 1, name.cend(),
                     [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

VaultWatcher::VaultWatcher(const QStringList& folders, std::function<void()> onChange,
                           QObject* parent)
    : VaultWatcher(folders, Depth::tree, std::move(onChange), parent) {}

VaultWatcher::VaultWatcher(const QStringList& folders, Depth depth, std::function<void()> onChange,
                           QObject* parent)
    : QObject(parent), m_onChange(std::move(onChange)), m_depth(depth) {
  m_latency.setSingleShot(true);
  m_latency.setInterval(latencyMs);
  m_debounce.setSingleShot(true);
  m_debounce.setInterval(debounceMs);
  // The latency window groups a burst; each group then restarts the quiet wait.
  connect(&m_latency, &QTimer::timeout, this, [this] {
    // The partner of a half read a window ago will not come any more.
    m_movedFrom.clear();
    m_debounce.start();
  });
  connect(&m_debounce, &QTimer::timeout, this, [this] {
    if (m_onChange) m_onChange();
  });

  start(folders, false);
}

VaultWatcher::VaultWatcher(const QStringList& folders, WalkInBackground,
                           std::function<void()> onChange, QObject* parent)
    : VaultWatcher({}, Depth::tree, std::move(onChange), parent) {
  // The delegated constructor was given no folders, so its own start() returned early and only the
  // timers were set up. The real start happens here.
  start(folders, true);
}

void VaultWatcher::start(const QStringList& folders, bool inBackground) {
  QStringList existing;
  for (const QString& f : folders)
    if (Files::isDir(f)) existing.append(f);
  if (existing.isEmpty()) return;

  // Without IN_NONBLOCK the read loop in readEvents() would hang once the queue is empty instead
  // of ending.
  m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (m_fd < 0) {
    qCWarning(lcWatcher) << "inotify unavailable";
    return;
  }
  // The worker holds its own reference. If the descriptor were closed under it, the number could
  // be reused and the remaining watches would be requested on something else.
  m_fdOwner = std::shared_ptr<int>(new int(m_fd), [](int* fd) {
    ::close(*fd);
    delete fd;
  });
  m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &VaultWatcher::readEvents);
  if (!inBackground) {
    for (const QString& f : existing) addTree(f);
    return;
  }
  m_walking = true;
  QThreadPool::globalInstance()->start(
      [fdOwner = m_fdOwner, existing, depth = m_depth, self = QPointer<VaultWatcher>(this)] {
        // The watches work as soon as they are added, but until this map is merged readEvents()
        // finds no folder for them and drops their events.
        QHash<int, QString> found;
        for (const QString& f : existing) found.insert(walk(*fdOwner, f, depth));
        QMetaObject::invokeMethod(
            self.data(),
            [self, found] {
              if (!self) return;
              // Folders made meanwhile were added by their events already.
              for (auto it = found.cbegin(); it != found.cend(); ++it)
                if (!self->m_folders.contains(it.key()))
                  self->m_folders.insert(it.key(), it.value());
              self->m_walking = false;
            },
            Qt::QueuedConnection);
      });
}

VaultWatcher::~VaultWatcher() {
  // The notifier is a child object and outlives this body, so it is switched off before the
  // descriptor may close.
  if (m_notifier) m_notifier->setEnabled(false);
  // Closed here unless a worker still walks; then when it is done.
  m_fdOwner.reset();
}

QHash<int, QString> VaultWatcher::walk(int fd, const QString& folder, Depth depth) {
  QHash<int, QString> found;
  const QString resolved = QFileInfo(folder).canonicalFilePath();
  if (resolved.isEmpty()) return found;
  // The watch comes before the listing of subfolders, so that one created in between shows up as
  // an event, in the listing or in both. Adding it twice gives the same watch number.
  const int wd = inotify_add_watch(fd, QFile::encodeName(resolved).constData(), kMask);
  if (wd < 0) {
    qCWarning(lcWatcher) << "cannot watch" << resolved;
    return found;
  }
  found.insert(wd, resolved);
  if (depth == Depth::folder) return found;
  // Symbolic links are not followed, so a link cycle cannot make this endless.
  const auto entries = QDir(resolved).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot |
                                                    QDir::Hidden | QDir::NoSymLinks);
  for (const QFileInfo& e : entries) {
    const QHash<int, QString> below = walk(fd, e.absoluteFilePath(), depth);
    for (auto it = below.cbegin(); it != below.cend(); ++it)
      if (!found.contains(it.key())) found.insert(it.key(), it.value());
  }
  return found;
}

void VaultWatcher::addTree(const QString& folder) {
  const QHash<int, QString> found = walk(m_fd, folder, m_depth);
  // Overwriting matters here: a folder renamed from a to b keeps its watch number, and its entry
  // and those of the folders below it must take the new path.
  for (auto it = found.cbegin(); it != found.cend(); ++it) m_folders.insert(it.key(), it.value());
}

void VaultWatcher::readEvents() {
  alignas(inotify_event) char buffer[16 * 1024];
  bool relevant = false;
  QList<std::pair<QString, QString>> moves;
  for (;;) {
    const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (char* p = buffer; p < buffer + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      p += sizeof(inotify_event) + e->len;
      if (e->mask & IN_IGNORED) {
        m_folders.remove(e->wd);
        continue;
      }
      // An overflow belongs to no watch, so it has to be handled before the folder lookup. Events
      // were lost, which is treated as a change.
      if (e->mask & IN_Q_OVERFLOW) {
        relevant = true;
        continue;
      }
      const QString folder = m_folders.value(e->wd);
      if (folder.isEmpty()) continue;
      const QString name = e->len ? QFile::decodeName(e->name) : QString();
      // Unnamed temporary files are reported as "#" and their inode number; they are
      // invisible until linked into place. A real file may start with "#" too.
      if (isUnnamedTemporary(name)) continue;
      const QString path = name.isEmpty() ? folder : folder + u'/' + name;
      // Done before the tests for own changes, so that folders this process creates are watched
      // too.
      if (m_depth == Depth::tree && (e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)))
        addTree(path);
      if (e->mask & IN_MOVED_FROM) {
        // No `continue` here: the partner may never come, so this half also counts as a change by
        // itself.
        m_movedFrom.insert(e->cookie, path);
      } else if ((e->mask & IN_MOVED_TO) && m_movedFrom.contains(e->cookie)) {
        const QString from = m_movedFrom.take(e->cookie);
        // Ours when both ends are: a move of another program onto a name we just wrote is not.
        if (Files::isRecentOwnChange(path) && Files::isRecentOwnChange(from)) continue;
        relevant = true;
        if (m_onMove) moves.append({from, path});
        continue;
      }
      if (Files::isRecentOwnChange(path)) continue;
      relevant = true;
    }
  }
  // A running window is not restarted, so steady events cannot hold it off: with events at 0, 200
  // and 400 ms it ends at 500 and m_onChange runs at 800.
  if (relevant && !m_latency.isActive()) m_latency.start();
  // Told last, so that a handler may release this watcher.
  if (!moves.isEmpty()) {
    const QPointer<VaultWatcher> self(this);
    for (const auto& [from, to] : moves) {
      if (!self || !m_onMove) break;
      m_onMove(from, to);
    }
  }
}
