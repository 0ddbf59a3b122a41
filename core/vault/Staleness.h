#pragma once

#include <QDateTime>
#include <QList>
#include <functional>
#include <optional>

#include "core/vault/Todo.h"

// Rules for todos left open too long: which are stale, their order, a pick weighted
// towards old and often skipped todos, and when a todo is to be confronted.
namespace Staleness {

inline constexpr int defaultThresholdDays = 7;
// A todo skipped more often than this is in confront mode.
inline constexpr qint64 confrontSkipCount = 10;

// Returns a number in [lower, upper).
using RandomSource = std::function<double(double lower, double upper)>;

bool isStale(const Todo& todo, const QDateTime& now, int thresholdDays);
// The stale todos, oldest first; equal created dates keep their input order.
QList<Todo> staleTodos(const QList<Todo>& todos, const QDateTime& now, int thresholdDays);
double weight(const Todo& todo, qint64 skipCount, const QDateTime& now);
std::optional<Todo> pickNext(const QList<Todo>& todos, const SkipCounts& skipCounts,
                             const QDateTime& now, const RandomSource& random);
bool isConfrontMode(qint64 skipCount);

}  // namespace Staleness
