/*
 * Turns the sync state into JSON text and back, and keeps it in a file between runs. Reading goes
 * through a parsed tree: fromJson walks it with a Reader and hands nested parts to peerFromJson
 * and conflictFromJson, whose nullopt travels up and rejects the whole text. Writing skips the
 * tree: toJson drives a CompactJsonWriter, which relies on open, key, value and close being called
 * in document order. load falls back to a fresh state, while save moves an undecodable file aside
 * before replacing it. Member names, and which of them may be missing, must agree between the
 * write and the read functions.
 */
#include "core/sync/SyncStateStore.h"

#include <unistd.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/text/KeepAside.h"
#include "core/vault/TodoLineParser.h"

namespace {

// Distance from the Unix epoch to the reference date: subtracted when a date is written, added
// when it is read.
constexpr qint64 kReferenceEpochSecs = 978307200;  // 2001-01-01 00:00:00 UTC

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// A missing key reads as undefined and an explicit null as null; both mean "use the default", so
// neither counts as a wrong type.
bool isAbsent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// Reads members with the defaults of the file format; the first wrong type sticks.
class Reader {
 public:
  // Keeps a reference, so the object must outlive the reader; callers hold it in a local variable
  // instead of passing a temporary.
  explicit Reader(const QJsonObject& json) : m_json(json) {}
  bool ok() const { return m_ok; }

  std::optional<QString> text(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (isAbsent(v)) return std::nullopt;
    // A wrong type still yields a filled optional, holding an empty string, so a result counts
    // only once ok() has been checked. object() and array() behave the same way.
    if (!v.isString()) m_ok = false;
    return v.toString();
  }
  std::optional<QDateTime> date(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (isAbsent(v)) return std::nullopt;
    // The number must be finite because fromReference rounds and converts it to an integer.
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
      m_ok = false;
      return std::nullopt;
    }
    return SyncDates::fromReference(v.toDouble());
  }
  std::optional<QJsonObject> object(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (isAbsent(v)) return std::nullopt;
    if (!v.isObject()) m_ok = false;
    return v.toObject();
  }
  std::optional<QJsonArray> array(const char* key) {
    const QJsonValue v = m_json.value(QLatin1String(key));
    if (isAbsent(v)) return std::nullopt;
    if (!v.isArray()) m_ok = false;
    return v.toArray();
  }
  void fail() { m_ok = false; }

 private:
  const QJsonObject& m_json;
  bool m_ok = true;
};

// Needs all seven members; a null counts as missing, an empty string does not. One bad conflict
// makes peerFromJson fail, and with it the whole file.
std::optional<SyncConflict> conflictFromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  Reader r(o);
  const auto noteId = r.text("noteId"), displayName = r.text("displayName"),
             localText = r.text("localText"), remoteText = r.text("remoteText"),
             localHash = r.text("localHash"), remoteHash = r.text("remoteHash");
  const auto detectedAt = r.date("detectedAt");
  if (!r.ok() || !noteId || !displayName || !localText || !remoteText || !localHash ||
      !remoteHash || !detectedAt) {
    return std::nullopt;
  }
  return SyncConflict{*noteId,    *displayName, *localText, *remoteText,
                      *localHash, *remoteHash,  *detectedAt};
}

std::optional<SyncPeer> peerFromJson(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject o = value.toObject();
  Reader r(o);
  SyncPeer peer;
  const auto deviceId = r.text("deviceId");
  // Without an id the peer is rejected at once. An id of the wrong type passes here as an empty
  // string and is caught by the ok() check at the end.
  if (!deviceId) return std::nullopt;
  peer.deviceId = *deviceId;
  // When the name is absent, the default set in SyncPeer stays.
  if (const auto name = r.text("deviceName")) peer.deviceName = *name;
  peer.remoteVaultId = r.text("remoteVaultId");
  if (const auto baselines = r.object("baselines")) {
    for (auto it = baselines->begin(); it != baselines->end(); ++it) {
      // The reader checks members of the peer object only, so the values inside "baselines" are
      // checked by hand, as are the items of "forcePush" below.
      if (!it.value().isString()) return std::nullopt;
      peer.baselines.insert(it.key(), it.value().toString());
    }
  }
  if (const auto conflicts = r.array("conflicts")) {
    for (const QJsonValue& item : *conflicts) {
      const auto conflict = conflictFromJson(item);
      if (!conflict) return std::nullopt;
      peer.conflicts.append(*conflict);
    }
  }
  if (const auto forcePush = r.array("forcePush")) {
    for (const QJsonValue& item : *forcePush) {
      if (!item.isString()) return std::nullopt;
      peer.forcePush.append(item.toString());
    }
  }
  peer.lastSyncAt = r.date("lastSyncAt");
  peer.lastRoundId = r.text("lastRoundId");
  // Checked after the last read, because the flag collects errors from all of them. A "baselines"
  // that is a string, for example, gives an empty object, the loop above runs zero times, and the
  // peer is refused here.
  if (!r.ok()) return std::nullopt;
  return peer;
}

