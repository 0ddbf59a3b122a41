/*
 * Turns the stored sidebar pins into clickable rows or tiles. App state signals, a change of the
 * pins key and a theme change all end in reload(), which resolves the pins through entries(),
 * compares the result with what was built last and rebuilds the column only on a difference. A
 * click passes its entry to navigate(), which hands the pin string to the app state. The tile grid
 * places its children itself, so its height follows from the width it is given.
 */
#include "app/widgets/PinnedWidget.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "app/state/SidebarItem.h"
#include "app/widgets/WidgetRow.h"
#include "core/vault/SidebarPins.h"
#include "platform/UserDefaults.h"

namespace {

// Tiles of at least 110 points, as many columns as fit.
class TileGrid : public QWidget {
 public:
  explicit TileGrid(QWidget* parent) : QWidget(parent) {}
  void add(QWidget* tile) {
    tile->setParent(this);
    m_tiles.append(tile);
    relayout();
  }
  bool hasHeightForWidth() const override { return true; }
  // Rounds the row count up: at width 230 there are 2 columns, so 3 tiles give (3 + 1) / 2 = 2
  // rows, two tile heights plus one gap of 6. The max keeps an empty grid at 0 instead of -6.
  int heightForWidth(int w) const override {
    const int cols = columns(w);
    const int rows = int((m_tiles.size() + cols - 1) / cols);
    return rows * tileHeight() + std::max(0, rows - 1) * 6;
  }
  QSize sizeHint() const override { return {230, heightForWidth(230)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { relayout(); }

 private:
  // n tiles need n * 110 + (n - 1) * 6, so one extra gap on the width makes a plain division work:
  // 225 gives 1 column, 226 gives 2. Never below 1, because the callers divide by it.
  int columns(int w) const { return std::max(1, (w + 6) / (110 + 6)); }
  int tileHeight() const { return m_tiles.isEmpty() ? 0 : m_tiles.first()->sizeHint().height(); }
  void relayout() {
    const int cols = columns(width());
    // The tiles share the leftover width: at 230 each of the 2 columns gets (230 - 6) / 2 = 112.
    const qreal tileW = (width() - (cols - 1) * 6.0) / cols;
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
      const int c = int(i % cols);
      const int r = int(i / cols);
      m_tiles.at(i)->setGeometry(int(c * (tileW + 6)), r * (tileHeight() + 6), int(tileW),
                                 tileHeight());
      // Qt keeps a child hidden that is added to an already visible parent until it is shown
      // explicitly.
      m_tiles.at(i)->show();
    }
    updateGeometry();
  }
  QList<QWidget*> m_tiles;
};

}  // namespace

PinnedTile::PinnedTile(const QString& symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_title(title) {
  setAccessibleName(title);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
}

QSize PinnedTile::sizeHint() const {
  const QFontMetricsF fm(Font::adhd(12));
  // Top margin 12, icon band 20, gap 6, one text line, bottom margin 12. paintEvent() places the
  // icon and title with the same numbers, so change both together.
  return {110, int(std::ceil(12 + 20 + 6 + fm.height() + 12))};
}

void PinnedTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 10, 10);
  p.fillPath(path, Theme::inkNS(hasFocus() ? 0.08 : 0.04));
  const QRectF r(rect());
  Icons::paint(p, Icons::glyphRect({r.center().x(), 12 + 10}, 16), m_symbol,
               Theme::palette().accentNS);
  const QFont f = Font::adhd(12);
  const QFontMetricsF fm(f);
  p.setFont(f);
  p.setPen(Theme::inkNS(0.92));
  const QRectF text(4, 12 + 20 + 6, r.width() - 8, fm.height());
  p.drawText(text, Qt::AlignCenter, fm.elidedText(m_title, Qt::ElideRight, text.width()));
}

