// The editor's context menu: the standard text menu (German through Qt's own translation)
// with the line actions on top: status of the clicked line or selection, a new section,
// sending the line to the terminal and the page badge.

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>

#include "app/editor/MarkdownTextView.h"
#include "app/editor/EditorDocumentLayout.h"
#include "app/editor/PageBadge.h"
#include "app/state/AppState.h"
#include "app/state/TerminalSessions.h"
#include "core/terminal/TerminalPrompt.h"
#include "core/text/Text.h"

namespace {

// The part of a text that a line range covers, "" when the range is out of it.
QString textOf(const QString& all, TextRange range) {
  if (range.location < 0 || range.end() > all.size()) return QString();
  return all.mid(range.location, range.length);
}

// The range of the whole lines (each with its break) that the positions from..to touch; a
// range that ends right after a line break does not touch the next line.
TextRange linesCovering(const QString& all, qsizetype from, qsizetype to) {
  const qsizetype start = from == 0 ? 0 : all.lastIndexOf(u'\n', from - 1) + 1;
  const qsizetype last = to > from ? to - 1 : to;
  const qsizetype lineBreak = all.indexOf(u'\n', last);
  const qsizetype end = lineBreak < 0 ? all.size() : lineBreak + 1;
  return TextRange{start, end - start};
}

}  // namespace

QMenu* MarkdownTextView::buildContextMenu(QPoint viewportPos) {
  const QPointF point = toDocument(viewportPos);
  QMenu* menu = createStandardContextMenu(point.toPoint());
  if (!menu) menu = new QMenu(this);
  // The undo item names the step on top when the editor named it ("Tabelle ausrichten").
  if (const QString name = undoActionName(); !name.isEmpty()) {
    for (QAction* action : menu->actions()) {
      if (action->objectName() != QLatin1String("edit-undo")) continue;
      const qsizetype tab = action->text().indexOf(u'\t');
      action->setText(QStringLiteral("Rückgängig: ") + name +
                      (tab < 0 ? QString() : action->text().mid(tab)));
    }
  }
  const QString all = text();

  // The clicked line: a point below the text hits the last line that holds a character.
  const int hit = m_layout->hitTest(point, Qt::FuzzyHit);
  const qsizetype index = std::clamp<qsizetype>(hit, 0, all.size());
  TextRange clicked{0, 0};
  if (!all.isEmpty()) {
    const qsizetype at = std::min(index, all.size() - 1);
    clicked = linesCovering(all, at, at);
  }
  const QString clickedText = textOf(all, clicked);

  // The selection's lines when the click lies in it (both ends count), else the line.
  const TextRange selection = selectedRange();
  TextRange target = clicked;
  if (selection.length > 0 && index >= selection.location && index <= selection.end())
    target = linesCovering(all, selection.location, selection.end());
  const QString targetText = textOf(all, target);

  QList<QAction*> items;
  if (!Text::trimmedWithLineBreaks(targetText).isEmpty()) {
    for (MarkerRole role : {MarkerRole::done, MarkerRole::resolved}) {
      auto* action = new QAction(
          role == MarkerRole::done ? QStringLiteral("Erledigt") : QStringLiteral("Geklärt"), menu);
      action->setCheckable(true);
      action->setChecked(allHave(role, targetText));
      action->setData(QVariant::fromValue(StatusAction{role, target}));
      connect(action, &QAction::triggered, this, [this, action] { toggleStatus(action); });
      items << action;
    }
  }
  auto* section = new QAction(QStringLiteral("Neuer Bereich"), menu);
  section->setData(QVariant::fromValue(clicked));
  connect(section, &QAction::triggered, this, [this, section] {
    if (section->data().metaType() == QMetaType::fromType<TextRange>())
      insertSection(section->data().value<TextRange>());
  });
  items << section;

  QString clickedLine = clickedText;
  if (clickedLine.endsWith(u'\n')) clickedLine.chop(1);
  if (m_appState && m_appState->currentProject() && TerminalPrompt::text(clickedLine)) {
    auto* send = new QAction(QStringLiteral("An Terminal senden"), menu);
    connect(send, &QAction::triggered, this, [this, clicked] { sendLineToTerminal(clicked); });
    items << send;
  }

  if (m_badgesEnabled && !Text::trimmedWithLineBreaks(clickedText).isEmpty()) {
    auto* badges = new QMenu(QStringLiteral("Badge"), menu);
    for (PageBadge badge : PageBadges::allCases()) {
      auto* action = new QAction(PageBadges::label(badge), badges);
      action->setCheckable(true);
      action->setChecked(
          clickedText.contains(QStringLiteral("#page/") + PageBadges::rawValue(badge)));
      action->setData(QVariant::fromValue(BadgeAction{badge, clicked}));
      connect(action, &QAction::triggered, this, [this, action] { assignBadge(action); });
      badges->addAction(action);
    }
    badges->addSeparator();
    auto* none = new QAction(QStringLiteral("Kein Badge"), badges);
    none->setData(QVariant::fromValue(BadgeAction{std::nullopt, clicked}));
    connect(none, &QAction::triggered, this, [this, none] { assignBadge(none); });
    badges->addAction(none);
    items << badges->menuAction();
  }
  insert(items, menu);
  return menu;
}

void MarkdownTextView::toggleStatus(const QAction* sender) {
  if (!sender || sender->data().metaType() != QMetaType::fromType<StatusAction>()) return;
  const StatusAction action = sender->data().value<StatusAction>();
  applyStatus(action.role, action.range);
}

void MarkdownTextView::assignBadge(const QAction* sender) {
  if (!sender || sender->data().metaType() != QMetaType::fromType<BadgeAction>()) return;
  const BadgeAction action = sender->data().value<BadgeAction>();
  const QString all = text();
  const TextRange range = action.lineRange;
  if (range.location < 0 || range.end() > all.size()) return;
  QString line = all.mid(range.location, range.length);
  const bool newline = line.endsWith(u'\n');
  if (newline) line.chop(1);
  static const QRegularExpression badgeTag(
      QStringLiteral("#page/(pdp|index|collection|staticpage|other)"));
  line.remove(badgeTag);
  line.replace(QStringLiteral("  "), QStringLiteral(" "));
  while (line.endsWith(u' ')) line.chop(1);
  if (action.badge) line += QStringLiteral(" #page/") + PageBadges::rawValue(*action.badge);
  if (newline) line += u'\n';
  if (!shouldChangeText(range, line)) return;
  replaceCharacters(range, line);
}

void MarkdownTextView::sendLineToTerminal(TextRange line) {
  TerminalSessions* terminals = TerminalSessions::shared();
  if (!terminals) {
    QApplication::beep();
    return;
  }
  const QString all = text();
  qsizetype end = std::min(line.end(), all.size());
  if (end > line.location && all.at(end - 1) == u'\n') --end;
  terminals->sendLineToTerminal(all, static_cast<int>(line.location), static_cast<int>(end));
}
