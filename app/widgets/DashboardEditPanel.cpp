/*
 * Edits the dashboard held by the DashboardStore and keeps no copy of its own. Clicks and page
 * controls send changes to the store; its dashboardChanged signal then rebuilds the gallery and
 * the hidden list and sets the page controls to the stored values. Page controls and presets are
 * built once, while the gallery and hidden rows are replaced on each change, so those two builders
 * must carry the keyboard focus over. Without a store an empty dashboard is shown and changes are
 * dropped.
 */
#include "app/widgets/DashboardEditPanel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include "app/look/Controls.h"
#include "app/look/ElidingLabel.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "app/state/DashboardStore.h"
#include "app/widgets/SegmentedPicker.h"
#include "app/widgets/WidgetGallery.h"
#include "app/widgets/WidgetLook.h"
#include "app/widgets/WidgetRow.h"

namespace {

// A name as a menu entry: "&" would otherwise mark a shortcut letter and vanish.
QString menuText(QString name) { return name.replace(QLatin1Char('&'), QStringLiteral("&&")); }

// The range is a whole number of steps, 220 + 8 * 20 = 380, so both ends are values that snapping
// can produce.
constexpr int sliderMin = 220;
constexpr int sliderMax = 380;
constexpr int sliderStep = 20;

// The format is set to plain before the text, so that a title containing markup characters is
// shown literally.
QLabel* textLabel(const QString& text, QWidget* parent, qreal size, int weight, double ink,
                  bool wrap = false) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setFont(Font::adhd(size, weight));
  l->setWordWrap(wrap);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, Theme::inkNS(ink));
  l->setPalette(pal);
  return l;
}

void accentText(QPushButton* b, qreal size) {
  b->setFlat(true);
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoDefault(false);
  b->setFont(Font::adhd(size, QFont::Medium));
  b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 0; "
                                  "background: transparent; text-align: left; }")
                       .arg(Theme::palette().accentNS.name()));
}

