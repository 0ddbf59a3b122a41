/*
 * Keeps the list of lines that link to a note in step with the index, and paints the count
 * capsule. refresh() fetches the hits, matches the rows to them by position and ends in
 * showExpanded(), which sets the header's chevron and the list's height. The open state lives in
 * the defaults, not in the widget: a header click only writes the setting, and the change signal
 * leads back to showExpanded(true), so sections that share the defaults fold together. CountPill
 * stands apart from this and shares only the theme signal.
 */
#include "app/note/BacklinksSection.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/look/Controls.h"
#include "app/look/Icons.h"
#include "app/look/Motion.h"
#include "app/look/Theme.h"
#include "app/look/TransparentScrollArea.h"
#include "app/settings/SettingKeys.h"
#include "app/state/AppState.h"
#include "core/notes/MainBoard.h"
#include "core/text/Text.h"
#include "platform/UserDefaults.h"

namespace {


// The header: chevron, link symbol and "Verlinkt von N", full width, all in ink at 55 %.
class BacklinksHeader : public QAbstractButton {
 public:
  explicit BacklinksHeader(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // The chevron (9), the link symbol's slot (13) and two gaps of 6 put 34 px before the text.
  // paintEvent() places its parts with the same numbers, so change both together.
  QSize sizeHint() const override {
    const QFontMetricsF fm(Font::adhd(12, QFont::Medium));
    return QSize(int(std::ceil(9 + 6 + 13 + 6 + fm.horizontalAdvance(text()))),
                 int(std::ceil(std::max<qreal>(fm.height(), 14))));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Theme::ink(0.55);
    const qreal cy = height() / 2.0;
    // The chevron turns a quarter clockwise while the list is open.
    p.save();
    // The origin moves to the middle of the chevron's 9 px slot, so that the rotation turns the
    // glyph in place.
    p.translate(4.5, cy);
    if (isChecked()) p.rotate(90);
    Icons::paint(p, Icons::glyphRect(QPointF(0, 0), 9), QStringLiteral("chevron.right"), ink);
    p.restore();
    // Centred in the 13 px slot after the chevron and its gap: 9 + 6 + 6.5 = 21.5.
    Icons::paint(p, Icons::glyphRect(QPointF(9 + 6 + 6.5, cy), 11), QStringLiteral("link"), ink);
    p.setFont(Font::adhd(12, QFont::Medium));
    p.setPen(ink);
    p.drawText(QRectF(9 + 6 + 13 + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
    if (hasFocus()) {
      p.setPen(QPen(Theme::accent(), 1));
      p.setBrush(Qt::NoBrush);
      // Inset by half a pixel, so that the 1 px pen stays wholly inside the widget.
      p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
  }
};

}  // namespace

// ---- Row ------------------------------------------------------------------------------

BacklinkRow::BacklinkRow(const NoteHit& hit, QWidget* parent) : HoverRowButton(parent) {
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::ArrowCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setHit(hit);
}

// Serves new and reused rows alike. The display text is worked out once here, and both sizeHint()
// and paintEvent() read it; the layout is told because the preferred width depends on it.
void BacklinkRow::setHit(const NoteHit& hit) {
  m_hit = hit;
  m_lineText = MainBoard::displayText(Text::trimmed(hit.line));
  setAccessibleName(hit.note.title() + QStringLiteral(": ") + m_lineText);
  updateGeometry();
  update();
}

// The width is the two full texts with 8 px before, between and after them. The extra 10 px of
// height are 5 above and 5 below, and the baseline in paintEvent() starts from that same 5.
QSize BacklinkRow::sizeHint() const {
  const QFontMetricsF title(Font::adhd(12, QFont::DemiBold));
  const QFontMetricsF line(Font::adhd(12, QFont::Normal));
  const qreal w =
      8 + title.horizontalAdvance(m_hit.note.title()) + 8 + line.horizontalAdvance(m_lineText) + 8;
  return QSize(int(std::ceil(w)), int(std::ceil(std::max(title.height(), line.height()) + 10)));
}

// Both texts elide, so the row may become far narrower than its preferred width, but not lower.
QSize BacklinkRow::minimumSizeHint() const { return QSize(40, sizeHint().height()); }

void BacklinkRow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  paintHoverFill(p, 6);
  const QFont titleFont = Font::adhd(12, QFont::DemiBold);
  const QFont lineFont = Font::adhd(12, QFont::Normal);
  const QFontMetricsF tm(titleFont), lm(lineFont);
  // Both texts share the first baseline; each stays on one line and is elided at the end.
  const qreal baseline = 5 + std::max(tm.ascent(), lm.ascent());
  qreal x = 8;
  const qreal right = r.width() - 8;
  const QString title =
      tm.elidedText(m_hit.note.title(), Qt::ElideRight, std::max<qreal>(0, right - x));
  p.setFont(titleFont);
  p.setPen(Theme::ink(0.92));
  p.drawText(QPointF(x, baseline), title);
  // The line starts behind the title as drawn. In a row 200 px wide the right limit is 192: a
  // title of 150 px puts x at 166 and leaves 26 px for the line, while one that takes the full 184
  // px puts x at 200, and the line is left out.
  x += tm.horizontalAdvance(title) + 8;
  if (x < right) {
    p.setFont(lineFont);
    p.setPen(Theme::ink(0.55));
    p.drawText(QPointF(x, baseline), lm.elidedText(m_lineText, Qt::ElideRight, right - x));
  }
}

// ---- Section --------------------------------------------------------------------------

BacklinksSection::BacklinksSection(AppState& state, UserDefaults& defaults, const QString& filePath,
                                   QWidget* parent)
    : QWidget(parent), m_state(state), m_defaults(defaults), m_filePath(filePath) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  m_header = new BacklinksHeader(this);
  column->addWidget(m_header);
  m_listBody = new QWidget;
  m_rowsLayout = new QVBoxLayout(m_listBody);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(2);
  m_list = transparentScrollArea(m_listBody, this);
  m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_list->setMaximumHeight(listMaxHeight);
  m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
  column->addWidget(m_list);

  // Toggles the stored value rather than reading the button's own checked state; showExpanded()
  // then sets the button from the setting.
  connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded()); });
  connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
    if (key == SettingKeys::backlinksExpanded) showExpanded(true);
  });
  connect(&m_state, &AppState::indexChanged, this, &BacklinksSection::refresh);
  connect(Theme::changes(), &ThemeChanges::changed, this, [this] {
    m_header->updateGeometry();
    update();
  });
  refresh();
}

