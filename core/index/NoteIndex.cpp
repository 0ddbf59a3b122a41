#include "core/index/NoteIndex.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <QStringDecoder>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <span>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/index/FolderChanges.h"
#include "core/index/HeapReserve.h"
#include "core/index/Utf8Text.h"
#include "core/notes/Frontmatter.h"
#include "core/notes/MarkdownBlocks.h"
#include "core/notes/WikiLinkScan.h"
#include "core/notes/WikiLinks.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Files.h"
#include "core/text/Parallel.h"
#include "core/text/Text.h"
#include "core/text/TextFold.h"

QString toRaw(NoteKind kind) {
  switch (kind) {
    case NoteKind::page:
      return QStringLiteral("page");
    case NoteKind::project:
      return QStringLiteral("project");
    case NoteKind::subpage:
      return QStringLiteral("subpage");
    case NoteKind::daily:
      return QStringLiteral("daily");
    case NoteKind::file:
      return QStringLiteral("file");
  }
  return {};
}

template <>
std::optional<NoteKind> fromRaw<NoteKind>(const QString& raw) {
  for (NoteKind k :
       {NoteKind::page, NoteKind::project, NoteKind::subpage, NoteKind::daily, NoteKind::file})
    if (toRaw(k) == raw) return k;
  return std::nullopt;
}

QString NoteSource::canonicalPath() const {
  return !pathKey.isEmpty() && pathKeyOf == url ? pathKey : LibraryMigration::canonical(url);
}

size_t qHash(const NoteSource& s, size_t seed) {
  return qHashMulti(seed, s.id, s.url, s.title, int(s.kind), s.aliases, s.detail);
}

struct NoteLines::Shared {
  QByteArray text;  // UTF-8
  // What holds the bytes of `text` when it does not own them: a block of texts read
  // together. `text` is never handed out to outlive this.
  std::shared_ptr<const void> keep;
  // Where each line begins in `text`, in 32 bits: a line's place costs half the room.
  // They lie in `ownStarts`, or beside a text read into a block, in that block.
  std::span<const quint32> starts;
  std::vector<quint32> ownStarts;
  bool exact = true;         // `text` split at line feeds gives exactly these lines
  bool mayHaveFence = true;  // false when the text holds no "`" or "~"
  bool mayHaveLinks = true;  // false when the text holds no "["
  std::once_flag listMade;
  QStringList list;
};

namespace {

// The notes are handed out sixteen at a time: fewer hand-outs, each still small.
constexpr qsizetype noteBatch = 16;
// An index of fewer notes is assembled on one thread but for resolving its links.
constexpr int smallIndex = 4 * int(noteBatch);

// The note-name key, as WikiLinks::key gives it. ASCII names, and names whose every
// character folds on its own, skip the full Unicode fold, which gives the same for them.
// Into `key`, whose room is reused.
void nameKeyInto(QStringView name, QString& key) {
  if (TextFold::isAscii(name)) return TextFold::foldInto(TextFold::trimmedBlanks(name), key);
  // Trimmed as Text::trimmed trims, without a copy: its whitespace is BMP only.
  qsizetype b = 0, e = name.size();
  while (b < e && Text::isWhitespace(name[b].unicode())) ++b;
  while (e > b && Text::isWhitespace(name[e - 1].unicode())) --e;
  TextFold::foldInto(name.mid(b, e - b), key);
  if (!TextFold::isSimple(key)) key = WikiLinks::key(name.toString());
}

QString nameKey(QStringView name) {
  QString key;
  nameKeyInto(name, key);
  return key;
}

// The same for a whole name; a key equal to the name (a lower-case ASCII name, as most tags
// are) shares the name's text instead of being made.
QString nameKey(const QString& name) {
  const char16_t* s = reinterpret_cast<const char16_t*>(name.utf16());
  const qsizetype n = name.size();
  bool same = n == 0 || (s[0] != u' ' && s[0] != u'\t' && s[n - 1] != u' ' && s[n - 1] != u'\t');
  for (qsizetype i = 0; i < n && same; ++i) same = s[i] < 0x80 && !(s[i] >= u'A' && s[i] <= u'Z');
  if (same) return name;
  QString key = nameKey(QStringView(name));
  return key == name ? name : key;
}

// A tag name and its key made from the name's UTF-8 bytes, shared with the last tags of the
// same bytes this thread met: a library's notes use a few tags again and again, so most
// tags cost no string at all.
struct TagNames {
  QString name;
  QString key;
};
const TagNames& tagNamesOf(QByteArrayView bytes) {
  struct Slot {
    char bytes[30];
    quint8 size = 0xff;  // none
    TagNames names;
  };
  constexpr size_t slotCount = 512;
  thread_local std::unique_ptr<Slot[]> table;
  thread_local TagNames single;
  if (bytes.size() > qsizetype(sizeof(Slot::bytes))) {
    single.name = QString::fromUtf8(bytes);
    single.key = nameKey(single.name);
    return single;
  }
  if (!table) table = std::make_unique<Slot[]>(slotCount);
  Slot& slot = table[qHash(bytes) & (slotCount - 1)];
  if (slot.size != bytes.size() ||
      std::memcmp(slot.bytes, bytes.data(), size_t(bytes.size())) != 0) {
    std::memcpy(slot.bytes, bytes.data(), size_t(bytes.size()));
    slot.size = quint8(bytes.size());
    slot.names.name = QString::fromUtf8(bytes);
    slot.names.key = nameKey(slot.names.name);
  }
  return slot.names;
}

// The first place at or after `from` where `c` stands `count` times in a row, or -1. The
// byte search is vectorised; these scans run over every note on each build.
qsizetype findRun(QByteArrayView text, char c, int count, qsizetype from = 0) {
  const char* s = text.data();
  const qsizetype n = text.size();
  for (qsizetype p = from; p < n; ++p) {
    const void* hit = std::memchr(s + p, c, size_t(n - p));
    if (!hit) return -1;
    p = static_cast<const char*>(hit) - s;
    int run = 1;
    while (run < count && p + run < n && s[p + run] == c) ++run;
    if (run == count) return p;
  }
  return -1;
}

bool hasFenceRun(QByteArrayView text) {
  return findRun(text, '`', 3) >= 0 || findRun(text, '~', 3) >= 0;
}

// Kept texts waste no room: a converter or a grown read leaves spare capacity behind, and
// the index keeps every text for as long as it stands.
void fitCapacity(QByteArray& bytes) {
  if (bytes.capacity() > bytes.size() + bytes.size() / 16 + 16) bytes.squeeze();
}

bool isAscii(QByteArrayView text) {
  for (const char c : text)
    if (uchar(c) >= 0x80) return false;
  return true;
}

// WikiLinks::mayHoldTag on the UTF-8 form: a byte beyond ASCII stands where a UTF-16
// unit beyond ASCII would.
bool mayHoldTag(QByteArrayView text) {
  const char* s = text.data();
  const qsizetype n = text.size();
  for (qsizetype p = 0; p + 1 < n; ++p) {
    const void* hit = std::memchr(s + p, '#', size_t(n - p - 1));
    if (!hit) return false;
    p = static_cast<const char*>(hit) - s;
    const uchar c = uchar(s[p + 1]);
    if (c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
      return true;
  }
  return false;
}

// How common a byte is in notes, higher for commoner ones: the search anchors on the two
// rarest bytes of a word. The lead byte of a character beyond ASCII is shared by its whole
// script; its last byte tells characters apart.
int commonness(uchar c) {
  static constexpr char order[] = "zqxjkvbpygfwmucldrhsnioate";  // rare to common letters
  if (c == ' ') return 40;
  if (c >= 'a' && c <= 'z') {
    for (int i = 0; order[i]; ++i)
      if (uchar(order[i]) == c) return 10 + i;
  }
  if (c >= 0xc0) return 45;
  return c < 0x80 ? 8 : 5;  // digits, punctuation and last bytes are rarer still
}

// Finds a word in folded UTF-8 text: candidate places are those where the word's two
// rarest bytes stand at their offsets, tested sixteen places at a time; only those are
// compared in full. Word search runs this over every note for each query. A whole word in
// UTF-8 can only match at the start of a character, so a byte match is a character match.
class Finder {
 public:
  explicit Finder(QByteArrayView needle) : m_needle(needle) {
    const qsizetype m = needle.size();
    if (m < 2) return;
    m_a = 0;
    for (qsizetype i = 1; i < m; ++i)
      if (commonness(uchar(needle[i])) < commonness(uchar(needle[m_a]))) m_a = i;
    m_b = m_a == 0 ? 1 : 0;
    for (qsizetype i = 0; i < m; ++i)
      if (i != m_a && commonness(uchar(needle[i])) < commonness(uchar(needle[m_b]))) m_b = i;
  }

  qsizetype find(QByteArrayView haystack, qsizetype from = 0) const {
    const qsizetype m = m_needle.size(), n = haystack.size();
    if (m == 0) return from <= n ? from : -1;
    const char* h = haystack.data();
    if (m == 1) {
      if (from >= n) return -1;
      const void* hit = std::memchr(h + from, m_needle[0], size_t(n - from));
      return hit ? static_cast<const char*>(hit) - h : -1;
    }
    const char* w = m_needle.data();
    qsizetype p = from;
#ifdef __SSE2__
    const __m128i a = _mm_set1_epi8(w[m_a]), b = _mm_set1_epi8(w[m_b]);
    for (; p + 16 + std::max(m_a, m_b) <= n; p += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + p + m_a));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + p + m_b));
      unsigned mask =
          unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(y, b))));
      for (; mask; mask &= mask - 1) {
        const int lane = __builtin_ctz(mask);
        if (p + lane + m <= n && std::memcmp(w, h + p + lane, size_t(m)) == 0) return p + lane;
      }
    }
#endif
    for (; p + m <= n; ++p)
      if (h[p + m_a] == w[m_a] && std::memcmp(w, h + p, size_t(m)) == 0) return p;
    return -1;
  }

  bool in(QByteArrayView haystack) const { return find(haystack) >= 0; }

 private:
  QByteArrayView m_needle;
  qsizetype m_a = 0, m_b = 0;  // offsets of the two rarest bytes
};

// Which of the characters that start fences and links a text holds at all.
struct Marks {
  bool fence = false;  // "`" or "~"
  bool link = false;   // "["
};

// Texts the index splits into lines are at most this long, so that a line's place fits in
// 32 bits; a longer one is indexed as empty.
constexpr qsizetype maxText = std::numeric_limits<quint32>::max() - 1;

#if defined(__x86_64__) && defined(__GNUC__)
// lineStarts thirty-two bytes at a time, where the processor can; returns how far it came.
__attribute__((target("avx2"))) qsizetype lineStartsAvx2(const char* s, qsizetype n,
                                                         std::vector<quint32>& found, bool& fence,
                                                         bool& link) {
  const __m256i lf = _mm256_set1_epi8('\n'), tick = _mm256_set1_epi8('`'),
                tilde = _mm256_set1_epi8('~'), bracket = _mm256_set1_epi8('[');
  __m256i marks = _mm256_setzero_si256(), brackets = _mm256_setzero_si256();
  qsizetype i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    for (unsigned feeds = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lf))); feeds;
         feeds &= feeds - 1)
      found.push_back(quint32(i + __builtin_ctz(feeds) + 1));
    marks = _mm256_or_si256(
        marks, _mm256_or_si256(_mm256_cmpeq_epi8(v, tick), _mm256_cmpeq_epi8(v, tilde)));
    brackets = _mm256_or_si256(brackets, _mm256_cmpeq_epi8(v, bracket));
  }
  fence = fence || !_mm256_testz_si256(marks, marks);
  link = link || !_mm256_testz_si256(brackets, brackets);
  return i;
}
#endif

