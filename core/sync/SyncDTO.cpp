/*
 * Turns the sync records into JSON objects and back, one `toJson`/`fromJson` pair per record; the
 * header's templates join these to bytes through `encodeObject` and `decodeObject`. Reading goes
 * through a `JsonReader`, whose `done` settles at the end whether a record comes out. Commits take
 * a path of their own: `decode<CommitRequest>` first runs a hand-written scanner over the raw
 * bytes and, where that gives up, parses the same body again by way of `QJsonDocument`. The
 * scanner may refuse a valid body, but must not accept one with a result other than the general
 * reading's.
 */
#include "core/sync/SyncDTO.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "core/text/JsonReader.h"

namespace SyncDTO {

QByteArray encodeObject(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Broken JSON, an empty body and a top-level array all end as nothing, so callers need no check of
// their own before reading members.
std::optional<QJsonObject> decodeObject(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object();
}

QJsonObject Hello::toJson() const {
  return {{"protocol", proto},
          {"deviceId", deviceId},
          {"deviceName", deviceName},
          {"vaultId", vaultId}};
}
std::optional<Hello> Hello::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  // The braces fill the members in declaration order. Three of them are strings, so two swapped
  // reads would still compile and put values into the wrong fields; the other records built this
  // way share that rule.
  Hello h{r.integer("protocol"), r.text("deviceId"), r.text("deviceName"), r.text("vaultId")};
  return r.done(h);
}

QJsonObject PairRequest::toJson() const {
  return {{"code", code}, {"deviceId", deviceId}, {"deviceName", deviceName}};
}
std::optional<PairRequest> PairRequest::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  PairRequest p{r.text("code"), r.text("deviceId"), r.text("deviceName")};
  return r.done(p);
}

QJsonObject PairResponse::toJson() const {
  return {
      {"token", token}, {"deviceId", deviceId}, {"deviceName", deviceName}, {"vaultId", vaultId}};
}
std::optional<PairResponse> PairResponse::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  PairResponse p{r.text("token"), r.text("deviceId"), r.text("deviceName"), r.text("vaultId")};
  return r.done(p);
}

QJsonObject NotePayload::toJson() const { return {{"id", id}, {"hash", hash}, {"text", text}}; }
std::optional<NotePayload> NotePayload::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  NotePayload p{r.text("id"), r.text("hash"), r.text("text")};
  return r.done(p);
}

QJsonObject PutRequest::toJson() const {
  QJsonObject o{{"id", id}, {"text", text}};
  if (baseHash) o.insert("baseHash", *baseHash);
  // Asks whether the optional is set, not what it holds: a `force` of false is written as well.
  if (force) o.insert("force", *force);
  return o;
}
std::optional<PutRequest> PutRequest::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  PutRequest p{r.text("id"), r.text("text"), r.optionalText("baseHash"), r.optionalBool("force")};
  return r.done(p);
}

QJsonObject PutResponse::toJson() const { return {{"hash", hash}}; }
std::optional<PutResponse> PutResponse::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  PutResponse p{r.text("hash")};
  return r.done(p);
}

QJsonObject ConflictResponse::toJson() const { return {{"hash", hash}, {"text", text}}; }
std::optional<ConflictResponse> ConflictResponse::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  ConflictResponse c{r.text("hash"), r.text("text")};
  return r.done(c);
}

QJsonObject BaselineEntry::toJson() const { return {{"id", id}, {"hash", hash}}; }
std::optional<BaselineEntry> BaselineEntry::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  BaselineEntry b{r.text("id"), r.text("hash")};
  return r.done(b);
}

QJsonObject ConflictEntry::toJson() const {
  return {{"id", id},
          {"displayName", displayName},
          {"senderText", senderText},
          {"senderHash", senderHash},
          {"receiverText", receiverText},
          {"receiverHash", receiverHash}};
}
std::optional<ConflictEntry> ConflictEntry::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  ConflictEntry c{r.text("id"),         r.text("displayName"),  r.text("senderText"),
                  r.text("senderHash"), r.text("receiverText"), r.text("receiverHash")};
  return r.done(c);
}

QJsonObject CommitRequest::toJson() const {
  return {{"roundId", roundId},
          {"notes", jsonArrayOf(notes)},
          {"conflicts", jsonArrayOf(conflicts)},
          {"resolved", QJsonArray::fromStringList(resolved)}};
}
std::optional<CommitRequest> CommitRequest::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  CommitRequest c;
  c.roundId = r.text("roundId");
  c.notes = r.records<BaselineEntry>("notes");
  c.conflicts = r.records<ConflictEntry>("conflicts");
  c.resolved = r.texts("resolved");
  return r.done(c);
}

namespace {

// One pass over a commit body. Each step returns false where the body leaves the shape this
// pass reads; the caller then reads the body the general way, which decides.
class CommitBodyPass {
 public:
  // Keeps pointers into `body` and copies nothing, so the bytes must outlive the pass.
  explicit CommitBodyPass(const QByteArray& body)
      : m_at(body.constData()), m_end(body.constData() + body.size()) {}

