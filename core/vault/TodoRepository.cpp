#include "core/vault/TodoRepository.h"

#include <QFileInfo>

#include "core/text/Files.h"
#include "core/text/Text.h"
#include "core/vault/TodoLineParser.h"

namespace {

const QChar kCR = QLatin1Char('\r');

// A line of a CRLF file keeps its carriage return when it is rewritten.
QString keepingLineEnd(const QString& newLine, const QString& oldLine) {
  return oldLine.endsWith(kCR) ? newLine + kCR : newLine;
}

// The line ending of a file: that of its first line.
QString lineEndingOf(const QString& text) {
  const qsizetype lf = text.indexOf(QLatin1Char('\n'));
  // A line feed at index 0 has no character before it, and a text without any gives -1; both count
  // as "\n".
  return lf > 0 && text[lf - 1] == kCR ? QStringLiteral("\r\n") : QStringLiteral("\n");
}

// The lines of a todo's file and the index of the first line equal to its raw line.
struct Located {
  QStringList lines;
  qsizetype at = -1;
};

// The line goes with the line feed that ends it; a last line without one leaves "".
void removeLine(QStringList& lines, qsizetype at) {
  // Removing "b" from "a\nb" clears the entry instead, so the joined text is "a\n" and the break
  // after "a" survives.
  if (at + 1 < lines.size()) {
    lines.removeAt(at);
  } else {
    lines[at].clear();
  }
}

std::optional<TodoRepositoryError> write(const QString& text, const QString& path) {
  const Files::WriteResult written = Files::writeText(path, text, /*createParents=*/true);
  if (written) return std::nullopt;
  return TodoRepositoryError{TodoRepositoryError::Kind::writeFailed, path, written.error};
}

TodoRepositoryError readError(const QString& path) {
  return {TodoRepositoryError::Kind::readFailed, path, {}};
}

std::variant<Located, TodoRepositoryError> locate(const Todo& todo) {
  const auto text = Files::readText(todo.sourceFile);
  if (!text) return readError(todo.sourceFile);
  Located found{Text::splitLines(*text)};
  for (qsizetype i = 0; i < found.lines.size(); ++i) {
    // The first match wins: of two identical lines the upper one is changed. The carriage return
    // takes part in the comparison, which is why rawLine has to include it.
    if (Text::equalCanonical(found.lines[i], todo.rawLine)) {
      found.at = i;
      return found;
    }
  }
  return TodoRepositoryError{TodoRepositoryError::Kind::lineNotFound, todo.sourceFile, {}};
}

}  // namespace

QString TodoRepositoryError::message() const {
  const QString name = QFileInfo(path).fileName();
  switch (kind) {
    case Kind::sectionNotFound:
      // The two-argument form of arg fills both places in one pass, so a "%2" inside the header
      // would stay as it is.
      return QStringLiteral("Abschnitt „%1“ fehlt in %2").arg(detail, name);
    case Kind::lineNotFound:
      return QStringLiteral("Die Aufgabe steht nicht mehr in %1").arg(name);
    case Kind::readFailed:
      return name + QStringLiteral(" konnte nicht gelesen werden");
    case Kind::writeFailed:
      return name + QStringLiteral(" konnte nicht gespeichert werden: ") + detail;
    case Kind::outsideVault:
      return name + QStringLiteral(" liegt außerhalb des Vaults");
  }
  return {};
}

QList<Todo> TodoRepository::load(const Project& project) const {
  // A project map is outside input: its folders must not lead out of the vault.
  if (!config.containsProject(project)) return {};
  const QString path = config.todosFile(project);
  const auto text = Files::readText(path);
  if (!text) return {};
  QStringList lines = Text::splitLines(*text);
  bool stamped = false;
  QList<Todo> todos;
  for (QString& line : lines) {
    if (!TodoLineParser::isTodoLine(line)) continue;
    auto todo = TodoLineParser::parse(line);
    if (!todo) continue;
    if (!todo->createdAt && !todo->done) {
      todo->createdAt = now();
      line = keepingLineEnd(TodoLineParser::serialize(*todo), line);
      stamped = true;
    }
    todo->projectSlug = project.slug;
    todo->projectName = project.name;
    todo->sourceFile = path;
    // Taken after the stamping, so that it equals the rewritten line and locate can find it later.
    todo->rawLine = line;
    todos << *todo;
  }
  // The stamps are a convenience: a failed write-back still returns the todos.
  if (stamped) Files::writeText(path, Text::joinLines(lines), /*createParents=*/false);
  return todos;
}

QList<Todo> TodoRepository::loadAll(const QList<Project>& projects) const {
  QList<Todo> todos;
  for (const Project& project : projects) todos << load(project);
  return todos;
}

std::optional<TodoRepositoryError> TodoRepository::add(const QString& text, const Project& project,
                                                       bool burning) const {
  const QString path = config.todosFile(project);
  if (!config.containsProject(project)) {
    return TodoRepositoryError{TodoRepositoryError::Kind::outsideVault, path, {}};
  }
  QString content;
  if (Files::exists(path)) {
    // A file that exists but cannot be read is never replaced by the template.
    const auto existing = Files::readText(path);
    if (!existing) return readError(path);
    content = *existing;
  } else {
    // The template is only held in memory here; the file comes into being with the write at the
    // end, new line included.
    content = fileTemplate(project);
  }
  Todo todo;
  todo.text = Text::trimmedWithLineBreaks(text);
  todo.isBurning = burning;
  // With the date already set, the next load has no reason to stamp and rewrite this line.
  todo.createdAt = now();
  content = insert(TodoLineParser::serialize(todo), openHeader, content, lineEndingOf(content));
  return write(content, path);
}

