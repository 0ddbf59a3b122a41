// The index rebuild runs 0.3 s after every edit: collecting, reading and indexing a vault at
// the collector's cap, and the reads that follow it (search, backlinks, fuzzy ranking of
// every title, the sync manifest). The yardstick is ripgrep counting link lines in the same
// files on one thread: the cost of merely reading the vault.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <optional>
#include <random>

#include "core/text/Files.h"
#include "core/index/FuzzyMatch.h"
#include "core/index/NoteCollector.h"
#include "core/index/NoteEnumerator.h"
#include "core/index/NoteIndex.h"

extern char** environ;

namespace {

const NoteEnumerator::PageNames pageNames{"Privat", "Arbeit"};

const QStringList words = {
    "Angebot",   "Besprechung", "Termin",    "Kunde",         "Rechnung", "Entwurf", "Änderung",
    "Übersicht", "für",         "und",       "der",           "die",      "das",     "mit",
    "Planung",   "Budget",      "Woche",     "Treffen",       "Liste",    "Aufgabe", "erledigt",
    "offen",     "wichtig",     "Prüfung",   "Größe",         "Straße",   "Projekt", "Idee",
    "Notiz",     "Konzept",     "Freigabe",  "Lieferung",     "morgen",   "heute",   "nächste",
    "Version",   "Fehler",      "Umsetzung", "Schnittstelle", "Daten",    "Bericht", "Ablauf"};

struct Vault {
  QTemporaryDir dir;
  QString root;
  VaultConfig config;
  QList<Project> projects;
  QStringList titles;

  Vault() {
    // TAMBLIX_BENCH_VAULT names a folder to generate the vault into and keep (for looking
    // at it, or timing other tools on it).
    const QString kept = qEnvironmentVariable("TAMBLIX_BENCH_VAULT");
    if (!kept.isEmpty()) QDir().mkpath(kept);
    root = QDir(kept.isEmpty() ? dir.path() : kept).canonicalPath();
    config = VaultConfig{root, root + "/Main.md", root + "/state.json", StorageLayout::library};
    std::mt19937 rng(42);
    auto pick = [&](const QStringList& list) { return list[int(rng() % list.size())]; };
    auto chance = [&](int percent) { return int(rng() % 100) < percent; };

    // Names first, so that links point at notes that exist.
    QStringList notePaths;
    for (int p = 0; p < 40; ++p) {
      const QString name = QStringLiteral("Kunde %1").arg(p + 1);
      const QString folder = root + "/Projekte/" + name;
      projects.append({name, QStringLiteral("kunde-%1").arg(p + 1), "folder", "", folder});
      notePaths.append(folder + "/" + name + ".md");
      titles.append(name);
      for (int s = 0; s < 15; ++s) {
        const QString page = pick(words) + " " + QString::number(s + 1);
        notePaths.append(folder + "/" + page + ".md");
        titles.append(page);
      }
    }
    // The walk takes 3000 candidates: the pages, the main pad and the project folders
    // above, and plain notes in topic folders for the rest.
    const int plain = 3000 - 3 - int(notePaths.size());
    for (int i = 0; i < plain; ++i) {
      const QString title = pick(words) + " " + pick(words) + " " + QString::number(i);
      notePaths.append(root + QStringLiteral("/Notizen/Thema %1/Teil %2/").arg(i % 30).arg(i % 4) +
                       title + ".md");
      titles.append(title);
    }
    const QDate last(2024, 6, 30);
    for (int d = 0; d < 400; ++d)
      notePaths.append(root + "/Tagesnotizen/" + last.addDays(-d).toString("yyyy-MM-dd") + ".md");
    notePaths.append({root + "/Main.md", root + "/Privat.md", root + "/Arbeit.md"});

    for (const QString& path : notePaths) {
      QString text;
      if (chance(50))
        text += "---\ntags: [" + pick(words).toLower() + ", projekt/" +
                QString::number(rng() % 40) + "]\nstatus: offen\n---\n";
      text += "# " + pick(words) + "\n\n";
      const int lines = 6 + int(rng() % 40);  // about 2 KB on average
      const bool fences = chance(15);         // notes with code blocks
      bool inFence = false;
      for (int l = 0; l < lines; ++l) {
        if (fences && chance(10)) {
          text += inFence ? "```\n" : "```swift\n";
          inFence = !inFence;
          continue;
        }
        QString line = chance(30) ? QStringLiteral("→ ") : QString();
        if (chance(5)) line = QStringLiteral("✓ ");
        const int n = 4 + int(rng() % 14);
        for (int w = 0; w < n; ++w) line += (w ? " " : "") + pick(words);
        if (chance(18)) {
          // One link in fifty goes to the first project, the note whose backlinks are read:
          // a hub with a few hundred backlinks.
          const QString target = chance(2) ? titles.first() : pick(titles);
          line += chance(20) ? " [[" + target + "|" + pick(words) + "]]" : " [[" + target + "]]";
        }
        if (chance(8)) line += " #" + pick(words).toLower();
        if (rng() % 1000 == 0) line += QString::fromUtf8(" Zahnärztin");  // a rare word
        if (chance(4)) line += " `inline [[code]]`";
        text += line + "\n";
      }
      // Plain writes: the atomic, synced ones would make setting up take minutes.
      QDir().mkpath(path.left(path.lastIndexOf(u'/')));
      QFile file(path);
      if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
    }
  }
};

Vault& vault() {
  static Vault v;
  return v;
}

// The unsaved texts of a few open editors, by canonical path, as a rebuild gets them. They
// hold what the files hold, so that the reads below see the same notes.
const QHash<QString, QString>& unsavedTexts() {
  static const QHash<QString, QString> texts = [] {
    const Vault& v = vault();
    QHash<QString, QString> t;
    for (const QString& path : {v.config.privatePage(), v.config.workPage(), v.config.mainPad})
      t.insert(NoteCollector::canonical(path), Files::readText(path).value_or(QString()));
    return t;
  }();
  return texts;
}

// The rebuild as the application runs it, off the main thread: collect, then read and
// index on several threads.
NoteIndex collectAndBuild() {
  const Vault& v = vault();
  const QList<NoteSource> sources = NoteCollector::collect(v.config, v.projects, pageNames, {});
  return NoteIndex::fromFiles(sources, unsavedTexts());
}

// Times `make` alone: the index it returns is freed off the clock, as the application
// frees the index a rebuild replaces on the main thread, not on the rebuild's path
// (BM_FreeIndex times that). Returns the mean time of one run in milliseconds.
template <typename Make>
double timeBuilds(benchmark::State& state, Make make) {
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<NoteIndex> built = make();
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(s);
    total += s * 1000;
    built.reset();
  }
  return state.iterations() ? total / double(state.iterations()) : 0;
}