// Where each line begins: 0 and the place after every line feed. The line feeds are found
// sixteen bytes at a time, noting the marks in the same pass, into a list this thread
// reuses, valid until its next call; the caller copies it at its size once.
thread_local std::vector<quint32> foundStarts;

const std::vector<quint32>& lineStartsFound(QByteArrayView text, Marks* marks) {
  const char* s = text.data();
  const qsizetype n = text.size();
  std::vector<quint32>& found = foundStarts;
  found.clear();
  found.push_back(0);
  bool fence = false, link = false;
  qsizetype i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (Utf8Text::wideScans()) i = lineStartsAvx2(s, n, found, fence, link);
#endif
#ifdef __SSE2__
  const __m128i lf = _mm_set1_epi8('\n'), tick = _mm_set1_epi8('`'), tilde = _mm_set1_epi8('~'),
                bracket = _mm_set1_epi8('[');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    for (unsigned feeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))); feeds;
         feeds &= feeds - 1)
      found.push_back(quint32(i + __builtin_ctz(feeds) + 1));
    fence = fence ||
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, tick), _mm_cmpeq_epi8(v, tilde))) != 0;
    link = link || _mm_movemask_epi8(_mm_cmpeq_epi8(v, bracket)) != 0;
  }
#endif
  for (; i < n; ++i) {
    if (s[i] == '\n') found.push_back(quint32(i + 1));
    fence = fence || s[i] == '`' || s[i] == '~';
    link = link || s[i] == '[';
  }
  if (marks) *marks = {fence, link};
  return found;
}

// A huge note's list is not kept for the thread's life.
void releaseLineStarts() {
  if (foundStarts.capacity() > (size_t(1) << 20)) std::vector<quint32>().swap(foundStarts);
}

// Room for the line starts of a text just read into a block, beside it in the same block:
// set by the build while it makes a read note, so that its lines keep nothing on the heap
// (a fresh heap costs a page fault for every 4 KiB it grows).
struct StartsRoom {
  quint32* (*take)(void* context, size_t count);
  void* context;
};
thread_local const StartsRoom* startsRoom = nullptr;

// The line with inline code blanked by spaces; unchanged without a backtick.
QString withoutInlineCode(const QString& line) {
  if (!line.contains(u'`')) return line;
  QString out = line;
  const QList<TextRange> ranges = MarkdownBlocks::inlineCodeRanges(line);
  for (auto it = ranges.crbegin(); it != ranges.crend(); ++it)
    out.replace(it->location, it->length, QString(it->length, u' '));
  return out;
}

// The UTF-8 line with its inline code blanked, into `out`: the line withoutInlineCode
// gives, in UTF-8, with a space for each UTF-16 unit of a blanked character. The code
// spans are those MarkdownBlocks::inlineCodeRanges finds: they start and end at backticks.
void withoutInlineCode(QByteArrayView line, QByteArray& out) {
  out.resize(line.size());
  char* d = out.data();
  qsizetype w = 0, copied = 0;
  auto copy = [&](qsizetype from, qsizetype to) {
    std::memcpy(d + w, line.data() + from, size_t(to - from));
    w += to - from;
  };
  MarkdownBlocks::forEachInlineCode(line, [&](qsizetype from, qsizetype to) {
    copy(copied, from);
    for (qsizetype i = from; i < to; ++i) {
      const uchar b = uchar(line[i]);
      if ((b & 0xc0) != 0x80) d[w++] = ' ';
      if (b >= 0xf0) d[w++] = ' ';  // a pair of units, two spaces
    }
    copied = to;
  });
  copy(copied, line.size());
  out.resize(w);
}

// The UTF-8 text as UTF-16 into `out`, whose room is reused.
void decodeInto(QByteArrayView bytes, QString& out) {
  thread_local QStringDecoder decoder(QStringDecoder::Utf8);
  decoder.resetState();
  if (out.capacity() < bytes.size()) out.reserve(bytes.size());
  out.resize(out.capacity());
  QChar* written = decoder.appendToBuffer(out.data(), bytes);
  out.resize(written - out.constData());
}

bool tagMatches(const QString& tagKey, const QString& key) {
  return tagKey.startsWith(key) && (tagKey.size() == key.size() || tagKey.at(key.size()) == u'/');
}

// Start and length in the raw line of the folded match [from, from + length).
TextRange rawRange(const QList<qsizetype>& origins, qsizetype from, qsizetype length) {
  qsizetype last = from + length;
  // A match that ends inside the expansion of one character takes the whole character.
  while (last > from && last < origins.size() - 1 && origins[last] == origins[last - 1]) ++last;
  const qsizetype start = origins[from];
  return {start, origins[last] - start};
}

// The frontmatter tags, read from the block's bytes.
QStringList frontmatterTags(const NoteLines& lines) {
  return Frontmatter::tagsOfUtf8(lines.utf8());
}

// Calls fn(index) for each line outside fenced code that may hold a tag: the lines of
// linkLines(), filtered by a cheap test first. Stops when fn returns false, and then
// returns false.
// The "#" are found in the whole text, so that a line without one costs nothing.
template <typename Fn>
bool forEachTagLineIndex(const IndexedNote& note, Fn fn) {
  const QByteArray& text = note.lines.utf8();
  const char* s = text.constData();
  const qsizetype n = text.size(), lines = note.lines.size();
  int i = 0;
  qsizetype lineEnd = note.lines.utf8Line(0).size();  // where line i ends in the text
  for (qsizetype p = 0; p + 1 < n; ++p) {
    const void* hit = std::memchr(s + p, '#', size_t(n - p - 1));
    if (!hit) break;
    p = static_cast<const char*>(hit) - s;
    if (!mayHoldTag(QByteArrayView(s + p, 2))) continue;
    // Nor does a "#" right after a letter, number, "_", "/", "#" or "&" (as in the heading
    // of a link, "[[Note#Heading]]"): blanking inline code cannot change that byte into
    // another, as the byte before a "#" outside the code is at most its closing backtick.
    if (p > 0) {
      const uchar b = uchar(s[p - 1]);
      if (b == '_' || b == '/' || b == '#' || b == '&' || (b >= '0' && b <= '9') ||
          ((b | 0x20) >= 'a' && (b | 0x20) <= 'z'))
        continue;
    }
    while (i + 1 < lines && lineEnd < p) {
      const QByteArrayView next = note.lines.utf8Line(++i);
      lineEnd = next.data() - s + next.size();
    }
    if (note.codeLines.isEmpty() || !note.codeLines.contains(i))
      if (!fn(i)) return false;
    p = lineEnd;  // on to the next line
  }
  return true;
}

// The same, calling fn(index, text) with the line's inline code blanked.
template <typename Fn>
bool forEachTagLine(const IndexedNote& note, Fn fn) {
  return forEachTagLineIndex(note,
                             [&](int i) { return fn(i, withoutInlineCode(note.lines.line(i))); });
}

}  // namespace

NoteLines::NoteLines() {
  static const std::shared_ptr<Shared> none = std::make_shared<Shared>();
  m = none;
}

NoteLines::NoteLines(QStringList lines) : m(std::make_shared<Shared>()) {
  m->ownStarts.reserve(size_t(lines.size()));
  for (qsizetype k = 0; k < lines.size(); ++k) {
    if (k > 0) m->text.append('\n');
    if (m->text.size() > maxText) break;  // the rest could not be placed
    m->ownStarts.push_back(quint32(m->text.size()));
    m->text.append(lines[k].toUtf8());
    m->exact = m->exact && !lines[k].contains(u'\n');
  }
  if (m->text.size() > maxText) {
    m->text.clear();
    m->ownStarts.assign(1, 0);
    lines = {QString()};
  }
  m->starts = m->ownStarts;
  fitCapacity(m->text);
  m->list = std::move(lines);
  std::call_once(m->listMade, [] {});
}

NoteLines NoteLines::fromText(const QString& text) { return fromUtf8(text.toUtf8()); }

NoteLines NoteLines::fromUtf8(QByteArray text) {
  NoteLines lines;
  lines.m = std::make_shared<Shared>();
  fitCapacity(text);
  if (text.size() > maxText) text.clear();
  lines.m->text = std::move(text);
  Marks marks;
  const std::vector<quint32>& found = lineStartsFound(lines.m->text, &marks);
  quint32* room = startsRoom ? startsRoom->take(startsRoom->context, found.size()) : nullptr;
  if (room) {
    std::memcpy(room, found.data(), found.size() * sizeof(quint32));
    lines.m->starts = {room, found.size()};
  } else {
    lines.m->ownStarts.assign(found.begin(), found.end());
    lines.m->starts = lines.m->ownStarts;
  }
  releaseLineStarts();
  lines.m->mayHaveFence = marks.fence;
  lines.m->mayHaveLinks = marks.link;
  return lines;
}

qsizetype NoteLines::size() const { return qsizetype(m->starts.size()); }

QString NoteLines::text() const { return QString::fromUtf8(m->text); }

const QByteArray& NoteLines::utf8() const { return m->text; }

QByteArrayView NoteLines::utf8Line(qsizetype i) const {
  if (i < 0 || i >= size()) return {};
  const qsizetype start = m->starts[size_t(i)];
  const qsizetype end = i + 1 < size() ? qsizetype(m->starts[size_t(i) + 1]) - 1 : m->text.size();
  return QByteArrayView(m->text).sliced(start, end - start);
}

QString NoteLines::line(qsizetype i) const { return QString::fromUtf8(utf8Line(i)); }

const QStringList& NoteLines::list() const {
  std::call_once(m->listMade, [this] {
    m->list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) m->list.append(line(i));
  });
  return m->list;
}

bool NoteLines::operator==(const NoteLines& other) const {
  if (m == other.m) return true;
  if (size() != other.size() || m->text != other.m->text) return false;
  return (m->exact && other.m->exact) || list() == other.list();
}

size_t qHash(const NoteLines& lines, size_t seed) { return qHash(lines.utf8(), seed); }