// A button whose text is cut short with "…" where the panel is too narrow for it, rather
// than widening the panel past its edge and cutting every other row there.
class FittingButton : public QPushButton {
 public:
  FittingButton(const QString& text, QWidget* parent) : QPushButton(text, parent), m_full(text) {
    setToolTip(text.toHtmlEscaped());
    // The accessible name keeps the full text, whatever shortened form resizeEvent() puts on the
    // button.
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  // The base hint measures the text shown now, so its width is exchanged for that of the full
  // text: a hint of 150 with 120 shown and 200 in full gives 150 + 200 - 120 = 230. Without this a
  // shortened button would never ask for its full width again.
  QSize sizeHint() const override {
    QSize s = QPushButton::sizeHint();
    s.rwidth() += textWidth(m_full) - textWidth(text());
    return s;
  }
  // The small minimum lets a layout squeeze the button below its text width, which is what makes
  // resizeEvent() shorten it.
  QSize minimumSizeHint() const override { return {40, QPushButton::minimumSizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPushButton::resizeEvent(event);
    // What the hint holds beyond the text is padding and decoration: a hint of 150 with 120 of
    // text leaves 30, so a button 110 wide has 80 for its text.
    const int chrome = QPushButton::sizeHint().width() - textWidth(text());
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width() - chrome);
    // Setting the text asks for a new layout, so it is set only when it really differs.
    if (shown != text()) setText(shown);
  }

 private:
  int textWidth(const QString& t) const { return fontMetrics().horizontalAdvance(t); }
  QString m_full;
};

// A preset: its title over its summary on a faint rounded fill.
class PresetButton : public QPushButton {
 public:
  PresetButton(Dashboard::Preset preset, QWidget* parent)
      : QPushButton(DashboardPresets::title(preset), parent), m_preset(preset) {
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  bool hasHeightForWidth() const override { return true; }
  // The sum must match paintEvent(): 10 above, the title, 2 between, the wrapped summary, 10
  // below. A title of 16 and a summary of 28 give 66, from which paintEvent() gets 66 - 16 - 22 =
  // 28 back for the summary. Fonts and margins have to be changed in both places. The lower bound
  // of 20 keeps the wrapping width positive on a very narrow button, and rounding up avoids
  // cutting the last line.
  int heightForWidth(int w) const override {
    const QFontMetricsF title(Font::adhd(12.5, QFont::DemiBold));
    const QFontMetricsF summary(Font::adhd(11));
    const QRectF s = summary.boundingRect(QRectF(0, 0, std::max(20, w - 20), 10000),
                                          Qt::TextWordWrap, DashboardPresets::summary(m_preset));
    return int(std::ceil(10 + title.height() + 2 + s.height() + 10));
  }
  QSize sizeHint() const override { return {268, heightForWidth(268)}; }
  QSize minimumSizeHint() const override { return {100, heightForWidth(268)}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    // The style draws nothing here, so the darker fill is the only sign of keyboard focus as well
    // as of a press.
    p.fillPath(path, Theme::inkNS(isDown() || hasFocus() ? 0.08 : 0.04));
    const QFont titleFont = Font::adhd(12.5, QFont::DemiBold);
    const qreal th = QFontMetricsF(titleFont).height();
    p.setFont(titleFont);
    p.setPen(Theme::inkNS(0.92));
    p.drawText(QRectF(10, 10, width() - 20, th), Qt::AlignLeft | Qt::AlignVCenter, text());
    p.setFont(Font::adhd(11));
    p.setPen(Theme::inkNS(0.55));
    p.drawText(QRectF(10, 10 + th + 2, width() - 20, height() - th - 22),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
               DashboardPresets::summary(m_preset));
  }

 private:
  Dashboard::Preset m_preset;
};

// A toggle's label beside its box, wrapping inside the panel's width instead of widening the
// panel past its trailing margin; a click on it toggles the box.
class ToggleLabel : public QLabel {
 public:
  ToggleLabel(QCheckBox* box, const QString& text) : QLabel(text), m_box(box) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setToolTip(box->toolTip());
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    // A press that is released outside the label does nothing. click() acts like a click on the
    // box itself, so the toggled signal follows and a disabled box stays as it is.
    if (rect().contains(event->position().toPoint())) m_box->click();
  }

 private:
  QCheckBox* m_box;
};

// The box carries no text of its own, hence the accessible name. Top alignment keeps it beside the
// first line when the label wraps.
QLayout* toggleRow(QCheckBox* box, const QString& text) {
  box->setAccessibleName(text);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  row->addWidget(box, 0, Qt::AlignTop);
  row->addWidget(new ToggleLabel(box, text), 1);
  return row;
}

// A hidden card: its kind's symbol, its title and "Einblenden".
class SymbolLabel : public QWidget {
 public:
  SymbolLabel(const QString& symbol, QWidget* parent) : QWidget(parent), m_symbol(symbol) {
    setFixedSize(18, 18);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, Icons::glyphRect(QRectF(rect()).center(), 11), m_symbol, Theme::inkNS(0.55));
  }

 private:
  QString m_symbol;
};

}  // namespace

