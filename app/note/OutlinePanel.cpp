/*
 * Lists a note's headings in a card and turns a click on one into a jump request in AppState.
 * setHeadings() matches the rows to the new list, then fitList() sizes the scroll area and the
 * card to them. A theme change comes in through restyle(), which ends with fitList() as well,
 * because the fonts decide the row heights. Rows know nothing of the editor: a click passes the
 * row's heading to jumpTo(), and the request goes out through the shared state.
 */
#include "app/note/OutlinePanel.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "app/graph/GraphIconButton.h"
#include "app/look/Controls.h"
#include "app/look/Theme.h"
#include "app/look/TransparentScrollArea.h"
#include "app/state/AppState.h"

// ---- Row ------------------------------------------------------------------------------

OutlineRow::OutlineRow(const MarkdownBlocks::Heading& heading, QWidget* parent)
    : HoverRowButton(parent), m_heading(heading) {
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::ArrowCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAccessibleName(heading.text);
}

// The level picks the font and the inset, so only a change of level asks for a new layout. A new
// text needs just a repaint, since the card's fixed width sets the row's width and the text is cut
// to it.
void OutlineRow::setHeading(const MarkdownBlocks::Heading& heading) {
  if (heading == m_heading) return;
  const bool resize = heading.level != m_heading.level;
  m_heading = heading;
  setAccessibleName(heading.text);
  if (resize) updateGeometry();
  update();
}

QFont OutlineRow::rowFont() const {
  return m_heading.level <= 1 ? Font::adhd(13, QFont::DemiBold) : Font::adhd(12.5, QFont::Normal);
}

QSize OutlineRow::sizeHint() const {
  const QFontMetricsF fm(rowFont());
  return QSize(int(std::ceil(fm.horizontalAdvance(m_heading.text))) + leading() + 6,
               int(std::ceil(fm.height())) + 8);
}

// The text's width is left out, so a long heading is cut rather than pushing the list wider than
// the card.
QSize OutlineRow::minimumSizeHint() const { return QSize(leading() + 6, sizeHint().height()); }

// Levels outside 1 to 3 are clamped: 0 is set in like 1, at 6, and 5 like 3, at 30.
int OutlineRow::leading() const { return (std::clamp(m_heading.level, 1, 3) - 1) * 12 + 6; }

void OutlineRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  paintHoverFill(p, 6);
  const QFont font = rowFont();
  const QFontMetricsF fm(font);
  p.setFont(font);
  p.setPen(Theme::ink(m_heading.level >= 3 ? 0.55 : 0.92));
  const QRectF textRect = r.adjusted(leading(), 4, -6, -4);
  p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
             fm.elidedText(m_heading.text, Qt::ElideRight, textRect.width()));
}

// ---- Panel ----------------------------------------------------------------------------

OutlinePanel::OutlinePanel(AppState& state, const QString& filePath,
                           const QList<MarkdownBlocks::Heading>& headings,
                           std::function<void()> onClose, QWidget* parent)
    : QWidget(parent), m_state(state), m_filePath(filePath), m_onClose(std::move(onClose)) {
  setFixedWidth(panelWidth);
  setAttribute(Qt::WA_StyledBackground, false);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(10, 6, 10, 6);
  m_title = new QLabel(QStringLiteral("Gliederung"), this);
  m_title->setTextFormat(Qt::PlainText);
  m_close = new GraphIconButton(QStringLiteral("xmark"), QStringLiteral("Schließen"), true, this);
  connect(m_close, &QAbstractButton::clicked, this, [this] {
    if (m_onClose) m_onClose();
  });
  header->addWidget(m_title);
  header->addStretch(1);
  header->addWidget(m_close);
  column->addLayout(header);

  m_empty = new QLabel(QStringLiteral("Keine Überschriften"), this);
  m_empty->setTextFormat(Qt::PlainText);
  m_empty->setContentsMargins(12, 0, 12, 12);
  column->addWidget(m_empty);

  m_listBody = new QWidget;
  m_rowsLayout = new QVBoxLayout(m_listBody);
  m_rowsLayout->setContentsMargins(6, 0, 6, 8);
  m_rowsLayout->setSpacing(1);
  m_scroll = transparentScrollArea(m_listBody, this);
  column->addWidget(m_scroll);

  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor(0, 0, 0, 31));
  shadow->setBlurRadius(24);
  shadow->setOffset(0, 4);
  setGraphicsEffect(shadow);

  connect(Theme::changes(), &ThemeChanges::changed, this, &OutlinePanel::restyle);
  restyle();
  setHeadings(headings);
  // An empty list equals the initial m_headings, so setHeadings() returned early and left both
  // widgets as they were; the empty state is set here.
  if (headings.isEmpty()) {
    m_empty->show();
    m_scroll->hide();
  }
}

