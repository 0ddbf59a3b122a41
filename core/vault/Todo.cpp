#include "core/vault/Todo.h"

#include <limits>

namespace {

// An absent date hashes apart from every real moment.
qint64 momentKey(const std::optional<QDateTime>& moment) {
  return moment ? moment->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

}  // namespace

size_t qHash(const Todo& todo, size_t seed) noexcept {
  return qHashMulti(seed, todo.text, todo.done, todo.isBurning, momentKey(todo.createdAt),
                    momentKey(todo.completedAt), momentKey(todo.snoozedUntil), todo.projectSlug,
                    todo.projectName, todo.sourceFile, todo.rawLine);
}
