/*
 * Shows one frontmatter entry as an editable line and turns input on it into writes to the note.
 * The value picks the editor: setEntry() rebuilds the value widget when the wanted kind differs
 * from the current one, and updateEditor() then fills it. Input runs the other way: commit(),
 * addItem(), removeItem() and pickDate() build a complete new value and pass it to write(), which
 * hands it to the application state. None of them changes m_entry, so the stored value on display
 * moves on only when setEntry() brings the new entry. Once detach() has run, nothing is written
 * any more.
 */
#include "app/note/PropertyRow.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>
#include <cmath>

#include "app/look/Controls.h"
#include "app/look/ElidingLabel.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/note/FlowChips.h"
#include "app/state/AppState.h"
#include "core/notes/NoteProperties.h"
#include "core/text/Text.h"

namespace {

// The symbol in front of the key: 11-point symbol in a frame 14 wide.
class SymbolView : public QWidget {
 public:
  explicit SymbolView(QWidget* parent) : QWidget(parent) { setFixedSize(14, 16); }
  void setSymbol(const QString& symbol) {
    // updateEditor() sets the symbol on each entry change, so an unchanged one costs no repaint.
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    update();
  }
  QString symbol() const { return m_symbol; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    Icons::paint(p, Icons::glyphRect(QRectF(rect()).center(), 11), m_symbol, Theme::ink(0.55));
  }

 private:
  QString m_symbol;
};

// The date's short form as a plain button: semibold in the accent colour for a day before
// today, regular ink otherwise.
class DateButton : public QAbstractButton {
 public:
  explicit DateButton(QWidget* parent) : QAbstractButton(parent) {
    // Takes the focus by Tab as well as by click; paintEvent() has to draw the focus ground
    // itself, because QAbstractButton paints nothing of its own.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::ArrowCursor);
  }
  void setDay(const QDate& day) {
    m_day = day;
    setText(NoteProperties::shortDate(day));
    setAccessibleName(text());
    // sizeHint() depends on the text and on overdue(), so the layout must ask again after a new
    // day.
    updateGeometry();
    update();
  }
  // Compared with the current date at each call, so a repaint after midnight can change the look
  // without a new setDay(). Today itself does not count: on 10 May, 9 May is overdue and 10 May is
  // not.
  bool overdue() const { return m_day < QDate::currentDate(); }
  QFont buttonFont() const { return Font::adhd(13, overdue() ? QFont::DemiBold : QFont::Normal); }
  QSize sizeHint() const override {
    // Measured in the same font paintEvent() uses, since the semibold text of an overdue day is
    // wider than the regular one.
    const QFontMetricsF fm(buttonFont());
    return QSizeF(fm.horizontalAdvance(text()) + 4, fm.height() + 2).toSize();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (hasFocus()) {
      QPainterPath r;
      r.addRoundedRect(QRectF(rect()), 4, 4);
      p.fillPath(r, Theme::ink(0.08));
    }
    // Set after the focus ground is filled, so pressing the button dims only the text.
    p.setOpacity(isDown() ? 0.7 : 1.0);
    p.setFont(buttonFont());
    p.setPen(overdue() ? Theme::accent() : Theme::ink(0.92));
    p.drawText(QRectF(rect()), Qt::AlignCenter, text());
  }

 private:
  QDate m_day;
};

// The calendar's pop-up: closes on Escape and, as a pop-up, on a click outside.
class CalendarPopup : public QWidget {
 public:
  explicit CalendarPopup(QWidget* parent) : QWidget(parent, Qt::Popup) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Escape) {
      // Closing only hides the pop-up; the row keeps it and openCalendar() shows the same one
      // again.
      close();
      return;
    }
    QWidget::keyPressEvent(event);
  }
};

void makePlain(QLineEdit* field) {
  field->setFrame(false);
  field->setAttribute(Qt::WA_MacShowFocusRect, false);
  field->setTextMargins(0, 0, 0, 0);
}

QLineEdit* plainField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  makePlain(field);
  return field;
}

