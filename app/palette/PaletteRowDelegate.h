#pragma once

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>

#include "core/text/TextEdit.h"

class PaletteRows;
struct PaletteItem;

// The palette's rows as a list model: one entry per row of the current list, read straight
// from the rows, reset whenever they may have changed.
class PaletteListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit PaletteListModel(PaletteRows& rows, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const PaletteItem* item(int row) const;
  // Re-reads the rows when they changed since the last reset.
  void refresh();

 private:
  PaletteRows& m_rows;
  int m_count = 0;
};

// Paints one row: the symbol, the title with its highlight (plain text, laid out with
// formats, never read as markup) and the detail elided at its head, on a rounded accent fill
// when the row is the selected one.
class PaletteRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  static constexpr int rowHeight = 34;
  static constexpr int rowSpacing = 2;
  static constexpr int padding = 6;

  // `selection` says which row is highlighted (the palette's selection, not the view's).
  PaletteRowDelegate(const PaletteListModel& model, std::function<int()> selection,
                     QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // The title as a row shows it in `width` points: whole, or cut at its end with "…".
  static QString shownTitle(const QString& title, qreal width);
  // The highlight that fits the title: none when it reaches past the end or splits a
  // character.
  static std::optional<TextRange> fittingHighlight(const QString& title,
                                                   const std::optional<TextRange>& range);

 private:
  const PaletteListModel& m_model;
  std::function<int()> m_selection;
};