// A column count below 1 is raised to 1, so the value later passed to adding() is always positive.
DashboardEditPanel::DashboardEditPanel(WidgetEnv env, qint64 columns, PileTitles pileTitles,
                                       QWidget* parent)
    : QWidget(parent),
      m_env(std::move(env)),
      m_columns(std::max<qint64>(1, columns)),
      m_pileTitles(std::move(pileTitles)) {
  setFixedWidth(panelWidth);
  WidgetLook::followLook(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With both bars off the content can still be scrolled with the wheel, and no bar takes width
  // from the fixed panel.
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  m_scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(m_scroll);

  auto* content = new QWidget;
  content->setAutoFillBackground(false);
  content->setFont(Font::adhd(12.5));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(20);

  auto* head = new QHBoxLayout;
  head->addWidget(textLabel(QStringLiteral("Anpassen"), content, 17, QFont::Bold, 0.92));
  head->addStretch(1);
  m_done = new QPushButton(QStringLiteral("Fertig"), content);
  m_done->setAutoDefault(false);
  m_done->setCursor(Qt::PointingHandCursor);
  m_done->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                                       "border-radius: 6px; padding: 3px 10px; }")
                            .arg(Theme::palette().accentNS.name()));
  // The button does not close the panel itself; it only ends edit mode in the store.
  connect(m_done, &QPushButton::clicked, this, [this] {
    if (m_env.store) m_env.store->setEditing(false);
  });
  head->addWidget(m_done);
  column->addLayout(head);
  column->addWidget(textLabel(QStringLiteral("Kacheln ziehen und an der Ecke größer ziehen. "
                                             "Pinsel = gestalten, Auge = ausblenden."),
                              content, 11.5, QFont::Normal, 0.55, true));

  m_gallery = new QWidget(content);
  m_galleryLayout = new QVBoxLayout(m_gallery);
  m_galleryLayout->setContentsMargins(0, 0, 0, 0);
  m_galleryLayout->setSpacing(6);
  column->addWidget(m_gallery);
  m_hidden = new QWidget(content);
  m_hiddenLayout = new QVBoxLayout(m_hidden);
  m_hiddenLayout->setContentsMargins(0, 0, 0, 0);
  m_hiddenLayout->setSpacing(4);
  column->addWidget(m_hidden);
  auto* page = new QVBoxLayout;
  page->setSpacing(10);
  // The box belongs to no widget yet, so buildPage() makes its controls without a parent. They get
  // one when addLayout() ties the box to the content; the presets below work the same way.
  buildPage(page);
  column->addLayout(page);
  auto* presets = new QVBoxLayout;
  presets->setSpacing(6);
  buildPresets(presets);
  column->addLayout(presets);
  column->addStretch(1);
  m_scroll->setWidget(content);
  content->setAutoFillBackground(false);  // setWidget turns it on

  // These four calls need the holders, the page controls and the undo button, so they come after
  // all sections are built.
  buildGallery();
  buildHidden();
  syncPage();
  syncPresets();
  if (m_env.store) {
    // The panel's own changes come back this way too, so a click handler only has to write to the
    // store and need not refresh anything.
    connect(m_env.store, &DashboardStore::dashboardChanged, this, [this] {
      buildGallery();
      buildHidden();
      syncPage();
    });
    connect(m_env.store, &DashboardStore::beforePresetChanged, this,
            &DashboardEditPanel::syncPresets);
  }
  if (m_env.state)
    connect(m_env.state, &AppState::toolsChanged, this, &DashboardEditPanel::buildGallery);
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

// The static empty dashboard stands in when there is no store, so callers get a valid reference
// and need no null check.
const Dashboard& DashboardEditPanel::dashboard() const {
  static const Dashboard none;
  return m_env.store ? m_env.store->dashboard() : none;
}

// Pile titles appear both in the gallery's menu and among the hidden cards, so both are rebuilt.
// Equal titles return early, which spares the rows and the focus a needless rebuild.
void DashboardEditPanel::setPileTitles(const PileTitles& titles) {
  if (titles == m_pileTitles) return;
  m_pileTitles = titles;
  buildGallery();
  buildHidden();
}

QLabel* DashboardEditPanel::sectionTitle(const QString& text) {
  // The caption of a section: upper case, tracked, ink at 55 %.
  auto* l = new QLabel;
  l->setTextFormat(Qt::PlainText);
  QFont f = Font::adhd(10, QFont::DemiBold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  l->setFont(f);
  l->setText(text.toUpper());
  l->setContentsMargins(0, 0, 0, 2);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, Theme::inkNS(0.55));
  l->setPalette(pal);
  return l;
}

// Kinds that a single click adds without a source, in the order the gallery lists them. The
// welcome card is not among them because it is offered only under a condition.
const QList<WidgetKind>& DashboardEditPanel::simpleKinds() {
  static const QList<WidgetKind> kinds = {WidgetKind::daily,     WidgetKind::due,
                                          WidgetKind::pinned,    WidgetKind::recent,
                                          WidgetKind::terminals, WidgetKind::graph};
  return kinds;
}