// The list's add field: 90 wide, wider where its font needs more to show the placeholder
// whole, since the field keeps a few pixels of its width as inner margins.
class AddField : public QLineEdit {
 public:
  static constexpr int baseWidth = 90;

  explicit AddField(const QString& placeholder) {
    makePlain(this);
    setPlaceholderText(placeholder);
    fitWidth();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLineEdit::changeEvent(event);
    // The constructor measures with the default font, and restyle() sets the real one later, so
    // the width has to be worked out again here.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitWidth();
  }

 private:
  // Sets the width to the placeholder plus whatever the style and the field keep for themselves,
  // but at least baseWidth. If the style leaves the full 90 as contents and the text margins are
  // 0, chrome is 4: a placeholder 70 wide needs 74 and the field stays at 90, one 95 wide makes it
  // 99.
  void fitWidth() {
    QStyleOptionFrame option;
    initStyleOption(&option);
    // Uses baseWidth and not the current width, so repeated calls give the same result and the
    // field does not grow from one to the next. The height is at least 1, so the style never gets
    // an empty rectangle.
    option.rect = QRect(0, 0, baseWidth, std::max(height(), 1));
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // QLineEdit keeps 2 px inside on either side of the contents.
    const int chrome = baseWidth - contents.width() + margins.left() + margins.right() + 2 * 2;
    // Rounded up, as a fraction cut off here could clip the last letter.
    const int needed = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(placeholderText())));
    setFixedWidth(std::max(baseWidth, needed + chrome));
  }
};

}  // namespace

// The order at the end matters: m_editor must be set before buildEditor() switches on it, and
// updateEditor() and restyle() need the widgets buildEditor() makes.
PropertyRow::PropertyRow(AppState& state, const QString& filePath, const Frontmatter::Entry& entry,
                         QWidget* parent)
    : QWidget(parent), m_state(state), m_filePath(filePath), m_entry(entry) {
  setMinimumHeight(26);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(10);

  auto* keyBlock = new QWidget(this);
  keyBlock->setFixedWidth(96);
  auto* keyRow = new QHBoxLayout(keyBlock);
  keyRow->setContentsMargins(0, 0, 0, 0);
  keyRow->setSpacing(6);
  m_symbol = new SymbolView(keyBlock);
  m_keyLabel = new ElidingLabel(keyBlock);
  // Ignoring its own width hint keeps a long key from pushing against the fixed block; the label
  // gets what is left of the 96, which is 76 after the symbol (14) and the gap (6).
  m_keyLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  keyRow->addWidget(m_symbol, 0, Qt::AlignVCenter);
  keyRow->addWidget(m_keyLabel, 1, Qt::AlignVCenter);
  row->addWidget(keyBlock, 0, Qt::AlignVCenter);

  m_valueLayout = new QHBoxLayout;
  m_valueLayout->setContentsMargins(0, 0, 0, 0);
  row->addLayout(m_valueLayout, 1);

  connect(Theme::changes(), &ThemeChanges::changed, this, &PropertyRow::restyle);
  m_editor = editorFor(entry.value);
  buildEditor();
  updateEditor();
  restyle();
}

PropertyRow::~PropertyRow() {
  // Comes first, so that a focus change while the widgets go away cannot commit a draft from a
  // half-destroyed row.
  detach();
  if (m_calendarPopup) delete m_calendarPopup;
}

// Judges by the value alone, not by the key: a list is tested first, then "2025-03-14" gives the
// date editor under any key, and an empty or other text gives the text field.
PropertyRow::Editor PropertyRow::editorFor(const Frontmatter::Value& value) {
  if (value.isList()) return Editor::list;
  if (NoteProperties::date(value.string())) return Editor::date;
  return Editor::text;
}

// Together with shownItems() this splits a list without losing an item. addItem() and removeItem()
// write the system tags first and the shown items after them, so a list of "a", a system tag and
// "b" goes back as the system tag, "a", "b".
QStringList PropertyRow::systemItems(const QStringList& items) {
  QStringList out;
  for (const QString& item : items)
    if (Frontmatter::isSystemTag(item)) out << item;
  return out;
}

