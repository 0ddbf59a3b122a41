#include "app/note/NotePage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/editor/MarkdownEditorView.h"
#include "app/editor/NoteFileEditor.h"
#include "app/look/Cards.h"
#include "app/look/Theme.h"
#include "app/look/Transition.h"
#include "app/note/BacklinksSection.h"
#include "app/note/NotePageLayouts.h"
#include "app/note/NotePageParts.h"
#include "app/note/OutlinePanel.h"
#include "app/note/PropertiesSection.h"
#include "app/settings/AppSettings.h"
#include "app/settings/SettingKeys.h"
#include "app/state/AppState.h"
#include "app/state/RequestHub.h"
#include "platform/UserDefaults.h"

namespace {

constexpr TransitionEffect::Shape panelShape = TransitionEffect::Shape::scaleFromTopRight;

// Holds the editor; in the notebook layout it draws the inset surface behind it. The page
// owns the surface rather than the editor, so a change of layout keeps the editor.
class EditorFrame final : public QWidget {
 public:
  explicit EditorFrame(QWidget* parent) : QWidget(parent) {
    connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  }
  void setSurface(bool surface) {
    if (surface == m_surface) return;
    m_surface = surface;
    update();
  }
  bool surface() const { return m_surface; }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!m_surface) return;
    QPainter p(this);
    Cards::paintInset(p, QRectF(rect()), 14, false);
  }

 private:
  bool m_surface = false;
};

NotePage::LocalGraphCardFactory& graphCardFactory() {
  static NotePage::LocalGraphCardFactory factory;
  return factory;
}

// Removes `w` from `box` or the nested box that holds it (QLayout::removeWidget looks at
// its own items only).
bool takeOut(QLayout* box, QWidget* w) {
  for (int i = 0; i < box->count(); ++i) {
    QLayoutItem* item = box->itemAt(i);
    if (item->widget() == w) {
      delete box->takeAt(i);
      return true;
    }
    if (item->layout() && takeOut(item->layout(), w)) return true;
  }
  return false;
}

NoteMeta::Style metaStyle(NotePageStyle layout) {
  switch (layout) {
    case NotePageStyle::paper:
      return NoteMeta::Style::progress;
    case NotePageStyle::notebook:
      return NoteMeta::Style::saved;
    case NotePageStyle::column:
      break;
  }
  return NoteMeta::Style::sentence;
}

}  // namespace

void NotePage::setLocalGraphCardFactory(LocalGraphCardFactory factory) {
  graphCardFactory() = std::move(factory);
}

NotePage::NotePage(AppState& state, AppSettings& settings, UserDefaults& defaults,
                   PaletteState* palette, Inputs inputs, QWidget* parent)
    : QWidget(parent),
      m_state(state),
      m_settings(settings),
      m_defaults(defaults),
      m_palette(palette),
      m_inputs(std::move(inputs)),
      m_clock(systemClock()),
      m_layoutKind(settings.notePageStyle()) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  buildBlocks();
  applyLayout();

  m_overlay = new QWidget(this);
  m_overlay->setAttribute(Qt::WA_NoSystemBackground);
  m_overlayColumn = new QVBoxLayout(m_overlay);
  m_overlayColumn->setContentsMargins(0, 0, 0, 0);
  m_overlayColumn->setSpacing(12);
  m_overlayColumn->setSizeConstraint(QLayout::SetFixedSize);
  updatePanels();

  m_metaTimer = new QTimer(this);
  m_metaTimer->setInterval(30'000);
  connect(m_metaTimer, &QTimer::timeout, this, &NotePage::updateMeta);

  connect(&m_settings, &AppSettings::changed, this, [this](const QString& property) {
    if (property == SettingKeys::notePageStyle && m_settings.notePageStyle() != m_layoutKind) {
      m_layoutKind = m_settings.notePageStyle();
      applyLayout();
      placeOverlay();
    }
  });
  connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
    if (key == SettingKeys::localGraphOpen || key == SettingKeys::outlineOpen) updatePanels();
  });
  connect(Theme::changes(), &ThemeChanges::changed, this, &NotePage::restyle);
  // The palette's "Eigenschaft hinzufügen …": every properties section on screen asks.
  connect(&RequestHub::instance(), &RequestHub::addPropertyRequested, this, [this] {
    if (isVisible()) m_propertiesSection->askCustomKey();
  });
}

