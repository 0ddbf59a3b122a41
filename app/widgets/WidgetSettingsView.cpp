/*
 * Builds the controls for one card's style, size and kind-specific options, and keeps them equal
 * to what the store holds. The controls are built once, in the constructor. Data runs in a circle:
 * a control calls write(), the store changes the card, and dashboardChanged leads to sync(), which
 * runs the closures each control left in m_syncs. The store thus stays the only source, and the
 * closures silence controls whose signals would otherwise write the value back. The section for a
 * custom widget is the exception to the single build, as it is rebuilt when its tool changes.
 */
#include "app/widgets/WidgetSettingsView.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/look/WidgetTint.h"
#include "app/settings/AppSettings.h"
#include "app/state/AppState.h"
#include "app/state/DashboardStore.h"
#include "app/widgets/HTMLWidgetEditor.h"
#include "app/widgets/SegmentedPicker.h"
#include "platform/FileReveal.h"

namespace {

// Plain text is fixed before the text is set, so a label with markup characters is shown
// literally.
QLabel* caption(const QString& text, QWidget* parent, qreal size = 11, double ink = 0.55) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  l->setFont(Font::adhd(size));
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, Theme::inkNS(ink));
  l->setPalette(pal);
  return l;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  // The name is written with its alpha, as plain name() would drop it and turn the faint line
  // opaque.
  line->setStyleSheet(
      QStringLiteral("background: %1; border: none;").arg(Theme::inkNS(0.1).name(QColor::HexArgb)));
  return line;
}

// One tint swatch: a disc of the tint's colour, ringed while it is the card's tint.
class Swatch : public QAbstractButton {
 public:
  Swatch(const WidgetTint::Choice& choice, QWidget* parent)
      : QAbstractButton(parent), m_choice(choice) {
    setFixedSize(18, 18);
    setToolTip(choice.label.toHtmlEscaped());
    setAccessibleName(choice.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // setChecked() has no effect on a button that is not checkable, and the ring is drawn from the
    // checked state.
    setCheckable(true);
  }
  QColor face() const {
    // Ink at 15 % is handed over as the default tint; ink at 8 % serves when no colour comes back
    // at all.
    return WidgetTint::color(m_choice.value, Theme::inkNS(0.15)).value_or(Theme::inkNS(0.08));
  }

 protected:
  // The ring follows the stored tint alone: a click on the current swatch changes nothing,
  // so it must not take the ring away either.
  void nextCheckState() override {}
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(face());
    p.drawEllipse(r);
    if (isChecked()) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(Theme::inkNS(0.92), 2));
      // The pen is 2 wide and centred on its path, so moving the path in by 1 keeps the ring from
      // being cut off at the edge.
      p.drawEllipse(r.adjusted(1, 1, -1, -1));
    }
    if (hasFocus()) {  // the keyboard's place: a dot in the middle
      p.setPen(Qt::NoPen);
      p.setBrush(Theme::inkNS(0.92));
      p.drawEllipse(r.center(), 2.5, 2.5);
    }
  }

 private:
  WidgetTint::Choice m_choice;
};

