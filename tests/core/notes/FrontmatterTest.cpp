/*
 * Checks reading and editing of the "---" block at the head of a note. Reading goes from finding
 * the block, through splitting it off, to entries, single values and tags; editing sets, removes
 * or merges keys and returns the whole new text. Both sides have to agree, so one test writes
 * awkward values and reads them back. Another holds the tag reader for UTF-8 bytes to the results
 * of the one for text. Throughout, the body and the note's own style, such as line ends and list
 * form, must survive an edit.
 */
#include "core/notes/Frontmatter.h"

#include <gtest/gtest.h>

namespace {

using Frontmatter::Value;

// "key=text" or "key=[a|b]", one per entry.
QStringList describe(const QList<Frontmatter::Entry>& entries) {
  QStringList result;
  for (const Frontmatter::Entry& e : entries) {
    // The brackets keep an empty list ("k=[]") apart from an empty text ("k="), which plain
    // joining would make equal.
    result << e.key + u'=' +
                  (e.value.isList() ? u'[' + e.value.items().join(u'|') + u']' : e.value.string());
  }
  return result;
}

// The count includes both "---" lines, and 0 means there is no block. The opening line has to be
// the very first and may have blanks after it but not before; without a closing line the text is
// all body.
TEST(FrontmatterTest, LineCountOfTheBlock) {
  struct Case {
    QString text;
    int count;
  };
  // In the last case " ---" is indented and "---x" has more text, so neither closes the block and
  // the fifth line does.
  const Case cases[] = {
      {QString(), 0},
      {QStringLiteral("---"), 0},
      {QStringLiteral("---\nno closing line"), 0},
      {QStringLiteral("---\n---"), 2},
      {QStringLiteral("---\na: 1\n---\nbody"), 3},
      {QStringLiteral("--- \t\r\na: 1\r\n---  \r\nbody"), 3},
      {QStringLiteral("----\na: 1\n---"), 0},
      {QStringLiteral(" ---\na: 1\n---"), 0},
      {QStringLiteral("body\n---\na: 1\n---"), 0},
      // Only a line that begins with "---" and trims to it closes the block.
      {QStringLiteral("---\na: 1\n ---\n---x\n---\nbody"), 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Frontmatter::lineCountOf(c.text), c.count) << c.text.toStdString();
  }
  // The overload for lines already split follows the same rule, and an empty list of lines gives
  // 0.
  EXPECT_EQ(Frontmatter::lineCount({}), 0);
  EXPECT_EQ(
      Frontmatter::lineCount({QStringLiteral("---"), QStringLiteral("x"), QStringLiteral("---")}),
      3);
}

TEST(FrontmatterTest, SplitKeepsTheTextWhole) {
  struct Case {
    QString text;
    QString head;
  };
  // The head takes the line break after the closing "---" with it, as "\n" or "\r\n", but nothing
  // further: the empty line in the last case belongs to the body.
  const Case cases[] = {
      {QStringLiteral("just body\n"), QString()},
      {QStringLiteral("---\na: 1\n---\nbody\n"), QStringLiteral("---\na: 1\n---\n")},
      {QStringLiteral("---\r\na: 1\r\n---\r\nbody"), QStringLiteral("---\r\na: 1\r\n---\r\n")},
      {QStringLiteral("---\na: 1\n---"), QStringLiteral("---\na: 1\n---")},
      {QStringLiteral("---\n---\n\nbody"), QStringLiteral("---\n---\n")},
  };
  for (const Case& c : cases) {
    const Frontmatter::Split s = Frontmatter::split(c.text);
    EXPECT_EQ(s.head, c.head) << c.text.toStdString();
    // Head and body joined must give the text back byte for byte, because an edit that replaces
    // the head relies on losing nothing.
    EXPECT_EQ(s.head + s.body, c.text);
  }
}

TEST(FrontmatterTest, ParsesEntries) {
  struct Case {
    QString text;
    QStringList entries;
  };
  // The entries keep their order and their duplicates; choosing between equal keys is left to
  // value(). Indented lines, comments, list items without a key and lines with an empty key are
  // skipped. Within double quotes \" becomes a quote, while single-quoted text is taken literally,
  // so 'it''s' keeps both marks. A quote that is not closed is ordinary text: ["open, x] splits at
  // the comma into "open and x.
  const Case cases[] = {
      {QStringLiteral("---\ntitle: Hello World\ntags: [a, b]\n---\nbody"),
       {"title=Hello World", "tags=[a|b]"}},
      {QStringLiteral("no block: here"), {}},
      {QStringLiteral("---\na: 1\n"), {}},
      {QStringLiteral("---\n---"), {}},
      // A letter right after the colon makes no key line; a blank or the line's end does.
      {QStringLiteral("---\nurl:x\nok: y\nempty:\n---"), {"ok=y", "empty="}},
      {QStringLiteral("---\n key: x\n# c: x\n- l: x\n: x\nplain\n---"), {}},
      {QStringLiteral("---\nkey \t:  v  \n---"), {"key=v"}},
      {QStringLiteral("---\na: 1\na: 2\n---"), {"a=1", "a=2"}},
      // Items may be indented or not; the first other line ends the list.
      {QStringLiteral("---\nk:\n  - a\n- b\nnext: 1\n---"), {"k=[a|b]", "next=1"}},
      {QStringLiteral("---\nk:\n\n- a\n---"), {"k="}},
      {QStringLiteral("---\nk: v\n  - x\n---"), {"k=v"}},
      {QStringLiteral("---\nk:\n  -\n  - \"q\"\n  - 'r'\n---"), {"k=[|q|r]"}},
      {QStringLiteral("---\r\na: b\r\nl:\r\n  - x\r\n---\r\nbody"), {"a=b", "l=[x]"}},
      // Quotes.
      {QStringLiteral("---\na: \"x: y\"\nb: 'it''s'\nc: \"q\\\"q\"\nd: \"\ne: 'x\"\n---"),
       {"a=x: y", "b=it''s", "c=q\"q", "d=\"", "e='x\""}},
      // Inline lists; a quoted item holding a comma stays whole.
      {QStringLiteral("---\nl: []\nm: [ , ,]\nn: [\"Müller, Hans\", Ada]\no: ['x, y' , z]\n---"),
       {"l=[]", "m=[]", "n=[Müller, Hans|Ada]", "o=[x, y|z]"}},
      {QStringLiteral("---\nl: [\"a\", \"b, c\",d]\nm: [\"\\\"x\", y]\nn: [\"open, x]\n---"),
       {"l=[a|b, c|d]", "m=[\"x|y]", "n=[\"open|x]"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(Frontmatter::parse(c.text)), c.entries) << c.text.toStdString();
  }
}

// Case is ignored beyond ASCII too, so "ärger" finds "Ärger". Where two keys differ only in case
// the first one wins, here "2024-05-01" over "later". A line that looks like a key outside a block
// is not found.
TEST(FrontmatterTest, ValueLooksUpCaseInsensitively) {
  const QString text = QStringLiteral("---\nDue: 2024-05-01\ndue: later\nÄrger: ja\n---\n");
  EXPECT_EQ(Frontmatter::value(QStringLiteral("due"), text),
            Value::text(QStringLiteral("2024-05-01")));
  EXPECT_EQ(Frontmatter::value(QStringLiteral("ärger"), text), Value::text(QStringLiteral("ja")));
  EXPECT_EQ(Frontmatter::value(QStringLiteral("missing"), text), std::nullopt);
  EXPECT_EQ(Frontmatter::value(QStringLiteral("due"), QStringLiteral("due: x")), std::nullopt);
}

// An empty text and an empty list both have no items but are different values, and so are the text
// "a" and the list holding just "a". Code that needs the form has to ask isList(), not compare
// items.
TEST(FrontmatterTest, ValueItems) {
  EXPECT_EQ(Value::text(QString()).items(), QStringList());
  EXPECT_EQ(Value::text(QStringLiteral("a")).items(), QStringList{QStringLiteral("a")});
  EXPECT_EQ(Value::list({}).items(), QStringList());
  EXPECT_NE(Value::list({}), Value::text(QString()));
  EXPECT_NE(Value::list({QStringLiteral("a")}), Value::text(QStringLiteral("a")));
  EXPECT_EQ(Value(), Value::text(QString()));
}

TEST(FrontmatterTest, PropertyTags) {
  struct Case {
    QString text;
    QStringList tags;
  };
  // A plain text is split at commas and blanks. One leading "#" is removed, so "##b" keeps the
  // second and a lone "#" leaves nothing. Repeats stay in the result. Tags under "project/" and
  // "type/" are left out.
  const Case cases[] = {
      {QStringLiteral("---\ntags: #a, #b  c\n---"), {"a", "b", "c"}},
      {QStringLiteral("---\ntags: [project/x, TYPE/note, real]\n---"), {"real"}},
      {QStringLiteral("---\nTags:\n  - '#x'\n  - y\n  - \"#\"\n---"), {"x", "y"}},
      {QStringLiteral("---\ntags: a a ##b\n---"), {"a", "a", "#b"}},
      {QStringLiteral("---\ntags:\n---"), {}},
      {QStringLiteral("---\ntitle: x\n---"), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Frontmatter::tags(c.text), c.tags) << c.text.toStdString();
  }
  // The prefix counts only at the start, with its slash and in any case; "type/" with nothing
  // after it is enough. "projects", an accented "týpe/" and the too short "projec" are ordinary
  // tags.
  EXPECT_TRUE(Frontmatter::isSystemTag(QStringLiteral("Project/alpha")));
  EXPECT_TRUE(Frontmatter::isSystemTag(QStringLiteral("type/")));
  EXPECT_FALSE(Frontmatter::isSystemTag(QStringLiteral("projects")));
  EXPECT_FALSE(Frontmatter::isSystemTag(QStringLiteral("my/type/x")));
  EXPECT_TRUE(Frontmatter::isSystemTag(QString::fromUtf8("TYPE/Über")));
  EXPECT_TRUE(Frontmatter::isSystemTag(QString::fromUtf8("pRoJeCt/")));
  EXPECT_FALSE(Frontmatter::isSystemTag(QString::fromUtf8("týpe/x")));
  EXPECT_FALSE(Frontmatter::isSystemTag(QStringLiteral("projec")));
}

// The tags read from a note's UTF-8 bytes are those read from its text.
TEST(FrontmatterTest, TagsFromUtf8AgreeWithTheText) {
  // The expected value is computed with tags(), so this test checks agreement, and the literal
  // results are fixed by the test before it. The texts aim at places where bytes and characters
  // differ: wide blanks after "---" or the colon, keys beyond ASCII, full-width letters and
  // scripts with several bytes a character. Others have missing or malformed closing lines,
  // repeated keys and nested quotes.
  const QString texts[] = {
      "---\ntags: #a, #b  c\n---",
      "---\ntags: [project/x, TYPE/note, real]\n---\nbody #x",
      "---\nTags:\n  - '#x'\n  - y\n  - \"#\"\n  -\n- z\n---",
      "---\naliases:\n  - tags: no\nTAGS :  [\"M\\\"uller, Hans\", 'o', \"\", , x ]\n---",
      "---\r\ntitle: x\r\ntags: [a, b]\r\n---\r\n",
      "---\ntags:\n---",
      "---\ntags:x\ntags: late\n---",
      "---\n  tags: no\n# tags: no\n- tags: no\ntags: 'a b' \"c\\\"d\" e\tf,g\n---",
      "---\ntags: one\ntags: two\n---",
      "---\ntitle: x\n---",
      "----\ntags: a\n---",
      "--- \t\r\ntags: a\n---\v",
      "---\ntags: a\n--- x\n---\n",
      "---\ntags: a\n",
      "---",
      "tags: a",
      "",
      "---\ntags: [日本語, שלום, Straße, İstanbul]\n---",
      "---\u00a0\ntags: [a]\n---\u3000\n",
      "---\ntags:\n  - über\n  - \u05d0\u05d1\n---\n",
      "---\nt\u0101gs: x\ntags: y\n---",
      "---\n\u00a0tags: x\ntags:\u00a0y\n---",
      "---\n\u30bf\u30b0: a\nt\u00e4gs: b\n\uff54\uff41\uff47\uff53: c\ntags: [PROJECT/\u00fc, Type/x, \u00dcber]\n---",
      "---\ntags: \u05d0 \u05d1\u2028x\n---",
  };
  for (const QString& text : texts)
    EXPECT_EQ(Frontmatter::tagsOfUtf8(text.toUtf8()), Frontmatter::tags(text))
        << qPrintable(text.toHtmlEscaped());
}

// setting() replaces the value where the key stands, with the key's existing spelling, or adds a
// new line just before the closing "---". Without a block it puts a new one in front of the text.
TEST(FrontmatterTest, SettingWritesTheKey) {
  struct Case {
    QString text;
    QString key;
    Value value;
    QString expected;
  };
  const QString status = QStringLiteral("status");
  const Value done = Value::text(QStringLiteral("done"));
  // The form already in the note decides how a list is written. Items on their own lines stay that
  // way, while "[a]" or a key with no value leads to the inline form. Setting a plain text
  // replaces the items as well as the key line, or the old items would be left behind without a
  // key.
  const Case cases[] = {
      {QStringLiteral("Body"), status, done, QStringLiteral("---\nstatus: done\n---\nBody")},
      {QString(), status, done, QStringLiteral("---\nstatus: done\n---\n")},
      // A lone opening line is body; the new block goes in front of it.
      {QStringLiteral("---\nBody"), status, done,
       QStringLiteral("---\nstatus: done\n---\n---\nBody")},
      {QStringLiteral("---\n---\nBody"), status, done,
       QStringLiteral("---\nstatus: done\n---\nBody")},
      {QStringLiteral("---\nStatus: open\nx: 1\n---\n"), status, done,
       QStringLiteral("---\nStatus: done\nx: 1\n---\n")},
      {QStringLiteral("---\nx: 1\n---\n"), status, Value::text(QString()),
       QStringLiteral("---\nx: 1\nstatus:\n---\n")},
      // A block list stays a block list, an inline value stays inline.
      {QStringLiteral("---\ntags:\n  - a\n  - b\nx: 1\n---"), QStringLiteral("tags"),
       Value::list({QStringLiteral("a"), QStringLiteral("#c")}),
       QStringLiteral("---\ntags:\n  - a\n  - \"#c\"\nx: 1\n---")},
      {QStringLiteral("---\ntags: [a]\n---"), QStringLiteral("tags"),
       Value::list({QStringLiteral("x"), QStringLiteral("Müller, Hans"), QStringLiteral("@me")}),
       QStringLiteral("---\ntags: [x, \"Müller, Hans\", \"@me\"]\n---")},
      {QStringLiteral("---\nk:\n---"), QStringLiteral("k"), Value::list({QStringLiteral("a")}),
       QStringLiteral("---\nk: [a]\n---")},
      {QStringLiteral("---\ntags:\n  - a\n---"), QStringLiteral("tags"),
       Value::text(QStringLiteral("solo")), QStringLiteral("---\ntags: solo\n---")},
      // An empty list: only the key in block form, empty brackets inline.
      {QStringLiteral("---\ntags:\n  - a\n---"), QStringLiteral("tags"), Value::list({}),
       QStringLiteral("---\ntags:\n---")},
      {QStringLiteral("---\ntags: [a]\n---"), QStringLiteral("tags"), Value::list({}),
       QStringLiteral("---\ntags: []\n---")},
      // Lines written into a note with carriage returns get them too.
      {QStringLiteral("---\r\na: 1\r\n---\r\nBody"), QStringLiteral("b"),
       Value::text(QStringLiteral("2")), QStringLiteral("---\r\na: 1\r\nb: 2\r\n---\r\nBody")},
      {QStringLiteral("---\r\nl:\r\n  - a\r\n---\r\n"), QStringLiteral("L"),
       Value::list({QStringLiteral("x"), QStringLiteral("y")}),
       QStringLiteral("---\r\nl:\r\n  - x\r\n  - y\r\n---\r\n")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Frontmatter::setting(c.key, c.value, c.text), c.expected) << c.text.toStdString();
  }
}

// Quotes are added where the bare text would read differently: a colon followed by a blank or at
// the end, a "#" after a blank, or blanks at either edge. "12:30" and "a#b" need none, and neither
// do quotes inside a text that does not begin with one.
TEST(FrontmatterTest, QuotesValuesWhenNeeded) {
  struct Case {
    QString value;
    QString written;
  };
  // When a text is quoted, its quotes are escaped but a backslash is left single, as in \o/. The
  // reader has to take a lone backslash literally to match.
  const Case cases[] = {
      {QStringLiteral("plain word"), QStringLiteral("k: plain word")},
      {QStringLiteral("x: y"), QStringLiteral("k: \"x: y\"")},
      {QStringLiteral("a #b"), QStringLiteral("k: \"a #b\"")},
      {QStringLiteral("a#b"), QStringLiteral("k: a#b")},
      {QStringLiteral("ends:"), QStringLiteral("k: \"ends:\"")},
      {QStringLiteral(" lead"), QStringLiteral("k: \" lead\"")},
      {QStringLiteral("trail\t"), QStringLiteral("k: \"trail\t\"")},
      {QStringLiteral("say \"hi\""), QStringLiteral("k: say \"hi\"")},
      {QStringLiteral("\"hi\" \\o/"), QStringLiteral("k: \"\\\"hi\\\" \\o/\"")},
      {QStringLiteral("12:30"), QStringLiteral("k: 12:30")},
  };
  for (const Case& c : cases) {
    // The starting block has no line break after its closing line, and the result must not gain
    // one.
    EXPECT_EQ(
        Frontmatter::setting(QStringLiteral("k"), Value::text(c.value), QStringLiteral("---\n---")),
        QStringLiteral("---\n") + c.written + QStringLiteral("\n---"))
        << c.value.toStdString();
  }
  // Each of these characters forces quotes when it comes first, since it could otherwise start a
  // list, a comment, a quoted text or other YAML syntax. The empty text makes setting() create the
  // block, so the key is on its second line.
  for (const QChar first : QStringLiteral("[{#&*!|>'\"%@`-?")) {
    const QString value = QString(first) + QStringLiteral("x");
    const QString written =
        Frontmatter::setting(QStringLiteral("k"), Value::text(value), QString());
    EXPECT_TRUE(written.startsWith(QStringLiteral("---\nk: \""))) << value.toStdString();
  }
}

// The round trip runs over a text with no content, one without a block, one with an inline list
// and one with a block list and carriage returns. That covers each way in which setting() places a
// value.
TEST(FrontmatterTest, WrittenValuesReadBack) {
  const QString texts[] = {
      QString(),
      QStringLiteral("Body only\n"),
      QStringLiteral("---\nv: [old]\n---\nBody"),
      QStringLiteral("---\r\nv:\r\n  - old\r\n  - older\r\n---\r\nBody"),
  };
  // These are values that a careless writer would damage: ones that look like keys, tags, lists or
  // quoted text, and ones with edge blanks or commas. They are tried singly and together as one
  // list, where commas matter too.
  const QStringList odd = {
      QStringLiteral("plain"),      QStringLiteral("x: y"),     QStringLiteral(" lead"),
      QStringLiteral("trail "),     QStringLiteral("#tag"),     QStringLiteral("[bracket]"),
      QStringLiteral("\"quoted\""), QStringLiteral("'single'"), QStringLiteral("a \\\"b"),
      QStringLiteral("ends:"),      QStringLiteral("-dash"),    QStringLiteral("Müller, Hans"),
      QStringLiteral("a, b, c"),    QStringLiteral("🙂 ok"),
  };
  QList<Value> values = {Value::text(QString()), Value::list({}), Value::list(odd),
                         Value::list({QStringLiteral("Müller, Hans"), QStringLiteral("Ada")})};
  // This makes 18 values, 4 from above and 14 single texts, each written into all four notes.
  for (const QString& v : odd) values.append(Value::text(v));
  for (const QString& text : texts) {
    for (const Value& value : values) {
      const QString written = Frontmatter::setting(QStringLiteral("v"), value, text);
      const std::optional<Value> read = Frontmatter::value(QStringLiteral("v"), written);
      // The test has to stop here if nothing was read, because the lines below dereference the
      // result.
      ASSERT_TRUE(read) << written.toStdString();
      // Items are compared instead of whole values, since an empty list may come back as an empty
      // text and both have none.
      EXPECT_EQ(read->items(), value.items())
          << text.toStdString() << " -> " << written.toStdString();
      // An empty list in block form is only the key, which reads as an empty text.
      if (!value.items().isEmpty()) {
        EXPECT_EQ(read->isList(), value.isList());
      }
      // This allows for text in front of the old body but not for a change in it. Where the old
      // body is empty it holds whatever was written.
      EXPECT_TRUE(Frontmatter::split(written).body.endsWith(Frontmatter::split(text).body));
    }
  }
}

// A line break written as it is would close the block early or add keys of its own.
TEST(FrontmatterTest, LineBreaksInsideAValueAreWrittenAsSpaces) {
  struct Case {
    QString text;
    QString key;
    Value value;
    QString expected;
  };
  // The note has a plain key and a block list, so the cases cover a new key, a replaced text and
  // replaced list items.
  const QString note = QStringLiteral("---\nx: 1\nl:\n  - a\n---\nBody");
  // A "\r\n" counts as one break and gives one space. Quoting is decided on the joined text: "a
  // --- b: c" holds a colon and a blank and is quoted, "one two three" is not. The key is treated
  // the same way, so "new\nkey" becomes "new key".
  const Case cases[] = {
      {note, QStringLiteral("k"), Value::text(QStringLiteral("a\n---\nb: c")),
       QStringLiteral("---\nx: 1\nl:\n  - a\nk: \"a --- b: c\"\n---\nBody")},
      {note, QStringLiteral("x"), Value::text(QStringLiteral("one\r\ntwo\rthree")),
       QStringLiteral("---\nx: one two three\nl:\n  - a\n---\nBody")},
      {note, QStringLiteral("l"), Value::list({QStringLiteral("b\nc: d"), QStringLiteral("e")}),
       QStringLiteral("---\nx: 1\nl:\n  - \"b c: d\"\n  - e\n---\nBody")},
      {QStringLiteral("Body"), QStringLiteral("new\nkey"), Value::list({QStringLiteral("p\nq")}),
       QStringLiteral("---\nnew key: [p q]\n---\nBody")},
  };
  for (const Case& c : cases) {
    const QString written = Frontmatter::setting(c.key, c.value, c.text);
    EXPECT_EQ(written, c.expected) << c.value.items().join(u'|').toStdString();
    // If a "---" inside a value ended the block early, part of the value would turn up in this
    // body.
    EXPECT_EQ(Frontmatter::split(written).body, QStringLiteral("Body"));
  }
}

// The key is found regardless of case and goes together with its list items. When it was the only
// key, both "---" lines go too, leaving just the body. If nothing is removed the text comes back
// unchanged, even when its block is already empty.
TEST(FrontmatterTest, RemovingTheKey) {
  struct Case {
    QString text;
    QString key;
    QString expected;
  };
  const Case cases[] = {
      {QStringLiteral("---\na: 1\nb: 2\n---\nx"), QStringLiteral("A"),
       QStringLiteral("---\nb: 2\n---\nx")},
      {QStringLiteral("---\nt:\n  - a\n  - b\nc: 1\n---"), QStringLiteral("t"),
       QStringLiteral("---\nc: 1\n---")},
      // The last key takes the block with it.
      {QStringLiteral("---\na: 1\n---\nx"), QStringLiteral("a"), QStringLiteral("x")},
      {QStringLiteral("---\na: 1\n---"), QStringLiteral("a"), QString()},
      {QStringLiteral("---\r\na: 1\r\n---\r\nbody"), QStringLiteral("a"), QStringLiteral("body")},
      {QStringLiteral("---\na: 1\n---\nx"), QStringLiteral("b"),
       QStringLiteral("---\na: 1\n---\nx")},
      {QStringLiteral("a: 1\n"), QStringLiteral("a"), QStringLiteral("a: 1\n")},
      {QStringLiteral("---\n---\nx"), QStringLiteral("a"), QStringLiteral("---\n---\nx")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Frontmatter::removing(c.key, c.text), c.expected) << c.text.toStdString();
  }
}

TEST(FrontmatterTest, MergingLaysEntriesOverTheNote) {
  struct Case {
    QString text;
    QList<Frontmatter::Entry> entries;
    QString expected;
  };
  // The braces at the call sites give the list items, so a case shows just what is merged into the
  // tags.
  const auto tags = [](const QStringList& items) {
    return Frontmatter::Entry{QStringLiteral("tags"), Value::list(items)};
  };
  const Frontmatter::Entry status{QStringLiteral("status"), Value::text(QStringLiteral("done"))};
  // The note has priority: "status: open" stays although "done" is merged in, and "Title" does not
  // replace "title". Lists are joined instead, with the note's items first and then the new ones
  // it lacks: [a, b] with b and c gives [a, b, c]. A key the note lacks is added as given, so "x"
  // twice stays twice. A plain "Tags: a" turns into a list only when something is added to it.
  const Case cases[] = {
      {QStringLiteral("---\ntags: [a, b]\nstatus: open\n---\nBody"),
       {tags({"b", "c"}), status},
       QStringLiteral("---\ntags: [a, b, c]\nstatus: open\n---\nBody")},
      {QStringLiteral("Body"),
       {status, tags({"x", "x"})},
       QStringLiteral("---\nstatus: done\ntags: [x, x]\n---\nBody")},
      {QStringLiteral("---\nTags: a\n---\n"), {tags({"a"})}, QStringLiteral("---\nTags: a\n---\n")},
      {QStringLiteral("---\nTags: a\n---\n"),
       {tags({"b"})},
       QStringLiteral("---\nTags: [a, b]\n---\n")},
      {QStringLiteral("---\ntags:\n  - a\n---\n"),
       {tags({"b", "a"})},
       QStringLiteral("---\ntags:\n  - a\n  - b\n---\n")},
      {QStringLiteral("---\ntitle: Mine\n---\n"),
       {{QStringLiteral("Title"), Value::text(QStringLiteral("Theirs"))}},
       QStringLiteral("---\ntitle: Mine\n---\n")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Frontmatter::merging(c.entries, c.text), c.expected) << c.text.toStdString();
  }
}

}  // namespace
