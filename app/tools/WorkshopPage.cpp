/*
 * Builds the workshop page: a scrolling column with a header, an introduction and two grids of
 * tiles, one for ordinary tools and one for start-page widgets. When the tool list changes,
 * rebuild() makes new tiles and hands them to the grids, which own and place them; a theme change
 * goes through restyle(). Tiles measure and paint with the same geometry helpers, and grids
 * compute their height and their placement with the same arithmetic, so each pair has to be
 * changed together. A click on a tile records the selection in the application state.
 */
#include "app/tools/WorkshopPage.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

#include "app/look/Controls.h"
#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "app/state/RequestHub.h"
#include "app/tools/NewToolSheet.h"
#include "app/tools/ToolChrome.h"
#include "app/tools/ToolContextMenu.h"

namespace {

constexpr int kPad = 14;
constexpr int kIcon = 28;
constexpr int kSpacing = 10;

QFont nameFont() { return Font::adhd(14, QFont::DemiBold); }
QFont descriptionFont() { return Font::adhd(12); }
QFont chipFont() { return Font::adhd(10, QFont::Medium); }
int chipHeight() { return QFontMetrics(chipFont()).height() + 6; }

// The text cut to at most `lines` lines of `width`, the last one elided.
QStringList wrapped(const QString& text, const QFont& font, qreal width, int lines) {
  QStringList out;
  QTextLayout layout(text, font);
  layout.beginLayout();
  for (int i = 0; i < lines; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    out.append(text.mid(line.textStart(), line.textLength()));
  }
  // One line beyond the limit is requested just to learn whether text is left over. This has to
  // happen before endLayout(), which closes the layout for new lines.
  const bool more = layout.createLine().isValid();
  layout.endLayout();
  // The last line fits the width by itself, so elidedText would leave it alone and hide that text
  // is missing. The added dots usually push it past the width, so it is cut and ends in an
  // ellipsis.
  if (more && !out.isEmpty())
    out.last() = QFontMetrics(font).elidedText(out.last() + QStringLiteral("…………"), Qt::ElideRight,
                                               int(width));
  return out;
}

}  // namespace

// ---- Tile -----------------------------------------------------------------------------

ToolTile::ToolTile(AppState& state, const Tool& tool, QWidget* parent)
    : QAbstractButton(parent), m_state(state), m_tool(tool) {
  setObjectName(QStringLiteral("toolTile"));
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(tool.manifest.name);
  // The height follows from the width, because the description and the chips wrap. A layout asks
  // heightForWidth() only when the policy says so.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  connect(this, &QAbstractButton::clicked, this,
          [this] { m_state.setLastSelection(QStringLiteral("t:") + m_tool.slug); });
}

QString ToolTile::descriptionText() const {
  return m_tool.manifest.description.isEmpty() ? QStringLiteral("Ohne Beschreibung")
                                               : m_tool.manifest.description;
}

// The block starts below the icon, at 14 + 28 + 10 = 52, and is 28 narrower than the tile. Its
// height is that of the one or two lines really needed, so the chips move up under a short
// description.
QRectF ToolTile::descriptionRect(int width) const {
  const int lines = int(wrapped(descriptionText(), descriptionFont(), width - 2 * kPad, 2).size());
  const qreal h = std::max(1, lines) * QFontMetricsF(descriptionFont()).lineSpacing();
  return {qreal(kPad), qreal(kPad + kIcon + kSpacing), qreal(width - 2 * kPad), h};
}

QList<QRectF> ToolTile::chipRects(int width) const {
  // The chips wrap onto further rows rather than run past the tile's edge.
  QList<QRectF> out;
  const QFontMetricsF fm(chipFont());
  const qreal top = descriptionRect(width).bottom() + kSpacing;
  qreal x = kPad, y = top;
  for (ToolPermission perm : ToolChrome::sortedPermissions(m_tool.manifest)) {
    const qreal w = fm.horizontalAdvance(ToolPermissions::label(perm)) + 14;
    // The chip moves to a new row when it would cross the right padding: in a tile 200 wide the
    // limit is 186, so a chip of 70 at x = 120 would end at 190 and wraps. The first chip of a row
    // stays even if it is too wide, since a new row would give it no more room.
    if (x > kPad && x + w > width - kPad) {
      x = kPad;
      y += chipHeight() + 4;
    }
    out.append(QRectF(x, y, w, chipHeight()));
    x += w + 4;
  }
  return out;
}

