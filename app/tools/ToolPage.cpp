/*
 * Lays out the page of one tool and keeps it in step with the tool, the look, the builder and the
 * stored engine choice. The constructor builds the widgets once; later changes arrive as signals
 * and end in refreshHeader, refreshSend or restyle, which write the current values into those
 * widgets. A new tool value enters through setTool, which hands it to the web view and an existing
 * popover before the header is redrawn. A prompt goes from the field to the shared builder, whose
 * busy signal then shows or hides the busy row.
 */
#include "app/tools/ToolPage.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/look/ElidingLabel.h"
#include "app/look/HeaderIconButton.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "app/state/TerminalSessions.h"
#include "app/tools/ToolBuilder.h"
#include "app/tools/ToolChrome.h"
#include "app/tools/ToolContextMenu.h"
#include "app/tools/ToolWebView.h"
#include "core/text/Text.h"
#include "platform/UserDefaults.h"

namespace {

// A word-wrapped label asks a box layout for a guessed width and wraps a short text early;
// this one asks for its text on one line and wraps only where the row has less room, to at
// most two lines.
class DescriptionLabel : public WrappedLabel {
 public:
  explicit DescriptionLabel(QWidget* parent) : WrappedLabel(2, parent) {}
  QSize sizeHint() const override {
    const int margins = contentsMargins().left() + contentsMargins().right();
    // The extra pixel keeps rounding in the measured width from pushing a text that just fits onto
    // a second line.
    const int oneLine = fontMetrics().horizontalAdvance(text()) + margins + 1;
    return {oneLine, heightForWidth(oneLine)};
  }
  QSize minimumSizeHint() const override {
    const QSize hint = sizeHint();
    // The floor is about 16 average characters, or the whole text if that is shorter: at 7 pixels
    // a character the row can squeeze a long text to 112 pixels, while a text of 60 pixels keeps
    // its 60.
    const int narrowest = std::min(hint.width(), fontMetrics().averageCharWidth() * 16);
    return {narrowest, heightForWidth(narrowest)};
  }
};

}  // namespace

