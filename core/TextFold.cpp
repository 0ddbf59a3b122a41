#include "core/TextFold.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <array>
#include <atomic>

#include "core/Text.h"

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

const Chunk* buildChunk(int high) {
  auto* chunk = new Chunk;
  for (int low = 0; low < 256; ++low) {
    const char16_t c = char16_t((high << 8) | low);
    Entry& e = (*chunk)[low];
    e = Entry{{c, 0, 0}, 1, 0};
    if (unitIsSimple(c)) e.flags |= SelfSimple;
    if (QChar::isSurrogate(c)) continue;  // pairs are folded at run time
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

template <bool WithOrigins>
QString foldImpl(QStringView s, QList<qsizetype>* origins) {
  QString out;
  out.reserve(s.size());
  if constexpr (WithOrigins) {
    origins->clear();
    origins->reserve(s.size() + 1);
  }
  const qsizetype n = s.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = s[i].unicode();
    if (c < 0x80) {
      out.append(QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c));
      if constexpr (WithOrigins) origins->append(i);
      continue;
    }
    const Entry& e = entry(c);
    qsizetype used = 1;
    QString slow;
    const char16_t* units = e.out;
    qsizetype len = e.len;
    if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
      slow = Text::fold(s.mid(i, 2).toString());
      used = 2;
    } else if (e.flags & Long) {
      slow = Text::fold(QString(QChar(c)));
    }
    if (used == 2 || (e.flags & Long)) {
      units = reinterpret_cast<const char16_t*>(slow.utf16());
      len = slow.size();
    } else if (QChar::isSurrogate(c)) {
      units = &c;  // a lone surrogate stays as it is
      len = 1;
    }
    for (qsizetype k = 0; k < len; ++k) {
      out.append(QChar(units[k]));
      if constexpr (WithOrigins) origins->append(i);
    }
    i += used - 1;
  }
  if constexpr (WithOrigins) origins->append(n);
  return out;
}

}  // namespace

QString fold(QStringView s) { return foldImpl<false>(s, nullptr); }

QString fold(QStringView s, QList<qsizetype>* origins) { return foldImpl<true>(s, origins); }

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

}  // namespace TextFold
