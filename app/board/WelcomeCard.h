#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include "core/board/Dashboard.h"

class QLabel;
class QPainter;

// The greeting card's content: a headline that greets by the hour and names the user (or the
// card's own title), and below it the date with a summary of the board's tasks. It holds no
// state of its own; the board hands it a new moment, new counts or a new record.
class WelcomeContent : public QWidget {
  Q_OBJECT
 public:
  struct Input {
    QDateTime now;
    qint64 openCount = 0;
    qint64 doneCount = 0;
    WidgetInstance widget;
    QString greetingName;  // the setting, untrimmed
    QString accountName;   // the account's full name
    bool operator==(const Input&) const = default;
  };

  explicit WelcomeContent(const Input& input, QWidget* parent = nullptr);
  void setInput(const Input& input);

  // "Gute Nacht" (0–4), "Guten Morgen" (5–10), "Hallo" (11–17), "Guten Abend" (18–23).
  static QString salutation(int hour);
  // The salutation and the greeting name, else the account's first word, else alone.
  static QString greeting(const QDateTime& now, const QString& greetingName,
                          const QString& accountName);
  static QString summary(qint64 openCount, qint64 doneCount);
  // "EEEE, d. MMMM" in German.
  static QString dateText(const QDateTime& now);

  QString headline() const;
  QString line() const;
  QLabel* headlineLabel() const { return m_headline; }
  QLabel* lineLabel() const { return m_line; }

 private:
  void refresh();

  Input m_input;
  QLabel* m_headline = nullptr;
  QLabel* m_line = nullptr;
};

// What the greeting card draws behind its content, by its "bg" option: the accent gradient,
// a faint flat fill ("plain"), or the sky of the moment for any other value.
namespace WelcomeBackground {
void paint(QPainter& painter, const QRectF& rect, const QDateTime& now,
           const WidgetInstance& widget);
}
