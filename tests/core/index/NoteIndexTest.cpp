#include <gtest/gtest.h>

#include <QFile>

#include "core/index/NoteCollector.h"
#include "core/index/NoteIndex.h"
#include "core/notes/MarkdownBlocks.h"
#include "core/notes/WikiLinks.h"
#include "core/text/Text.h"
#include "tests/support/TestSupport.h"

namespace {

NoteSource source(const QString& id, const QString& title, NoteKind kind = NoteKind::file,
                  QStringList aliases = {}) {
  return NoteSource{id, "/nowhere/" + id + ".md", title, kind, aliases, {}};
}

using Pairs = QList<std::pair<NoteSource, QString>>;

QString idOf(const std::optional<IndexedNote>& note) { return note ? note->id() : "-"; }

QStringList hitList(const QList<NoteHit>& hits) {
  QStringList out;
  for (const NoteHit& h : hits) {
    QString s = h.note.id() + ":" + QString::number(h.lineIndex);
    if (h.range) s += "@" + h.line.mid(h.range->location, h.range->length);
    out.append(s);
  }
  return out;
}

}  // namespace

TEST(NoteIndex, KindsFromRawAreExact) {
  EXPECT_EQ(fromRaw<NoteKind>("subpage"), NoteKind::subpage);
  EXPECT_EQ(toRaw(NoteKind::daily), "daily");
  EXPECT_EQ(fromRaw<NoteKind>("Page"), std::nullopt);
}

TEST(NoteIndex, TitlesBeatAliasesAndEarlierKindsWin) {
  const NoteIndex index = NoteIndex::build(Pairs{
      {source("daily/2024-01-01", "Ideen", NoteKind::daily), ""},
      {source("vododi/ideen", "Ideen", NoteKind::project), ""},
      {source("file:a", "Alpha", NoteKind::file), ""},
      // An earlier kind with the same name as an alias: the title still wins.
      {source("page/work", "Arbeit", NoteKind::page, {"Alpha", "", "  "}), ""},
      {source("file:empty", "  ", NoteKind::file, {"Leer"}), ""},
  });
  QStringList order;
  for (const IndexedNote& n : index.notes()) order.append(n.id());
  EXPECT_EQ(order,
            QStringList({"page/work", "vododi/ideen", "daily/2024-01-01", "file:a", "file:empty"}));
  EXPECT_EQ(idOf(index.resolve("Ideen")), "vododi/ideen");
  for (const QString target : {"Alpha.md", " alpha \t", "ALPHA", "Ordner/Alpha", "x/alpha.MD"})
    EXPECT_EQ(idOf(index.resolve(target)), "file:a") << target.toStdString();
  EXPECT_EQ(idOf(index.resolve(QString::fromUtf8("ÄLPHA"))), "file:a");
  EXPECT_EQ(idOf(index.resolve("leer")), "file:empty");
  for (const QString target : {"", "   ", "/", "Beta", "Alpha/Beta"})
    EXPECT_EQ(idOf(index.resolve(target)), "-") << target.toStdString();

  const NoteIndex withPage = NoteIndex::build(Pairs{
      {source("vododi/ideen", "Ideen", NoteKind::project), ""},
      {source("page/private", "Ideen", NoteKind::page), ""},
  });
  EXPECT_EQ(idOf(withPage.resolve("ideen")), "page/private");
}

// Many notes share few names, as titles and as aliases, so that the notes claiming one
// name are made on different threads: each name still leads to its first title, else its
// first alias, in index order, the same as a look through the notes in order finds.
TEST(NoteIndex, SharedNamesLeadToTheFirstClaimInIndexOrder) {
  const NoteKind kinds[] = {NoteKind::file, NoteKind::daily, NoteKind::page, NoteKind::project};
  Pairs pairs;
  for (int i = 0; i < 3000; ++i) {
    const QString title = (i % 3 ? "Name " : "NAME ") + QString::number((i * 7) % 97);
    const QStringList aliases = {"name " + QString::number((i * 13) % 131),
                                 "Alias " + QString::number(i % 53)};
    pairs.append({source("n" + QString::number(i), title, kinds[(i * 5) % 4], aliases), ""});
  }
  const NoteIndex index = NoteIndex::build(pairs);
  auto firstWith = [&](const QString& key, bool titles) -> QString {
    for (const IndexedNote& n : index.notes()) {
      const QStringList names = titles ? QStringList{n.title()} : n.source.aliases;
      for (const QString& name : names)
        if (name.toLower() == key) return n.id();
    }
    return "-";
  };
  for (int k = 0; k < 140; ++k)
    for (const QString& name : {"name " + QString::number(k), "alias " + QString::number(k)}) {
      const QString title = firstWith(name, true);
      EXPECT_EQ(idOf(index.resolve(name)), title != "-" ? title : firstWith(name, false))
          << name.toStdString();
    }
}

