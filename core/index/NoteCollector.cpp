#include "core/index/NoteCollector.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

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

// Text made in one allocation from its parts.
QString joined(std::initializer_list<QStringView> parts) {
  qsizetype size = 0;
  for (const QStringView part : parts) size += part.size();
  QString out;
  out.reserve(size);
  for (const QStringView part : parts) out.append(part);
  return out;
}

// What the notes of one listed folder share: the folder's part of their second alias and
// their subtitle, worked out once for the folder instead of once for every note.
struct FolderPart {
  bool belowBase = false;
  QString prefix;  // the folder below the base with a closing "/", empty for the base
  QString detail;
};

// The note of a listed file that is no link: its key lies in its folder's key.
NoteSource listedSource(const Files::Entry& e, const QString& key, const FolderPart& part) {
  NoteSource s{joined({u"file:", key}), e.path, withoutExtension(e.name),
               NoteKind::file,          {},     part.detail};
  if (part.belowBase)
    s.aliases = {e.name, part.prefix.isEmpty() ? s.title : joined({part.prefix, s.title})};
  else
    s.aliases = {e.name};
  s.pathKey = key;
  s.pathKeyOf = e.path;
  return s;
}

// The notes of a listing's entries for one base key.
struct ListingSources {
  QString base;
  std::vector<NoteSource> byEntry;  // empty where the entry is no note or is a link
};

// A folder's entries in walk order, with the canonical key of each entry that is not a
// link (links are resolved on every walk: their targets may change on their own).
struct Listing {
  QString folderKey;
  QList<Files::Entry> entries;
  QStringList keys;
  QList<bool> notes;  // whether each entry's name is a note's
  qsizetype noteCount = 0;
  QStringList links;  // names of the entries that are symbolic links
  // The folder as it was when listed: any entry added, removed or renamed in it moves its
  // change time, which nothing can set back.
  qint64 changedNs = 0;
  quint64 inode = 0;
  quint64 device = 0;

