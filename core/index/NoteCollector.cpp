#include "core/index/NoteCollector.h"

#include <sys/stat.h>
#include <time.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "core/index/FolderChanges.h"
#include "core/index/HeapReserve.h"
#include "core/notes/DailyNotes.h"
#include "core/notes/Templates.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/text/Parallel.h"
#include "core/text/Text.h"
#include "core/vault/FolderProjectLoader.h"
#include "core/vault/SubPages.h"

namespace NoteCollector {

namespace {

QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QString withoutExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.left(dot) : name;
}

QString folderOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Order by Unicode scalar values: UTF-16 order with surrogates moved above U+FFFF.
bool lessByScalars(const QString& a, const QString& b) {
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t x = a[i].unicode(), y = b[i].unicode();
    if (x == y) continue;
    auto fix = [](char16_t c) -> int {
      return c >= 0xE000 ? c - 0x800 : (c >= 0xD800 ? c + 0x2000 : c);
    };
    return fix(x) < fix(y);
  }
  return a.size() < b.size();
}

// A folder's entries in walk order, with the canonical key of each entry that is not a
// link (links are resolved on every walk: their targets may change on their own).
struct Listing {
  QString folderKey;
  QList<Files::Entry> entries;
  QStringList keys;
  QList<bool> notes;  // whether each entry's name is a note's
  QStringList links;  // names of the entries that are symbolic links
  // The folder as it was when listed: any entry added, removed or renamed in it moves its
  // change time, which nothing can set back.
  qint64 changedNs = 0;
  quint64 inode = 0;
  quint64 device = 0;

  // The note of entry i as `make()` gives it for a base key, made once per listing: the
  // sources of an unchanged folder are the ones of the walk before.
  template <typename Make>
  NoteSource source(qsizetype i, const QString& base, Make make) const {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_sources.isEmpty() || base != m_base) {
      m_base = base;
      m_sources = QList<std::optional<NoteSource>>(entries.size());
    }
    std::optional<NoteSource>& kept = m_sources[i];
    if (!kept) kept = make();
    return *kept;
  }

 private:
  mutable std::mutex m_lock;
  mutable QString m_base;
  mutable QList<std::optional<NoteSource>> m_sources;
};
using ListingPtr = std::shared_ptr<const Listing>;

// A folder changed within this span before it was listed may change again within the same
// tick of the file system's clock; its listing is not kept.
constexpr qint64 settleNs = 2'000'000'000;

qint64 nowNs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The listings of the folders walked before. The index is rebuilt after every save and
// walks the same folders each time; a folder that did not change costs a look at its
// record instead of a listing, a sort and a key for every entry.
class ListingCache {
 public:
  ListingPtr listing(const QString& folder, const QString& folderKey) {
    struct stat st = {};
    const bool known = ::stat(QFile::encodeName(folder).constData(), &st) == 0;
    const qint64 changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    if (known) {
      const std::lock_guard<std::mutex> guard(m_lock);
      const auto it = m_listings.constFind(folder);
      if (it != m_listings.cend()) {
        const Listing& kept = **it;
        if (kept.changedNs == changed && kept.inode == quint64(st.st_ino) &&
            kept.device == quint64(st.st_dev) && kept.folderKey == folderKey) {
          FolderChanges::watch(folder, kept.device, kept.inode, kept.links, false);
          return *it;
        }
      }
    }
    const qint64 listedAt = nowNs();
    auto made = std::make_shared<Listing>();
    made->folderKey = folderKey;
    made->entries = Files::list(folder);
    std::stable_sort(made->entries.begin(), made->entries.end(),
                     [](const auto& a, const auto& b) { return lessByScalars(a.name, b.name); });
    made->keys.reserve(made->entries.size());
    for (const Files::Entry& e : std::as_const(made->entries)) {
      made->keys.append(e.isSymLink ? QString() : Files::join(folderKey, e.name));
      made->notes.append(!e.isDir && SubPages::isNoteFileName(e.name));
      if (e.isSymLink) made->links.append(e.name);
    }
    made->changedNs = changed;
    made->inode = quint64(st.st_ino);
    made->device = quint64(st.st_dev);
    if (known) FolderChanges::watch(folder, made->device, made->inode, made->links, true);
    if (known && changed < listedAt - settleNs) {
      const std::lock_guard<std::mutex> guard(m_lock);
      // Folders no longer walked are not tracked: past a bound the cache starts afresh.
      if (m_listings.size() >= maxFolders) m_listings.clear();
      m_listings.insert(folder, made);
    }
    return made;
  }

