/*
 * Lists the notes of a vault under ids and resolves a single id back to a file. A requested scope
 * decides which kinds refs gathers, and manifest adds hash, size and modification time to each
 * entry whose text can be had. In the other direction ref searches the legacy list first, then
 * hands the id to the resolver for its prefix. Those resolvers may also return a path where no
 * file exists yet, after checking its name and place. Settings and projects are passed in on each
 * call; nothing is cached here.
 */
#include "core/index/NoteEnumerator.h"

#include <sys/stat.h>
#include <QFile>

#include "core/text/CanonicalPath.h"
#include "core/notes/DailyNotes.h"
#include "core/text/Files.h"
#include "core/index/NoteHash.h"
#include "core/vault/SubPages.h"
#include "core/notes/Templates.h"
#include "core/text/Text.h"
#include "core/text/TextFold.h"

// Compares against toRaw, so the spellings live in one place. A kind missing from this list would
// be dropped from requests even if toRaw knows it.
template <>
std::optional<NoteEnumerator::Kind> fromRaw<NoteEnumerator::Kind>(const QString& raw) {
  using NoteEnumerator::Kind;
  for (Kind k : {Kind::sub, Kind::daily, Kind::tpl})
    if (NoteEnumerator::toRaw(k) == raw) return k;
  return std::nullopt;
}

namespace NoteEnumerator {

namespace {

// The prefix is both written into ids and cut off by length in the resolvers, which do not test
// for it; ref matches it before calling them.
const QString dailyPrefix = QStringLiteral("daily/");
const QString subPrefix = QStringLiteral("sub/");
const QString templatePrefix = QStringLiteral("tpl/");

QString withoutExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  // Only the last extension goes: "a.b.md" gives "a.b". A dot in first place is no extension, so
  // ".md" stays whole.
  return dot > 0 ? name.left(dot) : name;
}

// A note that does not exist yet is created where the ref points: that must be inside
// the vault, however the settings, the project or links in the folders lead.
bool mayCreate(const QString& path, const VaultConfig& config) {
  // A file that already exists passes wherever it lies; the vault test applies only to a path
  // still to be created.
  return Files::exists(path) || CanonicalPath::isInside(path, config.vaultRoot);
}

// Linux takes at most 255 bytes per file name.
bool fitsFileSystem(const QString& fileName) { return fileName.toUtf8().size() <= 255; }

// Seconds since the epoch with the nanoseconds as fraction; 0 when the file cannot be examined.
double modificationTime(const QString& path) {
  struct stat st;
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
}

}  // namespace

QString vododiId(const Project& project) { return QStringLiteral("vododi/") + project.slug; }

// Must stay the inverse of the split in subpageRef, which takes everything after the last "/" as
// the name.
QString subpageId(const QString& slug, const QString& name) {
  return subPrefix + slug + u'/' + name;
}

QString templateId(const QString& name) { return templatePrefix + name; }

QString toRaw(Kind kind) {
  switch (kind) {
    case Kind::sub:
      return QStringLiteral("sub");
    case Kind::daily:
      return QStringLiteral("daily");
    case Kind::tpl:
      return QStringLiteral("tpl");
  }
  return {};
}

// Unknown pieces are skipped: "daily, foo,sub" gives daily and sub. A missing value, or one
// without a known kind, falls back to the legacy scope.
Scope Scope::requested(const std::optional<QString>& value, const QDateTime& today) {
  Scope scope;
  for (const QString& piece : value.value_or(QString()).split(u',', Qt::SkipEmptyParts))
    if (const auto kind = fromRaw<Kind>(TextFold::trimmedBlanks(piece).toString()))
      scope.kinds.insert(*kind);
  if (scope.kinds.empty()) return legacy();
  // Calendar days of the local time zone, whatever zone the point was given in.
  const QDate from = today.toLocalTime().date().addDays(-dailyWindowDays);
  // If the subtraction leaves no valid date, the window starts at the given point itself.
  scope.dailyFrom = from.isValid() ? DailyNoteConfig::dayKey(from) : DailyNoteConfig::dayKey(today);
  return scope;
}

