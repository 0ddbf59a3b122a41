/*
 * Checks the text form in which a board line is dragged, and the order in which open entries are
 * listed. A payload is a fixed prefix followed by compact JSON with path, line index and line.
 * Decoding is strict, so ordinary dropped text is not mistaken for a board line.
 */
#include "core/board/DragPayload.h"

#include <gtest/gtest.h>

#include "core/board/BoardItem.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(DragPayloadTest, RoundTripsThroughPlainText) {
  // The quote, the backslash and the non-ASCII characters need JSON escaping or UTF-8 to come back
  // unchanged.
  const DragPayload p{"/v/Pri\"vat ü.md", 3, "→ Brot \\ kaufen 😀"};
  const QString text = p.encoded();
  EXPECT_TRUE(text.startsWith("tamblix-item:{"));
  EXPECT_FALSE(text.contains("\": ") || text.contains("\n"));  // compact
  EXPECT_EQ(DragPayload::decode(text), p);
}

TEST(DragPayloadTest, IgnoresEverythingElse) {
  // Among the refused are a bare prefix, an array, a missing line, wrongly typed fields and a
  // leading space, since the prefix must open the text. The index must be a whole number from 0
  // up; 1e12 is whole but larger than 32 bits hold.
  const char* refused[] = {
      "Einkaufen",
      "tamblix-item:",
      "tamblix-item:[1]",
      "tamblix-item:{\"path\":\"/a\",\"lineIndex\":1}",
      "tamblix-item:{\"path\":\"/a\",\"lineIndex\":\"1\",\"line\":\"x\"}",
      "tamblix-item:{\"path\":\"/a\",\"lineIndex\":1.5,\"line\":\"x\"}",
      "tamblix-item:{\"path\":\"/a\",\"lineIndex\":-1,\"line\":\"x\"}",
      "tamblix-item:{\"path\":\"/a\",\"lineIndex\":1e12,\"line\":\"x\"}",
      "tamblix-item:{\"path\":7,\"lineIndex\":1,\"line\":\"x\"}",
      " tamblix-item:{\"path\":\"/a\",\"lineIndex\":1,\"line\":\"x\"}",
  };
  for (const char* text : refused) EXPECT_FALSE(DragPayload::decode(text)) << text;
  // Key order and extra keys do not matter.
  EXPECT_EQ(DragPayload::decode(
                "tamblix-item:{\"line\":\"x\",\"extra\":0,\"lineIndex\":2,\"path\":\"/a\"}"),
            (DragPayload{"/a", 2, "x"}));
}

TEST(DragPayloadTest, SortsOpenEntriesImportantFirst) {
  // The "!!" entries lead although "e" stands under a later heading, and the ticked "c" is left
  // out. Within each group the order of the text is kept.
  const MainBoard::Board board = MainBoard::parse("→ a\n!! b\n✓ c\n? d\n## H\n!! e\n");
  QStringList texts;
  for (const MainBoard::Entry& e : BoardItem::sortedOpen(board.allEntries())) texts << e.text;
  EXPECT_EQ(texts, (QStringList{"b", "e", "a", "d"}));
}

}  // namespace