// The custom colour well: a disc of the shown colour with a faint rim.
class ColorWell : public QAbstractButton {
 public:
  explicit ColorWell(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(22, 18);
    setToolTip(QStringLiteral("Eigene Farbe"));
    setAccessibleName(QStringLiteral("Eigene Farbe"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
  }
  void setColor(const QColor& c) {
    m_color = c;
    update();
  }
  QColor color() const { return m_color; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Of the 22 by 18 button this leaves an 18 by 18 field; the half pixel taken off below puts
    // the thin outline on whole pixels.
    const QRectF r = QRectF(rect()).adjusted(2, 0, -2, 0);
    p.setPen(hasFocus() ? QPen(Theme::inkNS(0.92), 1.5) : QPen(Theme::inkNS(0.2), 1));
    p.setBrush(m_color);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  }

 private:
  QColor m_color;
};

QWidget* labelled(const QString& label, QWidget* control, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(caption(label, row, 12.5, 0.92));
  // The control may have been created with another parent; the row takes it over, so both go
  // together.
  control->setParent(row);
  h->addWidget(control, 1);
  return row;
}

}  // namespace

// Returned by reference so that a factory can be installed from outside. It starts empty, and
// rebuildCustom() adds no block while it is.
WidgetSettingsView::AIBlockFactory& WidgetSettingsView::aiBlock() {
  static AIBlockFactory factory;
  return factory;
}

// Replaceable through the reference, like aiBlock(). The default returns true whatever happens, so
// while it is in place the failure message in rebuildCustom() appears only if the tool is gone.
std::function<bool(const QString&)>& WidgetSettingsView::revealer() {
  // The file manager, else the holding folder; both are asked without waiting.
  static std::function<bool(const QString&)> reveal = [](const QString& path) {
    FileReveal::reveal(path);
    return true;
  };
  return reveal;
}

WidgetSettingsView::WidgetSettingsView(WidgetEnv env, const QString& widgetId, QWidget* parent)
    : QWidget(parent), m_env(std::move(env)), m_widgetId(widgetId) {
  // If the card is not found, nothing is built and m_kind stays unset, which makes each later
  // sync() return at once.
  if (const auto w = current()) build(*w);
  if (m_env.store)
    connect(m_env.store, &DashboardStore::dashboardChanged, this, &WidgetSettingsView::sync);
  // Both calls are harmless for other kinds: each returns early unless its own section was built.
  if (m_env.state)
    connect(m_env.state, &AppState::toolsChanged, this, [this] {
      fillToolPicker();
      rebuildCustom();
    });
  // The controls were built without values; this first run fills them in.
  sync();
}

WidgetSettingsView::~WidgetSettingsView() {
  // The dialogs belong to dialogParent(), not to this view, so they would outlive it, and the
  // colour dialog's handler writes through this view.
  delete m_editor.data();
  delete m_colorDialog.data();
}

// Looked up anew on each call, so no closure holds on to an outdated card. The result is empty
// without a store, and callers must allow for that.
std::optional<WidgetInstance> WidgetSettingsView::current() const {
  if (!m_env.store) return std::nullopt;
  return m_env.store->dashboard().widget(m_widgetId);
}

QString WidgetSettingsView::option(const QString& key, const QString& fallback) const {
  const auto w = current();
  // Only a missing key gives the fallback; a key stored with an empty value returns the empty
  // string.
  if (!w || !w->options.contains(key)) return fallback;
  return w->options.value(key);
}

bool WidgetSettingsView::flag(const QString& key, bool fallback) const {
  const auto w = current();
  return w ? w->flag(key, fallback) : fallback;
}

// Each change this view makes to the card passes through here. The closures handed in capture
// their values by copy, so they depend on no control or local variable.
void WidgetSettingsView::write(const std::function<void(WidgetInstance&)>& change) {
  if (m_env.store) m_env.store->updateWidget(m_widgetId, change);
}

void WidgetSettingsView::setOption(const QString& key, const QString& value) {
  write([key, value](WidgetInstance& w) { w.options.insert(key, value); });
}

void WidgetSettingsView::setFlag(const QString& key, bool on) {
  // Options are strings, so switching off stores "0" rather than removing the key. A removed key
  // would bring back the fallback, which is on for some options.
  setOption(key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

QWidget* WidgetSettingsView::dialogParent() const {
  return m_env.dialogParent ? m_env.dialogParent.data() : nullptr;
}

// The popover uses this list to tell clicks inside these dialogs from clicks outside, and to close
// them with itself. A new kind of dialog has to be added here to get the same treatment.
QList<QWidget*> WidgetSettingsView::dialogs() const {
  QList<QWidget*> out;
  if (m_editor) out.append(m_editor);
  if (m_colorDialog) out.append(m_colorDialog);
  return out;
}

// The label is the key, so it should be unique within one card's controls. rebuildCustom() removes
// its labels before it registers them again.
void WidgetSettingsView::addControl(const QString& label, QWidget* control) {
  m_controls.insert(label, control);
  m_order.append(label);
}

void WidgetSettingsView::build(const WidgetInstance& widget) {
  // Set before the sections are built, because fillToolPicker() calls sync() during the build, and
  // sync() does nothing while the kind is unset.
  m_kind = widget.kind;
  setFont(Font::adhd(12.5));  // the controls' size; captions set their own
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);
  auto* heading = new QLabel(this);
  heading->setTextFormat(Qt::PlainText);
  heading->setText(QStringLiteral("Gestalten · ") + WidgetKinds::title(widget.kind));
  heading->setFont(Font::adhd(13, QFont::DemiBold));
  column->addWidget(heading);

  auto* looks = new QVBoxLayout;
  looks->setSpacing(10);
  buildLooks(looks, widget);
  column->addLayout(looks);
  column->addWidget(divider(this));
  auto* size = new QVBoxLayout;
  size->setSpacing(8);
  buildSize(size, widget);
  column->addLayout(size);
  // Terminals have no options, so the divider would stand above an empty section.
  if (widget.kind != WidgetKind::terminals) {
    column->addWidget(divider(this));
    auto* options = new QVBoxLayout;
    options->setSpacing(8);
    buildOptions(options, widget);
    column->addLayout(options);
  }
  column->addStretch(1);
}

void WidgetSettingsView::buildLooks(QVBoxLayout* box, const WidgetInstance& widget) {
  // The greeting card gets no header switch, surface or density below. Its density would change
  // nothing, as WidgetLook::padding() returns 0 for that kind.
  const bool welcome = widget.kind == WidgetKind::welcome;
  auto* title = new QLineEdit(this);
  title->setPlaceholderText(welcome ? QStringLiteral("Gruß (leer = automatisch)")
                                    : QStringLiteral("Titel (leer = Standard)"));
  title->setClearButtonEnabled(false);
  box->addWidget(title);
  addControl(QStringLiteral("Titel"), title);
  // textEdited reports typing but not setText(), so filling the field from the store is not taken
  // for input. An emptied field removes the stored title instead of storing an empty one.
  connect(title, &QLineEdit::textEdited, this, [this](const QString& text) {
    write([text](WidgetInstance& w) {
      if (text.isEmpty())
        w.style.title.reset();
      else
        w.style.title = text;  // kept as typed: a title of spaces stays a title
    });
  });
  m_syncs.append([this, title] {
    const QString stored = current() ? current()->style.title.value_or(QString()) : QString();
    // Typing itself leads back here through the store. Setting the same text again would move the
    // cursor to the end, so a letter typed in the middle of a title would throw it out of place.
    if (title->text() != stored) {
      const QSignalBlocker block(title);
      title->setText(stored);
    }
  });

  if (!welcome) {
    auto* show = new QCheckBox(QStringLiteral("Kopfzeile zeigen"), this);
    box->addWidget(show);
    addControl(show->text(), show);
    // toggled also fires for setChecked(), not just for clicks. The blocker in the closure below
    // therefore keeps a sync from writing to the store again.
    connect(show, &QCheckBox::toggled, this,
            [this](bool on) { write([on](WidgetInstance& w) { w.style.showTitle = on; }); });
    m_syncs.append([this, show] {
      const QSignalBlocker block(show);
      show->setChecked(current() && current()->style.showTitle);
    });
  }

  // Colour row.
  auto* colour = new QVBoxLayout;
  colour->setSpacing(6);
  colour->addWidget(caption(QStringLiteral("Farbe"), this));
  auto* swatches = new QHBoxLayout;
  swatches->setSpacing(6);
  for (const WidgetTint::Choice& choice : WidgetTint::choices()) {
    auto* s = new Swatch(choice, this);
    swatches->addWidget(s);
    addControl(QStringLiteral("Farbe: ") + choice.label, s);
    // A copy for the two closures, which outlive the loop variable.
    const std::optional<QString> value = choice.value;
    connect(s, &QAbstractButton::clicked, this,
            [this, value] { write([value](WidgetInstance& w) { w.style.tint = value; }); });
    m_syncs.append([this, s, value] {
      const QSignalBlocker block(s);
      // Two empty optionals compare equal, so a choice without a value is ringed on a card without
      // a tint. A colour picked in the dialog rings a swatch only if its text equals that choice's
      // value.
      s->setChecked(current() && current()->style.tint == value);
      s->update();
    });
  }
  auto* well = new ColorWell(this);
  swatches->addWidget(well);
  swatches->addStretch(1);
  addControl(QStringLiteral("Eigene Farbe"), well);
  connect(well, &QAbstractButton::clicked, this, &WidgetSettingsView::openColorDialog);
  m_syncs.append([this, well] {
    const std::optional<QString> tint = current() ? current()->style.tint : std::nullopt;
    // The accent is used both as default tint and as last resort, so the well has a colour to show
    // in any case. openColorDialog() starts from the same one.
    well->setColor(
        WidgetTint::color(tint, Theme::palette().accentNS).value_or(Theme::palette().accentNS));
  });
  colour->addLayout(swatches);
  box->addLayout(colour);

  if (!welcome) {
    auto* surface = new QComboBox(this);
    const QList<std::pair<WidgetStyle::Surface, QString>> surfaces = {
        {WidgetStyle::Surface::card, QStringLiteral("Karte")},
        {WidgetStyle::Surface::flat, QStringLiteral("Flach")},
        {WidgetStyle::Surface::outline, QStringLiteral("Rahmen")},
        {WidgetStyle::Surface::glass, QStringLiteral("Glas")},
        {WidgetStyle::Surface::none, QStringLiteral("Ohne")}};
    // Each entry carries the raw value as item data. Choosing and syncing both go by that data, so
    // the entries can be reordered without touching the handlers.
    for (const auto& [value, label] : surfaces) surface->addItem(label, toRaw(value));
    box->addWidget(labelled(QStringLiteral("Fläche"), surface, this));
    addControl(QStringLiteral("Fläche"), surface);
    // activated fires only when the user chooses an entry, not when the index is set by code.
    connect(surface, &QComboBox::activated, this, [this, surface](int index) {
      const auto s = fromRaw<WidgetStyle::Surface>(surface->itemData(index).toString());
      if (s) write([s](WidgetInstance& w) { w.style.surface = *s; });
    });
    m_syncs.append([this, surface] {
      const QSignalBlocker block(surface);
      // Without a card the index is -1, which leaves the box with nothing selected.
      surface->setCurrentIndex(current() ? surface->findData(toRaw(current()->style.surface)) : -1);
    });

    // The first string of each pair is the raw value fromRaw() has to recognise; one it does not
    // know is dropped by the check in the handler.
    auto* density = new SegmentedPicker({{QStringLiteral("compact"), QStringLiteral("Kompakt")},
                                         {QStringLiteral("normal"), QStringLiteral("Normal")},
                                         {QStringLiteral("airy"), QStringLiteral("Luftig")}},
                                        this);
    box->addWidget(labelled(QStringLiteral("Dichte"), density, this));
    addControl(QStringLiteral("Dichte"), density);
    connect(density, &SegmentedPicker::picked, this, [this](const QString& raw) {
      const auto d = fromRaw<WidgetStyle::Density>(raw);
      if (d) write([d](WidgetInstance& w) { w.style.density = *d; });
    });
    m_syncs.append([this, density] {
      density->setValue(current() ? std::optional(toRaw(current()->style.density)) : std::nullopt);
    });
  }

  // Offered for each kind, the greeting card included. In WidgetLook::cornerRadius() the three
  // sizes become 6, 12 and 20.
  auto* radius = new SegmentedPicker({{QStringLiteral("s"), QStringLiteral("Eckig")},
                                      {QStringLiteral("m"), QStringLiteral("Rund")},
                                      {QStringLiteral("l"), QStringLiteral("Sehr rund")}},
                                     this);
  box->addWidget(labelled(QStringLiteral("Ecken"), radius, this));
  addControl(QStringLiteral("Ecken"), radius);
  connect(radius, &SegmentedPicker::picked, this, [this](const QString& raw) {
    const auto r = fromRaw<WidgetStyle::Radius>(raw);
    if (r) write([r](WidgetInstance& w) { w.style.radius = *r; });
  });
  m_syncs.append([this, radius] {
    radius->setValue(current() ? std::optional(toRaw(current()->style.radius)) : std::nullopt);
  });
}

void WidgetSettingsView::buildSize(QVBoxLayout* box, const WidgetInstance& widget) {
  auto* full = new QCheckBox(QStringLiteral("Volle Breite"), this);
  box->addWidget(full);
  addControl(full->text(), full);
  connect(full, &QCheckBox::toggled, this,
          [this](bool on) { write([on](WidgetInstance& w) { w.fullWidth = on; }); });
  m_syncs.append([this, full] {
    const QSignalBlocker block(full);
    full->setChecked(current() && current()->fullWidth);
  });
  const WidgetKind k = widget.kind;
  // These three kinds keep only the width switch, so the closure for automatic height is not
  // registered for them either.
  if (k == WidgetKind::graph || k == WidgetKind::tool || k == WidgetKind::custom) return;
  auto* autoHeight = new QCheckBox(QStringLiteral("Höhe folgt dem Inhalt"), this);
  box->addWidget(autoHeight);
  addControl(autoHeight->text(), autoHeight);
  connect(autoHeight, &QCheckBox::toggled, this,
          [this](bool on) { write([on](WidgetInstance& w) { w.autoHeight = on; }); });
  m_syncs.append([this, autoHeight] {
    const QSignalBlocker block(autoHeight);
    autoHeight->setChecked(current() && current()->autoHeight);
  });
}

// Ties one string option to a segmented picker or a combo box. The fallback is only displayed,
// never stored by itself: a pile without "rows" shows "5" and its options stay untouched, and
// picking "10" then stores rows = "10".
void WidgetSettingsView::addPicker(QVBoxLayout* box, const QString& label, const QString& key,
                                   const QString& fallback,
                                   const QList<std::pair<QString, QString>>& values,
                                   bool segmented) {
  if (segmented) {
    auto* picker = new SegmentedPicker(values, this);
    box->addWidget(labelled(label, picker, this));
    addControl(label, picker);
    connect(picker, &SegmentedPicker::picked, this,
            [this, key](const QString& v) { setOption(key, v); });
    m_syncs.append([this, picker, key, fallback] { picker->setValue(option(key, fallback)); });
    return;
  }
  auto* combo = new QComboBox(this);
  for (const auto& [value, text] : values) combo->addItem(text, value);
  box->addWidget(labelled(label, combo, this));
  addControl(label, combo);
  connect(combo, &QComboBox::activated, this,
          [this, combo, key](int index) { setOption(key, combo->itemData(index).toString()); });
  m_syncs.append([this, combo, key, fallback] {
    const QSignalBlocker block(combo);
    // A stored value that is not in the list gives -1, so the box shows no entry. The stored value
    // stays as it is until the user picks another.
    combo->setCurrentIndex(combo->findData(option(key, fallback)));
  });
}

// Works like addPicker() for a yes/no option. With "onlyOpen" missing the box is unticked by its
// fallback; ticking it stores "1" and unticking it again stores "0".
void WidgetSettingsView::addToggle(QVBoxLayout* box, const QString& label, const QString& key,
                                   bool fallback) {
  auto* toggle = new QCheckBox(label, this);
  box->addWidget(toggle);
  addControl(label, toggle);
  connect(toggle, &QCheckBox::toggled, this, [this, key](bool on) { setFlag(key, on); });
  m_syncs.append([this, toggle, key, fallback] {
    const QSignalBlocker block(toggle);
    toggle->setChecked(flag(key, fallback));
  });
}

void WidgetSettingsView::buildOptions(QVBoxLayout* box, const WidgetInstance& widget) {
  using P = QList<std::pair<QString, QString>>;
  // Keys belong to a single card's options, so "mode" can mean list or tiles for one kind and
  // local or global for another. Renaming a key or value here would cut the control off from what
  // is already stored.
  switch (widget.kind) {
    case WidgetKind::welcome:
      addPicker(box, QStringLiteral("Hintergrund"), QStringLiteral("bg"), QStringLiteral("sky"),
                P{{"sky", "Himmel"}, {"accent", "Akzent"}, {"plain", "Schlicht"}}, false);
      addToggle(box, QStringLiteral("Offen/erledigt zeigen"), QStringLiteral("counts"), true);
      break;
    case WidgetKind::pile:
      addPicker(box, QStringLiteral("Sichtbare Zeilen"), QStringLiteral("rows"),
                QStringLiteral("5"), P{{"3", "3"}, {"5", "5"}, {"10", "10"}, {"all", "Alle"}},
                false);
      addToggle(box, QStringLiteral("„Neu …“-Feld"), QStringLiteral("add"), true);
      addToggle(box, QStringLiteral("Erledigte zeigen"), QStringLiteral("done"), true);
      break;
    case WidgetKind::daily:
      addToggle(box, QStringLiteral("Nur offene Einträge"), QStringLiteral("onlyOpen"), false);
      break;
    case WidgetKind::due:
      addPicker(box, QStringLiteral("Zeitraum"), QStringLiteral("range"), QStringLiteral("14"),
                P{{"7", "7 Tage"}, {"14", "14 Tage"}, {"30", "30 Tage"}, {"all", "Alle"}}, false);
      break;
    case WidgetKind::pinned:
      addPicker(box, QStringLiteral("Darstellung"), QStringLiteral("mode"), QStringLiteral("list"),
                P{{"list", "Liste"}, {"tiles", "Kacheln"}}, true);
      break;
    case WidgetKind::recent:
      addPicker(box, QStringLiteral("Anzahl"), QStringLiteral("count"), QStringLiteral("8"),
                P{{"5", "5"}, {"8", "8"}, {"12", "12"}}, true);
      break;
    // build() does not call this method for terminals; the case only completes the switch.
    case WidgetKind::terminals:
      break;
    case WidgetKind::graph:
      addPicker(box, QStringLiteral("Inhalt"), QStringLiteral("mode"), QStringLiteral("local"),
                P{{"local", "Um die letzte Notiz"}, {"global", "Alle Notizen"}}, false);
      break;
    case WidgetKind::tool:
      buildToolPicker(box);
      break;
    case WidgetKind::custom:
      buildCustom(box);
      break;
  }
}

void WidgetSettingsView::buildToolPicker(QVBoxLayout* box) {
  m_toolPicker = new QComboBox(this);
  box->addWidget(labelled(QStringLiteral("Werkzeug"), m_toolPicker, this));
  addControl(QStringLiteral("Werkzeug"), m_toolPicker);
  connect(m_toolPicker, &QComboBox::activated, this, [this](int index) {
    const QString slug = m_toolPicker->itemData(index).toString();
    write([slug](WidgetInstance& w) { w.source = slug; });
  });
  // The closure that selects the current tool is not registered yet, so the sync() inside this
  // call runs just the earlier ones. The constructor's final sync() then makes the selection.
  fillToolPicker();
  m_syncs.append([this] {
    const QSignalBlocker block(m_toolPicker);
    const QString source = current() ? current()->source.value_or(QString()) : QString();
    // An empty source counts as no tool and is not searched for. A slug missing from the list also
    // ends at -1.
    m_toolPicker->setCurrentIndex(source.isEmpty() ? -1 : m_toolPicker->findData(source));
  });
}

void WidgetSettingsView::fillToolPicker() {
  if (!m_toolPicker) return;
  // Lasts until the method returns, so neither clearing, refilling nor the sync() at the end sends
  // signals from the box.
  const QSignalBlocker block(m_toolPicker);
  m_toolPicker->clear();
  // Tools whose manifest marks them as widgets are left out of the choice.
  if (m_env.state)
    for (const Tool& t : m_env.state->tools())
      if (!t.manifest.isWidget()) m_toolPicker->addItem(t.name(), t.slug);
  // clear() dropped the selection, so it has to be restored from the card.
  sync();
}

void WidgetSettingsView::buildCustom(QVBoxLayout* box) {
  // A container of its own lets rebuildCustom() replace the contents without disturbing the
  // sections above.
  m_custom = new QWidget(this);
  m_customBox = new QVBoxLayout(m_custom);
  m_customBox->setContentsMargins(0, 0, 0, 0);
  m_customBox->setSpacing(8);
  box->addWidget(m_custom);
  rebuildCustom();
  m_syncs.append([this] { rebuildCustom(); });  // a card whose source changed
}

void WidgetSettingsView::rebuildCustom() {
  if (!m_customBox) return;
  const auto w = current();
  // Empty if the card, its source, the state or the tool itself is missing; all four cases end in
  // the same hint below.
  const std::optional<Tool> tool =
      w && w->source && m_env.state ? m_env.state->tool(*w->source) : std::nullopt;
  // The same tool keeps its controls, so a request being typed survives a reload of the
  // tool list (the builder's own write of the page triggers one).
  const std::optional<QString> shown = tool ? std::optional(tool->slug) : std::nullopt;
  // m_customSlug starts empty, which is also the value for a missing tool. Without m_customBuilt
  // the first run for a missing tool would return here and never show the hint.
  if (m_customBuilt && m_customSlug == shown) return;
  m_customBuilt = true;
  m_customSlug = shown;
  // Unregistered before the widgets go, so no label leads to a control that is about to be
  // deleted. A new control added with addControl() below needs its label in this list as well.
  for (const QString& label :
       {QStringLiteral("HTML bearbeiten …"), QStringLiteral("Im Dateimanager zeigen"),
        QStringLiteral("Das Widget-Werkzeug fehlt.")}) {
    m_controls.remove(label);
    m_order.removeAll(label);
  }
  while (QLayoutItem* item = m_customBox->takeAt(0)) {
    // Deleted later, because the rebuild can be set off by one of these children while its own
    // code is still running.
    if (QWidget* child = item->widget()) child->deleteLater();
    delete item;
  }
  if (!tool) {
    auto* missing = caption(QStringLiteral("Das Widget-Werkzeug fehlt."), m_custom, 12.5);
    m_customBox->addWidget(missing);
    addControl(missing->text(), missing);
    return;
  }
  auto* edit = new QPushButton(QStringLiteral("HTML bearbeiten …"), m_custom);
  edit->setAutoDefault(false);
  m_customBox->addWidget(edit, 0, Qt::AlignLeft);
  addControl(edit->text(), edit);
  connect(edit, &QPushButton::clicked, this, [this] { openEditor(); });
  if (aiBlock()) {
    // The factory may return null for a tool, and then the section simply goes without the block.
    if (QWidget* block = aiBlock()(*tool, m_env, m_custom)) m_customBox->addWidget(block);
  }
  auto* reveal = new QPushButton(QStringLiteral("Im Dateimanager zeigen"), m_custom);
  reveal->setFlat(true);
  reveal->setCursor(Qt::PointingHandCursor);
  reveal->setAutoDefault(false);
  QPalette pal = reveal->palette();
  pal.setColor(QPalette::ButtonText, Theme::palette().accentNS);
  reveal->setPalette(pal);
  m_customBox->addWidget(reveal, 0, Qt::AlignLeft);
  addControl(reveal->text(), reveal);
  // Only the slug is captured. The tool is looked up again on the click, since its entry may have
  // changed or the tool may have gone by then.
  const QString slug = tool->slug;
  connect(reveal, &QPushButton::clicked, this, [this, slug] {
    const std::optional<Tool> now = m_env.state ? m_env.state->tool(slug) : std::nullopt;
    const QString entry = now ? now->entryURL() : QString();
    const bool ok = now && revealer() && revealer()(entry);
    if (!ok && m_env.state)
      m_env.state->setStatusMessage(
          QStringLiteral("Der Dateimanager konnte „%1“ nicht zeigen.").arg(entry));
  });
}

// Returns null and opens nothing when the card, its source, the state or the tool is missing.
HTMLWidgetEditor* WidgetSettingsView::openEditor() {
  const auto w = current();
  if (!w || !w->source || !m_env.state) return nullptr;
  const auto tool = m_env.state->tool(*w->source);
  if (!tool) return nullptr;
  // At most one editor exists per view: an earlier one is deleted before the new one is made. If
  // there is none, deleting null does nothing.
  delete m_editor.data();
  m_editor = new HTMLWidgetEditor(*tool, dialogParent());
  m_editor->setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once instead of waiting for the dialog to finish, so the pointer can be
  // returned and dialogOpened sent while the editor is up.
  m_editor->open();
  emit dialogOpened();
  return m_editor;
}

void WidgetSettingsView::openColorDialog() {
  const std::optional<QString> tint = current() ? current()->style.tint : std::nullopt;
  const QColor shown =
      WidgetTint::color(tint, Theme::palette().accentNS).value_or(Theme::palette().accentNS);
  delete m_colorDialog.data();
  m_colorDialog = new QColorDialog(shown, dialogParent());
  m_colorDialog->setOption(QColorDialog::ShowAlphaChannel, false);
  m_colorDialog->setWindowModality(Qt::WindowModal);
  m_colorDialog->setAttribute(Qt::WA_DeleteOnClose);
  // colorSelected comes only when the dialog is accepted, so trying out colours or cancelling
  // leaves the card as it was. The result goes into the same field as the swatches' values and
  // replaces them.
  connect(m_colorDialog, &QColorDialog::colorSelected, this, [this](const QColor& c) {
    const QString hex = QStringLiteral("#") + AppSettings::hexFromColor(c);
    write([hex](WidgetInstance& w) { w.style.tint = hex; });
  });
  m_colorDialog->open();
  emit dialogOpened();
}

// Runs the closures in the order they were registered. They must not add to m_syncs, which is
// being walked here, nor call fillToolPicker(), which would call sync() again without end.
void WidgetSettingsView::sync() {
  if (!m_kind) return;
  for (const auto& s : m_syncs) s();
}