QStringList PropertyRow::shownItems(const QStringList& items) {
  QStringList out;
  for (const QString& item : items)
    if (!Frontmatter::isSystemTag(item)) out << item;
  return out;
}

// While the kind of editor stays the same, its widgets stay too, and with them focus, cursor and
// an open calendar. A text that turns into a date, or the reverse, gets a new editor.
void PropertyRow::setEntry(const Frontmatter::Entry& entry) {
  if (entry == m_entry) return;
  m_entry = entry;
  const Editor wanted = editorFor(entry.value);
  if (wanted != m_editor) {
    clearEditor();
    m_editor = wanted;
    buildEditor();
    // A newly built field has neither font nor ink yet; both are set only in restyle().
    restyle();
  }
  updateEditor();
}

void PropertyRow::clearEditor() {
  // Hiding a focused field sends it a FocusOut. With the filter still in place, that would commit
  // the old draft over the value that has just arrived.
  if (m_textField) m_textField->removeEventFilter(this);
  if (m_calendarPopup) {
    m_calendarPopup->close();
    // Deleted later, because a click in this very calendar may have led here through pickDate().
    m_calendarPopup->deleteLater();
    m_calendarPopup = nullptr;
    m_calendar = nullptr;
  }
  if (m_value) {
    // The old editor may be the one whose Return or focus change led here.
    m_valueLayout->removeWidget(m_value);
    m_value->hide();
    m_value->deleteLater();
    // With deferred deletion the guarded pointers stay set until the event loop runs, so they are
    // cleared by hand; otherwise updateEditor() and restyle() could still reach the outgoing
    // widgets.
    m_value = nullptr;
    m_textField = nullptr;
    m_addField = nullptr;
    m_chips = nullptr;
    m_dateButton = nullptr;
  }
}

// Expects m_editor to be set and the previous editor to be cleared. List and date editors come out
// empty and get their content from updateEditor().
void PropertyRow::buildEditor() {
  m_value = new QWidget(this);
  auto* box = new QHBoxLayout(m_value);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  switch (m_editor) {
    case Editor::list: {
      m_addField = new AddField(QStringLiteral("hinzufügen"));
      m_addField->setAccessibleName(QStringLiteral("Eintrag hinzufügen"));
      // The field's own menu would lack "Entfernen", so the request is routed to
      // showContextMenu(), which adds it below the edit actions.
      m_addField->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(m_addField, &QLineEdit::returnPressed, this, &PropertyRow::addItem);
      m_chips = new FlowChips({}, m_addField, m_value);
      connect(m_chips, &FlowChips::removeRequested, this, &PropertyRow::removeItem);
      box->addWidget(m_chips, 1);
      connect(m_addField, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        showContextMenu(m_addField->mapToGlobal(pos), m_addField);
      });
      break;
    }
    case Editor::date: {
      auto* button = new DateButton(m_value);
      m_dateButton = button;
      connect(button, &QAbstractButton::clicked, this, &PropertyRow::openCalendar);
      box->addWidget(button, 0, Qt::AlignLeft | Qt::AlignVCenter);
      box->addStretch(1);
      break;
    }
    case Editor::text: {
      m_textField = plainField(m_value);
      m_textField->setPlaceholderText(NoteProperties::isDateKey(m_entry.key)
                                          ? QStringLiteral("JJJJ-MM-TT")
                                          : QStringLiteral("leer"));
      m_textField->setAccessibleName(NoteProperties::label(m_entry.key));
      // Coming on screen, the field starts from the stored text, showing its beginning.
      m_textField->setText(m_entry.value.string());
      m_textField->setCursorPosition(0);
      m_textField->installEventFilter(this);
      m_textField->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(m_textField, &QLineEdit::returnPressed, this, &PropertyRow::commit);
      connect(m_textField, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        showContextMenu(m_textField->mapToGlobal(pos), m_textField);
      });
      box->addWidget(m_textField, 1);
      break;
    }
  }
  m_valueLayout->addWidget(m_value, 1);
  // When setEntry() swaps editors the row is already on screen, and a child created after its
  // parent was shown starts out hidden.
  m_value->show();
}

