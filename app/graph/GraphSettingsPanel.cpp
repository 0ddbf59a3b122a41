/*
 * Builds a scaled, scrollable form over one settings record, the local or the global one, and
 * keeps the two in step both ways. A control's change reads the current record, alters one field
 * and writes the whole record back; the store's change signal then runs the syncers, small
 * functions registered with each row that copy the record into its control with signals blocked.
 * Group rows are made and removed as the groups change, so their syncers are kept by key. Which
 * sections are open lives in the preferences, not in the record, and each change of content ends
 * in fitHeight, which resizes the panel and tells its host.
 */
#include "app/graph/GraphSettingsPanel.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "app/graph/GraphSettingsStore.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/look/ToggleSwitch.h"
#include "app/settings/AppSettings.h"
#include "app/settings/SettingKeys.h"
#include "platform/UserDefaults.h"

namespace {

// QSlider holds whole numbers only, so a range is cut into this many steps: from 30 to 500 one
// step is 0.47.
constexpr int sliderSteps = 1000;

constexpr int sectionAnimationMs = 150;

// A section's header: a chevron that points down while open, the title, and the whole row as
// the click area. The chevron turns with the section's opening (`turn` 0 closed, 1 open).
class SectionHeader : public QAbstractButton {
 public:
  SectionHeader(const QString& title, QFont font, double scale, QWidget* parent)
      : QAbstractButton(parent), m_scale(scale) {
    setText(title);
    setFont(font);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // Must match the painting below: 9 for the chevron and 6 for the gap, both scaled, then the
  // text. At scale 1 a text 60 wide asks for 77.
  QSize sizeHint() const override {
    const QFontMetrics fm(font());
    return {int(9 * m_scale + 6 * m_scale + fm.horizontalAdvance(text())) + 2, fm.height() + 2};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Theme::ink(0.92);
    const double chevron = 9 * m_scale;
    const QRectF box = Icons::glyphRect(QPointF(chevron / 2 + 1, height() / 2.0), chevron);
    p.save();
    // Rotation acts around the origin, so the origin is moved to the chevron's middle and back. A
    // quarter turn makes the right-pointing glyph point down.
    p.translate(box.center());
    p.rotate(90 * m_turn);
    p.translate(-box.center());
    Icons::paint(p, box, QStringLiteral("chevron.right"), ink);
    p.restore();
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(chevron + 6 * m_scale + 1, 0, width(), height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
    if (hasFocus()) {
      p.setPen(QPen(Theme::accent(), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
  }

 public:
  void setTurn(double turn) {
    if (turn == m_turn) return;
    m_turn = turn;
    update();
  }

 private:
  double m_scale;
  double m_turn = 0;
};

// A section's body, shown to the fraction `shown` of its height: the body keeps its full height
// and is clipped, so its rows do not squeeze while the section opens or closes. The gap above
// the body belongs to the reveal, so a closed section takes no space at all.
class SectionReveal : public QWidget {
 public:
  SectionReveal(QWidget* body, int gap, QWidget* parent)
      : QWidget(parent), m_body(body), m_gap(gap) {
    body->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  double shown() const { return m_shown; }
  // The new height hint reaches the parent layout through updateGeometry; the body is placed here
  // as well, since the reveal has no layout to do it.
  void setShown(double shown) {
    m_shown = shown;
    updateGeometry();
    place();
  }
  // With a gap of 8 and a body 100 high, half shown gives (8 + 100) * 0.5 = 54, and 0 shown gives
  // no height at all.
  QSize sizeHint() const override {
    const QSize body = m_body->sizeHint();
    return {body.width(), int(std::lround((m_gap + body.height()) * m_shown))};
  }
  // The minimum height equals the wanted one, so a tight column cannot squeeze the section below
  // its current fraction.
  QSize minimumSizeHint() const override {
    return {m_body->minimumSizeHint().width(), sizeHint().height()};
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }
  bool event(QEvent* event) override {
    // The body's rows changed (a group came or went): measure again.
    if (event->type() == QEvent::LayoutRequest) {
      updateGeometry();
      place();
    }
    return QWidget::event(event);
  }

 private:
  void place() { m_body->setGeometry(0, m_gap, width(), m_body->sizeHint().height()); }

  QWidget* m_body;
  int m_gap;
  double m_shown = 1;
};

// The colour well of a group: a rounded swatch that opens the colour dialog.
class ColorWell : public QAbstractButton {
 public:
  ColorWell(double scale, QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(int(std::lround(26 * scale)), int(std::lround(20 * scale)));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Farbe"));
    setAccessibleName(QStringLiteral("Farbe"));
  }
  // Set by the group row's syncer from the record; a click passes it to the dialog as the starting
  // colour.
  QColor color;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of half a pixel keeps the outline, one unit wide, inside the widget instead of
    // losing its outer half at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(hasFocus() ? Theme::accent() : Theme::ink(0.2), 1));
    p.setBrush(color);
    p.drawRoundedRect(r, 4, 4);
  }
};

// A one-line label that ends in "…" where the row is too narrow for its text.
class ElidedLabel : public QLabel {
 public:
  ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), m_full(text) {
    setToolTip(text);
    setText(text);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    // Always cut from the full text, not from the text now shown, so a label that gets wider
    // regains its words. The comparison spares a new layout when nothing changed.
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, width());
    if (shown != text()) setText(shown);
  }

 private:
  QString m_full;
};

}  // namespace

// The order of the body matters: build registers the syncers that sync runs, restyle needs the
// finished labels, and fitHeight measures the result. The scale is set before all of them, since
// each size and font depends on it.
GraphSettingsPanel::GraphSettingsPanel(GraphSettingsStore& store, bool isLocal,
                                       UserDefaults& defaults, std::function<void()> onAnimate,
                                       std::function<void()> onReset, double scale, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_isLocal(isLocal),
      m_defaults(defaults),
      m_onAnimate(std::move(onAnimate)),
      m_onReset(std::move(onReset)),
      m_scale(scale) {
  setAttribute(Qt::WA_TranslucentBackground);
  build();
  sync();
  // Only the signal of this panel's own record is followed; a change to the other record does not
  // touch these controls.
  connect(&store, isLocal ? &GraphSettingsStore::localChanged : &GraphSettingsStore::globalChanged,
          this, [this] { sync(); });
  // The other host's panel may flip a section; both show the same flags.
  connect(&defaults, &UserDefaults::changed, this, [this](const QString& key) {
    // The prefix may also match a key that belongs to no section. That is harmless, since
    // syncSections compares each section with its own flag and leaves those already in place.
    if (key.startsWith(QStringLiteral("graphPanel"))) syncSections();
  });
  connect(Theme::changes(), &ThemeChanges::changed, this, [this] {
    restyle();
    update();
  });
  restyle();
  fitHeight();
}

const QStringList& GraphSettingsPanel::palette() {
  static const QStringList colors{"E8200D", "F5A623", "4CAF7A", "5B8DEF", "A066D3", "E05297"};
  return colors;
}

QString GraphSettingsPanel::sectionKey(Section section) {
  switch (section) {
    case Section::filter:
      return SettingKeys::graphPanelFilter;
    case Section::groups:
      return SettingKeys::graphPanelGroups;
    case Section::display:
      return SettingKeys::graphPanelDisplay;
    case Section::forces:
      return SettingKeys::graphPanelForces;
  }
  return {};
}

bool GraphSettingsPanel::sectionDefault(Section section) { return section == Section::filter; }

// A flag that was never stored falls back to the default: the filter section open, the others
// closed.
bool GraphSettingsPanel::isOpen(const UserDefaults& defaults, Section section) {
  return defaults.boolValue(sectionKey(section)).value_or(sectionDefault(section));
}

// Syncs directly as well as through the preference's signal. A second pass finds the section
// already in place or heading to the same end, and leaves it.
void GraphSettingsPanel::setSectionOpen(Section section, bool open) {
  m_defaults.setValue(sectionKey(section), open);
  syncSections();
}

// Returns a copy. Editors take a fresh one for each change and write it back whole, so a copy kept
// across events would undo what was changed in between.
GraphSettings GraphSettingsPanel::settings() const {
  return m_isLocal ? m_store.local() : m_store.global();
}

void GraphSettingsPanel::write(const GraphSettings& settings) {
  if (m_isLocal)
    m_store.setLocal(settings);
  else
    m_store.setGlobal(settings);
}

QFont GraphSettingsPanel::font(double size, int weight) const {
  return Font::adhd(size * m_scale, weight);
}

// Rounds to the nearest whole pixel: 11 points at scale 1.5 are 16.5 and become 17.
int GraphSettingsPanel::px(double points) const { return int(std::lround(points * m_scale)); }

// ---- Groups --------------------------------------------------------------------------------

void GraphSettingsPanel::addGroup() {
  GraphSettings s = settings();
  // The colour follows from the number of groups before the new one is added: with six groups
  // present, 6 % 6 = 0 starts the palette again.
  s.groups.append(GraphGroup::make(QString(), palette()[s.groups.size() % palette().size()]));
  write(s);
}

void GraphSettingsPanel::removeGroup(const QUuid& id) {
  GraphSettings s = settings();
  s.groups.removeIf([&](const GraphGroup& g) { return g.id == id; });
  write(s);
}

// The group is searched by id at the time of the change, because it may have gone while the colour
// dialog was open. Then the record is written back as it was. Of groups that share an id, the
// first takes the colour.
void GraphSettingsPanel::setGroupColor(const QUuid& id, const QColor& color) {
  GraphSettings s = settings();
  for (GraphGroup& g : s.groups)
    if (g.id == id) {
      g.colorHex = AppSettings::hexFromColor(color);
      break;
    }
  write(s);
}

void GraphSettingsPanel::setGroupQuery(const QUuid& id, const QString& query) {
  GraphSettings s = settings();
  for (GraphGroup& g : s.groups)
    if (g.id == id) {
      g.query = query;
      break;
    }
  write(s);
}

// The handlers hold the group's id and not its position, so a row still edits its own group after
// others were removed or moved. The key names the row's syncer, which syncGroups removes together
// with the row.
QWidget* GraphSettingsPanel::groupRow(const GraphGroup& group, const QString& key) {
  auto* row = new QWidget(m_content);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(px(6));
  const QUuid id = group.id;

  auto* well = new ColorWell(m_scale, row);
  well->setObjectName(QStringLiteral("groupColor"));
  connect(well, &QAbstractButton::clicked, this, [this, id, well] {
    const QColor picked = QColorDialog::getColor(well->color, this, QStringLiteral("Gruppenfarbe"));
    // A cancelled dialog returns an invalid colour, which must not reach the record.
    if (picked.isValid()) setGroupColor(id, picked);
  });
  h->addWidget(well);

  auto* query = new QLineEdit(row);
  query->setObjectName(QStringLiteral("groupQuery"));
  query->setFont(font(12, QFont::Normal));
  query->setPlaceholderText(QStringLiteral("#tag, path:… oder Name"));
  // textEdited reports typing only; text set by the syncer does not come back as a change.
  connect(query, &QLineEdit::textEdited, this,
          [this, id](const QString& text) { setGroupQuery(id, text); });
  h->addWidget(query, 1);

  auto* remove = new QToolButton(row);
  remove->setObjectName(QStringLiteral("groupDelete"));
  remove->setAutoRaise(true);
  remove->setIcon(Icons::icon(QStringLiteral("xmark"), Theme::ink(0.55)));
  remove->setIconSize(QSize(px(11), px(11)));
  remove->setToolTip(QStringLiteral("Gruppe löschen"));
  remove->setAccessibleName(QStringLiteral("Gruppe löschen"));
  remove->setCursor(Qt::PointingHandCursor);
  connect(remove, &QToolButton::clicked, this, [this, id] { removeGroup(id); });
  h->addWidget(remove);

  // The row re-reads its group; rows and their syncers come and go in syncGroups.
  m_rowSyncers.insert(key, [this, id, well, query] {
    for (const GraphGroup& g : settings().groups)
      if (g.id == id) {
        well->color = AppSettings::colorFromHex(g.colorHex);
        well->update();
        // Each key typed writes the record and may bring the sync back here. Setting the same text
        // again would throw the cursor to the end in the middle of a word.
        if (query->text() != g.query) {
          const QSignalBlocker block(query);
          query->setText(g.query);
        }
        return;
      }
  });
  return row;
}

void GraphSettingsPanel::syncGroups() {
  // The reference binds to a member of a temporary record, which keeps that whole record alive
  // until the function returns.
  const QList<GraphGroup>& groups = settings().groups;
  // A row per group, keyed by its id (and, for a repeated id, by its repetition).
  QStringList keys;
  for (const GraphGroup& g : groups) {
    const QString id = g.id.toString(QUuid::WithoutBraces);
    // Counts up to the first free number, so two groups with the same id A get the keys A#0 and
    // A#1 and each has its own row.
    int n = 0;
    while (keys.contains(id + u'#' + QString::number(n))) ++n;
    keys.append(id + u'#' + QString::number(n));
  }
  // The comparison includes the order: groups that only changed places keep their rows, but the
  // rows are put in again at their new positions.
  if (keys != m_groupKeys) {
    // Rows keep their identity by key: only rows of groups that left are removed.
    for (const QString& key : m_groupKeys)
      if (!keys.contains(key)) {
        QWidget* row = m_groupRows.take(key);
        m_rowSyncers.remove(key);
        // The click on a row's own delete button can lead here, so the row must outlive that
        // signal and is deleted later. Hiding it now takes it out of the height measured below.
        row->hide();
        row->deleteLater();
      }
    for (int i = 0; i < keys.size(); ++i) {
      QWidget* row = m_groupRows.value(keys[i]);
      if (!row) {
        row = groupRow(groups[i], keys[i]);
        m_groupRows.insert(keys[i], row);
      }
      // Taking the row out first and inserting it at i makes the layout follow the groups' order;
      // for a new row the removal does nothing.
      m_groupsLayout->removeWidget(row);
      m_groupsLayout->insertWidget(i, row);
      row->show();  // at once, so the height below counts it
    }
    m_groupKeys = keys;
    fitHeight();
  }
  // Runs even when no row came or went, since a colour or a query may have changed within a group.
  for (const auto& syncer : std::as_const(m_rowSyncers)) syncer();
}

// ---- Building ------------------------------------------------------------------------------

QWidget* GraphSettingsPanel::switchRow(const QString& text,
                                       std::function<bool(const GraphSettings&)> get,
                                       std::function<void(GraphSettings&, bool)> set) {
  auto* row = new QWidget(m_content);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(px(8));
  auto* label = new ElidedLabel(text, row);
  label->setFont(font(12, QFont::Normal));
  // Marks the label for restyle, which sets the text colour from this opacity; a label without the
  // property keeps its palette.
  label->setProperty("inkAlpha", 1.0);
  // A long label gives way to the switch at the panel's fixed width.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  label->setMinimumWidth(px(60));
  h->addWidget(label, 1);
  auto* toggle = new ToggleSwitch(row, m_scale);
  toggle->setAccessibleName(text);
  toggle->setObjectName(text);
  label->setBuddy(toggle);
  h->addWidget(toggle);
  connect(toggle, &QAbstractButton::toggled, this, [this, set](bool on) {
    GraphSettings s = settings();
    set(s, on);
    write(s);
  });
  m_syncers.append([this, toggle, get] {
    // Without the block, setting the switch would emit toggled and write the record again during a
    // sync.
    const QSignalBlocker block(toggle);
    toggle->setChecked(get(settings()));
  });
  return row;
}

QWidget* GraphSettingsPanel::sliderRow(const QString& text, double min, double max,
                                       std::function<double(const GraphSettings&)> get,
                                       std::function<void(GraphSettings&, double)> set) {
  auto* row = new QWidget(m_content);
  auto* v = new QVBoxLayout(row);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(px(2));
  auto* label = new QLabel(text, row);
  label->setFont(font(11, QFont::Normal));
  label->setProperty("inkAlpha", 0.55);
  v->addWidget(label);
  auto* slider = new QSlider(Qt::Horizontal, row);
  slider->setObjectName(text);
  slider->setAccessibleName(text);
  slider->setRange(0, sliderSteps);
  slider->setFixedHeight(px(16));
  label->setBuddy(slider);
  v->addWidget(slider);
  // Continuous: the slider's steps stand for the range, never rounded into the record.
  connect(slider, &QSlider::valueChanged, this, [this, set, min, max](int value) {
    // The step is turned into a value of the range: on the scale from 30 to 500, step 250 gives 30
    // + 470 * 0.25 = 147.5.
    GraphSettings s = settings();
    set(s, min + (max - min) * double(value) / sliderSteps);
    write(s);
  });
  m_syncers.append([this, slider, get, min, max] {
    // A stored value outside the range only puts the handle at its end; the record keeps the value
    // until the slider is moved.
    const double f = std::clamp((get(settings()) - min) / (max - min), 0.0, 1.0);
    const int value = int(std::lround(f * sliderSteps));
    // A value between two steps stays exact in the record: 10.004 on a range from 0 to 20 shows as
    // step 500, and with signals blocked 10 is not written over it.
    if (slider->value() == value) return;
    const QSignalBlocker block(slider);
    slider->setValue(value);
  });
  return row;
}

QWidget* GraphSettingsPanel::section(Section which, const QString& title, QWidget* content) {
  auto* box = new QWidget(m_content);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, px(2), 0, px(2));
  v->setSpacing(0);  // the 8 between header and body is the reveal's, so it opens with it
  auto* header = new SectionHeader(title, font(12.5, QFont::DemiBold), m_scale, box);
  header->setObjectName(sectionKey(which));
  header->setAccessibleName(title);
  // Uses clicked and not toggled, because syncSections also sets the checked state and must not
  // write the flag by doing so.
  connect(header, &QAbstractButton::clicked, this,
          [this, which] { setSectionOpen(which, !isSectionOpen(which)); });
  v->addWidget(header);
  // 15 is the header's chevron of 9 plus its gap of 6, so the body is indented to line up with the
  // title.
  content->setContentsMargins(px(15), 0, 0, 0);
  auto* reveal = new SectionReveal(content, px(8), box);
  v->addWidget(reveal);
  // syncSections casts these widgets back to SectionHeader and SectionReveal without a check, so
  // the two maps may hold no other types and need both entries for a section.
  m_sectionHeaders.insert(int(which), header);
  m_sectionBodies.insert(int(which), reveal);
  return box;
}

void GraphSettingsPanel::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setWidgetResizable(true);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setAttribute(Qt::WA_TranslucentBackground);
  m_scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(m_scroll);

  // Has no parent until setWidget hands it to the scroll area, which owns it from then on.
  m_content = new QWidget;
  m_content->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(m_content);
  column->setContentsMargins(px(12), px(12), px(12), px(12));
  column->setSpacing(px(6));

  const auto body = [this] {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(px(8));
    return std::make_pair(w, v);
  };

  // Filter.
  {
    auto [w, v] = body();
    if (!m_isLocal) {
      auto* search = new QLineEdit(w);
      search->setObjectName(QStringLiteral("search"));
      search->setFont(font(12, QFont::Normal));
      search->setPlaceholderText(QStringLiteral("Dateien durchsuchen …"));
      search->setToolTip(QStringLiteral("Wörter im Namen, #tag oder path:Ordner"));
      search->setClearButtonEnabled(true);
      connect(search, &QLineEdit::textChanged, this, [this](const QString& text) {
        GraphSettings s = settings();
        // textChanged also fires for text set by code, so an unchanged search is not written
        // again.
        if (s.filter.search == text) return;
        s.filter.search = text;
        write(s);
      });
      m_syncers.append([this, search] {
        if (search->text() == settings().filter.search) return;
        const QSignalBlocker block(search);
        search->setText(settings().filter.search);
      });
      v->addWidget(search);
    } else {
      auto* depth = new QSpinBox(w);
      depth->setObjectName(QStringLiteral("depth"));
      depth->setFont(font(12, QFont::Normal));
      depth->setRange(1, 5);
      depth->setPrefix(QStringLiteral("Tiefe: "));
      depth->setAccessibleName(QStringLiteral("Tiefe"));
      connect(depth, &QSpinBox::valueChanged, this, [this](int value) {
        GraphSettings s = settings();
        s.depth = value;
        write(s);
      });
      m_syncers.append([this, depth] {
        const QSignalBlocker block(depth);
        // The stored depth is clamped as a 64-bit number before it is narrowed, so a huge value
        // shows as 5 and does not wrap around. With signals blocked, the clamped number is not
        // written back.
        depth->setValue(int(std::clamp<qint64>(settings().depth, 1, 5)));
      });
      v->addWidget(depth, 0, Qt::AlignLeft);
      v->addWidget(switchRow(
          QStringLiteral("Eingehende Links"), [](const GraphSettings& s) { return s.incoming; },
          [](GraphSettings& s, bool on) { s.incoming = on; }));
      v->addWidget(switchRow(
          QStringLiteral("Ausgehende Links"), [](const GraphSettings& s) { return s.outgoing; },
          [](GraphSettings& s, bool on) { s.outgoing = on; }));
      v->addWidget(switchRow(
          QStringLiteral("Links zwischen Nachbarn"),
          [](const GraphSettings& s) { return s.neighborLinks; },
          [](GraphSettings& s, bool on) { s.neighborLinks = on; }));
    }
    using Flag = bool GraphFilter::*;
    // Each entry pairs a label with a pointer to a member of the filter, so one pair of lambdas
    // serves every switch. They capture the pointer by value, since the table is gone once the
    // block ends.
    const std::pair<const char*, Flag> flags[] = {
        {"Tags", &GraphFilter::showTags},
        {"Tote Links", &GraphFilter::showUnresolved},
        {"Unverknüpfte", &GraphFilter::showOrphans},
        {"Tagesnotizen", &GraphFilter::showDaily},
        {"Lose Dateien", &GraphFilter::showFiles},
        {"Unterseiten am Projekt", &GraphFilter::showStructure}};
    for (const auto& [text, flag] : flags)
      v->addWidget(switchRow(
          QString::fromUtf8(text), [flag](const GraphSettings& s) { return s.filter.*flag; },
          [flag](GraphSettings& s, bool on) { s.filter.*flag = on; }));
    column->addWidget(section(Section::filter, QStringLiteral("Filter"), w));
  }

  // Groups.
  {
    auto [w, v] = body();
    // The rows have a container of their own, apart from the button below, so a position in
    // m_groupsLayout is the same as the index of the group.
    auto* rows = new QWidget(w);
    m_groupsLayout = new QVBoxLayout(rows);
    m_groupsLayout->setContentsMargins(0, 0, 0, 0);
    m_groupsLayout->setSpacing(px(8));
    v->addWidget(rows);
    auto* add = new QPushButton(QStringLiteral("Neue Gruppe"), w);
    add->setObjectName(QStringLiteral("addGroup"));
    add->setFont(font(12, QFont::Normal));
    connect(add, &QPushButton::clicked, this, [this] { addGroup(); });
    v->addWidget(add, 0, Qt::AlignLeft);
    column->addWidget(section(Section::groups, QStringLiteral("Gruppen"), w));
  }

  // Display.
  {
    auto [w, v] = body();
    // The universe switch appears only in the panel of the global record.
    if (!m_isLocal)
      v->addWidget(switchRow(
          QStringLiteral("Universum"), [](const GraphSettings& s) { return s.universe; },
          [](GraphSettings& s, bool on) { s.universe = on; }));
    v->addWidget(switchRow(
        QStringLiteral("Pfeile"), [](const GraphSettings& s) { return s.arrows; },
        [](GraphSettings& s, bool on) { s.arrows = on; }));
    v->addWidget(sliderRow(
        QStringLiteral("Text-Einblendung"), 0.2, 3,
        [](const GraphSettings& s) { return s.labelZoom; },
        [](GraphSettings& s, double x) { s.labelZoom = x; }));
    v->addWidget(sliderRow(
        QStringLiteral("Knotengröße"), 0.3, 3, [](const GraphSettings& s) { return s.nodeSize; },
        [](GraphSettings& s, double x) { s.nodeSize = x; }));
    v->addWidget(sliderRow(
        QStringLiteral("Linienstärke"), 0.2, 3, [](const GraphSettings& s) { return s.lineWidth; },
        [](GraphSettings& s, double x) { s.lineWidth = x; }));
    auto* animate = new QPushButton(QStringLiteral("Animieren"), w);
    animate->setObjectName(QStringLiteral("animate"));
    animate->setFont(font(12, QFont::Normal));
    connect(animate, &QPushButton::clicked, this, [this] {
      // Calling an empty std::function throws, so a host may leave the callback out and the button
      // then does nothing.
      if (m_onAnimate) m_onAnimate();
    });
    v->addWidget(animate, 0, Qt::AlignLeft);
    column->addWidget(section(Section::display, QStringLiteral("Darstellung"), w));
  }

  // Forces.
  {
    auto [w, v] = body();
    v->addWidget(sliderRow(
        QStringLiteral("Zentrum"), 0, 1, [](const GraphSettings& s) { return s.forces.center; },
        [](GraphSettings& s, double x) { s.forces.center = x; }));
    v->addWidget(sliderRow(
        QStringLiteral("Abstoßung"), 0, 20, [](const GraphSettings& s) { return s.forces.repel; },
        [](GraphSettings& s, double x) { s.forces.repel = x; }));
    v->addWidget(sliderRow(
        QStringLiteral("Anziehung"), 0, 1, [](const GraphSettings& s) { return s.forces.link; },
        [](GraphSettings& s, double x) { s.forces.link = x; }));
    v->addWidget(sliderRow(
        QStringLiteral("Link-Länge"), 30, 500,
        [](const GraphSettings& s) { return s.forces.linkDistance; },
        [](GraphSettings& s, double x) { s.forces.linkDistance = x; }));
    column->addWidget(section(Section::forces, QStringLiteral("Kräfte"), w));
  }

  auto* reset = new QPushButton(QStringLiteral("Standard wiederherstellen"), m_content);
  reset->setObjectName(QStringLiteral("reset"));
  reset->setFlat(true);
  reset->setFont(font(11, QFont::Normal));
  reset->setCursor(Qt::PointingHandCursor);
  // The colour is written into the style sheet as text and does not follow the theme by itself;
  // restyle has to set the same sheet again with the new ink.
  reset->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                           .arg(Theme::ink(0.55).name(QColor::HexArgb)));
  connect(reset, &QPushButton::clicked, this, [this] {
    if (m_onReset) m_onReset();
  });
  column->addSpacing(px(4));
  column->addWidget(reset, 0, Qt::AlignLeft);
  // Takes up spare height at the bottom, so the sections stay together at the top when the content
  // is shorter than the view.
  column->addStretch(1);

