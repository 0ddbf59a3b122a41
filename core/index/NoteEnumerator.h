#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <set>

#include "core/notes/Embeds.h"
#include "core/vault/Project.h"
#include "core/index/NoteManifest.h"
#include "core/vault/VaultConfig.h"

// The sync side's view of the vault: which notes a paired phone may see and change,
// under which ids, and the hashed manifest of them. It also holds the note-id grammar
// that the index shares. Reads folders and files, never writes; keeps no state.
namespace NoteEnumerator {

// Display names of the two board pages, as the settings name them.
struct PageNames {
  QString privat;
  QString work;
  bool operator==(const PageNames&) const = default;
};

inline const QString privatePageId = QStringLiteral("page/private");
inline const QString workPageId = QStringLiteral("page/work");
inline const QString mainId = QStringLiteral("main");

QString vododiId(const Project& project);
QString subpageId(const QString& slug, const QString& name);
QString templateId(const QString& name);

// The optional kinds of notes a phone can ask for, in this order.
enum class Kind { sub, daily, tpl };
QString toRaw(Kind kind);

struct Scope {
  std::set<Kind> kinds;
  QString dailyFrom;  // day key of the oldest listed daily note, or empty

  static constexpr int dailyWindowDays = 30;
  // No kinds and no day: the board pages and the project notes only.
  static Scope legacy() { return {}; }
  // From the comma-separated "kinds" of a request; unknown pieces are ignored.
  static Scope requested(const std::optional<QString>& value, const QDateTime& today);

  bool has(Kind kind) const { return kinds.count(kind) > 0; }
  bool operator==(const Scope&) const = default;
};

// The notes of the scope, in a fixed order; pages and project notes whether or not their
// files exist. Projects whose files would lie outside the vault are left out.
QList<NoteRef> refs(const VaultConfig& config, const QList<Project>& projects,
                    const PageNames& pageNames, const Scope& scope);

// The note of an id, also one that does not exist yet (a daily note, a sub-page or a
// template a phone creates). A note that does not exist yet must lie inside the vault and
// have a clean name (see newNameAllowed).
std::optional<NoteRef> ref(const QString& id, const VaultConfig& config,
                           const QList<Project>& projects, const PageNames& pageNames);
std::optional<NoteRef> dailyRef(const QString& id, const VaultConfig& config);
std::optional<NoteRef> subpageRef(const QString& id, const VaultConfig& config,
                                  const QList<Project>& projects);
std::optional<NoteRef> templateRef(const QString& id, const VaultConfig& config);

// The longest name, in user-perceived characters, of a note a phone creates; the cap of
// image names holds for note names too.
inline constexpr int maxNewNameLength = Embeds::maxNameLength;
// True for a name a new note may get: not longer than the cap, no control or format
// characters, and a file name that fits the file system.
bool newNameAllowed(const QString& name);

// The text of a note; nothing when it cannot be had.
using TextProvider = std::function<std::optional<QString>(const NoteRef&)>;

// One entry per note of the scope whose text can be had; without a provider the files
// are read as UTF-8. `forceWins` is left for the caller.
NoteManifest manifest(const VaultConfig& config, const QList<Project>& projects,
                      const QString& vaultId, const PageNames& pageNames, const Scope& scope,
                      const TextProvider& textProvider = {});

}  // namespace NoteEnumerator

// Exactly "sub", "daily" or "tpl".
template <>
std::optional<NoteEnumerator::Kind> fromRaw<NoteEnumerator::Kind>(const QString& raw);
