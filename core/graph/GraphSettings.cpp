/*
 * Turns the settings of a graph view into compact JSON and back, and holds the shared global and
 * local defaults. Writing gives nothing when a number is not finite. Reading starts from a copy of
 * the global defaults and overwrites one field per key it finds; a failure at any key drops that
 * half-filled copy. Filter, groups and forces are encoded and decoded by their own types, whose
 * refusal fails the whole record.
 */
#include "core/graph/GraphSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

const GraphSettings& GraphSettings::defaultGlobal() {
  static const GraphSettings settings;
  return settings;
}

const GraphSettings& GraphSettings::defaultLocal() {
  // Built once, on the first call, from the member defaults, which are also defaultGlobal's
  // values; a changed member default therefore reaches both sets, except for the fields set here.
  static const GraphSettings settings = [] {
    GraphSettings s;
    s.labelZoom = 0.5;
    s.universe = false;
    s.forces.linkDistance = 80;
    return s;
  }();
  return settings;
}

std::optional<QByteArray> GraphSettings::toJson() const {
  // Checked before anything is encoded: Qt writes NaN and infinity as null, which fromJson would
  // take for a missing labelZoom and silently read as 1, while a null inside `forces` would fail
  // the whole record.
  for (double v : {labelZoom, nodeSize, lineWidth, forces.center, forces.repel, forces.link,
                   forces.linkDistance})
    if (!std::isfinite(v)) return std::nullopt;
  QJsonArray groupArray;
  for (const GraphGroup& g : groups) groupArray.append(g.toJson());
  const QJsonObject o{{QStringLiteral("filter"), filter.toJson()},
                      {QStringLiteral("groups"), groupArray},
                      {QStringLiteral("arrows"), arrows},
                      {QStringLiteral("labelZoom"), labelZoom},
                      {QStringLiteral("nodeSize"), nodeSize},
                      {QStringLiteral("lineWidth"), lineWidth},
                      {QStringLiteral("universe"), universe},
                      {QStringLiteral("forces"), forces.toJson()},
                      {QStringLiteral("depth"), depth},
                      {QStringLiteral("incoming"), incoming},
                      {QStringLiteral("outgoing"), outgoing},
                      {QStringLiteral("neighborLinks"), neighborLinks}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

namespace {

// A present, non-null value: true when it decoded, false when it was of the wrong type.
bool readBool(const QJsonValue& v, bool* out) {
  if (!v.isBool()) return false;
  *out = v.toBool();
  return true;
}

bool readDouble(const QJsonValue& v, double* out) {
  if (!v.isDouble()) return false;
  *out = v.toDouble();
  return true;
}

bool readInteger(const QJsonValue& v, qint64* out) {
  if (!v.isDouble()) return false;
  // JSON has one number type, so 2 and 2.0 both give 2 while 2.5 is refused. The range test has to
  // precede the cast, which is undefined outside it.
  const double d = v.toDouble();
  // Integral and inside the signed 64-bit range (2^63 itself is not).
  if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
      d >= 9223372036854775808.0)
    return false;
  *out = qint64(d);
  return true;
}

}  // namespace

std::optional<GraphSettings> GraphSettings::fromJson(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();

  // A local record lacking labelZoom thus reads as 1, not as defaultLocal's 0.5.
  GraphSettings s = defaultGlobal();
  // Leaves the value in `v`, which the next key overwrites, so a read must directly follow its own
  // present() call; the && below skips the read for absent or null keys.
  const auto present = [&o](const char* key, QJsonValue* out) {
    *out = o.value(QLatin1String(key));
    return !out->isUndefined() && !out->isNull();
  };
  QJsonValue v;
  if (present("filter", &v)) {
    const std::optional<GraphFilter> filter = GraphFilter::fromJson(v);
    if (!filter) return std::nullopt;
    s.filter = *filter;
  }
  if (present("groups", &v)) {
    if (!v.isArray()) return std::nullopt;
    s.groups.clear();
    for (const QJsonValue& element : v.toArray()) {
      const std::optional<GraphGroup> group = GraphGroup::fromJson(element);
      if (!group) return std::nullopt;
      s.groups.append(*group);
    }
  }
  if (present("arrows", &v) && !readBool(v, &s.arrows)) return std::nullopt;
  if (present("labelZoom", &v) && !readDouble(v, &s.labelZoom)) return std::nullopt;
  if (present("nodeSize", &v) && !readDouble(v, &s.nodeSize)) return std::nullopt;
  if (present("lineWidth", &v) && !readDouble(v, &s.lineWidth)) return std::nullopt;
  if (present("universe", &v) && !readBool(v, &s.universe)) return std::nullopt;
  if (present("forces", &v)) {
    const std::optional<GraphForces> forces = GraphForces::fromJson(v);
    if (!forces) return std::nullopt;
    s.forces = *forces;
  }
  if (present("depth", &v) && !readInteger(v, &s.depth)) return std::nullopt;
  if (present("incoming", &v) && !readBool(v, &s.incoming)) return std::nullopt;
  if (present("outgoing", &v) && !readBool(v, &s.outgoing)) return std::nullopt;
  if (present("neighborLinks", &v) && !readBool(v, &s.neighborLinks)) return std::nullopt;
  return s;
}
