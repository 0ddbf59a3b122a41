/*
 * Draws a fixture text into an image under three looks, saves each image and checks it by pixels.
 * Every look gets two views of the same size whose sources differ only in hidden parts, so equal
 * rows show that the hidden source leaves no trace. The flow is render for the image, rowsOf for
 * the part a block covers, and pixelsNear to count a colour there.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTextBlock>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/EditorDocumentLayout.h"
#include "app/editor/PageBadge.h"
#include "app/look/Theme.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/look/ScopedLook.h"

using namespace editor_test;

namespace {

// The test addresses lines by block number, counted from 0: 1 is the link, 4 the badge, 10 to 12
// the table. A line added or removed here shifts those numbers.
const QString fixture = QStringLiteral(
    "# Wochenplan\n"
    "→ **Bericht** fertig schreiben [[Projekt Alpha|Alpha]] #arbeit\n"
    "? Wer übernimmt *Dienstag*?\n"
    "✓ Rechnung bezahlt\n"
    "Seite für den Shop #page/index\n"
    "> [!warning] Achtung\n"
    "> Termin verschoben\n"
    "```sh\n"
    "make test\n"
    "```\n"
    "| Tag | Aufgabe |\n"
    "|---|---|\n"
    "| Mo | Planung |\n"
    "Ende mit `code` und ==Markierung==\n");

// The rows of the image that a block covers.
QRect rowsOf(const MarkdownTextView& view, int blockNumber) {
  // Leaves out a row at the top and the bottom, away from the neighbouring blocks: a block at 20
  // with height 24 gives rows 21 to 42. Layout and image coordinates agree only while the view is
  // not scrolled.
  const QTextBlock block = view.document()->findBlockByNumber(blockNumber);
  const QRectF r = view.documentLayout()->blockBoundingRect(block);
  return QRect(0, static_cast<int>(r.top()) + 1, view.viewport()->width(),
               std::max(1, static_cast<int>(r.height()) - 2));
}

int pixelsNear(const QImage& image, const QRect& area, const QColor& color, int tolerance) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y) {
    for (int x = area.left(); x <= area.right() && x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The tolerance applies to each channel separately and is inclusive, so 0 asks for the exact
      // colour; alpha is ignored.
      if (std::abs(c.red() - color.red()) <= tolerance &&
          std::abs(c.green() - color.green()) <= tolerance &&
          std::abs(c.blue() - color.blue()) <= tolerance)
        ++n;
    }
  }
  return n;
}

QImage render(MarkdownTextView& view, const QColor& background) {
  QImage image(view.viewport()->size(), QImage::Format_ARGB32);
  image.fill(background);
  // DrawChildren alone omits the widget's own window background, so the colour filled in above
  // shows behind the text.
  view.viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

}  // namespace

TEST(EditorRender, FixtureInThreeLooks) {
  const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  const QList<std::pair<const char*, LookPalette>> looks = {
      {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}, {"dark", ScopedLook::dark()}};
  for (const auto& [name, look] : looks) {
    ScopedLook scoped(look);
    MarkdownTextView view;
    show(view, QSize(640, 560));
    view.loadText(fixture);
    // Syntax is dimmed instead of hidden on the caret's line, so the caret has to stay off the
    // lines compared below.
    putCaret(view, fixture.size());  // the caret on the last, empty line
    const QColor background = Theme::contentBackground();
    const QImage image = render(view, background);
    ASSERT_TRUE(image.save(folder + QStringLiteral("/editor-%1.png").arg(name)));

    // Hidden syntax paints nothing and takes no room: a link to another, longer target
    // with the same label looks exactly the same.
    MarkdownTextView other;
    show(other, QSize(640, 560));
    QString retargeted = fixture;
    retargeted.replace(QStringLiteral("[[Projekt Alpha|"),
                       QStringLiteral("[[Ein ganz anderes, viel längeres Ziel|"));
    // Both replacements keep the number of lines, so a block number means the same line in both
    // views.
    retargeted.replace(QStringLiteral("| Tag | Aufgabe |"), QStringLiteral("|Tag|   Aufgabe   |"));
    other.loadText(retargeted);
    putCaret(other, retargeted.size());
    const QImage otherImage = render(other, background);
    const QRect line = rowsOf(view, 1);
    EXPECT_EQ(image.copy(line), otherImage.copy(line)) << name;
    // Guards the comparison above, which two blank strips would pass as well: at least one pixel
    // must differ from the background.
    EXPECT_LT(pixelsNear(image, line, background, 0), line.width() * line.height()) << name;

    // The badge chip has its colour (at 0.85 over the background).
    const QColor chip = Theme::composite(background, [&] {
      QColor c = PageBadges::color(PageBadge::index);
      c.setAlphaF(0.85f);
      return c;
    }());
    EXPECT_GT(pixelsNear(image, rowsOf(view, 4), chip, 6), 50) << name;
    // The rendered table hides its source: the grid and cells drawn over it look the same
    // for differently spaced source rows.
    for (int row : {10, 11, 12})
      EXPECT_EQ(image.copy(rowsOf(view, row)), otherImage.copy(rowsOf(view, row))) << name;
  }
}