namespace {

// The lines of fenced code blocks. Only a line holding three backticks or tildes in a row
// can open or close a block, so only those lines are copied and scanned: their blocks are
// the blocks of the whole note, as no other line opens or closes one. A block left open
// runs to the note's last line.
// A line that opens or closes a fenced block, as MarkdownBlocks reads it, told from the
// UTF-8 bytes.
struct FenceLine {
  int line = 0;
  bool fence = false;
  char mark = 0;         // "`" or "~"
  int run = 0;           // how many of them
  bool bareInfo = true;  // nothing but whitespace after the run
};

// The fence a line is, when its bytes tell: false where a character beyond ASCII follows the
// run, as it may join the last mark into one character; the string form decides then.
bool readFence(QByteArrayView line, FenceLine& out) {
  out.fence = false;
  qsizetype b = 0;
  while (b < line.size() && (line[b] == ' ' || line[b] == '\t')) ++b;
  QByteArrayView rest = line.sliced(b);
  if (rest.endsWith('\r')) rest.chop(1);
  if (rest.isEmpty() || (rest[0] != '`' && rest[0] != '~')) return true;
  const char mark = rest[0];
  qsizetype run = 0;
  while (run < rest.size() && rest[run] == mark) ++run;
  if (run < rest.size() && uchar(rest[run]) >= 0x80) return false;
  if (run < 3) return true;
  const QByteArrayView info = rest.sliced(run);
  if (mark == '`' && info.contains('`')) return true;
  bool bare = true, ascii = true;
  for (const char c : info) {
    ascii = ascii && uchar(c) < 0x80;
    bare = bare && (c == ' ' || c == '\t');
  }
  if (!ascii) bare = Text::trimmed(QString::fromUtf8(info)).isEmpty();
  out = {out.line, true, mark, int(run), bare};
  return true;
}

// Calls fn(line) for each line that holds a run of three backticks or tildes, in order, until
// fn returns false; returns whether it never did. The runs are found in the whole text, so
// that a line without one costs nothing.
template <typename Fn>
bool forEachRunLine(const NoteLines& lines, Fn fn) {
  const QByteArray& text = lines.utf8();
  const char* s = text.constData();
  const qsizetype n = text.size(), count = lines.size();
  int i = 0;
  qsizetype lineEnd = lines.utf8Line(0).size();  // where line i ends in the text
  qsizetype tick = findRun(text, '`', 3), tilde = findRun(text, '~', 3);
  while (tick >= 0 || tilde >= 0) {
    const qsizetype p = tick < 0 ? tilde : tilde < 0 ? tick : std::min(tick, tilde);
    while (i + 1 < count && lineEnd < p) {
      const QByteArrayView next = lines.utf8Line(++i);
      lineEnd = next.data() - s + next.size();
    }
    if (!fn(i)) return false;
    if (lineEnd >= n) break;
    if (tick >= 0 && tick <= lineEnd) tick = findRun(text, '`', 3, lineEnd + 1);
    if (tilde >= 0 && tilde <= lineEnd) tilde = findRun(text, '~', 3, lineEnd + 1);
  }
  return true;
}

// The lines of the fenced blocks, as MarkdownBlocks::codeBlocks finds them among the lines
// that hold a run, without making a string of any line; nullopt where a line's bytes do
// not tell.
std::optional<QSet<int>> fencedLinesOfBytes(const NoteLines& lines) {
  const qsizetype count = lines.size();
  thread_local std::vector<FenceLine> fences;
  fences.clear();
  const bool told = forEachRunLine(lines, [&](int i) {
    FenceLine fence;
    fence.line = i;
    if (!readFence(lines.utf8Line(i), fence)) return false;
    if (fence.fence) fences.push_back(fence);
    return true;
  });
  if (!told) return std::nullopt;
  // Each opening fence runs to the first fence of its mark, at least as long, with no info.
  thread_local std::vector<std::pair<int, int>> blocks;
  blocks.clear();
  qsizetype total = 0;
  for (size_t k = 0; k < fences.size();) {
    const FenceLine& open = fences[k];
    size_t close = k + 1;
    while (close < fences.size() && !(fences[close].mark == open.mark &&
                                      fences[close].run >= open.run && fences[close].bareInfo))
      ++close;
    const int end = close < fences.size() ? fences[close].line : int(count) - 1;
    blocks.emplace_back(open.line, end);
    total += end - open.line + 1;
    if (close >= fences.size()) break;
    k = close + 1;
  }
  QSet<int> fenced;
  if (blocks.empty()) return fenced;
  fenced.reserve(total);
  for (const auto& [from, to] : blocks)
    for (int k = from; k <= to; ++k) fenced.insert(k);
  return fenced;
}

QSet<int> fencedLines(const NoteLines& lines) {
  if (std::optional<QSet<int>> fenced = fencedLinesOfBytes(lines)) return std::move(*fenced);
  const qsizetype count = lines.size();
  QStringList candidates;
  QList<int> at;
  forEachRunLine(lines, [&](int i) {
    if (hasFenceRun(lines.utf8Line(i))) {
      candidates.append(lines.line(i));
      at.append(i);
    }
    return true;
  });
  const QList<MarkdownBlocks::CodeBlock> blocks = MarkdownBlocks::codeBlocks(candidates);
  qsizetype total = 0;
  for (const MarkdownBlocks::CodeBlock& block : blocks)
    total += (block.closed ? at[block.end] : int(count) - 1) - at[block.start] + 1;
  QSet<int> fenced;
  fenced.reserve(total);
  for (const MarkdownBlocks::CodeBlock& block : blocks) {
    const int end = block.closed ? at[block.end] : int(count) - 1;
    for (int k = at[block.start]; k <= end; ++k) fenced.insert(k);
  }
  return fenced;
}

}  // namespace

IndexedNote::IndexedNote(NoteSource source, NoteLines lines, QStringList propertyTags)
    : source(std::move(source)), lines(std::move(lines)), propertyTags(std::move(propertyTags)) {
  if (this->lines.isEmpty()) this->lines = NoteLines::fromText(QString());  // one empty line
  if (hasFenceRun(this->lines.utf8())) codeLines = fencedLines(this->lines);
}

IndexedNote IndexedNote::fromText(NoteSource source, const QString& text) {
  return fromUtf8(std::move(source), text.toUtf8());
}

IndexedNote IndexedNote::fromUtf8(NoteSource source, QByteArray text) {
  IndexedNote note;
  note.source = std::move(source);
  note.lines = NoteLines::fromUtf8(std::move(text));
  note.propertyTags = frontmatterTags(note.lines);
  if (note.lines.m->mayHaveFence && hasFenceRun(note.lines.utf8()))
    note.codeLines = fencedLines(note.lines);
  return note;
}

size_t qHash(const IndexedNote& note, size_t seed) {
  const size_t h = qHashMulti(seed, note.source, note.lines, note.propertyTags);
  return qHashRangeCommutative(note.codeLines.begin(), note.codeLines.end(), h);
}

QList<std::pair<int, QString>> IndexedNote::linkLines() const {
  QList<std::pair<int, QString>> out;
  out.reserve(lines.size());
  for (int i = 0; i < lines.size(); ++i) {
    if (codeLines.contains(i)) continue;
    out.append({i, withoutInlineCode(lines.line(i))});
  }
  return out;
}

int IndexedNote::tagsLineIndex() const {
  if (!lines.utf8Line(0).startsWith("---")) return 0;
  const int n = Frontmatter::lineCount(lines);
  for (int i = 0; i < n && i < lines.size(); ++i)
    if (Text::lower(lines.line(i)).startsWith(QLatin1String("tags:"))) return i;
  return 0;
}

// What a note brings to the index besides itself, worked out for each note on its own.
struct NoteIndex::Prepared {
  // What the build parses besides the links: every tag the note holds (frontmatter tags
  // first, then those of its lines in order) with its name key, so that counting the tags
  // of the whole index reads no line again. Every parsed note of an index is one of these.
  struct Tag {
    QString name;
    QString key;
  };
  struct TaggedParsed : Parsed {
    std::vector<Tag> tags;
    // For a note read from its file: the point of the folders' change events after which
    // the file was last found to hold this text (read, or checked, by a build that began
    // there), 0 when never; and whether the file has other names, through which it may
    // change unseen. Later builds share the parse and move the point on.
    mutable std::atomic<quint64> checkedAt{0};
    mutable std::atomic<bool> otherNames{false};
  };

  IndexedNote note;
  ParsedPtr parsed;
  QString pathKey;  // made by assemble
  QString id;       // the note's id, for the id table while the note is moved
};

namespace {

// Where a note's text names link targets, without the link parser: the text after every
// "[[" up to the first "]", "|", "#" or line end is what the parser would take as the
// target (those are ASCII, so no byte of another character is taken for them); it is
// trimmed where it is resolved. Lines with inline code are left to the parser, since
// blanking the code can change a target. Lines of fenced code name none.
template <typename LinkRef>
std::vector<LinkRef> findLinkRefs(const QByteArray& text, std::span<const quint32> starts,
                                  const QSet<int>& code) {
  // Found into a list this thread reuses, then copied at its size: a list grown step by
  // step leaves spare room behind in every note the index keeps.
  thread_local std::vector<LinkRef> refs;
  refs.clear();
  const int lineCount = int(starts.size());
  const char* s = text.constData();
  const qsizetype n = text.size();
  int line = 0;
  bool tick = false;  // the line holds a backtick
  int tickLine = -1;  // the line `tick` was found for
  for (qsizetype p = findRun(text, '[', 2); p >= 0; p = findRun(text, '[', 2, p + 1)) {
    while (line + 1 < lineCount && starts[size_t(line) + 1] <= p) ++line;
    if (!code.isEmpty() && code.contains(line)) continue;
    if (tickLine != line) {
      const qsizetype begin = starts[size_t(line)];
      const qsizetype end = line + 1 < lineCount ? qsizetype(starts[size_t(line) + 1]) - 1 : n;
      tick = QByteArrayView(text).sliced(begin, end - begin).contains('`');
      tickLine = line;
    }
    if (tick) {
      if (refs.empty() || refs.back().line != line || refs.back().length >= 0)
        refs.push_back({line, 0, -1});
      continue;
    }
    qsizetype end = p + 2;
    while (end < n) {
      const char c = s[end];
      if (c == ']' || c == '|' || c == '#' || c == '\n') break;
      ++end;
    }
    // Offsets are kept in 32 bits; links beyond 2 GiB of one note are not followed.
    const qsizetype start = p + 2;
    if (end > start && end <= std::numeric_limits<int>::max())
      refs.push_back({line, int(start), int(end - start)});
  }
  std::vector<LinkRef> found(refs.begin(), refs.end());
  if (refs.capacity() > (size_t(1) << 16)) std::vector<LinkRef>().swap(refs);  // one huge note
  return found;
}

// The texts of the notes a build reads, packed into blocks of 2 MiB: texts taken one by one
// from a fresh heap make it grow step by step, a page fault for every 4 KiB (dear where page
// faults are, as on many virtual machines); a block is aligned so that the kernel may back
// it with one huge page. A block lives while a note's text lies in it.
// The blocks of one build are slices of one range mapped before the threads start: mapping
// memory while they run stalls every thread that faults meanwhile (and a lock held across
// it, every thread that reads). Each thread takes its texts from a stretch of a block it
// holds alone, whose pages it puts in place with one call as it takes it: the lock is taken
// once for many notes, and no text is read into a page not yet there.
class TextBlocks {
 public:
  struct Piece {
    char* data = nullptr;
    std::shared_ptr<const void> keep;
  };

