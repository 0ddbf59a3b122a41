#include "core/notes/LineDiff.h"

#include <QHash>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/text/Text.h"

#include <unicode/unorm2.h>

namespace LineDiff {

bool Op::operator==(const Op& other) const {
  return kind == other.kind && Text::equalCanonical(text, other.text);
}

namespace {

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || Text::equalCanonical(*a, *b);
}

}  // namespace

bool SideBySideRow::operator==(const SideBySideRow& other) const {
  return kind == other.kind && leftNumber == other.leftNumber && rightNumber == other.rightNumber &&
         sameText(left, other.left) && sameText(right, other.right);
}

namespace {

using Word = std::uint64_t;
constexpr int wordBits = 64;

// Canonically equivalent lines must compare equal; most lines are in NFC already, and the
// check for that is much cheaper than normalising.
QString canonicalKey(const QString& line) {
  static const UNormalizer2* nfc = [] {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* n = unorm2_getNFCInstance(&err);
    return U_SUCCESS(err) ? n : nullptr;
  }();
  UErrorCode err = U_ZERO_ERROR;
  if (nfc &&
      unorm2_isNormalized(nfc, reinterpret_cast<const UChar*>(line.utf16()), int32_t(line.size()),
                          &err) &&
      U_SUCCESS(err))
    return line;
  return Text::nfc(line);
}

// A seeded multiply-mix hash over the UTF-16 bytes. Qt's string hash stalls badly on some
// virtual machines (its AES path), and a diff hashes every line of the middle once.
std::uint64_t mix(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return k;
}

std::uint64_t hashLine(const QString& s, std::uint64_t seed) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.utf16());
  size_t n = size_t(s.size()) * sizeof(char16_t);
  std::uint64_t h = seed ^ (n * 0x9e3779b97f4a7c15ULL);
  for (; n >= 8; n -= 8, p += 8) {
    std::uint64_t k;
    std::memcpy(&k, p, 8);
    h = (h ^ mix(k)) * 0x9e3779b97f4a7c15ULL;
  }
  std::uint64_t k = 0;
  std::memcpy(&k, p, n);
  return mix(h ^ mix(k ^ n));
}

// Lines are compared as small integers from here on: equivalent lines share one id. A flat
// open-addressing table, seeded per process so that crafted lines cannot pile up in it.
class LineIds {
 public:
  explicit LineIds(qsizetype lines)
      : m_slots(std::bit_ceil(size_t(std::max<qsizetype>(16, 2 * lines))), -1),
        m_seed(QHashSeed::globalSeed()) {
    m_keys.reserve(size_t(lines));
    m_hashes.reserve(size_t(lines));
  }

  int id(const QString& line) {
    QString key = canonicalKey(line);
    const std::uint64_t hash = hashLine(key, m_seed);
    const size_t mask = m_slots.size() - 1;
    for (size_t pos = hash & mask;; pos = (pos + 1) & mask) {
      const int slot = m_slots[pos];
      if (slot < 0) {
        m_slots[pos] = int(m_keys.size());
        m_hashes.push_back(hash);
        m_keys.push_back(std::move(key));
        return m_slots[pos];
      }
      if (m_hashes[size_t(slot)] == hash && m_keys[size_t(slot)] == key) return slot;
    }
  }

  int count() const { return int(m_keys.size()); }

 private:
  std::vector<int> m_slots;
  std::vector<std::uint64_t> m_hashes;
  std::vector<QString> m_keys;
  std::uint64_t m_seed;
};

