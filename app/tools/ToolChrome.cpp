/*
 * Supplies the look shared by the tool views and the popover that edits a tool's permissions.
 * Colours come from the theme, either as style sheet text or directly while painting. WrappedLabel
 * breaks its text in one method that serves both height and painting, so the two agree at a given
 * width. In the popover a click changes a copy of the manifest, passes it to the application
 * state, reads the tool back and redraws from that. Consent to shell commands is kept apart from
 * the manifest, in the user defaults under the tool's slug.
 */
#include "app/tools/ToolChrome.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/look/Theme.h"
#include "app/state/AppServices.h"
#include "app/state/AppState.h"
#include "app/tools/ToolShell.h"
#include "platform/UserDefaults.h"

namespace ToolChrome {

UserDefaults& defaults() {
  // Before the application's services exist, or after they are gone, the standard store is used.
  if (AppServices* s = AppServices::shared()) return s->defaults();
  return UserDefaults::standard();
}

namespace {
QString css(const QColor& c) {
  // Alpha is written as a fraction with three decimals, so an opacity of 0.55 becomes 0.550.
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(QString::number(c.alphaF(), 'f', 3));
}
}  // namespace

QString inkCss(double alpha) { return css(Theme::inkNS(alpha)); }
QString accentCss(double alpha) {
  QColor c = Theme::accent();
  c.setAlphaF(alpha);
  return css(c);
}

QList<ToolPermission> sortedPermissions(const ToolManifest& manifest) {
  QList<ToolPermission> out;
  for (ToolPermission p : ToolPermissions::allCases())
    if (manifest.permissions.contains(p)) out.append(p);
  // Sorting by raw name gives the same manifest the same order on every call, independent of how
  // allCases is arranged.
  std::sort(out.begin(), out.end(), [](ToolPermission a, ToolPermission b) {
    return ToolPermissions::toRaw(a) < ToolPermissions::toRaw(b);
  });
  return out;
}

}  // namespace ToolChrome

WrappedLabel::WrappedLabel(int maxLines, QWidget* parent) : QLabel(parent), m_maxLines(maxLines) {
  setTextFormat(Qt::PlainText);
  QSizePolicy policy = sizePolicy();
  // Layouts ask for heightForWidth only when the size policy carries this flag; without it the
  // label would not grow as its text wraps.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QStringList WrappedLabel::lines(int width) const {
  QStringList out;
  const QString content = text();
  // No lines are returned for empty text or a width used up by margins; callers have to cope with
  // an empty list.
  if (content.isEmpty() || width <= 0) return out;
  QTextLayout layout(content, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    // The width has to be set before textLength is read, since this call decides where the line
    // ends.
    line.setLineWidth(width);
    // With m_maxLines 3, two lines are taken as wrapped; at out.size() == 2 the third gets
    // everything from its start onwards. Simplifying turns line breaks into spaces, so that the
    // rest fits on one line. A limit of 0 never matches and the text wraps to its end.
    if (m_maxLines > 0 && out.size() == m_maxLines - 1) {
      // The last line allowed takes the rest of the text, cut with "…" when it runs on.
      out.append(fontMetrics().elidedText(content.mid(line.textStart()).simplified(),
                                          Qt::ElideRight, width));
      break;
    }
    out.append(content.mid(line.textStart(), line.textLength()));
  }
  layout.endLayout();
  return out;
}

int WrappedLabel::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  // Measures the same inner width that paintEvent uses. Three lines at a spacing of 15 with
  // margins of 2 above and below give 49; empty text still takes the height of one line.
  const int count = std::max<int>(1, lines(width - m.left() - m.right()).size());
  return count * fontMetrics().lineSpacing() + m.top() + m.bottom();
}

QSize WrappedLabel::minimumSizeHint() const {
  // Any width will do: the text wraps anywhere.
  return {fontMetrics().averageCharWidth() * 4, fontMetrics().lineSpacing()};
}

void WrappedLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(foregroundRole()));
  const QRect box = contentsRect();
  const QStringList shown = lines(box.width());
  const int spacing = fontMetrics().lineSpacing();
  // Centres the block vertically: two lines of 16 in a box of 50 start 9 below its top. When the
  // lines need more than the box, the offset stays 0, so the first line remains visible and the
  // last ones are cut.
  int y = box.top() + std::max(0, (box.height() - int(shown.size()) * spacing) / 2);
  for (const QString& line : shown) {
    p.drawText(QRect(box.left(), y, box.width(), spacing), Qt::AlignLeft | Qt::AlignVCenter,
               line.trimmed());
    y += spacing;
  }
}

PermissionChip::PermissionChip(ToolPermission permission, QWidget* parent)
    : QWidget(parent), m_permission(permission) {
  setToolTip(ToolPermissions::detail(permission).toHtmlEscaped());
  setFont(Font::adhd(10, QFont::Medium));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The colours are read from the theme during painting, so a repaint is enough to follow a
  // change.
  connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
}

QSize PermissionChip::sizeHint() const {
  const QFontMetrics fm(font());
  // The text is drawn centred, so the extra 14 and 6 split into 7 at each side and 3 above and
  // below: a label 40 wide in a font 12 high gives a chip of 54 by 18.
  return {fm.horizontalAdvance(ToolPermissions::label(m_permission)) + 14, fm.height() + 6};
}

void InkFill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::inkNS(m_alpha));
  // A radius of 0 fills the whole rectangle with square corners.
  if (m_radius > 0)
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
  else
    p.drawRect(rect());
}

void PermissionChip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::inkNS(0.06));
  // A radius of half the height turns the ends into half circles; a chip 18 high is drawn 17 high
  // with a radius of 8.5.
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  // The shell permission alone stands out in the accent colour.
  p.setPen(m_permission == ToolPermission::shell ? Theme::accent() : Theme::inkNS(0.55));
  p.setFont(font());
  p.drawText(rect(), Qt::AlignCenter, ToolPermissions::label(m_permission));
}

