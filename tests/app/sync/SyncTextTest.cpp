#include <gtest/gtest.h>

#include "app/sync/SyncText.h"

namespace {

const QString composed = QString("Caf") + QChar(0xe9);
const QString decomposed = QString("Cafe") + QChar(0x301);
const QString kelvin = QString(QChar(0x212a));  // its compared form is the plain "K"

}  // namespace

// Setting or removing through the index treats every spelling of an id as one entry, whichever
// spelling is stored and whichever is asked for, and leaves other ids alone.
TEST(SyncText, TheBaselineIndexFindsEquivalentIdsInEitherSpelling) {
  struct Case {
    QMap<QString, QString> stored;
    QString id;
    QMap<QString, QString> afterSet, afterRemove;
  };
  const QList<Case> cases{
      {{{decomposed, "a"}, {"x", "b"}}, composed, {{composed, "n"}, {"x", "b"}}, {{"x", "b"}}},
      {{{composed, "a"}, {"x", "b"}}, decomposed, {{decomposed, "n"}, {"x", "b"}}, {{"x", "b"}}},
      {{{composed, "a"}, {decomposed, "b"}}, composed, {{composed, "n"}}, {}},
      {{{"K", "a"}, {"k", "b"}}, kelvin, {{kelvin, "n"}, {"k", "b"}}, {{"k", "b"}}},
      {{{kelvin, "a"}}, "K", {{"K", "n"}}, {}},
      {{{"x", "a"}}, "y", {{"x", "a"}, {"y", "n"}}, {{"x", "a"}}},
  };
  for (const Case& c : cases) {
    QMap<QString, QString> set = c.stored;
    SyncText::BaselineIndex(set).set(c.id, "n");
    EXPECT_EQ(set, c.afterSet) << c.id.toStdString();
    QMap<QString, QString> removed = c.stored;
    SyncText::BaselineIndex(removed).remove(c.id);
    EXPECT_EQ(removed, c.afterRemove) << c.id.toStdString();
  }
  // One index over a whole commit: an id set twice in two spellings keeps the last.
  QMap<QString, QString> baselines{{"x", "a"}};
  SyncText::BaselineIndex index(baselines);
  index.set(decomposed, "1");
  index.set(composed, "2");
  index.set(decomposed, "3");
  EXPECT_EQ(baselines, (QMap<QString, QString>{{decomposed, "3"}, {"x", "a"}}));
  index.remove(composed);
  EXPECT_EQ(baselines, (QMap<QString, QString>{{"x", "a"}}));
}
