#pragma once

#include <QPointer>
#include <QResizeEvent>
#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "app/sidebar/SidebarModel.h"

class QMimeData;

// The list's content: the entries' widgets stacked with 2 points between them, padded by 8 at
// the sides and 12 at the bottom, with the guide lines of sub-page blocks drawn beneath. It
// is also the sidebar's drop target for outside files.
//
// An animated layout glides the widgets that stay to their new places, fades new ones in and
// lets removed ones fade out where they stood; any later layout first ends a running one.
class SidebarListContent : public QWidget {
 public:
  using Entry = SidebarModel::Entry;

  explicit SidebarListContent(QWidget* parent);
  ~SidebarListContent() override { delete m_motion; }
  std::function<void(const QStringList&)> openFiles;

  void setItems(const QList<QWidget*>& widgets, const QList<Entry>& entries, bool animate);
  // A widget no longer listed: it fades out with the next animated layout and is deleted.
  void leave(QWidget* widget);
  bool moving() const { return m_motion != nullptr; }

  void relayout(bool animate = false);
  // The files of a drag that the sidebar opens, in order.
  static QStringList acceptedFiles(const QMimeData* mime);

 protected:
  // Only the width places the widgets; the height follows them.
  void resizeEvent(QResizeEvent* event) override {
    if (event->size().width() != event->oldSize().width()) relayout();
  }
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct Move {
    QPointer<QWidget> widget;
    int from, to;
  };

  static void fade(QWidget* w, qreal opacity);

  void startMotion(const QList<Move>& moves, const QList<QWidget*>& arriving);

  // Stops the motion; with `snap` the moving widgets go where the last layout wants them.
  // Arriving widgets show whole and leaving ones go at once.
  void endMotion(bool snap);

  QList<QWidget*> m_widgets;
  QList<Entry> m_entries;
  QPointer<QVariantAnimation> m_motion;
  QList<Move> m_moves;
  QList<QPointer<QWidget>> m_arriving;
  QList<QPointer<QWidget>> m_leaving;
  QList<QPointer<QWidget>> m_departing;  // handed over since the last layout
};