// Without chips the height of one chip row is still reserved, so such a tile is as tall as one
// with a single row of them. Rounding up keeps fractional font heights from clipping the bottom.
int ToolTile::heightForWidth(int width) const {
  const QList<QRectF> chips = chipRects(width);
  const qreal bottom = chips.isEmpty() ? descriptionRect(width).bottom() + kSpacing + chipHeight()
                                       : chips.last().bottom();
  return int(std::ceil(bottom)) + kPad;
}

QSize ToolTile::sizeHint() const {
  return {ToolTileGrid::maxColumn, heightForWidth(ToolTileGrid::maxColumn)};
}

void ToolTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Reached with Tab, the tile is ringed in the accent (Space opens it); otherwise a faint line.
  const qreal inset = hasFocus() ? 0.75 : 0.5;
  // The inset is half the pen's width, 0.75 for the 1.5 ring and 0.5 for the thin line, so the
  // whole stroke falls inside the widget.
  const QRectF card = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  p.setPen(hasFocus() ? QPen(Theme::accent(), 1.5) : QPen(Theme::inkNS(0.08), 1));
  p.setBrush(Theme::inkNS(m_hovering ? 0.05 : 0.04));
  p.drawRoundedRect(card, 14, 14);

  const QRectF icon(kPad, kPad, kIcon, kIcon);
  QColor tint = Theme::accent();
  tint.setAlphaF(0.12);
  p.setPen(Qt::NoPen);
  p.setBrush(tint);
  p.drawRoundedRect(icon, 8, 8);
  Icons::paint(p, Icons::glyphRect(icon.center(), 16), m_tool.manifest.icon, Theme::accent());

  p.setFont(nameFont());
  p.setPen(Theme::inkNS(0.92));
  const QRectF nameRect(icon.right() + kSpacing, kPad, width() - icon.right() - kSpacing - kPad,
                        kIcon);
  p.drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(nameFont())
                 .elidedText(m_tool.manifest.name, Qt::ElideRight, int(nameRect.width())));

  // Uses the same rectangle, font and limit of two lines as the measurement, so the text fills
  // just the space that heightForWidth() counted. A tile stretched to the height of its row keeps
  // its content at the top.
  const QRectF desc = descriptionRect(width());
  p.setFont(descriptionFont());
  p.setPen(Theme::inkNS(0.55));
  const QStringList lines = wrapped(descriptionText(), descriptionFont(), desc.width(), 2);
  const qreal lineHeight = QFontMetricsF(descriptionFont()).lineSpacing();
  for (int i = 0; i < lines.size(); ++i)
    p.drawText(QRectF(desc.left(), desc.top() + i * lineHeight, desc.width(), lineHeight),
               Qt::AlignLeft | Qt::AlignVCenter, lines[i].trimmed());

  p.setFont(chipFont());
  const QList<ToolPermission> perms = ToolChrome::sortedPermissions(m_tool.manifest);
  // Rectangles and permissions share an index: chipRects() walks the same sorted list, so both
  // have the same length and order.
  const QList<QRectF> chips = chipRects(width());
  for (int i = 0; i < perms.size(); ++i) {
    const QRectF& chip = chips[i];
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::inkNS(0.06));
    p.drawRoundedRect(chip, chip.height() / 2, chip.height() / 2);
    p.setPen(perms[i] == ToolPermission::shell ? Theme::accent() : Theme::inkNS(0.55));
    p.drawText(chip, Qt::AlignCenter, ToolPermissions::label(perms[i]));
  }
}

