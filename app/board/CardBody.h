#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

#include "app/board/Pile.h"
#include "app/board/WelcomeCard.h"
#include "app/widgets/WidgetEnv.h"
#include "core/board/Dashboard.h"

class MainBoardModel;
class QVBoxLayout;
class TerminalSessions;

// The content of one start-board card, chosen by the widget's kind: the greeting, a pile's
// tasks (or "Nicht gefunden" when the pile is missing), or the widget view of the kind. The
// content is made once and updated in place; only a pile that appears or disappears swaps it.
class CardBody : public QWidget {
  Q_OBJECT
 public:
  struct Input {
    WidgetInstance widget;
    std::optional<Pile> pile;
    bool fixed = false;
    WelcomeContent::Input welcome;  // read for the greeting card only
    bool operator==(const Input&) const = default;
  };

  CardBody(WidgetEnv env, MainBoardModel& model, TerminalSessions* terminals,
           QWidget* parent = nullptr);

  void setInput(const Input& input);
  QWidget* content() const { return m_content; }

 private:
  QWidget* make(const Input& input);
  void replace(QWidget* content);

  WidgetEnv m_env;
  MainBoardModel& m_model;
  QPointer<TerminalSessions> m_terminals;
  QVBoxLayout* m_layout = nullptr;
  std::optional<Input> m_input;
  QWidget* m_content = nullptr;
};
