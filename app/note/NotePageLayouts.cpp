/*
 * Arranges the note page's shared blocks in one of three ways, each a widget built by make() for
 * the chosen style. A layout's constructor moves the page's title, toggles, accessory, meta line,
 * properties and editor section into its own boxes and adds what only it shows, such as a rule, a
 * progress bar or count pills. Those extras go when the layout is deleted, while the blocks must
 * have moved into the next one by then. Afterwards the page passes its counts in through
 * setCounts, and the layout reports the pointer over its header back to the page.
 */
#include "app/note/NotePageLayouts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/note/BacklinksSection.h"
#include "app/note/NotePage.h"
#include "app/note/NotePageParts.h"
#include "app/note/PropertiesSection.h"

namespace {

// Holds `child` at most `maxWidth` wide, centred, or at the leading edge.
QWidget* capped(QWidget* child, int maxWidth, QWidget* parent, bool centred = true) {
  auto* holder = new QWidget(parent);
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The cap is set on the child itself and stays with a block that later moves to another layout.
  // The notebook's 700 on the properties never binds elsewhere: the column's header ends at 680,
  // and the paper leaves 780 - 2 * 56 = 668.
  child->setMaximumWidth(maxWidth);
  // Stretch 0 gets room only once the child, with stretch 1, has reached its maximum. In 1000 with
  // a cap of 680 that leaves 160 on each side, or all 320 behind the child when not centred.
  if (centred) row->addStretch(0);
  row->addWidget(child, 1);
  row->addStretch(0);
  return holder;
}

// Pushes what follows to the trailing edge. 8 is only the preferred width: an expanding spacer may
// shrink to nothing in a narrow header. The layout it is added to owns it.
QSpacerItem* headerSpacer() { return new QSpacerItem(8, 0, QSizePolicy::Expanding); }

// The column: a centred column of at most 680 with a rule between header and editor.
class ColumnLayout final : public NotePageLayout {
 public:
  ColumnLayout(NotePage& page, QWidget* parent)
      : NotePageLayout(NotePageStyle::column, page, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 40, 24, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    auto* head = new QVBoxLayout(m_header);
    head->setContentsMargins(0, 0, 5, 0);
    head->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(6, 0, 0, 0);  // the properties sit 6 further out
    titleRow->setSpacing(10);
    titleRow->addWidget(page.titleLabel(), 0);
    titleRow->addItem(headerSpacer());
    titleRow->addWidget(page.toggles(), 0, Qt::AlignVCenter);
    // Checking once is enough, since NotePage::setAccessory makes the whole layout again.
    if (page.accessory()) titleRow->addWidget(page.accessory(), 0, Qt::AlignVCenter);
    head->addLayout(titleRow);
    page.titleLabel()->claimWidthIn(m_header);
    auto* metaRow = new QHBoxLayout;
    metaRow->setContentsMargins(6, 0, 0, 0);
    metaRow->addWidget(page.metaLine());
    head->addLayout(metaRow);
    // The box puts its spacing of 6 between the meta line and the properties anyway, so 2 more
    // make a gap of 8.
    head->addSpacing(8 - 6);
    head->addWidget(page.propertiesBlock());
    column->addWidget(capped(m_header, 680, this));
    trackHover(m_header);

    column->addSpacing(18);
    m_rule = new PageRule(this);
    column->addWidget(capped(m_rule, 680, this));
    column->addSpacing(6);
    // Not capped like the header: the section spans the full width, and NotePage limits the text
    // and the backlinks to 680 through editorLook.
    column->addWidget(page.editorSection(), 1);
  }
  PageRule* rule() const override { return m_rule; }

 private:
  PageRule* m_rule;
};

// The paper sheet: rounded top corners, the paper colour, a soft shadow drawn around it.
class PaperSheet final : public QWidget {
 public:
  explicit PaperSheet(QWidget* parent) : QWidget(parent) {
    connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  }
  // Serves both the sheet's fill and the shadow rings, so the two outlines match. The bottom
  // corners stay square because the sheet runs down to the page's lower edge.
  static QPainterPath shape(const QRectF& r) {
    const qreal radius = 14;
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    // Qt counts angles counterclockwise from the right, so 180 with a sweep of -90 runs clockwise
    // from the left side to the top.
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.lineTo(r.right() - radius, r.top());
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(shape(QRectF(rect())), paperColor());
  }
};

class PaperLayout final : public NotePageLayout {
 public:
  PaperLayout(NotePage& page, QWidget* parent)
      : NotePageLayout(NotePageStyle::paper, page, parent) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 0);
    outer->setSpacing(0);
    m_sheet = new PaperSheet(this);
    m_sheet->setMaximumWidth(780);
    outer->addStretch(0);
    outer->addWidget(m_sheet, 1);
    outer->addStretch(0);