  // For a build that reads `notes` texts.
  explicit TextBlocks(qsizetype notes) : m_notes(notes) {
    void* raw = ::mmap(nullptr, size_t(rangeSize + blockSize), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (raw == MAP_FAILED) return;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + uintptr_t(blockSize) - 1) & ~(uintptr_t(blockSize) - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const uintptr_t end = start + uintptr_t(rangeSize + blockSize);
    if (end > aligned + uintptr_t(rangeSize))
      ::munmap(reinterpret_cast<void*>(aligned + uintptr_t(rangeSize)),
               end - aligned - uintptr_t(rangeSize));
    m_range = reinterpret_cast<char*>(aligned);
    ::madvise(m_range, size_t(rangeSize), MADV_HUGEPAGE);
  }

  // The slices no text lies in go back at once.
  ~TextBlocks() {
    const qsizetype used = m_rangeUsed * blockSize;
    if (m_range && used < rangeSize) ::munmap(m_range + used, size_t(rangeSize - used));
  }

  // Room for `size` bytes, or none (then the text goes to the heap): for a note's text, or
  // for what goes beside the text just taken. A thread keeps the rest of its last stretch
  // beside the one it fills, for pieces that fit it (the line starts of a note are small):
  // the blocks stay nearly full.
  Piece take(qsizetype size, bool text = true) {
    if (size > maxPiece) return {};
    const qsizetype room = (size + 15) & ~qsizetype(15);
    thread_local Stretch mine[2];      // the stretch being filled, and the rest of the one before
    thread_local qsizetype texts = 0;  // taken since this thread last took a stretch
    if (mine[0].build != m_id) {
      mine[0] = mine[1] = {};
      texts = 0;
    }
    texts += text ? 1 : 0;
    Stretch* into = nullptr;
    if (mine[1].data && mine[1].used + room <= mine[1].size) {
      into = &mine[1];
    } else if (mine[0].data && mine[0].used + room <= mine[0].size) {
      into = &mine[0];
    } else {
      const Stretch fresh = takeStretch(room, std::max(room, stretchSize), texts);
      texts = 0;
      if (!fresh.data) return {};
      if (!mine[1].data || mine[0].size - mine[0].used > mine[1].size - mine[1].used)
        mine[1] = mine[0];
      mine[0] = fresh;
      into = &mine[0];
    }
    Piece piece{into->data + into->used, *into->block};
    into->used += room;
    return piece;
  }

 private:
  static constexpr qsizetype blockSize = qsizetype(2) << 20;
  static constexpr qsizetype maxPiece = blockSize / 8;
  static constexpr qsizetype stretchSize = qsizetype(64) << 10;
  // The most one build packs; the texts beyond go to the heap. Only what is used is backed.
  static constexpr qsizetype rangeSize = qsizetype(256) << 20;

  // Part of a block, for one thread during one build. It names the block only by where
  // this build keeps it, so that a thread keeps no block alive after the build.
  struct Stretch {
    quint64 build = 0;
    char* data = nullptr;
    qsizetype used = 0;
    qsizetype size = 0;
    const std::shared_ptr<const void>* block = nullptr;
  };

  // A stretch of `room` bytes, or more up to `size`, its pages in place, for a thread that
  // has taken `texts` texts since its last one.
  Stretch takeStretch(qsizetype room, qsizetype size, qsizetype texts) {
    std::unique_lock<std::mutex> guard(m_lock);
    m_texts += texts;
    if (m_blocks.empty() || m_used + room > blockSize) {
      void* block = spareBlock();
      if (!block && m_range && (m_rangeUsed + 1) * blockSize <= rangeSize) {
        block = m_range + m_rangeUsed++ * blockSize;
        // A huge page is backed whole: a block the texts still to come (as many bytes each
        // as those so far) will fill to less than half is backed page by page.
        if (m_handed > 0 && m_texts > 0 && m_handed / m_texts * (m_notes - m_texts) < blockSize / 2)
          ::madvise(block, size_t(blockSize), MADV_NOHUGEPAGE);
      }
      if (!block) return {};
      m_blocks.push_back(held(block));
      m_used = 0;
    }
    const qsizetype take = std::min(size, blockSize - m_used);
    char* base = static_cast<char*>(const_cast<void*>(m_blocks.back().get()));
    const Stretch stretch{m_id, base + m_used, 0, take, &m_blocks.back()};
    m_used += take;
    m_handed += take;
    guard.unlock();
    HeapReserve::putInPlace(stretch.data, size_t(take));
    return stretch;
  }

  // Blocks of an index that was freed wait here for the next build, up to a bound: a fresh
  // block costs the kernel zeroing its pages, as much again as reading the texts into it.
  struct Spare {
    std::mutex lock;
    std::vector<void*> blocks;
  };
  static constexpr size_t maxSpare = 16;

  static Spare& spare() {
    static Spare* kept = new Spare;  // never freed: blocks may be dropped at exit
    return *kept;
  }

  static void* spareBlock() {
    Spare& s = spare();
    const std::lock_guard<std::mutex> guard(s.lock);
    if (s.blocks.empty()) return nullptr;
    void* block = s.blocks.back();
    s.blocks.pop_back();
    return block;
  }

  static std::shared_ptr<const void> held(void* block) {
    return std::shared_ptr<const void>(block, [](const void* p) {
      void* raw = const_cast<void*>(p);
      {
        Spare& s = spare();
        const std::lock_guard<std::mutex> guard(s.lock);
        if (s.blocks.size() < maxSpare) {
#ifdef MADV_FREE
          // The kernel may take the pages back when memory runs short; until then they
          // stay in place for the next build.
          ::madvise(raw, size_t(blockSize), MADV_FREE);
#endif
          s.blocks.push_back(raw);
          return;
        }
      }
      ::munmap(raw, size_t(blockSize));
    });
  }

  static quint64 nextId() {
    static std::atomic<quint64> last{0};
    return ++last;
  }

  const quint64 m_id = nextId();
  const qsizetype m_notes;
  qsizetype m_texts = 0;   // taken, as far as the threads have told
  qsizetype m_handed = 0;  // bytes handed out in stretches
  char* m_range = nullptr;
  qsizetype m_rangeUsed = 0;  // slices of the range handed out
  std::mutex m_lock;
  // The blocks of this build, the last one being filled; a deque, so that a block's entry
  // stays in place while others are added.
  std::deque<std::shared_ptr<const void>> m_blocks;
  qsizetype m_used = 0;  // of the last block
};

// The file's text and what its file was when it was read: nullopt for the text when it is
// missing, unreadable or not UTF-8 (as Files::readText), an origin without size then. The
// bytes are kept as they are, a leading byte order mark dropped. With `blocks`, the text
// may lie in one of them, held by `keep`.
template <typename Origin>
std::optional<QByteArray> readWithOrigin(const QString& path, Origin* origin,
                                         quint64* names = nullptr, TextBlocks* blocks = nullptr,
                                         std::shared_ptr<const void>* keep = nullptr) {
  // The name is encoded into room this thread reuses (QFile::encodeName is UTF-8 on Unix
  // as of Qt 6).
  thread_local QByteArray name;
  thread_local QStringEncoder encoder(QStringEncoder::Utf8);
  encoder.resetState();
  name.resize(path.size() * 3 + 1);
  char* end = encoder.appendToBuffer(name.data(), path);
  *end = '\0';
  const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
  if (name.capacity() > (1 << 16)) name = QByteArray();
  if (fd < 0) return std::nullopt;
  struct stat st;
  std::optional<QByteArray> text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // One byte more than the size said, so that the end of an unchanged file is seen
    // without growing the buffer: a grown buffer costs a copy and fresh pages, for every
    // note of the vault.
    const qsizetype size = qsizetype(st.st_size) + 1;
    TextBlocks::Piece piece = blocks && keep ? blocks->take(size) : TextBlocks::Piece{};
    QByteArray bytes;
    if (!piece.data) bytes = QByteArray(size, Qt::Uninitialized);
    char* buffer = piece.data ? piece.data : bytes.data();
    qsizetype capacity = size, got = 0;
    bool failed = false;
    // The file may grow or shrink while it is read: read to its end, whatever the size said.
    for (;;) {
      if (got == capacity) {
        if (piece.data) {  // grown past its room: on to the heap
          bytes = QByteArray(piece.data, got);
          piece = {};
        }
        bytes.resize(std::max<qsizetype>(4096, capacity * 2));
        buffer = bytes.data();
        capacity = bytes.size();
      }
      const ssize_t n = ::read(fd, buffer + got, size_t(capacity - got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) break;
      got += n;
      // Short of the byte past the size the file had, and at that size: the end, without
      // one more call to find it. A file that changed meanwhile has another record, and is
      // read again by the next rebuild.
      if (got == qsizetype(st.st_size) && got < capacity) break;
    }
    if (!failed) {
      const qsizetype skip = got >= 3 && std::memcmp(buffer, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
      if (Utf8Text::isValid(QByteArrayView(buffer + skip, got - skip))) {
        if (piece.data) {
          // A block may be used again, so the byte past the text is set, as the heap's
          // texts have it (a piece is always one byte longer than what was read into it).
          buffer[got] = '\0';
          text = QByteArray::fromRawData(buffer + skip, got - skip);
          *keep = std::move(piece.keep);
        } else {
          bytes.truncate(got);
          if (skip) bytes.remove(0, skip);
          text = std::move(bytes);
        }
      }
      origin->size = qint64(st.st_size);
      origin->modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      origin->inode = quint64(st.st_ino);
      origin->device = quint64(st.st_dev);
      if (names) *names = quint64(st.st_nlink);
    }
  }
  ::close(fd);
  return text;
}

// What a hash from paths or ids to notes takes, about, per note.
constexpr size_t tableBytesPerNote = 64;

// What a thread that reads and parses notes for a whole build allocates, about: the lines,
// links and tags of its share of a library at the collector's cap.
constexpr size_t heapPerThread = size_t(768) << 10;

// A file changed within this span before a build began may change again within the same
// tick of the file system's clock, keeping its size and time: such a text is read anew on
// the next rebuild.
constexpr qint64 settleNs = 2'000'000'000;

qint64 nowNs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

NoteIndex::Prepared NoteIndex::prepare(IndexedNote note, TextOrigin origin) {
  Prepared p;
  auto parsed = std::make_shared<Prepared::TaggedParsed>();
  parsed->origin = origin;
  if (note.lines.m->mayHaveLinks)
    parsed->refs = findLinkRefs<LinkRef>(note.lines.utf8(), note.lines.m->starts, note.codeLines);
  // Found into a list this thread reuses, then moved at its size. A key equal to its name
  // (as most are) shares the name's text.
  thread_local std::vector<Prepared::Tag> tags;
  tags.clear();
  auto add = [&](const QString& name) { tags.push_back({name, nameKey(name)}); };
  for (const QString& tag : note.propertyTags) add(tag);
  // The tags are found in the UTF-8 lines; only a line with inline code, which blanking
  // could change, is read as a string.
  thread_local std::vector<QByteArrayView> names;
  forEachTagLineIndex(note, [&](int i) {
    const QByteArrayView line = note.lines.utf8Line(i);
    if (line.contains('`')) {
      const QString text = withoutInlineCode(note.lines.line(i));
      if (text.contains(u'#'))
        for (const WikiLinks::Tag& tag : WikiLinks::tags(text)) add(tag.name);
      return true;
    }
    names.clear();
    WikiLinks::tagNames(line, names);
    for (const QByteArrayView name : names) {
      const TagNames& made = tagNamesOf(name);
      tags.push_back({made.name, made.key});
    }
    return true;
  });
  parsed->tags.assign(std::make_move_iterator(tags.begin()), std::make_move_iterator(tags.end()));
  tags.clear();
  if (tags.capacity() > (size_t(1) << 12)) std::vector<Prepared::Tag>().swap(tags);
  p.parsed = std::move(parsed);
  p.note = std::move(note);
  return p;
}

NoteIndex::Prepared NoteIndex::reuse(const NoteSource& source, const IndexedNote& note,
                                     ParsedPtr parsed) {
  Prepared p;
  p.note.source = source;
  p.note.lines = note.lines;
  p.note.propertyTags = note.propertyTags;
  p.note.codeLines = note.codeLines;
  p.parsed = std::move(parsed);
  return p;
}

NoteIndex::NoteIndex(QList<IndexedNote> notes) {
  std::vector<Prepared> prepared(size_t(notes.size()));
  const QList<IndexedNote>& given = notes;  // read only, so that no thread detaches it
  Parallel::forEach(
      given.size(), [&](qsizetype i) { prepared[size_t(i)] = prepare(given[i], {}); }, noteBatch);
  notes.clear();
  assemble(std::move(prepared));
}

namespace {

// The pages of [data, data + bytes), room where nothing lives yet, written once, so that
// whoever writes them next takes no fault. Where the kernel can, they are first put in
// place in one call, which costs it less than a fault each.
void touchPages(const char* data, size_t bytes) {
  if (bytes == 0) return;
  static const auto page = uintptr_t(::sysconf(_SC_PAGESIZE));
  HeapReserve::putInPlace(data, bytes);
  // Nothing lives there yet: a zero written is as good as any.
  auto* d = const_cast<volatile unsigned char*>(reinterpret_cast<const unsigned char*>(data));
  for (size_t at = 0; at < bytes; at += page) d[at] = 0;
  d[bytes - 1] = 0;
}

}  // namespace

// The name keys of the notes' titles and aliases, as a table of claims. A claim is a
// note's title or one of its aliases, numbered titles first, in note order, then aliases,
// in note and alias order: of the claims of one key, the lowest number wins. A slot holds
// a key's hash and its winning claim; the key itself is made again from the claimed name
// when a lookup meets its hash, so the table holds no strings and is made on several
// threads at once.
struct NoteIndex::KeyTable {
  struct Free {
    void operator()(quint64* p) const { std::free(p); }
  };
  std::unique_ptr<quint64[], Free> cells;  // hash << 32 | (claim + 1); 0 when free
  quint64 mask = 0;
  int count = 0;
  // For each note, the number of its first alias claim counted after the titles.
  std::vector<quint32> aliasStarts;

  static quint32 hashOf(QStringView key) { return quint32(qHash(key, 0)); }

  // The note and which of its names (0 the title, k + 1 alias k) a claim is.
  std::pair<int, int> claimOf(quint32 claim) const {
    if (claim < quint32(count)) return {int(claim), 0};
    const quint32 alias = claim - quint32(count);
    const auto after = std::upper_bound(aliasStarts.begin(), aliasStarts.end(), alias);
    const int note = int(after - aliasStarts.begin()) - 1;
    return {note, int(alias - aliasStarts[size_t(note)]) + 1};
  }

  static const QString& nameOf(const NoteSource& source, int which) {
    return which == 0 ? source.title : source.aliases[which - 1];
  }

  // Whether the slot's claimed name has this key; `sourceOf` gives a note's source. An
  // ASCII name's key is the name trimmed of blanks in lower case, compared as it is read.
  template <typename SourceOf>
  bool claimHasKey(quint64 slot, QStringView key, const SourceOf& sourceOf) const {
    const auto [note, which] = claimOf(quint32(slot) - 1);
    const QString& name = nameOf(sourceOf(note), which);
    if (TextFold::isAscii(name)) {
      const QStringView t = TextFold::trimmedBlanks(name);
      if (t.size() != key.size()) return false;
      const char16_t* a = reinterpret_cast<const char16_t*>(t.utf16());
      const char16_t* b = reinterpret_cast<const char16_t*>(key.utf16());
      for (qsizetype i = 0; i < t.size(); ++i)
        if (char16_t(a[i] >= u'A' && a[i] <= u'Z' ? a[i] + 32 : a[i]) != b[i]) return false;
      return true;
    }
    thread_local QString made;
    if (made.capacity() > (1 << 12)) made = QString();
    nameKeyInto(name, made);
    return made == key;
  }

  // Claims `key` for `claim`; safe on several threads at once. A slot, once it holds a
  // key, holds that key for good: only a lower claim of it takes its place.
  template <typename SourceOf>
  void claim(const QString& key, quint32 claim, const SourceOf& sourceOf) {
    const quint32 hash = hashOf(key);
    const quint64 mine = (quint64(hash) << 32) | (quint64(claim) + 1);
    for (quint64 s = hash & mask;; s = (s + 1) & mask) {
      std::atomic_ref<quint64> slot(cells[s]);
      quint64 now = slot.load(std::memory_order_acquire);
      bool sameKey = false;
      for (;;) {
        if (now == 0) {
          if (slot.compare_exchange_weak(now, mine, std::memory_order_acq_rel)) return;
          continue;
        }
        if (quint32(now >> 32) != hash) break;
        if (!sameKey && !claimHasKey(now, key, sourceOf)) break;
        sameKey = true;
        if (quint32(now) - 1 <= claim) return;
        if (slot.compare_exchange_weak(now, mine, std::memory_order_acq_rel)) return;
      }
    }
  }

  template <typename SourceOf>
  int find(QStringView key, const SourceOf& sourceOf) const {
    if (key.isEmpty()) return -1;  // no empty key is claimed
    const quint32 hash = hashOf(key);
    for (quint64 s = hash & mask;; s = (s + 1) & mask) {
      const quint64 now = std::atomic_ref<quint64>(cells[s]).load(std::memory_order_relaxed);
      if (now == 0) return -1;
      if (quint32(now >> 32) == hash && claimHasKey(now, key, sourceOf))
        return claimOf(quint32(now) - 1).first;
    }
  }
};

int NoteIndex::keyPosition(QStringView key) const {
  if (!m_byKey) return -1;
  return m_byKey->find(
      key, [this](int note) -> const NoteSource& { return std::as_const(m_notes)[note].source; });
}

// True when the sorted notes have the names, ids and paths that `previous` has at the
// same places: its name, path and id tables are then this index's too, and so is where
// every unchanged note links.
bool NoteIndex::sameNamesAndPlaces(const std::vector<Prepared>& prepared,
                                   const std::vector<int>& order, const NoteIndex& previous) const {
  if (previous.m_notes.size() != qsizetype(order.size()) ||
      previous.m_parsed.size() != order.size())
    return false;
  for (size_t i = 0; i < order.size(); ++i) {
    const NoteSource& now = prepared[size_t(order[i])].note.source;
    const NoteSource& was = previous.m_notes[qsizetype(i)].source;
    if (now.kind != was.kind || now.title != was.title || now.aliases != was.aliases ||
        now.id != was.id || now.canonicalPath() != was.canonicalPath())
      return false;
  }
  return true;
}

void NoteIndex::assemble(std::vector<Prepared> prepared, const NoteIndex* previous) {
  // Sorted by kind, stable within a kind; the order is sorted rather than the notes, which
  // are large to move.
  const int count = int(prepared.size());
  std::vector<int> order(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) order[size_t(i)] = i;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return int(prepared[size_t(a)].note.source.kind) < int(prepared[size_t(b)].note.source.kind);
  });
  const bool same = previous && sameNamesAndPlaces(prepared, order, *previous);
  // The name keys are claimed while they are made, on several threads; each note's path
  // key and id are set aside for their tables.
  std::shared_ptr<KeyTable> keys;
  if (!same) {
    std::vector<int> position(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) position[size_t(order[size_t(i)])] = i;
    keys = std::make_shared<KeyTable>();
    keys->count = count;
    keys->aliasStarts.resize(size_t(count) + 1);
    for (int i = 0; i < count; ++i)
      keys->aliasStarts[size_t(i) + 1] =
          keys->aliasStarts[size_t(i)] +
          quint32(prepared[size_t(order[size_t(i)])].note.source.aliases.size());
    const quint64 claims = quint64(count) + keys->aliasStarts.back();
    quint64 size = 16;
    while (size < claims + claims / 2) size *= 2;
    // Zeroed by the kernel where the memory is fresh: its pages come in as claims land.
    keys->cells.reset(static_cast<quint64*>(std::calloc(size, sizeof(quint64))));
    if (!keys->cells) throw std::bad_alloc();
    keys->mask = size - 1;
    const auto sourceOf = [&](int note) -> const NoteSource& {
      return prepared[size_t(order[size_t(note)])].note.source;
    };
    // Meanwhile two threads put the pages of the notes' list in place, a batch each: a page
    // first written costs a fault, far more than writing it, and the faults of a process
    // are taken only about two at a time.
    m_notes.reserve(count);
    m_parsed.reserve(size_t(count));
    const auto* notesFrom = reinterpret_cast<const char*>(m_notes.constData());
    const size_t notesBytes = size_t(count) * sizeof(IndexedNote);
    // A small list takes no thread of its own: waking one costs more.
    const qsizetype touchJobs = count >= smallIndex ? 2 * noteBatch : 0;
    Parallel::forEach(
        touchJobs + count,
        [&](qsizetype job) {
          if (job < touchJobs) {
            const size_t half = notesBytes / 2;
            if (job == 0) touchPages(notesFrom, half);
            if (job == noteBatch) touchPages(notesFrom + half, notesBytes - half);
            return;
          }
          const qsizetype i = job - touchJobs;
          Prepared& p = prepared[size_t(i)];
          const NoteSource& source = p.note.source;
          const int at = position[size_t(i)];
          thread_local QString key;
          if (key.capacity() > (1 << 12)) key = QString();
          nameKeyInto(source.title, key);
          if (!key.isEmpty()) keys->claim(key, quint32(at), sourceOf);
          for (qsizetype a = 0; a < source.aliases.size(); ++a) {
            nameKeyInto(source.aliases[a], key);
            if (!key.isEmpty())
              keys->claim(key, quint32(count) + keys->aliasStarts[size_t(at)] + quint32(a),
                          sourceOf);
          }
          p.pathKey = source.canonicalPath();
          p.id = source.id;
        },
        noteBatch);
  }
  auto moveNotes = [&] {
    m_notes.reserve(count);
    m_parsed.reserve(size_t(count));
    for (int i : order) {
      m_notes.append(std::move(prepared[size_t(i)].note));
      m_parsed.push_back(std::move(prepared[size_t(i)].parsed));
    }
  };
  if (same) {
    moveNotes();
    // The tables are shared with the previous index, and so are the links of every note
    // whose text is the one it had; when no note's links changed, the backlinks too.
    m_byKey = previous->m_byKey;
    m_byPath = previous->m_byPath;
    m_byId = previous->m_byId;
    m_linkSpots.reserve(size_t(count));
    bool linksChanged = false;
    for (int n = 0; n < count; ++n) {
      const LinkSpots& was = previous->m_linkSpots[size_t(n)];
      if (m_parsed[size_t(n)] == previous->m_parsed[size_t(n)]) {
        m_linkSpots.push_back(was);
        continue;
      }
      LinkSpots now = resolveRefs(n);
      linksChanged = linksChanged || *now != *was;
      m_linkSpots.push_back(std::move(now));
    }
    if (linksChanged)
      makeBacklinkTable();
    else
      m_backlinks = previous->m_backlinks;
    return;
  }
  // The notes are moved on this thread, into pages already in place.
  moveNotes();
  m_byKey = std::move(keys);
  // Each note's links are resolved on their own, on several threads: the keys are all in
  // place. Meanwhile the paths and the ids are made into tables, each on a thread of its
  // own: each is a long walk through memory that misses the caches. The keys are moved
  // into the hashes: they were made on other threads, and counting references to them
  // would cost a trip to those threads' caches each. The one that ends last frees the
  // prepared notes, so that the backlink table takes their memory, whose pages are in
  // place, rather than pages the heap has yet to fault in.
  m_linkSpots.assign(size_t(count), {});
  std::atomic<int> tablesLeft{2};
  auto tableMade = [&] {
    if (tablesLeft.fetch_sub(1) == 1) std::vector<Prepared>().swap(prepared);
  };
  auto makeTable = [&](qsizetype job) {
    if (job == 0 || job == noteBatch)
      HeapReserve::forThisThread(size_t(count) * tableBytesPerNote, HeapReserve::Burst::tables);
    if (job == 0) {
      m_byPath.reserve(count);
      for (int i = count - 1; i >= 0; --i)
        m_byPath.insert(std::move(prepared[size_t(order[size_t(i)])].pathKey), i);
      tableMade();
    } else if (job == noteBatch) {
      m_byId.reserve(count);
      for (int i = count - 1; i >= 0; --i)
        m_byId.insert(std::move(prepared[size_t(order[size_t(i)])].id), i);
      tableMade();
    }
  };
  // A batch each, so that no thread takes both; in a small index, where waking a thread
  // costs more, they are made first on this thread.
  const qsizetype tableJobs = 2 * noteBatch;
  const qsizetype firstJob = count >= smallIndex ? 0 : tableJobs;
  for (qsizetype job = 0; job < firstJob; job += noteBatch) makeTable(job);
  Parallel::forEach(
      tableJobs - firstJob + count,
      [&](qsizetype at) {
        const qsizetype job = at + firstJob;
        if (job < tableJobs) {
          makeTable(job);
        } else {
          const int n = int(job - tableJobs);
          m_linkSpots[size_t(n)] = resolveRefs(n);
        }
      },
      noteBatch);
  makeBacklinkTable();
}

namespace {

// NoteIndex::resolvePosition for a target of ASCII bytes, with `key` as room for the keys
// it looks up.
template <typename Find>
int resolveAsciiPosition(const Find& find, QByteArrayView t, QString& key) {
  // As resolvePosition: blanks (and so the link parser's trimming) off both ends, ".md"
  // dropped, then the whole, then the last piece between slashes. An ASCII key is the
  // text in lower case.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  auto lookUp = [&](QByteArrayView piece) {
    while (!piece.isEmpty() && blank(piece.front())) piece = piece.sliced(1);
    while (!piece.isEmpty() && blank(piece.back())) piece.chop(1);
    if (piece.isEmpty()) return -1;
    key.resize(piece.size());
    char16_t* d = reinterpret_cast<char16_t*>(key.data());
    for (qsizetype i = 0; i < piece.size(); ++i) {
      const char c = piece[i];
      d[i] = char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    return find(key);
  };
  while (!t.isEmpty() && blank(t.front())) t = t.sliced(1);
  while (!t.isEmpty() && blank(t.back())) t.chop(1);
  if (t.size() >= 3 && t[t.size() - 3] == '.' && (t[t.size() - 2] | 0x20) == 'm' &&
      (t[t.size() - 1] | 0x20) == 'd')
    t.chop(3);
  if (const int pos = lookUp(t); pos >= 0) return pos;
  qsizetype end = t.size();
  while (end > 0 && t[end - 1] == '/') --end;
  if (end == 0) return -1;
  const qsizetype start = t.lastIndexOf('/', end - 1) + 1;
  if (end > start && end - start < t.size()) return lookUp(t.sliced(start, end - start));
  return -1;
}

}  // namespace

NoteIndex::LinkSpots NoteIndex::resolveRefs(int n) const {
  // Found into a list this thread reuses, then copied at its size.
  thread_local std::vector<LinkSpot> spots;
  spots.clear();
  const IndexedNote& note = std::as_const(m_notes)[n];  // no detach check on any thread
  const QByteArray& text = note.lines.utf8();
  size_t lineFrom = 0;  // where the spots of the last line begin
  // Each target once per line.
  auto add = [&](int line, int target) {
    if (target < 0) return;
    if (spots.empty() || spots.back().line != line) lineFrom = spots.size();
    for (size_t s = lineFrom; s < spots.size(); ++s)
      if (spots[s].target == target) return;
    spots.push_back({line, target});
  };
  thread_local QString key;  // room for the keys looked up
  if (key.capacity() > (1 << 12)) key = QString();
  for (const LinkRef& ref : m_parsed[size_t(n)]->refs) {
    if (ref.length >= 0 && isAscii(QByteArrayView(text).sliced(ref.start, ref.length))) {
      add(ref.line, resolveAsciiPosition([this](QStringView k) { return keyPosition(k); },
                                         QByteArrayView(text).sliced(ref.start, ref.length), key));
      continue;
    }
    if (ref.length >= 0) {
      // Converted into room this thread reuses, then trimmed as the link parser trims its
      // target: tabs and all space separators.
      thread_local QString target;
      decodeInto(QByteArrayView(text.constData() + ref.start, ref.length), target);
      qsizetype start = 0, end = target.size();
      while (start < end && Text::isWhitespace(target[start].unicode())) ++start;
      while (end > start && Text::isWhitespace(target[end - 1].unicode())) --end;
      if (end > start)
        add(ref.line, resolvePosition(QStringView(target).mid(start, end - start), key));
      if (target.capacity() > (1 << 12)) target = QString();  // one long target keeps none
      continue;
    }
    thread_local QByteArray blanked;
    thread_local QString line;
    withoutInlineCode(note.lines.utf8Line(ref.line), blanked);
    decodeInto(blanked, line);
    if (line.capacity() > (1 << 16)) {  // one long line keeps none
      blanked = QByteArray();
      line = QString();
    }
    WikiLinkScan::forEachLink(line, [&](TextRange, QStringView target) {
      add(ref.line, resolvePosition(target, key));
      return true;
    });
  }
  auto made = std::make_shared<const std::vector<LinkSpot>>(spots.begin(), spots.end());
  if (spots.capacity() > (size_t(1) << 16)) std::vector<LinkSpot>().swap(spots);
  return made;
}

// The backlink table: for every note, the lines of other notes whose links may lead to it,
// one entry per line, in index order. Counted first, then filled, so it takes two arrays.
void NoteIndex::makeBacklinkTable() {
  const size_t count = size_t(m_notes.size());
  auto table = std::make_shared<BacklinkTable>();
  std::vector<int>& starts = table->starts;
  starts.assign(count + 1, 0);
  for (const LinkSpots& spots : m_linkSpots)
    for (const LinkSpot& spot : *spots) ++starts[size_t(spot.target) + 1];
  for (size_t t = 0; t < count; ++t) starts[t + 1] += starts[t];
  // Its pages are put in place at once where the heap has no freed ones to give: the table
  // is made after everything else, alone, and a fault for each page costs more than filling it.
  table->entries.reserve(size_t(starts[count]));
  HeapReserve::putInPlace(table->entries.data(), size_t(starts[count]) * sizeof(Backlink));
  table->entries.resize(size_t(starts[count]));
  std::vector<int> fill(starts.begin(), starts.end() - 1);
  for (size_t n = 0; n < count; ++n)
    for (const LinkSpot& spot : *m_linkSpots[n])
      table->entries[size_t(fill[size_t(spot.target)]++)] = {int(n), spot.line};
  m_backlinks = std::move(table);
}

NoteIndex NoteIndex::build(const QList<std::pair<NoteSource, QString>>& notes) {
  std::vector<Prepared> prepared(size_t(notes.size()));
  Parallel::forEach(
      notes.size(),
      [&](qsizetype i) {
        prepared[size_t(i)] = prepare(IndexedNote::fromText(notes[i].first, notes[i].second), {});
      },
      noteBatch);
  NoteIndex index;
  index.assemble(std::move(prepared));
  return index;
}

struct NoteIndex::Reading {
  TextBlocks* blocks = nullptr;
  quint64 mark = 0;    // the point of the folders' change events before the read
  qint64 settled = 0;  // a file changed before this is trusted to show a later change
};

NoteIndex::Prepared NoteIndex::readNote(const QString& path, const Reading& reading) {
  TextOrigin origin;
  quint64 names = 1;
  std::shared_ptr<const void> keep;
  std::optional<QByteArray> text = readWithOrigin(path, &origin, &names, reading.blocks, &keep);
  // Only a file that has settled is trusted to show a later change in its record.
  if (origin.size >= 0 && origin.modifiedNs < reading.settled) origin.from = TextOrigin::From::file;
  // The line starts go beside a text read into a block.
  struct Beside {
    TextBlocks* blocks;
    const std::shared_ptr<const void>* keep;
  } beside{reading.blocks, &keep};
  const StartsRoom room{
      [](void* context, size_t count) -> quint32* {
        const auto* b = static_cast<const Beside*>(context);
        const TextBlocks::Piece piece = b->blocks->take(qsizetype(count * sizeof(quint32)), false);
        return piece.data && piece.keep == *b->keep ? reinterpret_cast<quint32*>(piece.data)
                                                    : nullptr;
      },
      &beside};
  if (text && keep) startsRoom = &room;
  IndexedNote note = IndexedNote::fromUtf8({}, text ? std::move(*text) : QByteArray());
  startsRoom = nullptr;
  if (text && keep) note.lines.m->keep = std::move(keep);
  Prepared prepared = prepare(std::move(note), origin);
  const auto& parsed = static_cast<const Prepared::TaggedParsed&>(*prepared.parsed);
  parsed.checkedAt.store(reading.mark, std::memory_order_relaxed);
  parsed.otherNames.store(names != 1, std::memory_order_relaxed);
  return prepared;
}

struct NoteIndex::ReadAhead::State {
  // A file handed over, and what became of it.
  struct Slot {
    QString path;
    quint64 mark = 0;
    enum : int { waiting, reading, read, taken };
    std::atomic<int> state{waiting};
    std::unique_ptr<Prepared> prepared;  // once read
  };

