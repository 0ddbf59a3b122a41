/*
 * Covers embedded pictures from both ends: finding and decoding a file in a folder and sizing it
 * for display, and turning a picture on the clipboard into such a file plus the text that embeds
 * it. The first tests call EmbedImages directly on temporary folders. The paste tests fill the
 * clipboard, call the view's paste and then compare the attachments folder with the text, because
 * an embed and its file must appear together or not at all. The file lands beside the note whose
 * URL the fixture sets.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/EmbedImages.h"
#include "app/editor/HeifImage.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/state/AppStateFixture.h"

using namespace editor_test;

namespace {

QImage filled(int w, int h, const QColor& color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

QStringList attachments(const QString& folder) {
  return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

TEST(EditorImages, DisplaySizesKeepToTheColumnAndTheCaps) {
  QTemporaryDir dir;
  struct Case {
    QSize image;
    QSize shown;
  };
  // Width is capped at 560 and height at 420, with the proportions kept: 2000 by 1000 shrinks by
  // 0.28 to 560 by 280, 300 by 900 by 420 / 900 to 140 by 420, and 100 by 50 is not enlarged.
  const Case cases[] = {
      {QSize(2000, 1000), QSize(560, 280)},
      {QSize(300, 900), QSize(140, 420)},
      {QSize(100, 50), QSize(100, 50)},
  };
  for (const Case& c : cases) {
    const QString name = QStringLiteral("i%1x%2.png").arg(c.image.width()).arg(c.image.height());
    ASSERT_TRUE(filled(c.image.width(), c.image.height(), Qt::red).save(dir.path() + "/" + name));
    const std::optional<QImage> image = EmbedImages::image(dir.path(), name);
    ASSERT_TRUE(image);
    // Decoded no larger than it is drawn.
    EXPECT_LE(image->width(), std::max(560, c.shown.width()) * 2);
    EXPECT_EQ(EmbedImages::displaySize(*image, 700), c.shown);
  }
  // A narrow column: never under 80 points wide.
  const std::optional<QImage> wide = EmbedImages::image(dir.path(), "i2000x1000.png");
  // The 50 is lifted to 80, so the picture may be wider than its column; the height follows at 2 :
  // 1.
  EXPECT_EQ(EmbedImages::displaySize(*wide, 50), QSize(80, 40));
}

TEST(EditorImages, LookupRefusesUnsafeNamesAndLinksOut) {
  QTemporaryDir dir, outside;
  const QString folder = dir.path() + "/attachments";
  QDir().mkpath(folder);
  ASSERT_TRUE(filled(4, 4, Qt::red).save(outside.path() + "/secret.png"));
  // The link's name is plain and lies in the folder; only its target gives it away as leading out.
  ASSERT_TRUE(QFile::link(outside.path() + "/secret.png", folder + "/link.png"));
  ASSERT_TRUE(filled(4, 4, Qt::red).save(folder + "/ok.png"));
  EXPECT_TRUE(EmbedImages::image(folder, "ok.png"));
  EXPECT_FALSE(EmbedImages::image(folder, "link.png"));
  // The path leads to a picture that exists and was found by its bare name, so it is the path in
  // the name that is refused.
  EXPECT_FALSE(EmbedImages::image(folder, "../attachments/ok.png"));
  EXPECT_FALSE(EmbedImages::image(folder, "ok.txt"));
  EXPECT_FALSE(EmbedImages::image(QString(), "ok.png"));
}

TEST(EditorImages, ANewModificationTimeIsReadAgain) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/bild.png";
  ASSERT_TRUE(filled(8, 8, Qt::red).save(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // Both times are set by hand, 10 seconds apart: two saves in quick succession could carry the
  // same time, and a picture kept from the first read would then pass as current.
  const QDateTime first = QDateTime::currentDateTime().addSecs(-100);
  file.setFileTime(first, QFileDevice::FileModificationTime);
  file.close();
  EXPECT_EQ(EmbedImages::image(dir.path(), "bild.png")->pixelColor(2, 2), QColor(Qt::red));
  ASSERT_TRUE(filled(8, 8, Qt::blue).save(path));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  file.setFileTime(first.addSecs(10), QFileDevice::FileModificationTime);
  file.close();
  EXPECT_EQ(EmbedImages::image(dir.path(), "bild.png")->pixelColor(2, 2), QColor(Qt::blue));
}

TEST(EditorImages, HeicPhotosAreDecoded) {
  QTemporaryDir dir;
  ASSERT_TRUE(HeifImage::write(filled(64, 48, QColor(220, 30, 30)), dir.path() + "/foto.heic"));
  const std::optional<QImage> image = EmbedImages::image(dir.path(), "foto.heic");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->size(), QSize(64, 48));
  const QColor c = image->pixelColor(32, 24);
  // Encoding may shift colours, so the stored 220 and 30 are checked with wide margins.
  EXPECT_GT(c.red(), 180);
  EXPECT_LT(c.green(), 80);
  // A file that only says it is one gives nothing.
  QFile fake(dir.path() + "/kaputt.heic");
  ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
  fake.write("not a picture");
  fake.close();
  EXPECT_FALSE(EmbedImages::image(dir.path(), "kaputt.heic"));
}

class EditorPaste : public AppStateFixture {
 protected:
  void SetUp() override {
    AppStateFixture::SetUp();
    start();
    view = std::make_unique<MarkdownTextView>(state.get());
    view->setNoteURL(vault.path("Notiz.md"));
    // Only the path is set; the folder is not created here, so a test can tell whether a paste did
    // it.
    folder = vault.path("attachments");
  }
  std::unique_ptr<MarkdownTextView> view;
  QString folder;
};

TEST_F(EditorPaste, TextWinsOverAPicture) {
  auto* data = new QMimeData;
  data->setText(QStringLiteral("Bildunterschrift"));
  data->setImageData(filled(10, 10, Qt::green));
  // The clipboard takes ownership of data, so the test does not delete it.
  QApplication::clipboard()->setMimeData(data);
  view->paste();
  EXPECT_EQ(view->text(), QStringLiteral("Bildunterschrift"));
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(EditorPaste, APictureBecomesAnAttachmentAndItsEmbed) {
  view->loadText(QStringLiteral("vorher "));
  putCaret(*view, 7);
  auto* data = new QMimeData;
  data->setImageData(filled(10, 10, Qt::green));
  QApplication::clipboard()->setMimeData(data);
  EXPECT_TRUE(view->canPaste());
  view->paste();
  const QStringList files = attachments(folder);
  ASSERT_EQ(files.size(), 1);
  EXPECT_TRUE(files[0].startsWith(QStringLiteral("vellastro-")));
  EXPECT_TRUE(files[0].endsWith(QStringLiteral(".png")));
  EXPECT_EQ(view->text(), QStringLiteral("vorher ![[") + files[0] + QStringLiteral("]]"));
  EXPECT_EQ(QImage(folder + "/" + files[0]).pixelColor(5, 5), QColor(Qt::green));
  // One undo step.
  view->undo();
  EXPECT_EQ(view->text(), QStringLiteral("vorher "));
}

TEST_F(EditorPaste, ANameTakenInTheSameSecondGetsANumber) {
  // Every second the paste may fall in, even on a slow machine, is taken already.
  QDir().mkpath(folder);
  const QDateTime now = QDateTime::currentDateTime();
  QStringList taken;
  for (int s = 0; s <= 30; ++s) {
    const QString name = QStringLiteral("vellastro-") +
                         now.addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                         QStringLiteral(".png");
    QFile f(folder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The content marks these files, so the check below can tell that the paste has not written
    // over one.
    f.write("first");
    f.close();
    taken << name;
  }
  auto* data = new QMimeData;
  data->setImageData(filled(10, 10, Qt::green));
  QApplication::clipboard()->setMimeData(data);
  view->paste();
  QStringList files = attachments(folder);
  for (const QString& name : taken) {
    files.removeOne(name);
    QFile f(folder + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("first"));
  }
  ASSERT_EQ(files.size(), 1);
  // The name without a number counts as the first, so the first number added is 2.
  EXPECT_TRUE(files[0].endsWith(QStringLiteral("-2.png"))) << files[0].toStdString();
  EXPECT_TRUE(view->text().contains(files[0]));
}

TEST_F(EditorPaste, AnUnwritableFolderIsReported) {
  // A file where the folder should be.
  QFile blocker(folder);
  // A plain file at the folder's path makes creating the folder fail whatever the user's rights
  // are, which taking away write permission would not.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  view->loadText(QStringLiteral("Text"));
  auto* data = new QMimeData;
  data->setImageData(filled(10, 10, Qt::green));
  QApplication::clipboard()->setMimeData(data);
  view->paste();
  // No embed may be left pointing to a picture that was not saved.
  EXPECT_EQ(view->text(), QStringLiteral("Text"));
  ASSERT_TRUE(state->statusMessage());
  EXPECT_TRUE(
      state->statusMessage()->startsWith(QStringLiteral("Bild konnte nicht gespeichert werden: ")))
      << state->statusMessage()->toStdString();
}
