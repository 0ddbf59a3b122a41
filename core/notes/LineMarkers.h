#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The status of a marked line. Raw values are the case names.
enum class MarkerRole { bullet, question, important, done, resolved };

QString toRaw(MarkerRole role);
// Exactly the five case names (case-sensitive); anything else gives nothing.
std::optional<MarkerRole> markerRoleFromRaw(const QString& raw);
// The five roles in their fixed order.
const QList<MarkerRole>& allMarkerRoles();
// Done and resolved are the completed roles; the other three are open.
bool isCompleted(MarkerRole role);

// The user's glyph for each role. Any text may be stored, but only glyphs of
// LineMarkers::options() are ever read back from lines.
struct MarkerSet {
  QString bullet;
  QString question;
  QString important;
  QString done;
  QString resolved;

  static MarkerSet standard();

  const QString& operator[](MarkerRole role) const;
  QString& operator[](MarkerRole role);
  // The five glyphs in role order.
  QStringList cycle() const;

  // Always writes all five members.
  QJsonObject toJson() const;
  QByteArray toJsonData() const;
  // Tolerant per member: absent or null takes the standard glyph, a string is
  // taken as it is (empty included). Fails for a non-object or a member that
  // holds anything but a string or null.
  static std::optional<MarkerSet> fromJson(const QJsonValue& value);
  static std::optional<MarkerSet> fromJsonData(const QByteArray& data);

  bool operator==(const MarkerSet&) const = default;
};

// Reads and rewrites the marker at the start of one line (a line never holds a
// line feed): a known glyph after the line's tabs and spaces, followed by a
// space or the end of the line.
namespace LineMarkers {

struct Marker {
  QString glyph;
  int offset = 0;  // UTF-16 units before the glyph (the indentation)
  bool operator==(const Marker&) const = default;
};

struct RoleGlyphs {
  MarkerRole role;
  QStringList glyphs;
  bool operator==(const RoleGlyphs&) const = default;
};

// The recognised glyphs of each role, rows in role order; the first glyph of a
// row is the standard one.
const QList<RoleGlyphs>& options();
// The recognised glyphs of one role.
const QStringList& options(MarkerRole role);
// Every glyph in the order they are tried: longest first, table order otherwise.
const QStringList& allGlyphs();

std::optional<Marker> marker(const QString& line);
std::optional<MarkerRole> role(const QString& glyph);
bool has(MarkerRole role, const QString& line);
bool isDone(const QString& line);
// Done or resolved; nothing for an open marker or no marker.
std::optional<MarkerRole> completedRole(const QString& line);

// Replaces the line's marker by the glyph (or removes it together with one
// following space). A line without text after its marker is never given one.
QString setting(const std::optional<QString>& glyph, const QString& line);
QString toggling(MarkerRole role, const QString& line, const MarkerSet& set);
QString togglingDone(const QString& line, const MarkerSet& set);
// The set's glyph for the role after the glyph's role; bullet for a foreign glyph.
QString next(const QString& glyph, const MarkerSet& set);

}  // namespace LineMarkers