// A pile counts as missing when no card has its source or when the first such card is hidden. With
// A shown, B hidden and C without a card, the result is B and C, in the order of m_pileTitles.
DashboardEditPanel::PileTitles DashboardEditPanel::missingPiles() const {
  PileTitles out;
  const Dashboard& d = dashboard();
  for (const auto& entry : m_pileTitles) {
    const WidgetInstance* found = nullptr;
    for (const WidgetInstance& w : d.widgets)
      if (w.kind == WidgetKind::pile && w.source == entry.first) {
        found = &w;
        break;
      }
    if (!found || found->hidden) out.append(entry);
  }
  return out;
}

void DashboardEditPanel::add(WidgetKind kind, const std::optional<QString>& source) {
  if (!m_env.store) return;
  // Copied to a local so that the change function holds plain values and no pointer to the panel.
  const qint64 columns = m_columns;
  m_env.store->update([=](Dashboard& d) { d = d.adding(kind, source, columns); }, true);
}

// The first name found wins: the title set in the card's style, then the tool's name, then the
// pile's title. A tool that can't be found falls back to the title of its kind, and a pile without
// a known title to "Haufen".
QString DashboardEditPanel::title(const WidgetInstance& widget) const {
  if (widget.style.title) return *widget.style.title;
  if ((widget.kind == WidgetKind::tool || widget.kind == WidgetKind::custom) && widget.source &&
      m_env.state) {
    if (const auto tool = m_env.state->tool(*widget.source)) return tool->name();
  }
  if (widget.kind == WidgetKind::pile) {
    if (widget.source)
      for (const auto& entry : m_pileTitles)
        if (entry.first == *widget.source) return entry.second;
    return QStringLiteral("Haufen");
  }
  return WidgetKinds::title(widget.kind);
}

void DashboardEditPanel::createCustomWidget() {
  if (!m_env.state || !m_env.store) return;
  QString name;
  // Takes the lowest free number: with "Widget 1" and "Widget 3" present the new one becomes
  // "Widget 2". The loop ends because the list of tools is finite.
  for (int n = 1;; ++n) {
    name = QStringLiteral("Widget ") + QString::number(n);
    bool taken = false;
    for (const Tool& t : m_env.state->tools())
      if (t.name() == name) {
        taken = true;
        break;
      }
    if (!taken) break;
  }
  const auto tool = m_env.state->createTool(
      name, QStringLiteral("Eigene Kachel auf der Startseite"), {}, true, false);
  // The tool is created before the card, so a failure here leaves the dashboard unchanged.
  if (!tool) return;
  const qint64 columns = m_columns;
  const QString slug = tool->slug;
  m_env.store->update([=](Dashboard& d) { d = d.adding(WidgetKind::custom, slug, columns); }, true);
  const QList<WidgetInstance>& widgets = m_env.store->dashboard().widgets;
  if (widgets.isEmpty()) return;
  // The new card is taken to be the last in the list, so this relies on adding() appending it. If
  // the order ever changes, the popover would open for another card.
  const QString id = widgets.last().id;
  QPointer<DashboardStore> store(m_env.store);
  // Not tied to the panel: the popover opens even when edit mode ended meanwhile.
  QTimer::singleShot(300, store, [store, id] {
    if (store) store->setStyling(id);
  });
}

// Rows marked by buildGallery() are passed over, as a row of the previous build can still be a
// child of m_gallery and would otherwise be found in place of its successor.
QWidget* DashboardEditPanel::galleryRow(WidgetKind kind) const {
  for (auto* row : m_gallery->findChildren<GalleryLabel*>())
    if (row->kind() == kind && !row->property("deleting").toBool()) return row;
  return nullptr;
}

