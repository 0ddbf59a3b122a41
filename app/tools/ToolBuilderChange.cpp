/*
 * Lets the user type a change request for one tool, pick an engine and send it to the shared
 * ToolBuilder. The widget keeps only the tool's slug; the engine choice lives in the user defaults
 * and the busy state in the builder, and both are read again whenever their owner signals a
 * change. Typing drives two things: the text decides whether the button is enabled, and the
 * document's size sets the field's height. The button and Ctrl+Enter both end in send.
 */
#include "app/tools/ToolBuilderChange.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "app/tools/ToolBuilder.h"
#include "app/tools/ToolChrome.h"
#include "core/text/Text.h"
#include "platform/UserDefaults.h"

namespace {

constexpr int kMinLines = 2;
constexpr int kMaxLines = 4;

}  // namespace

ToolBuilderChange::ToolBuilderChange(AppState& state, UserDefaults& defaults, const QString& slug,
                                     QWidget* parent)
    : QWidget(parent), m_state(state), m_defaults(defaults), m_slug(slug) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);

  m_caption = new QLabel(QStringLiteral("Mit KI ändern"), this);
  m_caption->setFont(Font::adhd(11));
  column->addWidget(m_caption);

  m_prompt = new QPlainTextEdit(this);
  m_prompt->setObjectName(QStringLiteral("aiPrompt"));
  m_prompt->setAccessibleName(QStringLiteral("Mit KI ändern"));
  m_prompt->setPlaceholderText(QStringLiteral("z. B. „Zeig die Wetter-Vorhersage für Berlin“"));
  m_prompt->setTabChangesFocus(true);
  m_prompt->setFont(Font::adhd(12.5));
  m_prompt->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_prompt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The filter sees key presses before the text field does, which lets Ctrl+Enter send.
  m_prompt->installEventFilter(this);
  column->addWidget(m_prompt);

  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  m_engine = new QComboBox(this);
  m_engine->setAccessibleName(QStringLiteral("KI-Engine"));
  m_engine->setFixedWidth(140);
  // Each entry carries the engine's raw value as its data. Saving and selecting go by that value,
  // so neither depends on the label or the position.
  for (ToolEngine e : ToolEngines::allCases())
    m_engine->addItem(ToolEngines::label(e), ToolEngines::toRaw(e));
  m_send = new QPushButton(QStringLiteral("Senden"), this);
  // Inside a dialog a push button would otherwise be triggered by Enter pressed in another field.
  m_send->setAutoDefault(false);
  m_send->setToolTip(QStringLiteral("Senden (Strg+Eingabe)"));
  row->addWidget(m_engine, 0, Qt::AlignVCenter);
  row->addStretch(1);
  row->addWidget(m_send, 0, Qt::AlignVCenter);
  column->addLayout(row);

  m_busyRow = new QWidget(this);
  auto* busy = new QHBoxLayout(m_busyRow);
  busy->setContentsMargins(0, 0, 0, 0);
  busy->setSpacing(6);
  auto* spinner = new QProgressBar(m_busyRow);
  // A range from 0 to 0 makes the bar run without showing progress, as the builder reports only
  // start and end.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(16, 6);
  m_busyText = new QLabel(QStringLiteral("KI baut …"), m_busyRow);
  m_busyText->setFont(Font::adhd(11));
  busy->addWidget(spinner, 0, Qt::AlignVCenter);
  busy->addWidget(m_busyText, 0, Qt::AlignVCenter);
  busy->addStretch(1);
  column->addWidget(m_busyRow);

  connect(m_prompt, &QPlainTextEdit::textChanged, this, &ToolBuilderChange::refreshSend);
  connect(m_prompt->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
          this, &ToolBuilderChange::fitPrompt);
  connect(m_send, &QPushButton::clicked, this, &ToolBuilderChange::send);
  // `activated` comes from the user's choice alone, not from setCurrentIndex, so refreshEngine can
  // select an entry without writing the setting again.
  connect(m_engine, &QComboBox::activated, this, [this](int index) {
    ToolEngines::setCurrent(m_defaults, ToolEngines::fromRaw(m_engine->itemData(index).toString()));
  });
  // Keeps the picker in step when the engine is changed elsewhere, for instance in a second change
  // block.
  connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
    if (key == ToolEngines::defaultsKey) refreshEngine();
  });
  // The signal names no tool and comes for each of them, so refreshBusy looks up its own slug.
  connect(&ToolBuilder::shared(), &ToolBuilder::busyChanged, this, &ToolBuilderChange::refreshBusy);
  connect(Theme::changes(), &ThemeChanges::changed, this, &ToolBuilderChange::restyle);

  // The signals above report later changes only, so the first state is set by hand, once all the
  // child widgets these methods touch exist.
  restyle();
  refreshEngine();
  refreshBusy();
  fitPrompt();
}