// The longest-common-subsequence walk over a[ah, ae) and b[bh, be), deciding exactly as the
// full suffix table L (L[x][y] = LCS of a from x on and b from y on) would, with removals
// winning ties. The table is kept bit-parallel (one bit per cell, the row differences of
// Allison and Dix), so a 4000 × 4000 middle takes about 2 MB and a few hundred thousand word
// operations instead of 16 million integer cells.
void lcsOps(const QStringList& oldLines, const QStringList& newLines, int ah, int ae, int bh,
            int be, QList<Op>& out) {
  const int m = ae - ah;
  const int n = be - bh;
  if (m == 0) {
    for (int y = bh; y < be; ++y) out.append(Op::added(newLines[y]));
    return;
  }
  if (n == 0) {
    for (int x = ah; x < ae; ++x) out.append(Op::removed(oldLines[x]));
    return;
  }

  LineIds ids(m + n);
  std::vector<int> a, b;
  a.reserve(size_t(m));
  b.reserve(size_t(n));
  for (int x = ah; x < ae; ++x) a.push_back(ids.id(oldLines[x]));
  for (int y = bh; y < be; ++y) b.push_back(ids.id(newLines[y]));

  // Reversed sequences turn suffix lengths into prefix lengths: with a' = reverse(a) and
  // b' = reverse(b), L[x][y] = P[m - x][n - y], P[i][j] being the LCS of the first i lines
  // of a' and the first j lines of b'. Row i stores V_i, where bit j - 1 is clear exactly
  // when P[i][j] = P[i][j - 1] + 1, so P[i][j] is the number of clear bits below j.
  auto revA = [&](int i) { return a[size_t(m - 1 - i)]; };  // a'[i]
  auto revB = [&](int j) { return b[size_t(n - 1 - j)]; };  // b'[j]

  const int words = (n + wordBits - 1) / wordBits;
  const int tailBits = n % wordBits;
  const Word lastMask = tailBits == 0 ? ~Word(0) : (Word(1) << tailBits) - 1;

  // One match mask per id that occurs on both sides: bit j is set where b'[j] has that id.
  std::vector<int> maskOf(size_t(ids.count()), -1);
  int masks = 0;
  {
    std::vector<char> inA(size_t(ids.count()), 0);
    for (int id : a) inA[size_t(id)] = 1;
    for (int id : b)
      if (inA[size_t(id)] && maskOf[size_t(id)] < 0) maskOf[size_t(id)] = masks++;
  }
  std::vector<Word> match(size_t(masks) * size_t(words), 0);
  for (int j = 0; j < n; ++j)
    if (const int k = maskOf[size_t(revB(j))]; k >= 0)
      match[size_t(k) * size_t(words) + size_t(j / wordBits)] |= Word(1) << (j % wordBits);

  std::vector<Word> rows(size_t(m + 1) * size_t(words));
  Word* v0 = rows.data();
  for (int w = 0; w < words; ++w) v0[w] = ~Word(0);
  v0[words - 1] = lastMask;

  for (int i = 1; i <= m; ++i) {
    const Word* prev = rows.data() + size_t(i - 1) * size_t(words);
    Word* cur = rows.data() + size_t(i) * size_t(words);
    const int k = maskOf[size_t(revA(i - 1))];
    if (k < 0) {
      std::copy(prev, prev + words, cur);
      continue;
    }
    const Word* mask = match.data() + size_t(k) * size_t(words);
    Word carry = 0;
    for (int w = 0; w < words; ++w) {
      const Word v = prev[w];
      const Word u = v & mask[w];
      const Word sum = v + u;
      const Word c1 = sum < v ? 1 : 0;
      const Word total = sum + carry;
      const Word c2 = total < sum ? 1 : 0;
      cur[w] = total | (v & ~u);
      carry = c1 | c2;
    }
    cur[words - 1] &= lastMask;
  }

  auto row = [&](int i) { return rows.data() + size_t(i) * size_t(words); };
  auto clearAt = [&](int i, int j) {
    return int(((row(i)[j / wordBits] >> (j % wordBits)) & 1) ^ 1);
  };
  // P[i][j]: clear bits of V_i below j.
  auto prefix = [&](int i, int j) {
    const Word* r = row(i);
    int set = 0;
    const int full = j / wordBits;
    for (int w = 0; w < full; ++w) set += std::popcount(r[w]);
    if (const int rest = j % wordBits; rest != 0)
      set += std::popcount(r[full] & ((Word(1) << rest) - 1));
    return j - set;
  };

  // The walk keeps here = P[i][j] = L[x][y] and up = P[i - 1][j] = L[x + 1][y]. A step along
  // a row changes each by one bit; only a change of row needs a new count.
  int x = 0, y = 0;
  int here = prefix(m, n);
  int up = prefix(m - 1, n);
  while (x < m && y < n) {
    const int i = m - x, j = n - y;
    if (a[size_t(x)] == b[size_t(y)]) {
      out.append(Op::same(oldLines[ah + x]));
      here = up - clearAt(i - 1, j - 1);
      if (i >= 2) up = prefix(i - 2, j - 1);
      ++x;
      ++y;
    } else if (const int leftOfHere = here - clearAt(i, j - 1); up < leftOfHere) {
      // L[x + 1][y] < L[x][y + 1]
      out.append(Op::added(newLines[bh + y]));
      here = leftOfHere;
      up -= clearAt(i - 1, j - 1);
      ++y;
    } else {
      out.append(Op::removed(oldLines[ah + x]));
      here = up;
      if (i >= 2) up = prefix(i - 2, j);
      ++x;
    }
  }
  for (; x < m; ++x) out.append(Op::removed(oldLines[ah + x]));
  for (; y < n; ++y) out.append(Op::added(newLines[bh + y]));
}

}  // namespace

