/*
 * Checks how the planner compares two note lists and a baseline of hashes, and which action an id
 * gets. The helper plan flattens the result into one string, so that a comparison covers kind, id
 * and order together. The first test takes one note through combinations of hashes; the second
 * covers ordering, repeated ids and Unicode forms.
 */
#include <gtest/gtest.h>

#include "core/sync/SyncPlanner.h"
#include "tests/support/TestSupport.h"

namespace {

NoteEntry entry(const QString& id, const QString& hash) { return {id, id, hash, 0, 0}; }

// "kind:id" per action, joined with spaces.
QString plan(const QList<NoteEntry>& local, const QList<NoteEntry>& remote,
             const QMap<QString, QString>& base = {}) {
  // The kind's number is the index here, so the names must stand in the order of the enumerators.
  static const QStringList names{"inSync", "pull", "push", "newLocal", "newRemote", "conflict"};
  QStringList out;
  for (const SyncAction& a : SyncPlanner::plan(local, remote, base)) {
    out << names[int(a.kind)] + ":" + a.id;
  }
  return out.join(' ');
}

}  // namespace

TEST(SyncPlanner, DecidesEachNoteByItsHashesAndBaseline) {
  struct Case {
    std::optional<QString> l, r, b;
    QString expected;
  };
  // The side that still matches the baseline is the unchanged one: with base X, local X and remote
  // Y the remote moved, hence pull. A note missing on one side counts as new on the other, even
  // when the baseline knows it.
  const QList<Case> cases{
      {"X", "X", std::nullopt, "inSync:n"},
      {"X", "X", "Y", "inSync:n"},
      {"X", "Y", std::nullopt, "conflict:n"},
      {"X", "Y", "X", "pull:n"},
      {"X", "Y", "Y", "push:n"},
      {"X", "Y", "Z", "conflict:n"},
      {"X", std::nullopt, "X", "newLocal:n"},
      {std::nullopt, "X", "X", "newRemote:n"},
      {std::nullopt, std::nullopt, "X", ""},
  };
  for (const Case& c : cases) {
    QList<NoteEntry> local, remote;
    QMap<QString, QString> base;
    if (c.l) local << entry("n", *c.l);
    if (c.r) remote << entry("n", *c.r);
    if (c.b) base.insert("n", *c.b);
    EXPECT_EQ(plan(local, remote, base), c.expected);
  }
}

TEST(SyncPlanner, OrdersByIdFirstRepeatCountsAndCanonicalFormsMeet) {
  EXPECT_EQ(plan({entry("page/work", "A"), entry("main", "A")}, {entry("page/private", "B")}),
            "newLocal:main newRemote:page/private newLocal:page/work");
  // Only the first n, with X, counts; with the second, Y would meet Y and give inSync.
  EXPECT_EQ(plan({entry("n", "X"), entry("n", "Y")}, {entry("n", "Y")}), "conflict:n");
  const QString composed = QString::fromUtf8("sub/p/\u00e4"),
                decomposed = QString::fromUtf8("sub/p/a\u0308");
  EXPECT_EQ(plan({entry(composed, "X")}, {entry(decomposed, "Y")}, {{decomposed, "X"}}),
            "pull:" + composed);
  // Above the surrogates, code-point order differs from UTF-16 order.
  const QString emoji = QString::fromUtf8("\U0001F600"), cjk = QString::fromUtf8("\uFF21");
  // U+1F600 starts with the unit D83D in UTF-16, below FF21, so a plain QString comparison would
  // put it first.
  EXPECT_EQ(plan({entry(emoji, "X"), entry(cjk, "X")}, {}),
            "newLocal:" + cjk + " newLocal:" + emoji);
  EXPECT_EQ(plan({}, {}, {{"a", "b"}}), "");
}