void DashboardEditPanel::buildGallery() {
  // The row that holds the keyboard focus takes it back once rebuilt; otherwise the focus
  // would pass on to the page controls, and the next Space would change the page instead.
  std::optional<WidgetKind> focusedKind;
  bool focusedExisting = false;
  if (QWidget* f = window()->focusWidget(); f && m_gallery->isAncestorOf(f)) {
    if (auto* row = qobject_cast<GalleryLabel*>(f))
      focusedKind = row->kind();
    else
      focusedExisting = f == m_existingCustom;
  }
  // Marked before clearing, and before any new row exists, so that the mark tells old rows from
  // new ones.
  for (QWidget* w : m_gallery->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    w->setProperty("deleting", true);
  WidgetRows::clear(m_galleryLayout);
  m_galleryLayout->addWidget(sectionTitle(QStringLiteral("Hinzufügen")));
  const Dashboard& d = dashboard();
  // Looked up by its fixed id rather than by kind; the row is left out while the dashboard has a
  // card with that id.
  if (!d.widget(QStringLiteral("welcome")))
    m_galleryLayout->addWidget(new GalleryRow(
        WidgetKind::welcome, [this] { add(WidgetKind::welcome); }, m_gallery));
  for (WidgetKind kind : simpleKinds())
    m_galleryLayout->addWidget(new GalleryRow(
        kind, [this, kind] { add(kind); }, m_gallery));

  m_pileRow = new GalleryMenuRow(
      WidgetKind::pile, QStringLiteral("Alle Haufen sind schon da"),
      [this](QMenu& menu) {
        for (const auto& [source, title] : missingPiles()) {
          // The action runs after the loop and its temporary list are gone, so it needs its own
          // copy of the source.
          const QString s = source;
          menu.addAction(menuText(title), this, [this, s] { add(WidgetKind::pile, s); });
        }
      },
      [this] { return !missingPiles().isEmpty(); }, m_gallery);
  m_galleryLayout->addWidget(m_pileRow);

  // Tools are split by their manifest: those that are widgets go to the button for existing ones
  // below, the others to the tool row's menu.
  QList<Tool> plain;
  QList<Tool> custom;
  if (m_env.state)
    for (const Tool& t : m_env.state->tools()) (t.manifest.isWidget() ? custom : plain).append(t);
  // The callbacks hold a copy of the list as it is now; a change of the tools runs buildGallery()
  // again and replaces both row and copy.
  m_toolRow = new GalleryMenuRow(
      WidgetKind::tool, QStringLiteral("Noch keine Werkzeuge — Werkstatt"),
      [this, plain](QMenu& menu) {
        for (const Tool& t : plain) {
          const QString slug = t.slug;
          menu.addAction(menuText(t.name()), this, [this, slug] { add(WidgetKind::tool, slug); });
        }
      },
      [plain] { return !plain.isEmpty(); }, m_gallery);
  m_galleryLayout->addWidget(m_toolRow);
  m_galleryLayout->addWidget(new GalleryRow(
      WidgetKind::custom, [this] { createCustomWidget(); }, m_gallery));

  // The old button went with the cleared rows. The pointer stays null when no widget tools exist,
  // so nothing can refer to the former button.
  m_existingCustom = nullptr;
  if (!custom.isEmpty()) {
    m_existingCustom = new FittingButton(QStringLiteral("Vorhandenes eigenes Widget …"), m_gallery);
    m_existingCustom->setFont(Font::adhd(12));
    m_existingCustom->setAutoDefault(false);
    auto* menu = new QMenu(m_existingCustom);
    for (const Tool& t : custom) {
      const QString slug = t.slug;
      menu->addAction(menuText(t.name()), this, [this, slug] { add(WidgetKind::custom, slug); });
    }
    m_existingCustom->setMenu(menu);
    auto* holder = new QHBoxLayout;
    holder->setContentsMargins(34, 0, 0, 0);
    holder->addWidget(m_existingCustom);
    holder->addStretch(1);
    m_galleryLayout->addLayout(holder);
  }
  // Shown at once (the layout would only show them on the next turn), so they take focus.
  QWidget* refocus = focusedKind       ? galleryRow(*focusedKind)
                     : focusedExisting ? m_existingCustom
                                       : nullptr;
  // Null when nothing in the gallery had the focus, or when the focused row was not built again,
  // such as the welcome row after its card was added.
  if (refocus) {
    refocus->show();
    refocus->setFocus(Qt::OtherFocusReason);
  }
}

QStringList DashboardEditPanel::hiddenListed() const { return m_hiddenIds; }

// Null for an id that is not in the hidden list.
QPushButton* DashboardEditPanel::showButton(const QString& id) const {
  return m_showButtons.value(id);
}

void DashboardEditPanel::buildHidden() {
  // "Einblenden" pressed from the keyboard hands the focus to the row that takes its place.
  qsizetype focusedRow = -1;
  // The position has to be found before the ids and buttons are cleared below.
  if (QWidget* f = window()->focusWidget(); f && m_hidden->isAncestorOf(f))
    for (auto it = m_showButtons.cbegin(); it != m_showButtons.cend(); ++it)
      if (it.value() == f) focusedRow = m_hiddenIds.indexOf(it.key());
  WidgetRows::clear(m_hiddenLayout);
  m_showButtons.clear();
  m_hiddenIds.clear();
  const QList<WidgetInstance> hidden = dashboard().hiddenWidgets();
  // Once the last hidden card is shown again the whole section disappears, and there is no row
  // left to take the focus.
  m_hidden->setVisible(!hidden.isEmpty());
  if (hidden.isEmpty()) return;
  m_hiddenLayout->addWidget(sectionTitle(QStringLiteral("Ausgeblendet")));
  for (const WidgetInstance& w : hidden) {
    auto* row = new QWidget(m_hidden);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 3, 0, 3);
    h->setSpacing(8);
    h->addWidget(new SymbolLabel(WidgetKinds::symbol(w.kind), row));
    // A long title ends in "…", the whole title then in its tooltip.
    auto* name = new ElidingLabel(row);
    // The ignored width lets a long title give way to the button instead of widening the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->setFullText(title(w));
    name->setFont(Font::adhd(12.5));
    QPalette ink = name->palette();
    ink.setColor(QPalette::WindowText, Theme::inkNS(0.92));
    name->setPalette(ink);
    h->addWidget(name, 1);
    auto* show = new QPushButton(QStringLiteral("Einblenden"), row);
    accentText(show, 11.5);
    h->addWidget(show);
    const QString id = w.id;
    // The handler keeps the id and not the card, because the list it comes from is local to this
    // method.
    connect(show, &QPushButton::clicked, this, [this, id] {
      if (m_env.store) m_env.store->update([id](Dashboard& d) { d = d.toggledHidden(id); }, true);
    });
    m_showButtons.insert(id, show);
    m_hiddenIds.append(id);
    m_hiddenLayout->addWidget(row);
  }
  if (focusedRow >= 0) {
    // The index now belongs to the following row, or to the last one if the list got shorter. From
    // A, B, C, showing B (index 1) leaves A, C and focuses C; showing C (index 2) leaves A, B and
    // min(2, 1) focuses B.
    QPushButton* next =
        m_showButtons.value(m_hiddenIds.at(std::min(focusedRow, m_hiddenIds.size() - 1)));
    // The row is shown first for the same reason as in buildGallery(): a row not visible yet would
    // not take the focus at once.
    next->parentWidget()->show();
    next->setFocus(Qt::OtherFocusReason);
  }
}