NotePage::~NotePage() {
  // Drafts typed in the properties belong to this note: write them before the page goes.
  if (m_propertiesSection) m_propertiesSection->setFilePath(QString());
}

void NotePage::buildBlocks() {
  m_title = new OneLineLabel(this);
  m_title->setLook(
      [this] { return Font::adhd(m_layoutKind == NotePageStyle::notebook ? 22 : 28, QFont::Bold); },
      0.92);
  updateTitle();

  m_toggles = new QWidget(this);
  auto* toggles = new QHBoxLayout(m_toggles);
  toggles->setContentsMargins(0, 0, 0, 0);
  toggles->setSpacing(0);
  m_outlineToggle = new PageToggleButton(QStringLiteral("list.bullet.indent"),
                                         QStringLiteral("Gliederung"), m_toggles);
  m_graphToggle = new PageToggleButton(QStringLiteral("point.3.connected.trianglepath.dotted"),
                                       QStringLiteral("Lokaler Graph"), m_toggles);
  toggles->addWidget(m_outlineToggle);
  toggles->addWidget(m_graphToggle);
  connect(m_outlineToggle, &QAbstractButton::clicked, this,
          [this] { setOutlineOpen(!outlineOpen()); });
  connect(m_graphToggle, &QAbstractButton::clicked, this,
          [this] { setLocalGraphOpen(!localGraphOpen()); });

  if (m_inputs.accessory) m_inputs.accessory->setParent(this);

  m_meta = new OneLineLabel(this);
  m_meta->setLook([] { return Font::adhd(12, QFont::Normal); }, 0.55);

  m_propertiesSection = new PropertiesSection(m_state, m_inputs.filePath, this);

  m_editorSection = new QWidget(this);
  m_editorColumn = new QVBoxLayout(m_editorSection);
  m_editorColumn->setContentsMargins(0, 0, 0, 0);
  m_editorColumn->setSpacing(10);
  m_editorFrame = new EditorFrame(m_editorSection);
  auto* frame = new QVBoxLayout(m_editorFrame);
  frame->setContentsMargins(0, 0, 0, 0);
  m_editorColumn->addWidget(m_editorFrame, 1);
  makeEditor();
  m_backlinksRow = new QWidget(m_editorSection);
  auto* row = new QHBoxLayout(m_backlinksRow);
  row->setContentsMargins(0, 0, 0, 0);
  m_backlinks = new BacklinksSection(m_state, m_defaults, m_inputs.filePath, m_backlinksRow);
  row->addStretch(0);
  row->addWidget(m_backlinks, 1);
  row->addStretch(0);
  m_editorColumn->addWidget(m_backlinksRow);
}

void NotePage::makeEditor() {
  const EditorLook look = editorLook(m_layoutKind);
  NoteFileEditor::Options options;
  options.fileURL = m_inputs.filePath;
  options.templateText = m_inputs.templateText;
  options.badgesEnabled = true;
  options.surface = false;  // the page's frame draws it, see EditorFrame
  options.maxTextWidth = look.maxWidth;
  options.markerMode = look.markers;
  // Connected before the editor loads, so its first report (the file's text) arrives here.
  m_editor = new NoteFileEditor(m_state, m_palette, options, nullptr);
  m_editorFrame->layout()->addWidget(m_editor);
  // An empty note reports nothing when it opens: no counts and no time until the first edit.
  if (!m_editor->text().isEmpty()) recount(m_editor->text(), m_editor->hasUnsavedChanges());
  connect(m_editor, &NoteFileEditor::textChanged, this, &NotePage::recount);
  // The note was renamed outside and its editor went along: so does everything that names it.
  connect(m_editor, &NoteFileEditor::fileFollowed, this, [this](const QString& path) {
    m_inputs.filePath = path;
    m_propertiesSection->followFile(path);
    m_backlinks->setFilePath(path);
    if (m_outline) m_outline->setFilePath(path);
  });
}

void NotePage::setNote(const QString& filePath, const QString& templateText) {
  if (filePath == m_inputs.filePath && templateText == m_inputs.templateText) return;
  // Pending property drafts go into the note they were typed in, while its editor is open.
  m_propertiesSection->setFilePath(filePath);
  m_inputs.filePath = filePath;
  m_inputs.templateText = templateText;
  delete m_editor;  // saves the old note
  m_editor = nullptr;
  // Nothing of the old note stays on show, even when the new one reports no text.
  m_open = m_done = 0;
  m_lastEdited.reset();
  m_properties.clear();
  m_headings.clear();
  if (m_outline) m_outline->setHeadings({});
  makeEditor();
  m_backlinks->setFilePath(filePath);
  if (m_outline) m_outline->setFilePath(filePath);
  if (m_graphCard) {
    delete m_graphCard;
    updatePanels();
  }
  updateTitle();
  updateMeta();
}

