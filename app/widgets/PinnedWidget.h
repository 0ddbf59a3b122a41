#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>

#include "app/settings/SettingKeys.h"
#include "app/widgets/WidgetView.h"

class QGridLayout;
class QVBoxLayout;

// The items pinned in the sidebar that still exist: projects, outside files, sub-pages and
// tools, in pin order, as a list or (option "mode" exactly "tiles") as a grid of tiles. A
// click writes the pin to "lastSelection", which moves the main window there.
class PinnedWidget : public WidgetView {
  Q_OBJECT
 public:
  struct Entry {
    QString id;  // the pin, a navigation string
    QString title;
    QString symbol;
    bool operator==(const Entry&) const = default;
  };

  PinnedWidget(WidgetEnv env, const WidgetInstance& widget, QWidget* parent = nullptr);

  void reload() override;
  QList<Entry> entries() const;
  bool tiles() const;
  void navigate(const Entry& entry);
  static inline const QString& pinsKey = SettingKeys::sidebarPinned;

 private:
  QVBoxLayout* m_column = nullptr;
  QList<Entry> m_shown;
  bool m_shownTiles = false;
  bool m_built = false;
};

// A pinned entry as a tile: its symbol in the accent colour over its title.
class PinnedTile : public QAbstractButton {
  Q_OBJECT
 public:
  PinnedTile(const QString& symbol, const QString& title, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {110, sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_symbol;
  QString m_title;
};
