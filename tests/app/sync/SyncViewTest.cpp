/*
 * Checks the sync page and its conflict cards as a user meets them: by visible texts, real mouse
 * clicks and drawn pixels. The page follows the coordinator, so the tests change the server, the
 * clock or the pairing and then look at the same page again. Conflicts arrive as commits sent by a
 * paired phone, and each choice on a card is checked down to the files in the vault. The page
 * builds some widgets only when needed, so its accessors can return null and are asked again after
 * each change.
 */
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/state/EditorBuffer.h"
#include "app/sync/ConflictCard.h"
#include "app/sync/SyncView.h"
#include "app/sync/SyncWidgets.h"
#include "core/index/NoteHash.h"
#include "tests/app/look/ScopedLook.h"
#include "tests/app/sync/SyncFixture.h"

namespace {

class SyncViewTest : public SyncFixture {
 protected:
  void SetUp() override {
    SyncFixture::SetUp();
    put("Privat.md", "privat\n");
    put("Projekte/Kunde/Kunde.md", "eins\nzwei\ndrei\n");
    make();
  }
  void TearDown() override {
    // The page holds a pointer to the coordinator, so it must go before the base fixture destroys
    // that.
    view.reset();
    SyncFixture::TearDown();
  }

  SyncView& show(int width = 900, int height = 1000) {
    view = std::make_unique<SyncView>(coordinator.get());
    view->resize(width, height);
    view->show();
    // Lets the layout and the first paint happen, because the tests go on to read sizes and
    // visibility.
    QCoreApplication::processEvents();
    return *view;
  }
  // A commit from the phone "P" reporting conflicts.
  void reportConflicts(const QString& token, const QString& round,
                       const QList<std::tuple<QString, QString, QString>>& notes) {
    QJsonArray conflicts;
    // The sender is the phone and the receiver this computer. The display name is the last part of
    // the id, so vododi/kunde gives "kunde".
    for (const auto& [id, phone, mac] : notes)
      conflicts.append(QJsonObject{{"id", id},
                                   {"displayName", id.section('/', -1)},
                                   {"senderText", phone},
                                   {"senderHash", NoteHash::hash(phone)},
                                   {"receiverText", mac},
                                   {"receiverHash", NoteHash::hash(mac)}});
    const Answer a = send("POST", "/v1/commit",
                          json({{"roundId", round},
                                {"notes", QJsonArray()},
                                {"conflicts", conflicts},
                                {"resolved", QJsonArray()}}),
                          token);
    ASSERT_EQ(a.status, 200) << a.raw.toStdString();
  }
  // Null when the note has no open conflict, which is also how the tests see that a card has gone.
  ConflictCard* card(const QString& noteId) const {
    for (ConflictCard* c : view->cards())
      if (c->conflict().noteId == noteId) return c;
    return nullptr;
  }
  // Clicks the centre of a widget that must be visible, then lets the page react. The click may
  // rebuild the page, so a widget fetched before it may no longer exist.
  static void click(QWidget* w) {
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    QCoreApplication::processEvents();
  }