void ToolTile::enterEvent(QEnterEvent* event) {
  m_hovering = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ToolTile::leaveEvent(QEvent* event) {
  m_hovering = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ToolTile::contextMenuEvent(QContextMenuEvent* event) {
  // popup() returns at once, so the menu must live on the heap and delete itself when closed.
  auto* menu = new ToolContextMenu(m_state, m_tool, this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// ---- Grid -----------------------------------------------------------------------------

int ToolTileGrid::columnsFor(int width) { return std::max(1, (width + gap) / (minColumn + gap)); }

int ToolTileGrid::columns() const { return columnsFor(width()); }

// The grid owns its tiles: the former ones are deleted here, so the new list must not contain any
// of them. Tiles arrive without a parent and are shown explicitly, since a child added to a
// visible widget stays hidden.
void ToolTileGrid::setTiles(const QList<ToolTile*>& tiles) {
  qDeleteAll(m_tiles);
  m_tiles = tiles;
  for (ToolTile* t : m_tiles) {
    t->setParent(this);
    t->show();
  }
  updateGeometry();
  // Placed directly, because new tiles at an unchanged size bring no resize event.
  place();
}

int ToolTileGrid::heightForWidth(int width) const {
  if (m_tiles.isEmpty()) return 0;
  // n columns need n * minColumn + (n - 1) * gap, which is why columnsFor() adds one gap to the
  // width before dividing. Were minColumn 200 and gap 10, a width of 620 would give 630 / 210 = 3
  // columns, and 619 would give 2. At least one column remains on a narrow page.
  const int cols = columnsFor(width);
  // The gaps are taken off before the width is shared out, and the cap leaves free space at the
  // right instead of stretching the tiles.
  const int column = std::min(maxColumn, (width - gap * (cols - 1)) / cols);
  int total = 0;
  for (int start = 0; start < m_tiles.size(); start += cols) {
    int row = 0;
    for (int i = start; i < std::min<int>(start + cols, int(m_tiles.size())); ++i)
      row = std::max(row, m_tiles[i]->heightForWidth(column));
    // The gap is counted before each row but the first: rows of 100 and 120 make 220 plus one gap.
    total += row + (start > 0 ? gap : 0);
  }
  return total;
}

QSize ToolTileGrid::sizeHint() const { return {3 * maxColumn, heightForWidth(3 * maxColumn)}; }

void ToolTileGrid::resizeEvent(QResizeEvent*) { place(); }

// Repeats the arithmetic of heightForWidth(); if the two drift apart, the last row is cut off or
// leaves a blank strip. A first pass finds the tallest tile of the row, a second gives that height
// to the whole row.
void ToolTileGrid::place() {
  const int cols = columns();
  const int column = std::min(maxColumn, (width() - gap * (cols - 1)) / cols);
  int y = 0;
  for (int start = 0; start < m_tiles.size(); start += cols) {
    int row = 0;
    for (int i = start; i < std::min<int>(start + cols, int(m_tiles.size())); ++i)
      row = std::max(row, m_tiles[i]->heightForWidth(column));
    for (int i = start; i < std::min<int>(start + cols, int(m_tiles.size())); ++i)
      m_tiles[i]->setGeometry((i - start) * (column + gap), y, column, row);
    y += row + gap;
  }
  // The minimum makes the surrounding layout grant the height the rows need. The resize this
  // causes leads back here, and the cycle ends once the height matches.
  if (height() != heightForWidth(width())) setMinimumHeight(heightForWidth(width()));
}

// ---- Page -----------------------------------------------------------------------------

WorkshopPage::WorkshopPage(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
  setObjectName(QStringLiteral("workshop"));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  scroll->viewport()->setAutoFillBackground(false);
  auto* holder = new QWidget;
  auto* across = new QHBoxLayout(holder);
  across->setContentsMargins(0, 0, 0, 0);
  m_column = new QWidget(holder);
  // On a wide window the column stops at 900, and the stretch after it takes the rest, which keeps
  // the column at the left.
  m_column->setMaximumWidth(900);
  across->addWidget(m_column, 1, Qt::AlignTop);
  across->addStretch(0);
  auto* column = new QVBoxLayout(m_column);
  column->setContentsMargins(28, 36, 28, 32);
  column->setSpacing(18);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  m_title = new QLabel(QStringLiteral("Werkstatt"), m_column);
  m_title->setFont(Font::adhd(28, QFont::Bold));
  m_new = new QPushButton(QStringLiteral("Neues Werkzeug"), m_column);
  m_new->setObjectName(QStringLiteral("newTool"));
  m_new->setFont(Font::adhd(12, QFont::DemiBold));
  m_new->setCursor(Qt::PointingHandCursor);
  header->addWidget(m_title);
  header->addStretch(1);
  header->addWidget(m_new);
  column->addLayout(header);

  m_intro =
      new QLabel(QStringLiteral("Kleine Web-Tools, die KI für dich baut — gespeichert in „") +
                     QLatin1String(Tools::folderName) +
                     QStringLiteral("/“ und ganz lokal. Jedes Werkzeug darf nur, was in seinem "
                                    "tool.json steht."),
                 m_column);
  m_intro->setWordWrap(true);
  m_intro->setFont(Font::adhd(13));
  column->addWidget(m_intro);

  m_tools = new ToolTileGrid(m_column);
  column->addWidget(m_tools);

  m_empty = new InkFill(0.04, 14, m_column);
  m_empty->setObjectName(QStringLiteral("emptyState"));
  auto* empty = new QVBoxLayout(m_empty);
  empty->setContentsMargins(20, 20, 20, 20);
  empty->setSpacing(8);
  m_emptyTitle = new QLabel(QStringLiteral("Noch keine Werkzeuge"), m_empty);
  m_emptyTitle->setFont(Font::adhd(15, QFont::DemiBold));
  m_emptyText = new QLabel(
      QStringLiteral(
          "Beschreibe, was du brauchst — zum Beispiel „Stundenrechner mit Pausen“ oder "
          "„Checkliste für Go-lives, die ins Projekt-Vododi schreibt“. Claude Code baut es "
          "im Terminal, die eingebaute KI schreibt die Seite direkt."),
      m_empty);
  m_emptyText->setWordWrap(true);
  m_emptyText->setFont(Font::adhd(13));
  empty->addWidget(m_emptyTitle);
  empty->addWidget(m_emptyText);
  column->addWidget(m_empty);

  m_caption = new SectionLabel(QStringLiteral("Startseiten-Widgets"), 10, m_column);
  column->addWidget(m_caption);
  m_widgets = new ToolTileGrid(m_column);
  column->addWidget(m_widgets);
  column->addStretch(1);

  scroll->setWidget(holder);
  // setWidget turns the fill on, which would paint the widget palette's window colour (the
  // last applied look's, not the current one) over the window's own background.
  holder->setAutoFillBackground(false);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  connect(m_new, &QPushButton::clicked, this, &WorkshopPage::showNewToolSheet);
  connect(&RequestHub::instance(), &RequestHub::newToolRequested, this, [this] {
    // Only the page on screen listens; senders switch to "tools" first.
    if (isVisible()) showNewToolSheet();
  });
  connect(&state, &AppState::toolsChanged, this, &WorkshopPage::rebuild);
  // The style sheets hold fixed colour values, so they have to be written anew when the theme
  // changes.
  connect(Theme::changes(), &ThemeChanges::changed, this, &WorkshopPage::restyle);
  rebuild();
  restyle();
}

// Tiles are made afresh on each change of the list and not updated in place. They start without a
// parent; setTiles() takes them over and deletes the previous ones.
void WorkshopPage::rebuild() {
  QList<ToolTile*> tools, widgets;
  for (const Tool& t : m_state.tools())
    (t.manifest.isWidget() ? widgets : tools).append(new ToolTile(m_state, t));
  m_tools->setTiles(tools);
  m_widgets->setTiles(widgets);
  m_tools->setVisible(!tools.isEmpty());
  // Depends on the ordinary tools alone. With two widgets and no other tool, the empty box and the
  // widget grid are both visible.
  m_empty->setVisible(tools.isEmpty());
  m_caption->setVisible(!widgets.isEmpty());
  m_widgets->setVisible(!widgets.isEmpty());
}

// Tiles are left out, since they fetch their colours from the theme each time they paint. The
// labels and the button carry style sheets, and the plus icon is drawn in white to match the
// button's text.
void WorkshopPage::restyle() {
  const QString ink = ToolChrome::inkCss(0.92);
  const QString soft = ToolChrome::inkCss(0.55);
  m_title->setStyleSheet(QStringLiteral("color:%1;").arg(ink));
  m_emptyTitle->setStyleSheet(QStringLiteral("color:%1;").arg(ink));
  m_intro->setStyleSheet(QStringLiteral("color:%1;").arg(soft));
  m_emptyText->setStyleSheet(QStringLiteral("color:%1;").arg(soft));
  m_new->setIcon(Icons::icon(QStringLiteral("plus"), Qt::white));
  m_new->setStyleSheet(
      QStringLiteral(
          "QPushButton{background:%1;color:white;border:0;border-radius:6px;padding:5px 12px;}"
          "QPushButton:pressed{background:%2;}")
          .arg(ToolChrome::accentCss(), ToolChrome::accentCss(0.8)));
  update();
}

// Both the button and the request hub end up here, so a second request while the sheet is open
// does nothing. The sheet deletes itself when closed, so m_sheet has to be null again by then for
// it to open once more.
void WorkshopPage::showNewToolSheet() {
  if (m_sheet) return;
  m_sheet = new NewToolSheet(m_state, this);
  m_sheet->setAttribute(Qt::WA_DeleteOnClose);
  m_sheet->open();
}