// Compact JSON written straight into one buffer, byte for byte as QJsonDocument writes the
// same values (members in key order, the same escapes and numbers): a state with tens of
// thousands of baselines is not first built as a tree of JSON objects. The members of each
// object are written in their sorted order by the functions below.
class CompactJsonWriter {
 public:
  explicit CompactJsonWriter(qsizetype expectedBytes) { m_out.reserve(expectedBytes); }
  QByteArray take() { return std::move(m_out); }

  // An opening bracket is itself a value of its parent, so it may need a comma before it; the
  // first entry inside then needs none.
  void open(char bracket) {
    separate();
    m_out += bracket;
    m_first = true;
  }
  void close(char bracket) {
    m_out += bracket;
    // The closed container was an entry of its parent, so whatever follows needs a comma. That is
    // why one flag is enough for any nesting depth: in {"a":[],"b":1} the "]" clears it and key
    // "b" writes the comma.
    m_first = false;
  }
  // The key of the next member, after a comma unless it is the first.
  void key(QStringView name) {
    separate();
    string(name);
    m_out += ':';
    m_first = true;  // the value that follows takes no comma
  }
  void text(QStringView value) {
    separate();
    string(value);
  }
  void number(double value) {
    separate();
    // Rare (dates only), so Qt's own number form is taken as it is.
    const QByteArray one = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts the brackets off the one-element array: "[1.5]" has 5 bytes, and 3 bytes from index 1
    // leave "1.5".
    m_out += QByteArrayView(one).sliced(1, one.size() - 2);
  }

 private:
  void separate() {
    if (!m_first) m_out += ',';
    m_first = false;
  }

  // A JSON string: quote, backslash and control characters escaped, everything else as
  // UTF-8; a lone surrogate, which has no UTF-8 form, as its "\u" escape.
  void string(QStringView value) {
    static constexpr char kHex[] = "0123456789abcdef";
    const qsizetype start = m_out.size();
    m_out.resize(start + 2 + 6 * value.size());  // room for every unit escaped
    char* out = m_out.data() + start;
    *out++ = '"';
    const char16_t* unit = value.utf16();
    const char16_t* const end = unit + value.size();
    while (unit != end) {
      const char16_t u = *unit++;
      if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
        *out++ = char(u);
      } else if (u < 0x80) {
        *out++ = '\\';
        switch (u) {
          case '"':
            *out++ = '"';
            break;
          case '\\':
            *out++ = '\\';
            break;
          case '\b':
            *out++ = 'b';
            break;
          case '\f':
            *out++ = 'f';
            break;
          case '\n':
            *out++ = 'n';
            break;
          case '\r':
            *out++ = 'r';
            break;
          case '\t':
            *out++ = 't';
            break;
          default:
            *out++ = 'u';
            *out++ = '0';
            *out++ = '0';
            *out++ = kHex[u >> 4];
            *out++ = kHex[u & 0xf];
        }
      } else if (u < 0x800) {
        *out++ = char(0xc0 | (u >> 6));
        *out++ = char(0x80 | (u & 0x3f));
      } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
        // Takes the second half of the pair as well, so the loop moves on by two units. U+1F600,
        // stored as d83d de00, becomes the four bytes f0 9f 98 80.
        const char32_t c = QChar::surrogateToUcs4(u, *unit++);
        *out++ = char(0xf0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3f));
        *out++ = char(0x80 | ((c >> 6) & 0x3f));
        *out++ = char(0x80 | (c & 0x3f));
      } else if (QChar::isSurrogate(u)) {
        *out++ = '\\';
        *out++ = 'u';
        // Four hex digits from the highest down: 0xd800 gives d, 8, 0, 0.
        for (int shift = 12; shift >= 0; shift -= 4) *out++ = kHex[(u >> shift) & 0xf];
      } else {
        *out++ = char(0xe0 | (u >> 12));
        *out++ = char(0x80 | ((u >> 6) & 0x3f));
        *out++ = char(0x80 | (u & 0x3f));
      }
    }
    *out++ = '"';
    // Cuts the buffer back to the bytes really written; without it the unused room would end up in
    // the output.
    m_out.resize(out - m_out.constData());
  }

  QByteArray m_out;
  bool m_first = true;
};

// The writer does not sort, so a new member has to be put at its alphabetical place here. All
// members are written unconditionally because conflictFromJson requires each of them.
void writeConflict(CompactJsonWriter& w, const SyncConflict& c) {
  w.open('{');
  w.key(u"detectedAt");
  w.number(SyncDates::toReference(c.detectedAt));
  w.key(u"displayName");
  w.text(c.displayName);
  w.key(u"localHash");
  w.text(c.localHash);
  w.key(u"localText");
  w.text(c.localText);
  w.key(u"noteId");
  w.text(c.noteId);
  w.key(u"remoteHash");
  w.text(c.remoteHash);
  w.key(u"remoteText");
  w.text(c.remoteText);
  w.close('}');
}

