#include "core/index/Utf8Text.h"

#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "core/text/TextFold.h"

namespace Utf8Text {

namespace {

// The folded UTF-8 form of one code point of the Basic Multilingual Plane, or `slow` when it
// does not fit (then it is folded at run time).
struct Entry {
  char bytes[7];
  quint8 len;
};
static_assert(sizeof(Entry) == 8);
constexpr quint8 slow = 0xff;

using Chunk = std::array<Entry, 256>;

// Filled from TextFold itself, one character at a time, so both agree by construction:
// TextFold folds a text character by character.
const Chunk* buildChunk(int high) {
  auto* chunk = new Chunk;
  for (int low = 0; low < 256; ++low) {
    const char16_t c = char16_t((high << 8) | low);
    Entry& e = (*chunk)[low];
    e.len = slow;
    if (QChar::isSurrogate(c)) continue;  // never a code point of valid UTF-8
    const QByteArray folded = TextFold::fold(QStringView(&c, 1)).toUtf8();
    if (folded.size() > qsizetype(sizeof e.bytes)) continue;
    std::memcpy(e.bytes, folded.constData(), size_t(folded.size()));
    e.len = quint8(folded.size());
  }
  return chunk;
}

// Chunks of 256 code points, built on first use. Two threads may build the same chunk at
// once; the loser drops its copy, so readers never need a lock.
const Entry& entry(char32_t c) {
  static std::atomic<const Chunk*> chunks[256] = {};
  std::atomic<const Chunk*>& slot = chunks[c >> 8];
  const Chunk* chunk = slot.load(std::memory_order_acquire);
  if (!chunk) {
    const Chunk* built = buildChunk(int(c >> 8));
    if (slot.compare_exchange_strong(chunk, built, std::memory_order_acq_rel)) {
      chunk = built;
    } else {
      delete built;
    }
  }
  return (*chunk)[c & 0xff];
}

}  // namespace

namespace {

// The check one byte after the other, past runs of ASCII sixteen bytes at a time.
bool isValidFrom(const uchar* s, qsizetype n, qsizetype i) {
  while (i < n) {
#ifdef __SSE2__
    // Past the ASCII bytes sixteen at a time, to the first byte beyond ASCII.
    while (i + 16 <= n) {
      const unsigned high =
          unsigned(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
      if (high) {
        i += __builtin_ctz(high);
        break;
      }
      i += 16;
    }
    if (i >= n) break;
    const bool bytewise = i + 16 > n;
#else
    const bool bytewise = true;
#endif
    // The short rest (without vectors, all of it) byte by byte.
    if (bytewise)
      while (i < n && s[i] < 0x80) ++i;
    // Sequences beyond ASCII one after the other, as long as they come.
    while (i < n && s[i] >= 0x80) {
      const uchar b = s[i];
      // The common sequences first, each with one test of its continuation bytes: two
      // bytes (Greek, Cyrillic, Hebrew, Arabic) and three without a first byte that narrows
      // the second's range (most of Chinese, Japanese, Korean).
      if (b >= 0xc2 && b <= 0xdf && i + 2 <= n) {
        if (uchar(s[i + 1] ^ 0x80) >= 0x40) return false;
        i += 2;
        continue;
      }
      if (b >= 0xe1 && b <= 0xef && b != 0xed && i + 3 <= n) {
        if (uchar((s[i + 1] ^ 0x80) | (s[i + 2] ^ 0x80)) >= 0x40) return false;
        i += 3;
        continue;
      }
      // The well-formed sequences: the second byte's range depends on the first, to rule
      // out overlong forms, surrogates and code points beyond U+10FFFF.
      qsizetype len = 0;
      uchar low = 0x80, high = 0xbf;
      if (b >= 0xc2 && b <= 0xdf) {
        len = 2;
      } else if (b >= 0xe0 && b <= 0xef) {
        len = 3;
        if (b == 0xe0) low = 0xa0;
        if (b == 0xed) high = 0x9f;
      } else if (b >= 0xf0 && b <= 0xf4) {
        len = 4;
        if (b == 0xf0) low = 0x90;
        if (b == 0xf4) high = 0x8f;
      } else {
        return false;
      }
      if (i + len > n || s[i + 1] < low || s[i + 1] > high) return false;
      for (qsizetype k = 2; k < len; ++k)
        if ((s[i + k] & 0xc0) != 0x80) return false;
      i += len;
    }
  }
  return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define TAMBLIX_UTF8_AVX2 1
// Thirty-two bytes at a time, each byte checked against the three before it with table
// lookups by their high and low halves (the method of Keiser and Lemire, "Validating UTF-8
// in less than one instruction per byte"): every ill-formed pair sets a bit. A sequence
// still open at the end of the last whole block is checked again with the rest, one byte
// after the other.
namespace avx2 {

constexpr uchar tooShort = 1 << 0;      // a lead byte, then no continuation byte
constexpr uchar tooLong = 1 << 1;       // ASCII, then a continuation byte
constexpr uchar overlong3 = 1 << 2;     // E0 80..9F
constexpr uchar tooLarge = 1 << 3;      // beyond U+10FFFF
constexpr uchar surrogate = 1 << 4;     // ED A0..BF
constexpr uchar overlong2 = 1 << 5;     // C0 or C1
constexpr uchar tooLarge1000 = 1 << 6;  // F5..FF 80..8F
constexpr uchar overlong4 = 1 << 6;     // F0 80..8F
constexpr uchar twoConts = 1 << 7;      // a continuation byte after one
constexpr uchar carry = tooShort | tooLong | twoConts;

__attribute__((target("avx2"))) inline __m256i table(uchar v0, uchar v1, uchar v2, uchar v3,
                                                     uchar v4, uchar v5, uchar v6, uchar v7,
                                                     uchar v8, uchar v9, uchar v10, uchar v11,
                                                     uchar v12, uchar v13, uchar v14, uchar v15) {
  return _mm256_setr_epi8(char(v0), char(v1), char(v2), char(v3), char(v4), char(v5), char(v6),
                          char(v7), char(v8), char(v9), char(v10), char(v11), char(v12), char(v13),
                          char(v14), char(v15), char(v0), char(v1), char(v2), char(v3), char(v4),
                          char(v5), char(v6), char(v7), char(v8), char(v9), char(v10), char(v11),
                          char(v12), char(v13), char(v14), char(v15));
}

// The bytes `n` places before each byte of `input`, `previous` being the block before.
template <int n>
__attribute__((target("avx2"))) inline __m256i before(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - n);
}

__attribute__((target("avx2"))) bool isValid(const uchar* s, qsizetype n) {
  const __m256i low4 = _mm256_set1_epi8(0x0f);
  const __m256i byte1High =
      table(tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, tooLong, twoConts,
            twoConts, twoConts, twoConts, tooShort | overlong2, tooShort,
            tooShort | overlong3 | surrogate, tooShort | tooLarge | tooLarge1000 | overlong4);
  const uchar big = carry | tooLarge | tooLarge1000;
  const __m256i byte1Low =
      table(carry | overlong3 | overlong2 | overlong4, carry | overlong2, carry, carry,
            carry | tooLarge, big, big, big, big, big, big, big, big, big | surrogate, big, big);
  const uchar cont = tooLong | overlong2 | twoConts;
  const __m256i byte2High =
      table(tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort, tooShort,
            cont | overlong3 | tooLarge1000 | overlong4, cont | overlong3 | tooLarge,
            cont | surrogate | tooLarge, cont | surrogate | tooLarge, tooShort, tooShort, tooShort,
            tooShort);
  // A lead byte in the last three places whose sequence cannot end in the block.
  const __m256i maxEnd = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                          -1, char(0xf0 - 1), char(0xe0 - 1), char(0xc0 - 1));
  __m256i error = _mm256_setzero_si256();
  __m256i previous = _mm256_setzero_si256();
  __m256i previousOpen = _mm256_setzero_si256();
  qsizetype i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    if (_mm256_movemask_epi8(input) == 0) {
      error = _mm256_or_si256(error, previousOpen);  // a sequence cut off by ASCII
      previousOpen = _mm256_setzero_si256();
      previous = input;
      continue;
    }
    const __m256i prev1 = before<1>(input, previous);
    const __m256i special = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), low4)),
            _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, low4))),
        _mm256_shuffle_epi8(byte2High, _mm256_and_si256(_mm256_srli_epi16(input, 4), low4)));
    // The third and fourth bytes of a sequence must be continuation bytes, and only they.
    const __m256i third =
        _mm256_subs_epu8(before<2>(input, previous), _mm256_set1_epi8(char(0xe0 - 0x80)));
    const __m256i fourth =
        _mm256_subs_epu8(before<3>(input, previous), _mm256_set1_epi8(char(0xf0 - 0x80)));
    const __m256i must23 =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
    error = _mm256_or_si256(error, _mm256_xor_si256(must23, special));
    previousOpen = _mm256_subs_epu8(input, maxEnd);
    previous = input;
  }
  if (!_mm256_testz_si256(error, error)) return false;
  // The rest, from the start of the last sequence begun before it.
  qsizetype from = i;
  while (from > 0 && i - from < 3 && (s[from - 1] & 0xc0) == 0x80) --from;
  if (from > 0 && s[from - 1] >= 0xc0) {
    --from;
  } else {
    from = i;
  }
  return isValidFrom(s, n, from);
}

}  // namespace avx2
#endif

}  // namespace