 private:
  static constexpr qsizetype maxFolders = 20000;
  std::mutex m_lock;
  QHash<QString, ListingPtr> m_listings;
};

ListingCache& listingCache() {
  static ListingCache cache;
  return cache;
}

// The breadth-first walk. `take(url, key, listing, i)` gets each Markdown file in walk
// order with its canonical key and its place in its folder's listing, and returns false to
// end the walk. Entries that are not links get their
// key from their folder's key, which saves resolving every path anew. `deepSkipped` is
// set when a folder the walk would enter lies below the depth limit; `deepFolders` gets
// those folders; `entered`, when given, gets each folder the walk lists.
template <typename Take>
bool walk(const QString& root, bool recursive, Take take, bool* deepSkipped = nullptr,
          QStringList* deepFolders = nullptr,
          const std::function<void(const QString&)>& entered = {}) {
  struct Folder {
    QString path;
    QString key;
    int depth;
  };
  const QSet<QString>& ignored = FolderProjectLoader::ignoredNames();
  std::deque<Folder> queue;
  queue.push_back({root, LibraryMigration::canonical(root), 0});
  while (!queue.empty()) {
    const Folder folder = std::move(queue.front());
    queue.pop_front();
    if (entered) entered(folder.path);
    const ListingPtr listing = listingCache().listing(folder.path, folder.key);
    const bool descend = recursive && folder.depth < maxDepth;
    for (qsizetype i = 0; i < listing->entries.size(); ++i) {
      const Files::Entry& e = listing->entries[i];
      if (e.isDir) {
        if (!recursive || e.name.startsWith(u'.') || e.name.startsWith(u'_') ||
            ignored.contains(Text::lower(e.name)))
          continue;
        if (!descend) {
          if (deepSkipped) *deepSkipped = true;
          if (deepFolders) deepFolders->append(e.path);
          continue;
        }
        queue.push_back({e.path, listing->keys[i], folder.depth + 1});
      } else if (listing->notes[i]) {
        const QString key = e.isSymLink ? LibraryMigration::canonical(e.path) : listing->keys[i];
        if (!take(e.path, key, *listing, i)) return false;
      }
    }
  }
  return true;
}

NoteSource fileSourceWithKeys(const QString& url, const QString& key,
                              const std::optional<QString>& baseKey) {
  const QString name = fileNameOf(url);
  NoteSource s{QStringLiteral("file:") + key, url, withoutExtension(name), NoteKind::file, {name},
               fileNameOf(folderOf(url))};
  if (baseKey && key.startsWith(*baseKey + u'/')) {
    const QString relative = key.mid(baseKey->size() + 1);
    const qsizetype slash = relative.lastIndexOf(u'/');
    s.aliases.append(relative.left(slash + 1) + withoutExtension(relative.mid(slash + 1)));
    s.detail = slash < 0 ? QStringLiteral("Datei") : relative.left(slash);
  }
  return s;
}

// A note found with its canonical key, before the first way to each file is picked.
struct Candidate {
  NoteSource source;
  QString key;
};

struct Output {
  QList<NoteSource> sources;
  QSet<QString> keys;

  explicit Output(qsizetype expected) {
    sources.reserve(expected);
    keys.reserve(expected);
  }
  void add(QList<Candidate>& candidates) {
    for (Candidate& c : candidates) add(std::move(c.source), c.key);
  }
  void add(NoteSource source, const QString& key) {
    if (keys.contains(key)) return;
    keys.insert(key);
    source.pathKey = key;
    source.pathKeyOf = source.url;
    sources.append(std::move(source));
  }
  void add(NoteSource source) {
    const QString key = LibraryMigration::canonical(source.url);
    add(std::move(source), key);
  }
};

// The key of a file listed in a folder whose key is known: a link must be resolved, any
// other entry lies where its folder does.
QString keyInFolder(const QString& folderKey, const QString& path) {
  if (QFileInfo(path).isSymLink()) return LibraryMigration::canonical(path);
  return Files::join(folderKey, fileNameOf(path));
}

