/*
 * Holds typed settings in memory and mirrors them in a JSON file. load() fills m_values with the
 * decoded values and m_encoded with the same entries in file form, and records the file's
 * condition in m_fileState. A new value passes through normalise(), updates both maps, and the
 * whole of m_encoded is saved before `changed` is emitted. Reads look in m_volatile first, which
 * no save touches. A damaged file has to be kept aside before anything replaces it; m_unkept
 * carries that duty from load() to the next save().
 */
#include "platform/UserDefaults.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>

#include "core/text/Files.h"

Q_LOGGING_CATEGORY(lcDefaults, "tamblix.defaults")

namespace {

// Each value is stored as {"t": type, "v": value} so that reads stay strictly typed:
// JSON alone cannot tell an integer from a double or text from data.
QJsonValue encode(const QVariant& v) {
  QJsonObject o;
  switch (v.typeId()) {
    case QMetaType::Bool:
      o["t"] = "bool";
      o["v"] = v.toBool();
      break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      o["t"] = "int";
      // Written as text so that all 64 bits survive a reader that holds JSON numbers as doubles:
      // 9007199254740993 (2^53 + 1) would come back as 9007199254740992.
      o["v"] = QString::number(v.toLongLong());
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      o["t"] = "double";
      // JSON has no form for NaN or infinity; they are kept as text so the file stays valid.
      if (std::isfinite(v.toDouble()))
        o["v"] = v.toDouble();
      else
        o["v"] = QString::number(v.toDouble());
      break;
    case QMetaType::QByteArray:
      o["t"] = "data";
      o["v"] = QString::fromLatin1(v.toByteArray().toBase64());
      break;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
      QJsonArray a;
      for (const QVariant& item : v.toList()) a.append(encode(item));
      o["t"] = "array";
      o["v"] = a;
      break;
    }
    case QMetaType::QVariantMap: {
      QJsonObject m;
      const QVariantMap map = v.toMap();
      for (auto it = map.begin(); it != map.end(); ++it) m[it.key()] = encode(it.value());
      o["t"] = "object";
      o["v"] = m;
      break;
    }
    // A type without a case above is stored as the text QVariant makes of it and reads back as a
    // QString. One that must survive needs a case here and a branch in decode().
    default:
      o["t"] = "string";
      o["v"] = v.toString();
      break;
  }
  return o;
}

// The reverse of encode(). The tag and the JSON kind of "v" must agree, so {"t": "int", "v": 5} is
// refused: integers are expected as text.
std::optional<QVariant> decode(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  const QString t = o.value("t").toString();
  const QJsonValue v = o.value("v");
  if (t == "bool" && v.isBool()) return QVariant(v.toBool());
  if (t == "int" && v.isString()) {
    bool ok = false;
    const qlonglong n = v.toString().toLongLong(&ok);
    if (ok) return QVariant(n);
    return std::nullopt;
  }
  if (t == "double" && v.isDouble()) return QVariant(v.toDouble());
  if (t == "double" && v.isString()) {
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    if (ok && !std::isfinite(d)) return QVariant(d);
    return std::nullopt;
  }
  if (t == "string" && v.isString()) return QVariant(v.toString());
  if (t == "data" && v.isString()) return QVariant(QByteArray::fromBase64(v.toString().toLatin1()));
  if (t == "array" && v.isArray()) {
    QVariantList list;
    for (const QJsonValue& item : v.toArray()) {
      auto d = decode(item);
      // One bad element fails the whole list, since leaving it out would shift the later
      // positions. At the top level load() then drops that key alone.
      if (!d) return std::nullopt;
      list.append(*d);
    }
    return QVariant(list);
  }
  if (t == "object" && v.isObject()) {
    QVariantMap map;
    const QJsonObject m = v.toObject();
    for (auto it = m.begin(); it != m.end(); ++it) {
      auto d = decode(it.value());
      if (!d) return std::nullopt;
      map.insert(it.key(), *d);
    }
    return QVariant(map);
  }
  return std::nullopt;
}