// Length counts graphemes, so a letter with a combining accent is one. An empty name passes, which
// is why templateRef tests for that itself.
bool newNameAllowed(const QString& name) {
  if (Text::graphemeCount(name) > maxNewNameLength) return false;
  for (char32_t c : name.toUcs4())
    if (Text::isControlOrFormat(c)) return false;
  return true;
}

QList<NoteRef> refs(const VaultConfig& config, const QList<Project>& projects,
                    const PageNames& pageNames, const Scope& scope) {
  // The two pages come first and are listed whether or not their files exist; manifest drops those
  // it cannot read.
  QList<NoteRef> out{{privatePageId, config.privatePage(), pageNames.privat},
                     {workPageId, config.workPage(), pageNames.work}};
  // A phone may write every note it is offered: a project whose files the project map or
  // the state file place outside the vault is not offered.
  QList<Project> inside;
  for (const Project& p : projects)
    if (config.containsProject(p)) inside.append(p);
  for (const Project& p : inside) out.append({vododiId(p), config.vododiFile(p), p.name});
  if (scope.has(Kind::sub)) {
    for (const Project& p : inside)
      for (const SubPage& page : SubPages::list(p, config))
        out.append({subpageId(page.projectSlug, page.name), page.url, page.name});
  }
  if (scope.has(Kind::daily)) {
    const DailyNoteConfig daily = DailyNoteConfig::load(config);
    for (const DailyNoteConfig::Note& note : daily.existing()) {
      const QString key = DailyNoteConfig::dayKey(note.date);
      // Keys are compared as strings. The first day of the window is included, and there is no
      // upper bound, so notes for future days are listed too.
      if (key >= scope.dailyFrom)
        out.append({dailyPrefix + key, note.url, daily.fileName(note.date)});
    }
  }
  if (scope.has(Kind::tpl)) {
    for (const QString& url : Templates::list(config)) {
      const QString name = withoutExtension(CanonicalPath::lastComponent(url));
      out.append({templateId(name), url, name});
    }
  }
  return out;
}

std::optional<NoteRef> ref(const QString& id, const VaultConfig& config,
                           const QList<Project>& projects, const PageNames& pageNames) {
  // Goes through the same list as a legacy manifest, so those ids lead to the same files. The main
  // pad is not in refs and is resolved only here.
  for (const NoteRef& r : refs(config, projects, pageNames, Scope::legacy()))
    if (r.id == id) return r;
  if (id == mainId) return NoteRef{id, config.mainPad, QStringLiteral("Main-Vododi")};
  if (id.startsWith(dailyPrefix)) return dailyRef(id, config);
  if (id.startsWith(subPrefix)) return subpageRef(id, config, projects);
  if (id.startsWith(templatePrefix)) return templateRef(id, config);
  return std::nullopt;
}

std::optional<NoteRef> dailyRef(const QString& id, const VaultConfig& config) {
  const QString key = id.mid(dailyPrefix.size());
  // Converting the date back must give the same key, so one day cannot be reached under two ids.
  // The window of a scope is not applied: older days resolve too.
  const auto date = DailyNoteConfig::dateFromKey(key);
  // Only the canonical spelling of a real day.
  if (!date || DailyNoteConfig::dayKey(*date) != key) return std::nullopt;
  const DailyNoteConfig daily = DailyNoteConfig::load(config);
  const QString url = daily.url(*date);
  if (!mayCreate(url, config) || !fitsFileSystem(CanonicalPath::lastComponent(url)))
    return std::nullopt;
  return NoteRef{id, url, daily.fileName(*date)};
}

