#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "app/graph/GraphSettingsPanel.h"
#include "app/look/ToggleSwitch.h"
#include "tests/app/graph/GraphViewFixture.h"

namespace {

class GraphSettingsPanelTest : public GraphViewFixture {
 protected:
  GraphSettingsPanel& panel(bool isLocal) {
    auto p = std::make_unique<GraphSettingsPanel>(
        *store, isLocal, *defaults, [this] { ++animated; },
        [this, isLocal] {
          if (isLocal)
            store->setLocal(GraphSettings::defaultLocal());
          else
            store->setGlobal(GraphSettings::defaultGlobal());
        });
    p->show();
    GraphSettingsPanel& ref = *p;
    views.push_back(std::move(p));
    return ref;
  }

  template <class T>
  static T* named(QWidget& w, const QString& name) {
    return w.findChild<T*>(name);
  }

  static QStringList colors(const GraphSettings& s) {
    QStringList out;
    for (const GraphGroup& g : s.groups) out.append(g.colorHex);
    return out;
  }

  int animated = 0;
};

}  // namespace

TEST_F(GraphSettingsPanelTest, GlobalAndLocalControls) {
  GraphSettingsPanel& global = panel(false);
  GraphSettingsPanel& local = panel(true);
  for (const auto& [kind, present, absent] :
       {std::tuple<GraphSettingsPanel*, QStringList, QStringList>{
            &global, {"search", "Universum", "Pfeile", "Tags"}, {"depth", "Eingehende Links"}},
        {&local,
         {"depth", "Eingehende Links", "Ausgehende Links", "Links zwischen Nachbarn", "Pfeile"},
         {"search", "Universum"}}}) {
    for (const QString& name : present)
      EXPECT_NE(kind->findChild<QWidget*>(name), nullptr) << name.toStdString();
    for (const QString& name : absent)
      EXPECT_EQ(kind->findChild<QWidget*>(name), nullptr) << name.toStdString();
  }

  // A switch writes the whole record of its own kind only.
  local.setSectionOpen(GraphSettingsPanel::Section::display, true);
  QTest::mouseClick(named<ToggleSwitch>(global, "Universum"), Qt::LeftButton);
  EXPECT_FALSE(store->global().universe);
  QTest::mouseClick(named<ToggleSwitch>(local, "Pfeile"), Qt::LeftButton);
  EXPECT_TRUE(store->local().arrows);
  EXPECT_FALSE(store->global().arrows);

  // Typing in the search field writes every keystroke; the local search stays.
  QTest::keyClicks(named<QLineEdit>(global, "search"), "ab");
  EXPECT_EQ(store->global().filter.search, "ab");
  EXPECT_EQ(store->local().filter.search, "");

  // The depth stepper stays within 1 to 5.
  auto* depth = named<QSpinBox>(local, "depth");
  EXPECT_EQ(depth->text(), "Tiefe: 1");
  depth->setFocus();
  QTest::keyClick(depth, Qt::Key_Down);
  EXPECT_EQ(store->local().depth, 1);
  for (int i = 0; i < 6; ++i) QTest::keyClick(depth, Qt::Key_Up);
  EXPECT_EQ(store->local().depth, 5);
  EXPECT_EQ(store->global().depth, 1);

  // A slider is continuous over its range; a store change moves it back.
  auto* slider = named<QSlider>(global, "Link-Länge");
  slider->setValue(500);
  EXPECT_DOUBLE_EQ(store->global().forces.linkDistance, 30 + 470 * 0.5);
  setGlobal([](GraphSettings& s) { s.forces.linkDistance = 500; });
  EXPECT_EQ(slider->value(), slider->maximum());

  // Reset puts the kind's defaults back and leaves the section flags alone.
  QTest::mouseClick(named<QPushButton>(local, "reset"), Qt::LeftButton);
  EXPECT_EQ(store->local(), GraphSettings::defaultLocal());
  EXPECT_TRUE(local.isSectionOpen(GraphSettingsPanel::Section::display));
  QTest::mouseClick(named<QPushButton>(global, "animate"), Qt::LeftButton);
  EXPECT_EQ(animated, 1);
}

