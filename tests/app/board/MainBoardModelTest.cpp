/*
 * Checks how the board model turns notes into piles of tasks and how its edits go back into the
 * files, byte for byte. The fixture puts projects into a temporary vault, starts the application
 * state and builds a layout store and the model over it. Tests write notes straight to disk, call
 * load(), then compare piles, files, the stored layout or the selection. The state's fileVersion
 * shows whether anything was written or reloaded. Piles and items are snapshots, so a test fetches
 * them again after an edit, unless a stale one is the point.
 */
#include "app/board/MainBoardModel.h"

#include <QSignalSpy>

#include "app/look/Theme.h"
#include "app/look/WidgetTint.h"
#include "app/state/DashboardStore.h"
#include "core/notes/DailyNotes.h"
#include "core/text/Files.h"
#include "tests/app/state/AppStateFixture.h"

namespace {

// A real application state over a temporary vault with two projects, a store on the
// same preference file and the board model over both.
class MainBoardModelTest : public AppStateFixture {
 protected:
  // The project folders must exist before start() so the state finds them. The model is built over
  // the state and the store, so it comes last.
  void SetUp() override {
    AppStateFixture::SetUp();
    put("Projekte/Alpha/Seite.md", "s");
    put("Projekte/Beta/Seite.md", "s");
    put("Projekte/Gamma/Seite.md", "s");
    start();
    store = std::make_unique<DashboardStore>(*defaults);
    model = std::make_unique<MainBoardModel>(
        *state, *store, MainBoardModel::Options{settings.get(), clock.clock()});
  }
  void TearDown() override {
    model.reset();
    store.reset();
  }

  QString privatePage() const { return state->config().privatePage(); }
  QString workPage() const { return state->config().workPage(); }
  QString projectNote(const QString& slug) const {
    for (const Project& p : state->projects())
      if (p.slug == slug) return state->config().vododiFile(p);
    ADD_FAILURE() << "no project " << slug.toStdString();
    return {};
  }
  // Goes past the state and the model, which do not see the new text until a load() or an edit
  // makes them read again.
  static void write(const QString& path, const QString& text) {
    ASSERT_TRUE(Files::writeText(path, text, true));
  }
  // The marker tells a missing file from an emptied one, which reads as an empty string.
  static QString read(const QString& path) {
    return Files::readText(path).value_or(QStringLiteral("<missing>"));
  }
  // A missing pile fails the test but still yields an empty one, so the caller has no optional to
  // unwrap.
  Pile pile(const QString& id) const {
    const auto p = model->pile(id);
    EXPECT_TRUE(p) << id.toStdString();
    return p.value_or(Pile{});
  }
  static QStringList texts(const QList<BoardItem>& items) {
    QStringList out;
    for (const BoardItem& i : items) out << i.entry.text;
    return out;
  }
  // The payload carries the whole line next to its index, which lets the model notice that the
  // note has changed since.
  static QString drag(const BoardItem& item) {
    return DragPayload{item.url, item.entry.lineIndex, item.entry.line}.encoded();
  }
  // Ids of the layout's pile cards with their rectangles, in list order.
  QStringList pileCards() const {
    QStringList out;
    for (const WidgetInstance& w : store->dashboard().widgets)
      if (w.kind == WidgetKind::pile)
        out << QStringLiteral("%1(%2,%3)").arg(w.id).arg(w.rect.col).arg(w.rect.row);
    return out;
  }

