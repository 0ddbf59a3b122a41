/*
 * Checks how screenshot mode reads its environment text and how it prepares its demo folder. The
 * first tests feed sidebarWidth, windowSize and hold with well-formed and malformed text and
 * expect a fallback value or an empty optional. The demo settings test then follows such text into
 * the list of key and value pairs. The last two run writeFiles on temporary folders: an empty
 * result means the files were written, while a text gives the reason for refusing and must come
 * before anything on disk changes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/screenshot/ShotsSetup.h"
#include "core/board/Dashboard.h"
#include "core/text/Files.h"
#include "tests/support/TestSupport.h"

namespace {
// An empty optional stands for a variable that is not set, so the tables can list it apart from a
// variable set to empty text.
std::optional<QString> unset;
}

// The whole text has to be one finite number, otherwise the width is 230. Surrounding spaces are
// not trimmed, so " 300" gives 230, and "inf" and "nan" fall back too, although Qt's own number
// parsing accepts them.
TEST(ShotsSetup, NumbersAreTakenOnlyWhole) {
  const struct {
    std::optional<QString> value;
    double sidebar;
  } cases[] = {
      {"300", 300}, {"312.5", 312.5}, {" 300", 230}, {"300 ", 230}, {"300px", 230},
      {"", 230},    {"breit", 230},   {"inf", 230},  {"nan", 230},  {unset, 230},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShotsSetup::sidebarWidth(c.value), c.sidebar)
        << c.value.value_or("(unset)").toStdString();
}

// The text is cut at each small x, parts that are not numbers drop out, and exactly two positive
// finite numbers must remain. "x1280xx800x" leaves 1280 and 800, "1x2x3" leaves three numbers and
// " 1280x800" just one, so the last two give 960 by 600.
TEST(ShotsSetup, WindowSizeAndHold) {
  const struct {
    std::optional<QString> value;
    QSizeF size;
  } sizes[] = {
      {"1280x800", {1280, 800}},
      {"x1280xx800x", {1280, 800}},
      {"1280xbreitx800", {1280, 800}},
      {"1200.5x700", {1200.5, 700}},
      {"1280X800", {960, 600}},
      {"1280", {960, 600}},
      {"1x2x3", {960, 600}},
      {" 1280x800", {960, 600}},
      {"1280 x 800", {960, 600}},
      {"0x600", {960, 600}},
      {"-5x600", {960, 600}},
      {"infx600", {960, 600}},
      {"", {960, 600}},
      {unset, {960, 600}},
  };
  for (const auto& c : sizes)
    EXPECT_EQ(ShotsSetup::windowSize(c.value), c.size) << c.value.value_or("(unset)").toStdString();

  // Zero is a real hold time and must stay distinct from no hold at all, which is why the result
  // is an optional and not a number with a default.
  const struct {
    std::optional<QString> value;
    std::optional<double> hold;
  } holds[] = {
      {"0", 0.0},           {"2.5", 2.5},          {"10", 10.0},
      {"-1", std::nullopt}, {"inf", std::nullopt}, {" 3", std::nullopt},
      {"3s", std::nullopt}, {"", std::nullopt},    {unset, std::nullopt},
  };
  for (const auto& c : holds)
    EXPECT_EQ(ShotsSetup::hold(c.value), c.hold) << c.value.value_or("(unset)").toStdString();
}

TEST(ShotsSetup, TheTwentySixDemoSettings) {
  // The trailing slash and the space before 300 are deliberate: the root path must come out
  // without the slash, and the width must fall back to 230 as in the sidebar table.
  const auto settings = ShotsSetup::demoSettings(
      {{"VELLASTRO_SHOTS_APPEARANCE", "beige"}, {"VELLASTRO_SHOTS_SIDEBAR", " 300"}}, "/aus/demo/");
  ASSERT_EQ(settings.size(), 26);
  QStringList keys;
  for (const auto& s : settings) keys.append(s.first);
  EXPECT_EQ(keys.first(), "storageSystem");
  EXPECT_EQ(keys.last(), "dashboard");
  // A set drops duplicates, so 26 entries here prove that no key occurs twice. The map built next
  // would hide a duplicate by keeping the later value.
  EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), 26);

  QMap<QString, QVariant> map;
  for (const auto& [key, value] : settings) map.insert(key, value);
  EXPECT_EQ(map["folderRootPath"], QVariant(QString("/aus/demo")));
  EXPECT_EQ(map["appearance"], QVariant(QString("beige")));
  EXPECT_EQ(map["roveziDizazo"], QVariant(QString("column")));
  EXPECT_EQ(map["sidebarWidth"], QVariant(230.0));
  // The type is checked by itself because comparing variants converts between numbers, so an
  // integer of the same size would pass an equality check.
  EXPECT_EQ(map["editorFontSize"].typeId(), QMetaType::Double);
  EXPECT_EQ(map["boardLayout"], QVariant(QByteArray()));
  EXPECT_EQ(map["recentNotes"], QVariant(QVariantList()));
  EXPECT_EQ(map["sidebarPinned"], QVariant(QString("[\"p:kundenportal\",\"t:Stundenrechner\"]")));
  const auto dashboard = Dashboard::decode(map["dashboard"].toByteArray());
  ASSERT_TRUE(dashboard);
  // The demo layout is the overview preset with one tool widget appended, hence one more than the
  // preset and the check on the last entry.
  EXPECT_EQ(dashboard->widgets.size(),
            Dashboard::preset(Dashboard::Preset::overview).widgets.size() + 1);
  EXPECT_EQ(dashboard->widgets.last().kind, WidgetKind::tool);
  EXPECT_EQ(dashboard->widgets.last().source, std::optional<QString>("Stundenrechner"));

  EXPECT_EQ(ShotsSetup::selection({}), "p:shopify-relaunch");
  EXPECT_EQ(ShotsSetup::selection({{"VELLASTRO_SHOTS_SELECT", "graph"}}), "graph");
}

TEST(ShotsSetup, ReplacesOnlyADemoFolderItMade) {
  QTemporaryDir out;
  const QString demo = out.path() + "/demo";
  // The home argument is a path unrelated to the output folder, so the guard for the personal
  // folder does not come into play.
  const DemoContent::Files set{{"a.md", "neu"}};
  // The first run makes the folder and its marker; a second one replaces it whole.
  ASSERT_FALSE(ShotsSetup::writeFiles(out.path(), "/nirgends", set));
  // This file is not in the set. Its absence after the second run shows that the old folder was
  // removed and not merely written over.
  Files::writeText(demo + "/fremd.md", "x");
  ASSERT_FALSE(ShotsSetup::writeFiles(out.path(), "/nirgends", set));
  EXPECT_FALSE(QFile::exists(demo + "/fremd.md"));
  EXPECT_EQ(Files::readText(demo + "/a.md"), std::optional<QString>("neu"));
  EXPECT_EQ(Files::readText(out.path() + "/Meeting-Notizen.md"),
            std::optional<QString>(DemoContent::meetingNote()));
}

TEST(ShotsSetup, RefusesWhatItMustNotDelete) {
  // Shared by the rows and declared outside the loop, so the note that the link row puts here can
  // still be read after the loop.
  QTemporaryDir home;
  const DemoContent::Files set{{"a.md", "neu"}};
  // Each row arranges one obstacle and names a fragment of the expected reason. The home row
  // spells the path with an extra "/./", so comparing the raw texts would miss it.
  const struct {
    QString name;
    std::function<QString(const QString& out)> arrange;  // gives the output folder
    QString reason;
  } cases[] = {
      {"root", [](const QString&) { return QString("/"); }, "„/“"},
      {"home", [&](const QString&) { return home.path() + "/./"; }, "persönliche Ordner"},
      {"unmarked folder",
       [](const QString& out) {
         Files::writeText(out + "/demo/eigenes.md", "meins");
         return out;
       },
       "stammt nicht vom Screenshot-Modus"},
      {"marker naming another folder",
       [](const QString& out) {
         Files::writeText(out + "/.tamblix-shots", "anderes\n");
         Files::writeText(out + "/demo/eigenes.md", "meins");
         return out;
       },
       "stammt nicht vom Screenshot-Modus"},
      {"link",
       [&](const QString& out) {
         // The marker is valid here, so the refusal can only come from demo being a link. Clearing
         // the folder through that link would delete the note in the home folder.
         Files::writeText(out + "/.tamblix-shots", "demo\n");
         Files::writeText(home.path() + "/Notizen/eigenes.md", "meins");
         QFile::link(home.path() + "/Notizen", out + "/demo");
         return out;
       },
       "ist ein Link"},
      {"file",
       [](const QString& out) {
         // Again a valid marker, which leaves the plain file named demo as the reason to refuse.
         Files::writeText(out + "/.tamblix-shots", "demo\n");
         Files::writeText(out + "/demo", "meins");
         return out;
       },
       "ist kein Ordner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    // A fresh folder for each row keeps markers and files of one case out of the next.
    QTemporaryDir scratch;
    const QString out = c.arrange(scratch.path());
    const auto refused = ShotsSetup::writeFiles(out, home.path(), set);
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains(c.reason)) << refused->toStdString();
    // Nothing was written or removed.
    EXPECT_FALSE(QFile::exists(out + "/Meeting-Notizen.md"));
    EXPECT_FALSE(QFile::exists(out + "/demo/a.md"));
  }
  // The link's target must have survived with its content.
  EXPECT_EQ(Files::readText(home.path() + "/Notizen/eigenes.md"), std::optional<QString>("meins"));
}