  // Accepts one object with the four members once each, in any order. On false `commit` may be
  // partly filled and must be thrown away, as `readCommitInOnePass` does.
  bool read(CommitRequest& commit) {
    // One bit per member, so `seen` shows both a repeat and a gap: after `roundId` and `notes` it
    // is 3, and the full set is 1 + 2 + 4 + 8 = 15.
    enum Member { roundId = 1, notes = 2, conflicts = 4, resolved = 8 };
    int seen = 0;
    if (!take('{')) return false;
    // A comma calls for another member, so a trailing comma fails at `string(key)`, and so does an
    // empty object.
    do {
      QString key;
      if (!string(key) || !take(':')) return false;
      int member = 0;
      bool ok = false;
      if (key == QLatin1String("roundId")) {
        member = roundId;
        ok = string(commit.roundId);
      } else if (key == QLatin1String("notes")) {
        member = notes;
        ok = array([&] {
          BaselineEntry entry;
          // `record` pairs names and pointers by index, here and for the conflicts below.
          // Reordering one list without the other would put strings into the wrong fields.
          QString* fields[] = {&entry.id, &entry.hash};
          if (!record({"id", "hash"}, fields)) return false;
          commit.notes.append(std::move(entry));
          return true;
        });
      } else if (key == QLatin1String("conflicts")) {
        member = conflicts;
        ok = array([&] {
          ConflictEntry entry;
          QString* fields[] = {&entry.id,         &entry.displayName,  &entry.senderText,
                               &entry.senderHash, &entry.receiverText, &entry.receiverHash};
          if (!record(
                  {"id", "displayName", "senderText", "senderHash", "receiverText", "receiverHash"},
                  fields))
            return false;
          commit.conflicts.append(std::move(entry));
          return true;
        });
      } else if (key == QLatin1String("resolved")) {
        member = resolved;
        ok = array([&] {
          QString id;
          if (!string(id)) return false;
          commit.resolved.append(std::move(id));
          return true;
        });
      }
      // Other members and repeated ones are the general reading's.
      if (!ok || (seen & member)) return false;
      seen |= member;
    } while (take(','));
    if (!take('}')) return false;
    // Whitespace may follow the object; other bytes keep `m_at` short of `m_end` and fail the
    // pass.
    skipSpace();
    return m_at == m_end && seen == (roundId | notes | conflicts | resolved);
  }

 private:
  void skipSpace() {
    while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
      ++m_at;
  }
  // Consumes `token` only if it comes next after whitespace. On a mismatch the character stays
  // unread, so a caller can try ',' first and then the closing bracket.
  bool take(char token) {
    skipSpace();
    if (m_at == m_end || *m_at != token) return false;
    ++m_at;
    return true;
  }

  // `item` reads one element and stores it itself. The empty array is settled before the loop,
  // since inside it an element is required, also after each comma.
  template <class Item>
  bool array(Item item) {
    if (!take('[')) return false;
    if (take(']')) return true;
    do {
      if (!item()) return false;
    } while (take(','));
    return take(']');
  }

  // An object with exactly the given members, each a string, in any order.
  template <std::size_t N>
  bool record(const char* const (&names)[N], QString* (&fields)[N]) {
    if (!take('{')) return false;
    unsigned seen = 0;
    do {
      QString key;
      if (!string(key) || !take(':')) return false;
      std::size_t i = 0;
      while (i < N && key != QLatin1String(names[i])) ++i;
      // The test for `i == N` has to come first: an unknown name has no field to write to and no
      // bit in `seen`.
      if (i == N || (seen & (1u << i)) || !string(*fields[i])) return false;
      seen |= 1u << i;
    } while (take(','));
    // Two members give the full mask 3, six give 63; a missing member leaves its bit clear. N has
    // to stay below 32 for the shift to be defined.
    return take('}') && seen == (1u << N) - 1;
  }

