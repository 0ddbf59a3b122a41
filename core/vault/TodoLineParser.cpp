#include "core/vault/TodoLineParser.h"

#include "core/text/Dates.h"
#include "core/text/Text.h"

namespace TodoLineParser {

namespace {

const QString kFlame = QStringLiteral("🔥");
const QString kCreated = QStringLiteral("➕");
const QString kSnoozed = QStringLiteral("⏳");
const QString kCompleted = QStringLiteral("✅");

QString withoutCarriageReturn(const QString& line) {
  return line.endsWith(QLatin1Char('\r')) ? line.chopped(1) : line;
}

// Length of the whitespace run at the start of `s`, in UTF-16 units.
qsizetype leadingWhitespace(QStringView s) { return s.size() - Text::trimmedStart(s).size(); }

}  // namespace

QString formatDay(const QDateTime& moment) {
  return Dates::format(moment, QString::fromLatin1(datePattern), Dates::posix);
}

std::optional<QDateTime> parseDay(const QString& text) {
  const auto day = Dates::parseDay(text, QString::fromLatin1(datePattern), Dates::posix);
  if (!day) return std::nullopt;
  return Dates::startOfDay(*day);
}

bool isTodoLine(const QString& line) {
  const QString t = Text::trimmed(withoutCarriageReturn(line));
  for (const char* box : {"- [ ]", "- [x]", "- [X]"}) {
    // Size 5 is the bare box. "- [ ]x" fails because t[5] is "x"; parse alone would accept it, so
    // callers test with isTodoLine first.
    if (t.startsWith(QLatin1String(box)) && (t.size() == 5 || t[5] == QLatin1Char(' '))) {
      return true;
    }
  }
  return false;
}

QString extractToken(const QString& glyph, const QString& text, std::optional<QDateTime>& date) {
  const qsizetype at = text.indexOf(glyph);
  if (at < 0) return text;
  const qsizetype afterGlyph = at + glyph.size();
  // The reader skips the whitespace after the glyph; the same run goes with the token.
  const qsizetype dateStart = afterGlyph + leadingWhitespace(QStringView(text).mid(afterGlyph));
  // The date must be the first ten characters after the glyph; "2024-05-01 milk" yields
  // "2024-05-01", and whatever follows stays in the text.
  const QString candidate = Text::trimmed(QStringView(text).mid(dateStart));
  const QString tenChars = candidate.left(Text::graphemeOffset(candidate, 10));
  const auto parsed = parseDay(tenChars);
  if (!parsed) return text;
  date = parsed;
  const QStringView rest = QStringView(text).mid(dateStart);
  const qsizetype end = dateStart + Text::graphemeOffset(rest, 10);
  // Only the outer ends are trimmed: "Buy ➕ 2024-05-01 milk" joins "Buy " and " milk", keeping
  // both inner blanks.
  return Text::trimmed(QString(text.left(at)).append(QStringView(text).mid(end)));
}

std::optional<Todo> parse(const QString& line) {
  QString rest = Text::trimmed(withoutCarriageReturn(line));
  Todo todo;
  if (rest.startsWith(QLatin1String("- [ ]"))) {
    todo.done = false;
  } else if (rest.startsWith(QLatin1String("- [x]")) || rest.startsWith(QLatin1String("- [X]"))) {
    todo.done = true;
  } else {
    return std::nullopt;
  }
  rest = Text::trimmed(QStringView(rest).mid(5));
  // The flame must be a whole character: "🔥" with a variation selector is ordinary text.
  if (rest.startsWith(kFlame) && Text::graphemeOffset(rest, 1) == kFlame.size()) {
    todo.isBurning = true;
    rest = Text::trimmed(QStringView(rest).mid(kFlame.size()));
  }
  // Each call works on the text the previous one left, so the tokens may stand in any order in the
  // line. A token without a valid date stays part of the words.
  rest = extractToken(kCreated, rest, todo.createdAt);
  rest = extractToken(kSnoozed, rest, todo.snoozedUntil);
  rest = extractToken(kCompleted, rest, todo.completedAt);
  todo.text = Text::trimmed(rest);
  // Indentation and carriage return are kept here, since the line is later searched for by this
  // text.
  todo.rawLine = line;
  return todo;
}

QString serialize(const Todo& todo) {
  QStringList parts{todo.done ? QStringLiteral("- [x]") : QStringLiteral("- [ ]")};
  if (todo.isBurning) parts << kFlame;
  if (!todo.text.isEmpty()) parts << todo.text;
  if (todo.createdAt) parts << kCreated + QLatin1Char(' ') + formatDay(*todo.createdAt);
  if (todo.snoozedUntil) parts << kSnoozed + QLatin1Char(' ') + formatDay(*todo.snoozedUntil);
  if (todo.completedAt) parts << kCompleted + QLatin1Char(' ') + formatDay(*todo.completedAt);
  return parts.join(QLatin1Char(' '));
}

}  // namespace TodoLineParser
