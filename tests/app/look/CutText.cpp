#include "tests/app/look/CutText.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QThread>
#include <QWidget>
#include <cmath>
#include <optional>
#include <tuple>

#include "app/look/Controls.h"
#include "app/look/PlaceholderTip.h"
#include "app/note/NotePageParts.h"

namespace CutText {
namespace {

struct Text {
  Text(QString text, int needed, bool wraps = false)
      : text(std::move(text)), needed(needed), wraps(wraps) {}
  QString text;        // the whole text the widget stands for
  int needed = 0;      // the width that shows it whole
  bool wraps = false;  // a word-wrapped label: checked by its height, and by `word`
  QString word;        // a wrapping label's widest piece that wrapping cannot break
};

QString plain(const QString& text) {
  return Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

int advance(const QFont& font, const QString& text) {
  const QFontMetricsF fm(font);
  qreal widest = 0;
  for (const QString& line : text.split(u'\n'))
    widest = std::max(widest, fm.horizontalAdvance(line));
  return int(std::ceil(widest));
}

// The widest run of a text between two places where a line may break, and its width.
std::pair<QString, int> widestUnbreakable(const QFont& font, const QString& text) {
  const QFontMetricsF fm(font);
  std::pair<QString, int> widest;
  for (const QString& line : text.split(u'\n')) {
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
    for (int start = 0, end = breaks.toNextBoundary(); end > 0;
         start = end, end = breaks.toNextBoundary()) {
      QString piece = line.mid(start, end - start);
      while (!piece.isEmpty() && piece.back().isSpace()) piece.chop(1);
      const int width = int(std::ceil(fm.horizontalAdvance(piece)));
      if (width > widest.second) widest = {piece, width};
    }
  }
  return widest;
}

// The width a wrapping label lays its lines out in: inside its frame, margin and indent.
int lineWidthOf(const QLabel* label) {
  int indent = label->indent();
  if (indent < 0)
    indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(u'x') / 2 : 0;
  if (!(label->alignment() & (Qt::AlignLeft | Qt::AlignRight))) indent = 0;
  return label->contentsRect().width() - 2 * label->margin() - indent;
}

// What the widget shows and what it needs, or nothing for widgets without one text.
std::optional<Text> textOf(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return std::nullopt;
    Text t{plain(label->text()), label->sizeHint().width(), label->wordWrap()};
    // A label that elides into its own text keeps the whole text in its tooltip.
    const QString tip = plain(label->toolTip());
    if (t.text.contains(u'…') && tip.size() > t.text.size())
      t = {tip, t.needed - advance(label->font(), t.text) + advance(label->font(), tip), t.wraps};
    if (t.wraps) {
      // Wrapping breaks lines between words only: a wider word runs out of the label, unless
      // the label breaks words itself and says so by a smaller minimum.
      const auto [word, width] = widestUnbreakable(label->font(), t.text);
      t.word = word;
      t.needed =
          std::min(label->width() - lineWidthOf(label) + width, label->minimumSizeHint().width());
    }
    return t;
  }
  if (auto* line = qobject_cast<QLineEdit*>(w)) {
    // An empty field shows its placeholder, elided where it does not fit.
    if (!line->text().isEmpty() || line->placeholderText().isEmpty()) return std::nullopt;
    // Qt elides as soon as the text is a fraction wider than its line: one pixel more than the
    // rounded-up width, as the check allows every text a pixel.
    const QString placeholder = line->placeholderText();
    return Text{placeholder,
                line->width() - PlaceholderTip::room(line) + advance(line->font(), placeholder) + 1};
  }
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    if (button->text().isEmpty()) return std::nullopt;
    const QSize hint = button->sizeHint();
    int needed = advance(button->font(), button->text());
    if (hint.isValid()) needed = std::max(needed, hint.width());
    return Text{button->text(), needed};
  }
  if (auto* section = qobject_cast<SectionLabel*>(w)) {
    if (section->text().isEmpty()) return std::nullopt;
    return Text{section->displayText(), section->sizeHint().width()};
  }
  if (auto* line = qobject_cast<OneLineLabel*>(w)) {
    if (line->text().isEmpty()) return std::nullopt;
    return Text{line->text(), line->sizeHint().width()};
  }
  return std::nullopt;
}

// The widget's width that its ancestors leave visible, sideways only: a row scrolled out of
// sight vertically is no cut.
int shownWidth(QWidget* w) {
  QWidget* top = w->window();
  const QPoint origin = w->mapTo(top, QPoint(0, 0));
  int left = origin.x(), right = origin.x() + w->width();
  for (QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
    const int x = a == top ? 0 : a->mapTo(top, QPoint(0, 0)).x();
    left = std::max(left, x);
    right = std::min(right, x + a->width());
    if (a == top) break;
  }
  return std::max(0, right - left);
}

// The widget's height that its ancestors leave visible, up to the nearest scrolling viewport:
// what a scroll area hides can be scrolled to, what a fixed box hides cannot.
int shownHeight(QWidget* w) {
  QWidget* top = w->window();
  const int origin = w->mapTo(top, QPoint(0, 0)).y();
  int upper = origin, lower = origin + w->height();
  for (QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
    if (qobject_cast<QAbstractScrollArea*>(a->parentWidget()) &&
        static_cast<QAbstractScrollArea*>(a->parentWidget())->viewport() == a)
      break;
    const int y = a == top ? 0 : a->mapTo(top, QPoint(0, 0)).y();
    upper = std::max(upper, y);
    lower = std::min(lower, y + a->height());
    if (a == top) break;
  }
  return std::max(0, lower - upper);
}

// A wrapping label is cut when it has fewer lines' height than its width needs, or when a
// box around it hides part of it sideways or below.
bool heightCut(QWidget* w) {
  auto* label = qobject_cast<QLabel*>(w);
  if (!label || !label->wordWrap()) return false;
  const int want = label->heightForWidth(label->width());
  if (want > 0 && label->height() + 1 < want) return true;
  return shownWidth(w) + 1 < w->width() || shownHeight(w) + 1 < std::min(w->height(), want);
}

// A wrapping label whose widest word fits neither the label nor what its boxes leave in sight.
bool wordCut(QWidget* w, const Text& t) {
  return t.wraps && std::min(w->width(), shownWidth(w)) + 1 < t.needed;
}

bool isCut(QWidget* w, const Text& t) {
  if (t.wraps) return heightCut(w) || wordCut(w, t);
  return shownWidth(w) + 1 < t.needed;
}

bool shown(QWidget* w, QWidget* top) {
  if (!w->isVisibleTo(top)) return false;
  for (QWidget* a = w; a && a != top; a = a->parentWidget())
    if (a->isWindow()) return false;  // another window: walked on its own
  return true;
}

QSet<QWidget*> cutSet(QWidget* top) {
  QSet<QWidget*> out;
  for (QWidget* w : top->findChildren<QWidget*>())
    if (shown(w, top))
      if (const auto t = textOf(w); t && isCut(w, *t)) out.insert(w);
  return out;
}

// Waits until the window's own animations have run out (a panel sliding in is not yet at its
// width); endless ones never end and are not waited for.
void waitForMotion(QWidget* top) {
  const auto moving = [top] {
    for (QAbstractAnimation* a : top->findChildren<QAbstractAnimation*>())
      if (a->state() == QAbstractAnimation::Running && a->loopCount() >= 0) return true;
    return false;
  };
  // A few turns of the event loop first: a layout pass queued for the next turn may start one.
  QDeadlineTimer deadline(3000);
  for (int turn = 0; (turn < 3 || moving()) && !deadline.hasExpired(); ++turn) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

void settle(QWidget* top) {
  for (int round = 0; round < 6; ++round) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (top->layout()) top->layout()->activate();
  }
}

// Whether the window can give `w` its text's width: without growing, without pushing the
// widget out of sight, and without cutting a text that was whole.
bool hasRoom(QWidget* w, int needed, const QSet<QWidget*>& before) {
  QWidget* top = w->window();
  const QSize topSize = top->size(), minSize = w->minimumSize(), maxSize = w->maximumSize();
  // Widgets wholly in sight now: the room must not come from pushing one of them out.
  QList<QPointer<QWidget>> whole;
  for (QWidget* other : top->findChildren<QWidget*>())
    if (other != w && !other->isAncestorOf(w) && !w->isAncestorOf(other) && shown(other, top) &&
        other->width() > 0 && shownWidth(other) >= other->width())
      whole.append(other);
  // Texts that are cut already: the room must not come from cutting one of them further.
  QList<std::pair<QPointer<QWidget>, int>> cut;
  for (QWidget* other : before)
    if (other != w) cut.append({other, shownWidth(other)});
  // Boxes around it whose layouts already want more than their width: the room must not
  // come from a layout spilling further out of its box (under a panel beside it).
  QList<std::tuple<QPointer<QWidget>, int>> boxes;
  for (QWidget* a = w->parentWidget(); a && a != top; a = a->parentWidget())
    if (a->layout()) boxes.append({a, a->layout()->totalMinimumSize().width() - a->width()});
  w->setMinimumWidth(needed);
  if (maxSize.width() < needed) w->setMaximumWidth(needed);
  settle(top);
  bool room = top->size() == topSize && shownWidth(w) + 1 >= needed;
  for (const QPointer<QWidget>& other : whole)
    if (room && other && other->width() > 0 && shownWidth(other) + 1 < other->width()) room = false;
  for (const auto& [box, spilled] : boxes)
    if (room && box &&
        box->layout()->totalMinimumSize().width() - box->width() > std::max(0, spilled))
      room = false;
  for (const auto& [other, shownBefore] : cut)
    if (room && other && shownWidth(other) + 1 < shownBefore) room = false;
  if (room) {
    for (QWidget* other : cutSet(top))
      if (other != w && !before.contains(other)) room = false;
  }
  w->setMinimumSize(minSize);
  w->setMaximumSize(maxSize);
  settle(top);
  if (top->size() != topSize) {
    top->resize(topSize);
    settle(top);
  }
  return room;
}

QString pathOf(QWidget* w) {
  QStringList parts;
  for (QWidget* a = w; a; a = a->parentWidget()) {
    parts.prepend(a->objectName().isEmpty() ? QString::fromLatin1(a->metaObject()->className())
                                            : a->objectName());
    if (a->isWindow()) break;
  }
  return parts.join(u'/');
}

QStringList faultsNow(QWidget* window) {
  QStringList out;
  waitForMotion(window);
  settle(window);
  const QSet<QWidget*> before = cutSet(window);
  QList<QPointer<QWidget>> cut;
  // Wrapping labels too short for their lines, told apart now: trying the room of one text
  // may leave its neighbours' heights to be measured again later.
  QSet<QWidget*> tooShort;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!before.contains(w)) continue;
    cut.append(w);
    if (heightCut(w)) tooShort.insert(w);
  }
  for (const QPointer<QWidget>& w : cut) {
    if (!w) continue;
    const Text t = *textOf(w);
    const QString head = QStringLiteral("%1: „%2“ ").arg(pathOf(w), t.text);
    if (t.wraps && !tooShort.contains(w)) {
      const QString size = QStringLiteral("has the word „%1“: needs %2 px, shows %3 px")
                               .arg(t.word)
                               .arg(t.needed)
                               .arg(std::min(w->width(), shownWidth(w)));
      if (hasRoom(w, t.needed, before)) {
        out.append(head + size + QStringLiteral(" (room)"));
      } else if (!plain(w->toolTip()).contains(t.text)) {
        out.append(head + size + QStringLiteral(" (no tooltip)"));
      }
      continue;
    }
    if (t.wraps) {
      out.append(head + QStringLiteral("wraps into %1 of %2 px height (%3 × %4 px in sight)")
                            .arg(w->height())
                            .arg(qobject_cast<QLabel*>(w.data())->heightForWidth(w->width()))
                            .arg(shownWidth(w))
                            .arg(shownHeight(w)));
      continue;
    }
    const QString size = QStringLiteral("shows %1 of %2 px").arg(shownWidth(w)).arg(t.needed);
    if (hasRoom(w, t.needed, before)) {
      out.append(head + size + QStringLiteral(" (room)"));
    } else if (!plain(w->toolTip()).contains(t.text)) {
      out.append(head + size + QStringLiteral(" (no tooltip)"));
    }
  }
  return out;
}

}  // namespace

QStringList faults(QWidget* window) {
  QStringList out = faultsNow(window);
  // On a loaded machine a layout may still be on its way once the motion has run out (a card
  // that measures itself on a later turn moves again): only a cut that lasts counts.
  for (QDeadlineTimer lasting(1500); !out.isEmpty() && !lasting.hasExpired();) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(100);
    out = faultsNow(window);
  }
  return out;
}

}  // namespace CutText
