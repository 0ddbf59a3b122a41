/*
 * Shows one note file as rows that are built anew on each reload(), which alone fills the open and
 * completed lists. Its text comes from an open editor if there is one, otherwise from the file,
 * and is then parsed into entries. tick() and capture() leave the lists alone and write through
 * AppState, whose signals are connected to reload() in the constructor. Without an AppState the
 * widget stays empty and writes nothing.
 */
#include "app/widgets/DailyWidget.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "app/widgets/AddField.h"
#include "app/widgets/DayWatch.h"
#include "app/widgets/DoneDisclosure.h"
#include "app/widgets/TaskRow.h"
#include "app/widgets/WidgetRow.h"
#include "core/notes/DailyNotes.h"
#include "core/notes/MainBoard.h"

DailyWidget::DailyWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent)
    : WidgetView(std::move(env), widget, parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  m_empty = new WidgetEmpty(QString(), this);
  column->addWidget(m_empty);
  m_rows = new QWidget(this);
  m_rowsLayout = new QVBoxLayout(m_rows);
  m_rowsLayout->setContentsMargins(0, 0, 0, 0);
  m_rowsLayout->setSpacing(4);
  column->addWidget(m_rows);
  auto* addHolder = new QVBoxLayout;
  addHolder->setContentsMargins(0, 4, 0, 0);
  m_add = new AddField(
      QStringLiteral("Für heute …"), [this](const QString& t) { return capture(t); }, this);
  // The card takes no dropped tasks, and neither does its field: no drag's data as text.
  m_add->edit()->setAcceptDrops(false);
  addHolder->addWidget(m_add);
  column->addLayout(addHolder);
  m_errorLabel = new QLabel(this);
  m_errorLabel->setTextFormat(Qt::PlainText);
  m_errorLabel->setWordWrap(true);
  m_errorLabel->hide();
  column->addWidget(m_errorLabel);
  m_done = new DoneDisclosure(
      {}, [this](const BoardItem& i) { tick(i); }, this);
  column->addWidget(m_done);

  m_day = new DayWatch(this->env().now, this);
  connect(m_day, &DayWatch::dayChanged, this, &DailyWidget::reload);
  if (AppState* s = this->env().state) {
    // Several signals often come together; one read after them is enough.
    auto queue = [this] {
      if (m_reloadQueued) return;
      m_reloadQueued = true;
      // The widget is the timer's context, so a queued read is dropped if the widget goes first.
      QTimer::singleShot(0, this, [this] {
        // Cleared before the read, so a signal raised during reload() can queue another one.
        m_reloadQueued = false;
        reload();
      });
    };
    connect(s, &AppState::fileVersionChanged, this, &DailyWidget::reload);
    connect(s, &AppState::configChanged, this, queue);
    connect(s, &AppState::editorBuffersChanged, this, queue);
  }
  connect(Theme::changes(), &ThemeChanges::changed, this, &DailyWidget::reload);
  reload();
}

QString DailyWidget::noteURL() const {
  if (!env().state) return {};
  return DailyNoteConfig::load(env().state->config()).url(env().today());
}

// isHidden() reports only an explicit hide, so the text is also right while the card itself is not
// on screen yet.
QString DailyWidget::emptyText() const { return m_empty->isHidden() ? QString() : m_empty->text(); }

void DailyWidget::reload() {
  const QString url = noteURL();
  QString text;
  if (env().state) {
    // An editor's text wins over the file, so changes not saved yet already count here.
    if (const auto live = env().state->liveText(url)) {
      text = *live;
    } else {
      QFile file(url);
      if (file.open(QIODevice::ReadOnly)) {
        // The file is decoded in one go; stateless makes a character cut off at the end an error
        // instead of a rest kept for a next call.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decoder.decode(file.readAll());
        if (decoder.hasError()) text.clear();  // unreadable counts as empty
      }
    }
  }
  const QList<MainBoard::Entry> entries = MainBoard::parse(text).allEntries();
  m_open.clear();
  m_completed.clear();
  // Each item carries the url it was read from, so a tick just after midnight still goes to the
  // note the row came from.
  for (const MainBoard::Entry& e : BoardItem::sortedOpen(entries)) m_open.append({e, url});
  for (const MainBoard::Entry& e : entries)
    if (e.isCompleted()) m_completed.append({e, url});

  // With no open entry and three completed ones this reads "Alles erledigt."; with neither, "Noch
  // nichts für heute."
  m_empty->setText(m_completed.isEmpty() ? QStringLiteral("Noch nichts für heute.")
                                         : QStringLiteral("Alles erledigt."));
  m_empty->setVisible(m_open.isEmpty());
  WidgetRows::clear(m_rowsLayout);
  for (const BoardItem& item : m_open)
    m_rowsLayout->addWidget(new TaskRow(
        item, [this](const BoardItem& i) { tick(i); }, m_rows));
  m_rows->setVisible(!m_open.isEmpty());

  QFont f = Font::adhd(10.5);
  m_errorLabel->setFont(f);
  QPalette pal = m_errorLabel->palette();
  pal.setColor(QPalette::WindowText, Theme::palette().accentNS);
  m_errorLabel->setPalette(pal);
  m_errorLabel->setText(m_error.value_or(QString()));
  m_errorLabel->setVisible(m_error.has_value());

  // The option only hides the list; completedItems() stays filled either way.
  const bool onlyOpen = widget().flag(QStringLiteral("onlyOpen"), false);
  m_done->setItems(m_completed);
  m_done->setVisible(!onlyOpen && !m_completed.isEmpty());
  updateGeometry();
}

void DailyWidget::tick(const BoardItem& item) {
  AppState* s = env().state;
  if (!s) return;
  // Index, line text and marker set are copied, so the change function does not refer to the item
  // or its row.
  const int line = item.entry.lineIndex;
  const QString expecting = item.entry.line;
  const MarkerSet set = Theme::palette().markerSet;
  s->mutateNote(item.url, [line, expecting, set](const QString& current) {
    return MainBoard::toggleDone(current, line, expecting, set);
  });
}

// The result goes back to the AddField: false keeps the typed text there, and the reload() on that
// path brings the message into the label.
bool DailyWidget::capture(const QString& text) {
  AppState* s = env().state;
  if (!s) return false;
  if (!s->captureToToday(text)) {
    m_error =
        s->statusMessage().value_or(QStringLiteral("Der Eintrag konnte nicht gesichert werden."));
    reload();
    return false;
  }
  return true;
}
