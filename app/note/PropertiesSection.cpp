/*
 * Keeps one row per shown property of a note, above a button whose menu adds more. add() makes no
 * row for a new property: it hands it to AppState, and the section shows it once the fresh entries
 * arrive through setEntries(). From there updateRows() matches old rows to new entries by key, and
 * updateAddButton() follows, since the button's look depends on whether there are rows.
 * setFilePath() moves to another note and starts empty, while followFile() keeps the entries under
 * a new path.
 */
#include "app/note/PropertiesSection.h"

#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetricsF>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/note/PropertyRow.h"
#include "app/state/AppState.h"
#include "core/notes/NoteProperties.h"
#include "core/text/Text.h"

namespace {

// "+ Eigenschaft" in ink at 30 %, drawn at the section's opacity; opens the add menu.
class AddPropertyButton : public QAbstractButton {
 public:
  explicit AddPropertyButton(QWidget* parent) : QAbstractButton(parent) {
    setText(QStringLiteral("Eigenschaft"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  void setOpacity(qreal opacity) {
    if (qFuzzyCompare(opacity, m_opacity)) return;
    m_opacity = opacity;
    update();
  }
  qreal opacity() const { return m_opacity; }
  QSize sizeHint() const override {
    const QFontMetricsF fm(Font::adhd(12, QFont::Normal));
    return QSizeF(6 + 10 + 6 + fm.horizontalAdvance(text()) + 6, fm.height() + 8).toSize();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity * (isDown() ? 0.7 : 1.0));
    if (hasFocus()) {
      p.setPen(Qt::NoPen);
      p.setBrush(Theme::ink(0.06));
      p.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    const QColor ink = Theme::ink(0.3);
    const qreal cy = height() / 2.0;
    Icons::paint(p, Icons::glyphRect(QPointF(6 + 5, cy), 10), QStringLiteral("plus"), ink);
    p.setFont(Font::adhd(12, QFont::Normal));
    p.setPen(ink);
    p.drawText(QRectF(6 + 10 + 6, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  qreal m_opacity = 1.0;
};

}  // namespace

PropertiesSection::PropertiesSection(AppState& state, const QString& filePath, QWidget* parent)
    : QWidget(parent), m_state(state), m_filePath(filePath) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(1);
  auto* button = new AddPropertyButton(this);
  m_addButton = button;
  m_menu = new QMenu(this);
  connect(m_menu, &QMenu::aboutToShow, this, &PropertiesSection::rebuildMenu);
  connect(m_addButton, &QAbstractButton::clicked, this,
          [this] { m_menu->popup(m_addButton->mapToGlobal(QPoint(0, m_addButton->height()))); });
  m_column->addWidget(m_addButton, 0, Qt::AlignLeft);
  connect(Theme::changes(), &ThemeChanges::changed, this, [this] {
    m_addButton->updateGeometry();
    m_addButton->update();
  });
  updateAddButton();
}

PropertiesSection::~PropertiesSection() {
  // Rows are child widgets that Qt deletes only after this body has run, so they are detached
  // while the section is still whole.
  for (PropertyRow* row : m_rows) row->detach();
  delete m_dialog;  // owned by the window, which may outlive the section
}

// A row may go while one of its own controls is still handling the click or key that led
// here (a write reaches the page at once and comes back as new entries): it is detached and
// hidden now and deleted once control is back in the event loop.
void PropertiesSection::dropRow(PropertyRow* row) {
  row->detach();
  m_column->removeWidget(row);
  row->hide();
  row->deleteLater();
}

void PropertiesSection::clearRows() {
  for (PropertyRow* row : m_rows) dropRow(row);
  m_rows.clear();
  m_rowKeys.clear();
}

void PropertiesSection::setFilePath(const QString& filePath) {
  if (filePath == m_filePath) return;
  // A draft belongs to the note it was typed in: write it there before the rows go. The
  // entries that the write sends back belong to the old note and are not shown.
  m_switching = true;
  const QList<PropertyRow*> rows = m_rows;
  for (PropertyRow* row : rows)
    if (row->hasPendingDraft()) row->commit();
  m_switching = false;
  clearRows();
  m_filePath = filePath;
  // Without this, a new note with the very same entries would look unchanged to setEntries() and
  // get no rows.
  m_entries.clear();
  updateAddButton();
}

// Keeps the entries, where setFilePath() empties them. The path's key is part of each RowKey, so
// rows carry over only if pathKey() gives the same for both paths; otherwise updateRows() builds
// them anew.
void PropertiesSection::followFile(const QString& filePath) {
  if (filePath == m_filePath) return;
  m_filePath = filePath;
  updateRows();
}

void PropertiesSection::setEntries(const QList<Frontmatter::Entry>& entries) {
  if (m_switching || entries == m_entries) return;
  m_entries = entries;
  updateRows();
  updateAddButton();
}

void PropertiesSection::updateRows() {
  // Occurrences are counted over all entries, so hiding one never shifts another's key.
  const QString file = AppState::pathKey(m_filePath);
  QHash<QString, int> seen;
  QList<std::pair<RowKey, Frontmatter::Entry>> wanted;
  const QList<Frontmatter::Entry> listed = NoteProperties::visible(m_entries, m_revealTags);
  int li = 0;
  for (const Frontmatter::Entry& e : m_entries) {
    const int occurrence = seen[e.key]++;
    // The walk needs listed to be in the order of m_entries, with some left out. For a, b, a with
    // b hidden, the first a takes listed[0], b is passed over, and the last a takes listed[1] with
    // occurrence 1.
    if (li < listed.size() && listed.at(li) == e) {
      wanted.append({RowKey{file, e.key, occurrence}, e});
      ++li;
    }
  }

  QList<PropertyRow*> rows;
  QList<RowKey> keys;
  for (const auto& [key, entry] : wanted) {
    const int at = int(m_rowKeys.indexOf(key));
    PropertyRow* row = nullptr;
    if (at >= 0) {
      row = m_rows.at(at);
      // Emptying the slot marks the row as taken; whatever is still set after the loop belongs to
      // no entry and is dropped.
      m_rows[at] = nullptr;
      row->setEntry(entry);
    } else {
      row = new PropertyRow(m_state, m_filePath, entry, this);
    }
    rows.append(row);
    keys.append(key);
  }
  for (PropertyRow* gone : m_rows)
    if (gone) dropRow(gone);
  // Put the rows in order above the add button; moving a widget keeps its focus.
  for (int i = 0; i < rows.size(); ++i) {
    // The rows fill the column from index 0 and the add button stays behind them. With y, x wanted
    // and x, y in place, y moves to 0, which puts x at 1, and x is left alone.
    if (m_column->indexOf(rows.at(i)) != i) {
      m_column->removeWidget(rows.at(i));
      m_column->insertWidget(i, rows.at(i));
    }
    // A child made after its parent was shown stays hidden until it is shown itself.
    rows.at(i)->show();
  }
  m_rows = rows;
  m_rowKeys = keys;
}

void PropertiesSection::setHeadHover(bool hover) {
  if (hover == m_headHover) return;
  m_headHover = hover;
  updateAddButton();
}

void PropertiesSection::updateAddButton() {
  auto* button = static_cast<AddPropertyButton*>(m_addButton);
  // With rows the menu always shows, fainter while the pointer is away; without rows only
  // while the pointer is over the head, unless the keyboard is on it.
  if (!m_rows.isEmpty()) {
    button->setVisible(true);
    button->setOpacity(m_headHover ? 1.0 : 0.6);
  } else {
    // An open menu keeps its button in place even when the pointer has left the head.
    button->setVisible(m_headHover || button->hasFocus() || m_menu->isVisible());
    button->setOpacity(1.0);
  }
}

// Only the entries' side is lowered here, so the caller has to pass the key already in lower case.
bool PropertiesSection::hasKey(const QString& lowerKey) const {
  for (const Frontmatter::Entry& e : m_entries)
    if (Text::lower(e.key) == lowerKey) return true;
  return false;
}

// A suggestion is offered while the note lacks its key. Tags are offered as well when visible()
// leaves entries out by default, because add() can then reveal the row instead of writing a new
// property. The empty title stands for a separator in rebuildMenu().
QStringList PropertiesSection::menuTitles() const {
  QStringList titles;
  const bool tagsHidden = NoteProperties::visible(m_entries, false).size() != m_entries.size();
  for (const NoteProperties::Suggestion& s : NoteProperties::suggestions()) {
    const QString k = Text::lower(s.key);
    if (!hasKey(k) || (k == QLatin1String("tags") && tagsHidden)) titles << s.label;
  }
  titles << QString() << QStringLiteral("Eigene …");
  return titles;
}

void PropertiesSection::rebuildMenu() {
  m_menu->clear();
  const QStringList titles = menuTitles();
  for (const QString& title : titles) {
    if (title.isEmpty()) {
      m_menu->addSeparator();
      continue;
    }
    if (title == QStringLiteral("Eigene …")) {
      m_menu->addAction(title, this, &PropertiesSection::askCustomKey);
      continue;
    }
    // The action carries its own copy of the key, since it runs after s is gone.
    for (const NoteProperties::Suggestion& s : NoteProperties::suggestions())
      if (s.label == title) m_menu->addAction(title, this, [this, key = s.key] { add(key); });
  }
}

// Ignores a blank name and does not overwrite: a key that differs only in case counts as present.
// For tags, the row is first revealed, and an empty list is written only if the note has none. A
// date key starts at today plus seven days, so on a Monday it gets the next Monday; other keys
// start with an empty text.
void PropertiesSection::add(const QString& typed) {
  const QString k = Text::trimmed(typed);
  if (k.isEmpty()) return;
  const QString lower = Text::lower(k);
  if (lower == QLatin1String("tags")) {
    if (!m_revealTags) {
      m_revealTags = true;
      updateRows();
      updateAddButton();
    }
    if (hasKey(lower)) return;
    m_state.setNoteProperty(QStringLiteral("tags"), Frontmatter::Value::list({}), m_filePath);
    return;
  }
  if (hasKey(lower)) return;
  const QString value = NoteProperties::isDateKey(k)
                            ? NoteProperties::iso(QDate::currentDate().addDays(7))
                            : QString();
  m_state.setNoteProperty(k, Frontmatter::Value::text(value), m_filePath);
}

void PropertiesSection::askCustomKey() {
  // Built on first use and kept for later openings.
  if (!m_dialog) {
    auto* dialog = new QDialog(window());
    dialog->setWindowTitle(QStringLiteral("Eigene Eigenschaft"));
    dialog->setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("Eigene Eigenschaft"), dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* form = new QFormLayout;
    m_dialogField = new QLineEdit(dialog);
    m_dialogField->setAccessibleName(QStringLiteral("Name"));
    form->addRow(QStringLiteral("Name"), m_dialogField);
    column->addLayout(form);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    QPushButton* addButton =
        buttons->addButton(QStringLiteral("Hinzufügen"), QDialogButtonBox::AcceptRole);
    // Without auto-default, this button does not become the default when it gets the focus, so
    // Enter in the field stays with "Hinzufügen".
    cancel->setAutoDefault(false);
    addButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    // The key is read as typed when "Hinzufügen" closes the dialog.
    connect(dialog, &QDialog::accepted, this, [this] {
      if (m_dialogField) add(m_dialogField->text());
    });
    m_dialog = dialog;
  }
  // The dialog is reused, so the name typed last time has to go. open() returns at once; the
  // answer comes later through accepted.
  m_dialogField->clear();
  m_dialog->open();
  m_dialog->raise();
  m_dialog->activateWindow();
  m_dialogField->setFocus();
}
