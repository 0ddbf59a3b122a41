#include <gtest/gtest.h>

#include <random>

#include "core/index/Utf8Text.h"
#include "core/text/TextFold.h"
#include "tests/support/TestSupport.h"

// The search folds UTF-8 directly; it must give exactly the UTF-16 fold's result, or word
// search would find other lines than before.
TEST(Utf8Text, EqualsTheFoldOfTheUtf16Form) {
  const QString longAscii = "Ein LANGER Satz, der UEBER sechzehn Zeichen hinausgeht: XYZ.\n";
  const QStringList texts{
      "",
      "A",
      longAscii,
      QString::fromUtf8("Straße GRÖSSE Größe MÜLLER Müller"),
      QString::fromUtf8("Mu\u0308ller"),  // decomposed: the mark folds on its own
      QString::fromUtf8("ΣΊΣΥΦΟΣ σίσυφος ΐ"),
      QString::fromUtf8("НАСТРОЙКИ заметка Ёж"),
      QString::fromUtf8("設定 ノート ｶﾀｶﾅ ＡＢＣ ﬃ İstanbul ǅ"),
      QString::fromUtf8("𝄞 𝐀𝐁 😀 한국어 שָׁלוֹם الإعدادات"),
      // A character beyond ASCII at each place of a sixteen-byte block.
      longAscii.left(15) + QString::fromUtf8("Ü") + longAscii.mid(15, 1) + QString::fromUtf8("É") +
          longAscii.mid(16),
      QString::fromUtf8("ÄÖÜ\nZeile Zwei\r\nΩ"),
  };
  for (const QString& text : texts) {
    const QByteArray expected = TextFold::fold(text).toUtf8();
    EXPECT_EQ(Utf8Text::fold(text.toUtf8()), expected) << text.toStdString();
    // A reused buffer, larger than needed, gives the same.
    QByteArray scratch(4096, 'x');
    EXPECT_EQ(QByteArray(Utf8Text::fold(text.toUtf8(), scratch).toByteArray()), expected);
  }
}

TEST(Utf8Text, ManyLongFoldsGrowTheBuffer) {
  // "ﬃ" (three bytes) folds to "ffi", "ΐ" (two) to more: the output outgrows the input.
  for (const char* piece : {"\xEF\xAC\x83", "\xCE\x90", "\xC3\x9F"}) {
    QString text;
    for (int i = 0; i < 500; ++i) text += QString::fromUtf8(piece);
    QByteArray scratch;
    EXPECT_EQ(QByteArray(Utf8Text::fold(text.toUtf8(), scratch).toByteArray()),
              TextFold::fold(text).toUtf8());
  }
}

TEST(Utf8Text, BrokenBytesAreFoldedWithoutReadingPastTheEnd) {
  // Texts the index holds are checked UTF-8; anything else must still not go astray.
  for (const QByteArray& bytes :
       {QByteArray("ab\xFF"
                   "C"),
        QByteArray("\xE3\x81"), QByteArray("X\xC3"), QByteArray("\xF0\x9F\x98"),
        QByteArray("\xED\xA0\x80z"), QByteArray("\x80\x80\x80")}) {
    const QByteArray folded = Utf8Text::fold(bytes);
    EXPECT_FALSE(folded.isEmpty());
  }
}

// The index drops a file that is not UTF-8; its check must say what Qt's says, for every
// sequence near the edges of the well-formed ranges and at every place of a block, on
// either path of the check.
TEST(Utf8Text, ValidityIsQtsOwn) {
  testing_support::onEveryScanPath([] {
    const QList<QByteArray> pieces{"a",
                                   "\x7f",
                                   "\x80",
                                   "\xbf",
                                   "\xc0\x80",
                                   "\xc1\xbf",
                                   "\xc2\x80",
                                   "\xdf\xbf",
                                   "\xe0\x80\x80",
                                   "\xe0\x9f\xbf",
                                   "\xe0\xa0\x80",
                                   "\xed\x9f\xbf",
                                   "\xed\xa0\x80",
                                   "\xee\x80\x80",
                                   "\xef\xbf\xbf",
                                   "\xf0\x8f\xbf\xbf",
                                   "\xf0\x90\x80\x80",
                                   "\xf4\x8f\xbf\xbf",
                                   "\xf4\x90\x80\x80",
                                   "\xf5\x80\x80\x80",
                                   "\xff",
                                   "\xe3\x81",
                                   "\xe3\x81\x41",
                                   "\xc3",
                                   "\xd7\x90\xd7\x91\xd7",
                                   "\xd7\x90\xd7\x41",
                                   "\xe3\x81\x82\xe3\x81\x82\xe3\x81",
                                   "\xe3\x81\x82\xe3\xc1\x82",
                                   "\xe3\x81\x82\xed\xa0\x80"};
    for (const QByteArray& piece : pieces) {
      for (int offset : {0, 1, 14, 15, 16, 17, 29, 30, 31, 32, 33, 62, 63, 64}) {
        // Before the piece ASCII, or two-byte characters, so that the blocks before it are
        // checked the quick way or in full.
        QByteArray accented;
        while (accented.size() + 2 <= offset) accented += "\xc3\xa9";
        accented += QByteArray(offset - accented.size(), 'x');
        for (const QByteArray& head : {QByteArray(offset, 'x'), accented}) {
          for (const QByteArray& tail : {QByteArray(), QByteArray("b"), QByteArray(40, 'c')}) {
            const QByteArray text = head + piece + tail;
            EXPECT_EQ(Utf8Text::isValid(text), QByteArrayView(text).isValidUtf8())
                << text.toHex().toStdString();
          }
        }
      }
    }
  });
}

TEST(Utf8Text, ValidityOfDamagedTextsIsQtsOwn) {
  testing_support::onEveryScanPath([] {
    // A text in several scripts, damaged at a few places and cut at any length.
    const QByteArray text = QString::fromUtf8(
                                "Einstellung über Größe 設定 ノート הגדרות פתק "
                                "настройки σημείωση الإعدادات 😀 [[Links]] #tag\n")
                                .repeated(4)
                                .toUtf8();
    const uchar bytes[] = {0x41, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1,
                           0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5, 0xff};
    std::mt19937 random(11);
    for (int round = 0; round < 4000; ++round) {
      QByteArray damaged = text.left(qsizetype(random() % (text.size() + 1)));
      for (int k = int(random() % 3); k >= 0 && !damaged.isEmpty(); --k)
        damaged[qsizetype(random() % damaged.size())] = char(bytes[random() % sizeof bytes]);
      EXPECT_EQ(Utf8Text::isValid(damaged), QByteArrayView(damaged).isValidUtf8())
          << damaged.toHex().toStdString();
    }
  });
}