void DashboardEditPanel::buildPage(QVBoxLayout* box) {
  box->addWidget(sectionTitle(QStringLiteral("Seite")));
  // Each handler below keeps a copy of this helper, since the local is gone by the time a control
  // is used.
  auto update = [this](std::function<void(DashboardPageStyle&)> change) {
    if (m_env.store) m_env.store->updatePage(change);
  };

  // The keys are the stored numbers written as text: picking "1200" stores a maxWidth of 1200, and
  // syncPage() turns the number back into the same key. A new entry therefore needs a plain
  // decimal key. "0" stands for the full width.
  m_width = new SegmentedPicker({{QStringLiteral("960"), QStringLiteral("Schmal")},
                                 {QStringLiteral("1200"), QStringLiteral("Breit")},
                                 {QStringLiteral("0"), QStringLiteral("Voll")}});
  auto* widthRow = new QHBoxLayout;
  widthRow->addWidget(textLabel(QStringLiteral("Breite"), nullptr, 12.5, QFont::Normal, 0.92));
  widthRow->addWidget(m_width, 1);
  box->addLayout(widthRow);
  connect(m_width, &SegmentedPicker::picked, this, [update](const QString& v) {
    const qint64 n = v.toLongLong();
    update([n](DashboardPageStyle& p) { p.maxWidth = n; });
  });

  auto* sliderBox = new QVBoxLayout;
  sliderBox->setSpacing(2);
  m_sliderCaption = textLabel(QString(), nullptr, 11.5, QFont::Normal, 0.55);
  m_slider = new QSlider(Qt::Horizontal);
  m_slider->setRange(sliderMin, sliderMax);
  // The steps apply to keys and page clicks; a drag can stop at any value, which is why the
  // handler below snaps.
  m_slider->setSingleStep(sliderStep);
  m_slider->setPageStep(sliderStep);
  m_slider->setTickInterval(sliderStep);
  sliderBox->addWidget(m_sliderCaption);
  sliderBox->addWidget(m_slider);
  box->addLayout(sliderBox);
  connect(m_slider, &QSlider::valueChanged, this, [this, update](int v) {
    // Rounds to the nearest step counted from the minimum: 247 gives 27 / 20 = 1.35, so 1 step and
    // 240, while 255 gives 1.75, so 2 steps and 260. A value halfway, such as 230, goes up to 240.
    // Only a value on a step reaches the store.
    const int snapped =
        sliderMin + int(std::lround(double(v - sliderMin) / sliderStep)) * sliderStep;
    if (snapped != v) {
      m_slider->setValue(snapped);  // comes back here with the snapped value
      return;
    }
    update([snapped](DashboardPageStyle& p) { p.minColumn = snapped; });
  });

  m_gap = new SegmentedPicker({{QStringLiteral("8"), QStringLiteral("Eng")},
                               {QStringLiteral("12"), QStringLiteral("Normal")},
                               {QStringLiteral("16"), QStringLiteral("Weit")}});
  auto* gapRow = new QHBoxLayout;
  gapRow->addWidget(textLabel(QStringLiteral("Abstand"), nullptr, 12.5, QFont::Normal, 0.92));
  gapRow->addWidget(m_gap, 1);
  box->addLayout(gapRow);
  connect(m_gap, &SegmentedPicker::picked, this, [update](const QString& v) {
    const qint64 n = v.toLongLong();
    update([n](DashboardPageStyle& p) { p.gap = n; });
  });

  m_compact = new QCheckBox;
  // Set before toggleRow(), because the label beside the box copies the tooltip once, when it is
  // made.
  m_compact->setToolTip(QStringLiteral("Kacheln rutschen nach oben, sobald darüber Platz ist"));
  m_heading = new QCheckBox;
  m_autoPiles = new QCheckBox;
  m_autoPiles->setToolTip(QStringLiteral("Aus: nur Haufen, die du selbst hinzufügst"));
  box->addLayout(toggleRow(m_compact, QStringLiteral("Lücken automatisch schließen")));
  box->addLayout(toggleRow(m_heading, QStringLiteral("Überschrift „Startseite“")));
  box->addLayout(toggleRow(m_autoPiles, QStringLiteral("Projekt-Haufen automatisch")));
  connect(m_compact, &QCheckBox::toggled, this,
          [update](bool on) { update([on](DashboardPageStyle& p) { p.compact = on; }); });
  connect(m_heading, &QCheckBox::toggled, this,
          [update](bool on) { update([on](DashboardPageStyle& p) { p.showHeading = on; }); });
  connect(m_autoPiles, &QCheckBox::toggled, this,
          [update](bool on) { update([on](DashboardPageStyle& p) { p.autoProjectPiles = on; }); });
}