TEST(NoteIndex, LinesFenceAndInlineCode) {
  const QString text = "a `[[X]]` b\r\n```\n[[X]]\n```\n#tag `#no`";
  const NoteIndex index = NoteIndex::build(Pairs{{source("n", "N"), text}});
  const IndexedNote& n = index.notes().first();
  EXPECT_EQ(n.lines, QStringList({"a `[[X]]` b\r", "```", "[[X]]", "```", "#tag `#no`"}));
  EXPECT_EQ(n.codeLines, QSet<int>({1, 2, 3}));
  const auto links = n.linkLines();
  ASSERT_EQ(links.size(), 2);
  EXPECT_EQ(links[0], std::make_pair(0, "a " + QString(7, u' ') + " b\r"));
  EXPECT_EQ(links[1], std::make_pair(4, "#tag " + QString(5, u' ')));
  // The memberwise constructor derives the same fenced lines.
  EXPECT_EQ(IndexedNote(n.source, n.lines, {}).codeLines, n.codeLines);
  EXPECT_EQ(IndexedNote(n.source, n.lines, {}), n);
  EXPECT_EQ(IndexedNote(n.source, {"no fence"}, {}).codeLines, QSet<int>());
}

// The fenced lines the index finds in a note's bytes are the ones MarkdownBlocks finds in
// its lines, whatever the marks, the info, the scripts and the line ends.
TEST(NoteIndex, FencedLinesAgreeWithTheBlockParser) {
  const QString texts[] = {
      "```\na\n```\nb\n~~~\nc\n~~~",
      "````js\n```\nstill\n````\nout\n```",
      "~~~ python\n~~~ closes not\n~~~~\n~~~",
      "  ```\n\t```\n ``` `x`\n```",
      "a ``` b\n```\r\n日本語 ``` שלום\n```   \r\nafter",
      "```\nnever closed\n~~~",
      "``\n```x```\n````\n``` \u00a0\n",
      "```\u0301\n```\nx\n```日本\n```\u00a0\u3000\n```\u0301x\n```",
      "~~~ `ok`\n~~~\u200d\n~~~ \n~~~~~",
      "#x\n```\n",
  };
  for (const QString& text : texts) {
    const IndexedNote note = IndexedNote::fromText(source("n", "N"), text);
    EXPECT_EQ(note.codeLines, MarkdownBlocks::fencedLineIndices(Text::splitLines(text)))
        << qPrintable(text.toHtmlEscaped());
  }
}

// Lines, fences and links are found in blocks of the text: a mark at any place of a block,
// with a long text after it, must still count, on either path of the scan.
TEST(NoteIndex, FencesAndLinksCountAtEveryPlaceOfABlock) {
  testing_support::onEveryScanPath([] {
    for (const QString fence : {"```", "~~~"}) {
      for (int offset : {0, 1, 15, 16, 31, 32, 33, 63, 64, 65}) {
        const QString pad(offset, u'x'), tail(70, u'y');
        const QString block = "\n" + fence + "\n[[Ziel]]\n" + fence + "\n";
        const NoteIndex index = NoteIndex::build(Pairs{
            {source("t", "Ziel"), "ziel"},
            {source("f", "F"), pad + block + tail + "\n[[Ziel]]" + block + tail},
            {source("l", "L"), pad + "[[Ziel]]" + tail + "\n" + tail},
        });
        EXPECT_EQ(index.noteWithId("f")->codeLines, QSet<int>({1, 2, 3, 6, 7, 8})) << offset;
        EXPECT_EQ(hitList(index.backlinks(*index.noteWithId("t"))),
                  QStringList({"f:5@[[Ziel]]", "l:0@[[Ziel]]"}))
            << offset;
      }
    }
  });
}