ToolPermissionsPopover::ToolPermissionsPopover(AppState& state, const Tool& tool, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_state(state), m_tool(tool) {
  setObjectName(QStringLiteral("toolPermissions"));
  // Keeps the corners outside the rounded panel, which paintEvent draws itself, see-through.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedWidth(320);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->setSpacing(12);
  auto* title = new QLabel(QStringLiteral("Berechtigungen"), this);
  title->setFont(Font::adhd(13, QFont::DemiBold));
  layout->addWidget(title);
  for (ToolPermission p : ToolPermissions::allCases()) {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox(row);
    box->setObjectName(ToolPermissions::toRaw(p));
    box->setAccessibleName(ToolPermissions::label(p));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* label = new QLabel(ToolPermissions::label(p), row);
    label->setFont(Font::adhd(12));
    label->setBuddy(box);
    auto* help = new QLabel(ToolPermissions::detail(p), row);
    // The names "help" and "faint" are what the style sheet in refresh selects by; a label without
    // one gets the strongest ink.
    help->setObjectName(QStringLiteral("help"));
    help->setFont(Font::adhd(10.5));
    help->setWordWrap(true);
    texts->addWidget(label);
    texts->addWidget(help);
    h->addWidget(box, 0, Qt::AlignTop);
    h->addLayout(texts, 1);
    layout->addWidget(row);
    // The boxes are stored in the order of allCases, and both toggle and refresh find a box by
    // that index, so no row may be skipped or moved on its own.
    m_toggles.append(box);
    // `clicked` comes from the user only. With `toggled`, the setChecked calls in refresh would
    // run switched again.
    connect(box, &QCheckBox::clicked, this, [this, p](bool on) { switched(p, on); });
  }
  m_approvalRow = new QWidget(this);
  auto* approval = new QHBoxLayout(m_approvalRow);
  approval->setContentsMargins(0, 0, 0, 0);
  m_approval = new QLabel(m_approvalRow);
  m_approval->setObjectName(QStringLiteral("help"));
  m_approval->setFont(Font::adhd(11));
  m_revoke = new QPushButton(QStringLiteral("Widerrufen"), m_approvalRow);
  m_revoke->setFont(Font::adhd(11));
  approval->addWidget(m_approval);
  approval->addStretch(1);
  approval->addWidget(m_revoke);
  layout->addWidget(m_approvalRow);
  connect(m_revoke, &QPushButton::clicked, this, [this] {
    // Takes back the consent only; the shell permission stays in the manifest and its box stays
    // ticked.
    ToolShellApproval::revoke(ToolChrome::defaults(), m_tool.slug);
    refresh();
  });
  auto* foot = new QLabel(
      QStringLiteral("Die Werte stehen in tool.json; Claude Code darf sie ebenfalls setzen."),
      this);
  foot->setObjectName(QStringLiteral("faint"));
  foot->setFont(Font::adhd(10.5));
  foot->setWordWrap(true);
  layout->addWidget(foot);
  // refresh also rebuilds the style sheet, which makes it the handler for theme changes.
  connect(Theme::changes(), &ThemeChanges::changed, this, &ToolPermissionsPopover::refresh);
  refresh();
}

QCheckBox* ToolPermissionsPopover::toggle(ToolPermission p) const {
  // A permission that is not listed has index -1, for which value returns null instead of failing.
  return m_toggles.value(int(ToolPermissions::allCases().indexOf(p)));
}

void ToolPermissionsPopover::setTool(const Tool& tool) {
  m_tool = tool;
  refresh();
}

void ToolPermissionsPopover::refresh() {
  setStyleSheet(
      QStringLiteral("QLabel{color:%1;} QLabel#help{color:%2;} QLabel#faint{color:%3;}")
          .arg(ToolChrome::inkCss(0.92), ToolChrome::inkCss(0.55), ToolChrome::inkCss(0.3)));
  for (int i = 0; i < m_toggles.size(); ++i)
    m_toggles[i]->setChecked(m_tool.manifest.permissions.contains(ToolPermissions::allCases()[i]));
  const bool shell = m_tool.manifest.permissions.contains(ToolPermission::shell);
  const bool approved = ToolShellApproval::approved(ToolChrome::defaults()).contains(m_tool.slug);
  // The row shows only while the tool holds the shell permission, and the revoke button only once
  // consent is given. A tool with the permission but no consent shows just the note about the
  // first call.
  m_approvalRow->setVisible(shell);
  m_approval->setText(approved ? QStringLiteral("Befehle freigegeben")
                               : QStringLiteral("Befehle: Freigabe beim ersten Aufruf"));
  m_revoke->setVisible(approved);
}

void ToolPermissionsPopover::switched(ToolPermission p, bool on) {
  // Edits a copy, so m_tool keeps the old manifest until the application state has taken the new
  // one.
  ToolManifest manifest = m_tool.manifest;
  if (on) {
    manifest.permissions.insert(p);
  } else {
    manifest.permissions.remove(p);
    // A later grant starts without the old consent.
    if (p == ToolPermission::shell) ToolShellApproval::revoke(ToolChrome::defaults(), m_tool.slug);
  }
  const QString slug = m_tool.slug;
  m_state.updateManifest(manifest, m_tool);
  // Reads back what the application state now holds, so the boxes show the stored permissions and
  // not merely the click. If the tool is gone, the old copy stays and refresh sets the box back.
  if (auto fresh = m_state.tool(slug)) m_tool = *fresh;
  refresh();
}

void ToolPermissionsPopover::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Insetting by half a pixel centres the 1 pixel outline on whole pixels: at a width of 320 it
  // runs from 0.5 to 319.5 and is not cut at the edge.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setBrush(Theme::panelBackground());
  p.setPen(QPen(Theme::inkNS(0.08), 1));
  p.drawRoundedRect(r, 10, 10);
}