std::optional<NoteRef> subpageRef(const QString& id, const VaultConfig& config,
                                  const QList<Project>& projects) {
  const QString rest = id.mid(subPrefix.size());
  // Slugs of nested projects hold "/": the name follows the last one.
  const qsizetype slash = rest.lastIndexOf(u'/');
  if (slash < 0) return std::nullopt;
  const QString slug = rest.left(slash), name = rest.mid(slash + 1);
  const auto project = std::find_if(projects.begin(), projects.end(),
                                    [&](const Project& p) { return p.slug == slug; });
  if (project == projects.end() || !config.containsProject(*project)) return std::nullopt;
  // Existing pages are matched before the name rules below, so a page whose name would be refused
  // for a new one still resolves.
  for (const SubPage& page : SubPages::list(*project, config))
    if (page.name == name) return NoteRef{id, page.url, name};

  // A new page: only a name that is clean as it stands, placed exactly under that name.
  const QString prefix = SubPages::pagePrefix(*project, config);
  if (SubPages::sanitize(name) != name || !newNameAllowed(name)) return std::nullopt;
  const auto url = SubPages::newURL(*project, name, config);
  if (!url) return std::nullopt;
  const QString fileName = CanonicalPath::lastComponent(*url);
  // The file name must be exactly what the id asks for. Were another one accepted, the note would
  // later be listed under a different id than the one it was created with.
  if (fileName != prefix + name + QStringLiteral(".md") || !fitsFileSystem(fileName) ||
      !mayCreate(*url, config))
    return std::nullopt;
  return NoteRef{id, *url, name};
}

std::optional<NoteRef> templateRef(const QString& id, const VaultConfig& config) {
  const QString name = id.mid(templatePrefix.size());
  // An existing template skips the rules for new names; its display name comes from the file
  // found, while the id stays as asked.
  if (const auto url = Templates::named(name, config))
    return NoteRef{id, *url, withoutExtension(CanonicalPath::lastComponent(*url))};
  if (name.isEmpty() || SubPages::sanitize(name) != name || !newNameAllowed(name))
    return std::nullopt;
  const QString fileName = name + QStringLiteral(".md");
  const QString url = Files::join(Templates::folder(config), fileName);
  // The limit covers the extension, so the name itself may take up to 252 bytes in UTF-8, fewer
  // characters when they are not ASCII.
  if (!fitsFileSystem(fileName) || !mayCreate(url, config)) return std::nullopt;
  return NoteRef{id, url, name};
}

NoteManifest manifest(const VaultConfig& config, const QList<Project>& projects,
                      const QString& vaultId, const PageNames& pageNames, const Scope& scope,
                      const TextProvider& textProvider) {
  NoteManifest m;
  m.proto = SyncProtocol::version;
  m.vaultId = vaultId;
  for (const NoteRef& r : refs(config, projects, pageNames, scope)) {
    // A provider replaces the disk entirely: when it returns nothing the note is left out, without
    // a second try at the file.
    const std::optional<QString> text = textProvider ? textProvider(r) : Files::readText(r.url);
    if (!text) continue;
    // Hash and size describe the text just obtained, the size as UTF-8 bytes. The time is that of
    // the file, even when a provider supplied the text.
    m.notes.append({r.id, r.displayName, NoteHash::hash(*text), text->toUtf8().size(),
                    modificationTime(r.url)});
  }
  // The extra fields are filled only for a scope that differs from the legacy one; otherwise they
  // keep their defaults.
  if (scope != Scope::legacy()) {
    QStringList kinds{QStringLiteral("page"), QStringLiteral("vododi")};
    for (Kind k : scope.kinds) kinds.append(toRaw(k));  // the set keeps declaration order
    m.kinds = kinds;
    if (scope.has(Kind::daily)) {
      m.dailyFrom = scope.dailyFrom;
      m.dailyFormat = DailyNoteConfig::load(config).format;
    }
  }
  return m;
}

}  // namespace NoteEnumerator