// Stored values are normalised to the seven kinds so that equality and reads are exact.
QVariant normalise(const QVariant& v) {
  // The way through the file form and back gives a value the type it would have after a reload: an
  // int 5 becomes a qlonglong 5, a QStringList a QVariantList.
  const QJsonValue j = encode(v);
  return decode(j).value_or(QVariant());
}

// Keeps a copy of a damaged settings file under `base`, or "-2", "-3", … when that name is
// taken. Each copy is created exclusively, so it never replaces one kept earlier; with
// `move` the file itself goes aside (a rename never replaces either). Empty when nothing
// could be kept.
QString keepAside(const QString& path, const QString& base, const QByteArray& bytes, bool move) {
  for (int n = 1; n <= 100; ++n) {
    const QString target = n == 1 ? base : base + u'-' + QString::number(n);
    if (Files::exists(target) || QFileInfo(target).isSymLink()) continue;
    if (move && QFile::rename(path, target)) return target;
    if (Files::createNew(target, bytes, /*createParents=*/false)) return target;
    if (!Files::exists(target) && !QFileInfo(target).isSymLink()) return {};  // not a name clash
  }
  return {};
}

}  // namespace

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent), m_path(filePath) {
  load();
}

QString UserDefaults::standardFilePath() {
  const QByteArray env = qgetenv("TAMBLIX_DEFAULTS");
  if (!env.isEmpty()) return QString::fromLocal8Bit(env);
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Tamblix/defaults.json");
}

UserDefaults& UserDefaults::standard() {
  // Created on first use and never deleted, so it can still be used while static objects are
  // destroyed at exit.
  static UserDefaults* instance = new UserDefaults(standardFilePath());
  return *instance;
}

void UserDefaults::load() {
  m_values.clear();
  m_encoded = QJsonObject();
  m_keptCopy.clear();
  m_fileError.clear();
  m_fileState = FileState::fine;
  const QByteArray name = QFile::encodeName(m_path);
  const auto bytes = Files::read(m_path);
  if (!bytes) {
    // QFileInfo::exists() is false for a symbolic link whose target is gone. The second test keeps
    // such a link from passing as a first start.
    if (!QFileInfo::exists(m_path) && !QFileInfo(m_path).isSymLink()) {
      m_fileState = FileState::missing;  // the first start: empty
      return;
    }
    // There, but not to be read: working on with the defaults is fine, replacing the
    // file with them is not.
    m_fileState = FileState::unreadable;
    // Files::read tells only that it failed, so a second open supplies the reason. A directory
    // opens without error for reading, which is why success is reported as EISDIR.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    const int error = fd < 0 ? errno : EISDIR;
    if (fd >= 0) ::close(fd);
    m_fileError = Files::errorText(error) + QStringLiteral(" (") + m_path + u')';
    m_lastFailureReport = now();  // the start's own line is the first report
    qCWarning(lcDefaults) << "settings file unreadable:" << m_path << m_fileError;
    return;
  }
  // This does not end the load: the values are still read, and save() will still try to write.
  if (::access(name.constData(), W_OK) != 0) {
    m_fileState = FileState::unwritable;
    m_fileError = Files::errorText(errno) + QStringLiteral(" (") + m_path + u')';
    m_lastFailureReport = now();
  }
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
  const QString base = m_path + QStringLiteral(".damaged-") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    // Keep the damaged file aside so nothing the user had is silently overwritten.
    keepUnreadable(base, *bytes, /*move=*/true);
    return;
  }
  // One unreadable value costs only that key; a copy of the file is kept for it.
  bool skipped = false;
  const QJsonObject root = doc.object();
  for (auto it = root.begin(); it != root.end(); ++it) {
    if (auto d = decode(it.value())) {
      m_values.insert(it.key(), *d);
      m_encoded.insert(it.key(), encode(*d));
    } else
      skipped = true;
  }
  // Copied rather than moved, because the file still holds the good values and must stay in place
  // until a save replaces it.
  if (skipped) keepUnreadable(base, *bytes, /*move=*/false);
}