void PropertyRow::updateEditor() {
  static_cast<SymbolView*>(m_symbol)->setSymbol(NoteProperties::symbol(m_entry.key, m_entry.value));
  static_cast<ElidingLabel*>(m_keyLabel)->setFullText(NoteProperties::label(m_entry.key));
  switch (m_editor) {
    case Editor::list:
      m_chips->setItems(shownItems(m_entry.value.items()));
      break;
    case Editor::date: {
      // Read without a check: m_editor is date only if editorFor() found a date in this same
      // value, and both callers settle m_editor before they come here.
      const QDate day = *NoteProperties::date(m_entry.value.string());
      static_cast<DateButton*>(m_dateButton.data())->setDay(day);
      // Selecting a day from code raises neither clicked nor activated, so this does not lead to
      // another write.
      if (m_calendar) m_calendar->setSelectedDate(day);
      break;
    }
    case Editor::text:
      // While the field has the focus the typed draft stays.
      if (!m_textField->hasFocus() && m_textField->text() != m_entry.value.string()) {
        m_textField->setText(m_entry.value.string());
        m_textField->setCursorPosition(0);
      }
      m_textField->setPlaceholderText(NoteProperties::isDateKey(m_entry.key)
                                          ? QStringLiteral("JJJJ-MM-TT")
                                          : QStringLiteral("leer"));
      break;
  }
}

void PropertyRow::restyle() {
  m_keyLabel->setFont(Font::adhd(12, QFont::Normal));
  RowLook::setFieldInk(m_keyLabel, 0.55);
  // Only the widgets of the current editor exist, hence the null checks.
  if (m_textField) {
    m_textField->setFont(Font::adhd(13, QFont::Normal));
    RowLook::setFieldInk(m_textField, 0.92);
  }
  if (m_addField) {
    m_addField->setFont(Font::adhd(12, QFont::Normal));
    RowLook::setFieldInk(m_addField, 0.92);
  }
  // The date button fetches its font and colours while painting, so it only needs its size asked
  // for again.
  if (m_dateButton) m_dateButton->updateGeometry();
  update();
}

// Uses the same comparison as commit(): with "offen" stored, a typed " offen " is not pending.
bool PropertyRow::hasPendingDraft() const {
  return m_editor == Editor::text && m_textField &&
         Text::trimmed(m_textField->text()) != m_entry.value.string();
}

void PropertyRow::commit() {
  if (m_detached || m_editor != Editor::text || !m_textField) return;
  const QString t = Text::trimmed(m_textField->text());
  // Return commits and leaving the field commits again; once setEntry() has brought the stored
  // text, the second call ends here.
  if (t == m_entry.value.string()) return;
  // An empty text keeps the key with an empty value; only "Entfernen" removes it.
  write(Frontmatter::Value::text(t));
}

// There is no way back: no method clears m_detached again.
void PropertyRow::detach() {
  m_detached = true;
  if (m_textField) m_textField->removeEventFilter(this);
}

// A write can lead back into setEntry() and replace the editor, so callers make it their last step
// and touch no widget afterwards.
void PropertyRow::write(const Frontmatter::Value& value) {
  if (m_detached) return;
  m_state.setNoteProperty(m_entry.key, value, m_filePath);
}

void PropertyRow::addItem() {
  if (!m_addField) return;
  QString s = Text::trimmed(m_addField->text());
  while (s.startsWith(u'#')) s.remove(0, 1);
  while (s.endsWith(u'#')) s.chop(1);
  // Emptied before the checks, so a blank or repeated entry disappears as well, and before
  // write(), which may replace the field. Typing "##idee#" leaves s as "idee".
  m_addField->clear();
  const QStringList items = m_entry.value.items();
  const QStringList shown = shownItems(items);
  // The comparison is case-sensitive: "Idee" can be added beside "idee".
  if (s.isEmpty() || shown.contains(s)) return;
  write(Frontmatter::Value::list(systemItems(items) + shown + QStringList{s}));
}