  m_scroll->setWidget(m_content);
  // Repeated on purpose: setWidget switches the background fill on, and the content would then
  // cover the rounded background painted by the panel.
  m_content->setAutoFillBackground(false);
}

void GraphSettingsPanel::restyle() {
  for (QLabel* label : findChildren<QLabel*>()) {
    const QVariant alpha = label->property("inkAlpha");
    if (!alpha.isValid()) continue;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Theme::ink(alpha.toDouble()));
    label->setPalette(p);
  }
  if (auto* reset = findChild<QPushButton*>(QStringLiteral("reset")))
    reset->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                             .arg(Theme::ink(0.55).name(QColor::HexArgb)));
}

void GraphSettingsPanel::sync() {
  syncGroups();
  for (const auto& syncer : m_syncers) syncer();
  syncSections();
}

void GraphSettingsPanel::syncSections() {
  // A visible panel opens and closes a section over 0.15 s (ease-out); a hidden one, or the
  // first sync, jumps. The flag is the end state; the animation only shows the way there.
  bool changed = false;
  for (auto it = m_sectionBodies.cbegin(); it != m_sectionBodies.cend(); ++it) {
    const int key = it.key();
    const bool open = isSectionOpen(Section(key));
    auto* header = static_cast<SectionHeader*>(m_sectionHeaders.value(key));
    auto* reveal = static_cast<SectionReveal*>(it.value());
    if (header->isChecked() != open) header->setChecked(open);
    const auto running = m_sectionAnimations.constFind(key);
    // An entry can stay in the map after its animation was deleted, so the pointer has to be
    // tested as well as the key.
    const bool animating = running != m_sectionAnimations.cend() && !running->isNull();
    // An animation already on its way to the wanted end runs on; a repeated sync would otherwise
    // restart it each time.
    if (animating && (*running)->endValue().toDouble() == (open ? 1.0 : 0.0)) continue;
    // At rest and in place means that both the visibility and the fraction match the flag. Only
    // the chevron is then set, and the height stays as it is.
    if (!animating && reveal->isHidden() != open && reveal->shown() == (open ? 1.0 : 0.0)) {
      header->setTurn(open ? 1 : 0);
      continue;
    }
    if (animating) (*running)->stop();

    // An opening body is there at once (at no height yet), so its controls can be reached; a
    // closing one goes when it has no height left.
    const auto apply = [header, reveal, open](double shown) {
      header->setTurn(shown);
      reveal->setShown(shown);
      reveal->setVisible(open || shown > 0);
    };
    // A hidden reveal counts as closed whatever fraction it holds, since that starts at 1. A
    // section stopped halfway, say at 0.3, turns back from there.
    const double from = reveal->isHidden() ? 0.0 : reveal->shown();
    if (!isVisible() || from == (open ? 1.0 : 0.0)) {
      apply(open ? 1 : 0);
      changed = true;
      continue;
    }
    // Shows an opening body before the first animation step and, for a section that turns back,
    // keeps the place it had reached.
    apply(from);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(open ? 1.0 : 0.0);
    animation->setDuration(sectionAnimationMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, apply](const QVariant& v) {
      apply(v.toDouble());
      // The panel's own height follows each step, so its host can move along with the opening
      // section.
      fitHeight();
    });
    m_sectionAnimations.insert(key, animation);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    changed = true;
  }
  // One measurement after the loop covers all sections that changed in this pass.
  if (changed) fitHeight();
}