// Called by load() and, as long as no copy exists, again by save(). m_unkept is the signal between
// them: while it is set save() must not write, and a successful copy resets it.
void UserDefaults::keepUnreadable(const QString& base, const QByteArray& bytes, bool move) {
  m_fileState = FileState::damaged;
  const QString kept = keepAside(m_path, base, bytes, move);
  m_keptCopy = kept;
  if (kept.isEmpty()) {
    // Until a copy exists, saving would overwrite the only one.
    m_unkept = Unkept{base, bytes};
    qCWarning(lcDefaults) << "settings file unreadable and could not be kept aside:" << m_path;
    return;
  }
  m_unkept.reset();
  qCWarning(lcDefaults) << "settings file unreadable, kept as" << kept;
}

QDateTime UserDefaults::now() const { return m_clock ? m_clock() : systemClock()(); }

QString UserDefaults::startMessage() const {
  switch (m_fileState) {
    case FileState::damaged:
      if (m_keptCopy.isEmpty())
        return QStringLiteral(
            "Einstellungen waren beschädigt und wurden zurückgesetzt; die alte Datei konnte "
            "nicht beiseitegelegt werden und bleibt unverändert.");
      return QStringLiteral(
                 "Einstellungen waren beschädigt und wurden zurückgesetzt; die alte Datei liegt "
                 "unter ") +
             m_keptCopy;
    case FileState::unreadable:
    case FileState::unwritable:
      return QStringLiteral("Einstellungen können nicht gespeichert werden: ") + m_fileError;
    case FileState::fine:
    case FileState::missing:
      break;
  }
  return {};
}

void UserDefaults::reportSaveFailure(const QString& reason) {
  const QDateTime at = now();
  // After a report at 0 s, a failure at 59 s is dropped and one at 60 s is sent; dropped ones do
  // not extend the wait. A last report that lies in the future, as after the clock was set back,
  // does not silence anything.
  if (m_lastFailureReport && m_lastFailureReport->secsTo(at) < saveFailureIntervalSecs &&
      m_lastFailureReport->secsTo(at) >= 0)
    return;
  m_lastFailureReport = at;
  emit saveFailed(QStringLiteral("Einstellungen können nicht gespeichert werden: ") + reason);
}

QHash<QString, QString> UserDefaults::readStrings(const QString& path, const QStringList& keys) {
  QHash<QString, QString> found;
  const auto bytes = Files::read(path);
  if (!bytes) return found;
  const QString text = QString::fromUtf8(*bytes);
  for (const QString& key : keys) {
    // "key": {"t": "string", "v": "…"} as stored, or "key": "…" as written by hand.
    const QRegularExpression pattern(
        u'"' + QRegularExpression::escape(key) +
        QStringLiteral(R"re("\s*:\s*(?:\{[^{}]*?"v"\s*:\s*)?"((?:[^"\\]|\\.)*)")re"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) continue;
    // The JSON string escapes, undone by the JSON reader.
    const QJsonDocument value =
        QJsonDocument::fromJson(QByteArray("[\"") + match.captured(1).toUtf8() + "\"]");
    // For a stored a\"b the group holds exactly these characters, the wrapped text is ["a\"b"] and
    // the result is a"b. A fragment the JSON reader refuses leaves the key out.
    if (value.isArray() && value.array().first().isString())
      found.insert(key, value.array().first().toString());
  }
  return found;
}

