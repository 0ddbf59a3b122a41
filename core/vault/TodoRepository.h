#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <variant>

#include "core/text/Clock.h"
#include "core/vault/Project.h"
#include "core/vault/Todo.h"
#include "core/vault/VaultConfig.h"

struct TodoRepositoryError {
  enum class Kind {
    sectionNotFound,  // never raised: a missing section is created
    lineNotFound,     // the todo's line is no longer in its file
    readFailed,       // the file could not be read (or is not UTF-8)
    writeFailed,      // the folder could not be created or the file not written
    outsideVault,     // the project's files would lie outside the vault
  };
  Kind kind = Kind::lineNotFound;
  QString path;
  // The section header for sectionNotFound, the system message for writeFailed.
  QString detail;

  // One German line for the status message.
  QString message() const;
  bool operator==(const TodoRepositoryError&) const = default;
};

// Reads and writes the project todo files. Keeps no copy of any file: every operation reads
// the file, changes its text and writes it back atomically.
struct TodoRepository {
  using Result = std::variant<Todo, TodoRepositoryError>;

  inline static const QString openHeader = QStringLiteral("## Offen");
  inline static const QString doneHeader = QStringLiteral("## Erledigt");

  VaultConfig config;
  Clock now = systemClock();

  // The project's todos in file order. Open todos without a created date are stamped with
  // today's and their lines rewritten. Never fails: an unreadable file has no todos, and
  // neither has a project whose files would lie outside the vault.
  QList<Todo> load(const Project& project) const;
  QList<Todo> loadAll(const QList<Project>& projects) const;

  // A new open todo at the top of "## Offen"; a missing file starts from the template.
  std::optional<TodoRepositoryError> add(const QString& text, const Project& project,
                                         bool burning) const;
  // Applies `mutate` to a copy and rewrites the todo's line in place.
  Result update(const Todo& todo, const std::function<void(Todo&)>& mutate) const;
  // Ticks or reopens the todo and moves its line to the top of the other section.
  Result toggleDone(const Todo& todo) const;
  std::optional<TodoRepositoryError> remove(const Todo& todo) const;

  // Takes the burning flag off every todo of the projects; files without a burning todo
  // are not written, unreadable ones and those outside the vault are passed over.
  void stripAllFlames(const QList<Project>& projects) const;

  // Text of a new todo file.
  static QString fileTemplate(const Project& project);
  // `line` becomes the first line under `header`; a missing section is created at the end.
  // `eol` is the line ending the new lines get ("\n" or "\r\n").
  static QString insert(const QString& line, const QString& header, const QString& text,
                        const QString& eol = QStringLiteral("\n"));
};