void NotePage::setTitle(const std::optional<QString>& title) {
  m_inputs.title = title;
  updateTitle();
}

void NotePage::setSubtitle(const std::optional<QString>& subtitle) {
  m_inputs.subtitle = subtitle;
  updateMeta();
}

void NotePage::setAccessory(QWidget* accessory) {
  if (accessory == m_inputs.accessory) return;
  delete m_inputs.accessory;
  m_inputs.accessory = accessory;
  if (accessory) accessory->setParent(this);
  // The layout places the accessory when it is made: make the current one again.
  applyLayout();
  placeOverlay();
}

void NotePage::mousePressEvent(QMouseEvent* event) {
  MarkdownTextView* view = m_editor ? m_editor->editor()->textView() : nullptr;
  if (view && event->button() == Qt::LeftButton &&
      view->isBelowText(view->viewport()->mapFrom(this, event->position()))) {
    view->focusAtEnd();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void NotePage::updateTitle() {
  m_title->setText(m_inputs.title.value_or(QString()));
  m_title->setVisible(m_inputs.title.has_value());
  // The file path as a tooltip: escaped, so a path with markup shows as written.
  m_title->setBaseTip(
      QStringLiteral("<p style='white-space:pre'>%1</p>").arg(m_inputs.filePath.toHtmlEscaped()));
}

// ---- Layout --------------------------------------------------------------------------------

NotePage::EditorLook NotePage::editorLook(NotePageStyle layout) {
  switch (layout) {
    case NotePageStyle::paper:
      return {false, std::nullopt, MarkerMode::circles};
    case NotePageStyle::notebook:
      return {true, 700.0, MarkerMode::hoverCircle};
    case NotePageStyle::column:
      break;
  }
  return {false, 680.0, MarkerMode::hoverCircle};
}

QPoint NotePage::overlayOffset(NotePageStyle layout) {
  return layout == NotePageStyle::paper ? QPoint(44, 140) : QPoint(20, 84);
}

void NotePage::applyLayout() {
  NotePageLayout* old = m_body;
  // Take the blocks out of the old layout's boxes before the new one places them.
  for (QWidget* block : {static_cast<QWidget*>(m_title), m_toggles, m_inputs.accessory,
                         static_cast<QWidget*>(m_meta), static_cast<QWidget*>(m_propertiesSection),
                         m_editorSection}) {
    if (!block || !block->parentWidget()) continue;
    if (QLayout* box = block->parentWidget()->layout()) takeOut(box, block);
  }
  m_body = NotePageLayout::make(m_layoutKind, *this, this);
  static_cast<QVBoxLayout*>(layout())->addWidget(m_body, 1);
  delete old;  // its own widgets only: the blocks moved into the new layout
  m_title->restyle();
  applyEditorLook();
  updateMeta();
  m_body->show();
  if (m_overlay) m_overlay->raise();
}

void NotePage::applyEditorLook() {
  const EditorLook look = editorLook(m_layoutKind);
  static_cast<EditorFrame*>(m_editorFrame)->setSurface(look.surface);
  if (m_editor) {
    m_editor->editor()->setMaxTextWidth(look.maxWidth);
    m_editor->editor()->setMarkerMode(look.markers);
  }
  m_backlinks->setMaximumWidth(look.maxWidth ? int(*look.maxWidth) : QWIDGETSIZE_MAX);
  const int pad = look.surface ? 4 : 5;
  m_backlinksRow->layout()->setContentsMargins(pad, 0, pad, 0);
}

void NotePage::restyle() {
  m_title->restyle();
  m_meta->restyle();
  update();
}

// ---- Recount and meta line --------------------------------------------------------------

void NotePage::recount(const QString& text, bool unsaved) {
  NoteMeta::Digest d = NoteMeta::digest(text);
  m_open = d.open;
  m_done = d.done;
  m_lastEdited =
      unsaved ? std::optional<QDateTime>(now()) : NoteMeta::modificationDate(m_inputs.filePath);
  if (d.properties != m_properties) {
    m_properties = std::move(d.properties);
    m_propertiesSection->setEntries(m_properties);
  }
  if (d.headings != m_headings) {
    m_headings = std::move(d.headings);
    if (m_outline) m_outline->setHeadings(m_headings);
  }
  updateMeta();
}

QString NotePage::metaText(NoteMeta::Style style) const {
  return NoteMeta::text(style, m_inputs.subtitle, m_open, m_done, m_lastEdited, now());
}

void NotePage::updateMeta() {
  m_meta->setText(metaText(metaStyle(m_layoutKind)));
  if (m_body) m_body->setCounts(m_open, m_done);
}

void NotePage::setClock(Clock clock) {
  m_clock = std::move(clock);
  updateMeta();
}

QDateTime NotePage::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

void NotePage::setHeadHover(bool hover) {
  if (hover == m_headHover) return;
  m_headHover = hover;
  m_propertiesSection->setHeadHover(hover);
}

// ---- Side panels ----------------------------------------------------------------------------

bool NotePage::localGraphOpen() const {
  return m_defaults.boolValue(SettingKeys::localGraphOpen).value_or(false);
}
void NotePage::setLocalGraphOpen(bool open) { m_defaults.setValue(SettingKeys::localGraphOpen, open); }
bool NotePage::outlineOpen() const { return m_defaults.boolValue(SettingKeys::outlineOpen).value_or(false); }
void NotePage::setOutlineOpen(bool open) { m_defaults.setValue(SettingKeys::outlineOpen, open); }

void NotePage::updatePanels() {
  m_outlineToggle->setChecked(outlineOpen());
  m_graphToggle->setChecked(localGraphOpen());
  // The graph card first, the outline below it.
  if (localGraphOpen() && !m_graphCard && graphCardFactory()) {
    m_graphCard =
        graphCardFactory()(m_state, m_inputs.filePath, [this] { setLocalGraphOpen(false); });
    if (m_graphCard) {
      m_graphCard->setParent(m_overlay);
      m_overlayColumn->insertWidget(0, m_graphCard, 0, Qt::AlignRight);
      m_overlay->show();
      Transition::enter(m_graphCard, panelShape, Transition::sidePanelMs);
    }
  } else if (!localGraphOpen() && m_graphCard) {
    retirePanel(m_graphCard);
    m_graphCard = nullptr;
  }
  if (outlineOpen() && !m_outline) {
    m_outline = new OutlinePanel(
        m_state, m_inputs.filePath, m_headings, [this] { setOutlineOpen(false); }, m_overlay);
    m_overlayColumn->addWidget(m_outline, 0, Qt::AlignRight);
    m_overlay->show();
    Transition::enter(m_outline, panelShape, Transition::sidePanelMs);
  } else if (!outlineOpen() && m_outline) {
    retirePanel(m_outline);
    m_outline = nullptr;
  }
  settlePanels();
}

void NotePage::retirePanel(QWidget* panel) {
  // A closed panel keeps its place while it fades; a panel opened meanwhile is a new one.
  Transition::leave(panel, panelShape, Transition::sidePanelMs,
                    [this, gone = QPointer<QWidget>(panel)] {
                      delete gone.data();
                      settlePanels();
                    });
}

void NotePage::settlePanels() {
  m_overlay->setVisible(m_overlayColumn->count() > 0);
  placeOverlay();
}

void NotePage::placeOverlay() {
  if (!m_overlay) return;
  m_overlay->adjustSize();
  const QPoint offset = overlayOffset(m_layoutKind);
  m_overlay->move(width() - offset.x() - m_overlay->width(), offset.y());
  m_overlay->raise();
  // The panels do not cover the page: while one is open the page keeps clear of its column.
  // Only where the window is too narrow for the page to stay at least as wide as the panel
  // beside it do the panels lie over the page, which then keeps its whole width.
  const int beside = offset.x() + m_overlay->width();
  const bool room = width() - beside >= m_overlay->width();
  const int clear = m_overlay->isVisibleTo(this) && room ? beside : 0;
  if (layout()->contentsMargins().right() != clear) layout()->setContentsMargins(0, 0, clear, 0);
}

void NotePage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlay();
}

void NotePage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  updateMeta();
  m_metaTimer->start();
}

void NotePage::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  m_metaTimer->stop();
}