TEST(NoteIndex, BacklinksSkipCodeAndSelfAndTakeTheFirstLinkOfALine) {
  const NoteIndex index = NoteIndex::build(Pairs{
      {source("t", "Ziel", NoteKind::project, {"Z-Alias"}), "[[Ziel]] self link"},
      {source("a", "A"), "x [[Other]] [[ziel|Text]] [[Ziel]]\r\n`[[Ziel]]`\n```\n[[Ziel]]\n```"},
      {source("b", "B"), "[[Projekte/Ziel#Kopf]]\n[[Z-Alias]]\n![[Ziel]]"},
      // Blanking the inline code leaves the target "Ziel" behind.
      {source("c", "C"), "[[Ziel `code`]]"},
  });
  const IndexedNote target = *index.noteWithId("t");
  const QList<NoteHit> hits = index.backlinks(target);
  EXPECT_EQ(hitList(hits), QStringList({"a:0@[[ziel|Text]]", "b:0@[[Projekte/Ziel#Kopf]]",
                                        "b:1@[[Z-Alias]]", "c:0@[[Ziel `code`]]"}));
  EXPECT_TRUE(hits[0].line.endsWith(u'\r'));
}

// A link leads where its target, as the link parser reads it, resolves: the build's table
// of links (and so backlinks) agrees with resolve for targets written every way.
TEST(NoteIndex, BacklinksFollowEveryWayATargetResolves) {
  const QStringList targets = {"Alpha",
                               "alpha.MD",
                               " ALPHA\t",
                               "Ordner/Alpha",
                               "x/alpha.md",
                               "Ordner/Alpha/",
                               "Alpha/",
                               "a / alpha ",
                               "Alpha.m",
                               ".md",
                               "/",
                               "Alpha/Beta",
                               "Alpha.md.md",
                               "Alpha .md",
                               "Beta/Alpha//",
                               "alias",
                               "x/ALIAS.md",
                               "Alph",
                               "\u00C4lpha",
                               "x/\u00E4LPHA",
                               "alpha\u00A0",
                               "\u3000Alpha",
                               "Ordner/\u00C4lpha.md",
                               "x/\u03C9mega",
                               "\u03A9MEGA.md"};
  Pairs pairs{{source("t", "Alpha", NoteKind::file, {"Alias"}), ""},
              {source("u", "Beta"), ""},
              {source("v", QString::fromUtf8("Ωmega")), ""}};
  for (qsizetype i = 0; i < targets.size(); ++i)
    pairs.append({source(QStringLiteral("s%1").arg(i), QStringLiteral("S%1").arg(i)),
                  "[[" + targets[i] + "]]"});
  const NoteIndex index = NoteIndex::build(pairs);
  for (const QString id : {"t", "u", "v"}) {
    QStringList expected;
    for (qsizetype i = 0; i < targets.size(); ++i) {
      const QList<WikiLinks::Link> links = WikiLinks::links("[[" + targets[i] + "]]");
      if (!links.isEmpty() && idOf(index.resolve(links[0].target)) == id)
        expected.append(QStringLiteral("s%1:0@[[%2]]").arg(i).arg(targets[i]));
    }
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(hitList(index.backlinks(*index.noteWithId(id))), expected) << id.toStdString();
  }
}

TEST(NoteIndex, LookupByCanonicalPathAndById) {
  testing_support::TempVault vault;
  const QString real = vault.write("real/a.md", QByteArray("x"));
  QFile::link(vault.path("real"), vault.path("link"));
  NoteSource a = source("vododi/same", "A", NoteKind::project);
  a.url = vault.path("link/a.md");
  // A path key kept for another path is not used.
  a.pathKey = "/bogus";
  a.pathKeyOf = "/elsewhere";
  NoteSource b = source("vododi/same", "B", NoteKind::project);
  b.url = vault.path("real/b.md");
  const NoteIndex index = NoteIndex::build(Pairs{{a, ""}, {b, ""}});
  EXPECT_EQ(index.note(real)->title(), "A");
  EXPECT_EQ(index.note(vault.path("real/./sub/../b.md"))->title(), "B");
  EXPECT_EQ(index.note(vault.path("link/b.md"))->title(), "B");
  EXPECT_FALSE(index.note(vault.path("real/c.md")));
  EXPECT_EQ(index.noteWithId("vododi/same")->title(), "A");
  EXPECT_FALSE(index.noteWithId("vododi/SAME"));
  EXPECT_TRUE(NoteIndex::empty().notes().isEmpty());
}