struct Root {
  QString folder;
  bool recursive;
};

QList<Root> scanRoots(const VaultConfig& config, const QList<Project>& projects) {
  const QString padFolder = folderOf(config.mainPad);
  switch (config.layout) {
    case StorageLayout::libraryFlat:
    case StorageLayout::library:
      return {{config.vaultRoot, true}};
    case StorageLayout::vaultMap: {
      QList<Root> roots;
      for (const Project& p : projects)
        if (!p.folderPath) roots.append({folderOf(config.vododiFile(p)), true});
      roots.append({padFolder, false});
      return roots;
    }
    case StorageLayout::vaultFolders:
      return {{Files::join(config.vaultRoot, QStringLiteral("Projects")), true},
              {padFolder, false}};
  }
  return {};
}

QList<Candidate> subpageCandidates(const VaultConfig& config, const QList<Project>& projects) {
  QList<Candidate> found;
  QHash<QString, QString> folderKeys;
  for (const Project& p : projects) {
    for (const SubPage& page : SubPages::list(p, config)) {
      const QString folder = folderOf(page.url);
      auto it = folderKeys.find(folder);
      if (it == folderKeys.end()) it = folderKeys.insert(folder, canonical(folder));
      found.append({{NoteEnumerator::subpageId(page.projectSlug, page.name),
                     page.url,
                     page.name,
                     NoteKind::subpage,
                     {p.name + u'/' + page.name, withoutExtension(fileNameOf(page.url))},
                     QStringLiteral("Unterseite · ") + p.name},
                    keyInFolder(*it, page.url)});
    }
  }
  return found;
}

QList<Candidate> dailyCandidates(const VaultConfig& config) {
  QList<Candidate> found;
  const DailyNoteConfig daily = DailyNoteConfig::load(config);
  if (daily.format.contains(u'/')) return found;
  const QList<DailyNoteConfig::Note> notes = daily.existing();
  const QString folderKey = canonical(daily.folder);
  for (qsizetype i = 0; i < notes.size() && i < maxDailyNotes; ++i) {
    const QString key = DailyNoteConfig::dayKey(notes[i].date);
    found.append({{QStringLiteral("daily/") + key,
                   notes[i].url,
                   withoutExtension(fileNameOf(notes[i].url)),
                   NoteKind::daily,
                   {key},
                   QStringLiteral("Tagesnotiz")},
                  keyInFolder(folderKey, notes[i].url)});
  }
  return found;
}

// `leftOut` gets the keys of the files the walk reached but did not take, each once.
QList<Candidate> walkCandidates(const VaultConfig& config, const QList<Project>& projects,
                                Limits& limits, QStringList& leftOut) {
  // The sources of a walk up to the cap, and the listings they come from.
  HeapReserve::forThisThread(size_t(1536) << 10);
  QList<Candidate> found;
  found.reserve(maxFiles);
  // Templates and tools are never notes of the walk, whichever root reaches them.
  const QString excludedTemplates = canonical(Templates::folder(config)) + u'/';
  const QString excludedTools =
      canonical(Files::join(config.vaultRoot, QStringLiteral("Werkzeuge"))) + u'/';
  auto excluded = [&](const QString& key) {
    return key.startsWith(excludedTemplates) || key.startsWith(excludedTools);
  };
  const QString baseKey = canonical(config.vaultRoot);
  // Past the cap the walk goes on listing, only to count what the index leaves out.
  QSet<QString> reached;
  reached.reserve(maxFiles);
  QStringList deepFolders;
  int candidates = 0;
  for (const Root& root : scanRoots(config, projects)) {
    walk(
        root.folder, root.recursive,
        [&](const QString& url, const QString& key, const Listing& listing, qsizetype i) {
          if (excluded(key)) return true;
          const bool first = !reached.contains(key);
          if (first) reached.insert(key);
          if (candidates >= maxFiles) {
            limits.fileCapReached = true;
            if (first) leftOut.append(key);
            return true;
          }
          // A link's key is resolved on every walk, so its source is made anew.
          found.append({listing.entries[i].isSymLink
                            ? fileSourceWithKeys(url, key, baseKey)
                            : listing.source(i, baseKey,
                                             [&] { return fileSourceWithKeys(url, key, baseKey); }),
                        key});
          ++candidates;
          return true;
        },
        &limits.deepFoldersSkipped, &deepFolders);
  }
  for (const QString& folder : std::as_const(deepFolders))
    walk(folder, true, [&](const QString&, const QString& key, const Listing&, qsizetype) {
      if (!excluded(key) && !reached.contains(key)) {
        reached.insert(key);
        leftOut.append(key);
      }
      return true;
    });
  limits.filesFound = int(reached.size());
  return found;
}

}  // namespace