    auto* stack = new QVBoxLayout(m_sheet);
    stack->setContentsMargins(56, 44, 56, 0);
    stack->setSpacing(20);
    m_header = new QWidget(m_sheet);
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(12);
    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(6, 0, 0, 0);
    titleRow->addWidget(page.titleLabel());
    left->addLayout(titleRow);
    auto* progress = new QHBoxLayout;
    progress->setContentsMargins(6, 0, 0, 0);
    progress->setSpacing(10);
    m_bar = new ProgressBar(m_header);
    progress->addWidget(m_bar, 0, Qt::AlignVCenter);
    progress->addWidget(page.metaLine(), 1, Qt::AlignVCenter);
    left->addLayout(progress);
    left->addWidget(page.propertiesBlock());
    head->addLayout(left, 1);
    // Unlike headerSpacer() this one cannot shrink, so the toggles keep their distance from a long
    // title.
    head->addItem(new QSpacerItem(8, 0, QSizePolicy::Minimum));
    head->addWidget(page.toggles(), 0, Qt::AlignTop);
    if (page.accessory()) head->addWidget(page.accessory(), 0, Qt::AlignTop);
    stack->addWidget(m_header);
    stack->addWidget(page.editorSection(), 1);
    trackHover(m_header);
  }
  void setCounts(int open, int done) override {
    m_bar->setCounts(open, done);
    // A note without entries has no progress to show; a single open one is enough to bring the bar
    // up.
    m_bar->setVisible(open + done >= 1);
  }
  ProgressBar* progressBar() const override { return m_bar; }
  QRect sheetRect() const override { return m_sheet->geometry(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The sheet's shadow: black at 8 % (light looks) or 35 %, radius 16, 6 down, drawn as
    // rings that fade outwards.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The layout paints before its child, so the sheet covers the middle of the rings and only
    // their rims show.
    const QRectF sheet = QRectF(m_sheet->geometry()).translated(0, 6);
    const double opacity = Theme::palette().isLight ? 0.08 : 0.35;
    const int radius = 16;
    p.setPen(Qt::NoPen);
    // The filled shapes overlap, so the shadow darkens towards the sheet. In a light look the
    // outermost (i = 16) has alpha 0, i = 8 has 0.08 * 0.25 * 0.25 = 0.005 and i = 1 about 0.018.
    for (int i = radius; i >= 1; --i) {
      const double t = double(i) / radius;
      QColor c(0, 0, 0);
      c.setAlphaF(float(opacity * (1 - t) * (1 - t) * 0.25));
      p.setBrush(c);
      p.drawPath(PaperSheet::shape(sheet.adjusted(-i, -i, i, i)));
    }
  }

 private:
  PaperSheet* m_sheet;
  ProgressBar* m_bar;
};

class NotebookLayout final : public NotePageLayout {
 public:
  NotebookLayout(NotePage& page, QWidget* parent)
      : NotePageLayout(NotePageStyle::notebook, page, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 24, 24, 24);
    column->setSpacing(14);
    m_header = new QWidget(this);
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(10);
    head->addWidget(page.titleLabel());
    // Both pills start without text; NotePage::applyLayout fills them through updateMeta before it
    // shows the layout.
    m_openPill = new CountPill(QString(), std::nullopt, m_header);
    m_donePill = new CountPill(QString(), systemGreen(), m_header);
    head->addWidget(m_openPill, 0, Qt::AlignVCenter);
    head->addWidget(m_donePill, 0, Qt::AlignVCenter);
    head->addItem(headerSpacer());
    head->addWidget(page.metaLine(), 0, Qt::AlignVCenter);
    head->addWidget(page.toggles(), 0, Qt::AlignVCenter);
    if (page.accessory()) head->addWidget(page.accessory(), 0, Qt::AlignVCenter);
    column->addWidget(m_header);
    page.titleLabel()->claimWidthIn(m_header);
    trackHover(m_header);
    column->addWidget(capped(page.propertiesBlock(), 700, this, false));
    // The properties stand outside the header here, so leaving the header for them clears the
    // hover and entering them sets it again.
    trackHover(page.propertiesBlock(), true);
    column->addWidget(page.editorSection(), 1);
  }
  void setCounts(int open, int done) override {
    m_openPill->setText(QString::number(open) + QStringLiteral(" offen"));
    // Each pill hides at zero on its own: 0 open and 3 done show just "3 erledigt".
    m_openPill->setVisible(open >= 1);
    m_donePill->setText(QString::number(done) + QStringLiteral(" erledigt"));
    m_donePill->setVisible(done >= 1);
  }
  CountPill* openPill() const override { return m_openPill; }
  CountPill* donePill() const override { return m_donePill; }

 private:
  CountPill* m_openPill;
  CountPill* m_donePill;
};

}  // namespace

NotePageLayout::NotePageLayout(NotePageStyle kind, NotePage& page, QWidget* parent)
    : QWidget(parent), m_page(page), m_kind(kind) {}

// The blocks must be out of the previous layout's boxes before this call, as NotePage::applyLayout
// ensures. The caller deletes the previous layout afterwards.
NotePageLayout* NotePageLayout::make(NotePageStyle kind, NotePage& page, QWidget* parent) {
  switch (kind) {
    case NotePageStyle::paper:
      return new PaperLayout(page, parent);
    case NotePageStyle::notebook:
      return new NotebookLayout(page, parent);
    case NotePageStyle::column:
      break;
  }
  return new ColumnLayout(page, parent);
}

// Without onlyOn, `w` has to be m_header, as the filter ignores other widgets. Just one onlyOn
// widget is remembered. The filter ends with this layout, though a watched block lives on.
void NotePageLayout::trackHover(QWidget* w, bool onlyOn) {
  w->setAttribute(Qt::WA_Hover);
  w->installEventFilter(this);
  if (onlyOn) m_onlyOn = w;
}

bool NotePageLayout::eventFilter(QObject* watched, QEvent* event) {
  // Leaving the onlyOn widget changes nothing, so a hover set there lasts until the pointer next
  // leaves the header.
  if (watched == m_header || watched == m_onlyOn) {
    if (event->type() == QEvent::Enter)
      m_page.setHeadHover(true);
    else if (event->type() == QEvent::Leave && watched == m_header)
      m_page.setHeadHover(false);
  }
  return QWidget::eventFilter(watched, event);
}
