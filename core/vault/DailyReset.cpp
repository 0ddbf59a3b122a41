/*
 * Turns the app state into JSON and back, and runs the daily clearing of flames. Reading is all or
 * nothing: load and the check that save makes before overwriting both go through fromJson, so
 * content that load would silently replace by the empty store is content that save moves aside
 * first. runIfNeeded works on a copy of the state and hands it back with the new day; it touches
 * no state file itself.
 */
#include "core/vault/DailyReset.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/text/Files.h"
#include "core/text/KeepAside.h"
#include "core/vault/TodoLineParser.h"
#include "core/vault/TodoRepository.h"

namespace {

const QString kLastResetDay = QStringLiteral("lastResetDay");
const QString kSkipCounts = QStringLiteral("skipCounts");
const QString kCustomProjects = QStringLiteral("customProjects");
const QString kHiddenSlugs = QStringLiteral("hiddenSlugs");

bool isAbsent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Whole JSON numbers only, as a 64-bit integer.
std::optional<qint64> integer(const QJsonValue& v) {
  if (!v.isDouble()) return std::nullopt;
  // Asks twice with different fallbacks: 2.5, or a number too large for 64 bits, gives 0 and then
  // 1, which differ, while 7 gives 7 both times. A real 0 or 1 passes as well.
  const qint64 a = v.toInteger(0);
  if (a != v.toInteger(1)) return std::nullopt;
  return a;
}


}  // namespace

AppStateStore AppStateStore::load(const QString& path) {
  const auto data = Files::read(path);
  if (!data) return {};
  return fromJson(*data).value_or(AppStateStore{});
}

void AppStateStore::save(const QString& path, const Clock& now) const {
  Files::makeDirs(QFileInfo(path).path());
  if (Files::isFile(path)) {
    const auto existing = Files::read(path);
    // A blank file holds nothing to recover and is simply overwritten. It needs its own test
    // because fromJson rejects empty input as a parse error.
    const bool blank = existing && existing->trimmed().isEmpty();
    if (!existing || (!blank && !fromJson(*existing))) {
      // Has to come before the write below, which puts the new state at the same path.
      KeepAside::corruptFile(path, TodoLineParser::formatDay(now()));
    }
  }
  Files::writeAtomic(path, toJson());
}

QByteArray AppStateStore::toJson() const {
  QJsonObject object;
  if (lastResetDay) object.insert(kLastResetDay, *lastResetDay);
  QJsonObject counts;
  for (auto it = skipCounts.cbegin(); it != skipCounts.cend(); ++it) {
    counts.insert(it.key(), it.value());
  }
  object.insert(kSkipCounts, counts);
  QJsonArray projects;
  for (const Project& project : customProjects) projects.append(project.toJson());
  object.insert(kCustomProjects, projects);
  object.insert(kHiddenSlugs, QJsonArray::fromStringList(hiddenSlugs));
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<AppStateStore> AppStateStore::fromJson(const QByteArray& data) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject object = doc.object();
  AppStateStore store;

  const QJsonValue day = object.value(kLastResetDay);
  if (day.isString()) {
    store.lastResetDay = day.toString();
  } else if (!isAbsent(day)) {
    return std::nullopt;
  }

  const QJsonValue counts = object.value(kSkipCounts);
  if (counts.isObject()) {
    const QJsonObject map = counts.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
      const auto count = integer(it.value());
      if (!count) return std::nullopt;
      store.skipCounts.insert(it.key(), *count);
    }
  } else if (!isAbsent(counts)) {
    return std::nullopt;
  }

  const QJsonValue projects = object.value(kCustomProjects);
  if (projects.isArray()) {
    for (const QJsonValue& v : projects.toArray()) {
      if (!v.isObject()) return std::nullopt;
      const auto project = Project::fromJson(v.toObject());
      // One bad entry rejects the whole file instead of being dropped; a shortened list would look
      // valid, and the next save would overwrite the file without keeping it aside.
      if (!project) return std::nullopt;
      store.customProjects << *project;
    }
  } else if (!isAbsent(projects)) {
    return std::nullopt;
  }

  const QJsonValue slugs = object.value(kHiddenSlugs);
  if (slugs.isArray()) {
    for (const QJsonValue& v : slugs.toArray()) {
      if (!v.isString()) return std::nullopt;
      store.hiddenSlugs << v.toString();
    }
  } else if (!isAbsent(slugs)) {
    return std::nullopt;
  }
  return store;
}

namespace DailyReset {

AppStateStore runIfNeeded(const AppStateStore& state, const TodoRepository& repository,
                          const QList<Project>& projects, const QDateTime& now) {
  const QString today = TodoLineParser::formatDay(now);
  // Compared for equality only: an unset day differs from today's key, so a first run strips too,
  // and so does a run after the clock was set back a day.
  if (state.lastResetDay == today) return state;
  repository.stripAllFlames(projects);
  AppStateStore next = state;
  next.lastResetDay = today;
  return next;
}

}  // namespace DailyReset
