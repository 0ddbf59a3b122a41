/*
 * Paints the floating editor widgets off screen in a light, a beige and a dark look and checks
 * their sizes and chosen pixels. Each round sets a look, grabs every widget into an image over the
 * content background, saves it as a PNG for viewing, then compares colours. The pill must show the
 * same fixed colours in each look, while the other widgets are held to colours read from the
 * current theme.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QRegularExpression>

#include "app/editor/AIReformatHeaderButton.h"
#include "app/editor/FormatPill.h"
#include "app/editor/SuggestionList.h"
#include "app/look/Theme.h"
#include "tests/app/look/ScopedLook.h"

namespace {

// DrawChildren without DrawWindowBackground leaves out the widget's own background, so the fill
// shows wherever nothing is painted; the corner check at (0, 0) relies on this. The image has the
// widget's logical size, so widget coordinates serve as pixel coordinates.
QImage grabOn(QWidget& widget, const QColor& background) {
  QImage image(widget.size(), QImage::Format_ARGB32);
  image.fill(background);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Compares channel by channel and ignores alpha.
bool near(const QColor& a, const QColor& b, int tolerance = 6) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// Source-over blending onto a base taken as opaque. For the pill's highlight, red becomes 0.17 *
// 0.75 + 1.0 * 0.25 = 0.3775.
QColor over(const QColor& base, QColor top) {
  const double a = top.alphaF();
  return QColor::fromRgbF(base.redF() * (1 - a) + top.redF() * a,
                          base.greenF() * (1 - a) + top.greenF() * a,
                          base.blueF() * (1 - a) + top.blueF() * a);
}

}  // namespace

TEST(FloatingViewsRender, PillListChipAndButtonInThreeLooks) {
  const QString folder = QDir::currentPath() + QStringLiteral("/screenshots");
  QDir().mkpath(folder);
  const QList<std::pair<const char*, LookPalette>> looks = {
      {"light", ScopedLook::light()}, {"beige", ScopedLook::beige()}, {"dark", ScopedLook::dark()}};
  for (const auto& [name, look] : looks) {
    ScopedLook scoped(look);
    const QColor background = Theme::contentBackground();

    FormatPill pill;
    pill.resize(pill.sizeHint());
    const QImage pillImage = grabOn(pill, background);
    // A failed save ends the whole test, later looks included; a wrong pixel is recorded and the
    // round goes on.
    ASSERT_TRUE(pillImage.save(folder + QStringLiteral("/format-pill-%1.png").arg(name)));
    EXPECT_EQ(pillImage.size(), QSize(211, 38));
    // The dark body between buttons, the yellow tint behind "==", and the white "B".
    EXPECT_TRUE(near(pillImage.pixelColor(4, 19), QColor::fromRgbF(0.17f, 0.14f, 0.11f)))
        << name << " " << pillImage.pixelColor(4, 19).name().toStdString();
    const QRect highlight = pill.button(FormatPill::Command::highlight)->geometry();
    EXPECT_TRUE(near(
        pillImage.pixelColor(highlight.center().x(), highlight.top() + 2),
        over(QColor::fromRgbF(0.17f, 0.14f, 0.11f), QColor::fromRgbF(1.0f, 0.84f, 0.04f, 0.25f))))
        << name
        << pillImage.pixelColor(highlight.center().x(), highlight.top() + 2).name().toStdString()
        << highlight.left();
    const QRect bold = pill.button(FormatPill::Command::bold)->geometry();
    // Counting bright pixels over the whole button keeps the check free of the glyph's exact shape
    // and position.
    int white = 0;
    for (int x = bold.left(); x <= bold.right(); ++x)
      for (int y = bold.top(); y <= bold.bottom(); ++y)
        if (pillImage.pixelColor(x, y).lightness() > 200) ++white;
    EXPECT_GT(white, 10) << name;

    SlashSuggestionList list;
    list.setRows({{QStringLiteral("/h1"), QStringLiteral("Überschrift 1"), true},
                  {QStringLiteral("/h2"), QStringLiteral("Überschrift 2"), true},
                  {QStringLiteral("Eine sehr lange Notiz mit einem Titel, der nicht passt"),
                   QStringLiteral("Projekte/Alpha/Unterordner/Seite"), false}},
                 1, 280);
    const QImage listImage = grabOn(list, background);
    ASSERT_TRUE(listImage.save(folder + QStringLiteral("/suggestion-list-%1.png").arg(name)));
    EXPECT_EQ(listImage.size(), QSize(280, 3 * 26 + 28));
    const QColor panel = Theme::panelBackground();
    EXPECT_TRUE(near(listImage.pixelColor(140, 4 + 2), panel)) << name;  // above row 0's text
    QColor accent = Theme::palette().accentNS;
    accent.setAlphaF(0.18f);
    // Row 1 is the selected one. It starts at 4 + 26 = 30, so y = 42 falls near its middle, where
    // the accent lies at 18% over the panel.
    EXPECT_TRUE(near(listImage.pixelColor(6, 4 + 26 + 12), over(panel, accent))) << name;
    // Nothing drawn outside the rounded panel's corner.
    EXPECT_TRUE(near(listImage.pixelColor(0, 0), background)) << name;

    AIStatusChip chip;
    chip.setMessage(QStringLiteral("Text hat sich geändert — Ersetzen abgebrochen"));
    const QImage chipImage = grabOn(chip, background);
    ASSERT_TRUE(chipImage.save(folder + QStringLiteral("/ai-chip-%1.png").arg(name)));
    EXPECT_LE(chipImage.width(), AIStatusChip::maxWidth);
    EXPECT_TRUE(near(chipImage.pixelColor(chipImage.width() - 4, chipImage.height() / 2), panel))
        << name;
    // A long message wraps to at most two lines within 380 points.
    chip.setMessage(QString(400, u'x').replace(QRegularExpression("(x{9})"), "\\1 "));
    EXPECT_LE(chip.width(), AIStatusChip::maxWidth);
    EXPECT_GT(chip.width(), AIStatusChip::maxWidth - 40);
    // Three lines plus 12 of padding would equal this bound and fail; two lines stay a full line
    // spacing below it.
    EXPECT_LT(chip.height(), 12 + 3 * QFontMetrics(Font::adhd(11)).lineSpacing());

    AIReformatHeaderButton button;
    const QImage buttonImage = grabOn(button, background);
    ASSERT_TRUE(buttonImage.save(folder + QStringLiteral("/ai-button-%1.png").arg(name)));
    EXPECT_EQ(buttonImage.size(), QSize(28, 28));
    // The tolerance is tighter here because a tint of 4% opacity shifts a channel by at most about
    // 10 of 255.
    EXPECT_TRUE(near(buttonImage.pixelColor(4, 14), over(background, Theme::inkNS(0.04)), 3))
        << name;
  }
}