  std::unique_ptr<DashboardStore> store;
  std::unique_ptr<MainBoardModel> model;
};

TEST_F(MainBoardModelTest, BuildsPilesFromTheNotes) {
  write(privatePage(), "→ a\n✓ b\n!! c\n## Woche\n? d\n⊙ e\n!! f\n");
  write(projectNote("alpha"),
        "---\nfällig: bald\ndue: 2025-03-12\n---\n→ vorn\n## Teil\n→ versteckt\n!! wichtig\n✓ "
        "fertig\n");
  write(projectNote("beta"), "## Nur\n→ unten\n");
  model->load();

  const Pile privat = pile("page:private");
  EXPECT_EQ(texts(privat.open), (QStringList{"c", "f", "a", "d"}));
  EXPECT_EQ(texts(privat.completed), (QStringList{"b", "e"}));
  EXPECT_EQ(privat.name, "Privat");
  EXPECT_EQ(privat.tint, Theme::palette().accentNS);
  EXPECT_EQ(privat.placeholder, "Was steht heute an?");
  EXPECT_EQ(privat.addTarget, (Pile::AddTarget{Pile::AddTarget::Kind::pageEnd, privatePage()}));
  // An item's id is its file and its line index from zero: `!! c` is the third line, so 2.
  EXPECT_EQ(privat.open.first().id(), privatePage() + "|2");

  // The work page file is missing: an empty pile all the same.
  const Pile work = pile("page:work");
  EXPECT_TRUE(work.open.isEmpty());
  EXPECT_EQ(work.tint, WidgetTint::blue());
  EXPECT_EQ(work.placeholder, "Nichts offen.");

  const Pile alpha = pile("p:alpha");
  // In a project, tasks below a heading stay off the board unless they are important: `versteckt`
  // is missing, `wichtig` is there and comes before `vorn`.
  EXPECT_EQ(texts(alpha.open), (QStringList{"wichtig", "vorn"}));
  EXPECT_TRUE(alpha.completed.isEmpty());  // headed and not important: not on the board
  // `fällig: bald` holds no date and does not get in the way of the `due` line, which is read as
  // local midnight.
  EXPECT_EQ(alpha.due, testing_support::local(2025, 3, 12, 0));
  EXPECT_EQ(alpha.addTarget.kind, Pile::AddTarget::Kind::preamble);
  EXPECT_EQ(alpha.destination.slug, "alpha");
  EXPECT_FALSE(alpha.tint);
  EXPECT_TRUE(pile("p:beta").open.isEmpty());
  EXPECT_FALSE(model->pile("p:gamma"));  // no main note, no pile

  // Four open on the private page and two in alpha; both done tasks are the page's, since alpha's
  // finished one is below a heading.
  EXPECT_EQ(model->openCount(), 6);
  EXPECT_EQ(model->doneCount(), 2);
  EXPECT_EQ(model->pileTitles(), (QList<std::pair<QString, QString>>{{"page:private", "Privat"},
                                                                     {"page:work", "Arbeit"},
                                                                     {"p:alpha", "Alpha"},
                                                                     {"p:beta", "Beta"},
                                                                     {"p:gamma", "Gamma"}}));
  EXPECT_EQ(model->now(), clock.now());
}

TEST_F(MainBoardModelTest, ShowsUnsavedEditorText) {
  write(privatePage(), "→ alt\n");
  const auto buffer = std::make_shared<EditorBuffer>(privatePage(), "→ neu\n→ mehr\n");
  state->registerEditorBuffer(buffer);
  model->load();
  EXPECT_EQ(texts(pile("page:private").open), (QStringList{"neu", "mehr"}));
  state->unregisterEditorBuffer(buffer);
}

TEST_F(MainBoardModelTest, MergesNewestProjectsFirstAndOnlyWhenNeeded) {
  write(projectNote("alpha"), "→ a\n");
  write(projectNote("beta"), "→ b\n");
  // Two writes in a row can get the same modification time, so the times are set by hand: beta is
  // 60 seconds newer than alpha. The file must be open for setFileTime to work.
  const QDateTime base = QDateTime::currentDateTime().addDays(-1);
  for (const auto& [slug, secs] : {std::pair{"alpha", 0}, std::pair{"beta", 60}}) {
    QFile f(projectNote(slug));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(base.addSecs(secs), QFileDevice::FileModificationTime));
  }
  store->apply(Dashboard::Preset::standard);
  model->load();
  EXPECT_EQ(pileCards(),
            (QStringList{"page:private(0,3)", "page:work(0,9)", "p:beta(1,3)", "p:alpha(2,3)"}));
  const QByteArray written = defaults->data(DashboardStore::dashboardKey).value_or("");
  EXPECT_EQ(written, store->dashboard().encoded());

  // Loading again changes nothing and writes nothing.
  QSignalSpy changed(store.get(), &DashboardStore::dashboardChanged);
  model->load();
  EXPECT_EQ(changed.size(), 0);

  // One column: nothing moves, since every source has its card; a new source goes to
  // column 0. Switching automatic project piles off drops the automatic ones at once.
  write(projectNote("gamma"), "→ g\n");
  state->reloadProjects();
  model->load();
  model->setColumns(1);
  // The reload, the load and the change to one column together make a single layout change, the
  // card for gamma.
  EXPECT_EQ(changed.size(), 1);
  store->updatePage([](DashboardPageStyle& p) { p.autoProjectPiles = false; });
  EXPECT_EQ(pileCards(), (QStringList{"page:private(0,3)", "page:work(0,9)"}));
  EXPECT_EQ(defaults->data(DashboardStore::dashboardKey), store->dashboard().encoded());
}

