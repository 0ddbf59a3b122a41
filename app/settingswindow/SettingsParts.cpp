/*
 * Supplies the building blocks of the settings forms: themed labels, cards with rows, and small
 * input controls. A SettingsPage stacks SettingsSections, and a section stacks its rows on a
 * painted card; finish() closes the page once its sections are in. Colours come from Theme and are
 * not kept across a theme change: InkLabel recomputes its font and palette in restyle(), while the
 * painted widgets read Theme inside paintEvent. The input controls report what the user picks
 * through signals, and their setters emit none of these, so a form can load stored values without
 * triggering its own handlers.
 */
#include "app/settingswindow/SettingsParts.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "app/look/Cards.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/look/Typography.h"

namespace SettingsParts {

// The fixed-pitch face takes its family from the platform and converts the weight with nsWeight;
// the other two faces pass the raw weight on. The return after the switch covers a value outside
// the enum.
QFont font(Face face, double size, int weight) {
  switch (face) {
    case Face::editor:
      return Font::adhd(size, weight);
    case Face::system:
      return Typography::systemFont(size, weight);
    case Face::mono: {
      QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      f.setPointSizeF(size);
      f.setWeight(Typography::nsWeight(weight));
      return f;
    }
  }
  return Typography::systemFont(size, weight);
}

// The variant is picked at call time, so a caller that keeps the returned colour must ask again
// after a theme change. The same holds for the two colours below.
QColor systemBlue() {
  return Theme::palette().isLight ? QColor(0, 122, 255) : QColor(10, 132, 255);
}
QColor systemOrange() {
  return Theme::palette().isLight ? QColor(255, 149, 0) : QColor(255, 159, 10);
}
QColor systemGreen() {
  return Theme::palette().isLight ? QColor(52, 199, 89) : QColor(48, 209, 88);
}

// Important and resolved share orange, so colour alone does not tell them apart. An unlisted role
// falls back to the accent.
QColor roleColor(MarkerRole role) {
  switch (role) {
    case MarkerRole::bullet:
      return Theme::accent();
    case MarkerRole::question:
      return systemBlue();
    case MarkerRole::important:
    case MarkerRole::resolved:
      return systemOrange();
    case MarkerRole::done:
      return systemGreen();
  }
  return Theme::accent();
}

}  // namespace SettingsParts

using namespace SettingsParts;

// ---- InkLabel --------------------------------------------------------------------------

InkLabel::InkLabel(const QString& text, double alpha, Face face, double size, int weight,
                   QWidget* parent)
    : QLabel(text, parent), m_alpha(alpha), m_face(face), m_size(size), m_weight(weight) {
  // Without this, QLabel would guess the format and could render text that looks like HTML as
  // markup.
  setTextFormat(Qt::PlainText);
  connect(Theme::changes(), &ThemeChanges::changed, this, &InkLabel::restyle);
  restyle();
}

void InkLabel::setAlpha(double alpha) {
  m_alpha = alpha;
  restyle();
}

void InkLabel::setWeight(int weight) {
  if (weight == m_weight) return;
  m_weight = weight;
  restyle();
}

// The function is kept and called again on every restyle, so a theme-dependent colour stays
// current. An empty function returns the label to ink at m_alpha.
void InkLabel::setFixedColor(std::function<QColor()> color) {
  m_color = std::move(color);
  restyle();
}

void InkLabel::setTracking(double points) {
  m_tracking = points;
  restyle();
}

void InkLabel::setFontSource(std::function<QFont()> source) {
  m_fontSource = std::move(source);
  restyle();
}

// Every setter and theme change ends here, with font and colour derived afresh from the members. A
// font source overrides face, size and weight, but tracking is still applied on top. Font and
// palette are set only when they differ, which spares needless layout and repaint work.
void InkLabel::restyle() {
  QFont f = m_fontSource ? m_fontSource() : SettingsParts::font(m_face, m_size, m_weight);
  if (m_tracking != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, m_tracking);
  if (f != font()) setFont(f);
  QPalette p = palette();
  const QColor c = m_color ? m_color() : Theme::ink(m_alpha);
  // Comparing one role is enough because both are written together.
  if (p.color(QPalette::WindowText) != c) {
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    setPalette(p);
  }
}

