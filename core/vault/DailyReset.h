#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/text/Clock.h"
#include "core/vault/Project.h"
#include "core/vault/Todo.h"

struct TodoRepository;

// The few facts kept outside the vault, in the state file.
struct AppStateStore {
  // Day key ("yyyy-MM-dd") of the last daily reset.
  std::optional<QString> lastResetDay;
  // Carried over unchanged; keyed like the staleness picker's counts.
  SkipCounts skipCounts;
  // Projects the user added by hand in the project-map layout.
  QList<Project> customProjects;
  QStringList hiddenSlugs;

  // Never fails: a missing, unreadable or undecodable file gives the empty store.
  static AppStateStore load(const QString& path);
  // Never reports. A file in the way that cannot be decoded is first renamed to
  // "<name>.corrupt-<day>" so the user's projects and hidden slugs can be recovered.
  void save(const QString& path, const Clock& now = systemClock()) const;

  // Compact JSON; "lastResetDay" only when set.
  QByteArray toJson() const;
  // nullopt for anything but an object whose four keys, where present and not null,
  // hold the right kinds: nothing of a partly good file survives.
  static std::optional<AppStateStore> fromJson(const QByteArray& data);

  bool operator==(const AppStateStore&) const = default;
};

// Clears the burning flag of every project todo once per calendar day.
namespace DailyReset {

// When the stored day differs from today's key (local time), strips the flames of the
// projects' todos and returns the state with today's key; otherwise returns it unchanged.
// Writes no state file: the caller saves when the day moved.
AppStateStore runIfNeeded(const AppStateStore& state, const TodoRepository& repository,
                          const QList<Project>& projects, const QDateTime& now);

}  // namespace DailyReset