  explicit State(qsizetype most) : most(most), found(makeSlots(most), {most}), blocks(most) {}

  // The slots are made before the walk begins, which waits for them: their pages are put
  // in place at once rather than a fault each.
  struct FreeSlots {
    qsizetype count;
    void operator()(Slot* first) const {
      std::destroy_n(first, count);
      std::free(first);
    }
  };
  static Slot* makeSlots(qsizetype count) {
    const size_t bytes = size_t(count) * sizeof(Slot);
    void* raw = std::malloc(std::max<size_t>(bytes, 1));
    if (!raw) throw std::bad_alloc();
    HeapReserve::putInPlace(raw, bytes);
    Slot* first = static_cast<Slot*>(raw);
    std::uninitialized_default_construct_n(first, count);
    return first;
  }

  // On a helper thread: begins the files handed over, one after the other, until none
  // is left and none will come.
  void readFiles() {
    HeapReserve::forThisThread(heapPerThread);
    makeRoom();
    for (;;) {
      // A file is claimed without the lock, which is taken only to wait for more.
      const qsizetype k = claimNext();
      if (k < 0) {
        // A thread that has waited long for more (as while a slow drive is listed) is
        // handed back, as the helpers are shared; the next files start one anew.
        std::unique_lock<std::mutex> guard(lock);
        ++sleepers;
        const bool more = moreCome.wait_for(guard, idleWait, [&] {
          return next.load(std::memory_order_relaxed) < published.load(std::memory_order_acquire) ||
                 finished.load(std::memory_order_relaxed);
        });
        --sleepers;
        if (!more ||
            next.load(std::memory_order_relaxed) >= published.load(std::memory_order_acquire)) {
          --readers;
          return;
        }
        continue;
      }
      if (readSlot(k)) filesRead.fetch_add(1, std::memory_order_relaxed);
    }
  }