TEST_F(MainBoardModelTest, APresetAndItsUndoKeepThePiles) {
  write(projectNote("alpha"), "→ a\n");
  model->load();
  const QStringList before = pileCards();
  ASSERT_TRUE(before.contains("p:alpha(1,3)") || before.join(" ").contains("p:alpha"))
      << before.join(" ").toStdString();
  for (Dashboard::Preset preset : {Dashboard::Preset::overview, Dashboard::Preset::standard}) {
    // No load() follows, so the pile cards must be in the layout as soon as apply() returns.
    store->apply(preset);
    const QString cards = pileCards().join(" ");
    EXPECT_TRUE(cards.contains("page:private") && cards.contains("page:work") &&
                cards.contains("p:alpha"))
        << cards.toStdString();
  }
  store->undoPreset();
  const QString cards = pileCards().join(" ");
  EXPECT_TRUE(cards.contains("page:private") && cards.contains("p:alpha")) << cards.toStdString();
}

TEST_F(MainBoardModelTest, ReloadsOnEveryNoteWrite) {
  model->load();
  QSignalSpy piles(model.get(), &MainBoardModel::pilesChanged);
  // mutateNote goes through the state, so the model reloads by itself, and once for the write.
  state->mutateNote(privatePage(), [](const QString&) { return QStringLiteral("→ x\n"); });
  EXPECT_EQ(piles.size(), 1);
  EXPECT_EQ(texts(pile("page:private").open), QStringList{"x"});
}

// ---- Task edits, byte-exact ------------------------------------------------------------

TEST_F(MainBoardModelTest, MovesBetweenThePages) {
  write(privatePage(), "# Privat\n→ Brot\n  Vollkorn\n\t\tzwei\n→ Milch\n\n");
  write(workPage(), "→ Bericht\n\n\n");
  model->load();
  const BoardItem brot = pile("page:private").open.first();
  // Text that is not a payload, like `Einkauf`, does not spoil a drop that also carries a task.
  EXPECT_TRUE(model->drop({"Einkauf", drag(brot)}, pile("page:work")));
  EXPECT_EQ(read(privatePage()), "# Privat\n→ Milch\n\n");
  // The indented lines below the task travel with it, their spaces and tabs untouched. The task
  // lands after the last line with text, so the blank lines at the end of the target stay at the
  // end.
  EXPECT_EQ(read(workPage()), "→ Bericht\n→ Brot\n  Vollkorn\n\t\tzwei\n\n\n");
  EXPECT_EQ(texts(pile("page:work").open), (QStringList{"Bericht", "Brot"}));
}

TEST_F(MainBoardModelTest, MovesIntoAProjectPreamble) {
  write(privatePage(), "→ Steuer\n  Belege\n→ Rest\n");
  write(projectNote("alpha"), "---\ndue: 2025-03-12\n---\n  → Erstes\nText\n\n## Später\n→ b\n");
  model->load();
  EXPECT_TRUE(model->move({privatePage(), 0, "→ Steuer"}, pile("p:alpha")));
  EXPECT_EQ(read(privatePage()), "→ Rest\n");
  // The task goes below the last one in the preamble, ahead of the plain text, and takes over its
  // indent of two spaces; `Belege` moves along with it, from two spaces to four.
  EXPECT_EQ(
      read(projectNote("alpha")),
      "---\ndue: 2025-03-12\n---\n  → Erstes\n  → Steuer\n    Belege\nText\n\n## Später\n→ b\n");
}

