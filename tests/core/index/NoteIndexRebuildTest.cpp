#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "core/index/NoteCollector.h"
#include "core/index/NoteIndex.h"
#include "tests/support/TestSupport.h"

namespace {

const NoteEnumerator::PageNames pageNames{"Privat", "Arbeit"};

// Everything a reader can ask of an index, as lines: each note with its fields and
// backlinks, how every title resolves, the tags and two searches.
QStringList picture(const NoteIndex& index) {
  QStringList out;
  for (const IndexedNote& note : index.notes()) {
    QList<int> code(note.codeLines.begin(), note.codeLines.end());
    std::sort(code.begin(), code.end());
    QStringList codeText;
    for (int line : code) codeText.append(QString::number(line));
    out.append(note.id() + " | " + note.title() + " | " + toRaw(note.source.kind) + " | " +
               note.source.aliases.join(',') + " | " + note.propertyTags.join(',') + " | " +
               codeText.join(',') + " | " + note.lines.text());
    for (const NoteHit& hit : index.backlinks(note))
      out.append("  <- " + hit.note.id() + ":" + QString::number(hit.lineIndex) + "@" +
                 hit.line.mid(hit.range->location, hit.range->length));
    const std::optional<IndexedNote> resolved = index.resolve(note.title());
    out.append("  = " + (resolved ? resolved->id() : QStringLiteral("-")));
  }
  for (const TagCount& tag : index.allTags())
    out.append("#" + tag.name + " " + QString::number(tag.count));
  for (const QString& query : {QStringLiteral("#thema"), QStringLiteral("wort")})
    for (const NoteHit& hit : index.search(query, 100))
      out.append(query + " " + hit.note.id() + ":" + QString::number(hit.lineIndex));
  return out;
}

// Sets a file's modification time to the given second (and nanosecond), long past, so the
// rebuild trusts its record.
void setModified(const QString& path, qint64 seconds, long nanoseconds = 0) {
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct Library {
  testing_support::TempVault vault;
  VaultConfig config = vault.config(StorageLayout::library);

  Library() {
    write("Privat.md", "Privat [[Alpha]] und [[Beta|die Beta]]\n");
    write("Arbeit.md", "---\ntags: [thema/arbeit]\n---\nArbeit an [[Gamma#Kopf]] #thema\n");
    write("Main.md", "Start\n");
    write("Notizen/Alpha.md", "Alpha wort [[Beta]]\n`[[Gamma]]` [[Gamma]]\n```\n[[Beta]]\n```\n");
    write("Notizen/Beta.md", "Beta #thema/beta verweist auf [[Notizen/Alpha]]\n");
    write("Notizen/Gamma.md", "# Kopf\nGamma [[Alpha]] [[Neu]] [[Delta]] wort\n");
    write("Notizen/Delta.md", "Delta [[Gamma]]\n");
    write("Ordner/Alpha.md", "Noch ein Alpha [[Beta]]\n");  // a title taken twice
  }
  QString path(const QString& relative) const { return vault.path(relative); }
  // Written with a modification time long past and distinct per file.
  void write(const QString& relative, const QString& text) {
    vault.write(relative, text);
    setModified(path(relative), 1'600'000'000 + qHash(relative) % 100000);
  }
  QList<NoteSource> collect() const { return NoteCollector::collect(config, {}, pageNames, {}); }
  NoteIndex build(const QHash<QString, QString>& unsaved, const NoteIndex* previous) const {
    return NoteIndex::fromFiles(collect(), unsaved, previous);
  }
  QHash<QString, QString> unsaved(const QString& relative, const QString& text) const {
    return {{NoteCollector::canonical(path(relative)), text}};
  }
};

struct Change {
  const char* name;
  std::function<void(Library&)> apply;
  // An editor's unsaved text (vault-relative path, text) before and after the change.
  std::pair<QString, QString> unsavedBefore = {};
  std::pair<QString, QString> unsavedAfter = {};
};

}  // namespace

// A rebuild from the previous index reads only what changed, and gives the index a full
// build gives, note for note.
TEST(NoteIndexRebuild, EqualsAFullBuildAfterEachKindOfChange) {
  const Change changes[] = {
      {"edit", [](Library& l) { l.write("Notizen/Beta.md", "Beta jetzt mit [[Delta]] #thema\n"); }},
      {"same size, new time",
       [](Library& l) {
         const QString path = l.path("Notizen/Beta.md");
         const QByteArray old = l.vault.read("Notizen/Beta.md");
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));  // in place: the same inode
         file.write(QByteArray(old).replace("Alpha", "Gamma"));
         file.close();
         setModified(path, 1'500'000'000);
       }},
      {"add", [](Library& l) { l.write("Notizen/Neu.md", "Neu wort [[Beta]] #thema/neu\n"); }},
      {"remove", [](Library& l) { QFile::remove(l.path("Notizen/Delta.md")); }},
      {"rename",
       [](Library& l) { QFile::rename(l.path("Notizen/Delta.md"), l.path("Notizen/Neu.md")); }},
      {"same size and time, new inode",
       [](Library& l) {
         // Replaced the way an atomic save does: a new file moved over the old one, here
         // with the old one's length and time.
         const QString target = l.path("Notizen/Delta.md");
         struct stat before;
         ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &before), 0);
         const QByteArray old = l.vault.read("Notizen/Delta.md");
         QByteArray now = "Delta [[Alpha]]\n";
         ASSERT_EQ(now.size(), old.size());
         const QString temporary = l.vault.write("Notizen/.Delta.tmp", now);
         setModified(temporary, before.st_mtim.tv_sec, before.st_mtim.tv_nsec);
         ASSERT_TRUE(::rename(QFile::encodeName(temporary).constData(),
                              QFile::encodeName(target).constData()) == 0);
         struct stat after;
         ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &after), 0);
         ASSERT_EQ(after.st_size, before.st_size);
         ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
         ASSERT_NE(after.st_ino, before.st_ino);
       }},
      {"unsaved editor text",
       [](Library&) {},
       {},
       {"Notizen/Alpha.md", "Alpha [[Delta]] #thema\n"}},
      {"unsaved text changed",
       [](Library&) {},
       {"Notizen/Alpha.md", "Alpha [[Delta]]\n"},
       {"Notizen/Alpha.md", "Alpha [[Gamma]] wort\n"}},
      {"unsaved text closed", [](Library&) {}, {"Notizen/Alpha.md", "Alpha [[Delta]]\n"}, {}},
      {"folder replaced",
       [](Library& l) {
         // The old folder moves away and a new one takes its name, with a note of the same
         // name, size and time: only the inode tells them apart.
         const QString beta = l.path("Notizen/Beta.md");
         struct stat before;
         ASSERT_EQ(::stat(QFile::encodeName(beta).constData(), &before), 0);
         const QByteArray old = l.vault.read("Notizen/Beta.md");
         ASSERT_TRUE(QDir().rename(l.path("Notizen"), l.path("Alt")));
         QByteArray now = old;
         now.replace("Alpha", "Gamma");
         l.vault.write("Notizen/Beta.md", now);
         setModified(beta, before.st_mtim.tv_sec, before.st_mtim.tv_nsec);
       }},
      {"nothing", [](Library&) {}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    Library library;
    const auto unsaved = [&](const std::pair<QString, QString>& text) {
      return text.first.isEmpty() ? QHash<QString, QString>()
                                  : library.unsaved(text.first, text.second);
    };
    const NoteIndex previous = library.build(unsaved(change.unsavedBefore), nullptr);
    change.apply(library);
    const NoteIndex rebuilt = library.build(unsaved(change.unsavedAfter), &previous);
    const NoteIndex full = library.build(unsaved(change.unsavedAfter), nullptr);
    EXPECT_EQ(picture(rebuilt), picture(full));
    EXPECT_EQ(rebuilt.notes(), full.notes());

    // A note nothing touched keeps the text the previous index read: its file was not read
    // again.
    const IndexedNote kept = *rebuilt.noteWithId("page/private");
    EXPECT_EQ(kept.lines.utf8().constData(),
              previous.noteWithId("page/private")->lines.utf8().constData());
  }
}