  // The first file handed over that no thread has claimed, now claimed by this one; -1
  // where every file handed over so far is claimed.
  qsizetype claimNext() {
    qsizetype k = next.load(std::memory_order_relaxed);
    while (k < published.load(std::memory_order_acquire))
      if (next.compare_exchange_weak(k, k + 1, std::memory_order_relaxed)) return k;
    return -1;
  }

  // On the building thread, once the walk is done: reads beside the helpers the files none
  // has begun, in the order they were handed over. Going through the notes in the build's
  // order instead would meet each file a helper had just begun, and wait for it.
  void readRest() {
    for (qsizetype k; (k = claimNext()) >= 0;) readSlot(k);
  }

  // Reads the file of slot `k`, claimed by this thread; false where it was taken before.
  bool readSlot(qsizetype k) {
    Slot& slot = found[size_t(k)];
    int expected = Slot::waiting;
    if (!slot.state.compare_exchange_strong(expected, Slot::reading)) return false;
    // A thread's heap grows a page at a time past what it reserved, each step a call that
    // stops the other threads' page faults: it is kept ahead instead.
    HeapReserve::ahead();
    slot.prepared =
        std::make_unique<Prepared>(readNote(slot.path, Reading{&blocks, slot.mark, settled}));
    slot.state.store(Slot::read, std::memory_order_release);
    settle();
    return true;
  }