TodoRepository::Result TodoRepository::update(const Todo& todo,
                                              const std::function<void(Todo&)>& mutate) const {
  Todo copy = todo;
  mutate(copy);
  const QString newLine = TodoLineParser::serialize(copy);
  auto located = locate(todo);
  if (auto* error = std::get_if<TodoRepositoryError>(&located)) return *error;
  auto& [lines, at] = std::get<Located>(located);
  lines[at] = keepingLineEnd(newLine, lines[at]);
  if (auto error = write(Text::joinLines(lines), todo.sourceFile)) return *error;
  copy.rawLine = lines[at];
  return copy;
}

TodoRepository::Result TodoRepository::toggleDone(const Todo& todo) const {
  Todo copy = todo;
  copy.done = !todo.done;
  QString header;
  // Completing drops the flame and the snooze date for good. Reopening clears only the completion
  // date and does not bring them back.
  if (todo.done) {
    copy.completedAt.reset();
    header = openHeader;
  } else {
    copy.completedAt = now();
    copy.isBurning = false;
    copy.snoozedUntil.reset();
    header = doneHeader;
  }
  const QString newLine = TodoLineParser::serialize(copy);
  auto located = locate(todo);
  if (auto* error = std::get_if<TodoRepositoryError>(&located)) return *error;
  auto& [lines, at] = std::get<Located>(located);
  // The file's own ending, as add uses it: a last line without a break says nothing.
  const QString eol = lineEndingOf(Text::joinLines(lines));
  // The ending had to be read before this step: taking the first line out of "a\r\nb" leaves "b",
  // which would pass for a "\n" file.
  removeLine(lines, at);
  const QString content = insert(newLine, header, Text::joinLines(lines), eol);
  if (auto error = write(content, todo.sourceFile)) return *error;
  // insert wrote the line followed by eol. Lines are split at the line feed alone, so in a CRLF
  // file the stored line ends in a carriage return.
  copy.rawLine = eol.size() == 2 ? newLine + kCR : newLine;
  return copy;
}

std::optional<TodoRepositoryError> TodoRepository::remove(const Todo& todo) const {
  auto located = locate(todo);
  if (auto* error = std::get_if<TodoRepositoryError>(&located)) return *error;
  auto& [lines, at] = std::get<Located>(located);
  removeLine(lines, at);
  return write(Text::joinLines(lines), todo.sourceFile);
}

void TodoRepository::stripAllFlames(const QList<Project>& projects) const {
  for (const Project& project : projects) {
    if (!config.containsProject(project)) continue;
    const QString path = config.todosFile(project);
    const auto text = Files::readText(path);
    if (!text) continue;
    QStringList lines = Text::splitLines(*text);
    bool changed = false;
    for (QString& line : lines) {
      if (!TodoLineParser::isTodoLine(line)) continue;
      auto todo = TodoLineParser::parse(line);
      if (!todo || !todo->isBurning) continue;
      todo->isBurning = false;
      line = keepingLineEnd(TodoLineParser::serialize(*todo), line);
      changed = true;
    }
    if (changed) write(Text::joinLines(lines), path);  // a failed write waits for tomorrow
  }
}

QString TodoRepository::fileTemplate(const Project& project) {
  const QString& s = project.slug;
  const QString& n = project.name;
  return QStringLiteral("---\n") + QStringLiteral("tags: [project/") + s +
         QStringLiteral(", type/todo]\n") + QStringLiteral("---\n") + QStringLiteral("# ") + n +
         QStringLiteral(" — Todos\n") + QStringLiteral("\n") + QStringLiteral("> [[") + n +
         QStringLiteral("]] · App: Vellastro · `- [ ]` offen · ➕ erstellt · ✅ erledigt\n") +
         QStringLiteral("\n") + openHeader + QStringLiteral("\n") + QStringLiteral("\n") +
         doneHeader + QStringLiteral("\n");
}

QString TodoRepository::insert(const QString& line, const QString& header, const QString& text,
                               const QString& eol) {
  // The header line is found anywhere, also at the end of a longer line; a CRLF header
  // line counts as well.
  for (qsizetype at = text.indexOf(header); at >= 0; at = text.indexOf(header, at + 1)) {
    const qsizetype after = at + header.size();
    qsizetype lf = -1;
    if (after < text.size() && text[after] == QLatin1Char('\n')) {
      lf = after;
    } else if (after + 1 < text.size() && text[after] == kCR &&
               text[after + 1] == QLatin1Char('\n')) {
      lf = after + 1;
    }
    if (lf >= 0) {
      // lf + 1 is the start of the line below the header: in "## Offen\n- [ ] a" lf is 8, and the
      // new line goes in at 9, ahead of "- [ ] a".
      QString out = text;
      out.insert(lf + 1, line + eol);
      return out;
    }
  }
  // The header closes the text without a break, so the loop passed it over; the break is added
  // before the line.
  if (text.endsWith(header)) return text + eol + line + eol;
  // Both "a" and "a\n" end up with one blank line between "a" and the new header.
  const QString gap = text.endsWith(QLatin1Char('\n')) ? eol : eol + eol;
  return text + gap + header + eol + line + eol;
}