namespace {

bool processorHasWideScans() {
#ifdef TAMBLIX_UTF8_AVX2
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

std::atomic<bool>& wideScansOn() {
  static std::atomic<bool> on{processorHasWideScans()};
  return on;
}

}  // namespace

bool wideScans() { return wideScansOn().load(std::memory_order_relaxed); }

void setWideScans(bool on) {
  static const bool has = processorHasWideScans();
  wideScansOn().store(on && has, std::memory_order_relaxed);
}

bool isValid(QByteArrayView text) {
  const uchar* s = reinterpret_cast<const uchar*>(text.data());
#ifdef TAMBLIX_UTF8_AVX2
  if (wideScans()) return avx2::isValid(s, text.size());
#endif
  return isValidFrom(s, text.size(), 0);
}

QByteArrayView fold(QByteArrayView text, QByteArray& out) {
  const char* s = text.data();
  const qsizetype n = text.size();
  char* d = nullptr;
  qsizetype cap = 0, i = 0, w = 0;
  // Kept true at every step: the rest of the text fits with sixteen bytes to spare, one
  // folded byte for each byte left (as ASCII folds), so runs of ASCII check no room.
  auto keepRoom = [&] {
    if (cap - w >= (n - i) + 16) return;
    out.resize(std::max(cap + cap / 2, w + (n - i) + n / 8 + 32));
    d = out.data();
    cap = out.size();
  };
  keepRoom();
  while (i < n) {
    if (uchar(s[i]) < 0x80) {
#ifdef __SSE2__
      // Sixteen bytes at a time while they are ASCII, which most of a note is; the lanes
      // up to the first other byte are kept.
      while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)),
                                            _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + w),
                         _mm_add_epi8(v, _mm_and_si128(upper, _mm_set1_epi8(0x20))));
        const unsigned high = unsigned(_mm_movemask_epi8(v));
        const int kept = high ? __builtin_ctz(high) : 16;
        i += kept;
        w += kept;
        if (kept < 16) break;
      }