// The optional members are left out when unset and read back as unset. Empty lists and maps are
// still written. The baselines come out in key order because QMap iterates that way.
void writePeer(CompactJsonWriter& w, const SyncPeer& peer) {
  w.open('{');
  w.key(u"baselines");
  w.open('{');
  for (auto it = peer.baselines.cbegin(); it != peer.baselines.cend(); ++it) {
    w.key(it.key());
    w.text(it.value());
  }
  w.close('}');
  w.key(u"conflicts");
  w.open('[');
  for (const SyncConflict& c : peer.conflicts) writeConflict(w, c);
  w.close(']');
  w.key(u"deviceId");
  w.text(peer.deviceId);
  w.key(u"deviceName");
  w.text(peer.deviceName);
  w.key(u"forcePush");
  w.open('[');
  for (const QString& id : peer.forcePush) w.text(id);
  w.close(']');
  if (peer.lastRoundId) {
    w.key(u"lastRoundId");
    w.text(*peer.lastRoundId);
  }
  if (peer.lastSyncAt) {
    w.key(u"lastSyncAt");
    w.number(SyncDates::toReference(*peer.lastSyncAt));
  }
  if (peer.remoteVaultId) {
    w.key(u"remoteVaultId");
    w.text(*peer.remoteVaultId);
  }
  w.close('}');
}

// A first guess of the written size, so the buffer grows rarely.
qsizetype expectedBytes(const SyncStateStore& state) {
  qsizetype bytes = 256;
  for (const SyncPeer& peer : state.peers) {
    // A peer with 1000 baselines and no conflicts gives 256 + 256 + 112000 = 112512 bytes in
    // total. Too low a guess costs a reallocation, not correctness.
    bytes += 256 + peer.baselines.size() * 112;
    for (const SyncConflict& c : peer.conflicts)
      bytes += 256 + 2 * (c.localText.size() + c.remoteText.size());
  }
  return bytes;
}

}  // namespace

namespace SyncDates {
double toReference(const QDateTime& moment) {
  // Keeps milliseconds as the fraction: 978307201500 ms becomes 978307201.5 s, and 1.5 after the
  // subtraction.
  return double(moment.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceEpochSecs);
}
QDateTime fromReference(double seconds) {
  // Rounding undoes small floating-point errors so that a stored date returns to the same
  // millisecond: 1.5 gives 978307201500.
  const double ms = std::round((seconds + double(kReferenceEpochSecs)) * 1000.0);
  // The clamp comes before the cast because converting a double outside the range of qint64 is
  // undefined; an absurdly large date from a file ends at the limit instead.
  return QDateTime::fromMSecsSinceEpoch(qint64(std::clamp(ms, -8.0e15, 8.0e15)), Qt::UTC);
}
}  // namespace SyncDates

QString toRaw(ConflictResolution resolution) {
  switch (resolution) {
    case ConflictResolution::mine:
      return QStringLiteral("mine");
    case ConflictResolution::theirs:
      return QStringLiteral("theirs");
    case ConflictResolution::both:
      return QStringLiteral("both");
  }
  return {};
}

// The match is exact and case-sensitive, so "Mine" gives nullopt. The words must stay the same as
// in toRaw.
std::optional<ConflictResolution> conflictResolutionFromRaw(const QString& raw) {
  if (raw == QLatin1String("mine")) return ConflictResolution::mine;
  if (raw == QLatin1String("theirs")) return ConflictResolution::theirs;
  if (raw == QLatin1String("both")) return ConflictResolution::both;
  return std::nullopt;
}

QString SyncStateStore::fileLocation(const QString& stateFile,
                                     const QProcessEnvironment& environment) {
  const QString moved = QStringLiteral("VELLASTRO_SYNCSTATE");
  // A variable set to empty text counts as set and is returned as it is.
  if (environment.contains(moved)) return environment.value(moved);
  return Files::join(CanonicalPath::parentFolder(stateFile), QStringLiteral("sync-state.json"));
}

SyncStateStore SyncStateStore::fresh() {
  // Values follow the declaration order of the struct: device id, device name, vault id, root,
  // peers. The two ids are drawn separately and differ.
  return {newUuid(), defaultDeviceName(), newUuid(), std::nullopt, {}};
}

// Writes nothing itself, so ids made up here last only if the caller saves the state; otherwise
// the next load draws new ones.
SyncStateStore SyncStateStore::load(const QString& path) {
  const auto data = Files::read(path);
  if (!data) return fresh();
  if (auto state = fromJson(*data)) return *state;
  return fresh();
}

