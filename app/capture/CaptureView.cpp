/*
 * Takes typed thoughts into today's note and can unfold that note for editing below the input
 * card. The field turns keys into submitted and cancelled; the view writes the text through the
 * app state and emits done when the panel should go, while a failed write keeps text and panel in
 * place. The note's editor lives only from the opening of its card to the end of the closing
 * transition, and refresh() replaces it when the day's path changes. Height changes travel
 * upwards: the field's line count alters its size hint, the fixed-size layouts follow, and
 * contentSizeChanged lets the panel centre itself again.
 */
#include "app/capture/CaptureView.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/editor/NoteFileEditor.h"
#include "app/look/Cards.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/look/Transition.h"
#include "app/state/AppServices.h"
#include "core/notes/DailyNotes.h"
#include "core/text/CanonicalPath.h"
#include "core/text/Dates.h"

namespace {

// Style sheets take the alpha as a fraction; it is written with three decimals and a point
// whatever the locale, so black at 0.3 becomes "rgba(0, 0, 0, 0.300)".
QString colorCss(const QColor& c) {
  return QStringLiteral("rgba(%1, %2, %3, %4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(QString::number(c.alphaF(), 'f', 3));
}

// The toggle of today's note: chevron and title on a small card, the whole card clickable.
class PadToggle : public QAbstractButton {
 public:
  explicit PadToggle(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Reachable with Tab, but a click does not take the keyboard focus away from the field.
    setFocusPolicy(Qt::TabFocus);
  }
  // Adds up the positions paintEvent() draws at: margin 14, chevron 10, gap 7, text, margin 14. A
  // text 100 wide and 14 high gives 145 by 24. Change both places together, or the text is cut
  // off.
  QSize sizeHint() const override {
    const QFontMetrics fm(Font::adhd(11));
    return {14 + 10 + 7 + fm.horizontalAdvance(text()) + 14, std::max(fm.height(), 10) + 10};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    Cards::paintPanel(p, QRectF(rect()), 10);
    const QColor ink = Theme::inkNS(0.55);
    const QRectF chevron(14, (height() - 10) / 2.0, 10, 10);
    Icons::paint(p, chevron,
                 isChecked() ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), ink);
    p.setFont(Font::adhd(11));
    p.setPen(ink);
    p.drawText(QRectF(chevron.right() + 7, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
    if (hasFocus()) {
      p.setPen(QPen(Theme::accent(), 1.5));
      p.setBrush(Qt::NoBrush);
      // The ring's centre line runs 1.5 px inside the widget's edge, so the 1.5 px pen is not
      // clipped.
      p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 9, 9);
    }
  }
};

}  // namespace

// ---- CaptureField -----------------------------------------------------------------------

CaptureField::CaptureField(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("captureField"));
  setPlaceholderText(QStringLiteral("Gedanke festhalten …"));
  setFrameShape(QFrame::NoFrame);
  // Plain Tab moves on to the toggle instead of inserting a tab character; event() takes out
  // Shift+Tab before this applies.
  setTabChangesFocus(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  document()->setDocumentMargin(0);
  // Covers edits only. A change of width wraps the lines anew without changing the text, which is
  // why resizeEvent() calls fit() as well.
  connect(this, &QPlainTextEdit::textChanged, this, &CaptureField::fit);
}

int CaptureField::shownLines() const { return m_lines; }

QSize CaptureField::sizeHint() const {
  const int line = QFontMetrics(font()).lineSpacing();
  // The 44 is the card's left and right margin of 22 each. The height follows the counted lines: 3
  // lines at a spacing of 24 give 76.
  return {CaptureView::contentWidth - 44, m_lines * line + 4};
}

// Counts lines as shown, not paragraphs: one paragraph wrapped onto three lines and an empty one
// after it make 4. A block without a layout or without lines yet counts as 1, and the result stays
// between 1 and maxLines, beyond which the text scrolls.
void CaptureField::fit() {
  int lines = 0;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
    lines += b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
  lines = std::clamp(lines, 1, maxLines);
  // Also ends the loop through the layout: updateGeometry() may resize the field, and
  // resizeEvent() calls fit() again, which stops here once the count is stable.
  if (lines == m_lines) return;
  m_lines = lines;
  updateGeometry();
  // Scrolled back so that no line hides above the top when the field grew.
  if (lines < maxLines) verticalScrollBar()->setValue(0);
}

void CaptureField::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  fit();
}