const NoteIndex& index() {
  static const NoteIndex built = collectAndBuild();
  return built;
}

// One run of ripgrep over the vault; false when it cannot be started.
bool runRipgrep() {
  const QByteArray root = vault().root.toLocal8Bit();
  const char* argv[] = {"rg", "-j1", "-c", "\\[\\[", root.constData(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "rg", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return true;
}

// The fastest of a few ripgrep runs in milliseconds, or 0 without ripgrep.
double yardstickMs() {
  static const double ms = [] {
    double best = 0;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (!runRipgrep()) return 0.0;
      const double t =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count();
      best = i == 0 ? t : std::min(best, t);
    }
    return best;
  }();
  return ms;
}

void BM_RipgrepYardstick(benchmark::State& state) {
  vault();  // made before the clock runs
  for (auto _ : state) {
    if (!runRipgrep()) {
      state.SkipWithError("rg is not installed: no yardstick");
      break;
    }
  }
}
BENCHMARK(BM_RipgrepYardstick)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Collect(benchmark::State& state) {
  const Vault& v = vault();
  for (auto _ : state)
    benchmark::DoNotOptimize(NoteCollector::collect(v.config, v.projects, pageNames, {}));
}
BENCHMARK(BM_Collect)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole rebuild as the application runs it; "x_rg" is its time over the yardstick's.
void BM_CollectReadAndBuild(benchmark::State& state) {
  const double yardstick = yardstickMs();
  int notes = 0;
  const double ms = timeBuilds(state, [&] {
    NoteIndex index = collectAndBuild();
    notes = int(index.notes().size());
    return index;
  });
  state.counters["notes"] = notes;
  if (yardstick > 0) state.counters["x_rg"] = ms / yardstick;
}
BENCHMARK(BM_CollectReadAndBuild)->Unit(benchmark::kMillisecond)->UseManualTime();

// The parts of a rebuild on their own: reading and indexing as the rebuild does them, then
// reading alone on one thread, and indexing texts already read.
void BM_ReadAndBuild(benchmark::State& state) {
  const Vault& v = vault();
  const QList<NoteSource> sources = NoteCollector::collect(v.config, v.projects, pageNames, {});
  timeBuilds(state, [&] { return NoteIndex::fromFiles(sources, unsavedTexts()); });
}
BENCHMARK(BM_ReadAndBuild)->Unit(benchmark::kMillisecond)->UseManualTime();

// Freeing a replaced index, which the application does on the main thread.
void BM_FreeIndex(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<NoteIndex> built = collectAndBuild();
    state.ResumeTiming();
    built.reset();
  }
}
BENCHMARK(BM_FreeIndex)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Read(benchmark::State& state) {
  const Vault& v = vault();
  const QList<NoteSource> sources = NoteCollector::collect(v.config, v.projects, pageNames, {});
  for (auto _ : state)
    for (const NoteSource& s : sources) benchmark::DoNotOptimize(Files::readText(s.url));
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Build(benchmark::State& state) {
  const Vault& v = vault();
  QList<std::pair<NoteSource, QString>> pairs;
  for (const NoteSource& s : NoteCollector::collect(v.config, v.projects, pageNames, {}))
    pairs.append({s, Files::readText(s.url).value_or(QString())});
  timeBuilds(state, [&] { return NoteIndex::build(pairs); });
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->UseManualTime();

// A word on many lines: the search ends at its limit of 200 hits.
void BM_SearchCommonWord(benchmark::State& state) {
  const NoteIndex& idx = index();
  int hits = 0;
  for (auto _ : state) hits = int(idx.search("Schnittstelle", 200).size());
  state.counters["hits"] = hits;
}
BENCHMARK(BM_SearchCommonWord)->Unit(benchmark::kMillisecond);

// A word on a few lines: every note is searched to its end.
void BM_SearchRareWord(benchmark::State& state) {
  const NoteIndex& idx = index();
  int hits = 0;
  for (auto _ : state) hits = int(idx.search("zahnarztin", 200).size());
  state.counters["hits"] = hits;
}
BENCHMARK(BM_SearchRareWord)->Unit(benchmark::kMillisecond);

// Three words found in nearly every note but seldom on one line: the hardest case.
void BM_SearchCommonWordsTogether(benchmark::State& state) {
  const NoteIndex& idx = index();
  int hits = 0;
  for (auto _ : state) hits = int(idx.search(QString::fromUtf8("größe übersicht 17"), 200).size());
  state.counters["hits"] = hits;
}
BENCHMARK(BM_SearchCommonWordsTogether)->Unit(benchmark::kMillisecond);

void BM_Backlinks(benchmark::State& state) {
  const NoteIndex& idx = index();
  const IndexedNote target = *idx.noteWithId("vododi/kunde-1");
  int hits = 0;
  for (auto _ : state) hits = int(idx.backlinks(target).size());
  state.counters["hits"] = hits;
}
BENCHMARK(BM_Backlinks)->Unit(benchmark::kMillisecond);

void BM_RankAllTitles(benchmark::State& state) {
  const QList<IndexedNote>& notes = index().notes();
  int matches = 0;
  for (auto _ : state) {
    matches = int(FuzzyMatch::rank(notes, u"kunbe", [](const IndexedNote& n) -> const QString& {
                    return n.source.title;
                  }).size());
  }
  state.counters["titles"] = int(notes.size());
  state.counters["matches"] = matches;
}
BENCHMARK(BM_RankAllTitles)->Unit(benchmark::kMillisecond);

void BM_Manifest(benchmark::State& state) {
  const Vault& v = vault();
  const NoteEnumerator::Scope scope{
      {NoteEnumerator::Kind::sub, NoteEnumerator::Kind::daily, NoteEnumerator::Kind::tpl},
      "2024-06-01"};
  int entries = 0;
  for (auto _ : state)
    entries =
        int(NoteEnumerator::manifest(v.config, v.projects, "bench", pageNames, scope).notes.size());
  state.counters["entries"] = entries;
}
BENCHMARK(BM_Manifest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