void BacklinksSection::setFilePath(const QString& filePath) {
  if (filePath == m_filePath) return;
  m_filePath = filePath;
  refresh();
}

// Closed as long as the setting has no value.
bool BacklinksSection::expanded() const {
  return m_defaults.boolValue(SettingKeys::backlinksExpanded).value_or(false);
}

void BacklinksSection::setExpanded(bool expanded) { m_defaults.setValue(SettingKeys::backlinksExpanded, expanded); }

// A note that the index does not know has no hits, which hides the whole section. Rows are touched
// only when the hits differ, but visibility and height are set on each call, without animation.
void BacklinksSection::refresh() {
  QList<NoteHit> hits;
  if (const std::optional<IndexedNote> note = m_state.index().note(m_filePath))
    hits = m_state.index().backlinks(*note);
  if (hits != m_hits) {
    m_hits = hits;
    // Rows are kept by position: a row that stays keeps its widget (and its focus).
    while (m_rows.size() > m_hits.size()) delete m_rows.takeLast();
    // Going from 3 hits to 5 reuses rows 0 to 2 and appends two; going from 3 to 2 has already
    // deleted the last row above.
    for (int i = 0; i < m_hits.size(); ++i) {
      if (i < m_rows.size()) {
        if (m_rows.at(i)->hit() != m_hits.at(i)) m_rows.at(i)->setHit(m_hits.at(i));
        continue;
      }
      auto* row = new BacklinkRow(m_hits.at(i), m_listBody);
      // Captures the row and not its hit, because setHit() may give this widget another hit later.
      connect(row, &QAbstractButton::clicked, this, [this, row] {
        const NoteHit hit = row->hit();  // the row may go while the page changes
        m_state.open(hit.note, hit.lineIndex);
      });
      m_rowsLayout->addWidget(row);
      m_rows.append(row);
    }
    m_header->setText(QStringLiteral("Verlinkt von %1").arg(m_hits.size()));
    m_header->updateGeometry();
  }
  setVisible(!m_hits.isEmpty());
  showExpanded();
}

