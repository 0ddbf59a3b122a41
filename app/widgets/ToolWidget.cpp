/*
 * Shows the tool named by the widget's source: as the view that webViewFactory() makes, as a
 * painted face when there is none, or as a hint when no tool is found. reload() runs at
 * construction and on toolsChanged and decides whether the present view can stay, using m_shown
 * and m_view as the record of what is on screen. resizeEvent() cuts plain views to rounded
 * corners.
 */
#include "app/widgets/ToolWidget.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include "app/look/Icons.h"
#include "app/look/Theme.h"
#include "app/state/AppState.h"
#include "app/widgets/WidgetRow.h"

namespace {

const QString missingHint =
    QStringLiteral("Werkzeug nicht gefunden — im Anpassen-Modus über den Pinsel eins wählen.");

// The tool's icon and name, shown until the web view can be embedded.
class ToolFace : public QWidget {
 public:
  ToolFace(const Tool& tool, QWidget* parent) : QWidget(parent), m_tool(tool) {
    setMinimumHeight(60);
    setAccessibleName(tool.name());
    connect(Theme::changes(), &ThemeChanges::changed, this, qOverload<>(&QWidget::update));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    const QFont f = Font::adhd(12.5, QFont::Medium);
    const QFontMetricsF fm(f);
    // Centres a block of icon band 28, gap 6 and one text line: with a line of 16 the block is 50
    // high and starts at 5 in a widget 60 high.
    const qreal top = r.center().y() - (28 + 6 + fm.height()) / 2;
    Icons::paint(p, Icons::glyphRect({r.center().x(), top + 14}, 22), m_tool.manifest.icon,
                 Theme::palette().accentNS);
    p.setFont(f);
    p.setPen(Theme::inkNS(0.92));
    p.drawText(QRectF(r.left() + 6, top + 34, r.width() - 12, fm.height()), Qt::AlignCenter,
               fm.elidedText(m_tool.name(), Qt::ElideRight, r.width() - 12));
  }

 private:
  Tool m_tool;
};

}  // namespace

// One factory shared by all tool widgets, empty until assigned through the reference. Set it
// before the widgets are built, since reload() keeps a face already shown for the same folder.
ToolWidget::WebViewFactory& ToolWidget::webViewFactory() {
  static WebViewFactory factory;
  return factory;
}

ToolWidget::ToolWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent)
    : WidgetView(std::move(env), widget, parent) {
  m_column = new QVBoxLayout(this);
  m_column->setContentsMargins(0, 0, 0, 0);
  if (AppState* s = this->env().state)
    connect(s, &AppState::toolsChanged, this, &ToolWidget::reload);
  reload();
}

std::optional<Tool> ToolWidget::tool() const {
  const auto& source = widget().source;
  if (!source || !env().state) return std::nullopt;
  return env().state->tool(*source);
}

QString ToolWidget::hint() const { return m_shown ? QString() : missingHint; }

void ToolWidget::reload() {
  const std::optional<Tool> found = tool();
  // The same folder keeps its view; a changed manifest only redraws the face.
  if (m_built && found && m_shown && found->url == m_shown->url && m_view &&
      (*found == *m_shown || webViewFactory())) {
    m_shown = found;
    return;
  }
  // The hint is already showing. m_built lets the first call pass, when m_shown is empty as well.
  if (m_built && !found && !m_shown) return;
  m_built = true;
  m_shown = found;
  WidgetRows::clear(m_column);
  m_view = nullptr;
  if (!found) {
    auto* empty = new WidgetEmpty(missingHint, this);
    m_column->addWidget(empty);
    m_column->addStretch(1);
    return;
  }
  QWidget* view = webViewFactory() ? webViewFactory()(*found, this) : nullptr;
  if (!view) view = new ToolFace(*found, this);
  m_view = view;
  m_column->addWidget(view, 1);
  // The null event asks for the mask alone: this widget's size hasn't changed, so a new view can't
  // count on a resize event here to get its corners.
  resizeEvent(nullptr);
}

void ToolWidget::resizeEvent(QResizeEvent* event) {
  if (event) WidgetView::resizeEvent(event);
  // A web view is a native surface that a widget mask would break; only plain views are
  // cut to the rounded corners.
  if (!m_view || webViewFactory()) return;
  QPainterPath path;
  path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size())), 8, 8);
  m_view->setMask(QRegion(path.toFillPolygon().toPolygon()));
}