// ---- ElidedLabel -----------------------------------------------------------------------

void ElidedLabel::setFullText(const QString& text) {
  m_full = text;
  setToolTip(text.toHtmlEscaped());
  elide();
}

// A small fixed minimum width lets a layout squeeze the label below its text; with QLabel's own
// minimum it would hold the row open instead of eliding.
QSize ElidedLabel::minimumSizeHint() const { return {20, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

// Starts from m_full and not from the text on display, so widening the label brings dropped
// characters back. The comparison also ends the cycle in which setText triggers a new layout,
// which resizes the label and calls this again.
void ElidedLabel::elide() {
  const QString shown = fontMetrics().elidedText(m_full, Qt::ElideMiddle, qMax(20, width()));
  if (shown != text()) setText(shown);
}

// ---- SettingsSection -------------------------------------------------------------------

namespace {

// The rounded card behind a section's rows.
class SectionCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    Cards::paintPanel(p, QRectF(rect()), 10);
  }
};

}  // namespace

// An empty header creates no label, so the card starts at the top. The outer column holds header,
// card and footer; m_rows is the card's own layout, and rows and captions go there.
SettingsSection::SettingsSection(const QString& header, QWidget* parent)
    : QWidget(parent), m_card(new SectionCard(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  if (!header.isEmpty()) {
    m_header = new InkLabel(header, 0.55, Face::system, 11, QFont::DemiBold, this);
    m_header->setContentsMargins(4, 0, 0, 0);
    column->addWidget(m_header);
  }
  m_rows = new QVBoxLayout(m_card);
  m_rows->setContentsMargins(14, 10, 14, 10);
  m_rows->setSpacing(10);
  column->addWidget(m_card);
}

// The layout makes the row a child of the card, which then owns it. The same pointer comes back so
// a caller can create and add in one expression.
QWidget* SettingsSection::addWidget(QWidget* row) {
  m_rows->addWidget(row);
  return row;
}

QWidget* SettingsSection::addRow(const QString& label, QWidget* control) {
  auto* row = new QWidget(m_card);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(10);
  auto* text = new InkLabel(label, 0.92, Face::system, 13, QFont::Normal, row);
  text->setObjectName(QStringLiteral("rowLabel"));
  // A long label wraps and leaves the control its width, so the form fits the window.
  text->setWordWrap(true);
  h->addWidget(text, 1);
  h->addWidget(control, 0, Qt::AlignVCenter);
  // With a buddy set, an ampersand in the label marks a shortcut key, so a literal one must be
  // doubled.
  text->setBuddy(control);
  m_rows->addWidget(row);
  return row;
}

InkLabel* SettingsSection::addCaption(const QString& text) {
  auto* caption = new InkLabel(text, 0.55, Face::system, 11, QFont::Normal, m_card);
  caption->setWordWrap(true);
  m_rows->addWidget(caption);
  return caption;
}

// The first call creates the label below the card; later calls replace only the text, and their
// face and size are ignored.
InkLabel* SettingsSection::setFooter(const QString& text, Face face, double size) {
  if (!m_footer) {
    m_footer = new InkLabel(text, 0.55, face, size, QFont::Normal, this);
    m_footer->setWordWrap(true);
    m_footer->setContentsMargins(4, 0, 4, 0);
    layout()->addWidget(m_footer);
  }
  m_footer->setText(text);
  return m_footer;
}

// ---- SettingsPage ----------------------------------------------------------------------

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent), m_column(new QVBoxLayout(this)) {
  m_column->setContentsMargins(24, 6, 24, 24);
  m_column->setSpacing(18);
}

SettingsSection* SettingsPage::addSection(const QString& header) {
  auto* section = new SettingsSection(header, this);
  m_column->addWidget(section);
  return section;
}

void SettingsPage::addWidget(QWidget* widget) { m_column->addWidget(widget); }

