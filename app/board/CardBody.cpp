/*
 * Builds the content of one board card and keeps it current. setInput compares each new input with
 * the last and either hands the change to the existing content, leaves it alone, or has make build
 * a widget that replace puts into the layout. Updates cast the content by the new input's kind, so
 * one body must keep the same kind for its whole life. User actions run the other way, through
 * callbacks that write via the model.
 */
#include "app/board/CardBody.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/board/MainBoardModel.h"
#include "app/board/PileContent.h"
#include "app/look/Theme.h"
#include "app/state/TerminalSessions.h"
#include "app/widgets/DailyWidget.h"
#include "app/widgets/DueWidget.h"
#include "app/widgets/GraphWidget.h"
#include "app/widgets/PinnedWidget.h"
#include "app/widgets/RecentWidget.h"
#include "app/widgets/TerminalsWidget.h"
#include "app/widgets/ToolWidget.h"

namespace {

// A pile card whose pile is missing says so in faint ink.
class NotFound : public QLabel {
 public:
  explicit NotFound(QWidget* parent = nullptr) : QLabel(QStringLiteral("Nicht gefunden"), parent) {
    setObjectName(QStringLiteral("pileNotFound"));
    setTextFormat(Qt::PlainText);
    restyle();
    connect(Theme::changes(), &ThemeChanges::changed, this, [this] { restyle(); });
  }

 private:
  void restyle() {
    setFont(Font::adhd(12));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Theme::inkNS(0.3));
    setPalette(pal);
  }
};

}  // namespace

CardBody::CardBody(WidgetEnv env, MainBoardModel& model, TerminalSessions* terminals,
                   QWidget* parent)
    : QWidget(parent), m_env(std::move(env)), m_model(model), m_terminals(terminals) {
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
}

void CardBody::setInput(const Input& input) {
  if (m_input && *m_input == input) return;
  const std::optional<Input> before = m_input;
  // Stored before any content is built, because the add callback reads the pile from m_input when
  // it is called, not a copy from creation time.
  m_input = input;
  const WidgetInstance& w = input.widget;
  if (m_content && before) {
    if (w.kind == WidgetKind::welcome) {
      static_cast<WelcomeContent*>(m_content)->setInput(input.welcome);
      return;
    }
    if (w.kind == WidgetKind::pile) {
      if (input.pile && before->pile) {
        static_cast<PileContent*>(m_content)->setPile(*input.pile, w, input.fixed);
        return;
      }
      // Missing before and after: the faint label already stands there and needs no update.
      if (!input.pile && !before->pile) return;
      replace(make(input));
      return;
    }
    // The widget views follow their record in the store themselves.
    return;
  }
  replace(make(input));
}

QWidget* CardBody::make(const Input& input) {
  const WidgetInstance& w = input.widget;
  switch (w.kind) {
    case WidgetKind::welcome:
      return new WelcomeContent(input.welcome);
    case WidgetKind::pile: {
      if (!input.pile) return new NotFound;
      return new PileContent(
          *input.pile, w, input.fixed, [this](const BoardItem& item) { m_model.toggle(item); },
          [this](const QString& text) {
            // The pile of this moment: the card's pile may have reloaded since it was made.
            return m_input && m_input->pile && m_model.add(text, *m_input->pile);
          });
    }
    case WidgetKind::daily:
      return new DailyWidget(m_env, w);
    case WidgetKind::due:
      return new DueWidget(m_env, w);
    case WidgetKind::pinned:
      return new PinnedWidget(m_env, w);
    case WidgetKind::recent:
      return new RecentWidget(m_env, w);
    case WidgetKind::terminals: {
      auto* view = new TerminalsWidget(m_env, w);
      if (m_terminals) view->follow(m_terminals);
      return view;
    }
    case WidgetKind::graph:
      return new GraphWidget(m_env, w);
    case WidgetKind::tool:
    case WidgetKind::custom:
      return new ToolWidget(m_env, w);
  }
  // Reached only by a kind outside the listed ones; replace dereferences its argument and needs a
  // widget in every case.
  return new QWidget;
}

void CardBody::replace(QWidget* content) {
  if (m_content) {
    m_layout->removeWidget(m_content);
    m_content->hide();
    // Deletion waits for the event loop, so a swap set off by one of the old content's own
    // callbacks does not destroy it mid-call.
    m_content->deleteLater();
  }
  m_content = content;
  content->setParent(this);
  m_layout->addWidget(content);
  // A widget added to an already visible parent stays hidden until shown.
  content->show();
  updateGeometry();
}