void SyncStateStore::save(const QString& path, const Clock& now) const {
  Files::makeDirs(CanonicalPath::parentFolder(path));
  const QByteArray bytes = toJson();
  if (bytes.isEmpty()) return;
  // A file still as this process's own last save left it holds a state; only a file someone
  // else wrote is read and checked before it is replaced (a large state is not parsed twice).
  if (Files::isFile(path) && !Files::isRecentOwnChange(path)) {
    const auto existing = Files::read(path);
    // A file with nothing but whitespace holds nothing worth keeping and is overwritten without a
    // copy.
    const bool blank = existing && existing->trimmed().isEmpty();
    if (!existing || (!blank && !fromJson(*existing))) {
      // Has to run before the write below, which takes over the same path.
      KeepAside::corruptFile(path, TodoLineParser::formatDay(now()));
    }
  }
  Files::writeAtomic(path, bytes);
}

bool SyncStateStore::syncVaultIdentity(const QString& root) {
  const QString resolved = LibraryMigration::canonical(root);
  if (!vaultRootPath) {
    // A state without a root adopts the current one and keeps its vault id and baselines, since
    // there is no earlier root to differ from.
    vaultRootPath = resolved;
    return false;
  }
  // The stored path is resolved again because links may have changed since it was saved. If both
  // lead to the same folder, just the stored spelling is renewed, so false does not mean that
  // nothing changed.
  if (LibraryMigration::canonical(*vaultRootPath) == resolved) {
    vaultRootPath = resolved;
    return false;
  }
  vaultRootPath = resolved;
  vaultId = newUuid();
  for (SyncPeer& peer : peers) {
    // The agreed hashes describe notes of the previous vault and would misjudge those of the new
    // one. The peers stay, with their conflicts and forcePush lists. Saving is up to the caller.
    peer.baselines.clear();
    peer.remoteVaultId.reset();
  }
  return true;
}

int SyncStateStore::openConflictCount() const {
  int count = 0;
  // A note in conflict with two peers counts twice.
  for (const SyncPeer& peer : peers) count += int(peer.conflicts.size());
  return count;
}

QString SyncStateStore::defaultDeviceName() {
  char buffer[257] = {};
  // The buffer is zeroed and one byte larger than the length passed, so the text ends in a zero
  // even when the name is cut short.
  if (gethostname(buffer, 256) != 0) return deviceNameFromHost(std::nullopt);
  return deviceNameFromHost(QByteArray(buffer));
}

QString SyncStateStore::deviceNameFromHost(const std::optional<QByteArray>& hostName) {
  if (!hostName) return QStringLiteral("Mac");
  QString name = QString::fromUtf8(*hostName);
  // Applied before the empty test, so "studio.local" gives "studio" and a bare ".local" falls back
  // to "Mac".
  name.remove(QStringLiteral(".local"));
  return name.isEmpty() ? QStringLiteral("Mac") : name;
}

// Members are written in key order here too, and a missing root leaves its key out.
QByteArray SyncStateStore::toJson() const {
  CompactJsonWriter w(expectedBytes(*this));
  w.open('{');
  w.key(u"deviceId");
  w.text(deviceId);
  w.key(u"deviceName");
  w.text(deviceName);
  w.key(u"peers");
  w.open('{');
  for (auto it = peers.cbegin(); it != peers.cend(); ++it) {
    w.key(it.key());
    writePeer(w, it.value());
  }
  w.close('}');
  w.key(u"vaultId");
  w.text(vaultId);
  if (vaultRootPath) {
    w.key(u"vaultRootPath");
    w.text(*vaultRootPath);
  }
  w.close('}');
  return w.take();
}

std::optional<SyncStateStore> SyncStateStore::fromJson(const QByteArray& data) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  Reader r(o);
  SyncStateStore state;
  const auto deviceId = r.text("deviceId");
  const auto deviceName = r.text("deviceName");
  const auto vaultId = r.text("vaultId");
  // An absent id is replaced by a new random one, so reading the same text twice can give two
  // different states until one is saved.
  state.deviceId = deviceId ? *deviceId : newUuid();
  state.deviceName = deviceName ? *deviceName : defaultDeviceName();
  state.vaultId = vaultId ? *vaultId : newUuid();
  state.vaultRootPath = r.text("vaultRootPath");
  if (const auto peers = r.object("peers")) {
    for (auto it = peers->begin(); it != peers->end(); ++it) {
      const auto peer = peerFromJson(it.value());
      if (!peer) return std::nullopt;
      // The key from the file is taken as it stands and is not compared with the peer's own
      // deviceId.
      state.peers.insert(it.key(), *peer);
    }
  }
  // Catches wrong types among the top-level members, whose placeholder values were already copied
  // into the state.
  if (!r.ok()) return std::nullopt;
  return state;
}