void ToolBuilderChange::restyle() {
  // The theme's colours are written into the style sheets as fixed text, so a theme change has to
  // build them anew.
  const QString faint = QStringLiteral("color:%1;").arg(ToolChrome::inkCss(0.55));
  m_caption->setStyleSheet(faint);
  m_busyText->setStyleSheet(faint);
  m_prompt->setStyleSheet(
      QStringLiteral("QPlainTextEdit{color:%1;background:%2;border:1px solid %3;"
                     "border-radius:5px;}"
                     "QPlainTextEdit:focus{border-color:%4;}")
          .arg(ToolChrome::inkCss(0.92), ToolChrome::inkCss(0.03), ToolChrome::inkCss(0.2),
               ToolChrome::accentCss(0.8)));
  refreshSend();
  // A new style sheet may change the field's frame and margins, which are part of the fitted
  // height.
  fitPrompt();
}

void ToolBuilderChange::refreshSend() {
  // Spaces and tabs alone send nothing; a line break is a request of its own.
  m_send->setEnabled(!Text::trimmed(m_prompt->toPlainText()).isEmpty());
}

void ToolBuilderChange::refreshBusy() {
  m_busyRow->setVisible(ToolBuilder::shared().busy().contains(m_slug));
}

void ToolBuilderChange::refreshEngine() {
  // ToolEngines::current yields one of the two listed engines even for an unknown stored value, so
  // findData finds an entry.
  m_engine->setCurrentIndex(
      m_engine->findData(ToolEngines::toRaw(ToolEngines::current(m_defaults))));
}

void ToolBuilderChange::fitPrompt() {
  // The plain-text layout measures its height in lines; the field shows two to four.
  const int lines =
      std::clamp(static_cast<int>(m_prompt->document()->size().height()), kMinLines, kMaxLines);
  const QMargins m = m_prompt->contentsMargins();
  const int height = lines * m_prompt->fontMetrics().lineSpacing() +
                     2 * static_cast<int>(m_prompt->document()->documentMargin()) + m.top() +
                     m.bottom() + 2 * m_prompt->frameWidth();
  // A new height can lay the document out again and lead back here, so an unchanged one is not set
  // twice. The minimum is compared too, because the height may match by chance before it was ever
  // fixed.
  if (m_prompt->height() != height || m_prompt->minimumHeight() != height)
    m_prompt->setFixedHeight(height);
}

bool ToolBuilderChange::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_prompt && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Return and the keypad's Enter both count. Returning true swallows the key, so no line break
    // is added to the text; without Ctrl the key goes on to the field as usual.
    if (enter && key->modifiers().testFlag(Qt::ControlModifier)) {
      send();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ToolBuilderChange::send() {
  // Ctrl+Enter does not pass through the button, so its enabled state, which stands for "not
  // blank", is checked here.
  if (!m_send->isEnabled()) return;
  const QString request = m_prompt->toPlainText();  // as typed, never trimmed
  const std::optional<Tool> tool = m_state.tool(m_slug);
  // Leaves before the field is cleared, so the typed request is kept when the tool is gone.
  if (!tool) {
    m_state.setStatusMessage(QStringLiteral("Das Widget-Werkzeug fehlt."));
    return;
  }
  const ToolEngine engine = ToolEngines::current(m_defaults);
  // Claude Code works in the tool's terminal, which its page shows.
  if (engine == ToolEngine::claudeCode) m_state.setLastSelection(QStringLiteral("t:") + m_slug);
  ToolBuilder::shared().change(*tool, request, engine);
  // Clearing also fires textChanged, which disables the button until something new is typed.
  m_prompt->clear();
}