TEST(NoteIndex, TagSearchMatchesWholeSegmentsAndSkipsCode) {
  const NoteIndex index = NoteIndex::build(Pairs{
      {source("p", "P"), "---\ntitle: x\nTags: [Proj, other]\n---\nbody"},
      {source("q", "Q"), "a #proj/alpha b\n#project\n`#proj`\n```\n#proj\n```\n#Proj x"},
      {source("r", "R"), "---\ntags: projekt\n---\n"},
      {source("s", "S"), "---\ntags : proj\n---\n"},
  });
  EXPECT_EQ(hitList(index.search("#Proj", 50)),
            QStringList({"p:2", "q:0@#proj/alpha", "q:6@#Proj", "s:0"}));
  EXPECT_TRUE(index.search("#", 50).isEmpty());
  EXPECT_TRUE(index.search(" \t ", 50).isEmpty());
  // Property-tag hits do not test the limit; an inline hit does, even with limit 0.
  EXPECT_EQ(hitList(index.search("#proj", 0)), QStringList({"p:2", "q:0@#proj/alpha"}));
  // With a space it is a word search for "#proj" and "x".
  EXPECT_EQ(hitList(index.search("#proj x", 50)), QStringList({"q:6@#Proj"}));
}

TEST(NoteIndex, WordSearchFoldsAndMapsRangesToTheRawLine) {
  const QString decomposed = Text::nfd(QString::fromUtf8("Frau Müller-Lüdenscheidt"));
  const NoteIndex index = NoteIndex::build(Pairs{
      {source("a", "A"), "---\nautor: MÜLLER\n---\n```\nmuller im code\n```\n" + decomposed},
      {source("b", "B"), QString::fromUtf8("Straße der Müller\nnur Müller")},
  });
  EXPECT_EQ(hitList(index.search(QString::fromUtf8("müller"), 50)),
            QStringList({"a:1@MÜLLER", "a:4@muller", QString("a:6@") + Text::nfd("Müller"),
                         QString::fromUtf8("b:0@Müller"), QString::fromUtf8("b:1@Müller")}));
  // Every word must occur in the line, in any order; the range is the first word's.
  EXPECT_EQ(hitList(index.search(QString::fromUtf8("MULLER  strasse"), 50)),
            QStringList({QString::fromUtf8("b:0@Müller")}));
  EXPECT_EQ(hitList(index.search("strasse", 50)), QStringList({QString::fromUtf8("b:0@Straße")}));
  // The limit ends the walk, and a limit below 1 still gives the first hit.
  EXPECT_EQ(index.search("muller", 2).size(), 2);
  EXPECT_EQ(index.search("muller", 0).size(), 1);
  EXPECT_TRUE(index.search("nirgends", 50).isEmpty());
  // A word holding a line break (queries come from tool pages too) matches no single line.
  EXPECT_TRUE(index.search("der M\u00fcller\nnur", 50).isEmpty());
  EXPECT_TRUE(index.search(QString::fromUtf8("Müller\nnur"), 50).isEmpty());
}

TEST(NoteIndex, WordSearchFindsAWordAtEveryOffsetOfLongLines) {
  QStringList lines;
  for (int offset = 0; offset < 24; ++offset)
    lines.append(QString(offset, u'a') + QString::fromUtf8("Zahnärztin") +
                 QString(offset % 5, u'z'));
  const NoteIndex index = NoteIndex::build(Pairs{{source("n", "N"), lines.join(u'\n')}});
  const QList<NoteHit> hits = index.search("zahnarztin", 50);
  ASSERT_EQ(hits.size(), lines.size());
  for (int i = 0; i < hits.size(); ++i) {
    EXPECT_EQ(hits[i].lineIndex, i);
    EXPECT_EQ(hits[i].range, (TextRange{i, 10}));
  }
  EXPECT_EQ(index.search("zahnarztinz", 50).size(), 24 - 5);  // lines with a "z" after it
}