QString canonical(const QString& url) { return LibraryMigration::canonical(url); }

NoteSource fileSource(const QString& url, const std::optional<QString>& base) {
  std::optional<QString> baseKey;
  if (base) baseKey = canonical(*base);
  return fileSourceWithKeys(url, canonical(url), baseKey);
}

QStringList markdownFiles(const QString& folder, bool recursive) {
  QStringList files;
  walk(folder, recursive, [&](const QString& url, const QString&, const Listing&, qsizetype) {
    files.append(url);
    return true;
  });
  return files;
}

QStringList folders(const VaultConfig& config, const QList<Project>& projects) {
  QStringList out;
  QSet<QString> seen;
  for (const Root& root : scanRoots(config, projects))
    walk(
        root.folder, root.recursive,
        [](const QString&, const QString&, const Listing&, qsizetype) { return true; }, nullptr,
        nullptr,
        [&](const QString& folder) {
          if (!seen.contains(folder)) {
            seen.insert(folder);
            out.append(folder);
          }
        });
  return out;
}

QList<NoteSource> collect(const VaultConfig& config, const QList<Project>& projects,
                          const NoteEnumerator::PageNames& pageNames, const QStringList& openFiles,
                          Limits* limits) {
  Output out(2 + projects.size() + maxDailyNotes + maxFiles);
  out.add({NoteEnumerator::privatePageId,
           config.privatePage(),
           pageNames.privat,
           NoteKind::page,
           {QStringLiteral("Privat")},
           QStringLiteral("Seite")});
  out.add({NoteEnumerator::workPageId,
           config.workPage(),
           pageNames.work,
           NoteKind::page,
           {QStringLiteral("Arbeit")},
           QStringLiteral("Seite")});

  QHash<QString, int> firstWithSlug;
  for (int i = 0; i < projects.size(); ++i)
    if (!firstWithSlug.contains(projects[i].slug)) firstWithSlug.insert(projects[i].slug, i);
  for (const Project& p : projects) {
    // Names of the ancestors that exist, up to the first missing one.
    QStringList chain{p.name};
    QString slug = p.slug;
    for (qsizetype slash = slug.lastIndexOf(u'/'); slash >= 0; slash = slug.lastIndexOf(u'/')) {
      const auto it = firstWithSlug.constFind(slug.left(slash));
      if (it == firstWithSlug.cend()) break;
      chain.prepend(projects[*it].name);
      slug = projects[*it].slug;
    }
    const QString detail = chain.size() > 1
                               ? chain.mid(0, chain.size() - 1).join(QStringLiteral(" / "))
                               : QStringLiteral("Projekt");
    out.add({NoteEnumerator::vododiId(p),
             config.vododiFile(p),
             p.name,
             NoteKind::project,
             {p.slug, chain.join(u'/')},
             detail});
  }

  // The walk of the vault, the sub-pages and the daily notes are listed side by side;
  // each list is added in its fixed place afterwards, so the result is the same.
  QList<Candidate> walked, subpages, dailies;
  Limits walkLimits;
  QStringList walkedPast;
  Parallel::forEach(3, [&](qsizetype part) {
    if (part == 0) walked = walkCandidates(config, projects, walkLimits, walkedPast);
    if (part == 1) subpages = subpageCandidates(config, projects);
    if (part == 2) dailies = dailyCandidates(config);
  });
  out.add(subpages);
  out.add(dailies);

  for (const QString& file : openFiles) {
    const QString key = canonical(file);
    out.add(fileSourceWithKeys(file, key, std::nullopt), key);
  }

  out.add(walked);
  // A file the walk passed by may still be in, as a sub-page or a daily note.
  for (const QString& key : std::as_const(walkedPast))
    walkLimits.filesLeftOut += !out.keys.contains(key);
  if (limits) *limits = walkLimits;
  return out.sources;
}

}  // namespace NoteCollector