  // The notes of the entries that are no links, made once per listing for a base key: the
  // sources of an unchanged folder are the ones of the walk before.
  bool hasSources(const QString& base) const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_sources && m_sources->base == base;
  }
  std::shared_ptr<const ListingSources> sources(const QString& base) const {
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_sources && m_sources->base == base) return m_sources;
    auto made = std::make_shared<ListingSources>();
    made->base = base;
    made->byEntry.resize(size_t(entries.size()));
    std::optional<FolderPart> part;
    for (qsizetype i = 0; i < entries.size(); ++i) {
      if (!notes[i] || entries[i].isSymLink) continue;
      if (!part) part = folderPart(entries[i], keys[i], base);
      made->byEntry[size_t(i)] = listedSource(entries[i], keys[i], *part);
    }
    m_sources = made;
    return made;
  }

 private:
  // Every entry that is no link has its folder's part of the path and key, so any one of
  // them tells the part of all.
  static FolderPart folderPart(const Files::Entry& e, const QString& key, const QString& base) {
    FolderPart part;
    if (key.size() > base.size() && key.startsWith(base) && key[base.size()] == u'/') {
      const QStringView relative = QStringView(key).mid(base.size() + 1);
      const qsizetype slash = relative.lastIndexOf(u'/');
      part.belowBase = true;
      part.prefix = relative.left(slash + 1).toString();
      part.detail = slash < 0 ? QStringLiteral("Datei") : relative.left(slash).toString();
    } else {
      part.detail = fileNameOf(folderOf(e.path));
    }
    return part;
  }

  mutable std::mutex m_lock;
  mutable std::shared_ptr<const ListingSources> m_sources;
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
  // A folder as it is now, with its listing of before when nothing changed in it since.
  struct Look {
    struct stat st = {};
    bool known = false;
    ListingPtr kept;
  };

  // A look at the folder's record alone: cheap, where a listing is not.
  Look look(const QString& folder, const QString& folderKey) {
    Look look;
    struct stat& st = look.st;
    look.known = ::stat(QFile::encodeName(folder).constData(), &st) == 0;
    const qint64 changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    if (look.known) {
      const std::lock_guard<std::mutex> guard(m_lock);
      const auto it = m_listings.constFind(folder);
      if (it != m_listings.cend()) {
        const Listing& kept = **it;
        if (kept.changedNs == changed && kept.inode == quint64(st.st_ino) &&
            kept.device == quint64(st.st_dev) && kept.folderKey == folderKey) {
          FolderChanges::watch(folder, kept.device, kept.inode, kept.links, false);
          look.kept = *it;
        }
      }
    }
    return look;
  }

  // The folder listed anew, after a look that found no listing to keep.
  ListingPtr list(const QString& folder, const QString& folderKey, const Look& look) {
    const struct stat& st = look.st;
    const bool known = look.known;
    const qint64 changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    const qint64 listedAt = nowNs();
    auto made = std::make_shared<Listing>();
    made->folderKey = folderKey;
    made->entries = Files::list(folder);
    std::stable_sort(made->entries.begin(), made->entries.end(),
                     [](const auto& a, const auto& b) { return lessByScalars(a.name, b.name); });
    made->keys.reserve(made->entries.size());
    made->notes.reserve(made->entries.size());
    // A folder whose path is its key gives each entry's path as its key, shared.
    const bool pathIsKey = folder == folderKey;
    for (const Files::Entry& e : std::as_const(made->entries)) {
      made->keys.append(e.isSymLink ? QString()
                        : pathIsKey ? e.path
                                    : Files::join(folderKey, e.name));
      const bool note = !e.isDir && SubPages::isNoteFileName(e.name);
      made->notes.append(note);
      made->noteCount += note;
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

// Listings that take longer than this each, on average, wait for something: a folder the
// kernel holds in its caches takes tens of microseconds.
constexpr std::chrono::microseconds slowListing{1000};

std::atomic<bool> sideBySideForTesting{false};

// The blocks this thread has had read from a disk so far.
long blocksReadByThisThread() {
  struct rusage usage;
  return ::getrusage(RUSAGE_THREAD, &usage) == 0 ? usage.ru_inblock : 0;
}

// What a walk reports besides its files. `deepSkipped` is set when a folder the walk would
// enter lies below the depth limit; `deepFolders` gets those folders; `entered` gets each
// folder the walk lists; `level` gets each depth level's listings, in walk order, before
// any file of them is taken. With `heapPerJob`, the heap is kept ahead of the listings, and
// a thread that helps list a slow level first reserves that much.
struct WalkReport {
  bool* deepSkipped = nullptr;
  QStringList* deepFolders = nullptr;
  std::function<void(const QString&)> entered;
  std::function<void(const std::vector<ListingPtr>&)> level;
  // Each listing of a level as soon as it and those before it are there, in walk order.
  std::function<void(const Listing&)> listed;
  std::size_t heapPerJob = 0;
};

// The breadth-first walk, one depth level at a time: a level's folders are listed side by
// side, then gone through in order, so the files come in the order of a walk that lists one
// folder after the other. `take(url, key, listing, i)` gets each Markdown file in walk
// order with its canonical key and its place in its folder's listing, and returns false to
// end the walk. Entries that are not links get their key from their folder's key, which
// saves resolving every path anew.
template <typename Take>
bool walk(const QString& root, bool recursive, Take take, const WalkReport& report = {}) {
  struct Folder {
    QString path;
    QString key;
    int depth;
  };
  const QSet<QString>& ignored = FolderProjectLoader::ignoredNames();
  std::vector<Folder> level{{root, LibraryMigration::canonical(root), 0}};
  std::vector<ListingPtr> listings;
  std::vector<ListingCache::Look> looks;
  std::vector<size_t> toList;
  while (!level.empty()) {
    // A look at every folder's record, then the changed ones listed side by side: waking
    // other threads costs more than a look.
    listings.assign(level.size(), nullptr);
    looks.assign(level.size(), {});
    toList.clear();
    for (size_t j = 0; j < level.size(); ++j) {
      looks[j] = listingCache().look(level[j].path, level[j].key);
      if (looks[j].kept)
        listings[j] = std::move(looks[j].kept);
      else
        toList.push_back(j);
    }
    // A folder the kernel holds in its caches is listed in less time than waking a thread
    // takes, and a thread that helps grows a heap of its own, page by page. The folders
    // are listed one after the other until a listing waits for the disk (or listing is
    // slow for another reason, as on a network drive), then the rest of the level side by
    // side.
    size_t told = 0;  // listings handed to `report.listed` so far
    auto tell = [&] {
      if (!report.listed) return;
      for (; told < level.size() && listings[told]; ++told) report.listed(*listings[told]);
    };
    const auto levelStart = std::chrono::steady_clock::now();
    const long blocksRead = blocksReadByThisThread();
    size_t listed = 0;
    while (listed < toList.size()) {
      const size_t j = toList[listed];
      if (report.heapPerJob) HeapReserve::ahead();
      listings[j] = listingCache().list(level[j].path, level[j].key, looks[j]);
      ++listed;
      tell();
      if (sideBySideForTesting.load(std::memory_order_relaxed) ||
          blocksReadByThisThread() != blocksRead ||
          std::chrono::steady_clock::now() - levelStart > slowListing * qint64(listed))
        break;
    }
    Parallel::forEach(qsizetype(toList.size() - listed), [&](qsizetype k) {
      if (report.heapPerJob)
        HeapReserve::forThisThread(report.heapPerJob, HeapReserve::Burst::listing);
      const size_t j = toList[listed + size_t(k)];
      listings[j] = listingCache().list(level[j].path, level[j].key, looks[j]);
    });
    tell();
    if (report.level) report.level(listings);
    std::vector<Folder> next;
    for (size_t j = 0; j < level.size(); ++j) {
      const Folder& folder = level[j];
      if (report.entered) report.entered(folder.path);
      const Listing& listing = *listings[j];
      const bool descend = recursive && folder.depth < maxDepth;
      for (qsizetype i = 0; i < listing.entries.size(); ++i) {
        const Files::Entry& e = listing.entries[i];
        if (e.isDir) {
          if (!recursive || e.name.startsWith(u'.') || e.name.startsWith(u'_') ||
              ignored.contains(Text::lower(e.name)))
            continue;
          if (!descend) {
            if (report.deepSkipped) *report.deepSkipped = true;
            if (report.deepFolders) report.deepFolders->append(e.path);
            continue;
          }
          next.push_back({e.path, listing.keys[i], folder.depth + 1});
        } else if (listing.notes[i]) {
          const QString key = e.isSymLink ? LibraryMigration::canonical(e.path) : listing.keys[i];
          if (!take(e.path, key, listing, i)) return false;
        }
      }
    }
    level = std::move(next);
  }
  return true;
}

NoteSource fileSourceWithKeys(const QString& url, const QString& key,
                              const std::optional<QString>& baseKey) {
  const QString name = fileNameOf(url);
  NoteSource s{joined({u"file:", key}), url, withoutExtension(name), NoteKind::file, {}, {}};
  if (baseKey && key.size() > baseKey->size() && key.startsWith(*baseKey) &&
      key[baseKey->size()] == u'/') {
    const QStringView relative = QStringView(key).mid(baseKey->size() + 1);
    const qsizetype slash = relative.lastIndexOf(u'/');
    const QStringView file = relative.mid(slash + 1);
    const qsizetype dot = file.lastIndexOf(u'.');
    s.aliases = {name, joined({relative.left(slash + 1), dot > 0 ? file.left(dot) : file})};
    s.detail = slash < 0 ? QStringLiteral("Datei") : relative.left(slash).toString();
  } else {
    s.aliases = {name};
    s.detail = fileNameOf(folderOf(url));
  }
  return s;
}

// A note found with its canonical key, before the first way to each file is picked.
struct Candidate {
  NoteSource source;
  QString key;
};

// The notes of the walk in walk order, each file once, with its canonical key as its path
// key. Most lie in their listings' sources, which the walk keeps for as long as it is
// needed.
struct Walked {
  std::vector<const NoteSource*> found;
  std::vector<std::shared_ptr<const ListingSources>> kept;
  std::deque<NoteSource> links;  // the notes of links, made anew on every walk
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
  // The last to come: the walk's files are each there once, so only the keys before them
  // are looked up and theirs are not kept.
  void add(const Walked& walked) {
    for (const NoteSource* source : walked.found)
      if (!keys.contains(source->pathKey)) sources.append(*source);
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

// The heap each thread that lists a share of a large library's folders takes for their
// entries and notes.
constexpr std::size_t listingHeap = std::size_t(256) << 10;
// The heap the collected list takes for each note.
constexpr std::size_t heapPerSource = sizeof(NoteSource) + 64;

// `leftOut` gets the keys of the files the walk reached but did not take, each once.
Walked walkCandidates(const VaultConfig& config, const QList<Project>& projects, Limits& limits,
                      QStringList& leftOut, NoteIndex::ReadAhead* ahead) {
  Walked walked;
  walked.found.reserve(maxFiles);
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
  const Listing* lastListing = nullptr;
  const ListingSources* lastSources = nullptr;
  WalkReport report;
  report.deepSkipped = &limits.deepFoldersSkipped;
  report.deepFolders = &deepFolders;
  report.heapPerJob = listingHeap;
  // The notes of a level's folders are made before the level is gone through, for the
  // folders the cap can still reach.
  report.level = [&](const std::vector<ListingPtr>& listings) {
    lastListing = nullptr;  // a listing of a level before may be gone, its place reused
    qsizetype upTo = candidates;
    for (const ListingPtr& listing : listings) {
      if (upTo >= maxFiles) break;
      if (listing->noteCount > 0 && !listing->hasSources(baseKey)) {
        HeapReserve::ahead();
        listing->sources(baseKey);
      }
      upTo += listing->noteCount;
    }
  };
  // The files the walk is to take, handed to the read-ahead as their folders are listed:
  // listings come in walk order, so these are the walk's first files, up to the cap.
  qsizetype handedOver = 0;
  if (ahead)
    report.listed = [&](const Listing& listing) {
      for (qsizetype i = 0; i < listing.entries.size() && handedOver < maxFiles; ++i) {
        if (!listing.notes[i] || listing.entries[i].isSymLink || excluded(listing.keys[i]))
          continue;
        ahead->add(listing.entries[i].path);
        ++handedOver;
      }
      ahead->publish();
    };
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
          ++candidates;  // a file reached again counts, though it comes once
          if (!first) return true;
          if (listing.entries[i].isSymLink) {
            // A link's key is resolved on every walk, so its note is made anew.
            NoteSource source = fileSourceWithKeys(url, key, baseKey);
            source.pathKey = key;
            source.pathKeyOf = source.url;
            walked.links.push_back(std::move(source));
            walked.found.push_back(&walked.links.back());
          } else {
            if (&listing != lastListing) {
              walked.kept.push_back(listing.sources(baseKey));
              lastSources = walked.kept.back().get();
              lastListing = &listing;
            }
            walked.found.push_back(&lastSources->byEntry[size_t(i)]);
          }
          return true;
        },
        report);
  }
  WalkReport deep;
  deep.heapPerJob = listingHeap;
  for (const QString& folder : std::as_const(deepFolders))
    walk(
        folder, true,
        [&](const QString&, const QString& key, const Listing&, qsizetype) {
          if (!excluded(key) && !reached.contains(key)) {
            reached.insert(key);
            leftOut.append(key);
          }
          return true;
        },
        deep);
  limits.filesFound = int(reached.size());
  return walked;
}

}  // namespace