// Many notes are searched at once: the hits still come in index order, line by line, and
// the limit takes the first of them.
TEST(NoteIndex, WordSearchOverManyNotesKeepsIndexOrder) {
  Pairs notes;
  QStringList expected;
  for (int n = 0; n < 700; ++n) {
    const QString id = QStringLiteral("n%1").arg(n, 3, 10, QChar(u'0'));
    QString text = "kein Treffer\n";
    if (n % 7 == 3) {
      text += QString::fromUtf8("eine GRÖSSE\nnichts\nnoch eine größe");
      expected << id + QString::fromUtf8(":1@GRÖSSE") << id + QString::fromUtf8(":3@größe");
    }
    notes.append({source(id, id), text});
  }
  const NoteIndex index = NoteIndex::build(notes);
  EXPECT_EQ(hitList(index.search("grosse", 1000)), expected);
  EXPECT_EQ(hitList(index.search("grosse", 150)), expected.mid(0, 150));
  EXPECT_EQ(hitList(index.search("grosse", 3)), expected.mid(0, 3));
}

TEST(NoteIndex, NotesAssembledFieldByFieldAreSearchedByTheirLines) {
  IndexedNote assembled;
  assembled.source = source("a", "A");
  assembled.lines = {"x", QString::fromUtf8("Müller [[B]]")};
  IndexedNote replaced = IndexedNote::fromText(source("r", "R"), "alt [[B]]");
  replaced.lines = {"neu"};
  const NoteIndex index(
      {assembled, replaced, IndexedNote::fromText(source("b", "B"), ""), IndexedNote()});
  EXPECT_EQ(hitList(index.search("muller", 50)), QStringList({QString::fromUtf8("a:1@Müller")}));
  EXPECT_EQ(hitList(index.search("neu", 50)), QStringList({"r:0@neu"}));
  EXPECT_TRUE(index.search("alt", 50).isEmpty());
  EXPECT_EQ(hitList(index.backlinks(*index.noteWithId("b"))), QStringList({"a:1@[[B]]"}));
  // A word that folds to nothing is in every line, and nothing breaks on the empty note.
  EXPECT_EQ(index.search(QString::fromUtf8("\u0301"), 50).size(), 4);
}

TEST(NoteIndex, AllTagsCountEveryOccurrenceUnderTheFirstSpelling) {
  const NoteIndex index = NoteIndex::build(Pairs{
      {source("a", "A"), "---\ntags: [Rezept, b]\n---\n#B"},
      {source("b", "B"), "#rezept and #rezept\n#rezept `#code`\n#Zeta #alpha\n```\n#b\n```"},
  });
  EXPECT_EQ(index.allTags(), QList<TagCount>({{"Rezept", 4}, {"b", 2}, {"Zeta", 1}, {"alpha", 1}}));
}

// A build takes the memory of an index freed before it: each text read then is the file's
// own, ended by a zero byte as a text on the heap is, never what lay there before.
TEST(NoteIndex, ABuildAfterAFreedOneReadsEachTextAnew) {
  testing_support::TempVault vault;
  QList<NoteSource> sources;
  for (int i = 0; i < 100; ++i)
    sources.append({QStringLiteral("n%1").arg(i),
                    vault.path(QStringLiteral("n%1.md").arg(i)),
                    QStringLiteral("Notiz %1").arg(i),
                    NoteKind::file,
                    {},
                    {}});
  for (const QByteArray& line : {QByteArray(200, 'x') + "\n", QByteArray("[[Notiz 3]]")}) {
    for (int i = 0; i < sources.size(); ++i)
      vault.write(QStringLiteral("n%1.md").arg(i), QByteArray::number(i) + line);
    const NoteIndex index = NoteIndex::fromFiles(sources);
    for (int i = 0; i < sources.size(); ++i) {
      const QByteArray& text = index.noteWithId(sources[i].id)->lines.utf8();
      ASSERT_EQ(text, QByteArray::number(i) + line);
      EXPECT_EQ(text.constData()[text.size()], '\0');
    }
  }
}