// The stretch takes the spare height and keeps the sections at the top. Call it once, after the
// last section: anything added later would land below the gap.
void SettingsPage::finish() { m_column->addStretch(1); }

// ---- SegmentedControl ------------------------------------------------------------------

namespace {

// One option of a segmented control: the chosen one is a raised accent segment with white
// text, clear in every look; the others are text on the control's faint track.
class Segment : public QAbstractButton {
 public:
  Segment(const QString& text, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  }
  // Text width rounded up plus 24, and at least 24 high: text 40.3 wide and 18 high gives 65 by
  // 26.
  QSize sizeHint() const override {
    const QFontMetricsF fm(font());
    return QSize(int(std::ceil(fm.horizontalAdvance(text()))) + 24,
                 std::max(24, int(std::ceil(fm.height())) + 8));
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (isChecked()) {
      QColor fill = Theme::accent();
      if (isDown()) fill.setAlphaF(0.8f);
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(r, 5, 5);
      p.setPen(Qt::white);
    } else {
      // Hover and press tint only an unchosen segment, and pressing is the stronger of the two.
      if (underMouse() || isDown()) {
        p.setPen(Qt::NoPen);
        p.setBrush(Theme::ink(isDown() ? 0.12 : 0.06));
        p.drawRoundedRect(r, 5, 5);
      }
      p.setPen(Theme::ink(isEnabled() ? 0.85 : 0.35));
    }
    p.setFont(font());
    p.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
  }
  // The fill depends on underMouse(), so entering and leaving must each request a repaint.
  void enterEvent(QEnterEvent* event) override {
    QAbstractButton::enterEvent(event);
    update();
  }
  void leaveEvent(QEvent* event) override {
    QAbstractButton::leaveEvent(event);
    update();
  }
};

}  // namespace

SegmentedControl::SegmentedControl(const QStringList& labels, QWidget* parent)
    : QWidget(parent), m_group(new QButtonGroup(this)) {
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(1, 1, 1, 1);
  h->setSpacing(0);
  for (int i = 0; i < labels.size(); ++i) {
    auto* b = new Segment(labels[i], this);
    // The button id is the label's index, which chosen, current() and setCurrent() all use. The
    // group is exclusive by default, so checking one segment unchecks the previous one.
    m_group->addButton(b, i);
    h->addWidget(b);
  }
  // idClicked follows clicks, not setChecked, so setCurrent() stays silent. Clicking the segment
  // already chosen does emit chosen again.
  connect(m_group, &QButtonGroup::idClicked, this, &SegmentedControl::chosen);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

void SegmentedControl::paintEvent(QPaintEvent*) {
  // The track behind the segments.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Theme::ink(0.1), 1));
  p.setBrush(Theme::ink(0.05));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 7, 7);
}

// Gives -1 while no segment is checked.
int SegmentedControl::current() const { return m_group->checkedId(); }

// An index without a segment leaves the selection as it is.
void SegmentedControl::setCurrent(int index) {
  if (QAbstractButton* b = m_group->button(index)) {
    if (!b->isChecked()) b->setChecked(true);
  }
}

QAbstractButton* SegmentedControl::button(int index) const { return m_group->button(index); }

// ---- StepSlider ------------------------------------------------------------------------

StepSlider::StepSlider(QList<double> values, const QString& minLabel, const QString& maxLabel,
                       QWidget* parent)
    : QWidget(parent), m_values(std::move(values)), m_slider(new QSlider(Qt::Horizontal, this)) {
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(new InkLabel(minLabel, 0.55, Face::system, 10, QFont::Normal, this));
  // The slider moves over list positions, not values, so unevenly spaced values still get even
  // notches: five values give positions 0 to 4.
  m_slider->setRange(0, int(m_values.size()) - 1);
  m_slider->setPageStep(1);
  m_slider->setMinimumWidth(220);
  h->addWidget(m_slider, 1);
  h->addWidget(new InkLabel(maxLabel, 0.55, Face::system, 10, QFont::Normal, this));
  connect(m_slider, &QSlider::valueChanged, this, [this](int index) {
    if (index >= 0 && index < m_values.size()) emit valueChosen(m_values[index]);
  });
}