bool CaptureField::event(QEvent* event) {
  // Shift+Tab is a line break here, not a step of the focus chain.
  if (event->type() == QEvent::KeyPress) {
    // Caught here because QWidget::event() uses Tab and Backtab for the focus chain before
    // keyPressEvent() would see them. Shift+Tab may arrive as either key, so both forms are
    // tested.
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Backtab ||
        (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier))) {
      keyPressEvent(key);
      return true;
    }
  }
  return QPlainTextEdit::event(event);
}

void CaptureField::keyPressEvent(QKeyEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const int key = event->key();
  if (key == Qt::Key_Escape) {
    // Returning without the base class leaves the event accepted, so this Escape does not travel
    // on to CaptureView::keyPressEvent(), which would close the panel without emptying the field.
    emit cancelled();
    return;
  }
  if (key == Qt::Key_Backtab ||
      ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) && shift)) {
    // Always at the end, wherever the caret is.
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("\n"));
    // The insertion went through a separate cursor, so the visible caret has to be moved to it.
    // With the caret between "ab" and "cd", Shift+Return gives "abcd" and a new empty line holding
    // the caret.
    setTextCursor(c);
    return;
  }
  // Reached only without Shift, as the branch above has taken the shifted keys.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    emit submitted();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

// ---- CaptureView --------------------------------------------------------------------------

CaptureView::CaptureView(AppServices& services, const QString& initialText, QWidget* parent,
                         Clock clock)
    : QWidget(parent), m_services(services), m_clock(std::move(clock)) {
  setObjectName(QStringLiteral("captureView"));
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(contentWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  // Keeps the view at its size hint, so showing or hiding the error or the note's card resizes it
  // at once and resizeEvent() can report the new size.
  column->setSizeConstraint(QLayout::SetFixedSize);

  // The capture card.
  auto* card = new SolidCard(16, this);
  card->setObjectName(QStringLiteral("captureCard"));
  card->setFixedWidth(contentWidth);
  auto* rows = new QVBoxLayout(card);
  rows->setContentsMargins(22, 22, 22, 22);
  rows->setSpacing(18);
  m_field = new CaptureField(card);
  m_field->setPlainText(initialText);
  rows->addWidget(m_field);
  m_error = new QLabel(card);
  m_error->setObjectName(QStringLiteral("captureError"));
  m_error->setTextFormat(Qt::PlainText);
  m_error->setWordWrap(true);
  m_error->hide();
  rows->addWidget(m_error);
  auto* hintRow = new QHBoxLayout;
  hintRow->setSpacing(12);
  m_hint = new QLabel(QStringLiteral("Jede Zeile wird ein → Eintrag"), card);
  m_today = new QLabel(QStringLiteral("→ Heute"), card);
  hintRow->addWidget(m_hint);
  hintRow->addStretch(1);
  hintRow->addWidget(m_today);
  rows->addLayout(hintRow);
  column->addWidget(card, 0, Qt::AlignHCenter);

  // The toggle of today's note.
  m_toggle = new PadToggle(this);
  m_toggle->setObjectName(QStringLiteral("capturePadToggle"));
  column->addWidget(m_toggle, 0, Qt::AlignHCenter);

  // Today's note, built when opened.
  m_padCard = new SolidCard(16, this);
  m_padCard->setObjectName(QStringLiteral("capturePadCard"));
  m_padCard->setFixedWidth(contentWidth);
  auto* pad = new QVBoxLayout(m_padCard);
  pad->setContentsMargins(16, 16, 16, 16);
  pad->setSpacing(10);
  auto* header = new QHBoxLayout;
  m_padTitle = new QLabel(m_padCard);
  m_padTitle->setTextFormat(Qt::PlainText);
  m_padPath = new QLabel(m_padCard);
  m_padPath->setTextFormat(Qt::PlainText);
  m_padPath->setObjectName(QStringLiteral("capturePadPath"));
  // The label's own text width is ignored, so a long path cannot push the header wider than the
  // card; the stretch factor gives it whatever the title leaves.
  m_padPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  m_padPath->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  header->addWidget(m_padTitle);
  header->addSpacing(12);
  header->addWidget(m_padPath, 1);
  pad->addLayout(header);
  m_padCard->hide();
  column->addWidget(m_padCard, 0, Qt::AlignHCenter);

  connect(m_field, &CaptureField::submitted, this, &CaptureView::submit);
  connect(m_field, &CaptureField::cancelled, this, &CaptureView::cancel);
  connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
    // An error stays while the text is being edited and goes only when the field is empty, since
    // the unsaved text it speaks of is then gone.
    if (m_error->isVisible() && m_field->toPlainText().isEmpty()) m_error->hide();
  });
  // m_padOpen is the state that counts. The checkable button has already flipped itself when
  // clicked arrives, and setPadOpen() sets its check mark to match.
  connect(m_toggle, &QAbstractButton::clicked, this, [this] { setPadOpen(!m_padOpen); });
  connect(Theme::changes(), &ThemeChanges::changed, this, &CaptureView::restyle);
  refresh();
  restyle();
}

