#include "app/palette/PaletteView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <cmath>

#include "app/look/Icons.h"
#include "app/look/PlaceholderTip.h"
#include "app/look/Theme.h"
#include "app/palette/PaletteRowDelegate.h"
#include "app/state/AppServices.h"

namespace {

constexpr qreal panelRadius = 14;

// The panel: its surface, the divider under the header, the footer's band and the border,
// all within the rounded shape. Clicks on it stay on it (only the backdrop closes).
class PalettePanel : public QWidget {
 public:
  using QWidget::QWidget;
  void setFooterHeight(int height) {
    if (height == m_footerHeight) return;
    m_footerHeight = height;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), panelRadius, panelRadius);
    p.fillPath(shape, Theme::panelBackground());
    p.setClipPath(shape);
    p.fillRect(QRectF(0, 1 + PaletteView::headerHeight, width(), 1), Theme::inkNS(0.08));
    p.fillRect(QRectF(0, height() - 1 - m_footerHeight, width(), m_footerHeight + 1),
               Theme::inkNS(0.03));
    p.setClipping(false);
    QPen pen(Theme::inkNS(0.12));
    pen.setWidthF(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), panelRadius - 0.5,
                      panelRadius - 0.5);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

 private:
  int m_footerHeight = PaletteView::footerHeight;
};

// The symbol of the effective mode, 14 points semibold in the accent colour.
class ModeSymbol : public QWidget {
 public:
  explicit ModeSymbol(QWidget* parent) : QWidget(parent) { setFixedWidth(20); }
  void setSymbol(const QString& symbol) {
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    update();
  }
  const QString& symbol() const { return m_symbol; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Icons::paint(p, Icons::glyphRect(QRectF(rect()).center(), 14), m_symbol, Theme::accent());
  }

 private:
  QString m_symbol;
};

// The row list with 6 points above the rows and 6 below (the last row brings 2 of them).
class PaletteList : public QListView {
 public:
  explicit PaletteList(QWidget* parent) : QListView(parent) {
    setViewportMargins(0, PaletteRowDelegate::padding, 0,
                       PaletteRowDelegate::padding - PaletteRowDelegate::rowSpacing);
  }
};

// One key hint: editor font 10.5 in faint ink, on one line where the footer has room for it.
// Where it has not, the hint breaks only between its parts (at " · "), so a key never parts
// from its action and nothing is cut.
class FooterHint : public QLabel {
 public:
  FooterHint(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    restyle();
  }
  void restyle() {
    setFont(Font::adhd(10.5));
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Theme::inkNS(0.3));
    setPalette(p);
    updateGeometry();
    update();
  }
  // The hint's lines at a width: its parts joined greedily, a part wider than the width alone.
  QStringList lines(int width) const {
    const QFontMetricsF fm(font());
    const QString separator = QStringLiteral(" · ");
    QStringList out;
    for (const QString& part : text().split(separator)) {
      if (!out.isEmpty()) {
        const QString joined = out.last() + separator + part;
        if (fm.horizontalAdvance(joined) <= width) {
          out.last() = joined;
          continue;
        }
      }
      out.append(part);
    }
    return out;
  }
  QSize sizeHint() const override {
    const QFontMetricsF fm(font());
    return {int(std::ceil(fm.horizontalAdvance(text()))) + 1, int(std::ceil(fm.height()))};
  }
  // The widest part: narrower than that the hint would have to cut a key from its action.
  QSize minimumSizeHint() const override {
    const QFontMetricsF fm(font());
    qreal widest = 0;
    for (const QString& part : text().split(QStringLiteral(" · ")))
      widest = std::max(widest, fm.horizontalAdvance(part));
    return {int(std::ceil(widest)) + 1, sizeHint().height()};
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    return int(std::ceil(lines(width).size() * QFontMetricsF(font()).lineSpacing()));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetricsF fm(font());
    const QStringList shown = lines(width());
    const qreal block = shown.size() * fm.lineSpacing();
    qreal y = (height() - block) / 2;
    for (const QString& line : shown) {
      p.drawText(QRectF(0, y, width(), fm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
      y += fm.lineSpacing();
    }
  }
};

// The key hints at least 14 points apart, each on one line where the panel has room for both;
// otherwise the left one breaks between its parts first, since the right one names the menu
// keys, and the footer grows from its 28 points to hold the lines.
class PaletteFooter : public QWidget {
 public:
  static inline const QString left = QStringLiteral("↑↓ wählen · ↩ öffnen · esc schließen");
  static inline const QString right =
      QStringLiteral("Strg+K Wechseln · Strg+P Befehle · Strg+⇧F Suche");
  static constexpr int padX = 16, gap = 14, padY = 5;
  explicit PaletteFooter(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(padX, 0, padX, 0);
    row->setSpacing(gap);
    m_left = new FooterHint(left, this);
    m_left->setObjectName(QStringLiteral("paletteHintLeft"));
    m_right = new FooterHint(right, this);
    m_right->setObjectName(QStringLiteral("paletteHintRight"));
    row->addWidget(m_left, 1);
    row->addWidget(m_right, 0);
    connect(Theme::changes(), &ThemeChanges::changed, this, [this] {
      m_left->restyle();
      m_right->restyle();
    });
  }
  // Fits the hints to the panel's inner width and gives the footer's height there: the right
  // hint keeps its line while the left one can still break into lines of its parts.
  int fitTo(int width) {
    const int room = width - 2 * padX - gap;
    m_right->setMinimumWidth(std::clamp(room - m_left->minimumSizeHint().width(),
                                        m_right->minimumSizeHint().width(),
                                        m_right->sizeHint().width()));
    return std::max(PaletteView::footerHeight, layout()->heightForWidth(width) + 2 * padY);
  }

 private:
  FooterHint* m_left;
  FooterHint* m_right;
};

}  // namespace