// The rebuild reads and indexes many notes at once on several threads: the index must be
// the one a note-by-note build gives, and every backlink the one the link parser finds.
TEST(NoteIndex, IndexFromFilesEqualsNoteByNoteBuild) {
  testing_support::TempVault vault;
  QList<NoteSource> sources;
  QStringList titles;
  const NoteKind kinds[] = {NoteKind::file, NoteKind::daily, NoteKind::subpage, NoteKind::project,
                            NoteKind::page};
  for (int i = 0; i < 240; ++i) {
    // Every seventh title is taken twice, by notes of different kinds.
    const QString title = QStringLiteral("Notiz %1").arg(i % 7 == 0 ? i / 7 : i);
    NoteSource s{QStringLiteral("n%1").arg(i), vault.path(QStringLiteral("n%1.md").arg(i)), title,
                 kinds[(i * 31) % 5],          {QStringLiteral("Alias %1").arg(i % 50)},    {}};
    if (i % 3 == 0) s.pathKey = s.url, s.pathKeyOf = s.url;
    sources.append(s);
    titles.append(title);
  }
  QHash<QString, QString> texts;
  for (int i = 0; i < sources.size(); ++i) {
    QString text = i % 4 == 0 ? QStringLiteral("---\ntags: [t%1]\n---\n").arg(i % 5) : QString();
    for (int l = 0; l < 8; ++l) {
      const int to = (i * 13 + l * 29) % int(titles.size());
      text +=
          QStringLiteral("Zeile %1 [[%2]] und [[Alias %3|x]]").arg(l).arg(titles[to]).arg(to % 50);
      if (l == 3) text += QStringLiteral(" `[[%1]]`").arg(titles[(to + 1) % titles.size()]);
      if (l == 5 && i % 6 == 0) text += QStringLiteral("\n```\n[[%1]]\n```").arg(titles[i / 2]);
      text += u'\n';
    }
    // Some start with a byte order mark, which is not part of the text.
    const QByteArray mark = i % 9 == 1 ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    if (i % 11 != 0)
      vault.write(QStringLiteral("n%1.md").arg(i), mark + text.toUtf8());  // the rest: unreadable
    texts.insert(sources[i].url, i % 11 != 0 ? text : QString());
  }
  // An unsaved editor text stands for its file.
  texts.insert(sources[5].url, "[[Notiz 1]] ungesichert");
  const QHash<QString, QString> unsaved{
      {NoteCollector::canonical(sources[5].url), texts[sources[5].url]}};

  const NoteIndex index = NoteIndex::fromFiles(sources, unsaved);
  QList<IndexedNote> expected;
  for (const NoteSource& s : sources) expected.append(IndexedNote::fromText(s, texts[s.url]));
  std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
    return int(a.source.kind) < int(b.source.kind);
  });
  ASSERT_EQ(index.notes(), expected);

  // Backlinks as the link parser reads them: one hit per line, on its first link that
  // leads to the note.
  QHash<QString, QStringList> links;
  for (const IndexedNote& note : index.notes()) {
    for (const auto& [line, text] : note.linkLines()) {
      QSet<QString> seen;
      for (const WikiLinks::Link& link : WikiLinks::links(text)) {
        const std::optional<IndexedNote> to = index.resolve(link.target);
        if (!to || to->id() == note.id() || seen.contains(to->id())) continue;
        seen.insert(to->id());
        links[to->id()].append(note.id() + ":" + QString::number(line) + "@" +
                               note.lines.at(line).mid(link.range.location, link.range.length));
      }
    }
  }
  for (const IndexedNote& note : index.notes())
    ASSERT_EQ(hitList(index.backlinks(note)), links.value(note.id())) << note.id().toStdString();
  EXPECT_EQ(NoteIndex::build(Pairs{{sources[0], texts[sources[0].url]}}).notes().size(), 1);
}

