#pragma once

#include <QApplication>
#include <QVBoxLayout>

#include "app/board/MainBoardModel.h"
#include "app/board/MainBoardView.h"
#include "app/look/Theme.h"
#include "app/widgets/WidgetChrome.h"
#include "core/text/Files.h"
#include "tests/app/widgets/WidgetFixture.h"

// The start page over a real application state on a temporary vault, with a layout store on
// the same temporary preference file, in a window of a given size.
class BoardViewFixture : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    put("Projekte/Alpha/Seite.md", "s");
    start();
  }
  void TearDown() override {
    host.reset();
    WidgetFixture::TearDown();
  }

  MainBoardView* open(QSize size = {1100, 720}) {
    host = std::make_unique<WindowBackground>();
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    MainBoardView::Options o;
    o.settings = settings.get();
    o.defaults = defaults.get();
    o.now = clock.clock();
    o.accountName = [this] { return account; };
    view = new MainBoardView(*state, *store, o, host.get());
    layout->addWidget(view);
    host->resize(size);
    host->show();
    host->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(host.get()));
    settle();
    return view;
  }
  // Waits until no card glides any more and the edit panel is in or out.
  void settle() {
    QApplication::processEvents();
    EXPECT_TRUE(waitUntil([this] {
      const bool sideDone = view->side()->isHidden() || view->side()->width() == 301;
      return !view->board()->animating() && sideDone;
    }));
  }

  StartBoard* board() const { return view->board(); }
  WidgetChrome* card(const QString& id) const {
    WidgetChrome* c = board()->card(id);
    EXPECT_TRUE(c) << id.toStdString();
    return c;
  }
  QString projectNote(const QString& slug) const {
    for (const Project& p : state->projects())
      if (p.slug == slug) return state->config().vododiFile(p);
    return {};
  }
  static void write(const QString& path, const QString& text) {
    ASSERT_TRUE(Files::writeText(path, text, true));
  }
  static QString read(const QString& path) {
    return Files::readText(path).value_or(QStringLiteral("<missing>"));
  }
  static WidgetInstance pileCard(const QString& source, GridRect rect, bool autoHeight = false) {
    WidgetInstance w = WidgetInstance::make(source, WidgetKind::pile, source, rect);
    w.autoHeight = autoHeight;
    return w;
  }
  void setPage(const std::function<void(DashboardPageStyle&)>& change) {
    store->update([&](Dashboard& d) { change(d.page); }, false);
  }

  // Drags with the left button from one board point to another in steps, the events going
  // to `from` (a card's header or handle), which moves under the pointer meanwhile.
  void dragOnBoard(QWidget* from, QPoint start, QPoint end, int steps = 6) {
    QTest::mousePress(from, Qt::LeftButton, {}, from->mapFrom(board(), start));
    for (int i = 1; i <= steps; ++i) {
      const QPoint p = start + (end - start) * i / steps;
      QTest::mouseMove(from, from->mapFrom(board(), p));
    }
    QTest::mouseRelease(from, Qt::LeftButton, {}, from->mapFrom(board(), end));
  }

  QString account = QStringLiteral("Ada Lovelace");
  std::unique_ptr<WindowBackground> host;
  MainBoardView* view = nullptr;
};
