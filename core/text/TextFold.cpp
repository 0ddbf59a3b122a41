#include "core/text/TextFold.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <unicode/unorm2.h>
#include <array>
#include <atomic>

#include "core/text/Text.h"

namespace TextFold {

namespace {

enum Flag : quint8 {
  OutputSimple = 1,  // every unit of the folded form is simple
  SelfSimple = 2,    // the unit itself is simple (when it stands in a folded text)
  Long = 4,          // the folded form does not fit the entry: fold at run time
};

struct Entry {
  char16_t out[3];
  quint8 len;
  quint8 flags;
};

using Chunk = std::array<Entry, 256>;

bool unitIsSimple(char16_t c) {
  if (QChar::isSurrogate(c) || c == u'\r') return false;
  if (c < 0x80) return true;
  const auto gcb = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
  if (gcb != U_GCB_OTHER && gcb != U_GCB_CONTROL) return false;
  return u_getIntPropertyValue(c, UCHAR_NFC_QUICK_CHECK) == UNORM_YES;
}

bool hasCanonicalDecomposition(char16_t c) {
  return (c >= 0xAC00 && c <= 0xD7A3) || QChar::decompositionTag(c) == QChar::Canonical;
}

// Text::fold of one character, without its strings, where the fold is one unit that
// neither decomposes nor is a mark: then each of its steps leaves that unit alone. Most
// characters are so; a chunk is built from 256 of them, on every start of the program.
bool foldPlainly(char16_t c, char16_t* folded) {
  if (QChar::isSurrogate(c) || hasCanonicalDecomposition(c) ||
      u_charType(UChar32(c)) == U_NON_SPACING_MARK)
    return false;
  UChar out[4];
  UErrorCode err = U_ZERO_ERROR;
  const UChar in = c;
  if (u_strFoldCase(out, 4, &in, 1, U_FOLD_CASE_DEFAULT, &err) != 1 || U_FAILURE(err))
    return false;
  const char16_t f = out[0];
  if (QChar::isSurrogate(f) || hasCanonicalDecomposition(f) ||
      QChar::category(f) == QChar::Mark_NonSpacing)
    return false;
  *folded = f;
  return true;
}

const Chunk* buildChunk(int high) {
  auto* chunk = new Chunk;
  for (int low = 0; low < 256; ++low) {
    const char16_t c = char16_t((high << 8) | low);
    Entry& e = (*chunk)[low];
    e = Entry{{c, 0, 0}, 1, 0};
    if (unitIsSimple(c)) e.flags |= SelfSimple;
    if (QChar::isSurrogate(c)) continue;  // pairs are folded at run time
    if (char16_t plain = 0; foldPlainly(c, &plain)) {
      e.out[0] = plain;
      if (unitIsSimple(plain)) e.flags |= OutputSimple;
      continue;
    }
    const QString folded = Text::fold(QString(QChar(c)));
    if (folded.size() > 3) {
      e.flags |= Long;
      continue;
    }
    e.len = quint8(folded.size());
    bool simple = true;
    for (qsizetype i = 0; i < folded.size(); ++i) {
      e.out[i] = folded.at(i).unicode();
      simple = simple && unitIsSimple(e.out[i]);
    }
    if (simple) e.flags |= OutputSimple;
  }
  return chunk;
}

// Chunks of 256 code units, built on first use. Two threads may build the same chunk at
// once; the loser drops its copy, so readers never need a lock.
const Entry& entry(char16_t c) {
  static std::atomic<const Chunk*> chunks[256] = {};
  std::atomic<const Chunk*>& slot = chunks[c >> 8];
  const Chunk* chunk = slot.load(std::memory_order_acquire);
  if (!chunk) {
    const Chunk* built = buildChunk(c >> 8);
    if (slot.compare_exchange_strong(chunk, built, std::memory_order_acq_rel)) {
      chunk = built;
    } else {
      delete built;
    }
  }
  return (*chunk)[c & 0xff];
}

// The folded form of one character that is not ASCII: its units and how many source units
// it took. `slow` keeps the text alive where the table does not hold it.
struct Folded {
  const char16_t* units;
  qsizetype len;
  qsizetype used;
};

Folded foldOne(QStringView s, qsizetype i, const char16_t& c, QString& slow) {
  const Entry& e = entry(c);
  if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
    slow = Text::fold(s.mid(i, 2).toString());
    return {reinterpret_cast<const char16_t*>(slow.utf16()), slow.size(), 2};
  }
  if (e.flags & Long) {
    slow = Text::fold(QString(QChar(c)));
    return {reinterpret_cast<const char16_t*>(slow.utf16()), slow.size(), 1};
  }
  if (QChar::isSurrogate(c)) return {&c, 1, 1};  // a lone surrogate stays as it is
  return {e.out, e.len, 1};
}

// With `Lines`, also notes where each folded line begins (0 and the place after each line
// feed) in the same pass.
template <bool Lines>
void foldText(QStringView s, QList<qsizetype>* starts, QString& out) {
  if constexpr (Lines) {
    starts->clear();
    starts->reserve(s.size() / 32 + 2);
    starts->append(0);
  }
  const qsizetype n = s.size();
  const char16_t* src = reinterpret_cast<const char16_t*>(s.utf16());
  // Most characters fold to one unit: write in place, with room for a few expansions
  // ("ß" gives "ss"), and grow only when they are many.
  out.resize(n + n / 16 + 8);
  char16_t* dst = reinterpret_cast<char16_t*>(out.data());
  qsizetype w = 0;
  for (qsizetype i = 0; i < n;) {
#ifdef __SSE2__
    // Eight units at a time while they are ASCII: notes are mostly ASCII, and this runs
    // over every note of the vault on each index build. The lanes up to the first other
    // unit are kept; that unit goes the slow way below.
    if (i + 8 <= n && w + 8 <= out.size()) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16('A' - 1)),
                                          _mm_cmplt_epi16(v, _mm_set1_epi16('Z' + 1)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + w),
                       _mm_add_epi16(v, _mm_and_si128(upper, _mm_set1_epi16(0x20))));
      const __m128i high = _mm_and_si128(v, _mm_set1_epi16(short(0xff80)));
      const unsigned ascii =
          unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())));
      const int kept = ascii == 0xffff ? 8 : __builtin_ctz(~ascii) / 2;
      if constexpr (Lines) {
        unsigned lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16('\n'))));
        lf &= (1u << (2 * kept)) - 1;  // only the lanes kept
        for (; lf; lf &= lf - 1, lf &= lf - 1) starts->append(w + __builtin_ctz(lf) / 2 + 1);
      }
      if (kept == 8) {
        i += 8;
        w += 8;
        continue;
      }
      i += kept;
      w += kept;
    }