  // Wakes the threads waiting for more, if any; with `start`, starts them anew where all
  // have gone.
  void wake(bool start) {
    bool sleeping, gone;
    {
      const std::lock_guard<std::mutex> guard(lock);
      sleeping = sleepers > 0;
      gone = readers == 0;
    }
    if (sleeping) moreCome.notify_all();
    if (start && gone) startReaders(self.lock());
  }

  // Waits under the lock while `busy()` holds: for a note or the list that a thread is
  // making, which it tells by `settle`. (A condition, not an atomic's wait: the latter was
  // seen to miss its wake-up and wait for good.)
  template <typename Busy>
  void waitWhile(Busy busy) {
    std::unique_lock<std::mutex> guard(lock);
    waiters.fetch_add(1, std::memory_order_relaxed);
    // Counted before `busy` looks, as `settle` looks at the count after the change: one of
    // the two sees the other.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    madeCome.wait(guard, [&] { return !busy(); });
    waiters.fetch_sub(1, std::memory_order_relaxed);
  }

  // Wakes whoever waits for what this thread has just made. Without a waiter it takes no
  // lock: every file read comes here, and the walk takes the same lock to hand files over.
  void settle() {
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (waiters.load(std::memory_order_relaxed) == 0) return;
    // A waiter that counted itself is in its wait, or has yet to look, once the lock is had.
    { const std::lock_guard<std::mutex> guard(lock); }
    madeCome.notify_all();
  }

  // The note of slot `k` as read ahead, waiting for a thread that is reading it; null when
  // no thread has begun it, and none will.
  Prepared* take(qsizetype k) {
    Slot& slot = found[size_t(k)];
    int seen = Slot::waiting;
    if (slot.state.compare_exchange_strong(seen, Slot::taken)) return nullptr;
    if (seen == Slot::reading) {
      waitWhile(
          [&] { return (seen = slot.state.load(std::memory_order_acquire)) == Slot::reading; });
    }
    if (seen != Slot::read) return nullptr;  // taken before
    slot.state.store(Slot::taken, std::memory_order_relaxed);
    return slot.prepared.get();
  }

  // The build's list of prepared notes, made by the first thread while the walk lists
  // folders: its pages, each a fault the first time, are in place before the build needs
  // them. Room is left for the notes that are not the walk's.
  static constexpr qsizetype spareRoom = 512;
  void makeRoom() {
    int seen = Room::none;
    if (!roomState.compare_exchange_strong(seen, Room::making)) return;
    room.reserve(size_t(most + spareRoom));
    HeapReserve::putInPlace(room.data(), room.capacity() * sizeof(Prepared));
    room.resize(size_t(most + spareRoom));
    roomState.store(Room::made, std::memory_order_release);
    settle();
  }

  // That list at `size`, or an empty one where it is not made or too small.
  std::vector<Prepared> takeRoom(qsizetype size) {
    int seen = Room::none;
    if (roomState.compare_exchange_strong(seen, Room::taken)) return {};
    if (seen == Room::making) {
      waitWhile([&] { return (seen = roomState.load(std::memory_order_acquire)) == Room::making; });
    }
    roomState.store(Room::taken, std::memory_order_relaxed);
    if (seen != Room::made || qsizetype(room.size()) < size) return {};
    room.resize(size_t(size));
    return std::move(room);
  }

  // The shared helpers read, as many as there are. A call that comes after the read-ahead
  // is gone does nothing.
  static void startReaders(const std::shared_ptr<State>& state) {
    // Counted after lending, outside the lock: a thread that comes and goes meanwhile
    // takes the count below nothing for a moment.
    const qsizetype lent = Parallel::lend(QThread::idealThreadCount(), [weak = state->self] {
      if (const std::shared_ptr<State> state = weak.lock()) state->readFiles();
    });
    const std::lock_guard<std::mutex> guard(state->lock);
    state->readers += lent;
  }

  static constexpr std::chrono::milliseconds idleWait{50};
  std::weak_ptr<State> self;

