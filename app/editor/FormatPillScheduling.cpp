// When the format pill shows over a selection, where it sits, what hides it, and the
// commands of its buttons.

#include <QGuiApplication>
#include <QScrollBar>
#include <QTimer>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/EditorLines.h"
#include "app/editor/SuggestionList.h"
#include "app/look/Theme.h"
#include "app/settings/AppSettings.h"
#include "core/notes/InlineStyle.h"

namespace {

// Each call of updateFormatPill starts this wait afresh, so a selection that keeps changing faster
// shows no pill until it rests.
constexpr int kPillDelayMs = 160;

// Hides the pill when its window is resized or deactivated.
class PillWindowWatch : public QObject {
 public:
  PillWindowWatch(QObject* parent, std::function<void()> hide)
      : QObject(parent), m_hide(std::move(hide)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only listens: the base class returns false, so the window still gets the event.
    if (event->type() == QEvent::Resize || event->type() == QEvent::WindowDeactivate) m_hide();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> m_hide;
};

}  // namespace

bool MarkdownTextView::formatPillVisible() const { return formatPanel && formatPanel->isVisible(); }

void MarkdownTextView::updateFormatPill() {
  if (formatPillTask) formatPillTask->stop();
  const AppSettings* settings = commandSettings();
  const bool enabled = settings ? settings->showFormatBar() : true;
  // Each condition is checked again on every call, so losing the focus or the selection, or a set
  // aiTask, hides a pill that is already showing. Without settings the pill counts as enabled.
  const bool wanted = enabled && !selectedRange().isEmpty() && isVisible() && hasFocus() && !aiTask;
  if (!wanted) {
    hideFormatPill();
    return;
  }
  if (!formatPillTask) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(kPillDelayMs);
    connect(timer, &QTimer::timeout, this, [this] {
      // A drag still in progress shows nothing; its release asks again.
      if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
      // Reads the selection afresh, as it may have changed since the timer started.
      showFormatPill();
    });
    formatPillTask = timer;
  }
  formatPillTask->start();
}

void MarkdownTextView::hideFormatPill() {
  // The timer stops even when no pill is visible; otherwise a pending one would bring the pill up
  // just after it was hidden.
  if (formatPillTask) formatPillTask->stop();
  if (formatPillVisible()) formatPanel->hide();
}

void MarkdownTextView::showFormatPill() {
  const TextRange sel = selectedRange();
  if (!isVisible() || sel.isEmpty()) return;
  QWidget* host = window();
  auto* pill = dynamic_cast<FormatPill*>(formatPanel.data());
  // The pill is a child of the top-level window, so a view that has moved to another window needs
  // a new one there.
  if (!pill || pill->parentWidget() != host) {
    delete formatPanel.data();
    pill = new FormatPill(host);
    pill->setObjectName(QStringLiteral("editorFormatPill"));
    // The window owns the pill, which can therefore outlive this view; the guarded pointer turns a
    // late click into nothing.
    QPointer<MarkdownTextView> self(this);
    pill->onCommand = [self](FormatPill::Command command) {
      if (self) self->performPill(command);
    };
    formatPanel = pill;
    m_panelsWindow = host;
    observeForPill();
  }
  const QSize size = pill->sizeHint();
  pill->resize(size);
  const QRect visible(viewport()->mapTo(host, QPoint(0, 0)), viewport()->size());
  const QPoint first = windowPoint(static_cast<int>(sel.location), false);
  int x = first.x() - 8;
  // With the selection's start at y = 100 and a pill 38 high, the top comes to 54; if the viewport
  // begins at 60, the pill goes below instead.
  int y = first.y() - 8 - size.height();
  if (y < visible.top()) {
    // No room above: 8 points below the line where the selection ends.
    y = windowPoint(static_cast<int>(sel.end()), true).y() + 8;
  }
  x = std::max(x, visible.left() + 4);
  // QRect::right() is left + width - 1, hence the + 1: a viewport from 0 to 600 allows x up to
  // 385. This limit comes last, so in a viewport too narrow for both margins the right one wins.
  x = std::min(x, visible.right() + 1 - size.width() - 4);
  showFloating(pill, QPoint(x, y));
}

void MarkdownTextView::observeForPill() {
  const auto hide = [this] { hideFormatPill(); };
  // An unset m_pillWindow marks the first call. The scroll bars belong to the view and stay with
  // it when its window changes, so they are connected here just once, while the filter below
  // follows the window.
  if (!m_pillWindow) {
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, hide);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, hide);
  }
  if (m_pillWindow != window()) {
    m_pillWindow = window();
    m_pillWindow->installEventFilter(new PillWindowWatch(this, hide));
  }
}

void MarkdownTextView::performPill(FormatPill::Command command) {
  if (isVisible()) setFocus(Qt::OtherFocusReason);
  SelectionBatch batch(this);
  const auto styled = [this](InlineStyle style) {
    // toggle may return no edit, and then text and selection stay as they are.
    if (const auto edit =
            InlineStyle::toggle(style, text(), selectedRange(), Theme::palette().keyboard.wrapWord))
      apply(*edit);
  };
  switch (command) {
    case FormatPill::Command::bold:
      styled(InlineStyle::bold);
      break;
    case FormatPill::Command::italic:
      styled(InlineStyle::italic);
      break;
    case FormatPill::Command::highlight:
      styled(InlineStyle::highlight);
      break;
    case FormatPill::Command::heading: {
      const QString s = text();
      // The first selected line alone decides the level: after its tabs, "##" counts 2 and asks
      // for 3, no hash asks for 1, and three or more ask for 3 again.
      const TextRange lines = EditorLines::linesOf(s, selectedRange());
      qsizetype i = lines.location;
      while (i < lines.end() && s.at(i) == u'\t') ++i;
      int hashes = 0;
      while (i < lines.end() && s.at(i) == u'#') {
        ++hashes;
        ++i;
      }
      toggleHeading(hashes < 3 ? hashes + 1 : 3);
      break;
    }
    case FormatPill::Command::done:
    case FormatPill::Command::important:
      // Works on the whole lines the selection touches. After an edit to one line only a caret is
      // left, so the update below hides the pill; two or more lines stay selected and keep it.
      applyStatus(command == FormatPill::Command::done ? MarkerRole::done : MarkerRole::important,
                  EditorLines::linesOf(text(), selectedRange()), StatusCaret::keepInLine);
      updateFormatPill();
      return;
  }
  // Must come before the update, which hides the pill if the view lacks focus.
  if (isVisible()) setFocus(Qt::OtherFocusReason);
  updateFormatPill();
}

void MarkdownTextView::mouseReleaseEvent(QMouseEvent* event) {
  // The base class goes first so that the selection is final when the update reads it. A timer
  // that ran out during the drag showed nothing, so this call is what starts it again.
  QTextEdit::mouseReleaseEvent(event);
  // A click or drag has ended: the pill may show now.
  updateFormatPill();
}