#endif
    const char16_t c = src[i];
    if (c < 0x80) {
      dst[w++] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
      if constexpr (Lines) {
        if (c == u'\n') starts->append(w);
      }
      ++i;
      continue;
    }
    const Entry& e = entry(c);
    if (e.len == 1 && !QChar::isSurrogate(c)) {  // the common case: one unit for one
      dst[w++] = e.out[0];
      ++i;
      continue;
    }
    QString slow;
    const Folded f = foldOne(s, i, src[i], slow);
    if (w + f.len + (n - i - f.used) > out.size()) {
      out.resize(std::max(out.size() * 2, w + f.len + (n - i)));
      dst = reinterpret_cast<char16_t*>(out.data());
    }
    for (qsizetype k = 0; k < f.len; ++k) dst[w++] = f.units[k];
    i += f.used;
  }
  out.resize(w);
}

}  // namespace

QString fold(QStringView s) {
  QString out;
  foldText<false>(s, nullptr, out);
  return out;
}

void foldInto(QStringView s, QString& out) { foldText<false>(s, nullptr, out); }

QString foldLines(QStringView s, QList<qsizetype>* lineStarts) {
  QString out;
  foldText<true>(s, lineStarts, out);
  return out;
}

QString fold(QStringView s, QList<qsizetype>* origins) {
  QString out;
  out.reserve(s.size());
  origins->clear();
  origins->reserve(s.size() + 1);
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n;) {
    const char16_t c = s[i].unicode();
    if (c < 0x80) {
      out.append(QChar((c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c));
      origins->append(i++);
      continue;
    }
    QString slow;
    const Folded f = foldOne(s, i, s.utf16()[i], slow);
    for (qsizetype k = 0; k < f.len; ++k) {
      out.append(QChar(f.units[k]));
      origins->append(i);
    }
    i += f.used;
  }
  origins->append(n);
  return out;
}

bool isSimple(QStringView folded) {
  for (QChar ch : folded) {
    const char16_t c = ch.unicode();
    if (c < 0x80) {
      if (c == u'\r') return false;
      continue;
    }
    if (!(entry(c).flags & SelfSimple)) return false;
  }
  return true;
}

bool isAscii(QStringView s) {
  for (QChar c : s)
    if (c.unicode() >= 0x80) return false;
  return true;
}

QStringView trimmedBlanks(QStringView s) {
  qsizetype b = 0, e = s.size();
  while (b < e && Text::isBlank(s[b])) ++b;
  while (e > b && Text::isBlank(s[e - 1])) --e;
  return s.mid(b, e - b);
}

}  // namespace TextFold
