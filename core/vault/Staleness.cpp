#include "core/vault/Staleness.h"

#include <algorithm>

namespace Staleness {

namespace {

constexpr qint64 kMsecsPerDay = 86400 * 1000LL;

}  // namespace

bool isStale(const Todo& todo, const QDateTime& now, int thresholdDays) {
  if (todo.done || todo.isBurning) return false;
  if (todo.snoozedUntil && *todo.snoozedUntil > now) return false;
  if (!todo.createdAt) return false;
  return todo.createdAt->msecsTo(now) >= qint64(thresholdDays) * kMsecsPerDay;
}

QList<Todo> staleTodos(const QList<Todo>& todos, const QDateTime& now, int thresholdDays) {
  QList<Todo> stale;
  for (const Todo& todo : todos) {
    if (isStale(todo, now, thresholdDays)) stale << todo;
  }
  std::stable_sort(stale.begin(), stale.end(), [](const Todo& a, const Todo& b) {
    return *a.createdAt < *b.createdAt;  // the filter lets no todo without a date through
  });
  return stale;
}

double weight(const Todo& todo, qint64 skipCount, const QDateTime& now) {
  const double ageSecs = todo.createdAt ? todo.createdAt->msecsTo(now) / 1000.0 : 0.0;
  const double weeks = ageSecs / 86400.0 / 7.0;
  // Age counts for at most three weeks, skips without limit: 14 days and 2 skips give 2 + 1 + 1 =
  // 4.
  const double w = std::min(weeks, 3.0) + 1.0 + 0.5 * double(skipCount);
  // A created date in the future makes the age negative; the floor keeps the weight positive.
  return std::max(w, 0.1);
}

std::optional<Todo> pickNext(const QList<Todo>& todos, const SkipCounts& skipCounts,
                             const QDateTime& now, const RandomSource& random) {
  if (todos.isEmpty()) return std::nullopt;
  QList<double> weights;
  weights.reserve(todos.size());
  double sum = 0;
  for (const Todo& todo : todos) {
    weights << weight(todo, skipCounts.value(todo.surfaceKey(), 0), now);
    sum += weights.last();
  }
  if (!(sum > 0)) return todos.first();
  const double r = random(0.0, sum);
  double running = 0;
  for (qsizetype i = 0; i < todos.size(); ++i) {
    running += weights[i];
    // With weights 1 and 3, a draw of 2.5 passes the first (1) and picks the second (4).
    if (running > r) return todos[i];
  }
  return todos.last();
}

bool isConfrontMode(qint64 skipCount) { return skipCount > confrontSkipCount; }

}  // namespace Staleness