// Slider and boxes also report changes made from code, so their signals are blocked while they are
// set; otherwise showing the stored page would write it to the store again.
void DashboardEditPanel::syncPage() {
  const DashboardPageStyle& p = dashboard().page;
  m_width->setValue(QString::number(p.maxWidth));
  m_gap->setValue(QString::number(p.gap));
  {
    const QSignalBlocker block(m_slider);
    // A stored width outside the range only moves the slider to its end: 400 puts it at 380, while
    // the caption still says 400 pt and the stored value stays. A value between two steps is
    // likewise not snapped here.
    m_slider->setValue(int(std::clamp<qint64>(p.minColumn, sliderMin, sliderMax)));
  }
  m_sliderCaption->setText(QStringLiteral("Spaltenbreite: ") + QString::number(p.minColumn) +
                           QStringLiteral(" pt"));
  for (auto [box, on] : {std::pair{m_compact, p.compact}, std::pair{m_heading, p.showHeading},
                         std::pair{m_autoPiles, p.autoProjectPiles}}) {
    const QSignalBlocker block(box);
    box->setChecked(on);
  }
}

// One button is made for each preset the enum lists, so a new case appears here without further
// work. A click only asks; the dashboard changes after the confirmation in askPreset().
void DashboardEditPanel::buildPresets(QVBoxLayout* box) {
  box->addWidget(sectionTitle(QStringLiteral("Vorlagen")));
  for (Dashboard::Preset preset : allCases<Dashboard::Preset>()) {
    auto* b = new PresetButton(preset, nullptr);
    box->addWidget(b);
    m_presets.insert(preset, b);
    connect(b, &QPushButton::clicked, this, [this, preset] { askPreset(preset); });
  }
  m_undo = new QPushButton(QStringLiteral("Rückgängig"));
  accentText(m_undo, 12);
  auto* undoHolder = new QVBoxLayout;
  undoHolder->setContentsMargins(0, 2, 0, 0);
  undoHolder->addWidget(m_undo, 0, Qt::AlignLeft);
  box->addLayout(undoHolder);
  connect(m_undo, &QPushButton::clicked, this, [this] {
    if (m_env.store) m_env.store->undoPreset();
  });
}