PinnedWidget::PinnedWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent)
    : WidgetView(std::move(env), widget, parent) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  m_column->setSpacing(2);
  // this->env() is needed, since the parameter env hides the method and has already been moved
  // from. The braced list below compiles only while its signals share one signature.
  if (AppState* s = this->env().state) {
    for (auto signal : {&AppState::projectsChanged, &AppState::openFilesChanged,
                        &AppState::subpagesChanged, &AppState::toolsChanged})
      connect(s, signal, this, &PinnedWidget::reload);
  }
  if (UserDefaults* d = this->env().defaults)
    connect(d, &UserDefaults::changed, this, [this](const QString& key) {
      if (key == pinsKey) reload();
    });
  connect(Theme::changes(), &ThemeChanges::changed, this, [this] {
    // A new theme leaves the entries equal, so without this reset reload() would return early and
    // keep the old look.
    m_built = false;
    reload();
  });
  reload();
}

bool PinnedWidget::tiles() const {
  return option(QStringLiteral("mode"), QStringLiteral("list")) == QLatin1String("tiles");
}

// Keeps the pin order and skips a pin whose target is gone, without touching the stored setting.
// Without an app state the result is empty.
QList<PinnedWidget::Entry> PinnedWidget::entries() const {
  QList<Entry> out;
  AppState* s = env().state;
  if (!s) return out;
  const QString json = env().defaults
                           ? env().defaults->string(pinsKey).value_or(QStringLiteral("[]"))
                           : QStringLiteral("[]");
  const SidebarPins pins = SidebarPins::fromJson(json);
  for (const QString& pin : pins.items()) {
    const SidebarItem item = SidebarItem::fromRaw(pin);
    switch (item.kind) {
      case SidebarItem::Kind::project:
        for (const Project& p : s->projects())
          if (p.slug == item.payload) {
            out.append({pin, p.name, QStringLiteral("folder")});
            break;
          }
        break;
      case SidebarItem::Kind::file:
        for (const QString& f : s->openFiles())
          if (f == item.payload) {
            // Cuts only the last suffix: "plan.v2.md" is titled "plan.v2".
            out.append({pin, QFileInfo(f).completeBaseName(), QStringLiteral("doc.text")});
            break;
          }
        break;
      case SidebarItem::Kind::subpage:
        if (const auto match = s->subpage(item.payload))
          out.append({pin, match->page.name, QStringLiteral("doc.on.doc")});
        break;
      case SidebarItem::Kind::tool:
        if (const auto tool = s->tool(item.payload))
          out.append({pin, tool->name(), tool->manifest.icon});
        break;
      default:
        break;
    }
  }
  return out;
}

void PinnedWidget::navigate(const Entry& entry) {
  if (AppState* s = env().state) s->setLastSelection(entry.id);
}

void PinnedWidget::reload() {
  const QList<Entry> shown = entries();
  const bool asTiles = tiles();
  // m_built lets the first call through: with no pins the fresh list equals the still empty
  // m_shown, and the hint would never appear.
  if (m_built && shown == m_shown && asTiles == m_shownTiles) return;
  m_built = true;
  m_shown = shown;
  m_shownTiles = asTiles;
  WidgetRows::clear(m_column);
  if (shown.isEmpty()) {
    m_column->addWidget(new WidgetEmpty(
        QStringLiteral("Nichts angeheftet — Rechtsklick in der Seitenleiste → „Anheften“."), this));
  } else if (asTiles) {
    auto* grid = new TileGrid(this);
    for (const Entry& e : shown) {
      auto* tile = new PinnedTile(e.symbol, e.title, grid);
      // The entry is captured by copy, because the list it comes from ends with this call.
      connect(tile, &QAbstractButton::clicked, this, [this, e] { navigate(e); });
      grid->add(tile);
    }
    m_column->addWidget(grid);
  } else {
    for (const Entry& e : shown) {
      auto* row = new WidgetRow(e.symbol, e.title, {}, std::nullopt, std::nullopt, this);
      connect(row, &QAbstractButton::clicked, this, [this, e] { navigate(e); });
      m_column->addWidget(row);
    }
  }
  updateGeometry();
}