  // A string of printable ASCII, valid UTF-8 and the escapes JSON defines; a raw control
  // character, a surrogate escape or an unknown escape ends the pass.
  bool string(QString& out) {
    if (!take('"')) return false;
    const char* const start = m_at;
    bool ascii = true;
    QByteArray unescaped;  // used only once an escape is met
    // Start of the run not yet copied. In `a\nb` the run `a` is appended at the backslash, then
    // the newline byte, and `copied` moves on to `b`, which is added after the loop.
    const char* copied = start;
    while (true) {
      if (m_at == m_end) return false;
      // Unsigned, because bytes from 0x80 up would be negative in a signed char and be taken for
      // control characters.
      const uchar c = uchar(*m_at);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c == '\\') {
        unescaped.append(copied, m_at - copied);
        // The character behind the backslash must lie within the body before `m_at[1]` is read.
        if (m_end - m_at < 2) return false;
        const char e = m_at[1];
        m_at += 2;
        switch (e) {
          case '"':
            unescaped += '"';
            break;
          case '\\':
            unescaped += '\\';
            break;
          case '/':
            unescaped += '/';
            break;
          case 'b':
            unescaped += '\b';
            break;
          case 'f':
            unescaped += '\f';
            break;
          case 'n':
            unescaped += '\n';
            break;
          case 'r':
            unescaped += '\r';
            break;
          case 't':
            unescaped += '\t';
            break;
          case 'u': {
            if (m_end - m_at < 4) return false;
            char16_t u = 0;
            // Each digit moves the earlier ones up by four bits: `00e9` runs through 0, 0, 0xe and
            // ends at 0xe9.
            for (int i = 0; i < 4; ++i) {
              const int digit = hexDigit(m_at[i]);
              if (digit < 0) return false;
              u = char16_t(u << 4 | digit);
            }
            m_at += 4;
            // JSON escapes a code point above U+FFFF as two surrogates, and one half has no UTF-8
            // form of its own; such strings go to the general reading.
            if (QChar::isSurrogate(u)) return false;
            // `unescaped` holds UTF-8 like the raw runs around it, so U+00E9 is added as the two
            // bytes c3 a9.
            unescaped += QString(QChar(u)).toUtf8();
            ascii = false;
            break;
          }
          default:
            return false;
        }
        copied = m_at;
        continue;
      }
      if (c < 0x80) {
        ++m_at;
        continue;
      }
      ascii = false;
      // Checked here because `QString::fromUtf8` puts replacement characters in place of malformed
      // bytes instead of failing.
      const int length = utf8Length(m_at, m_end);
      if (length == 0) return false;
      m_at += length;
    }
    // `copied` moves past an escape and does not return, so equality with `start` means none was
    // met and the text can be built straight from the body.
    if (copied == start)
      out =
          ascii ? QString::fromLatin1(start, m_at - start) : QString::fromUtf8(start, m_at - start);
    else
      out = QString::fromUtf8(unescaped.append(copied, m_at - copied));
    ++m_at;  // the closing quote
    return true;
  }

  static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // The length of the well-formed UTF-8 sequence at `p` (no overlong forms, no surrogates,
  // nothing past U+10FFFF), or 0.
  static int utf8Length(const char* p, const char* end) {
    const auto byte = [&](int i) { return uchar(p[i]); };
    // Tests the bound before reading the byte, and `&&` stops at the first miss, so a sequence cut
    // off by the end of the body gives 0 without a read past it.
    const auto continuation = [&](int i, uchar low = 0x80, uchar high = 0xbf) {
      return p + i < end && byte(i) >= low && byte(i) <= high;
    };
    const uchar lead = byte(0);
    // Leads from 80 to c1 match no branch and give 0: up to bf they are continuation bytes, and c0
    // and c1 could only spell ASCII in two bytes.
    if (lead >= 0xc2 && lead <= 0xdf) return continuation(1) ? 2 : 0;
    // A second byte under a0 would be an overlong form; e0 80 af, for one, would spell "/".
    if (lead == 0xe0) return continuation(1, 0xa0) && continuation(2) ? 3 : 0;
    // ed a0 80 would be U+D800, the first surrogate, hence the limit 9f. This must stand before
    // the e1 to ef test, which would let it through.
    if (lead == 0xed) return continuation(1, 0x80, 0x9f) && continuation(2) ? 3 : 0;
    if (lead >= 0xe1 && lead <= 0xef) return continuation(1) && continuation(2) ? 3 : 0;
    if (lead == 0xf0) return continuation(1, 0x90) && continuation(2) && continuation(3) ? 4 : 0;
    if (lead >= 0xf1 && lead <= 0xf3)
      return continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    // f4 8f bf bf is U+10FFFF, the last code point, so the second byte ends at 8f.
    if (lead == 0xf4)
      return continuation(1, 0x80, 0x8f) && continuation(2) && continuation(3) ? 4 : 0;
    return 0;
  }

  const char* m_at;
  const char* const m_end;
};

}  // namespace

std::optional<CommitRequest> readCommitInOnePass(const QByteArray& body) {
  CommitRequest commit;
  if (!CommitBodyPass(body).read(commit)) return std::nullopt;
  return commit;
}

template <>
std::optional<CommitRequest> decode<CommitRequest>(const QByteArray& body) {
  if (auto commit = readCommitInOnePass(body)) return commit;
  // Starts again from the first byte with a new record; nothing the pass has read carries over.
  // Bodies that are really broken are rejected here.
  const auto object = decodeObject(body);
  if (!object) return std::nullopt;
  return CommitRequest::fromJson(*object);
}

QJsonObject AssetList::toJson() const {
  return {{"id", id}, {"names", QJsonArray::fromStringList(names)}};
}
std::optional<AssetList> AssetList::fromJson(const QJsonObject& json) {
  JsonReader r(json);
  AssetList a{r.text("id"), r.texts("names")};
  return r.done(a);
}

}  // namespace SyncDTO