TEST_F(GraphSettingsPanelTest, GroupsTakeThePaletteByCountAndGoById) {
  GraphSettingsPanel& p = panel(false);
  p.setSectionOpen(GraphSettingsPanel::Section::groups, true);
  auto* add = named<QPushButton>(p, "addGroup");
  for (int i = 0; i < 3; ++i) QTest::mouseClick(add, Qt::LeftButton);
  EXPECT_EQ(colors(store->global()), (QStringList{"E8200D", "F5A623", "4CAF7A"}));
  EXPECT_EQ(p.findChildren<QToolButton*>("groupDelete").size(), 3);

  // Deleting the second: the next new group takes the colour of the count, 4CAF7A again.
  const QUuid second = store->global().groups[1].id;
  p.removeGroup(second);
  EXPECT_EQ(colors(store->global()), (QStringList{"E8200D", "4CAF7A"}));
  QTest::mouseClick(add, Qt::LeftButton);
  EXPECT_EQ(colors(store->global()), (QStringList{"E8200D", "4CAF7A", "4CAF7A"}));

  // Deletion removes every group of that id.
  GraphSettings s = store->global();
  s.groups.append(s.groups[0]);
  store->setGlobal(s);
  p.removeGroup(s.groups[0].id);
  EXPECT_EQ(colors(store->global()), (QStringList{"4CAF7A", "4CAF7A"}));

  // Seven groups: the seventh starts the palette again.
  store->setGlobal(GraphSettings::defaultGlobal());
  for (int i = 0; i < 7; ++i) p.addGroup();
  EXPECT_EQ(colors(store->global()),
            (QStringList{"E8200D", "F5A623", "4CAF7A", "5B8DEF", "A066D3", "E05297", "E8200D"}));

  // A query is written as typed; a picked colour is stored as six upper-case digits.
  const QUuid first = store->global().groups[0].id;
  QLineEdit* query = nullptr;
  for (QLineEdit* edit : p.findChildren<QLineEdit*>("groupQuery"))
    if (edit->isVisibleTo(&p) && !query) query = edit;
  ASSERT_NE(query, nullptr);
  QTest::keyClicks(query, "#x");
  EXPECT_EQ(store->global().groups[0].query, "#x");
  p.setGroupColor(first, QColor::fromRgbF(0.2f, 0.4f, 1.0f));
  EXPECT_EQ(store->global().groups[0].colorHex, "3366FF");
}

TEST_F(GraphSettingsPanelTest, SectionFlagsAreSharedAndSurvive) {
  EXPECT_TRUE(GraphSettingsPanel::isOpen(*defaults, GraphSettingsPanel::Section::filter));
  EXPECT_FALSE(GraphSettingsPanel::isOpen(*defaults, GraphSettingsPanel::Section::forces));
  GraphSettingsPanel& global = panel(false);
  GraphSettingsPanel& local = panel(true);
  const int closedHeight = global.height();
  auto* centre = named<QSlider>(global, "Zentrum");

  // A click flips the shared flag at once; both visible panels then open the section over
  // their animation instead of jumping, and stand at the full height once it ends.
  QTest::mouseClick(named<QAbstractButton>(local, "graphPanelForces"), Qt::LeftButton);
  EXPECT_TRUE(global.isSectionOpen(GraphSettingsPanel::Section::forces));
  EXPECT_EQ(global.height(), closedHeight);
  GraphSettingsPanel jumped(*store, false, *defaults, {}, {});  // built open, never animated
  ASSERT_GT(jumped.height(), closedHeight);
  ASSERT_TRUE(waitUntil([&] { return centre->isVisible() && global.height() == jumped.height(); }))
      << global.height() << " " << jumped.height();
  EXPECT_TRUE(named<QAbstractButton>(global, "graphPanelForces")->isChecked());
  // Its chevron has turned down like the open filter's, unlike the closed groups'.
  const auto chevron = [&](const char* key) {
    auto* header = named<QWidget>(global, key);
    return header->grab(QRect(0, 0, 11, header->height())).toImage();  // left of the title
  };
  const auto apart = [](const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
      for (int x = 0; x < std::min(a.width(), b.width()); ++x)
        most = std::max(most, std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))));
    return most;
  };
  // The panel can reach its height cap before the section ends its turn.
  EXPECT_TRUE(waitUntil(
      [&] { return apart(chevron("graphPanelForces"), chevron("graphPanelFilter")) < 12; }));
  EXPECT_GT(apart(chevron("graphPanelGroups"), chevron("graphPanelFilter")), 40);
  EXPECT_EQ(global.width(), GraphSettingsPanel::panelWidth);

  UserDefaults reread(defaults->filePath());
  EXPECT_TRUE(GraphSettingsPanel::isOpen(reread, GraphSettingsPanel::Section::forces));

  // Closing ends where it started: the body hidden, the first height back.
  QTest::mouseClick(named<QAbstractButton>(global, "graphPanelForces"), Qt::LeftButton);
  EXPECT_FALSE(local.isSectionOpen(GraphSettingsPanel::Section::forces));
  ASSERT_TRUE(waitUntil([&] { return !centre->isVisible() && global.height() == closedHeight; }))
      << global.height();
}

TEST_F(GraphSettingsPanelTest, RendersInTheThreeLooks) {
  for (const auto& [name, look] :
       {std::pair{"light", ScopedLook::light()}, std::pair{"beige", ScopedLook::beige()},
        std::pair{"dark", ScopedLook::dark()}}) {
    ScopedLook scoped(look);
    GraphSettingsPanel& p = panel(false);
    const QImage img = grab(p);
    save(img, QString("graph-settings-panel-") + name);
    EXPECT_TRUE(near(img.pixelColor(p.width() / 2, p.height() - 4), Theme::panelBackground(), 4));
    // Every switch stands whole inside the panel, however long its label.
    for (ToggleSwitch* t : p.findChildren<ToggleSwitch*>()) {
      if (!t->isVisibleTo(&p)) continue;
      EXPECT_TRUE(p.rect().contains(QRect(t->mapTo(&p, QPoint(0, 0)), t->size())))
          << t->objectName().toStdString();
    }
  }
}