CaptureView::~CaptureView() = default;

QDateTime CaptureView::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

QString CaptureView::padTitle(const QDateTime& now) {
  return QStringLiteral("Heute · ") +
         Dates::format(now.date(), QStringLiteral("EEEE, d. MMMM"), Dates::german);
}

QString CaptureView::dailyPath() const {
  // Worked out anew on each call, so a changed configuration or a passed midnight shows up as a
  // different path; refresh() relies on this to notice a stale editor.
  return DailyNoteConfig::load(m_services.appState().config()).url(now());
}

void CaptureView::restyle() {
  m_field->setFont(Font::adhd(18, QFont::Light));
  QPalette fp = m_field->palette();
  fp.setColor(QPalette::Text, Theme::inkNS(0.92));
  fp.setColor(QPalette::PlaceholderText, Theme::inkNS(0.3));
  fp.setColor(QPalette::Base, Qt::transparent);
  m_field->setPalette(fp);
  // The size hint depends on the font's line spacing, which can change while the line count, and
  // with it fit(), stays the same.
  m_field->updateGeometry();
  const auto style = [](QLabel* label, double size, int weight, const QColor& color) {
    label->setFont(Font::adhd(size, weight));
    label->setStyleSheet(QStringLiteral("color: ") + colorCss(color) + u';');
  };
  style(m_hint, 11, QFont::Normal, Theme::inkNS(0.3));
  style(m_today, 11, QFont::Medium, Theme::palette().accentNS);
  style(m_error, 11, QFont::Medium, QColor::fromRgbF(0.86f, 0.2f, 0.18f));
  style(m_padTitle, 13, QFont::DemiBold, Theme::inkNS(0.85));
  style(m_padPath, 10, QFont::Normal, Theme::inkNS(0.3));
  m_toggle->updateGeometry();
  m_toggle->update();
}

void CaptureView::refresh() {
  const QString title = padTitle(now());
  m_toggle->setText(title);
  m_toggle->updateGeometry();
  m_padTitle->setText(title);
  const QString path = dailyPath();
  const QString shown = HomePath::abbreviate(path);
  m_padPath->setText(QFontMetrics(m_padPath->font()).elidedText(shown, Qt::ElideMiddle, 300));
  // The label shows at most 300 px with the middle left out; the tooltip carries the whole path,
  // escaped so that a "<" in a folder name is not read as markup.
  m_padPath->setToolTip(shown.toHtmlEscaped());
  // The card follows the day: another day's note means another editor.
  if (m_padEditor && m_padEditor->options().fileURL != path) buildPadEditor();
}

void CaptureView::buildPadEditor() {
  // Deleting clears the QPointer, and the first call, with no editor yet, deletes null, which does
  // nothing. Any pointer to the old editor held elsewhere is invalid from here on.
  delete m_padEditor.data();
  const QDateTime day = now();
  NoteFileEditor::Options o;
  o.fileURL = dailyPath();
  o.templateText = m_services.appState().dailyTemplate(day);
  o.badgesEnabled = true;
  o.surface = true;
  o.markerMode = MarkerMode::glyph;
  m_padEditor = new NoteFileEditor(m_services.appState(), &m_services.palette(), o, m_padCard);
  m_padEditor->setFixedHeight(padEditorHeight);
  // The card is no place to bring a file forward: an outside opening gets its own window.
  m_padEditor->setRevealAction([] { return false; });
  // The cast matches the QVBoxLayout the constructor gave this card; the editor lands below the
  // header row.
  static_cast<QVBoxLayout*>(m_padCard->layout())->addWidget(m_padEditor);
}

