/*
 * Finds and rewrites the status glyph at the start of a line, and stores the user's choice of
 * glyphs as JSON. Recognition rests on one fixed table of glyphs per role, options(): the try
 * order, the first-unit shortcut and the glyph-to-role hash are built from it on first use and
 * then kept. marker() does the reading, and the line queries, setting() and toggling() go through
 * it, so they agree on what counts as a marker.
 */
#include "core/notes/LineMarkers.h"

#include <QHash>
#include <QJsonDocument>
#include <algorithm>
#include <utility>

#include "core/text/Text.h"

// These strings are also the JSON keys of a stored MarkerSet. Changing one orphans the saved
// glyph, and fromJson() would take the standard one instead.
QString toRaw(MarkerRole role) {
  switch (role) {
    case MarkerRole::bullet:
      return QStringLiteral("bullet");
    case MarkerRole::question:
      return QStringLiteral("question");
    case MarkerRole::important:
      return QStringLiteral("important");
    case MarkerRole::done:
      return QStringLiteral("done");
    case MarkerRole::resolved:
      return QStringLiteral("resolved");
  }
  return {};
}

std::optional<MarkerRole> markerRoleFromRaw(const QString& raw) {
  for (MarkerRole role : allMarkerRoles()) {
    if (toRaw(role) == raw) return role;
  }
  return std::nullopt;
}

const QList<MarkerRole>& allMarkerRoles() {
  static const QList<MarkerRole> roles{MarkerRole::bullet, MarkerRole::question,
                                       MarkerRole::important, MarkerRole::done,
                                       MarkerRole::resolved};
  return roles;
}

bool isCompleted(MarkerRole role) {
  return role == MarkerRole::done || role == MarkerRole::resolved;
}

// --- MarkerSet ---------------------------------------------------------------

MarkerSet MarkerSet::standard() {
  return MarkerSet{QStringLiteral("→"), QStringLiteral("?"), QStringLiteral("!!"),
                   QStringLiteral("✓"), QStringLiteral("⊙")};
}

const QString& MarkerSet::operator[](MarkerRole role) const {
  switch (role) {
    case MarkerRole::bullet:
      return bullet;
    case MarkerRole::question:
      return question;
    case MarkerRole::important:
      return important;
    case MarkerRole::done:
      return done;
    case MarkerRole::resolved:
      return resolved;
  }
  return bullet;
}

QString& MarkerSet::operator[](MarkerRole role) {
  // as_const picks the const overload; without it this operator would call itself forever. Casting
  // const away is allowed because the object is not const here.
  return const_cast<QString&>(std::as_const(*this)[role]);
}

QStringList MarkerSet::cycle() const { return {bullet, question, important, done, resolved}; }

QJsonObject MarkerSet::toJson() const {
  QJsonObject object;
  for (MarkerRole role : allMarkerRoles()) object.insert(toRaw(role), (*this)[role]);
  return object;
}

QByteArray MarkerSet::toJsonData() const {
  return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<MarkerSet> MarkerSet::fromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  // Members skipped below keep the glyph they get here.
  MarkerSet set = standard();
  for (MarkerRole role : allMarkerRoles()) {
    const QJsonValue member = object.value(toRaw(role));
    if (member.isUndefined() || member.isNull()) continue;
    if (!member.isString()) return std::nullopt;
    set[role] = member.toString();
  }
  return set;
}

std::optional<MarkerSet> MarkerSet::fromJsonData(const QByteArray& data) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  return fromJson(document.object());
}

// --- LineMarkers -------------------------------------------------------------