void PropertyRow::removeItem(const QString& text) {
  const QStringList items = m_entry.value.items();
  QStringList shown = shownItems(items);
  // Takes out every item equal to the text, so duplicates go together. Removing the last shown
  // item still writes a list, perhaps an empty one; the key is not removed here.
  shown.removeAll(text);
  write(Frontmatter::Value::list(systemItems(items) + shown));
}

void PropertyRow::removeProperty() {
  // Checked here too, because removal does not pass through write().
  if (m_detached) return;
  m_state.removeNoteProperty(m_entry.key, m_filePath);
}

void PropertyRow::openCalendar() {
  if (m_editor != Editor::date || !m_dateButton) return;
  // Built on first use and then kept until the editor changes or the row goes.
  if (!m_calendarPopup) {
    auto* popup = new CalendarPopup(this);
    auto* box = new QVBoxLayout(popup);
    box->setContentsMargins(12, 12, 12, 12);
    m_calendar = new QCalendarWidget(popup);
    m_calendar->setLocale(QLocale(QLocale::German, QLocale::Germany));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    box->addWidget(m_calendar);
    // A click or Return on a day writes it at once; the pop-up stays open.
    connect(m_calendar, &QCalendarWidget::clicked, this, &PropertyRow::pickDate);
    connect(m_calendar, &QCalendarWidget::activated, this, &PropertyRow::pickDate);
    m_calendarPopup = popup;
  }
  // Arrow keys can move the selection without confirming it, so each opening starts again from the
  // stored day.
  m_calendar->setSelectedDate(*NoteProperties::date(m_entry.value.string()));
  m_calendarPopup->adjustSize();
  // A pop-up is a window of its own and needs global coordinates; its corner goes 4 below the
  // button's lower left, so 22 below the top of a button 18 high.
  m_calendarPopup->move(m_dateButton->mapToGlobal(QPoint(0, m_dateButton->height() + 4)));
  m_calendarPopup->show();
  m_calendar->setFocus();
}

void PropertyRow::pickDate(const QDate& day) {
  if (!day.isValid()) return;
  // Written as text in the form editorFor() recognises as a date, so the row keeps its date editor
  // and the calendar stays open.
  write(Frontmatter::Value::text(NoteProperties::iso(day)));
}

// The caller owns the menu. With a field, the menu comes from that field and parent is not used.
QMenu* PropertyRow::makeContextMenu(QWidget* parent, QLineEdit* field) {
  QMenu* menu = field ? field->createStandardContextMenu() : new QMenu(parent);
  if (field) menu->addSeparator();
  menu->addAction(QStringLiteral("Entfernen"), this, &PropertyRow::removeProperty);
  return menu;
}

void PropertyRow::showContextMenu(const QPoint& globalPos, QLineEdit* field) {
  QMenu* menu = makeContextMenu(this, field);
  // popup() returns at once, so the menu has to delete itself when it closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(globalPos);
}

bool PropertyRow::eventFilter(QObject* watched, QEvent* event) {
  // Watches only the text field. Text left in the add field is not written when the focus goes;
  // that takes Return.
  if (!m_detached && watched == m_textField && event->type() == QEvent::FocusOut) {
    // The pop-up menu of the field itself takes the focus without ending the edit.
    if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) commit();
  }
  // The event is passed on, so the field still does its own focus handling.
  return QWidget::eventFilter(watched, event);
}

void PropertyRow::paintEvent(QPaintEvent*) {
  if (!m_hovering) return;
  QPainter p(this);
  RowLook::paintFill(p, QRectF(rect()), 6, 0.05);
}

void PropertyRow::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  m_hovering = true;
  update();
}

void PropertyRow::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  m_hovering = false;
  update();
}

void PropertyRow::contextMenuEvent(QContextMenuEvent* event) {
  // Reached for clicks outside the fields, which ask for their menus themselves; without a field
  // the menu holds only "Entfernen".
  showContextMenu(event->globalPos(), nullptr);
}