  enum Room : int { none, making, made, taken };
  std::atomic<int> roomState{Room::none};
  std::vector<Prepared> room;
  const qsizetype most;
  const std::unique_ptr<Slot[], FreeSlots> found;
  TextBlocks blocks;
  // Before any file is read: a file changed within the settling span before the walk began
  // is read anew by the next rebuild.
  const qint64 settled = nowNs() - settleNs;
  qsizetype added = 0;                  // on the walking thread only, as it names the files
  std::atomic<qsizetype> published{0};  // files the threads may begin
  std::atomic<qsizetype> next{0};       // the first file no thread has claimed
  std::atomic<bool> finished{false};
  std::atomic<qsizetype> filesRead{0};
  std::mutex lock;  // for waiting only
  std::condition_variable moreCome;
  std::condition_variable madeCome;  // a note or the list made, for `waiters`
  std::atomic<int> waiters{0};       // threads in waitWhile, changed under the lock
  int sleepers = 0;                  // threads waiting, under the lock
  qsizetype readers = 0;             // calls lent and not returned, under the lock
};

NoteIndex::ReadAhead::ReadAhead(qsizetype most)
    : m(std::make_shared<State>(std::max<qsizetype>(most, 0))) {
  m->self = m;
  State::startReaders(m);
}

NoteIndex::ReadAhead::~ReadAhead() { finish(); }

qsizetype NoteIndex::ReadAhead::filesRead() const {
  return m->filesRead.load(std::memory_order_relaxed);
}

void NoteIndex::ReadAhead::add(const QString& path) {
  State& s = *m;
  if (s.added >= s.most || s.finished.load(std::memory_order_relaxed)) return;
  s.found[size_t(s.added++)].path = path;
}

void NoteIndex::ReadAhead::publish() {
  State& s = *m;
  const qsizetype from = s.published.load(std::memory_order_relaxed);
  if (s.finished.load(std::memory_order_relaxed) || from == s.added) return;
  // Each folder was watched as it was listed: the point taken now lies after its watch
  // began and before any of its files is read.
  const quint64 mark = FolderChanges::mark();
  for (qsizetype k = from; k < s.added; ++k) s.found[size_t(k)].mark = mark;
  s.published.store(s.added, std::memory_order_release);
  s.wake(true);
}

void NoteIndex::ReadAhead::finish() {
  State& s = *m;
  s.finished.store(true, std::memory_order_relaxed);
  s.wake(false);
}

NoteIndex NoteIndex::fromFiles(const QList<NoteSource>& sources,
                               const QHash<QString, QString>& unsavedTexts,
                               const NoteIndex* previous, ReadAhead* ahead) {
  if (ahead) ahead->finish();
  std::vector<Prepared> prepared =
      ahead ? ahead->m->takeRoom(sources.size()) : std::vector<Prepared>();
  if (prepared.size() != size_t(sources.size()))
    prepared = std::vector<Prepared>(size_t(sources.size()));
  // The change events so far are taken in; every later one is seen by the next rebuild.
  const quint64 mark = FolderChanges::mark();
  const qint64 settled = nowNs() - settleNs;
  // First, on this thread, which notes can keep what the previous index read: a look at
  // each file's record costs less than handing it to another thread.
  std::vector<qsizetype> toRead;
  toRead.reserve(previous ? 16 : size_t(sources.size()));
  for (qsizetype i = 0; i < sources.size(); ++i) {
    if (!previous) {
      toRead.push_back(i);
      continue;
    }
    const NoteSource& source = sources[i];
    const QString path = source.canonicalPath();
    const auto it = previous->m_byPath.constFind(path);
    const int was = it != previous->m_byPath.cend() ? *it : -1;
    const IndexedNote* old = was >= 0 ? &previous->m_notes[was] : nullptr;
    const ParsedPtr* oldParsed = was >= 0 ? &previous->m_parsed[size_t(was)] : nullptr;
    const auto unsaved =
        unsavedTexts.isEmpty() ? unsavedTexts.cend() : unsavedTexts.constFind(path);
    bool keep = false;
    if (old && unsaved != unsavedTexts.cend()) {
      // The editor's text always wins; it is parsed again only when it changed.
      keep = (*oldParsed)->origin.from == TextOrigin::From::unsaved &&
             old->lines.utf8() == unsaved->toUtf8();
    } else if (old && (*oldParsed)->origin.from == TextOrigin::From::file) {
      // Unchanged when no change event came for the file since it was last found to hold
      // this text; else (or where events are not trusted) when its record is the same.
      const auto& parsed = static_cast<const Prepared::TaggedParsed&>(**oldParsed);
      const TextOrigin& kept = parsed.origin;
      const quint64 checked = parsed.checkedAt.load(std::memory_order_relaxed);
      struct stat st;
      keep = (checked != 0 && !parsed.otherNames.load(std::memory_order_relaxed) &&
              FolderChanges::unchangedSince(checked, source.url)) ||
             (::stat(QFile::encodeName(source.url).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
              qint64(st.st_size) == kept.size &&
              qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == kept.modifiedNs &&
              quint64(st.st_ino) == kept.inode && quint64(st.st_dev) == kept.device);
      if (keep) parsed.checkedAt.store(mark, std::memory_order_relaxed);
    }
    if (keep)
      prepared[size_t(i)] = reuse(source, *old, *oldParsed);
    else
      toRead.push_back(i);
  }
  // The files read ahead, by the path they were handed over under.
  ReadAhead::State* const read = ahead ? ahead->m.get() : nullptr;
  QHash<QStringView, qsizetype> readAhead;
  if (read) {
    readAhead.reserve(read->added);
    for (qsizetype k = 0; k < read->added; ++k)
      readAhead.insert(QStringView(read->found[size_t(k)].path), k);
  }
  if (read) read->readRest();
  // Then the rest is read and parsed on several threads; many texts are packed into blocks.
  const std::unique_ptr<TextBlocks> ownBlocks =
      !read && toRead.size() >= 64 ? std::make_unique<TextBlocks>(qsizetype(toRead.size()))
                                   : nullptr;
  const Reading reading{read ? &read->blocks : ownBlocks.get(), mark, settled};
  Parallel::forEach(
      qsizetype(toRead.size()),
      [&](qsizetype k) {
        if (reading.blocks) HeapReserve::forThisThread(heapPerThread);
        const qsizetype i = toRead[size_t(k)];
        const NoteSource& source = sources[i];
        const auto unsaved = unsavedTexts.isEmpty()
                                 ? unsavedTexts.cend()
                                 : unsavedTexts.constFind(source.canonicalPath());
        if (unsaved != unsavedTexts.cend()) {
          TextOrigin origin;
          origin.from = TextOrigin::From::unsaved;
          prepared[size_t(i)] = prepare(IndexedNote::fromText(source, *unsaved), origin);
          return;
        }
        Prepared* ready = nullptr;
        if (read) {
          const auto slot = readAhead.constFind(QStringView(source.url));
          if (slot != readAhead.cend()) ready = read->take(*slot);
        }
        prepared[size_t(i)] = ready ? std::move(*ready) : readNote(source.url, reading);
        prepared[size_t(i)].note.source = source;
      },
      noteBatch);
  NoteIndex index;
  index.assemble(std::move(prepared), previous);
  return index;
}

const NoteIndex& NoteIndex::empty() {
  static const NoteIndex index;
  return index;
}

int NoteIndex::resolvePosition(QStringView target) const {
  QString key;
  return resolvePosition(target, key);
}

int NoteIndex::resolvePosition(QStringView target, QString& key) const {
  QStringView t = TextFold::trimmedBlanks(target);
  if (t.size() >= 3 && t[t.size() - 3] == u'.' && (t[t.size() - 2].unicode() | 0x20) == u'm' &&
      (t[t.size() - 1].unicode() | 0x20) == u'd')
    t.chop(3);  // "Note.md" and "Note.MD" name "Note"
  nameKeyInto(t, key);
  if (const int pos = keyPosition(key); pos >= 0) return pos;
  // Else the last piece between slashes, when it is less than the whole: "Projekte/Alpha".
  qsizetype end = t.size();
  while (end > 0 && t[end - 1] == u'/') --end;
  const qsizetype start = t.lastIndexOf(u'/', end - 1) + 1;
  if (end > start && end - start < t.size()) {
    nameKeyInto(t.mid(start, end - start), key);
    return keyPosition(key);
  }
  return -1;
}

std::optional<IndexedNote> NoteIndex::resolve(const QString& target) const {
  const int pos = resolvePosition(target);
  if (pos < 0) return std::nullopt;
  return m_notes[pos];
}

std::optional<IndexedNote> NoteIndex::note(const QString& url) const {
  const auto it = m_byPath.constFind(LibraryMigration::canonical(url));
  if (it == m_byPath.cend()) return std::nullopt;
  return m_notes[*it];
}

std::optional<IndexedNote> NoteIndex::noteWithId(const QString& id) const {
  const auto it = m_byId.constFind(id);
  if (it == m_byId.cend()) return std::nullopt;
  return m_notes[*it];
}

QList<NoteHit> NoteIndex::backlinks(const IndexedNote& target) const {
  QList<NoteHit> hits;
  const QString& targetId = target.source.id;
  const auto first = m_byId.constFind(targetId);
  if (first == m_byId.cend()) return hits;
  // The lines that may link to a note of this id, each once, in index order. Ids are
  // nearly always unique; where they are not, every note of the id counts.
  std::vector<Backlink> lines;
  auto take = [&](int t) {
    const BacklinkTable& table = *m_backlinks;
    lines.insert(lines.end(), table.entries.begin() + table.starts[size_t(t)],
                 table.entries.begin() + table.starts[size_t(t) + 1]);
  };
  take(*first);
  if (m_byId.size() != m_notes.size()) {
    for (int t = *first + 1; t < m_notes.size(); ++t)
      if (m_notes[t].source.id == targetId) take(t);
    std::sort(lines.begin(), lines.end(), [](const Backlink& a, const Backlink& b) {
      return a.note != b.note ? a.note < b.note : a.line < b.line;
    });
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const Backlink& at = lines[i];
    if (i > 0 && lines[i - 1].note == at.note && lines[i - 1].line == at.line) continue;
    const IndexedNote& note = m_notes[at.note];
    if (note.source.id == targetId) continue;  // links of a note to itself are no backlinks
    // The table says where links may lead; the line's links, as the link parser reads
    // them, say which is the first to lead there, and whether the line truly holds one.
    const QString raw = note.lines.line(at.line);
    const QString text = withoutInlineCode(raw);
    WikiLinkScan::forEachLink(text, [&](TextRange range, QStringView linked) {
      const int pos = resolvePosition(linked);
      if (pos < 0 || m_notes[pos].source.id != targetId) return true;
      hits.append({note, at.line, raw, range});
      return false;
    });
  }
  return hits;
}

QList<NoteHit> NoteIndex::search(const QString& query, int limit) const {
  QList<NoteHit> hits;
  const QString q = TextFold::trimmedBlanks(query).toString();
  if (q.isEmpty()) return hits;

  if (q.startsWith(u'#') && !q.contains(u' ')) {
    const QString key = nameKey(q.mid(1));
    if (key.isEmpty()) return hits;
    for (const IndexedNote& note : m_notes) {
      for (const QString& tag : note.propertyTags) {
        if (tagMatches(nameKey(tag), key)) {
          const int line = note.tagsLineIndex();
          hits.append({note, line, note.lines.line(line), std::nullopt});
          break;
        }
      }
      const bool go = forEachTagLine(note, [&](int index, const QString& text) {
        if (!text.contains(u'#')) return true;
        for (const WikiLinks::Tag& tag : WikiLinks::tags(text)) {
          if (!tagMatches(nameKey(tag.name), key)) continue;
          hits.append({note, index, note.lines.line(index), tag.range});
          return hits.size() < limit;
        }
        return true;
      });
      if (!go) return hits;
    }
    return hits;
  }

  QStringList words;
  qsizetype start = -1;
  for (qsizetype i = 0; i <= q.size(); ++i) {
    const bool space = i == q.size() || Text::isWhitespace(q.at(i).unicode());
    if (space && start >= 0) {
      words.append(TextFold::fold(QStringView(q).mid(start, i - start)));
      start = -1;
    } else if (!space && start < 0) {
      start = i;
    }
  }
  if (words.isEmpty()) return hits;
  // Words are split at whitespace only, so one may hold a line break; it can never lie
  // within a single line.
  for (const QString& w : words)
    if (w.contains(u'\n')) return hits;
  // The words are looked for in the folded UTF-8 form, made for each note as the search
  // reads it (a kept folded copy would double the index's size); a hit's range is found
  // again in the line's UTF-16 form.
  QList<QByteArray> needles;
  for (const QString& w : words) needles.append(w.toUtf8());
  std::vector<Finder> finders;
  for (const QByteArray& w : std::as_const(needles)) finders.emplace_back(w);
  // The lines of one note that hold every word, in line order: found on the folded form
  // alone, so that the several threads do no more than the search needs. A hit's range
  // is made only for the lines the result takes.
  auto matchingLines = [&](const IndexedNote& note, QByteArray& scratch, std::vector<int>& found) {
    // Every word must occur somewhere; a common word is found early, so this costs about
    // one pass for the rarest one. The word found last leads the walk over the lines: it
    // jumps from one of its places to the next, and the other words are looked for only
    // on those lines.
    const QByteArrayView folded = Utf8Text::fold(note.lines.utf8(), scratch);
    size_t lead = 0;
    qsizetype p = -1;
    bool all = true;
    for (size_t k = 0; k < finders.size() && all; ++k) {
      const qsizetype at = finders[k].find(folded);
      all = at >= 0;
      if (at > p) {
        p = at;
        lead = k;
      }
    }
    if (!all) return;
    const char* f = folded.data();
    int i = 0;
    qsizetype lineStart = 0;  // where line i begins in the folded text
    while (p >= 0 && i < note.lines.size()) {
      // Folding keeps every line feed, so the folded lines are the note's lines.
      while (const void* lf = std::memchr(f + lineStart, '\n', size_t(p - lineStart))) {
        lineStart = static_cast<const char*>(lf) - f + 1;
        ++i;
      }
      if (i >= note.lines.size()) break;
      const void* lineEnd = std::memchr(f + p, '\n', size_t(folded.size() - p));
      const qsizetype end = lineEnd ? static_cast<const char*>(lineEnd) - f : folded.size();
      const QByteArrayView line = folded.sliced(lineStart, end - lineStart);
      bool match = true;
      for (size_t k = 0; k < finders.size() && match; ++k) match = k == lead || finders[k].in(line);
      if (match) found.push_back(i);
      if (end >= folded.size()) break;
      p = finders[lead].find(folded, end + 1);
    }
  };
  // The notes are searched on several threads, in runs of growing length: a common word
  // reaches the limit within the first run, a rare one is looked for in every note. The
  // hits are taken in index order, so the result is the one a single pass gives.
  const QList<IndexedNote>& notes = m_notes;
  qsizetype from = 0, run = 32;
  while (from < notes.size()) {
    const qsizetype to = std::min(notes.size(), from + run);
    std::vector<std::vector<int>> found(size_t(to - from));
    Parallel::forEach(
        to - from,
        [&](qsizetype k) {
          thread_local QByteArray scratch;
          matchingLines(notes[from + k], scratch, found[size_t(k)]);
          if (scratch.size() > (1 << 20)) scratch = QByteArray();  // one huge note keeps none
        },
        noteBatch);
    for (qsizetype k = 0; k < to - from; ++k) {
      const IndexedNote& note = notes[from + k];
      for (const int i : found[size_t(k)]) {
        const QString raw = note.lines.line(i);
        QList<qsizetype> origins;
        const qsizetype at = TextFold::fold(raw, &origins).indexOf(words.first());
        if (at < 0) continue;
        hits.append({note, i, raw, rawRange(origins, at, words.first().size())});
        if (hits.size() >= limit) return hits;
      }
    }
    from = to;
    run *= 4;
  }
  return hits;
}

// Each occurrence counts, under the spelling met first in index order. The tags were found
// by the build; this only counts them.
QList<TagCount> NoteIndex::allTags() const {
  QHash<QString, int> position;
  QList<TagCount> tags;
  for (const ParsedPtr& parsed : m_parsed) {
    for (const Prepared::Tag& tag : static_cast<const Prepared::TaggedParsed&>(*parsed).tags) {
      const auto it = position.constFind(tag.key);
      if (it != position.cend()) {
        ++tags[*it].count;
      } else {
        position.insert(tag.key, int(tags.size()));
        tags.append({tag.name, 1});
      }
    }
  }
  // Equal counts go by the composed name's code points.
  std::vector<int> order(size_t(tags.size()));
  std::vector<QList<uint>> composed(size_t(tags.size()));
  for (qsizetype i = 0; i < tags.size(); ++i) {
    order[size_t(i)] = int(i);
    composed[size_t(i)] = Text::nfc(tags[i].name).toUcs4();
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (tags[a].count != tags[b].count) return tags[a].count > tags[b].count;
    return composed[size_t(a)] < composed[size_t(b)];
  });
  QList<TagCount> sorted;
  sorted.reserve(tags.size());
  for (int i : order) sorted.append(std::move(tags[i]));
  return sorted;
}