#endif
      while (i < n && uchar(s[i]) < 0x80) {
        const char c = s[i++];
        d[w++] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
      }
      continue;
    }
    // Characters beyond ASCII one after the other, as long as they come.
    while (i < n && uchar(s[i]) >= 0x80) {
      const uchar b = uchar(s[i]);
      char32_t c = 0;
      qsizetype len = 0;
      if ((b & 0xe0) == 0xc0 && i + 1 < n) {
        c = char32_t(b & 0x1f) << 6 | (uchar(s[i + 1]) & 0x3f);
        len = 2;
      } else if ((b & 0xf0) == 0xe0 && i + 2 < n) {
        c = char32_t(b & 0x0f) << 12 | char32_t(uchar(s[i + 1]) & 0x3f) << 6 |
            (uchar(s[i + 2]) & 0x3f);
        len = 3;
      }
      if (len > 0) {
        const Entry& e = entry(c);
        if (e.len != slow) {
          // The whole entry in one store (room for it is kept); the length says what counts.
          std::memcpy(d + w, &e, sizeof e);
          w += e.len;
          i += len;
          keepRoom();
          continue;
        }
      }
      // Beyond the plane, a long fold, or not UTF-8 as it should be: one character the
      // slow way, through UTF-16.
      qsizetype end = i + 1;
      while (end < n && (uchar(s[end]) & 0xc0) == 0x80 && end - i < 4) ++end;
      const QByteArray folded = TextFold::fold(QString::fromUtf8(text.sliced(i, end - i))).toUtf8();
      i = end;
      if (cap - w < folded.size() + (n - i) + 16) {
        out.resize(w + folded.size() + (n - i) + n / 8 + 32);
        d = out.data();
        cap = out.size();
      }
      std::memcpy(d + w, folded.constData(), size_t(folded.size()));
      w += folded.size();
    }
  }
  return QByteArrayView(d, w);
}

QByteArray fold(QByteArrayView text) {
  QByteArray out;
  const qsizetype size = fold(text, out).size();
  out.truncate(size);
  return out;
}

}  // namespace Utf8Text