void UserDefaults::save() {
  if (m_fileState == FileState::unreadable) {
    m_lastSaveOk = false;
    reportSaveFailure(m_fileError);
    return;
  }
  if (m_unkept) {
    // A copy, because keepUnreadable() resets or replaces m_unkept while its parameters are
    // references. Copying the file aside is enough here, as the write below replaces the original.
    const Unkept unkept = *m_unkept;
    keepUnreadable(unkept.base, unkept.bytes, /*move=*/false);
    if (m_unkept) {
      m_lastSaveOk = false;
      reportSaveFailure(QStringLiteral("die beschädigte Datei konnte nicht beiseitegelegt werden"));
      return;
    }
  }
  // The complete set is written each time, so a change whose save failed stays in memory and goes
  // out with the next save that succeeds.
  const auto result =
      Files::writeAtomic(m_path, QJsonDocument(m_encoded).toJson(QJsonDocument::Indented));
  m_lastSaveOk = result.ok;
  if (!result.ok) {
    qCWarning(lcDefaults) << "settings could not be saved:" << result.error;
    reportSaveFailure(result.error);
  }
}

void UserDefaults::reload() { load(); }

bool UserDefaults::contains(const QString& key) const {
  return m_volatile.contains(key) || m_values.contains(key);
}

QVariant UserDefaults::value(const QString& key) const {
  // A volatile entry hides the stored one. setValue() on such a key still saves and emits
  // `changed`, but reads give the volatile value until clearVolatile().
  auto v = m_volatile.constFind(key);
  if (v != m_volatile.constEnd()) return *v;
  return m_values.value(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
  setValues({{key, value}});
}

void UserDefaults::setValues(const QList<std::pair<QString, QVariant>>& values) {
  QStringList changedKeys;
  for (const auto& [key, value] : values) {
    // An invalid value means removal; for an absent key that is no change and causes no save.
    if (!value.isValid()) {
      if (m_values.remove(key)) changedKeys.append(key);
      m_encoded.remove(key);
      continue;
    }
    const QVariant stored = normalise(value);
    // The types are compared too because QVariant holds 1 and 1.0 to be equal. Without that,
    // setting 1.0 over an integer 1 would be skipped and the old type would stay.
    if (m_values.contains(key) && m_values.value(key) == stored &&
        m_values.value(key).typeId() == stored.typeId())
      continue;
    m_values.insert(key, stored);
    m_encoded.insert(key, encode(stored));
    changedKeys.append(key);
  }
  if (changedKeys.isEmpty()) return;
  save();
  // Sent after the one save, even if it failed, since the values in memory have changed either
  // way. A handler already sees all the new values of the call.
  for (const QString& key : changedKeys) emit changed(key);
}

void UserDefaults::remove(const QString& key) {
  if (!m_values.remove(key)) return;
  m_encoded.remove(key);
  save();
  emit changed(key);
}

QStringList UserDefaults::keys() const {
  QStringList k = m_values.keys();
  for (auto it = m_volatile.begin(); it != m_volatile.end(); ++it)
    if (!m_values.contains(it.key())) k.append(it.key());
  return k;
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
  const QVariant v = value(key);
  // The type is tested first because QVariant converts freely: toBool() would turn the integer 3
  // into true. The exact tests in these reads work because both layers hold normalised values,
  // with integers as LongLong.
  if (v.typeId() != QMetaType::Bool) return std::nullopt;
  return v.toBool();
}

std::optional<qint64> UserDefaults::integer(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::LongLong) return std::nullopt;
  return v.toLongLong();
}

std::optional<double> UserDefaults::real(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::LongLong) return std::nullopt;
  return v.toDouble();
}

std::optional<QString> UserDefaults::string(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
  return v.toByteArray();
}

std::optional<QVariantList> UserDefaults::array(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
  return v.toList();
}

std::optional<QVariantMap> UserDefaults::object(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
  return v.toMap();
}

void UserDefaults::setVolatile(const QString& key, const QVariant& value) {
  // Normalised like a stored value; a plain int would otherwise fail the LongLong test in
  // integer().
  m_volatile.insert(key, normalise(value));
  emit changed(key);
}

void UserDefaults::clearVolatile() {
  // The names are copied and the layer emptied before the first signal, so a handler already reads
  // the stored values.
  const QStringList keys = m_volatile.keys();
  m_volatile.clear();
  for (const QString& k : keys) emit changed(k);
}