void OutlinePanel::restyle() {
  m_title->setFont(Font::adhd(12, QFont::DemiBold));
  RowLook::setInk(m_title, 0.55);
  m_empty->setFont(Font::adhd(12, QFont::Normal));
  RowLook::setInk(m_empty, 0.3);
  for (OutlineRow* row : m_rows) row->updateGeometry();
  fitList();
  update();
}

void OutlinePanel::setHeadings(const QList<MarkdownBlocks::Heading>& headings) {
  if (headings == m_headings && m_rows.size() == headings.size()) return;
  m_headings = headings;
  while (m_rows.size() > headings.size()) delete m_rows.takeLast();
  for (int i = 0; i < headings.size(); ++i) {
    if (i < m_rows.size()) {
      m_rows.at(i)->setHeading(headings.at(i));
      continue;
    }
    auto* row = new OutlineRow(headings.at(i), m_listBody);
    // The heading is read at the click, not captured, because setHeadings() may since have given
    // this row another one.
    connect(row, &QAbstractButton::clicked, this, [this, row] { jumpTo(row->heading()); });
    m_rowsLayout->addWidget(row);
    m_rows.append(row);
  }
  m_empty->setVisible(headings.isEmpty());
  m_scroll->setVisible(!headings.isEmpty());
  fitList();
}

// Spacing counts only between rows. Three rows of 24 give 8 for the margins, 72 for the rows and 2
// for the gaps, so 82; a sum above 360 is held at 360 and the scroll bar stays on. adjustSize()
// then lets the card follow the list.
void OutlinePanel::fitList() {
  // Exactly as tall as the rows and the column's padding, at most the maximum.
  int h = m_rowsLayout->contentsMargins().top() + m_rowsLayout->contentsMargins().bottom();
  for (int i = 0; i < m_rows.size(); ++i)
    h += m_rows.at(i)->sizeHint().height() + (i > 0 ? m_rowsLayout->spacing() : 0);
  m_scroll->setFixedHeight(std::min(maxListHeight, h));
  m_scroll->setVerticalScrollBarPolicy(h > maxListHeight ? Qt::ScrollBarAlwaysOn
                                                         : Qt::ScrollBarAlwaysOff);
  adjustSize();
}

// The token is one above that of the request now in the state, or 1 if there is none, so a second
// click on the same heading still makes a request that differs from the last.
void OutlinePanel::jumpTo(const MarkdownBlocks::Heading& heading) {
  const qint64 token = m_state.jumpRequest() ? m_state.jumpRequest()->token : 0;
  m_state.setJumpRequest(
      AppState::JumpRequest{AppState::pathKey(m_filePath), heading.line, token + 1});
}

void OutlinePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a point in, the outline's 1-wide stroke falls wholly inside the widget; the radius
  // shrinks by the same half, from 14 to 13.5.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath card;
  card.addRoundedRect(QRectF(rect()), 14, 14);
  p.fillPath(card, Theme::panelBackground());
  p.setPen(QPen(Theme::ink(0.08), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, 13.5, 13.5);
}
