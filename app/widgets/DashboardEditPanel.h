#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "app/widgets/WidgetEnv.h"
#include "core/board/Dashboard.h"

class QCheckBox;
class QLabel;
#include <QMessageBox>
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;
class SegmentedPicker;
class GalleryMenuRow;

// The side panel "Anpassen" of the start page's edit mode: "Fertig", the add gallery, the
// hidden cards, the page style and the layout presets with their undo. It keeps no layout
// of its own: every control writes through the dashboard store at once, and the panel
// follows the store in place.
class DashboardEditPanel : public QWidget {
  Q_OBJECT
 public:
  using PileTitles = QList<std::pair<QString, QString>>;  // (source, title)

  static constexpr int panelWidth = 300;

  DashboardEditPanel(WidgetEnv env, qint64 columns, PileTitles pileTitles,
                     QWidget* parent = nullptr);

  void setColumns(qint64 columns) { m_columns = std::max<qint64>(1, columns); }
  void setPileTitles(const PileTitles& titles);

  // ---- Gallery operations -------------------------------------------------------------
  static const QList<WidgetKind>& simpleKinds();
  // Places a card of the kind (a shown-again one when its id exists) and saves.
  void add(WidgetKind kind, const std::optional<QString>& source = std::nullopt);
  QString title(const WidgetInstance& widget) const;
  // A new custom-widget tool "Widget n", placed, its style popover opened 0.3 s later.
  // Nothing is placed when the tool cannot be made (the status line says why).
  void createCustomWidget();
  // The piles of the pile titles that are not visible on the board, in their order.
  PileTitles missingPiles() const;

  // ---- Parts, for tests -----------------------------------------------------------------
  QPushButton* doneButton() const { return m_done; }
  GalleryMenuRow* pileRow() const { return m_pileRow; }
  GalleryMenuRow* toolRow() const { return m_toolRow; }
  QPushButton* existingCustomButton() const { return m_existingCustom; }
  QWidget* galleryRow(WidgetKind kind) const;
  // The hidden cards' ids, in stored order, as listed.
  QStringList hiddenListed() const;
  QPushButton* showButton(const QString& id) const;
  SegmentedPicker* widthPicker() const { return m_width; }
  SegmentedPicker* gapPicker() const { return m_gap; }
  QSlider* columnSlider() const { return m_slider; }
  QLabel* columnCaption() const { return m_sliderCaption; }
  QCheckBox* compactToggle() const { return m_compact; }
  QCheckBox* headingToggle() const { return m_heading; }
  QCheckBox* autoPilesToggle() const { return m_autoPiles; }
  QPushButton* presetButton(Dashboard::Preset preset) const;
  QPushButton* undoButton() const { return m_undo; }
  QMessageBox* confirmation() const { return m_confirm; }
  std::optional<Dashboard::Preset> confirmPreset() const { return m_confirmPreset; }
  // Asks before applying a preset.
  void askPreset(Dashboard::Preset preset);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* sectionTitle(const QString& text);
  void buildGallery();
  void buildHidden();
  void buildPage(QVBoxLayout* box);
  void buildPresets(QVBoxLayout* box);
  void syncPage();
  void syncPresets();
  const Dashboard& dashboard() const;

  WidgetEnv m_env;
  qint64 m_columns;
  PileTitles m_pileTitles;
  std::optional<Dashboard::Preset> m_confirmPreset;

  QScrollArea* m_scroll = nullptr;
  QPushButton* m_done = nullptr;
  QWidget* m_gallery = nullptr;
  QVBoxLayout* m_galleryLayout = nullptr;
  GalleryMenuRow* m_pileRow = nullptr;
  GalleryMenuRow* m_toolRow = nullptr;
  QPushButton* m_existingCustom = nullptr;
  QWidget* m_hidden = nullptr;
  QVBoxLayout* m_hiddenLayout = nullptr;
  QMap<QString, QPushButton*> m_showButtons;
  QStringList m_hiddenIds;
  SegmentedPicker* m_width = nullptr;
  QSlider* m_slider = nullptr;
  QLabel* m_sliderCaption = nullptr;
  SegmentedPicker* m_gap = nullptr;
  QCheckBox* m_compact = nullptr;
  QCheckBox* m_heading = nullptr;
  QCheckBox* m_autoPiles = nullptr;
  QMap<Dashboard::Preset, QPushButton*> m_presets;
  QPushButton* m_undo = nullptr;
  QPointer<QMessageBox> m_confirm;
};