// Notes that share an id are one target: a line linking to either is a backlink, once.
// A line with inline code is read with the code blanked, a space for each UTF-16 unit of
// it, also where the code holds characters beyond ASCII and beyond the basic plane.
TEST(NoteIndex, BacklinksThroughLinesWithInlineCodeBeyondAscii) {
  const QString units = "a" + QString(7, u' ') + "b";   // "`", "ü", a pair, "`": five units
  const QString bytes = "a" + QString(10, u' ') + "b";  // the same code is eight bytes
  const NoteIndex index = NoteIndex::build(Pairs{
      {source("u", units), ""},
      {source("b", bytes), ""},
      {source("z", QString::fromUtf8("Zíel")), ""},
      {source("l", "L"),
       QString::fromUtf8("x [[a `ü😀` b]] y\n`שלום` [[Zíel]] `日本`\n``a`b`` [[ziel]]")},
  });
  EXPECT_EQ(hitList(index.backlinks(*index.noteWithId("u"))), QStringList({"l:0@[[a `ü😀` b]]"}));
  EXPECT_TRUE(index.backlinks(*index.noteWithId("b")).isEmpty());
  EXPECT_EQ(hitList(index.backlinks(*index.noteWithId("z"))),
            QStringList({QString::fromUtf8("l:1@[[Zíel]]"), "l:2@[[ziel]]"}));
}

TEST(NoteIndex, BacklinksOfAnIdSharedByTwoNotes) {
  const NoteIndex index = NoteIndex::build(Pairs{
      {source("x", "Links"), "[[Zwei]]\n[[Eins]] [[Zwei]]\nnichts\n[[Eins]]"},
      {source("dup", "Eins", NoteKind::daily), "[[Zwei]]"},
      {source("dup", "Zwei", NoteKind::project), "[[Links]]"},
  });
  EXPECT_EQ(hitList(index.backlinks(*index.resolve("Eins"))),
            QStringList({"x:0@[[Zwei]]", "x:1@[[Eins]]", "x:3@[[Eins]]"}));
  EXPECT_EQ(idOf(index.noteWithId("dup")), "dup");
  EXPECT_EQ(index.noteWithId("dup")->title(), "Zwei");  // the first in index order
}

// Text beyond ASCII before and inside links: targets trimmed of every space separator,
// hits with ranges in the raw line's UTF-16 units, a byte order mark not part of the text,
// a file that is not UTF-8 read as empty.
TEST(NoteIndex, LinksAndHitsInTextBeyondAscii) {
  testing_support::TempVault vault;
  const QString line = QString::fromUtf8("設定の説明 𝄞 [[\u3000Größe\u00a0]] und [[שלום|Gruß]]");
  const QList<NoteSource> sources{
      NoteSource{"a",
                 vault.write("a.md", QByteArray("\xEF\xBB\xBF") + line.toUtf8()),
                 "A",
                 NoteKind::file,
                 {},
                 {}},
      NoteSource{"g",
                 vault.write("g.md", QString("Größe")),
                 QString::fromUtf8("Größe"),
                 NoteKind::file,
                 {},
                 {}},
      NoteSource{"s",
                 vault.write("s.md", QByteArray("x")),
                 QString::fromUtf8("שלום"),
                 NoteKind::file,
                 {},
                 {}},
      NoteSource{"bad",
                 vault.write("bad.md", QByteArray("[[Größe]] \xFF")),
                 "Bad",
                 NoteKind::file,
                 {},
                 {}},
  };
  const NoteIndex index = NoteIndex::fromFiles(sources);
  EXPECT_EQ(index.noteWithId("a")->lines.text(), line);
  EXPECT_EQ(index.noteWithId("bad")->lines.text(), QString());
  EXPECT_EQ(hitList(index.backlinks(*index.noteWithId("g"))),
            QStringList({QString::fromUtf8("a:0@[[\u3000Größe\u00a0]]")}));
  EXPECT_EQ(hitList(index.backlinks(*index.noteWithId("s"))),
            QStringList({QString::fromUtf8("a:0@[[שלום|Gruß]]")}));
  EXPECT_EQ(hitList(index.search(QString::fromUtf8("GRUSS"), 10)),
            QStringList({QString::fromUtf8("a:0@Gruß")}));
  EXPECT_EQ(hitList(index.search(QString::fromUtf8("説明"), 10)),
            QStringList({QString::fromUtf8("a:0@説明")}));
}