QString canonical(const QString& url) { return LibraryMigration::canonical(url); }

void listSideBySideForTesting(bool on) { sideBySideForTesting = on; }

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
  WalkReport report;
  report.entered = [&](const QString& folder) {
    if (!seen.contains(folder)) {
      seen.insert(folder);
      out.append(folder);
    }
  };
  for (const Root& root : scanRoots(config, projects))
    walk(
        root.folder, root.recursive,
        [](const QString&, const QString&, const Listing&, qsizetype) { return true; }, report);
  return out;
}

QList<NoteSource> collect(const VaultConfig& config, const QList<Project>& projects,
                          const NoteEnumerator::PageNames& pageNames, const QStringList& openFiles,
                          Limits* limits, NoteIndex::ReadAhead* ahead) {
  // The notes are read on several threads next: helper threads yet to be created come
  // while the folders are listed (a read-ahead starts them itself: every thread started
  // here is one the walk waits for).
  if (!ahead) Parallel::startThreads();
  // The walk of the vault, the sub-pages and the daily notes are listed side by side, first;
  // each list is added in its fixed place afterwards, so the result is the same.
  Walked walked;
  QList<Candidate> subpages, dailies;
  Limits walkLimits;
  QStringList walkedPast;
  auto part = [&](qsizetype part) {
    if (part == 0) walked = walkCandidates(config, projects, walkLimits, walkedPast, ahead);
    if (part == 1) subpages = subpageCandidates(config, projects);
    if (part == 2) dailies = dailyCandidates(config);
  };
  // Without projects there are no sub-pages, and the daily notes are one folder: a thread
  // woken for them costs more than it saves, and the walk's notes stay on this thread's heap.
  if (projects.isEmpty())
    for (qsizetype i = 0; i < 3; ++i) part(i);
  else
    Parallel::forEach(3, part);
  // The list is made where its pages are in place: a page faulted in costs far more.
  const qsizetype expected = 2 + projects.size() + subpages.size() + dailies.size() +
                             openFiles.size() + qsizetype(walked.found.size());
  HeapReserve::forThisThread(size_t(expected) * heapPerSource, HeapReserve::Burst::gathering);
  Output out(expected);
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

  out.add(subpages);
  out.add(dailies);

  for (const QString& file : openFiles) {
    const QString key = canonical(file);
    out.add(fileSourceWithKeys(file, key, std::nullopt), key);
  }

  out.add(walked);
  // A file the walk passed by may still be in, as a sub-page or a daily note (the keys
  // looked up are the ones before the walk's files).
  for (const QString& key : std::as_const(walkedPast))
    walkLimits.filesLeftOut += !out.keys.contains(key);
  if (limits) *limits = walkLimits;
  return out.sources;
}

}  // namespace NoteCollector