QSize GraphSettingsPanel::sizeHint() const {
  const int content = m_content->layout()->sizeHint().height();
  // The limit is already in pixels while maxHeight is in points and needs px; 0 or less means no
  // extra limit. Content 300 high under a limit of 200 gives 200 where the maximum is larger, and
  // the rest scrolls.
  const int limit = m_heightLimit > 0 ? std::min(m_heightLimit, px(maxHeight)) : px(maxHeight);
  return {px(panelWidth), std::min(content, limit)};
}

void GraphSettingsPanel::setHeightLimit(int limit) {
  if (limit == m_heightLimit) return;
  m_heightLimit = limit;
  fitHeight();
}

void GraphSettingsPanel::fitHeight() {
  // Shown and hidden parts invalidate their layouts only as posted events; the height is
  // needed now, so every nested layout is made to measure afresh.
  for (QWidget* w : m_content->findChildren<QWidget*>()) {
    if (QLayout* l = w->layout()) l->invalidate();
    w->updateGeometry();
  }
  m_content->layout()->invalidate();
  const QSize hint = sizeHint();
  // No signal without a change of size: hosts lay out again on heightChanged, and this stops
  // needless rounds.
  if (hint == size()) return;
  // Resizes before the signal, because a host reads the panel's new size while handling it.
  resize(hint);
  emit heightChanged();
}

// The widget's own background is translucent, so the corners outside this rounded shape stay clear
// and show what lies behind the panel.
void GraphSettingsPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = 12 * m_scale;
  p.setPen(QPen(Theme::ink(0.08), 1));
  p.setBrush(Theme::panelBackground());
  p.drawRoundedRect(r, radius, radius);
}
