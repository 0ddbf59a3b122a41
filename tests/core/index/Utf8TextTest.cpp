#include <gtest/gtest.h>

#include "core/index/Utf8Text.h"
#include "core/text/TextFold.h"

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
// sequence near the edges of the well-formed ranges and at every place of a block.
TEST(Utf8Text, ValidityIsQtsOwn) {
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
    for (int offset : {0, 1, 14, 15, 16, 17, 31}) {
      for (const QByteArray& tail : {QByteArray(), QByteArray("b"), QByteArray(20, 'c')}) {
        const QByteArray text = QByteArray(offset, 'x') + piece + tail;
        EXPECT_EQ(Utf8Text::isValid(text), QByteArrayView(text).isValidUtf8())
            << text.toHex().toStdString();
      }
    }
  }
}