ToolPage::ToolPage(AppState& state, const Tool& tool, QWidget* parent)
    : QWidget(parent), m_state(state), m_tool(tool) {
  setObjectName(QStringLiteral("toolPage"));
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header
  auto* header = new QVBoxLayout;
  header->setContentsMargins(28, 36, 28, 12);
  header->setSpacing(6);
  auto* row1 = new QHBoxLayout;
  row1->setSpacing(10);
  m_icon = new QLabel(content);
  m_icon->setObjectName(QStringLiteral("toolIcon"));
  m_icon->setFixedWidth(32);
  m_icon->setAlignment(Qt::AlignCenter);
  // Where the row is too narrow the name ends in "…"; its tooltip stays the tool's address.
  m_name = new ElidingLabel(content);
  m_name->setTipWhenCut(false);
  m_name->setObjectName(QStringLiteral("toolName"));
  m_name->setTextFormat(Qt::PlainText);
  m_name->setFont(Font::adhd(28, QFont::Bold));
  // Ignored makes the layout disregard the name's own width, so a long name takes what the row has
  // left and doesn't widen the page.
  m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row1->addWidget(m_icon);
  row1->addWidget(m_name, 1);
  row1->addSpacing(8);
  m_busyRow = new QWidget(content);
  auto* busy = new QHBoxLayout(m_busyRow);
  busy->setContentsMargins(0, 0, 0, 0);
  auto* spinner = new QProgressBar(m_busyRow);
  // An equal minimum and maximum of 0 puts the bar into its endless busy animation, as the
  // builder's progress isn't measured here.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(16, 6);
  m_busy = new QLabel(QStringLiteral("KI baut …"), m_busyRow);
  m_busy->setFont(Font::adhd(12));
  busy->addWidget(spinner);
  busy->addWidget(m_busy);
  row1->addWidget(m_busyRow);
  // The order is fixed: the connections below and togglePermissions pick the buttons by index, 0
  // for reload, 1 for the terminal, 2 for the file manager and 3 for the permissions. A new button
  // belongs at the end, or those indexes must change too.
  const struct {
    const char* symbol;
    const char* help;
  } buttons[] = {{"arrow.clockwise", "Neu laden"},
                 {"terminal", "Terminal im Werkzeug-Ordner (Strg+J)"},
                 {"folder", "Im Dateimanager zeigen"},
                 {"gearshape", "Berechtigungen"}};
  for (const auto& b : buttons) {
    auto* button =
        new HeaderIconButton(QString::fromUtf8(b.symbol), QString::fromUtf8(b.help), content);
    m_buttons.append(button);
    row1->addWidget(button);
  }
  header->addLayout(row1);
  auto* row2 = new QHBoxLayout;
  row2->setSpacing(8);
  m_description = new DescriptionLabel(content);
  m_description->setObjectName(QStringLiteral("description"));
  m_description->setTextFormat(Qt::PlainText);
  m_description->setFont(Font::adhd(13));
  m_chips = new QWidget(content);
  m_chipLayout = new QHBoxLayout(m_chips);
  m_chipLayout->setContentsMargins(0, 0, 0, 0);
  m_chipLayout->setSpacing(8);
  row2->addWidget(m_description, 0);
  row2->addWidget(m_chips, 0, Qt::AlignVCenter);
  row2->addStretch(1);
  header->addLayout(row2);
  column->addLayout(header);

  // Prompt bar
  auto* barHolder = new QHBoxLayout;
  barHolder->setContentsMargins(28, 0, 28, 12);
  m_bar = new InkFill(0.04, 10, content);
  m_bar->setFixedHeight(36);
  auto* bar = new QHBoxLayout(m_bar);
  bar->setContentsMargins(14, 0, 14, 0);
  bar->setSpacing(10);
  m_sparkles = new QLabel(m_bar);
  m_prompt = new QLineEdit(m_bar);
  m_prompt->setObjectName(QStringLiteral("prompt"));
  m_prompt->setFrame(false);
  m_prompt->setPlaceholderText(QStringLiteral("Ändern … was soll das Werkzeug anders machen?"));
  m_prompt->setFont(Font::adhd(13));
  m_prompt->setAttribute(Qt::WA_MacShowFocusRect, false);
  m_engine = new QComboBox(m_bar);
  m_engine->setFixedWidth(140);
  // Each item carries the engine's raw value as data. The choice is stored and found again by that
  // value, so labels and order can change without touching the saved preference.
  for (ToolEngine e : ToolEngines::allCases())
    m_engine->addItem(ToolEngines::label(e), ToolEngines::toRaw(e));
  m_send = new QPushButton(QStringLiteral("Senden"), m_bar);
  m_send->setFlat(true);
  m_send->setFont(Font::adhd(12, QFont::Medium));
  m_send->setCursor(Qt::PointingHandCursor);
  bar->addWidget(m_sparkles);
  bar->addWidget(m_prompt, 1);
  bar->addWidget(m_engine);
  bar->addWidget(m_send);
  barHolder->addWidget(m_bar);
  column->addLayout(barHolder);

  m_rule = new InkFill(0.08, 0, content);
  m_rule->setFixedHeight(1);
  column->addWidget(m_rule);

  m_web = new ToolWebView(state, tool, false, content);
  column->addWidget(m_web, 1);

  // The tool's terminal drawer is the main window's: its page footer shows the drawer of the
  // shown tool ("tool/" + slug) under this page.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  content->setParent(this);
  outer->addWidget(content);

  // Each click passes a number not used before on this page, 1, then 2 and so on, so the web view
  // can tell a new request from the last one.
  connect(m_buttons[0], &QAbstractButton::clicked, this,
          [this] { m_web->setReloadToken(++m_reloadToken); });
  // Without a shared sessions object the wish is written straight to the preference under the same
  // key that the sessions class names.
  connect(m_buttons[1], &QAbstractButton::clicked, this, [] {
    if (TerminalSessions* sessions = TerminalSessions::shared())
      sessions->setDrawerOpen(true);
    else
      ToolChrome::defaults().setValue(TerminalSessions::openKey, true);
  });
  connect(m_buttons[2], &QAbstractButton::clicked, this,
          [this] { showInFileManager(m_tool.entryURL()); });
  connect(m_buttons[3], &QAbstractButton::clicked, this, &ToolPage::togglePermissions);
  connect(m_prompt, &QLineEdit::textChanged, this, &ToolPage::refreshSend);
  connect(m_prompt, &QLineEdit::returnPressed, this, &ToolPage::sendPrompt);
  connect(m_send, &QPushButton::clicked, this, &ToolPage::sendPrompt);
  // The activated signal comes only from a choice by the user. The setCurrentIndex call in
  // refreshHeader doesn't raise it, so following a changed preference never writes the preference
  // back.
  connect(m_engine, &QComboBox::activated, this, [this](int index) {
    ToolEngines::setCurrent(ToolChrome::defaults(),
                            ToolEngines::fromRaw(m_engine->itemData(index).toString()));
  });
  connect(&ToolBuilder::shared(), &ToolBuilder::busyChanged, this, &ToolPage::refreshHeader);
  connect(&ToolChrome::defaults(), &UserDefaults::changed, this, [this](const QString& key) {
    if (key == ToolEngines::defaultsKey) refreshHeader();
  });
  // The tool is looked up again by its slug. If the state no longer has it, the page keeps showing
  // its last copy.
  connect(&state, &AppState::toolsChanged, this, [this] {
    if (auto fresh = m_state.tool(m_tool.slug)) setTool(*fresh);
  });
  connect(Theme::changes(), &ThemeChanges::changed, this, &ToolPage::restyle);
  // Runs last because it reaches into nearly every widget made above; through refreshHeader and
  // refreshSend it also fills in the first texts, chips and button state.
  restyle();
}

ToolPage::~ToolPage() = default;

// An index outside the list gives null, since value() falls back to a default-constructed pointer.
HeaderIconButton* ToolPage::headerButton(int index) const { return m_buttons.value(index); }