// Selects the nearest listed value; on a tie the earlier one stays, because the comparison is
// strict. With 1, 1.5 and 2, a value of 1.25 is 0.25 from both neighbours and lands on 1.
void StepSlider::setValue(double value) {
  int best = 0;
  for (int i = 1; i < m_values.size(); ++i)
    if (std::abs(m_values[i] - value) < std::abs(m_values[best] - value)) best = i;
  if (m_slider->value() == best) return;
  // Keeps valueChosen from firing, which would otherwise report the rounded value as if the user
  // had picked it.
  const QSignalBlocker block(m_slider);
  m_slider->setValue(best);
}

// An empty list yields 0 instead of an out-of-range access.
double StepSlider::value() const { return m_values.value(m_slider->value()); }

// ---- ColorWell -------------------------------------------------------------------------

ColorWell::ColorWell(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  // The dialog opens without blocking and deletes itself when closed. Accepting a colour only
  // emits colorChosen; m_color stays unchanged until the receiver calls setColor(), so a form must
  // hand the colour back for the well to show it.
  connect(this, &QAbstractButton::clicked, this, [this] {
    auto* dialog = new QColorDialog(m_color, window());
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QColorDialog::colorSelected, this, [this](const QColor& c) {
      if (c.isValid()) emit colorChosen(c);
    });
    dialog->open();
  });
}

void ColorWell::setColor(const QColor& color) {
  m_color = color;
  update();
}

void ColorWell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(QPen(Theme::ink(hasFocus() ? 0.5 : 0.2), 1));
  p.setBrush(Theme::panelBackground());
  p.drawRoundedRect(r, 5, 5);
  p.setPen(Qt::NoPen);
  p.setBrush(m_color);
  // The inset leaves a ring of panel background, which sets the swatch off from the border even
  // when the two colours are close.
  p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 3, 3);
}

// ---- RowButton -------------------------------------------------------------------------

RowButton::RowButton(QWidget* parent) : QAbstractButton(parent), m_row(new QHBoxLayout(this)) {
  m_row->setContentsMargins(0, 4, 0, 4);
  m_row->setSpacing(10);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QSize RowButton::sizeHint() const { return m_row->sizeHint(); }
QSize RowButton::minimumSizeHint() const { return m_row->minimumSize(); }
// Passes the layout's answer on, so a row with wrapping text grows taller as it gets narrower.
int RowButton::heightForWidth(int width) const { return m_row->totalHeightForWidth(width); }

// Lets clicks on the labels and icons inside reach the button itself. Only children present now
// are covered, at every depth, so call this after the row is filled; a widget added later would
// receive the mouse itself.
void RowButton::seal() {
  for (QWidget* w : findChildren<QWidget*>()) w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RowButton::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Theme::accent(), 1));
  p.setBrush(Qt::NoBrush);
  // The half-pixel inset centres the one-pixel outline on pixels and keeps it inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// ---- SymbolIcon ------------------------------------------------------------------------

SymbolIcon::SymbolIcon(const QString& symbol, double size, std::function<QColor()> color,
                       QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(std::move(color)) {
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

// Replaces both parts: an empty colour function drops the earlier colour and falls back to faint
// ink.
void SymbolIcon::setSymbol(const QString& symbol, std::function<QColor()> color) {
  m_symbol = symbol;
  m_color = std::move(color);
  update();
}

// The side leaves room around the glyph: size 13 gives 18.2, rounded up to 19. It does not depend
// on the symbol, so an icon with none keeps its place in the row.
QSize SymbolIcon::sizeHint() const {
  const int side = int(std::ceil(m_size * 1.4));
  return {side, side};
}

void SymbolIcon::paintEvent(QPaintEvent*) {
  if (m_symbol.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  Icons::paint(p, Icons::glyphRect(QRectF(rect()).center(), m_size), m_symbol,
               m_color ? m_color() : Theme::ink(0.55));
}