// Brings the header and the list in line with the setting, either in one jump or by gliding from
// the present height.
void BacklinksSection::showExpanded(bool animated) {
  const bool open = expanded();
  m_header->setChecked(open);
  // Exactly as tall as the rows, up to the maximum; longer lists scroll.
  m_listBody->adjustSize();
  // Four rows of 25 px with gaps of 2 give 4 * 25 + 3 * 2 = 106; ten rows would need 268 and are
  // held at 180.
  const int full = std::min(listMaxHeight, m_listBody->sizeHint().height());
  const bool shown = open && !m_hits.isEmpty();
  m_header->update();
  // Jumps when no glide is asked for, when the section is not on screen or when there are no rows.
  // A fold still running is stopped first, or its next step would overwrite the height set here.
  if (!animated || !isVisible() || m_hits.isEmpty()) {
    if (m_fold) m_fold->stop();
    m_list->setVisible(shown);
    m_list->setFixedHeight(full);
    return;
  }
  // A hidden list keeps its full height, so it has to count as 0 here. A list caught in mid-fold
  // starts from where it stands and does not jump.
  const int from = m_list->isVisible() ? m_list->height() : 0;
  const int to = shown ? full : 0;
  // Visible from the first step when opening, and until the last one when closing.
  m_list->setVisible(true);
  Motion::run(this, m_fold, Motion::toggleMs, [this, from, to, shown, full](double t) {
    m_list->setFixedHeight(int(std::lround(from + (to - from) * t)));
    // Only the end of the glide hides a closed list; it then gets its full height back, the same
    // state that the jump above leaves.
    if (t >= 1) {
      m_list->setVisible(shown);
      m_list->setFixedHeight(full);
    }
  });
}

// ---- Count pill -----------------------------------------------------------------------

CountPill::CountPill(const QString& text, std::optional<QColor> tint, QWidget* parent)
    : QWidget(parent), m_text(text), m_tint(tint) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(Theme::changes(), &ThemeChanges::changed, this, [this] {
    updateGeometry();
    update();
  });
}

void CountPill::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  updateGeometry();
  update();
}

// Leaves 9 px at each side of the text and 3 px above and below it.
QSize CountPill::sizeHint() const {
  const QFontMetricsF fm(Font::adhd(11, QFont::Medium));
  return QSizeF(fm.horizontalAdvance(m_text) + 18, fm.height() + 6).toSize();
}

void CountPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(rect());
  QPainterPath capsule;
  // A radius of half the height turns both ends into half circles.
  capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
  QColor fill = m_tint ? *m_tint : Theme::ink(1.0);
  // Scales the colour's own alpha instead of replacing it: an opaque tint ends at 0.12, a half
  // transparent one at 0.06.
  fill.setAlphaF(float(fill.alphaF() * (m_tint ? 0.12 : 0.06)));
  p.fillPath(capsule, fill);
  p.setFont(Font::adhd(11, QFont::Medium));
  p.setPen(m_tint ? *m_tint : Theme::ink(0.55));
  p.drawText(r, Qt::AlignCenter, m_text);
}