PaletteView::PaletteView(AppServices& services, QWidget* parent)
    : QWidget(parent), m_services(services) {
  setObjectName(QStringLiteral("paletteView"));
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  m_rows = new PaletteRows(services, this);
  m_model = new PaletteListModel(*m_rows, this);

  m_panel = new PalettePanel(this);
  m_panel->setObjectName(QStringLiteral("palettePanel"));
  auto* column = new QVBoxLayout(m_panel);
  column->setContentsMargins(1, 1, 1, 1);
  column->setSpacing(0);

  auto* header = new QWidget(m_panel);
  header->setFixedHeight(headerHeight);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(16, 0, 16, 0);
  headerRow->setSpacing(10);
  m_modeSymbol = new ModeSymbol(header);
  m_field = new QLineEdit(header);
  m_field->setObjectName(QStringLiteral("paletteField"));
  m_field->setFrame(false);
  m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
  m_field->installEventFilter(this);
  // The switcher's hint is wider than the 600-point panel leaves it in the bundled fonts.
  PlaceholderTip::install(m_field);
  headerRow->addWidget(m_modeSymbol);
  headerRow->addWidget(m_field, 1);
  column->addWidget(header);
  column->addSpacing(1);  // the divider, painted by the panel

  m_body = new QStackedWidget(m_panel);
  m_list = new PaletteList(m_body);
  m_list->setObjectName(QStringLiteral("paletteList"));
  m_list->setModel(m_model);
  m_delegate = new PaletteRowDelegate(
      *m_model, [this] { return m_selection; }, m_list);
  m_list->setItemDelegate(m_delegate);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setFocusPolicy(Qt::NoFocus);
  m_list->setSelectionMode(QAbstractItemView::NoSelection);
  m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_list->setUniformItemSizes(true);
  m_list->setMouseTracking(false);
  m_list->setAutoFillBackground(false);
  m_list->viewport()->setAutoFillBackground(false);
  m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  m_empty = new QLabel(m_body);
  m_empty->setObjectName(QStringLiteral("paletteEmpty"));
  m_empty->setAlignment(Qt::AlignCenter);
  m_empty->setTextFormat(Qt::PlainText);
  m_body->addWidget(m_list);
  m_body->addWidget(m_empty);
  column->addWidget(m_body);

  auto* footer = new PaletteFooter(m_panel);
  footer->setObjectName(QStringLiteral("paletteFooter"));
  column->addWidget(footer);

  PaletteState& palette = services.palette();
  connect(m_field, &QLineEdit::textEdited, this,
          [this](const QString& text) { m_services.palette().setQuery(text); });
  connect(m_rows, &PaletteRows::changed, this, &PaletteView::followRows);
  connect(&palette, &PaletteState::queryChanged, this, &PaletteView::followQuery);
  connect(&palette, &PaletteState::openTokenChanged, this, &PaletteView::focusNow);
  connect(&palette, &PaletteState::presentedChanged, this, [this] {
    if (!m_services.palette().isPresented()) hide();
  });
  connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    // Running closes the palette; its owner deletes this view later.
    m_rows->run(index.row());
  });
  connect(Theme::changes(), &ThemeChanges::changed, this, &PaletteView::restyle);

  m_field->setText(palette.query());
  restyle();
  followRows();
  m_selection = 0;
  focusNow();
}