void ToolPage::setTool(const Tool& tool) {
  m_tool = tool;
  m_web->setTool(tool);
  if (m_popover) m_popover->setTool(tool);
  refreshHeader();
}

// Icons and style sheets hold fixed colours once they are set, so a change of look has to build
// them anew. The header and the send button follow because their colours come from the look as
// well.
void ToolPage::restyle() {
  m_sparkles->setPixmap(
      Icons::pixmap(QStringLiteral("sparkles"), 14, Theme::inkNS(0.55), devicePixelRatioF()));
  m_name->setStyleSheet(QStringLiteral("color:%1;").arg(ToolChrome::inkCss(0.92)));
  m_description->setStyleSheet(QStringLiteral("color:%1;").arg(ToolChrome::inkCss(0.55)));
  m_busy->setStyleSheet(QStringLiteral("color:%1;").arg(ToolChrome::inkCss(0.55)));
  m_prompt->setStyleSheet(
      QStringLiteral("QLineEdit{background:transparent;color:%1;}").arg(ToolChrome::inkCss(0.92)));
  m_engine->setStyleSheet(
      QStringLiteral(
          "QComboBox{background:transparent;color:%1;border:1px solid %2;border-radius:5px;"
          "padding:1px 8px;}")
          .arg(ToolChrome::inkCss(0.92), ToolChrome::inkCss(0.12)));
  refreshHeader();
  refreshSend();
  update();
}

void ToolPage::refreshHeader() {
  // The symbol follows "tool.json" too: a coding assistant may choose another one.
  m_icon->setPixmap(Icons::pixmap(m_tool.manifest.icon, 24, Theme::accent(), devicePixelRatioF()));
  m_name->setFullText(m_tool.manifest.name);
  m_name->setAccessibleName(m_tool.manifest.name);
  // A tooltip may be read as rich text, so the address is escaped to appear literally even with
  // "<" or "&" in it.
  m_name->setToolTip(m_tool.url.toHtmlEscaped());
  m_description->setText(m_tool.manifest.description);
  m_description->setVisible(!m_tool.manifest.description.isEmpty());
  const QFontMetrics fm(m_description->font());
  // Room for two lines, the label's own limit, plus 2 pixels: a line spacing of 17 gives 36.
  m_description->setMaximumHeight(fm.lineSpacing() * 2 + 2);
  m_description->setMaximumWidth(560);
  // takeAt gives up the layout item but doesn't delete the chip in it, so both are deleted here;
  // otherwise old chips would stay on the row as children of m_chips.
  while (QLayoutItem* item = m_chipLayout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (ToolPermission p : ToolChrome::sortedPermissions(m_tool.manifest))
    m_chipLayout->addWidget(new PermissionChip(p, m_chips));
  m_busyRow->setVisible(ToolBuilder::shared().busy().contains(m_tool.slug));
  // The picker shows the stored engine, not its own last state. A raw value without an item gives
  // index -1, which leaves the picker without a selection.
  const QString raw = ToolEngines::toRaw(ToolEngines::current(ToolChrome::defaults()));
  m_engine->setCurrentIndex(m_engine->findData(raw));
}

void ToolPage::refreshSend() {
  const bool empty = Text::trimmed(m_prompt->text()).isEmpty();
  m_send->setEnabled(!empty);
  m_send->setStyleSheet(QStringLiteral("QPushButton{border:0;background:transparent;color:%1;}")
                            .arg(empty ? ToolChrome::inkCss(0.3) : ToolChrome::accentCss()));
}

// Return reaches this without passing the button's enabled state, so the empty check is needed
// here too. The engine is read from the preferences, where the picker has already stored its
// choice.
void ToolPage::sendPrompt() {
  const QString text = Text::trimmedWithLineBreaks(m_prompt->text());
  if (text.isEmpty()) return;
  ToolBuilder::shared().change(m_tool, text, ToolEngines::current(ToolChrome::defaults()));
  // Clearing the field raises textChanged, and refreshSend then disables the button.
  m_prompt->clear();
}

// The popover is made at the first opening and used again while it exists; the guarded member
// turns null if it is destroyed, and the next click makes a new one.
void ToolPage::togglePermissions() {
  if (m_popover && m_popover->isVisible()) {
    m_popover->close();
    return;
  }
  if (!m_popover) {
    m_popover = new ToolPermissionsPopover(m_state, m_tool, this);
  }
  m_popover->setTool(m_tool);
  // The size must be settled before the move, because the position below is worked out from the
  // popover's width.
  m_popover->adjustSize();
  // Under the gear button, its right edges aligned.
  HeaderIconButton* gear = m_buttons[3];
  // The gear's bottom right corner, 4 pixels lower, in global coordinates. With that corner at x =
  // 900 and a popover 260 wide, its left edge goes to 640 and the right edges meet.
  const QPoint below = gear->mapToGlobal(QPoint(gear->width(), gear->height() + 4));
  m_popover->move(below.x() - m_popover->width(), below.y());
  m_popover->show();
}