QList<Op> diff(const QString& oldText, const QString& newText) {
  return diff(Text::splitLines(oldText), Text::splitLines(newText));
}

QList<Op> diff(const QStringList& oldLines, const QStringList& newLines) {
  QList<Op> out;
  out.reserve(oldLines.size() + newLines.size());
  if (oldLines.size() > maxLines || newLines.size() > maxLines) {
    for (const QString& line : oldLines) out.append(Op::removed(line));
    for (const QString& line : newLines) out.append(Op::added(line));
    return out;
  }

  // Equal lines are usually identical too, so the common head and tail need no ids.
  int ah = 0, bh = 0;
  int ae = int(oldLines.size()), be = int(newLines.size());
  while (ah < ae && bh < be && Text::equalCanonical(oldLines[ah], newLines[bh])) {
    out.append(Op::same(oldLines[ah]));
    ++ah;
    ++bh;
  }
  int tailStart = ae;
  while (tailStart > ah && be > bh &&
         Text::equalCanonical(oldLines[tailStart - 1], newLines[be - 1])) {
    --tailStart;
    --be;
  }
  lcsOps(oldLines, newLines, ah, tailStart, bh, be, out);
  for (int x = tailStart; x < ae; ++x) out.append(Op::same(oldLines[x]));
  return out;
}

QList<SideBySideRow> sideBySide(const QList<Op>& ops) {
  QList<SideBySideRow> rows;
  rows.reserve(ops.size());
  QStringList removed, added;
  int left = 0, right = 0;

  auto flush = [&] {
    const qsizetype count = std::max(removed.size(), added.size());
    for (qsizetype k = 0; k < count; ++k) {
      SideBySideRow row;
      if (k < removed.size()) {
        row.left = removed[k];
        row.leftNumber = ++left;
      }
      if (k < added.size()) {
        row.right = added[k];
        row.rightNumber = ++right;
      }
      row.kind = row.left && row.right ? SideBySideRow::Kind::changed
                 : row.left            ? SideBySideRow::Kind::removed
                                       : SideBySideRow::Kind::added;
      rows.append(std::move(row));
    }
    removed.clear();
    added.clear();
  };

  for (const Op& op : ops) {
    switch (op.kind) {
      case Op::Kind::removed:
        removed.append(op.text);
        break;
      case Op::Kind::added:
        added.append(op.text);
        break;
      case Op::Kind::same:
        flush();
        ++left;
        ++right;
        rows.append({op.text, op.text, left, right, SideBySideRow::Kind::same});
        break;
    }
  }
  flush();
  return rows;
}

QList<SideBySideRow> sideBySide(const QString& oldText, const QString& newText) {
  return sideBySide(diff(oldText, newText));
}

}  // namespace LineDiff