PaletteView::~PaletteView() = default;

QString PaletteView::placeholder(PaletteMode mode) {
  switch (mode) {
    case PaletteMode::switcher:
      return QStringLiteral("Vododi, Seite oder Datei öffnen …   (> Befehle · ? Volltext)");
    case PaletteMode::commands:
      return QStringLiteral("Befehl suchen …");
    case PaletteMode::search:
      return QStringLiteral("In allen Vododin suchen … (#tag für Tags)");
  }
  return {};
}

QString PaletteView::symbol(PaletteMode mode) {
  switch (mode) {
    case PaletteMode::switcher:
      return QStringLiteral("arrow.up.right.square");
    case PaletteMode::commands:
      return QStringLiteral("command");
    case PaletteMode::search:
      return QStringLiteral("magnifyingglass");
  }
  return {};
}

QString PaletteView::shownSymbol() const {
  return static_cast<ModeSymbol*>(m_modeSymbol)->symbol();
}

QSize PaletteView::sizeHint() const {
  return parentWidget() ? parentWidget()->size() : QSize(panelWidth, 480);
}

void PaletteView::restyle() {
  QPalette fieldPalette = m_field->palette();
  fieldPalette.setColor(QPalette::Base, Qt::transparent);
  fieldPalette.setColor(QPalette::Text, Theme::inkNS(0.92));
  fieldPalette.setColor(QPalette::PlaceholderText, Theme::inkNS(0.3));
  fieldPalette.setColor(QPalette::Highlight, Theme::accent());
  m_field->setPalette(fieldPalette);
  m_field->setFont(Font::adhd(16));
  m_empty->setFont(Font::adhd(13));
  QPalette muted = m_empty->palette();
  muted.setColor(QPalette::WindowText, Theme::inkNS(0.55));
  m_empty->setPalette(muted);
  update();
  m_panel->update();
  m_list->viewport()->update();
  relayout();  // the footer's hints may break differently in the new font
}

void PaletteView::followQuery() {
  const QString& query = m_services.palette().query();
  if (m_field->text() != query) m_field->setText(query);
  setSelection(0);
}

void PaletteView::followRows() {
  const PaletteRows::Effective e = m_rows->effective();
  // A change of the palette's own inputs arrives before the query handler; rebuild once.
  if (m_shownGeneration == m_rows->generation() && m_shownFor == e) return;
  m_shownGeneration = m_rows->generation();
  m_shownFor = e;
  m_model->refresh();
  m_field->setPlaceholderText(placeholder(e.mode));
  static_cast<ModeSymbol*>(m_modeSymbol)->setSymbol(symbol(e.mode));
  const bool empty = m_model->rowCount() == 0;
  m_empty->setText(e.mode == PaletteMode::search && !e.text.isEmpty()
                       ? QStringLiteral("Keine Treffer")
                       : QStringLiteral("Nichts gefunden"));
  m_body->setCurrentWidget(empty ? static_cast<QWidget*>(m_empty) : m_list);
  relayout();
  if (m_selection < m_model->rowCount())
    m_list->scrollTo(m_model->index(m_selection), QAbstractItemView::EnsureVisible);
}