// A file written a moment before the build may be written again within the same tick of
// the file system's clock, with its size and time unchanged; it is read on every rebuild
// until it has settled.
TEST(NoteIndexRebuild, AFileChangedJustBeforeTheBuildIsReadAgain) {
  Library library;
  library.vault.write("Notizen/Delta.md", QStringLiteral("Delta [[Gamma]]\n"));  // modified now
  const NoteIndex previous = library.build({}, nullptr);
  struct stat before;
  const QByteArray path = QFile::encodeName(library.path("Notizen/Delta.md"));
  ASSERT_EQ(::stat(path.constData(), &before), 0);
  {
    QFile file(library.path("Notizen/Delta.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));  // in place: the same inode
    file.write("Delta [[Alpha]]\n");
  }
  setModified(library.path("Notizen/Delta.md"), before.st_mtim.tv_sec, before.st_mtim.tv_nsec);
  const NoteIndex rebuilt = library.build({}, &previous);
  EXPECT_EQ(
      rebuilt.noteWithId("file:" + NoteCollector::canonical(library.path("Notizen/Delta.md")))
          ->lines.text(),
      "Delta [[Alpha]]\n");
}

// A rebuild trusts the folders' change events only for what they show: a change made
// through another name of a file, in a folder the walk does not enter, or in the file a
// link leads to, is found by a look at the file's record.
TEST(NoteIndexRebuild, ChangesTheWalkedFoldersDoNotShowAreSeen) {
  struct Case {
    const char* name;
    std::function<void(Library&)> prepare;
    std::function<void(Library&)> change;
  };
  const Case cases[] = {
      {"another name of the file",
       [](Library& l) {
         l.vault.mkdir(".andere");
         ASSERT_EQ(::link(QFile::encodeName(l.path("Notizen/Beta.md")).constData(),
                          QFile::encodeName(l.path(".andere/Beta.md")).constData()),
                   0);
       },
       [](Library& l) { l.write(".andere/Beta.md", "Beta, anders verlinkt: [[Gamma]]\n"); }},
      {"the file a link leads to",
       [](Library& l) {
         l.write(".andere/Ziel.md", "Ziel [[Alpha]]\n");
         QFile::remove(l.path("Notizen/Delta.md"));
         ASSERT_TRUE(QFile::link(l.path(".andere/Ziel.md"), l.path("Notizen/Delta.md")));
       },
       [](Library& l) { l.write(".andere/Ziel.md", "Ziel, jetzt mit [[Beta]] #thema\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Library library;
    c.prepare(library);
    const NoteIndex first = library.build({}, nullptr);
    // Built again from the first, so that every folder was watched before it.
    const NoteIndex second = library.build({}, &first);
    c.change(library);
    const NoteIndex rebuilt = library.build({}, &second);
    const NoteIndex full = library.build({}, nullptr);
    EXPECT_EQ(picture(rebuilt), picture(full));
    EXPECT_NE(picture(rebuilt), picture(second));
  }
}

// A first build that reads notes while the walk still lists folders gives the index the
// build that reads after the walk gives: with the editor's unsaved text winning over a file
// read ahead, a link and the vault's pages (which the walk does not hand over), with more
// files than the read-ahead takes, and with the folders listed one after the other or side
// by side. A rebuild from it sees a note changed since.
TEST(NoteIndexRebuild, ReadingAheadOfTheBuildGivesTheSameIndex) {
  struct Case {
    const char* name;
    qsizetype most;
    bool sideBySide;
  };
  const Case cases[] = {
      {"every file", 3000, false}, {"a few files", 5, false}, {"side by side", 3000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NoteCollector::listSideBySideForTesting(c.sideBySide);
    Library library;
    for (int i = 0; i < 80; ++i)  // enough for the texts to go into blocks
      library.write(QStringLiteral("Stapel/%1/Notiz %2.md").arg(i % 4).arg(i),
                    QStringLiteral("Notiz %1 [[Alpha]] [[Notiz %2]] #thema/n%3\n")
                        .arg(i)
                        .arg((i + 1) % 80)
                        .arg(i % 3));
    ASSERT_TRUE(QFile::link(library.path("Notizen/Gamma.md"), library.path("Stapel/Verweis.md")));
    const auto unsaved = library.unsaved("Notizen/Beta.md", "Beta ungesichert [[Delta]] wort\n");

    NoteIndex::ReadAhead ahead(c.most);
    const QList<NoteSource> sources =
        NoteCollector::collect(library.config, {}, pageNames, {}, nullptr, &ahead);
    const NoteIndex read = NoteIndex::fromFiles(sources, unsaved, nullptr, &ahead);
    const NoteIndex plain = library.build(unsaved, nullptr);
    EXPECT_EQ(picture(read), picture(plain));
    EXPECT_EQ(read.notes(), plain.notes());

    library.write("Notizen/Delta.md", "Delta, jetzt mit [[Beta]]\n");
    const NoteIndex rebuilt = library.build(unsaved, &read);
    EXPECT_EQ(picture(rebuilt), picture(library.build(unsaved, nullptr)));
    EXPECT_NE(picture(rebuilt), picture(read));
  }
  NoteCollector::listSideBySideForTesting(false);
}

// The read-ahead's threads go back to the shared pool when the walk hands them nothing for
// a while (as on a slow drive), and come again with the next files.
TEST(NoteIndexRebuild, ReadAheadThreadsLeaveWhileIdleAndComeBack) {
  Library library;
  NoteIndex::ReadAhead ahead(3000);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well past their patience
  const QList<NoteSource> sources =
      NoteCollector::collect(library.config, {}, pageNames, {}, nullptr, &ahead);
  // Each file the walk handed over is read by them, none by the build.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ahead.filesRead() < 8 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ahead.filesRead(), 8);  // every note's file, the pages' too
  EXPECT_EQ(picture(NoteIndex::fromFiles(sources, {}, nullptr, &ahead)),
            picture(library.build({}, nullptr)));
}

// A read-ahead dropped before any build, with its threads still reading, leaves nothing
// behind that a later build could trip over.
TEST(NoteIndexRebuild, AReadAheadLeftUnusedEndsOnItsOwn) {
  Library library;
  {
    NoteIndex::ReadAhead ahead(3000);
    NoteCollector::collect(library.config, {}, pageNames, {}, nullptr, &ahead);
  }
  const NoteIndex index = library.build({}, nullptr);
  EXPECT_EQ(index.notes().size(), 8);
}