namespace LineMarkers {
namespace {

const QHash<QString, MarkerRole>& roles() {
  static const QHash<QString, MarkerRole> table = [] {
    QHash<QString, MarkerRole> result;
    for (const RoleGlyphs& row : options()) {
      // insert() replaces an existing key, so a glyph listed under two roles would end up with the
      // later one. Glyphs must stay unique across the table.
      for (const QString& glyph : row.glyphs) result.insert(glyph, row.role);
    }
    return result;
  }();
  return table;
}

}  // namespace

const QList<RoleGlyphs>& options() {
  static const QList<RoleGlyphs> table{
      {MarkerRole::bullet, {"→", "•", "›", "»"}},     {MarkerRole::question, {"?", "¿", "⁇"}},
      {MarkerRole::important, {"!!", "!", "★", "▲"}}, {MarkerRole::done, {"✓", "✔", "☑"}},
      {MarkerRole::resolved, {"⊙", "◆", "~", "✱"}},
  };
  return table;
}

// Uses the enum value as the row number, so the table must keep its rows in the order of
// MarkerRole: done is 3 and finds the fourth row.
const QStringList& options(MarkerRole role) {
  return options().at(static_cast<qsizetype>(role)).glyphs;
}

const QStringList& allGlyphs() {
  static const QStringList glyphs = [] {
    QStringList result;
    for (const RoleGlyphs& row : options()) result += row.glyphs;
    // The stable sort moves "!!" to the front, and glyphs of equal length keep their table order.
    std::stable_sort(result.begin(), result.end(), [](const QString& a, const QString& b) {
      return Text::graphemeCount(a) > Text::graphemeCount(b);
    });
    return result;
  }();
  return glyphs;
}

namespace {
// The first code unit of every glyph: most lines start with none of them, and are done with
// after one look instead of a comparison with each glyph.
const QString& glyphStarts() {
  static const QString starts = [] {
    QString result;
    for (const QString& glyph : allGlyphs()) {
      if (glyph.isEmpty()) return QString();  // would match anything: no shortcut
      if (!result.contains(glyph.front())) result += glyph.front();
    }
    return result;
  }();
  return starts;
}
}  // namespace

std::optional<Marker> marker(const QString& line) {
  const qsizetype indent = Text::leadingBlankCount(line);
  // A blank line has no marker. Past this test rest holds at least one unit, which front() needs.
  if (indent == line.size()) return std::nullopt;
  const QStringView rest = QStringView(line).mid(indent);
  const QString& starts = glyphStarts();
  if (!starts.isEmpty() && !starts.contains(rest.front())) return std::nullopt;
  for (const QString& glyph : allGlyphs()) {
    if (!rest.startsWith(glyph)) continue;
    // The glyph must stand alone. In "!!x" neither "!!" nor "!" is followed by a space or the end,
    // so the line has no marker, and neither has a fence of "~~~".
    if (rest.size() == glyph.size() || rest.at(glyph.size()) == u' ') {
      return Marker{glyph, static_cast<int>(indent)};
    }
  }
  return std::nullopt;
}

std::optional<MarkerRole> role(const QString& glyph) {
  const auto it = roles().constFind(glyph);
  if (it == roles().constEnd()) return std::nullopt;
  return *it;
}

namespace {
std::optional<MarkerRole> lineRole(const QString& line) {
  const auto found = marker(line);
  return found ? role(found->glyph) : std::nullopt;
}
}  // namespace

// An unmarked line gives an empty optional, which equals no role.
bool has(MarkerRole wanted, const QString& line) { return lineRole(line) == wanted; }

bool isDone(const QString& line) { return lineRole(line) == MarkerRole::done; }

std::optional<MarkerRole> completedRole(const QString& line) {
  const auto found = lineRole(line);
  if (found && isCompleted(*found)) return found;
  return std::nullopt;
}

QString setting(const std::optional<QString>& glyph, const QString& line) {
  const qsizetype indentSize = Text::leadingBlankCount(line);
  const QString indent = line.left(indentSize);
  QString rest = line.mid(indentSize);
  if (const auto found = marker(line)) {
    rest.remove(0, found->glyph.size());
    // Just one space belongs to the marker; further ones count as text and survive.
    if (rest.startsWith(u' ')) rest.remove(0, 1);
  }
  if (glyph) {
    if (rest.isEmpty()) return line;
    return indent + *glyph + u' ' + rest;
  }
  return indent + rest;
}

// The test is by role, not by glyph: "✔ a" counts as done even when the set uses "✓", so toggling
// done gives "a".
QString toggling(MarkerRole wanted, const QString& line, const MarkerSet& set) {
  if (has(wanted, line)) return setting(std::nullopt, line);
  return setting(set[wanted], line);
}

QString togglingDone(const QString& line, const MarkerSet& set) {
  return toggling(MarkerRole::done, line, set);
}

QString next(const QString& glyph, const MarkerSet& set) {
  const auto current = role(glyph);
  if (!current) return set.bullet;
  const QList<MarkerRole>& order = allMarkerRoles();
  const qsizetype index = order.indexOf(*current);
  // The remainder wraps from the last role to the first: resolved has index 4, and (4 + 1) % 5 is
  // 0, the bullet.
  return set[order.at((index + 1) % order.size())];
}

}  // namespace LineMarkers