TEST_F(MainBoardModelTest, MovesWithinOneNoteInOneWrite) {
  write(projectNote("alpha"), "→ vorn\n## Teil\n→ versteckt\n→ danach\n");
  write(privatePage(), "→ a\n→ b\n");
  model->load();
  const qint64 version = state->fileVersion();
  // Not on the pile (headed, not important), yet in the pile's own note.
  EXPECT_TRUE(model->drop({DragPayload{projectNote("alpha"), 2, "→ versteckt"}.encoded()},
                          pile("p:alpha")));
  EXPECT_EQ(read(projectNote("alpha")), "→ vorn\n→ versteckt\n## Teil\n→ danach\n");
  // Cutting and inserting in the same file must be one write, hence a version higher by exactly
  // one.
  EXPECT_EQ(state->fileVersion(), version + 1);

  // move() carries a task to the end even within its own page, unlike a drop on the pile that
  // already shows it, below.
  EXPECT_TRUE(model->move({privatePage(), 0, "→ a"}, pile("page:private")));
  EXPECT_EQ(read(privatePage()), "→ b\n→ a\n");

  // Dropped on the pile it belongs to: accepted, nothing written.
  const qint64 before = state->fileVersion();
  EXPECT_TRUE(model->drop({drag(pile("page:private").open.first())}, pile("page:private")));
  EXPECT_EQ(state->fileVersion(), before);
  EXPECT_EQ(read(privatePage()), "→ b\n→ a\n");
}

TEST_F(MainBoardModelTest, AStaleLineLeavesTheNotesAlone) {
  write(privatePage(), "→ a\n→ b\n");
  write(workPage(), "→ w\n");
  model->load();
  const BoardItem a = pile("page:private").open.first();
  write(privatePage(), "→ a geändert\n→ b\n");  // edited since the drag began
  const qint64 version = state->fileVersion();
  EXPECT_FALSE(model->move({a.url, a.entry.lineIndex, a.entry.line}, pile("page:work")));
  EXPECT_EQ(read(privatePage()), "→ a geändert\n→ b\n");
  EXPECT_EQ(read(workPage()), "→ w\n");
  EXPECT_EQ(state->fileVersion(), version + 1);  // reloaded to show the notes as they are
  EXPECT_EQ(texts(pile("page:private").open), (QStringList{"a geändert", "b"}));
}

TEST_F(MainBoardModelTest, AFailedTargetWriteKeepsTheSource) {
  write(privatePage(), "→ a\n→ b\n");
  model->load();
  // The target's folder is a plain file, so the write fails even for root.
  put("Sperre", "kein Ordner");
  Pile blocked = pile("page:work");
  blocked.addTarget.url = vault.path("Sperre/Arbeit.md");
  // The target has to be written before the task is cut from the source; in the other order this
  // failure would lose the task.
  EXPECT_FALSE(model->move({privatePage(), 0, "→ a"}, blocked));
  EXPECT_EQ(read(privatePage()), "→ a\n→ b\n");
  ASSERT_TRUE(state->statusMessage());
  EXPECT_TRUE(state->statusMessage()->startsWith("Arbeit.md konnte nicht gespeichert werden: "));
}

TEST_F(MainBoardModelTest, TicksAndAdds) {
  write(privatePage(), "→ offen\n✓ fertig\n⊙ geklärt\n!! dringend\n");
  write(projectNote("alpha"), "→ a\n\n## S\n→ s\n");
  model->load();
  const Pile privat = pile("page:private");
  model->toggle(privat.completed[0]);  // done becomes a bullet
  EXPECT_EQ(read(privatePage()), "→ offen\n→ fertig\n⊙ geklärt\n!! dringend\n");
  model->toggle(pile("page:private").completed[0]);  // resolved becomes a question
  EXPECT_EQ(read(privatePage()), "→ offen\n→ fertig\n? geklärt\n!! dringend\n");
  // Important tasks lead the open list, so open[0] is `!! dringend`, the last line of the file.
  // Done replaces the important mark.
  model->toggle(pile("page:private").open[0]);  // important becomes done
  EXPECT_EQ(read(privatePage()), "→ offen\n→ fertig\n? geklärt\n✓ dringend\n");
  // A stale tick writes nothing.
  model->toggle(privat.completed[0]);
  EXPECT_EQ(read(privatePage()), "→ offen\n→ fertig\n? geklärt\n✓ dringend\n");

  // The typed dash and the outer spaces go; the model puts its own bullet in front.
  model->add("- Neu ", pile("page:private"));
  EXPECT_EQ(read(privatePage()), "→ offen\n→ fertig\n? geklärt\n✓ dringend\n→ Neu\n");
  const qint64 version = state->fileVersion();
  model->add(" \t", pile("page:private"));
  EXPECT_EQ(state->fileVersion(), version);
  model->add("Projekt", pile("p:alpha"));
  // A project takes new tasks in its preamble: after `→ a`, before the blank line and the heading.
  EXPECT_EQ(read(projectNote("alpha")), "→ a\n→ Projekt\n\n## S\n→ s\n");
  // The first task of a missing page creates it.
  model->add("Erstes", pile("page:work"));
  EXPECT_EQ(read(workPage()), "→ Erstes\n");
}