void CaptureView::setPadOpen(bool open) {
  if (open == m_padOpen) return;
  m_padOpen = open;
  static_cast<QAbstractButton*>(m_toggle)->setChecked(open);
  if (open) {
    // The main window's editors saved when the panel showed: the card reads their text.
    refresh();
    // An editor can still exist when the card is opened again before its closing transition has
    // ended. It is then kept, unless refresh() has just replaced it for another day.
    if (!m_padEditor) buildPadEditor();
    Transition::enter(m_padCard, TransitionEffect::Shape::slideFromTop, Transition::captureCardMs);
  } else {
    // The text is saved at once; once the card has gone, its editor goes too and gives its
    // file back to the other editors.
    flushPad();
    Transition::leave(m_padCard, TransitionEffect::Shape::slideFromTop, Transition::captureCardMs,
                      [this] {
                        // The card may have been opened again while it was leaving; deleting now
                        // would take the editor out of an open card.
                        if (m_padOpen) return;
                        delete m_padEditor.data();
                        m_padCard->hide();
                      });
  }
  m_toggle->update();
}

void CaptureView::flushPad() {
  // Without an editor there is nothing to save, so callers need not ask whether the card is open.
  // The panel's controller calls this before hiding the panel.
  if (m_padEditor) m_padEditor->saveNow();
}

void CaptureView::submit() {
  const QString text = m_field->toPlainText();
  // Blank lines and line breaks only: nothing written, the field keeps them.
  bool blank = true;
  // One character that is not white space is enough to count as text. An empty field passes the
  // loop untouched and is blank too.
  for (const QChar c : text)
    if (!c.isSpace()) blank = false;
  if (blank) {
    emit done();
    return;
  }
  // An open card's editor holds today's note: the lines join its live text.
  const std::optional<int> captured = m_services.appState().captureToToday(text.trimmed());
  // Tests whether a result is present, not its value: a returned 0 would count as success.
  // Trimming touched only the two ends of the text, so blank lines between entries were handed
  // over as typed.
  if (!captured) {
    // The text stays, the panel stays open and says why.
    const std::optional<QString> why = m_services.appState().statusMessage();
    m_error->setText(why.value_or(QStringLiteral("Konnte nicht in die Tagesnotiz schreiben.")));
    m_error->show();
    return;
  }
  m_error->hide();
  // Emptied only after the write has succeeded, and before done hides the panel, so the next
  // showing starts with an empty field.
  m_field->clear();
  emit done();
}

void CaptureView::focusSoon() {
  // The field may have kept the focus from the last showing, and setFocus() on a widget that has
  // it does nothing. Giving it up first makes the later call a real focus change.
  m_field->clearFocus();
  QPointer<CaptureField> field = m_field;
  QTimer::singleShot(50, this, [field] {
    // Within the 50 ms the panel may have been hidden again; taking the focus then would be wrong.
    // If the view itself is destroyed, the timer goes with it, as it is bound to this.
    if (!field || !field->isVisible()) return;
    field->activateWindow();
    field->setFocus(Qt::ActiveWindowFocusReason);
    field->moveCursor(QTextCursor::End);
  });
}

void CaptureView::cancel() {
  // Discards only the field's text. Hiding the panel on done still saves what was typed into the
  // note's card.
  m_field->clear();
  m_error->hide();
  emit done();
}

void CaptureView::keyPressEvent(QKeyEvent* event) {
  // Escape left over by the focused part (the toggle of today's note reached with Tab, the
  // card's editor) closes the panel too. Only the field's own Escape empties the field: what
  // was typed there stays for the next showing.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    emit done();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CaptureView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Sent after every resize, whether the field grew, the error appeared or the note's card opened;
  // the controller then settles the panel's layout and centres it.
  emit contentSizeChanged(size());
}