void PaletteView::relayout() {
  auto* footer = static_cast<PaletteFooter*>(m_panel->findChild<QWidget*>(
      QStringLiteral("paletteFooter"), Qt::FindDirectChildrenOnly));
  const int footerHeight = footer->fitTo(panelWidth - 2);
  static_cast<PalettePanel*>(m_panel)->setFooterHeight(footerHeight);
  const int count = m_model->rowCount();
  const int stride = PaletteRowDelegate::rowHeight + PaletteRowDelegate::rowSpacing;
  const int rowsHeight = 2 * PaletteRowDelegate::padding - PaletteRowDelegate::rowSpacing;
  int bodyHeight = 0;
  if (count == 0) {
    bodyHeight = QFontMetrics(m_empty->font()).height() + 2 * 22;
  } else if (count <= fitRows) {
    bodyHeight = rowsHeight + count * stride;
  } else {
    // Up to 400 points, less when the window is too low for that.
    const int room = height() - panelTop - headerHeight - 1 - footerHeight - 2 - 20;
    bodyHeight = std::clamp(room, rowsHeight + stride, maxListHeight);
  }
  m_list->setVerticalScrollBarPolicy(count > fitRows ? Qt::ScrollBarAsNeeded
                                                     : Qt::ScrollBarAlwaysOff);
  m_body->setFixedHeight(bodyHeight);
  const int panelHeight = 2 + headerHeight + 1 + bodyHeight + footerHeight;
  m_panel->setGeometry((width() - panelWidth) / 2, panelTop, panelWidth, panelHeight);
  update();
}

void PaletteView::setSelection(int selection) {
  if (selection == m_selection) return;
  m_selection = selection;
  m_list->viewport()->update();
  if (selection >= 0 && selection < m_model->rowCount())
    m_list->scrollTo(m_model->index(selection), QAbstractItemView::EnsureVisible);
}

void PaletteView::move(int step) { setSelection(m_rows->moved(m_selection, step)); }

void PaletteView::focusNow() {
  setSelection(0);
  // At once where the field is on screen: keys typed right after the palette opened may
  // already wait in the queue, and they belong to the field, not to the editor behind it.
  if (m_field->isVisible()) m_field->setFocus(Qt::OtherFocusReason);
  QPointer<QLineEdit> field = m_field;
  QTimer::singleShot(0, this, [field] {
    if (!field || !field->isVisible()) return;
    field->activateWindow();
    field->setFocus(Qt::OtherFocusReason);
  });
}

void PaletteView::close() { m_services.palette().setPresented(false); }

bool PaletteView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_field && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Down:
        move(1);
        return true;
      case Qt::Key_Up:
        move(-1);
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // May close the palette, which deletes this view on a later turn.
        m_rows->run(m_selection);
        return true;
      case Qt::Key_Escape:
        close();
        return true;
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
        return true;  // the focus stays in the field
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void PaletteView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool PaletteView::focusNextPrevChild(bool) { return true; }

void PaletteView::mousePressEvent(QMouseEvent* event) {
  // Only the backdrop gets here: the panel keeps its own clicks.
  event->accept();
  close();
}

void PaletteView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The palette is shown in the handling of the key that opened it; the keys typed after
  // that one are handled before any deferred call, so the field takes them from here on.
  m_field->setFocus(Qt::OtherFocusReason);
}

void PaletteView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void PaletteView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.18f));
  // A soft shadow, 12 points down, fading out over 30 points. The palette is made anew each
  // time it opens: the shadow is drawn once per panel size for all of them.
  constexpr int spread = 30;
  const QSize size = m_panel->size() + QSize(2 * spread, 2 * spread);
  const qreal dpr = devicePixelRatioF();
  static QPixmap& shadow = *new QPixmap;  // outlives the application object: never freed
  if (shadow.size() != size * dpr || shadow.devicePixelRatio() != dpr) {
    shadow = QPixmap(size * dpr);
    shadow.setDevicePixelRatio(dpr);
    shadow.fill(Qt::transparent);
    QPainter s(&shadow);
    s.setRenderHint(QPainter::Antialiasing);
    s.setPen(Qt::NoPen);
    const QRectF panel(spread, spread, m_panel->width(), m_panel->height());
    constexpr int steps = 15;
    for (int i = steps; i >= 1; --i) {
      const qreal out = qreal(spread) * i / steps;
      const qreal t = 1.0 - qreal(i) / steps;
      s.setBrush(QColor::fromRgbF(0, 0, 0, float(0.28 * t * t / 6)));
      s.drawRoundedRect(panel.adjusted(-out, -out, out, out), panelRadius + out, panelRadius + out);
    }
  }
  p.drawPixmap(m_panel->geometry().topLeft() + QPoint(-spread, 12 - spread), shadow);
}