TEST_F(MainBoardModelTest, RefusesPayloadsOfOtherNotes) {
  write(privatePage(), "→ a\n");
  write(workPage(), "→ w\n");
  const QString outside = aux.path() + "/outside.md";
  write(outside, "→ fremd\n");
  const QString subpage = put("Projekte/Alpha/Notiz.md", "→ sub\n");
  const QString daily = DailyNoteConfig::load(state->config()).url(clock.now());
  write(daily, "→ heute\n");
  model->load();
  const qint64 version = state->fileVersion();

  // One payload that cannot be decoded, and one that can but has no pile to land on: both drops
  // are refused.
  EXPECT_FALSE(model->drop({"Einkauf", "tamblix-item:{kaputt"}, pile("page:work")));
  EXPECT_FALSE(model->drop({DragPayload{privatePage(), 0, "→ a"}.encoded()}, std::nullopt));
  // Decodable, but naming a note the board does not show: accepted, nothing moved.
  EXPECT_TRUE(model->drop(
      {DragPayload{outside, 0, "→ fremd"}.encoded(), DragPayload{subpage, 0, "→ sub"}.encoded(),
       DragPayload{vault.path("Projekte/../Projekte/Alpha/Notiz.md"), 0, "→ sub"}.encoded(),
       DragPayload{daily, 0, "→ heute"}.encoded()},
      pile("page:work")));
  EXPECT_EQ(read(outside), "→ fremd\n");
  EXPECT_EQ(read(subpage), "→ sub\n");
  EXPECT_EQ(read(daily), "→ heute\n");
  EXPECT_EQ(read(workPage()), "→ w\n");
  EXPECT_EQ(state->fileVersion(), version);

  // Today's daily note is a source while a daily card shows it.
  store->update([](Dashboard& d) { d = d.adding(WidgetKind::daily, std::nullopt, 3); }, false);
  EXPECT_TRUE(model->move({daily, 0, "→ heute"}, pile("page:work")));
  EXPECT_EQ(read(daily), "");
  EXPECT_EQ(read(workPage()), "→ w\n→ heute\n");
  // A second spelling of a pile's file is the same note.
  EXPECT_TRUE(model->move({QFileInfo(privatePage()).absolutePath() + "/./Privat.md", 0, "→ a"},
                          pile("page:work")));
}

TEST_F(MainBoardModelTest, OpensPagesProjectsAndCards) {
  write(projectNote("alpha"), "→ a\n");
  model->load();
  model->open(pile("page:work"));
  // Selections spell pages differently from piles: `page:work` opens `pg:work`, while the project
  // id stays the same.
  EXPECT_EQ(state->lastSelection(), "pg:work");
  model->open(pile("p:alpha"));
  EXPECT_EQ(state->lastSelection(), "p:alpha");

  const auto card = [](WidgetKind kind, std::optional<QString> source = std::nullopt) {
    return WidgetInstance::make("x", kind, source);
  };
  // openAction returns a function to call, or an empty one where the card has nothing to open,
  // such as a pile card without its pile or a tool without a source.
  model->openAction(card(WidgetKind::pile, "page:private"), pile("page:private"))();
  EXPECT_EQ(state->lastSelection(), "pg:private");
  EXPECT_FALSE(model->openAction(card(WidgetKind::pile, "p:nix"), std::nullopt));
  model->openAction(card(WidgetKind::graph), std::nullopt)();
  EXPECT_EQ(state->lastSelection(), "graph");
  model->openAction(card(WidgetKind::tool, "uhr"), std::nullopt)();
  EXPECT_EQ(state->lastSelection(), "t:uhr");
  EXPECT_FALSE(model->openAction(card(WidgetKind::tool), std::nullopt));
  model->openAction(card(WidgetKind::daily), std::nullopt)();
  EXPECT_EQ(state->lastSelection(), "d:2025-03-10");
  for (WidgetKind k : {WidgetKind::welcome, WidgetKind::due, WidgetKind::pinned, WidgetKind::recent,
                       WidgetKind::terminals})
    EXPECT_FALSE(model->openAction(card(k), std::nullopt));
}

}  // namespace