  std::unique_ptr<SyncView> view;
};

// Every visible label and plain button in the tree is at least as wide as its text needs.
void expectNothingClipped(QWidget* root, const std::string& look) {
  for (QLabel* l : root->findChildren<QLabel*>()) {
    // Wrapping labels are skipped because they may grow in height instead of width.
    if (!l->isVisibleTo(root) || l->wordWrap() || l->text().isEmpty()) continue;
    // A label with this policy has given up its wanted width, so being narrower is no fault.
    if (l->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue;
    EXPECT_GE(l->width(), l->sizeHint().width()) << look << " " << l->text().toStdString();
    EXPECT_GE(l->height(), l->sizeHint().height()) << look << " " << l->text().toStdString();
  }
  for (PlainButton* b : root->findChildren<PlainButton*>()) {
    if (!b->isVisibleTo(root)) continue;
    EXPECT_GE(b->width(), b->sizeHint().width()) << look << " " << b->text().toStdString();
  }
}

// The sum of the differences in red, green and blue, without alpha: (10,20,30) and (12,20,29) are
// 3 apart.
int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

}  // namespace

TEST_F(SyncViewTest, StatusAndPairingFollowTheCoordinator) {
  // Shown before the server starts, so the first checks see the switched-off state and the later
  // ones show the page updating itself.
  SyncView& v = show();
  EXPECT_TRUE(v.refreshRunning());
  EXPECT_EQ(v.statusLabel()->text(), "Sync ist ausgeschaltet");
  EXPECT_FALSE(v.statusDot()->active());
  EXPECT_EQ(v.pairingCard(), nullptr);
  EXPECT_TRUE(v.emptyState()->isVisible());
  EXPECT_EQ(v.subtitleLabel()->text(), "Abgleich mit dem Handy im lokalen Netz.");

  listen();
  EXPECT_EQ(v.statusLabel()->text(), "Aktiv — noch kein Gerät gekoppelt");
  EXPECT_TRUE(v.statusDot()->active());
  EXPECT_EQ(v.statusDot()->color(), SyncWidgets::green(1));
  ASSERT_NE(v.codeButton(), nullptr);
  EXPECT_EQ(v.pairingTitleLabel()->text(), "Handy koppeln");

  // The click replaces the button by the code, countdown and QR tile, which were not there before.
  click(v.codeButton());
  ASSERT_NE(v.countdownLabel(), nullptr);
  EXPECT_EQ(v.countdownLabel()->text(), "noch 60 s");
  ASSERT_NE(v.qrTile(), nullptr);
  EXPECT_EQ(v.codeLabel()->text(), *coordinator->pairingCode());
  // The same fallback as on the page, for a machine without a usable local address.
  const QString address = SyncCoordinator::localAddresses().value(0, "IP unbekannt");
  EXPECT_TRUE(
      v.addressHint()->text().contains(address + ":" + QString::number(port) + " eintragen."));

  // The countdown rounds to whole seconds and never goes below 0; an expired code is gone
  // at the next refresh.
  const QDateTime expiry = *coordinator->pairingExpiresAt();
  // 1.6 seconds left are shown as 2, and 0.4 seconds as 0. The page learns the time at its next
  // refresh, hence the waiting comparisons.
  clock.set(expiry.addMSecs(-1600));
  QTRY_COMPARE(v.countdownLabel()->text(), QString("noch 2 s"));
  clock.set(expiry.addMSecs(-400));
  QTRY_COMPARE(v.countdownLabel()->text(), QString("noch 0 s"));
  clock.set(expiry.addSecs(1));
  // The offer for a new code coming back is the sign that the expired one was removed.
  QTRY_VERIFY(v.codeButton() != nullptr);

  click(v.codeButton());
  click(v.cancelButton());
  EXPECT_EQ(coordinator->pairingCode(), std::nullopt);
  ASSERT_NE(v.codeButton(), nullptr);

  // The tablet is paired first but listed second, so the names do not follow the order of pairing.
  pair("T", "Tablet");
  pair("P", "Handy");
  EXPECT_EQ(v.statusLabel()->text(), "Aktiv — gekoppelt mit Handy, Tablet");
  EXPECT_EQ(v.pairingTitleLabel()->text(), "Weiteres Gerät koppeln");

  // Off: no offer; an open code is shown as text, without QR code and hint.
  coordinator->stop();
  EXPECT_EQ(v.pairingCard(), nullptr);
  EXPECT_FALSE(v.statusDot()->active());
  // A code can be opened while the server is off. Without a port there is no address to show, so
  // the QR tile and the hint are missing.
  const QString code = coordinator->startPairing();
  ASSERT_NE(v.pairingCard(), nullptr);
  EXPECT_EQ(v.codeLabel()->text(), code);
  EXPECT_EQ(v.qrTile(), nullptr);
  EXPECT_EQ(v.addressHint(), nullptr);

  // A hidden page must not go on refreshing.
  v.hide();
  EXPECT_FALSE(v.refreshRunning());
}

TEST_F(SyncViewTest, ConflictCardsResolveByRealClicksAndKeepTheirExpansion) {
  listen();
  const QString token = pair("P", "Handy");
  put("Arbeit.md", "arbeit");
  // One of the three notes is open in an editor, so its resolution has to go through the buffer as
  // well as the file.
  auto buffer = std::make_shared<EditorBuffer>(vault.path("Privat.md"), "privat\n");
  state->registerEditorBuffer(buffer);
  SyncView& v = show();

  QString longText;
  // Twenty lines are more than a card shows at first, so that the button for the rest is visible
  // and can be clicked.
  for (int i = 0; i < 20; ++i) longText += QString("zeile %1\n").arg(i);
  reportConflicts(token, "r1", {{"vododi/kunde", longText, "eins\nzwei\ndrei\n"}});
  EXPECT_FALSE(v.emptyState()->isVisible());
  EXPECT_EQ(v.subtitleLabel()->text(),
            "Diese Notizen wurden auf beiden Geräten geändert. Nichts wurde überschrieben — du "
            "entscheidest.");
  ConflictCard* kunde = card("vododi/kunde");
  ASSERT_NE(kunde, nullptr);
  click(kunde->moreButton());
  EXPECT_TRUE(kunde->expanded());

  // A newer conflict is listed first; the expanded card is the same card.
  clock.advanceSecs(60);
  reportConflicts(token, "r2", {{"page/private", "vom Handy\n", "privat\n"}});
  clock.advanceSecs(60);
  reportConflicts(token, "r3", {{"page/work", "handy", "arbeit"}});
  ASSERT_EQ(v.cards().size(), 3);
  EXPECT_EQ(v.cards()[0]->conflict().noteId, "page/work");
  // The same pointer, not just the same note: a rebuilt card would lose its expansion and any
  // button the user is about to press.
  EXPECT_EQ(card("vododi/kunde"), kunde);
  EXPECT_TRUE(kunde->expanded());
  EXPECT_EQ(kunde->theirsButton()->text(), "Handy behalten");

  // Keeping the computer's version leaves the file as it is and takes the card away.
  click(kunde->mineButton());
  EXPECT_EQ(card("vododi/kunde"), nullptr);
  EXPECT_EQ(vault.read("Projekte/Kunde/Kunde.md"), "eins\nzwei\ndrei\n");

  // The phone's version replaces both the open editor's text and the file.
  click(card("page/private")->theirsButton());
  EXPECT_EQ(buffer->text(), "vom Handy\n");
  EXPECT_EQ(vault.read("Privat.md"), "vom Handy\n");

  // Keeping both leaves the file alone and puts the phone's text in a new note beside it. The star
  // stands for the changing part of the name.
  click(card("page/work")->bothButton());
  EXPECT_EQ(vault.read("Arbeit.md"), "arbeit");
  const QStringList siblings = QDir(vault.root()).entryList({"Arbeit (Konflikt Handy *).md"});
  ASSERT_EQ(siblings.size(), 1);
  EXPECT_EQ(vault.read(siblings[0]), "handy");

  EXPECT_TRUE(v.cards().isEmpty());
  EXPECT_TRUE(v.emptyState()->isVisible());
  EXPECT_EQ(v.subtitleLabel()->text(), "Abgleich mit dem Handy im lokalen Netz.");
  // Each resolved note is marked for a forced push, in the order of the clicks, whichever version
  // was chosen. Without the mark the phone's next sync could meet the same conflict again.
  EXPECT_EQ(coordinator->state().peers["P"].forcePush,
            (QStringList{"vododi/kunde", "page/private", "page/work"}));
}

TEST_F(SyncViewTest, ACardShowsTheDiffSideBySideAndFoldsLongOnes) {
  using Kind = LineDiff::SideBySideRow::Kind;
  QList<ConflictResolution> chosen;
  // The local text is empty and the remote one has two lines. An empty text still counts as one
  // line, so the first row is a change and the second an addition.
  SyncConflict conflict{
      "page/private", "Privat", "", "x\ny", "", "", testing_support::local(2026, 3, 5, 9, 7)};
  // This card stands alone: its choices go to the list and not to a coordinator.
  ConflictCard small("P", "Handy", conflict, [&](ConflictResolution r) { chosen.append(r); });
  small.resize(700, small.sizeHint().height());
  small.show();
  ASSERT_EQ(small.rows().size(), 2);
  EXPECT_EQ(small.rows()[0].kind, Kind::changed);
  EXPECT_EQ(small.rows()[1].kind, Kind::added);
  // The changed row counts on both sides and the added one only on the right, which gives 1 and 2.
  EXPECT_EQ(small.leftChanges(), 1);
  EXPECT_EQ(small.rightChanges(), 2);
  EXPECT_EQ(ConflictColumnHeaders::countText(1), "1 abweichende Zeilen");
  EXPECT_EQ(ConflictColumnHeaders::countText(0), "");
  EXPECT_EQ(small.stampLabel()->text(), "05.03. 09:07");
  EXPECT_EQ(small.titleLabel()->text(), "Privat");
  EXPECT_EQ(small.mineButton()->text(), "Computer behalten");
  EXPECT_FALSE(small.moreButton()->isVisibleTo(&small));

  // Hovering turns the fill to the full accent.
  EXPECT_NEAR(small.mineButton()->fill().alphaF(), 0.88, 0.001);
  // The events are sent directly, so the result does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(small.mineButton(), &enter);
  EXPECT_EQ(small.mineButton()->fill(), Theme::accent());
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(small.mineButton(), &leave);
  EXPECT_FALSE(small.mineButton()->hovering());

  // The card only reports a choice and stays usable; taking it away is the task of the page.
  click(small.mineButton());
  click(small.theirsButton());
  click(small.bothButton());
  EXPECT_EQ(chosen, (QList<ConflictResolution>{ConflictResolution::mine, ConflictResolution::theirs,
                                               ConflictResolution::both}));

  struct Case {
    int lines;
    int visible;
    bool more;
  };
  // Up to 16 rows are shown in full. With 17 the last is folded away and the button offers that 1
  // row.
  for (const Case& c : QList<Case>{{17, 16, true}, {16, 16, false}}) {
    QStringList lines;
    for (int i = 0; i < c.lines; ++i) lines.append(QString::number(i));
    // Both sides are the same, so only the number of lines decides about folding. No resolve
    // button is pressed, so the callback can stay empty.
    ConflictCard card("P", "Handy",
                      {"main", "Main", lines.join('\n'), lines.join('\n'), "", "", {}}, {});
    card.resize(700, 400);
    card.show();
    EXPECT_EQ(card.visibleRowCount(), c.visible) << c.lines;
    EXPECT_EQ(card.diffBody()->visibleRows(), c.visible);
    EXPECT_EQ(card.moreButton()->isVisibleTo(&card), c.more);
    if (c.more) {
      EXPECT_EQ(card.moreButton()->text(), "1 weitere Zeilen zeigen");
      // Shows all 17 rows and hides itself, since nothing is left to unfold.
      click(card.moreButton());
      EXPECT_EQ(card.diffBody()->visibleRows(), 17);
      EXPECT_FALSE(card.moreButton()->isVisibleTo(&card));
    } else {
      // Expanding works on a short text too; it changes the label but not the number of rows.
      click(card.toggleButton());
      EXPECT_EQ(card.diffBody()->visibleRows(), 16);
    }
    EXPECT_EQ(card.toggleButton()->text(), "Weniger zeigen");
    // Folding again must bring back the first state, including the button for the rest when there
    // is one.
    click(card.toggleButton());
    EXPECT_EQ(card.toggleButton()->text(), "Ganzen Text");
    EXPECT_EQ(card.diffBody()->visibleRows(), 16);
    EXPECT_EQ(card.moreButton()->isVisibleTo(&card), c.more);
  }
}

TEST_F(SyncViewTest, PageAndCardRenderInTheThreeLooks) {
  listen();
  const QString token = pair("P", "Handy");
  // The rows come out as same, changed, same, added. The long line tests the cutting at the
  // column's edge.
  reportConflicts(token, "r1",
                  {{"vododi/kunde",
                    "eins\nZWEI vom Handy, eine sehr lange Zeile, die weit über "
                    "die Spalte hinaus geht und abgeschnitten wird\ndrei\nvier\n",
                    "eins\nzwei\ndrei\n"}});
  // An open code makes the page draw the QR tile that is checked below.
  coordinator->startPairing();
  const QString dir = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(dir);
  const QList<std::pair<QString, LookPalette>> looks{
      {"dark", ScopedLook::dark()}, {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}};
  for (const auto& [name, look] : looks) {
    // The look holds until the end of this turn, so the page must be built, drawn and removed
    // within it.
    ScopedLook scoped(look);
    SyncView& v = show(980, 1400);
    // The page sits on the window's background, as in the main window.
    WindowBackground window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the page makes the window its parent, although the fixture's pointer still owns it.
    layout->addWidget(&v);
    window.resize(980, 1400);
    window.show();
    QCoreApplication::processEvents();
    const std::string n = name.toStdString();
    const QImage page = window.grab().toImage();
    ASSERT_TRUE(page.save(dir + "/sync-page-" + name + ".png"));
    expectNothingClipped(&v, n);

    // The QR area holds only black and white.
    ASSERT_NE(v.qrTile(), nullptr);
    // Only the code's own area is taken, without the frame around it. Grey pixels from smooth
    // scaling would make the code harder to scan.
    const QImage tile = v.qrTile()->grab().toImage().copy(v.qrTile()->codeRect());
    int black = 0;
    for (int y = 0; y < tile.height(); ++y)
      for (int x = 0; x < tile.width(); ++x) {
        // Masks out alpha, so only the colour is compared.
        const QRgb c = tile.pixel(x, y) & 0xffffff;
        ASSERT_TRUE(c == 0 || c == 0xffffff) << n << " " << x << "," << y;
        black += c == 0;
      }
    // A blank white tile would pass the loop above, so enough black must be there as well.
    EXPECT_GT(black, 1000) << n;
    EXPECT_EQ(v.qrTile()->image().size(), QSize(280, 280));

    ConflictCard* c = v.cards().value(0);
    ASSERT_NE(c, nullptr);
    const QImage cardImage = c->grab().toImage();
    ASSERT_TRUE(cardImage.save(dir + "/sync-conflict-card-" + name + ".png"));
    // Both columns share the width and the rules line up.
    ConflictDiffView* diff = c->diffBody();
    // One pixel between the columns is the dividing line. At a width of 700 the left column may be
    // 349 or 350, leaving 350 or 349 on the right.
    const int left = ConflictColumns::leftWidth(diff->width());
    EXPECT_LE(std::abs(left - (diff->width() - left - 1)), 1) << n;
    EXPECT_EQ(diff->cellRect(0, ConflictDiffView::Side::local).width(), left);
    EXPECT_EQ(c->columnHeaders()->width(), diff->width());
    // Cell tints: row 2 is changed (accent 0.12 left, green 0.14 right), row 4 added.
    const QPoint origin = diff->mapTo(c, QPoint(0, 0));
    // Taken from the first row, which is the same on both sides and so has no tint. The other
    // colours are computed on top of it.
    const QColor panel = cardImage.pixelColor(origin + QPoint(left / 2, diff->rowHeight() / 2 + 1));
    // Samples near the upper right corner of a cell, to stay clear of the text. Rows count from 0
    // here, so row 2 of the comment above is index 1.
    auto pixelAt = [&](int row, ConflictDiffView::Side side) {
      const QRect r = diff->cellRect(row, side);
      return cardImage.pixelColor(origin + QPoint(r.right() - 3, r.top() + 1));
    };
    using S = ConflictDiffView::Side;
    using K = LineDiff::SideBySideRow::Kind;
    EXPECT_EQ(c->rows()[1].kind, K::changed);
    EXPECT_EQ(c->rows()[3].kind, K::added);
    EXPECT_LE(distance(pixelAt(0, S::local), panel), 3) << n;
    // The expected colour is the tint laid over the panel colour. A distance of 6 over three
    // channels leaves room for rounding.
    EXPECT_LE(
        distance(pixelAt(1, S::local), Theme::composite(panel, *ConflictDiffView::cellBackground(
                                                                   S::local, true, K::changed))),
        6)
        << n;
    EXPECT_LE(
        distance(pixelAt(1, S::remote), Theme::composite(panel, *ConflictDiffView::cellBackground(
                                                                    S::remote, true, K::changed))),
        6)
        << n;
    // The local side has no line in an added row, hence the false, but it still has a background
    // of its own.
    EXPECT_LE(
        distance(pixelAt(3, S::local), Theme::composite(panel, *ConflictDiffView::cellBackground(
                                                                   S::local, false, K::added))),
        6)
        << n;
    // A changed row must be told apart by side, not only from unchanged rows.
    EXPECT_NE(pixelAt(1, S::local), pixelAt(1, S::remote));
    EXPECT_GE(c->height(), c->sizeHint().height()) << n;
    // The window deletes its children when this turn ends, so the page has to leave it first;
    // otherwise it would be deleted a second time through the fixture's pointer.
    layout->removeWidget(&v);
    v.setParent(nullptr);
    view.reset();
  }
}
