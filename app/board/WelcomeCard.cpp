/*
 * Turns one input record into the greeting card's two lines of text and, apart from that, paints
 * what lies behind them. A changed record or a theme change ends in refresh(), which derives both
 * texts, fonts and colours anew, so no label needs updating elsewhere. The static functions work
 * from their arguments alone and can be called without a widget. The content widget and the
 * background painter meet only in the "bg" option: text colours are chosen to suit the fill that
 * the same value selects.
 */
#include "app/board/WelcomeCard.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "app/look/SkyGradient.h"
#include "app/look/Theme.h"
#include "app/look/WrappingLabel.h"
#include "app/widgets/WidgetLook.h"
#include "core/text/Dates.h"
#include "core/text/Text.h"

namespace {

// A record without the option reads as "sky". An unknown value comes back as it is, and both
// callers then treat it like the sky, as they test only for the names they know.
QString background(const WidgetInstance& w) {
  return w.options.value(QStringLiteral("bg"), QStringLiteral("sky"));
}

void setColor(QLabel* label, const QColor& c) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, c);
  label->setPalette(pal);
}

}  // namespace

WelcomeContent::WelcomeContent(const Input& input, QWidget* parent)
    : QWidget(parent), m_input(input) {
  setObjectName(QStringLiteral("welcomeContent"));
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(20, 20, 20, 20);
  stack->setSpacing(8);
  // A narrow card breaks a word too long for its width rather than cutting it.
  m_headline = new WrappingLabel(this);
  m_headline->setObjectName(QStringLiteral("welcomeHeadline"));
  m_line = new WrappingLabel(this);
  m_line->setObjectName(QStringLiteral("welcomeLine"));
  for (QLabel* l : {m_headline, m_line}) stack->addWidget(l);
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setBlurRadius(2 * 2);  // Qt's blur radius spans both sides of the edge
  shadow->setOffset(0, 1);
  setGraphicsEffect(shadow);
  // Must come after setGraphicsEffect(): refresh() fetches the effect from the widget and writes
  // to it without a null check.
  refresh();
  connect(Theme::changes(), &ThemeChanges::changed, this, &WelcomeContent::refresh);
}

void WelcomeContent::setInput(const Input& input) {
  // The comparison covers the whole record, the moment included, so a new time alone is enough to
  // rebuild the texts.
  if (input == m_input) return;
  m_input = input;
  refresh();
}

QString WelcomeContent::salutation(int hour) {
  if (hour < 5) return QStringLiteral("Gute Nacht");
  if (hour < 11) return QStringLiteral("Guten Morgen");
  if (hour < 18) return QStringLiteral("Hallo");
  return QStringLiteral("Guten Abend");
}

QString WelcomeContent::greeting(const QDateTime& now, const QString& greetingName,
                                 const QString& accountName) {
  const QString hello = salutation(now.toLocalTime().time().hour());
  QString name = Text::trimmed(greetingName);
  // A greeting name that is empty after trimming counts as not set. Skipping empty parts keeps
  // leading or double spaces in the account name from yielding an empty first word: "  Kim
  // Beispiel" at 14:00 gives "Hallo Kim".
  if (name.isEmpty()) {
    const QStringList words = accountName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty()) name = words.first();
  }
  return name.isEmpty() ? hello : hello + QLatin1Char(' ') + name;
}

QString WelcomeContent::summary(qint64 open, qint64 done) {
  // The open count decides first: 3 open and 2 done give "3 offen · 2 erledigt", 0 and 2 give
  // "Alles erledigt · 2 abgehakt", and 0 and 0 fall through to the last text.
  if (open > 0)
    return QString::number(open) + QStringLiteral(" offen · ") + QString::number(done) +
           QStringLiteral(" erledigt");
  if (done > 0)
    return QStringLiteral("Alles erledigt · ") + QString::number(done) +
           QStringLiteral(" abgehakt");
  return QStringLiteral("Noch nichts auf dem Vododi.");
}

QString WelcomeContent::dateText(const QDateTime& now) {
  return Dates::format(now, QStringLiteral("EEEE, d. MMMM"), Dates::german);
}

QString WelcomeContent::headline() const {
  const std::optional<QString>& title = m_input.widget.style.title;
  // A title that is present but empty still wins over the greeting and leaves the headline blank.
  return title ? *title : greeting(m_input.now, m_input.greetingName, m_input.accountName);
}

QString WelcomeContent::line() const {
  QString out = dateText(m_input.now);
  if (m_input.widget.flag(QStringLiteral("counts"), true))
    out += QStringLiteral(" · ") + summary(m_input.openCount, m_input.doneCount);
  return out;
}

void WelcomeContent::refresh() {
  m_headline->setText(headline());
  m_line->setText(line());
  m_headline->setFont(Font::adhd(22, QFont::Bold));
  m_line->setFont(Font::adhd(13));
  const bool plain = background(m_input.widget) == QLatin1String("plain");
  setColor(m_headline, plain ? Theme::inkNS(0.92) : QColor(Qt::white));
  setColor(m_line, plain ? Theme::inkNS(0.55) : QColor::fromRgbF(1, 1, 1, 0.82f));
  // The cast holds because the constructor installs exactly this effect type; putting another
  // effect on the widget means changing this line too.
  auto* shadow = static_cast<QGraphicsDropShadowEffect*>(graphicsEffect());
  shadow->setColor(QColor::fromRgbF(0, 0, 0, plain ? 0 : 0.25f));
  shadow->setEnabled(!plain);
}

namespace WelcomeBackground {

void paint(QPainter& p, const QRectF& rect, const QDateTime& now, const WidgetInstance& widget) {
  const QString bg = background(widget);
  if (bg == QLatin1String("accent")) {
    const QColor accent = Theme::palette().accentNS;
    QColor faded = accent;
    // Scales the accent's own alpha instead of setting a fixed one, so an opaque accent ends at
    // 0.7 and one at 0.5 ends at 0.35.
    faded.setAlphaF(accent.alphaF() * 0.7f);
    QLinearGradient g(rect.topLeft(), rect.bottomRight());
    g.setColorAt(0, accent);
    g.setColorAt(1, faded);
    p.fillRect(rect, g);
  } else if (bg == QLatin1String("plain")) {
    p.fillRect(rect, Theme::inkNS(0.04));
  } else {
    // The sky clips itself to its own shape, so it gets the card's corners.
    SkyGradient::paint(p, rect, now, WidgetLook::cornerRadius(widget.style.radius));
  }
}

}  // namespace WelcomeBackground