QPushButton* DashboardEditPanel::presetButton(Dashboard::Preset preset) const {
  return m_presets.value(preset);
}

// The undo button is there only while the store keeps the arrangement from before a preset.
void DashboardEditPanel::syncPresets() {
  m_undo->setVisible(m_env.store && m_env.store->beforePreset().has_value());
}

void DashboardEditPanel::askPreset(Dashboard::Preset preset) {
  m_confirmPreset = preset;
  // A question still open from an earlier click is removed first, so there is at most one; with
  // none open, deleting null does nothing.
  delete m_confirm.data();
  QWidget* parent = m_env.dialogParent ? m_env.dialogParent.data() : window();
  auto* box = new QMessageBox(parent);
  box->setWindowModality(Qt::WindowModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(QMessageBox::NoIcon);
  box->setTextFormat(Qt::PlainText);
  box->setWindowTitle(QStringLiteral("Vorlage"));
  box->setText(QStringLiteral("Vorlage „") + DashboardPresets::title(preset) +
               QStringLiteral("“ anwenden?"));
  box->setInformativeText(
      QStringLiteral("Die aktuelle Anordnung wird ersetzt. „Rückgängig“ holt sie zurück."));
  QPushButton* apply = box->addButton(QStringLiteral("Anwenden"), QMessageBox::AcceptRole);
  box->addButton(QStringLiteral("Abbrechen"), QMessageBox::RejectRole);
  box->setDefaultButton(apply);
  // Every way of closing the box ends here, Escape included, so the clicked button decides whether
  // the preset is applied. The panel is the connection's context: if it is gone, the answer has no
  // effect.
  connect(box, &QMessageBox::finished, this, [this, box, apply] {
    const auto pending = m_confirmPreset;
    // The pending preset is copied and reset before apply(), so signals from the store already
    // find no question pending.
    m_confirmPreset.reset();
    if (box->clickedButton() == apply && pending && m_env.store) m_env.store->apply(*pending);
  });
  m_confirm = box;
  // open() returns at once and does not wait for the answer, which arrives in the handler above.
  box->open();
}

// The scroll area and its content are transparent, so this fill is the background of the whole
// panel.
void DashboardEditPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::sidebarBackground());
}
