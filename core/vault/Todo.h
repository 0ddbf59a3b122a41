#pragma once

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QString>
#include <optional>

// One line of a project's todo file, read into a record.
struct Todo {
  QString text;
  bool done = false;
  bool isBurning = false;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> completedAt;
  std::optional<QDateTime> snoozedUntil;
  QString projectSlug;
  QString projectName;
  // Path of the todo file the line came from; "/dev/null" when read outside a repository.
  QString sourceFile = QStringLiteral("/dev/null");
  // The line exactly as it stood in the file; the repository finds the line again by it.
  QString rawLine;

  // Identity in lists: source path, "|", raw line.
  QString id() const { return sourceFile + QLatin1Char('|') + rawLine; }
  // Names a todo independently of its dates and position: project slug, "|", text.
  QString surfaceKey() const { return projectSlug + QLatin1Char('|') + text; }

  bool operator==(const Todo&) const = default;
};

size_t qHash(const Todo& todo, size_t seed = 0) noexcept;

// How often each todo was passed over, keyed by Todo::surfaceKey().
using SkipCounts = QMap<QString, qint64>;
